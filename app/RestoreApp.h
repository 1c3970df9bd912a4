#pragma once

#include <QApplication>

// The application: runs the main dialog modally and ends when it closes.
class CRestoreApp : public QApplication {
public:
    CRestoreApp(int& argc, char** argv);
    // Returns the program's exit code.
    int InitInstance();
};

// The program's name, version and icons, for the application object (and the
// tests' stand-in for it).
void InitTorlundApplication();
