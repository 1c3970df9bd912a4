/*
 * Fixed-size about box, built entirely by its constructor.
 */
#pragma once

#include <QDialog>

class CAboutDlg : public QDialog {
    Q_OBJECT
public:
    /* `icon` is read only during construction. */
    CAboutDlg(const QIcon& icon, QWidget* pParent = nullptr);
};
