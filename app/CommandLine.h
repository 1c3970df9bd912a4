#pragma once

#include <optional>

// Answers --help, --version and a wrong argument before anything needs a
// display, so that they work in a terminal without one (an SSH session).
// Returns the exit status when the command line has been answered, or nothing
// when the program should go on and open its window. Qt's own options
// (-platform, -style, -display, ...) are let through for QApplication.
std::optional<int> AnswerCommandLine(int argc, char** argv);
