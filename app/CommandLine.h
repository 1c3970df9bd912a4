#pragma once

#include <QString>
#include <memory>
#include <optional>
#include <string>

// Answers --help, --version, a wrong argument and a missing display before
// anything needs a display, so that they work in a terminal without one (an
// SSH session). Returns the exit status when the command line has been
// answered, or nothing when the program should go on and open its window;
// then `file` is the backup file named on the command line, made absolute,
// or empty: its bytes as the system gave them, which need not be valid in
// the locale's encoding. Qt's own options (-platform, -style, -display, ...) are let
// through for QApplication.
std::optional<int> AnswerCommandLine(int argc, char** argv, std::string& file);

// The backup file named on the command line (bytes) as the file picker
// gives it: absolute, without "." or ".."; a file:// URL as its path.
std::string BackupFileArgument(const std::string& argument);

// While it lives, a display that is named but cannot be opened (DISPLAY
// names no running X server) ends the program with one line on standard
// error and status 1, where Qt would abort. Qt's messages about the
// platform are held back meanwhile and passed on if the display opens.
class CDisplayFailureGuard {
public:
    CDisplayFailureGuard();
    ~CDisplayFailureGuard();
    CDisplayFailureGuard(const CDisplayFailureGuard&) = delete;
    CDisplayFailureGuard& operator=(const CDisplayFailureGuard&) = delete;
};
