// The read-back's comparison on its own: the panel's bytes, piece by piece,
// against the bytes that were sent, read again from a source. The engine's
// tests drive it through a panel; a table shows every edge of it here.

#include "CFile.h"
#include "ReadBack.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cstring>
#include <gtest/gtest.h>
#include <string>

namespace {

const std::string kSent = "0123456789abcdef";  // 16 bytes

QByteArray Digest(const std::string& bytes)
{
    return QCryptographicHash::hash(QByteArrayView(bytes.data(), static_cast<qsizetype>(bytes.size())),
                                    QCryptographicHash::Sha256);
}

// A source that holds `bytes`.
CReadBack::SourceRead SourceOf(const std::string& bytes)
{
    return [bytes](char* into, unsigned size, uint64_t at) -> unsigned {
        if (at >= bytes.size())
            return 0;
        const size_t n = std::min<size_t>(size, bytes.size() - static_cast<size_t>(at));
        std::memcpy(into, bytes.data() + at, n);
        return static_cast<unsigned>(n);
    };
}

// Feeds `panel` in pieces of `piece` bytes; then the end, or the break.
void Feed(CReadBack& readBack, const std::string& panel, size_t piece, bool bBrokeOff)
{
    for (size_t at = 0; at < panel.size(); at += piece)
        if (!readBack.Add(panel.data() + at, std::min(piece, panel.size() - at)))
            return;
    if (bBrokeOff)
        readBack.BrokeOff("the data connection was reset");
    else
        readBack.End();
}

struct Case {
    const char* name;
    std::string panel;  // what the panel gives back
    size_t piece;       // in pieces of this many bytes
    bool bBrokeOff;     // the read breaks off after them
    RestoreOutcome::ReadBack verdict;
    int64_t nFirstDifference;
    int64_t nLength;
    int64_t nCompared;
};

std::string With(std::string text, size_t at, char c)
{
    text[at] = c;
    return text;
}

}  // namespace

TEST(ReadBackTest, ComparesThePanelsBytesWithTheBytesSent)
{
    const Case cases[] = {
        {"equal", kSent, 5, false, RestoreOutcome::Equal, -1, 16, -1},
        {"equal, one piece", kSent, 64, false, RestoreOutcome::Equal, -1, 16, -1},
        {"differs at 0", With(kSent, 0, 'X'), 5, false, RestoreOutcome::Different, 0, 16, -1},
        {"differs in the middle", With(kSent, 7, 'X'), 5, false, RestoreOutcome::Different, 7, 16, -1},
        {"differs at a piece's start", With(kSent, 10, 'X'), 5, false, RestoreOutcome::Different, 10, 16, -1},
        {"differs at the last byte", With(kSent, 15, 'X'), 5, false, RestoreOutcome::Different, 15, 16, -1},
        {"two differences: the first counts", With(With(kSent, 12, 'X'), 3, 'Y'), 4, false,
         RestoreOutcome::Different, 3, 16, -1},
        {"short", kSent.substr(0, 11), 5, false, RestoreOutcome::Different, 11, 11, -1},
        {"empty", std::string(), 5, false, RestoreOutcome::Different, 0, 0, -1},
        {"long", kSent + "zz", 5, false, RestoreOutcome::Different, 16, 18, -1},
        {"long, the rest in a piece of its own", kSent + "zz", 16, false, RestoreOutcome::Different, 16, 18, -1},
        {"broken off after equal bytes", kSent.substr(0, 9), 3, true, RestoreOutcome::NotPossible, -1, -1, 9},
        {"broken off after a difference", With(kSent, 4, 'X').substr(0, 9), 3, true, RestoreOutcome::Different, 4,
         -1, 9},
        {"broken off after all bytes, equal", kSent, 8, true, RestoreOutcome::NotPossible, -1, -1, 16},
        {"broken off before any byte", std::string(), 8, true, RestoreOutcome::NotPossible, -1, -1, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CReadBack readBack;
        readBack.Begin(kSent.size(), SourceOf(kSent), Digest(kSent));
        Feed(readBack, c.panel, c.piece, c.bBrokeOff);
        EXPECT_EQ(readBack.Verdict(), c.verdict);
        EXPECT_EQ(readBack.FirstDifference(), c.nFirstDifference);
        EXPECT_EQ(readBack.Length(), c.nLength);
        EXPECT_EQ(readBack.Compared(), c.nCompared);
        if (c.bBrokeOff)
            EXPECT_EQ(readBack.Problem(), "the data connection was reset");  // why it was not compared to its end
        else
            EXPECT_EQ(readBack.Problem(), "");

        // What the outcome carries is the same.
        RestoreOutcome outcome;
        readBack.CopyTo(outcome);
        EXPECT_EQ(outcome.eReadBack, c.verdict);
        EXPECT_EQ(outcome.nFirstDifference, c.nFirstDifference);
        EXPECT_EQ(outcome.nReadBackLength, c.nLength);
        EXPECT_EQ(outcome.nReadBackCompared, c.nCompared);
    }
}

// Larger than the pieces the source is read in: a difference, and a file
// that ends early, far into it; the source is read to its end all the same,
// so that its digest is checked.
TEST(ReadBackTest, ComparesAFileLargerThanItsPieces)
{
    std::string sent(200000, '\0');
    for (size_t i = 0; i < sent.size(); ++i)
        sent[i] = static_cast<char>('a' + i % 23);
    struct {
        std::string panel;
        RestoreOutcome::ReadBack verdict;
        int64_t nFirstDifference;
    } cases[] = {
        {sent, RestoreOutcome::Equal, -1},
        {With(sent, 150001, '#'), RestoreOutcome::Different, 150001},
        {sent.substr(0, 70000), RestoreOutcome::Different, 70000},
    };
    for (const auto& c : cases) {
        CReadBack readBack;
        readBack.Begin(sent.size(), SourceOf(sent), Digest(sent));
        Feed(readBack, c.panel, 48 * 1024, false);
        EXPECT_EQ(readBack.Verdict(), c.verdict);
        EXPECT_EQ(readBack.FirstDifference(), c.nFirstDifference);
        EXPECT_EQ(readBack.Length(), static_cast<int64_t>(c.panel.size()));
        EXPECT_EQ(readBack.Problem(), "");
    }
}

// A source that no longer gives what was sent leaves nothing to compare
// with: never a verdict of Equal or Different, whatever the panel gave.
TEST(ReadBackTest, ASourceThatNoLongerGivesTheBytesSentComparesNothing)
{
    const std::string edited = With(kSent, 6, 'X');
    struct {
        const char* name;
        CReadBack::SourceRead source;
        std::string panel;
        bool bBrokeOff;
        int64_t nCompared;
        std::string problem;
    } cases[] = {
        {"edited, panel equal to the sent bytes", SourceOf(edited), kSent, false, -1,
         "the backup file no longer gives the bytes that were sent, so there is nothing to compare with"},
        {"edited, panel equal to the edit", SourceOf(edited), edited, false, -1,
         "the backup file no longer gives the bytes that were sent, so there is nothing to compare with"},
        {"cut short", SourceOf(kSent.substr(0, 5)), kSent, false, -1, "the backup file now ends after 5 bytes"},
        {"cut short, the read broke off", SourceOf(kSent.substr(0, 12)), kSent.substr(0, 3), true, -1,
         "the data connection was reset"},
        {"unreadable",
         [](char*, unsigned, uint64_t) -> unsigned { throw CFileException(CFileException::genericException, 5, "b.XML"); },
         kSent, false, -1, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CReadBack readBack;
        readBack.Begin(kSent.size(), c.source, Digest(kSent));
        Feed(readBack, c.panel, 4, c.bBrokeOff);
        EXPECT_EQ(readBack.Verdict(), RestoreOutcome::NotPossible);
        EXPECT_EQ(readBack.FirstDifference(), -1);
        EXPECT_EQ(readBack.Length(), -1);
        EXPECT_EQ(readBack.Compared(), c.nCompared);
        if (!c.problem.empty())
            EXPECT_EQ(readBack.Problem(), c.problem);
        else
            EXPECT_EQ(readBack.Problem().rfind("reading the backup file again failed: ", 0), 0u) << readBack.Problem();
    }
}

// A comparison with no store before it has no digest to meet: the source
// as it reads is the backup.
TEST(ReadBackTest, WithoutADigestTheSourceAsItReadsIsCompared)
{
    const std::string edited = With(kSent, 6, 'X');
    CReadBack readBack;
    readBack.Begin(kSent.size(), SourceOf(edited), QByteArray());
    Feed(readBack, edited, 4, false);
    EXPECT_EQ(readBack.Verdict(), RestoreOutcome::Equal);
    readBack.Begin(kSent.size(), SourceOf(edited), QByteArray());
    Feed(readBack, kSent, 4, false);
    EXPECT_EQ(readBack.Verdict(), RestoreOutcome::Different);
    EXPECT_EQ(readBack.FirstDifference(), 6);
    readBack.Clear();
    EXPECT_EQ(readBack.Verdict(), RestoreOutcome::NotDone);
}
