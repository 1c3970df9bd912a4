#pragma once
// The commands of torlund-cli, each given the arguments after its name;
// each returns the program's exit status (Report.h).

#include <QStringList>

int RunRestoreCommand(const QStringList& arguments);
int RunBackupCommand(const QStringList& arguments);
int RunVerifyCommand(const QStringList& arguments);
int RunCheckCommand(const QStringList& arguments);
