/*
 * Lets a test drive a dialog whose commands block in modal boxes. A 5 ms timer is started before
 * the command and fires inside the box's own event loop, where it reads and answers the box; the
 * caller looks at the result once the command returns. Upload helpers build on that one-shot
 * answer, while a script handles several modal windows in turn. Separately, laid-out windows are
 * measured for cut texts.
 */
#include "WindowSupport.h"

#include "RestoreDlg.h"
#include "Translations.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <gtest/gtest.h>

BoxSeen DescribeBox(const QMessageBox& box)
{
    BoxSeen seen;
    seen.bSeen = true;
    seen.strCaption = box.windowTitle();
    seen.strText = box.text();
    seen.strInformative = box.informativeText();
    seen.nIcon = box.icon();
    // 0 stands for no default button, and also for one that is not a standard button.
    seen.nDefaultButton = box.defaultButton() ? box.standardButton(box.defaultButton()) : 0;
    return seen;
}

std::shared_ptr<BoxSeen> AnswerNextMessageBox(int standardButton)
{
    auto seen = std::make_shared<BoxSeen>();
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [seen, poll, standardButton] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        *seen = DescribeBox(*box);
        // One call answers one box, so polling ends before the click, which may lead to another
        // box. The timer is emitting the signal that runs this lambda, hence the deferred delete.
        poll->stop();
        poll->deleteLater();
        if (standardButton == kPressEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton)))
            button->click();
    });
    poll->start();
    return seen;
}

InstalledTranslation::InstalledTranslation(const QLocale& locale)
    : m_pOwner(std::make_unique<QObject>()), m_bLoaded(InstallTranslations(*m_pOwner, locale))
{
}

QStringList CutTexts(const QWidget& window)
{
    QStringList cut;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible())
            continue;
        const auto* label = qobject_cast<const QLabel*>(widget);
        const auto* button = qobject_cast<const QAbstractButton*>(widget);
        if ((label == nullptr || label->text().isEmpty()) && (button == nullptr || button->text().isEmpty()))
            continue;
        bool bFits = true;
        // A wrapped label is judged by the height its text needs at its present width: 48 pixels
        // needed in a label 32 high is cut.
        if (label != nullptr && label->wordWrap())
            bFits = label->heightForWidth(label->width()) <= label->height();
        else
            bFits = widget->width() >= widget->sizeHint().width() && widget->height() >= widget->sizeHint().height();
        // Nested widgets have positions relative to their parents, so map to the window first: x
        // 380 and width 40 overrun a window 400 wide.
        const QRect inWindow(widget->mapTo(&window, QPoint(0, 0)), widget->size());
        if (!bFits || !window.rect().contains(inWindow))
            cut << widget->objectName() + ": " + (label != nullptr ? label->text() : button->text());
    }
    return cut;
}

void PressUpload(CRestoreDlg& dlg)
{
    auto seen = AnswerNextMessageBox(QMessageBox::Yes);
    dlg.OnBnClickedUpload();
    EXPECT_TRUE(seen->bSeen) << "the factory-defaults question did not show";
}

bool UploadAndWait(CRestoreDlg& dlg, std::chrono::milliseconds timeout)
{
    PressUpload(dlg);
    return WaitUntil([&] { return !dlg.IsAttemptRunning(); }, timeout);
}

QStringList LogLines(const CRestoreDlg& dlg)
{
    return LogLines(dlg.Engine());
}

void TypePath(CRestoreDlg& dlg, const std::string& path)
{
    static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH))->setText(QFile::decodeName(QByteArray::fromStdString(path)));
}

ModalScript::ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)), m_pPoll(new QTimer)
{
    m_pPoll->setInterval(5);
    QObject::connect(m_pPoll, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        // A step that returns false is tried again at the next tick.
        if (m_nDone < m_steps.size() && modal != nullptr && modal->isVisible() && m_steps[m_nDone](modal))
            ++m_nDone;
    });
    m_pPoll->start();
}

ModalScript::~ModalScript()
{
    // Ends the ticks, whose lambda uses this object.
    delete m_pPoll;
}

