#include "HelpDlg.h"

#include <QDialogButtonBox>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>
#include <QVBoxLayout>
#include <algorithm>

namespace {

const char* const kGuideHeading = "## When a restore fails";

// The rows of the section's table: the lines that begin with '|', past
// the heading and the line under it.
QStringList TableRows(const QString& markdown)
{
    QStringList rows;
    for (const QString& line : markdown.split(QLatin1Char('\n')))
        if (line.startsWith(QLatin1Char('|')))
            rows << line;
    return rows.mid(2);
}

// How well `pattern` ("Login failed: nothing listens at <address> port
// <port>", "... the panel did not answer") fits `reason`: the length of the
// fixed text that is found, in order, or 0 when any of it is missing. A
// pattern that does not begin with "..." or a placeholder fits only from
// the reason's start.
int Fit(const QString& pattern, const QString& reason)
{
    static const QRegularExpression gap(QStringLiteral("<[^>]*>|\\.\\.\\.|\\*"));
    const bool bAnchored = !pattern.startsWith(QLatin1String("...")) && !pattern.startsWith(QLatin1Char('<'));
    qsizetype at = 0;
    int fitted = 0;
    bool bFirst = true;
    for (const QString& piece : pattern.split(gap)) {
        const QString fixed = piece.trimmed();
        if (fixed.isEmpty())
            continue;
        const qsizetype found = reason.indexOf(fixed, at);
        if (found < 0 || (bFirst && bAnchored && found != 0))
            return 0;
        bFirst = false;
        at = found + fixed.size();
        fitted += static_cast<int>(fixed.size());
    }
    return fitted;
}

}  // namespace

QString CHelpDlg::GuideMarkdown()
{
    QFile readme(QStringLiteral(":/help/README.md"));
    if (!readme.open(QIODevice::ReadOnly))
        return QString();
    const QString text = QString::fromUtf8(readme.readAll());
    const qsizetype start = text.indexOf(QLatin1String(kGuideHeading));
    if (start < 0)
        return QString();
    const qsizetype end = text.indexOf(QLatin1String("\n## "), start + 1);
    return text.mid(start, end < 0 ? -1 : end - start).trimmed() + QLatin1Char('\n');
}

QList<QStringList> CHelpDlg::ReasonPatterns()
{
    static const QRegularExpression code(QStringLiteral("`([^`]+)`"));
    QList<QStringList> patterns;
    for (const QString& row : TableRows(GuideMarkdown())) {
        const QString said = row.section(QLatin1Char('|'), 1, 1);
        QStringList texts;
        for (const QRegularExpressionMatch& match : code.globalMatch(said))
            texts << match.captured(1);
        patterns << texts;
    }
    return patterns;
}

int CHelpDlg::RowFor(const QString& reason)
{
    if (reason.trimmed().isEmpty())
        return -1;
    const QList<QStringList> patterns = ReasonPatterns();
    int best = -1;
    int bestFit = 0;
    for (int row = 0; row < patterns.size(); ++row) {
        for (const QString& pattern : patterns[row]) {
            const int fit = Fit(pattern, reason);
            if (fit > bestFit) {
                bestFit = fit;
                best = row;
            }
        }
    }
    return best;
}

CHelpDlg::CHelpDlg(const QString& reason, QWidget* pParent) : QDialog(pParent)
{
    setWindowTitle(tr("Help: When a Restore Fails"));
    m_pGuide = new QTextBrowser(this);
    m_pGuide->setObjectName(QStringLiteral("guide"));
    m_pGuide->setOpenLinks(false);  // nothing to follow: the guide is the whole of it
    m_pGuide->setAccessibleName(tr("Troubleshooting guide"));
    const QString markdown = GuideMarkdown();
    if (markdown.isEmpty())
        m_pGuide->setPlainText(tr("The troubleshooting guide is missing from this build."));
    else
        m_pGuide->setMarkdown(markdown);

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_pGuide);
    layout->addWidget(buttons);

    // Wide enough for the table's three columns, as far as the screen allows.
    QSize size(fontMetrics().averageCharWidth() * 130, fontMetrics().lineSpacing() * 36);
    if (const QScreen* screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size() * 9 / 10);
    resize(size);
    MarkRow(RowFor(reason));
}

void CHelpDlg::MarkRow(int row)
{
    m_nMarkedRow = -1;
    QTextTable* table = nullptr;
    for (QTextFrame* frame : m_pGuide->document()->rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable*>(frame)) != nullptr)
            break;
    if (table == nullptr || row < 0 || row + 1 >= table->rows())
        return;
    // Row 0 is the table's heading.
    QTextCursor cells(table->cellAt(row + 1, 0).firstCursorPosition());
    cells.setPosition(table->cellAt(row + 1, table->columns() - 1).lastCursorPosition().position(),
                      QTextCursor::KeepAnchor);
    QTextEdit::ExtraSelection mark;
    mark.cursor = cells;
    mark.format.setBackground(palette().brush(QPalette::Highlight));
    mark.format.setForeground(palette().brush(QPalette::HighlightedText));
    m_pGuide->setExtraSelections({mark});
    // Its end first, so that its start has the last word where it is tall.
    m_pGuide->setTextCursor(QTextCursor(table->cellAt(row + 1, table->columns() - 1).lastCursorPosition()));
    m_pGuide->ensureCursorVisible();
    m_pGuide->setTextCursor(QTextCursor(table->cellAt(row + 1, 0).firstCursorPosition()));
    m_pGuide->ensureCursorVisible();
    m_nMarkedRow = row;
}
