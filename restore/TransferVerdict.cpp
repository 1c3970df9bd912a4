#include "TransferVerdict.h"

#include "FtpLink.h"
#include "ReadBack.h"
#include "ReasonText.h"
#include "TransferRecord.h"

namespace {

// What the panel holds after a failed transfer.
enum class PanelHolds {
    NoCompleteBackup,  // broken off: the count is of bytes handed to the network
    Unconfirmed,       // all bytes went out, and no 226 came
    StoppedAfterAll,   // broken off after the last byte went out, before the verdict
    AMix,              // confirmed, but the file changed while it was sent
    WrongSize,         // confirmed, but it holds another number of bytes
    WrongBytes,        // confirmed, but what it gives back is not what was sent
};

// What a failed transfer means for the panel, after its reason on the
// closing line.
std::string FailureDetail(uint64_t nSent, uint64_t nSize, PanelHolds holds)
{
    const std::string sent = std::to_string(nSent);
    const std::string size = std::to_string(nSize);
    switch (holds) {
    case PanelHolds::NoCompleteBackup:
        return FillReason(ReasonWord(reasons::kDetailNoCompleteBackup), {sent, size});
    case PanelHolds::Unconfirmed:
        return FillReason(ReasonWord(reasons::kDetailUnconfirmed), {size});
    case PanelHolds::StoppedAfterAll:
        return FillReason(ReasonWord(reasons::kDetailStoppedAfterAll), {size});
    case PanelHolds::AMix:
        return FillReason(ReasonWord(reasons::kDetailMix), {sent});
    case PanelHolds::WrongSize:
    case PanelHolds::WrongBytes:
        break;
    }
    return FillReason(ReasonWord(reasons::kDetailAllSent), {size});
}

}  // namespace

void CTransferVerdict::Clear()
{
    m_bStoreConfirmed = false;
    m_nStoredSize = -1;
    m_strUnreadableSize.clear();
    m_bSizeStopped = false;
    m_bSourceChangedAfterSend = false;
    m_strFinishFault.clear();
    m_FinishFault = Reason();
}

void CTransferVerdict::HearEnd(CInternetFile& file)
{
    try {
        file.Close();  // ends the data, waits for 226, asks the stored size
        m_bStoreConfirmed = true;
        m_nStoredSize = file.StoredSize();
        m_strUnreadableSize = file.UnreadableSizeReply();
        m_bSizeStopped = file.StoredSizeBrokenOff();
    } catch (const CInternetException& e) {
        m_strFinishFault = e.what();
        m_FinishFault = e.m_Reason;
    }
}

void CTransferVerdict::CheckSourceAfterSend()
{
    m_bSourceChangedAfterSend = m_bStoreConfirmed && !SourceStillAsSent();
    if (m_bSourceChangedAfterSend)
        m_bStoreConfirmed = false;
}

void CTransferVerdict::FinisherFailed(const std::string& reason)
{
    if (m_strFinishFault.empty())
        m_strFinishFault = reason;
    m_bStoreConfirmed = false;
}

bool CTransferVerdict::WantsReadBack(uint64_t nFileSize) const
{
    const bool bSizeAsSent = m_nStoredSize < 0 || static_cast<uint64_t>(m_nStoredSize) == nFileSize;
    return m_bStoreConfirmed && bSizeAsSent && !m_bSizeStopped;
}

RestoreOutcome CTransferVerdict::Outcome(const CReadBack& readBack, bool bStopped, bool bReadBackAsked) const
{
    RestoreOutcome outcome;
    outcome.eStage = RestoreStage::Transfer;
    outcome.bStoreBegun = true;
    outcome.bStopped = bStopped;
    outcome.nFileSize = g_nFileSize;
    outcome.nBytesSent = g_nBytesSent.load();
    outcome.nStoredSize = m_nStoredSize;
    const uint64_t nSent = outcome.nBytesSent;
    const bool bSizeMismatch = m_bStoreConfirmed && m_nStoredSize >= 0
                               && static_cast<uint64_t>(m_nStoredSize) != g_nFileSize;
    readBack.CopyTo(outcome);
    const bool bReadBackDiffers = readBack.Verdict() == RestoreOutcome::Different;
    outcome.bConfirmed = m_bStoreConfirmed && !bSizeMismatch && !bReadBackDiffers;
    if (outcome.bConfirmed) {
        Confirm(outcome, readBack, bStopped, bReadBackAsked);
        return outcome;
    }
    PanelHolds holds = PanelHolds::Unconfirmed;
    if (g_bTransferFailed && !(m_bStoreConfirmed && (bSizeMismatch || bReadBackDiffers))) {
        // (A stop after the panel's word leaves that word and what was
        // found of it standing: a wrong size or a byte that differs.)
        outcome.strReason = TransferFault();
        outcome.reason = TransferFaultReason();
        // A stop after the last piece leaves a whole file on most panels, unconfirmed.
        holds = nSent == g_nFileSize ? PanelHolds::StoppedAfterAll : PanelHolds::NoCompleteBackup;
    } else if (m_bSourceChangedAfterSend) {
        outcome.reason = MakeReason(reasons::kFileChanged);
        holds = PanelHolds::AMix;
    } else if (bSizeMismatch) {
        outcome.reason = MakeReason(reasons::kHeldShort, {std::to_string(m_nStoredSize), std::to_string(g_nFileSize)});
        holds = PanelHolds::WrongSize;
    } else if (bReadBackDiffers) {
        const std::string offset = std::to_string(readBack.FirstDifference());
        const std::string size = std::to_string(g_nFileSize);
        if (readBack.Compared() >= 0)
            outcome.reason = MakeReason(bStopped ? reasons::kDiffersAtStopped : reasons::kDiffersAtBrokeOff,
                                        {offset, std::to_string(readBack.Compared()), size});
        else if (readBack.Length() != static_cast<int64_t>(g_nFileSize))
            outcome.reason = MakeReason(reasons::kDiffersAtGaveBack, {offset, std::to_string(readBack.Length()), size});
        else
            outcome.reason = MakeReason(reasons::kDiffersAt, {offset});
        holds = PanelHolds::WrongBytes;
    } else {
        outcome.strReason = m_strFinishFault;
        outcome.reason = m_FinishFault;
    }
    if (outcome.reason.empty())
        outcome.reason = PlainReason(StageReasonCode(RestoreStage::Transfer), outcome.strReason);
    outcome.strReason = ReasonText(outcome.reason);
    outcome.strDetail = FailureDetail(nSent, g_nFileSize, holds);
    return outcome;
}

void CTransferVerdict::Confirm(RestoreOutcome& outcome, const CReadBack& readBack, bool bStopped,
                               bool bReadBackAsked) const
{
    const std::string sent = std::to_string(outcome.nBytesSent);
    // What the size told, unless it was told: what came instead.
    const bool bSizeUnreadable = !m_strUnreadableSize.empty();
    const std::string answer = Quoted(m_strUnreadableSize);
    if (m_bSizeStopped) {
        // The stop came after the 226, before the panel told its size.
        outcome.confirmation = MakeReason(bReadBackAsked ? reasons::kConfirmedSizeStopped
                                                         : reasons::kConfirmedSizeStoppedNoReadBack,
                                          {sent});
    } else if (readBack.Verdict() == RestoreOutcome::Equal) {
        outcome.confirmation = MakeReason(reasons::kConfirmedReadBack, {sent});
    } else if (readBack.Verdict() == RestoreOutcome::NotPossible) {
        // A stop during the read-back is the user's word, not the panel's failing.
        const bool bPart = !bStopped && readBack.Compared() > 0;
        const std::string compared = std::to_string(readBack.Compared());
        if (m_nStoredSize >= 0)
            outcome.confirmation = bStopped ? MakeReason(reasons::kConfirmedReadBackStopped, {sent})
                                   : bPart  ? MakeReason(reasons::kConfirmedReadBackPart, {sent, compared})
                                            : MakeReason(reasons::kConfirmedNoReadBack, {sent});
        else if (bSizeUnreadable)
            outcome.confirmation =
                bStopped ? MakeReason(reasons::kConfirmedSizeUnreadableReadBackStopped, {sent, answer})
                : bPart  ? MakeReason(reasons::kConfirmedSizeUnreadableReadBackPart, {sent, answer, compared})
                         : MakeReason(reasons::kConfirmedSizeUnreadableNoReadBack, {sent, answer});
        else
            outcome.confirmation = bStopped ? MakeReason(reasons::kConfirmedNoSizeReadBackStopped, {sent})
                                   : bPart  ? MakeReason(reasons::kConfirmedNoSizeReadBackPart, {sent, compared})
                                            : MakeReason(reasons::kConfirmedNoSizeNoReadBack, {sent});
    } else if (m_nStoredSize >= 0) {
        outcome.confirmation = MakeReason(reasons::kConfirmedAll, {sent});
    } else {
        outcome.confirmation = bSizeUnreadable ? MakeReason(reasons::kConfirmedSizeUnreadable, {sent, answer})
                                               : MakeReason(reasons::kConfirmedNoSize, {sent});
    }
    outcome.strConfirmation = ReasonText(outcome.confirmation);
}

std::string CTransferVerdict::LogLines(const RestoreOutcome& outcome)
{
    if (outcome.bConfirmed)
        return "Output " + std::to_string(outcome.nBytesSent) + " of " + std::to_string(outcome.nFileSize) + "\r\n"
               + "Successful Completion\r\n";
    return ReasonWord(QT_TRANSLATE_NOOP("Reason", "Upload failed:")) + " " + outcome.strReason + " "
           + outcome.strDetail + "\r\n";
}
