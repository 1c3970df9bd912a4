// The Upload command: the factory-defaults question, the path it reads, and
// how it is started from the keyboard.

#include "RestoreDlg.h"
#include "WindowSupport.h"
#include "TransferRecord.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QtTest/QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

// These tests run the dialog's Upload command against a panel address on a closed loopback port,
// so even a well-formed backup gets no further than a failed connection. A test types a path,
// arranges the answer to the coming question, triggers Upload, and then compares the log with the
// exact lines expected. The answer has to be arranged before Upload is called, because the checks
// that follow the call expect the question to have been answered already.
class UploadCommandTest : public testing::Test {
protected:
    void SetUp() override
    {
        UsePanel(QStringLiteral("127.0.0.1:%1").arg(ClosedLoopbackPort()));
        // The extension is right but the content is not XML, so a rejection must come from reading
        // the file.
        notBackup = files.Write("notes.XML", "just some text");
        dlg.show();
    }
    TempDir files;
    std::string notBackup;
    CRestoreDlg dlg;
};

TEST_F(UploadCommandTest, AsksTheFactoryDefaultsQuestion)
{
    TypePath(dlg, notBackup);
    auto seen = AnswerNextMessageBox(QMessageBox::Yes);
    dlg.OnBnClickedUpload();
    ASSERT_TRUE(seen->bSeen);
    EXPECT_EQ(seen->strCaption, "Torlund");
    EXPECT_EQ(seen->strText, "Did you remember to set Factory Defaults?");
    EXPECT_EQ(seen->nIcon, QMessageBox::Question);
    EXPECT_EQ(seen->nDefaultButton, QMessageBox::Yes);
    // Comparing the whole list also fails on any extra line.
    EXPECT_EQ(LogLines(dlg), QStringList {QString::fromStdString(notBackup) + " is not a valid backup file"});
}

TEST_F(UploadCommandTest, NoLeavesTheLogEmptyEvenAfterAnEarlierAttempt)
{
    TypePath(dlg, notBackup);
    PressUpload(dlg);
    // Without text in the log here, the empty log checked below would not prove that answering No
    // clears it.
    ASSERT_FALSE(dlg.m_strLog.empty());

    auto seen = AnswerNextMessageBox(QMessageBox::No);
    dlg.OnBnClickedUpload();
    ASSERT_TRUE(seen->bSeen);
    EXPECT_EQ(dlg.m_strLog, "");
    EXPECT_TRUE(static_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_LOG))->toPlainText().isEmpty());
    EXPECT_FALSE(g_SourceFile.IsOpen());
}

TEST_F(UploadCommandTest, OpensThePathTypedIntoThePathBox)
{
    // The name contains spaces, and the root element is the one for which kind 2 is expected
    // below.
    const std::string typed = files.Write("typed by hand.XML", "<?xml version=\"1.0\"?><KN-730Backup/>");
    TypePath(dlg, typed);
    ASSERT_TRUE(UploadAndWait(dlg, std::chrono::seconds(30)));
    const QStringList lines = LogLines(dlg);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QString::fromStdString(typed) + " Opened");
    EXPECT_EQ(dlg.Engine().m_nBackupKind, 2);
    EXPECT_FALSE(g_SourceFile.IsOpen()) << "the source stays open after the failed connection";
}

TEST_F(UploadCommandTest, EnterInThePathBoxAndEnterAtTheQuestionRunTheWholeCheck)
{
    auto* path = static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH));
    TypePath(dlg, notBackup);
    path->setFocus();
    auto seen = AnswerNextMessageBox(kPressEnter);  // Yes is the default button
    QTest::keyClick(path, Qt::Key_Return);
    ASSERT_TRUE(seen->bSeen) << "Enter in the path box did not run Upload";
    EXPECT_EQ(LogLines(dlg), QStringList {QString::fromStdString(notBackup) + " is not a valid backup file"});
}

TEST_F(UploadCommandTest, LogBoxShowsLinesAndReadsBackUnchanged)
{
    dlg.m_strLog = "first line\r\nsecond line\r\n";
    dlg.UpdateData(false);
    auto* log = static_cast<QPlainTextEdit*>(dlg.GetDlgItem(IDC_LOG));
    EXPECT_EQ(log->toPlainText(), "first line\nsecond line\n");
    // Two line ends make three blocks, the last one empty.
    EXPECT_EQ(log->document()->blockCount(), 3);
    dlg.UpdateData(true);
    EXPECT_EQ(dlg.m_strLog, "first line\r\nsecond line\r\n");
}

TEST_F(UploadCommandTest, PathWithNonAsciiLettersRoundTripsThroughThePathBox)
{
    const std::string path = files.Write("Prüfung – Lager 3.XML", "not xml");
    TypePath(dlg, path);
    dlg.UpdateData(true);
    EXPECT_EQ(dlg.m_strFilePath, path);
    PressUpload(dlg);
    // The member holds CRLF line ends, unlike the text box, which shows plain newlines.
    EXPECT_EQ(dlg.m_strLog, path + " is not a valid backup file\r\n");
}
