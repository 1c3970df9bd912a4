#include "RestoreApp.h"

// The program takes no arguments; Qt's own (-platform and the like) still work.
int main(int argc, char** argv)
{
    CRestoreApp app(argc, argv);
    return app.InitInstance();
}
