#pragma once
// A file written whole or not at all: what Torlund saves (a backup, a
// transcript, the settings) either stands complete and on the disk under its
// name, or the name holds what it held before.

#include <string>
#include <sys/types.h>

// Writes `bytes` as the file `path` (bytes as the system gives them): into a
// new file beside it, every write checked, flushed to the disk (fsync), then
// renamed over the name and the folder flushed after. A symbolic link is
// followed, so that the file it names is replaced and the link stays. An
// existing file's permissions are kept; a new file gets `newFileMode` less
// the umask. Returns an empty string when the file is saved, else why not in
// a few words ("No space left on device"); then the name holds what it did.
std::string SaveFileWhole(const std::string& path, const std::string& bytes, mode_t newFileMode = 0666);
