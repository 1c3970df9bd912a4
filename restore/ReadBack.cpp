// The proof of a restore: after the panel confirmed the store and its size,
// the stored file is fetched back on the store's session and compared byte
// for byte with what was sent. What was sent is read again from the source
// file, through the descriptor it was sent from (its identity was checked
// once more just before), and what that read gives must hash to the digest
// the sender took of the very bytes it handed over: so the comparison is
// with the bytes that went out, not with whatever the file holds now, and it
// names the first byte that differs. Nothing is held whole: the panel's
// file and the source go through in pieces.

#include "BackupCheck.h"
#include "RestoreEngine.h"
#include "ShownText.h"
#include "TransferRecord.h"

#include <QCryptographicHash>
#include <algorithm>
#include <vector>

namespace {

constexpr unsigned kPiece = 64 * 1024;

// Compares the panel's file, piece by piece in order, with the bytes sent.
class CSentBytesCompare {
public:
    // `bAsSent`: the source must give the very bytes the sender handed over
    // (a restore's read-back); a comparison with no store before it takes
    // the file as it reads.
    explicit CSentBytesCompare(bool bAsSent = true) : m_bAsSent(bAsSent) {}

    // The next piece the panel gave back; false when the source could not
    // be read (Problem() says why).
    bool Add(const char* data, size_t size)
    {
        const uint64_t at = m_nLength;
        m_nLength += size;
        const size_t common = at < g_nFileSize ? static_cast<size_t>(std::min<uint64_t>(size, g_nFileSize - at)) : 0;
        if (common > 0 && !ReadSource(at, common))
            return false;
        if (m_nFirstDifference < 0) {
            const auto differ = std::mismatch(data, data + common, m_source.data());
            if (differ.first != data + common)
                m_nFirstDifference = static_cast<int64_t>(at) + (differ.first - data);
            else if (common < size)
                m_nFirstDifference = static_cast<int64_t>(g_nFileSize);  // the panel's file goes on
        }
        return true;
    }

    // After the last piece (`bWhole`: the panel confirmed its file ended
    // there), or after the last that came before the read broke off: false
    // when the source could not be read to its end or does not give the
    // bytes that went out, so that what was compared says nothing.
    bool Finish(bool bWhole)
    {
        while (m_nSourceRead < g_nFileSize)
            if (!ReadSource(m_nSourceRead, static_cast<size_t>(std::min<uint64_t>(kPiece, g_nFileSize - m_nSourceRead))))
                return false;
        if (bWhole && m_nFirstDifference < 0 && m_nLength < g_nFileSize)
            m_nFirstDifference = static_cast<int64_t>(m_nLength);  // the panel's file ends early
        if (m_bAsSent && m_hash.result() != SentDigest()) {
            m_strProblem = "the backup file no longer gives the bytes that were sent, so there is nothing to compare "
                           "with";
            return false;
        }
        return true;
    }

    int64_t FirstDifference() const { return m_nFirstDifference; }
    uint64_t Length() const { return m_nLength; }
    const std::string& Problem() const { return m_strProblem; }

private:
    // The source's bytes at `at`, into m_source; each read once, in order.
    bool ReadSource(uint64_t at, size_t size)
    {
        m_source.resize(size);
        try {
            for (size_t got = 0; got < size;) {
                const unsigned n = g_SourceFile.ReadAt(m_source.data() + got, static_cast<unsigned>(size - got), at + got);
                if (n == 0) {
                    m_strProblem = "the backup file now ends after " + std::to_string(at + got) + " bytes";
                    return false;
                }
                got += n;
            }
        } catch (const CFileException& e) {
            m_strProblem = "reading the backup file again failed: " + ShownText(e.Description());
            return false;
        }
        m_hash.addData(QByteArrayView(m_source.data(), static_cast<qsizetype>(size)));
        m_nSourceRead = at + size;
        return true;
    }

    bool m_bAsSent;
    QCryptographicHash m_hash {QCryptographicHash::Sha256};
    std::vector<char> m_source;
    uint64_t m_nSourceRead = 0;  // of the source, read and hashed
    uint64_t m_nLength = 0;      // of the panel's file, so far
    int64_t m_nFirstDifference = -1;
    std::string m_strProblem;
};

}  // namespace

void CRestoreEngine::ReadBackStoredFile()
{
    m_eReadBack = RestoreOutcome::NotPossible;
    m_nFirstDifference = -1;
    m_nReadBackLength = -1;
    m_nReadBackCompared = -1;
    m_strReadBackProblem.clear();
    CSentBytesCompare compare;
    try {
        std::unique_ptr<CInternetFile> file(
            m_pConnection->OpenFile(RemoteBackupName(m_nBackupKind), GENERIC_READ, FTP_TRANSFER_TYPE_BINARY, 1));
        std::vector<char> piece(kPiece);
        while (const unsigned n = file->Read(piece.data(), kPiece)) {
            if (!compare.Add(piece.data(), n)) {
                m_strReadBackProblem = compare.Problem();
                return;  // the read is broken off with the file
            }
        }
        file->Close();
    } catch (const CInternetException& e) {
        m_strReadBackProblem = e.what();  // the link has put it in the transcript too
        // What came before the break is compared all the same: a byte
        // that differs there is a difference, whatever the rest holds.
        if (compare.Length() == 0 || !compare.Finish(false))
            return;
        m_nReadBackCompared = static_cast<int64_t>(compare.Length());
        m_nFirstDifference = compare.FirstDifference();
        if (m_nFirstDifference >= 0)
            m_eReadBack = RestoreOutcome::Different;
        return;
    }
    if (!compare.Finish(true)) {
        m_strReadBackProblem = compare.Problem();
        return;
    }
    m_nReadBackLength = static_cast<int64_t>(compare.Length());
    m_nFirstDifference = compare.FirstDifference();
    m_eReadBack = m_nFirstDifference < 0 ? RestoreOutcome::Equal : RestoreOutcome::Different;
}

void CRestoreEngine::CompareFetchedBackup(const std::string& data)
{
    m_eReadBack = RestoreOutcome::NotPossible;
    m_nFirstDifference = -1;
    m_nReadBackLength = -1;
    m_strReadBackProblem.clear();
    CSentBytesCompare compare(false);
    for (size_t at = 0; at < data.size(); at += kPiece)
        if (!compare.Add(data.data() + at, std::min<size_t>(kPiece, data.size() - at))) {
            m_strReadBackProblem = compare.Problem();
            return;
        }
    if (!compare.Finish(true)) {
        m_strReadBackProblem = compare.Problem();
        return;
    }
    m_nReadBackLength = static_cast<int64_t>(compare.Length());
    m_nFirstDifference = compare.FirstDifference();
    m_eReadBack = m_nFirstDifference < 0 ? RestoreOutcome::Equal : RestoreOutcome::Different;
}
