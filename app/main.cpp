/*
 * A command line that yields a status ends the program before any application object exists.
 */
#include "CommandLine.h"
#include "RestoreApp.h"

#include <memory>

int main(int argc, char** argv)
{
    std::string file;
    if (const std::optional<int> answered = AnswerCommandLine(argc, argv, file))
        return *answered;
    // In force only while `app` is constructed.
    auto displayGuard = std::make_unique<CDisplayFailureGuard>();
    CRestoreApp app(argc, argv);
    displayGuard.reset();
    return app.InitInstance(file);
}
