/*
 * Runs a repeating timer and turns byte counts into a percent and a time left, worded by Duration.
 */
#include "TransferProgress.h"

#include "ReasonText.h"
#include "TransferRecord.h"

#include <algorithm>

namespace {

std::string TwoDigits(uint64_t n) { return (n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

CTransferProgress::CTransferProgress(QObject& context, std::function<void()> tick)
{
    // The connection ends when context is destroyed.
    QObject::connect(&m_Timer, &QTimer::timeout, &context, std::move(tick));
}

int CTransferProgress::Percent(uint64_t nSent, uint64_t nSize)
{
    return static_cast<int>(nSize == 0 ? 0 : nSent * 100 / nSize);
}

std::string CTransferProgress::SentWords(uint64_t nSent, uint64_t nSize, unsigned nPauseMs)
{
    // Capped, since a count above the size would wrap the unsigned subtraction.
    const uint64_t nLeft = nSize - std::min(nSent, nSize);
    // Rounds up to whole pieces: 300 bytes left at 1000 ms make 3 pieces, 3 s.
    const uint64_t nSecondsLeft = (nLeft + kChunkSize - 1) / kChunkSize * nPauseMs / 1000;
    return ProgressText(progress::kSent, {std::to_string(nSent), std::to_string(nSize), Duration(nSecondsLeft)});
}

std::string CTransferProgress::Duration(uint64_t seconds)
{
    if (seconds < 60)
        return ProgressText(progress::kSeconds, {std::to_string(seconds)});
    if (seconds < 3600)
        return ProgressText(progress::kMinutes, {std::to_string(seconds / 60), TwoDigits(seconds % 60)});
    // Leftover seconds are dropped: 3725 gives 1 and 02.
    return ProgressText(progress::kHours, {std::to_string(seconds / 3600), TwoDigits((seconds % 3600) / 60)});
}
