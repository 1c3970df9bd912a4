#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;

// Edits the panel login settings. The stored password is never shown: an
// empty password box keeps it.
class CPanelSettingsDlg : public QDialog {
    Q_OBJECT
public:
    // While a transfer runs the settings can be seen, not changed.
    explicit CPanelSettingsDlg(bool bReadOnly, QWidget* pParent = nullptr);

    void accept() override;

protected:
    void changeEvent(QEvent* event) override;

private:
    void ShowPasswordStore();
    // A line that wraps and may grow: the dialog grows with it.
    void ShowText(QLabel& label, const QString& text);
    void ShowError(const QString& text) { ShowText(*m_pError, text); }
    void FitToText();
    int ScreenWidth() const;  // the most the dialog can have of its screen's width
    void ColourError();

    QLineEdit* m_pAddress;
    QLineEdit* m_pUser;
    QLineEdit* m_pPassword;
    QCheckBox* m_pReadBack;
    QLabel* m_pPasswordStore;
    QLabel* m_pError;
    bool m_bUseFactoryPassword = false;
};
