#pragma once
// The troubleshooting guide, "When a restore fails" from the README, built
// into the program: a read-only window with the table of reasons, the row
// for the reason beside the bar brought into view and marked. It needs no
// browser and no installed documentation.

#include <QDialog>
#include <QStringList>

class QTextBrowser;

class CHelpDlg : public QDialog {
    Q_OBJECT
public:
    // `reason`: the failure beside the bar, or empty.
    explicit CHelpDlg(const QString& reason, QWidget* pParent = nullptr);

    // The guide's section as Markdown, from the README built into the program.
    static QString GuideMarkdown();
    // The index among the table's rows (the heading not counted) of the row
    // whose "what it says" fits `reason` best, or -1.
    static int RowFor(const QString& reason);
    // The texts in each row's "what it says" column, as written there.
    static QList<QStringList> ReasonPatterns();

    int MarkedRow() const { return m_nMarkedRow; }

private:
    void MarkRow(int row);

    QTextBrowser* m_pGuide;
    int m_nMarkedRow = -1;
};
