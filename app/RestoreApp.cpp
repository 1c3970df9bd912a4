#include "RestoreApp.h"

#include "RestoreDlg.h"

#include <QIcon>

void InitTorlundResources()
{
    Q_INIT_RESOURCE(torlund);
}

CRestoreApp::CRestoreApp(int& argc, char** argv) : QApplication(argc, argv)
{
    // The application name stays the executable's, "Torlund"; the settings
    // live under the maker's name.
    setOrganizationName(QStringLiteral("Halvik"));
    setApplicationVersion(QStringLiteral("1.0.0.1"));
    setDesktopFileName(QStringLiteral("torlund"));
    InitTorlundResources();
    setWindowIcon(QIcon(QStringLiteral(":/icons/torlund-48.png")));
}

int CRestoreApp::InitInstance()
{
    CRestoreDlg dlg;
    dlg.exec();
    return 0;
}
