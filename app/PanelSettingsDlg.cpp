#include "PanelSettingsDlg.h"

#include "PanelSettings.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWindow>
#include <algorithm>
#include <cmath>

namespace {

// What a window manager's frame may take of the screen's width, before the
// window is shown and its frame known.
constexpr int kFrameAllowance = 16;

// WCAG's relative luminance and contrast ratio.
double Luminance(const QColor& colour)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) + 0.0722 * channel(colour.blueF());
}
double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a);
    const double lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// Qt has no "negative text" role: a red as dark as a light window needs, or
// as light as a dark one needs, to be read as easily as body text (4.5:1).
// Where no red gets there, the window's own text colour.
QColor ErrorColour(const QPalette& palette)
{
    const QColor window = palette.color(QPalette::Window);
    const bool bDarkWindow = Luminance(window) < 0.18;
    for (int step = 0; step <= 20; ++step) {
        const float lightness = bDarkWindow ? 0.55f + static_cast<float>(step) * 0.02f : 0.40f - static_cast<float>(step) * 0.02f;
        const QColor red = QColor::fromHslF(0.0f, 0.9f, std::clamp(lightness, 0.0f, 1.0f));
        if (Contrast(red, window) >= 4.5)
            return red;
    }
    return palette.color(QPalette::WindowText);
}

// A click on a check box's label works the box, as one on its own text does.
class CClickToggles : public QObject {
public:
    CClickToggles(QCheckBox& box, QObject* parent) : QObject(parent), m_Box(box) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::MouseButtonRelease && m_Box.isEnabled()) {
            m_Box.toggle();
            return true;
        }
        return QObject::eventFilter(watched, event);
    }

private:
    QCheckBox& m_Box;
};

}  // namespace

CPanelSettingsDlg::CPanelSettingsDlg(bool bReadOnly, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(tr("Panel Settings"));
    m_pAddress = new QLineEdit(PanelAddressSetting(), this);
    m_pAddress->setObjectName(QStringLiteral("address"));
    m_pAddress->setToolTip(tr("Host name or IP address, optionally followed by :port (default 21)"));
    m_pUser = new QLineEdit(PanelUserSetting(), this);
    m_pUser->setObjectName(QStringLiteral("user"));
    m_pUser->setMaxLength(kMostUserChars);  // the engine refuses a longer one
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("password"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPassword->setPlaceholderText(tr("unchanged"));
    // The check box's text is a label of its own, so that it wraps where
    // the dialog is narrow; the label's letter and a click on it work the box.
    auto* readBackRow = new QWidget(this);
    m_pReadBack = new QCheckBox(readBackRow);
    m_pReadBack->setObjectName(QStringLiteral("readBack"));
    m_pReadBack->setChecked(ReadBackSetting());
    auto* readBackText = new QLabel(tr("&Read the backup back after a restore"), readBackRow);
    readBackText->setObjectName(QStringLiteral("readBackText"));
    readBackText->setWordWrap(true);
    readBackText->setBuddy(m_pReadBack);
    readBackText->installEventFilter(new CClickToggles(*m_pReadBack, readBackText));
    m_pReadBack->setAccessibleName(QString(readBackText->text()).remove(QLatin1Char('&')));
    const QString readBackTip = tr("After the panel has confirmed the stored backup, it is fetched again and compared "
                                   "byte for byte with the file sent.");
    m_pReadBack->setToolTip(readBackTip);
    readBackText->setToolTip(readBackTip);
    auto* readBackLayout = new QHBoxLayout(readBackRow);
    readBackLayout->setContentsMargins(0, 0, 0, 0);
    readBackLayout->addWidget(m_pReadBack, 0, Qt::AlignTop);
    readBackLayout->addWidget(readBackText, 1);
    m_pPasswordStore = new QLabel(this);
    m_pPasswordStore->setObjectName(QStringLiteral("passwordStore"));
    m_pPasswordStore->setWordWrap(true);
    m_pError = new QLabel(this);
    m_pError->setObjectName(QStringLiteral("error"));
    m_pError->setWordWrap(true);
    m_pError->setTextFormat(Qt::PlainText);  // it may quote what was typed
    m_pError->hide();
    ColourError();

    auto* factory = new QPushButton(tr("Use &Factory Password"), this);
    factory->setObjectName(QStringLiteral("factoryPassword"));
    connect(factory, &QPushButton::clicked, this, [this] {
        m_bUseFactoryPassword = true;
        m_pPassword->clear();
        ShowText(*m_pPasswordStore, tr("The panel's factory password will be used."));
    });

    auto* form = new QFormLayout;
    // The fields take the room there is, whatever the style's habit.
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    form->addRow(tr("Panel &address:"), m_pAddress);
    form->addRow(tr("&User name:"), m_pUser);
    form->addRow(tr("&Password:"), m_pPassword);
    form->addRow(QString(), m_pPasswordStore);
    form->addRow(QString(), factory);
    form->addRow(readBackRow);  // the whole width: its text stays on one line where it can

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    // Letters of their own, apart from the fields' (Qt's own texts have none).
    buttons->button(QDialogButtonBox::Ok)->setObjectName(QStringLiteral("ok"));
    buttons->button(QDialogButtonBox::Ok)->setText(tr("&OK"));
    buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("cancel"));
    buttons->button(QDialogButtonBox::Cancel)->setText(tr("&Cancel"));
    connect(buttons, &QDialogButtonBox::accepted, this, &CPanelSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pError);
    layout->addStretch();
    layout->addWidget(buttons);

    // Wide enough for an address and a message of a line or two, where the
    // screen has the room; the height follows the text.
    setMinimumWidth(std::min(std::max(420, fontMetrics().averageCharWidth() * 60), ScreenWidth()));
    if (bReadOnly) {
        for (QLineEdit* edit : {m_pAddress, m_pUser, m_pPassword})
            edit->setReadOnly(true);
        factory->setEnabled(false);
        m_pReadBack->setEnabled(false);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        ShowError(tr("The settings cannot be changed while a backup is being sent."));
    }
    ShowPasswordStore();
    const QString readProblem = SettingsReadProblem();
    if (!readProblem.isEmpty())
        ShowError(readProblem + QLatin1Char(' ') + tr("The values shown are the factory ones."));
}

void CPanelSettingsDlg::ShowText(QLabel& label, const QString& text)
{
    label.setText(text);
    label.setVisible(!text.isEmpty());
    FitToText();
}

void CPanelSettingsDlg::FitToText()
{
    if (layout() == nullptr)
        return;  // still being built
    // A wrapped line's height counts only once the layout knows the new
    // text. The narrowest the dialog may be sets its least height, so that
    // no width the user gives it clips a line; it grows to what its width
    // needs now, and never shrinks under the user's hands.
    layout()->activate();
    const auto heightFor = [this](int width) {
        return std::max(layout()->totalMinimumSize().height(),
                        layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width) : 0);
    };
    setMinimumHeight(heightFor(minimumWidth()));
    if (!isVisible()) {
        const int width = std::max(std::min(sizeHint().width(), ScreenWidth()), minimumWidth());
        resize(width, heightFor(width));
        return;
    }
    const int width = std::max(this->width(), minimumWidth());
    const int height = std::max(this->height(), heightFor(width));
    if (width != this->width() || height != this->height())
        resize(width, height);
    // Grown past the screen's edge, it moves back onto the screen.
    const QScreen* screen = this->screen();
    if (screen == nullptr || windowHandle() == nullptr)
        return;
    const QRect room = screen->availableGeometry();
    const QRect frame = geometry().marginsAdded(windowHandle()->frameMargins());
    const QPoint back(std::min(0, room.right() - frame.right()), std::min(0, room.bottom() - frame.bottom()));
    if (!back.isNull())
        move(std::max(room.left(), pos().x() + back.x()), std::max(room.top(), pos().y() + back.y()));
}

int CPanelSettingsDlg::ScreenWidth() const
{
    const QScreen* screen = this->screen();
    return screen != nullptr ? screen->availableGeometry().width() - kFrameAllowance : QWIDGETSIZE_MAX;
}

void CPanelSettingsDlg::ColourError()
{
    QPalette palette = m_pError->palette();
    palette.setColor(QPalette::WindowText, ErrorColour(this->palette()));
    m_pError->setPalette(palette);
}

void CPanelSettingsDlg::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::PaletteChange)
        ColourError();  // a dark palette needs a lighter red
}

void CPanelSettingsDlg::ShowPasswordStore()
{
    switch (CurrentPasswordStore()) {
    case PasswordStore::Keyring:
        ShowText(*m_pPasswordStore, tr("A password is stored in the system keyring."));
        break;
    case PasswordStore::ThisRunOnly:
        ShowText(*m_pPasswordStore, tr("No keyring could be reached: the password is kept "
                                       "for this run of the program only."));
        break;
    case PasswordStore::FactoryDefault:
        ShowText(*m_pPasswordStore, tr("The panel's factory password is used."));
        break;
    case PasswordStore::KeyringLocked:
        ShowText(*m_pPasswordStore, tr("The system keyring is locked: unlock it, or enter the password for "
                                       "this run."));
        break;
    }
}

void CPanelSettingsDlg::accept()
{
    std::string host;
    INTERNET_PORT port = 0;
    QString error;
    if (!ParsePanelAddress(m_pAddress->text(), host, port, error)) {
        ShowError(error);
        m_pAddress->setFocus();
        return;
    }
    const QString user = m_pUser->text().trimmed();
    if (user.isEmpty()) {
        ShowError(tr("Enter the user name (the factory name is %1).").arg(QString::fromLatin1(kFactoryUserName)));
        m_pUser->setFocus();
        return;
    }
    for (const QChar c : user + m_pPassword->text()) {
        if (c.category() == QChar::Other_Control) {
            ShowError(tr("The user name and password cannot contain control characters."));
            return;
        }
    }
    QString saveError;
    SettingsSaveNotes notes;
    if (!SavePanelAddressAndUser(m_pAddress->text().trimmed(), user, saveError, &notes, m_pReadBack->isChecked())) {
        ShowError(saveError + QLatin1Char(' ') + tr("Nothing was saved."));
        return;
    }
    if (!notes.strKeptBroken.isEmpty()) {
        QMessageBox kept(QMessageBox::Information, windowTitle(),
                         tr("The settings are saved. The settings file could not be read, so it was replaced; "
                            "what it held is kept as %1.")
                             .arg(notes.strKeptBroken),
                         QMessageBox::Ok, this);
        kept.setObjectName(QStringLiteral("keptBroken"));
        kept.exec();
    }
    if (!m_pPassword->text().isEmpty()) {
        if (SavePanelPassword(m_pPassword->text()) == PasswordStore::ThisRunOnly) {
            m_pPassword->clear();
            ShowPasswordStore();
            ShowError(tr("Saved. The password could not be stored in a keyring and is kept for this run only."));
            m_bUseFactoryPassword = false;
            QDialog::accept();
            return;
        }
    } else if (m_bUseFactoryPassword) {
        ForgetPanelPassword();
    }
    QDialog::accept();
}
