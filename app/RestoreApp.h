#pragma once

#include <QApplication>
#include <string>

// The application: runs the main dialog modally and ends when it closes.
class CRestoreApp : public QApplication {
public:
    CRestoreApp(int& argc, char** argv);
    // Returns the program's exit code. A `file` given on the command line
    // (its bytes) is in the path box when the dialog opens.
    int InitInstance(const std::string& file = std::string());
};

// The program's name, version and icons, for the application object (and the
// tests' stand-in for it).
void InitTorlundApplication();
