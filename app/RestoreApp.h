#pragma once

#include <QApplication>

// The application: runs the main dialog modally and ends when it closes.
class CRestoreApp : public QApplication {
public:
    CRestoreApp(int& argc, char** argv);
    // Returns the program's exit code.
    int InitInstance();
};

// Registers the icons of the static library with Qt's resource system.
void InitTorlundResources();
