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
    std::string line;
    switch (holds) {
    case PanelHolds::NoCompleteBackup:
        line += std::to_string(nSent) + " of " + std::to_string(nSize) + " bytes were handed to the network "
                "(the panel may hold fewer), so the panel holds no complete backup.";
        break;
    case PanelHolds::Unconfirmed:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network, but the panel did not "
                "confirm them, so it may not hold the backup.";
        break;
    case PanelHolds::StoppedAfterAll:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network before that, so the panel may "
                "hold the whole backup, but it was not heard to confirm it.";
        break;
    case PanelHolds::AMix:
        line += "The panel holds " + std::to_string(nSent) + " bytes, but not as one version of the file.";
        break;
    case PanelHolds::WrongSize:
    case PanelHolds::WrongBytes:
        line += "All " + std::to_string(nSize) + " bytes were handed to the network.";
        break;
    }
    return line + " Upload the file again.";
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
        outcome.strReason = kSourceChanged;
        holds = PanelHolds::AMix;
    } else if (bSizeMismatch) {
        outcome.strReason = "The panel answered that the store is complete, but the panel holds "
                            + std::to_string(m_nStoredSize) + " of " + std::to_string(g_nFileSize) + " bytes.";
        holds = PanelHolds::WrongSize;
    } else if (bReadBackDiffers) {
        outcome.strReason = "The panel answered that the store is complete, but what it holds differs from the backup "
                            "at byte offset " + std::to_string(readBack.FirstDifference());
        if (readBack.Compared() >= 0)
            outcome.strReason += std::string(bStopped ? ": its read-back was stopped after "
                                                      : ": its read-back broke off after ")
                                 + std::to_string(readBack.Compared()) + " of "
                                 + std::to_string(g_nFileSize) + " bytes";
        else if (readBack.Length() != static_cast<int64_t>(g_nFileSize))
            outcome.strReason += ": it gave back " + std::to_string(readBack.Length()) + " of "
                                 + std::to_string(g_nFileSize) + " bytes";
        outcome.strReason += ".";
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
    const uint64_t nSent = outcome.nBytesSent;
    const std::string all = std::to_string(nSent) + " bytes";
    // What the size told, unless it was told: what came instead.
    const std::string sizeUnchecked =
        !m_strUnreadableSize.empty()
            ? "The panel confirmed all " + all + "; its answer to SIZE, " + Quoted(m_strUnreadableSize)
                  + ", gives no size, so that was not checked"
            : "The panel confirmed all " + all + "; it does not tell the size it holds, so that was not checked";
    if (m_bSizeStopped) {
        // The stop came after the 226, before the panel told its size.
        outcome.strConfirmation = "The panel confirmed all " + all + ", but the check was stopped before it told "
                                  "the size it holds, so "
                                  + (bReadBackAsked ? "neither its size nor its content was checked."
                                                    : "its size was not checked.");
    } else if (readBack.Verdict() == RestoreOutcome::Equal) {
        outcome.confirmation = MakeReason(reasons::kConfirmedReadBack, {std::to_string(nSent)});
        outcome.strConfirmation = ReasonText(outcome.confirmation);
    } else if (readBack.Verdict() == RestoreOutcome::NotPossible) {
        // A stop during the read-back is the user's word, not the panel's failing.
        const bool bPart = !bStopped && readBack.Compared() > 0;
        const std::string notRead = bStopped ? "its read-back was stopped"
                                    : bPart ? "its read-back broke off after "
                                                  + std::to_string(readBack.Compared()) + " bytes, which match"
                                            : "it could not be read back";
        const std::string tail = bPart ? "; the rest was not compared." : ", so the content was not compared.";
        outcome.strConfirmation = m_nStoredSize >= 0
                                      ? "The panel confirmed and holds all " + all + ", but " + notRead + tail
                                      : sizeUnchecked + ", and " + notRead + tail;
    } else if (m_nStoredSize >= 0) {
        outcome.confirmation = MakeReason(reasons::kConfirmedAll, {std::to_string(nSent)});
        outcome.strConfirmation = ReasonText(outcome.confirmation);
    } else {
        outcome.strConfirmation = sizeUnchecked + ".";
    }
}

std::string CTransferVerdict::LogLines(const RestoreOutcome& outcome)
{
    if (outcome.bConfirmed)
        return "Output " + std::to_string(outcome.nBytesSent) + " of " + std::to_string(outcome.nFileSize) + "\r\n"
               + "Successful Completion\r\n";
    return ReasonWord(QT_TRANSLATE_NOOP("Reason", "Upload failed:")) + " " + outcome.strReason + " "
           + outcome.strDetail + "\r\n";
}
