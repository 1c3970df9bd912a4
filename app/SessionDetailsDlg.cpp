/*
 * Shows a session transcript in a read-only box, whose text is the one source for both the
 * clipboard and a saved file. The constructor fills the box once and connects the buttons. Saving
 * runs from the file picker through SaveTo, whose reason for a failure is then shown to the user.
 */
#include "SessionDetailsDlg.h"

#include "WholeFile.h"

#include <QApplication>
#include <QClipboard>
#include <QDateTime>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontDatabase>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QFile>
#include <QVBoxLayout>

CSessionDetailsDlg::CSessionDetailsDlg(const std::string& transcript, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(tr("Session with the Panel"));
    m_pText = new QPlainTextEdit(this);
    m_pText->setObjectName(QStringLiteral("transcript"));
    m_pText->setReadOnly(true);
    m_pText->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_pText->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_pText->setAccessibleName(tr("Session with the panel"));
    m_pText->setAccessibleDescription(tr("Every command sent to the panel and every reply, each with the seconds "
                                         "since the session began; the password is masked."));
    // An empty transcript becomes a sentence in the box, and Copy and Save then give out that
    // sentence.
    m_pText->setPlainText(transcript.empty() ? tr("The last attempt did not reach the panel.")
                                             : QString::fromStdString(transcript));

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    // A letter each, none twice: Qt's own Close has none.
    QPushButton* close = buttons->button(QDialogButtonBox::Close);
    close->setObjectName(QStringLiteral("close"));
    close->setText(tr("&Close"));
    QPushButton* copy = buttons->addButton(tr("Co&py"), QDialogButtonBox::ActionRole);
    copy->setObjectName(QStringLiteral("copy"));
    QPushButton* save = buttons->addButton(tr("&Save..."), QDialogButtonBox::ActionRole);
    save->setObjectName(QStringLiteral("save"));
    connect(copy, &QPushButton::clicked, this, &CSessionDetailsDlg::OnCopy);
    connect(save, &QPushButton::clicked, this, &CSessionDetailsDlg::OnSave);
    // Close carries the reject role and arrives here; Copy and Save have the action role, which
    // leaves the dialog open.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pText);
    layout->addWidget(buttons);
    // Sized from the dialog's font, about 100 average characters by 30 lines with the buttons
    // included; longer lines scroll sideways.
    resize(fontMetrics().averageCharWidth() * 100, fontMetrics().lineSpacing() * 30);
}

void CSessionDetailsDlg::OnCopy()
{
    QApplication::clipboard()->setText(m_pText->toPlainText());
}

bool CSessionDetailsDlg::SaveTo(const QString& path, QString& error) const
{
    // Whole and on the disk, or the file under that name as it was.
    const std::string reason = SaveFileWhole(QFile::encodeName(path).toStdString(), m_pText->toPlainText().toUtf8().toStdString());
    // An empty reason means success, so a save that works also clears `error`.
    error = QString::fromLocal8Bit(reason.c_str());
    return reason.empty();
}

void CSessionDetailsDlg::OnSave()
{
    const QString suggested = QDir::home().filePath(
        QStringLiteral("torlund-session-%1.txt").arg(QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss")));
    QFileDialog picker(this, tr("Save the Session"), suggested, tr("Text files (*.txt)"));
    picker.setAcceptMode(QFileDialog::AcceptSave);
    picker.setDefaultSuffix(QStringLiteral("txt"));
    picker.selectFile(suggested);
    // Cancelling ends without a message; the check for an empty list guards constFirst() below.
    if (picker.exec() != QDialog::Accepted || picker.selectedFiles().isEmpty())
        return;
    QString error;
    const QString path = picker.selectedFiles().constFirst();
    // The two-argument arg() fills both places in one pass, so a path that itself contains %2
    // stays as it is.
    if (!SaveTo(path, error))
        QMessageBox::warning(this, tr("Save the Session"),
                             tr("The session could not be saved to %1: %2").arg(path, error));
}
