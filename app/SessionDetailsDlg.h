#pragma once
// The last attempt's session with the panel, every command and reply with
// its time, to read, copy, or save as a text file for support.

#include <QDialog>
#include <string>

class QPlainTextEdit;

class CSessionDetailsDlg : public QDialog {
    Q_OBJECT
public:
    CSessionDetailsDlg(const std::string& transcript, QWidget* pParent = nullptr);

    // Writes the text to `path`; false, with the reason in `error`, when it cannot.
    bool SaveTo(const QString& path, QString& error) const;

private:
    void OnCopy();
    void OnSave();

    QPlainTextEdit* m_pText;
};
