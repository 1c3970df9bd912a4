#include "RestoreApp.h"

#include "RestoreDlg.h"
#include "StopSignals.h"
#include "Translations.h"

#include <QIcon>

void InitTorlundApplication()
{
    Q_INIT_RESOURCE(torlund);  // the icons live in a static library
    // The application name stays the executable's, "Torlund".
    QCoreApplication::setOrganizationName(QStringLiteral("Halvik"));
    QCoreApplication::setApplicationVersion(QStringLiteral(TORLUND_VERSION));
    // Matches the installed com.halvik.Torlund.desktop, so that a desktop
    // finds the entry and icon for the window.
    QGuiApplication::setDesktopFileName(QStringLiteral("com.halvik.Torlund"));
    QGuiApplication::setWindowIcon(QIcon(QStringLiteral(":/icons/torlund-48.png")));
    // The user's language, before the first window is made.
    InstallTranslations(*QCoreApplication::instance());
}

CRestoreApp::CRestoreApp(int& argc, char** argv) : QApplication(argc, argv)
{
    InitTorlundApplication();
}

int CRestoreApp::InitInstance(const std::string& file)
{
    CRestoreDlg dlg;
    if (!file.empty())
        dlg.PresetFilePath(file);
    const CStopSignals stopSignals([&dlg](int signal) { dlg.StopAndClose(signal); });
    dlg.exec();
    return dlg.ExitStatus();
}
