#pragma once
// A local file's path as the system gives it: bytes, from the command line,
// the file picker or the settings to open(). A name need not be valid in
// the locale's encoding (a Latin-1 name from an old share on a UTF-8
// system); Qt's QString would turn such bytes into U+FFFD and the file
// would be "not found", so paths stay bytes and only their display is text.

#include <string>

// `path` made absolute against the current directory and cleaned as the
// file picker gives paths: no ".", "..", or doubled '/'. Lexical, as
// QDir::cleanPath is; the bytes of each name are kept.
std::string AbsoluteCleanPath(const std::string& path);

// `folder` + '/' + `name`.
std::string JoinPath(const std::string& folder, const std::string& name);

// What stat() says of `path` (links followed).
bool PathIsDirectory(const std::string& path);
bool PathExists(const std::string& path);

class QString;

// The bytes of the path that Qt shows as `path`. Where a name is not valid
// in the locale's encoding, Qt has put U+FFFD in its place, and encoding the
// text again gives other bytes; each such name is found again among its
// folder's entries as the one entry that Qt shows so. Where none or more
// than one is, the text's own encoding is given (and the file then is not
// found, rather than another one taken).
std::string PathBytes(const QString& path);

// The bytes of the command-line argument that Qt decoded into `value`:
// the whole of one of `argv`, or what follows the '=' of "--name=value"
// or a short option's letter ("-ovalue"). The value's own encoding when
// none gives it.
std::string ArgumentBytes(const QString& value, int argc, const char* const* argv);
