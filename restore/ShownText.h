#pragma once
// Text from outside (a file's path, a panel's name or reply) as it may go
// into a line of the log, a reason or the terminal: its bytes kept, but a
// control character shown as an escape, so that no name can end a line and
// make one of its own ("x\nSuccessful Completion\ny.XML") or steer a
// terminal.

#include <string>

// `text` with each control character written out: a line feed as "\n", a
// carriage return as "\r", a tab as "\t", any other C0 character, DEL and
// the C1 characters (in UTF-8, C2 80 to C2 9F) as "\xNN" for each byte. All
// else is kept byte for byte, a name that is not UTF-8 too; a backslash
// stays one, so that "c:\KR-730Backup.XML" reads as typed. Applied twice it
// changes nothing more.
std::string ShownText(const std::string& text);
