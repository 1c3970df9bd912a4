// Which panel a backup belongs to, decided from its first block. Kept apart
// from the dialog so that the fuzzer can drive it alone.

#include "BackupCheck.h"

#include <cstring>

int BackupKindOf(const char* block)
{
    if (std::strstr(block, "<?xml version") == nullptr)
        return 0;
    if (std::strstr(block, "<KR-730Backup") != nullptr)
        return 1;
    if (std::strstr(block, "<KN-730Backup") != nullptr)
        return 2;
    return 0;
}

const char* RemoteBackupName(int kind)
{
    return kind == 2 ? "KN-730Backup.xml" : "KR-730Backup.xml";
}

const char* ModelName(int kind)
{
    return kind == 2 ? "KN-730" : "KR-730";
}
