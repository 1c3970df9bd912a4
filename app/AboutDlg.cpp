#include "AboutDlg.h"

#include "DialogUnits.h"

#include <QLabel>
#include <QPushButton>

CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("About Halvik"));
    const DialogUnits du(font());

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("IDR_MAINFRAME"));
    const QRect pictureRect = du.Rect(11, 17, 20, 20);
    picture->setGeometry(pictureRect);
    picture->setPixmap(icon.pixmap(32, 32));
    picture->setAlignment(Qt::AlignCenter);

    auto* version = new QLabel(QStringLiteral("Halvik Version 1.0"), this);
    version->setObjectName(QStringLiteral("IDC_VERSION"));
    version->setTextFormat(Qt::PlainText);
    version->setGeometry(du.Rect(40, 10, 119, 8));
    auto* purpose = new QLabel(tr("Panel backup restore utility"), this);
    purpose->setObjectName(QStringLiteral("IDC_PURPOSE"));
    purpose->setGeometry(du.Rect(40, 25, 119, 8));

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    ok->setGeometry(du.Rect(178, 7, 50, 16));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    setFixedSize(du.Rect(0, 0, 235, 55).size());
}
