#include "CommandLine.h"
#include "RestoreApp.h"

int main(int argc, char** argv)
{
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv))
        return *answered;
    CRestoreApp app(argc, argv);
    return app.InitInstance();
}
