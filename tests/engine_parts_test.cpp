// The engine's parts that need no panel, where a table shows their edges
// better than a run does: the transfer's words beside the bar.

#include "TransferProgress.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

TEST(TransferProgressTest, SaysHowFarTheStoreIsAndHowLongIsLeft)
{
    const struct {
        uint64_t nSent;
        uint64_t nSize;
        unsigned nPauseMs;
        const char* words;
        int nPercent;
    } cases[] = {
        {0, 0, 1000, "0 of 0 bytes sent, about 0 s left", 0},
        {0, 1, 1000, "0 of 1 bytes sent, about 1 s left", 0},
        {0, 7552, 1000, "0 of 7552 bytes sent, about 59 s left", 0},            // 59 pieces
        {0, 7553, 1000, "0 of 7553 bytes sent, about 1 min 00 s left", 0},      // a 60th, part of a piece
        {128, 7808, 1000, "128 of 7808 bytes sent, about 1 min 00 s left", 1},
        {0, 1024 * 100, 1000, "0 of 102400 bytes sent, about 13 min 20 s left", 0},
        {0, 128 * 3599, 1000, "0 of 460672 bytes sent, about 59 min 59 s left", 0},
        {0, 128 * 3600, 1000, "0 of 460800 bytes sent, about 1 h 00 min left", 0},
        {0, 128 * 3725, 1000, "0 of 476800 bytes sent, about 1 h 02 min left", 0},
        {300, 300, 1000, "300 of 300 bytes sent, about 0 s left", 100},
        {400, 300, 1000, "400 of 300 bytes sent, about 0 s left", 133},  // never a count below nothing
        {0, 1280, 10, "0 of 1280 bytes sent, about 0 s left", 0},        // a test's short pause
        {0, 1280, 500, "0 of 1280 bytes sent, about 5 s left", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.words);
        EXPECT_EQ(CTransferProgress::SentWords(c.nSent, c.nSize, c.nPauseMs), c.words);
        EXPECT_EQ(CTransferProgress::Percent(c.nSent, c.nSize), c.nPercent);
    }
}
