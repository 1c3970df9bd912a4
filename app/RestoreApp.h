#pragma once

#include <QApplication>

// The application: runs the main dialog modally and ends when it closes.
class CRestoreApp : public QApplication {
public:
    CRestoreApp(int& argc, char** argv);
    // Returns the program's exit code. A `file` given on the command line
    // is in the path box when the dialog opens.
    int InitInstance(const QString& file = QString());
};

// The program's name, version and icons, for the application object (and the
// tests' stand-in for it).
void InitTorlundApplication();
