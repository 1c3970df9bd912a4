#include "PanelSettingsDlg.h"

#include "PanelSettings.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

CPanelSettingsDlg::CPanelSettingsDlg(bool bReadOnly, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(tr("Panel Settings"));
    m_pAddress = new QLineEdit(PanelAddressSetting(), this);
    m_pAddress->setObjectName(QStringLiteral("address"));
    m_pAddress->setToolTip(tr("Host name or IP address, optionally followed by :port (default 21)"));
    m_pUser = new QLineEdit(PanelUserSetting(), this);
    m_pUser->setObjectName(QStringLiteral("user"));
    m_pPassword = new QLineEdit(this);
    m_pPassword->setObjectName(QStringLiteral("password"));
    m_pPassword->setEchoMode(QLineEdit::Password);
    m_pPassword->setPlaceholderText(tr("unchanged"));
    m_pPasswordStore = new QLabel(this);
    m_pPasswordStore->setObjectName(QStringLiteral("passwordStore"));
    m_pPasswordStore->setWordWrap(true);
    m_pError = new QLabel(this);
    m_pError->setObjectName(QStringLiteral("error"));
    m_pError->setWordWrap(true);
    m_pError->setStyleSheet(QStringLiteral("color: #b00000"));

    auto* factory = new QPushButton(tr("Use &Factory Password"), this);
    factory->setObjectName(QStringLiteral("factoryPassword"));
    connect(factory, &QPushButton::clicked, this, [this] {
        m_bUseFactoryPassword = true;
        m_pPassword->clear();
        m_pPasswordStore->setText(tr("The panel's factory password will be used."));
    });

    auto* form = new QFormLayout;
    form->addRow(tr("Panel &address:"), m_pAddress);
    form->addRow(tr("&User name:"), m_pUser);
    form->addRow(tr("&Password:"), m_pPassword);
    form->addRow(QString(), m_pPasswordStore);
    form->addRow(QString(), factory);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    connect(buttons, &QDialogButtonBox::accepted, this, &CPanelSettingsDlg::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_pError);
    layout->addWidget(buttons);

    if (bReadOnly) {
        for (QLineEdit* edit : {m_pAddress, m_pUser, m_pPassword})
            edit->setReadOnly(true);
        factory->setEnabled(false);
        buttons->button(QDialogButtonBox::Ok)->setEnabled(false);
        m_pError->setText(tr("The settings cannot be changed while a backup is being sent."));
    }
    ShowPasswordStore();
    const QString readProblem = SettingsReadProblem();
    if (!readProblem.isEmpty())
        m_pError->setText(readProblem + QLatin1Char(' ') + tr("The values shown are the factory ones."));
    setMinimumWidth(420);
}

void CPanelSettingsDlg::ShowPasswordStore()
{
    switch (CurrentPasswordStore()) {
    case PasswordStore::Keyring:
        m_pPasswordStore->setText(tr("A password is stored in the system keyring."));
        break;
    case PasswordStore::ThisRunOnly:
        m_pPasswordStore->setText(tr("No keyring could be reached: the password is kept "
                                    "for this run of the program only."));
        break;
    case PasswordStore::FactoryDefault:
        m_pPasswordStore->setText(tr("The panel's factory password is used."));
        break;
    case PasswordStore::KeyringLocked:
        m_pPasswordStore->setText(tr("The system keyring is locked: unlock it, or enter the password for "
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
        m_pError->setText(error);
        m_pAddress->setFocus();
        return;
    }
    const QString user = m_pUser->text().trimmed();
    if (user.isEmpty()) {
        m_pError->setText(
            tr("Enter the user name (the factory name is %1).").arg(QString::fromLatin1(kFactoryUserName)));
        m_pUser->setFocus();
        return;
    }
    for (const QChar c : user + m_pPassword->text()) {
        if (c.category() == QChar::Other_Control) {
            m_pError->setText(tr("The user name and password cannot contain control characters."));
            return;
        }
    }
    QString saveError;
    if (!SavePanelAddressAndUser(m_pAddress->text().trimmed(), user, saveError)) {
        m_pError->setText(saveError + QLatin1Char(' ') + tr("Nothing was saved."));
        return;
    }
    if (!m_pPassword->text().isEmpty()) {
        if (SavePanelPassword(m_pPassword->text()) == PasswordStore::ThisRunOnly) {
            m_pPassword->clear();
            ShowPasswordStore();
            m_pError->setText(
                tr("Saved. The password could not be stored in a keyring and is kept for this run only."));
            m_bUseFactoryPassword = false;
            QDialog::accept();
            return;
        }
    } else if (m_bUseFactoryPassword) {
        ForgetPanelPassword();
    }
    QDialog::accept();
}
