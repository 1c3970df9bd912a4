#pragma once

// Which panel model a backup's first block belongs to: 0 none, 1 KR-730,
// 2 KN-730. `block` is zero-terminated; the zero ends the text searched.
int BackupKindOf(const char* block);

// The file name the panel expects for a backup of `kind` (1 or 2).
const char* RemoteBackupName(int kind);
// The model of `kind`: "KR-730" or "KN-730".
const char* ModelName(int kind);
