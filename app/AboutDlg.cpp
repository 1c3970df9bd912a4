#include "AboutDlg.h"

#include "DialogUnits.h"

#include <QBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <algorithm>

namespace {

// What a window manager's frame may take of the screen's width, before the
// window is shown and its frame known.
constexpr int kFrameAllowance = 16;

}  // namespace

CAboutDlg::CAboutDlg(const QIcon& icon, QWidget* pParent)
    : QDialog(pParent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                           | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint
                           | Qt::MSWindowsFixedSizeDialogHint)
{
    setWindowTitle(QStringLiteral("About Halvik"));
    const DialogUnits du(font());

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("IDR_MAINFRAME"));
    picture->setPixmap(icon.pixmap(32, 32));
    picture->setAlignment(Qt::AlignCenter);
    picture->setFixedSize(du.Rect(0, 0, 20, 20).size().expandedTo(QSize(32, 32)));

    auto* version = new QLabel(QStringLiteral("Halvik Version 1.0"), this);
    version->setObjectName(QStringLiteral("IDC_VERSION"));
    version->setTextFormat(Qt::PlainText);
    // The caption and the line above name the panel maker; this line names
    // the program, as the menu entry that opens the box does.
    auto* purpose = new QLabel(tr("Torlund, the Halvik restore utility"), this);
    purpose->setObjectName(QStringLiteral("IDC_PURPOSE"));
    purpose->setTextFormat(Qt::PlainText);

    auto* ok = new QPushButton(tr("OK"), this);
    ok->setObjectName(QStringLiteral("IDOK"));
    ok->setDefault(true);
    ok->setMinimumSize(du.Rect(0, 0, 50, 16).size());
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    // The template's arrangement, in layouts, so that a larger font or a
    // longer translation widens the box instead of cutting its lines.
    auto* texts = new QVBoxLayout;
    texts->setSpacing(du.Y(7));
    texts->addWidget(version);
    texts->addWidget(purpose);
    texts->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(du.X(11), du.Y(7), du.X(7), du.Y(7));
    layout->setSpacing(du.X(9));
    layout->addWidget(picture, 0, Qt::AlignTop);
    layout->addLayout(texts, 1);
    layout->addWidget(ok, 0, Qt::AlignTop);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // Where the screen is too narrow for the line, it wraps.
    if (const QScreen* screen = this->screen()) {
        const int over = layout->totalSizeHint().width() - (screen->availableGeometry().width() - kFrameAllowance);
        if (over > 0) {
            const int width = std::max(purpose->sizeHint().width() - over, du.X(60));
            purpose->setWordWrap(true);
            purpose->setFixedWidth(width);
        }
    }
}
