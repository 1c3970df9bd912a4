#pragma once
// The program's texts in the user's language: our own translation, built
// into the program, and Qt's for its standard buttons and dialogs where the
// system has it. Qt Core only, so that the command line is translated too.

#include <QLocale>

class QObject;

// Installs the translations for `locale` in the application; they are
// removed when `owner` goes. Returns true when the program has a
// translation of its own for the locale (English needs none).
bool InstallTranslations(QObject& owner, const QLocale& locale = QLocale());
