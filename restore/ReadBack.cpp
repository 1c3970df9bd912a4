/*
 * Compares the panel's file with the source piece by piece, keeping only the offset of the first
 * difference. A run is Begin, then Add for each piece in arrival order, then End, or BrokeOff if
 * the link fails. Both reach Finish, which reads what is left of the source so that the hash
 * covers all of it before a verdict is given. ReadStoredFile and CompareFetched are the two
 * drivers.
 */
#include "ReadBack.h"

#include "FtpLink.h"
#include "ReasonText.h"
#include "TransferRecord.h"

#include <algorithm>
#include <memory>

namespace {

constexpr unsigned kPiece = 64 * 1024;

// The source file of the transfer record, read without moving its position.
unsigned ReadSourceFile(char* into, unsigned size, uint64_t at)
{
    return g_SourceFile.ReadAt(into, size, at);
}

}  // namespace

void CReadBack::Clear()
{
    m_eReadBack = RestoreOutcome::NotDone;
    m_nFirstDifference = -1;
    m_nReadBackLength = -1;
    m_nReadBackCompared = -1;
    m_strReadBackProblem.clear();
    m_ReadBackProblem = Reason();
}

void CReadBack::Failed(const std::string& problem)
{
    // What was compared before says nothing once the comparison itself failed.
    m_eReadBack = RestoreOutcome::NotPossible;
    m_nFirstDifference = -1;
    m_nReadBackLength = -1;
    m_strReadBackProblem = problem;
    m_ReadBackProblem = Reason();
}

void CReadBack::Begin(uint64_t nSize, SourceRead read, QByteArray sentDigest)
{
    Clear();
    m_eReadBack = RestoreOutcome::NotPossible;  // until the comparison says otherwise
    m_nSize = nSize;
    m_read = std::move(read);
    m_sentDigest = std::move(sentDigest);
    m_hash.reset();
    m_source.clear();
    m_nSourceRead = 0;
    m_nLength = 0;
    m_nDifferenceSoFar = -1;
    m_SourceProblem = Reason();
}

bool CReadBack::Add(const char* data, size_t size)
{
    const uint64_t at = m_nLength;
    m_nLength += size;
    // Only the part of the piece that lies within the source can be compared: with m_nSize 100, a
    // piece of 20 at 90 gives 10. The test on `at` comes first because m_nSize - at would wrap
    // around once the panel's file runs past the source.
    const size_t common = at < m_nSize ? static_cast<size_t>(std::min<uint64_t>(size, m_nSize - at)) : 0;
    if (common > 0 && !ReadSource(at, common)) {
        SourceFailed();
        return false;
    }
    // Only the first difference counts, but the source is read above even after one is found,
    // since the hash needs every byte.
    if (m_nDifferenceSoFar < 0) {
        const auto differ = std::mismatch(data, data + common, m_source.data());
        if (differ.first != data + common)
            m_nDifferenceSoFar = static_cast<int64_t>(at) + (differ.first - data);
        else if (common < size)
            m_nDifferenceSoFar = static_cast<int64_t>(m_nSize);  // the panel's file goes on
    }
    return true;
}

void CReadBack::End()
{
    // Finish must run before m_nDifferenceSoFar is read: it sets it when the panel's file is too
    // short.
    if (!Finish(true)) {
        SourceFailed();
        return;
    }
    m_nReadBackLength = static_cast<int64_t>(m_nLength);
    m_nFirstDifference = m_nDifferenceSoFar;
    m_eReadBack = m_nFirstDifference < 0 ? RestoreOutcome::Equal : RestoreOutcome::Different;
}

void CReadBack::BrokeOff(const std::string& problem)
{
    m_strReadBackProblem = problem;
    m_ReadBackProblem = Reason();
    // With nothing received, or a source that fails Finish, the verdict stays NotPossible and the
    // link's problem remains the one reported.
    if (m_nLength == 0 || !Finish(false))
        return;
    m_nReadBackCompared = static_cast<int64_t>(m_nLength);
    m_nFirstDifference = m_nDifferenceSoFar;
    if (m_nFirstDifference >= 0)
        m_eReadBack = RestoreOutcome::Different;
}

void CReadBack::SourceFailed()
{
    m_ReadBackProblem = m_SourceProblem;
    m_strReadBackProblem = ReasonEnglish(m_SourceProblem);
}

std::string CReadBack::ProblemText() const
{
    return m_ReadBackProblem.empty() ? m_strReadBackProblem : ReasonText(m_ReadBackProblem);
}

void CReadBack::CopyTo(RestoreOutcome& outcome) const
{
    outcome.eReadBack = m_eReadBack;
    outcome.nFirstDifference = m_nFirstDifference;
    outcome.nReadBackLength = m_nReadBackLength;
    outcome.nReadBackCompared = m_nReadBackCompared;
    outcome.strReadBackProblem = m_strReadBackProblem;
}

bool CReadBack::Finish(bool bWhole)
{
    // Reads on only to complete the hash. With m_nSize 150000 and 65536 read, pieces of 65536 and
    // 18928 follow.
    while (m_nSourceRead < m_nSize)
        if (!ReadSource(m_nSourceRead, static_cast<size_t>(std::min<uint64_t>(kPiece, m_nSize - m_nSourceRead))))
            return false;
    // Skipped after a break, when a short length proves nothing. With 80 of 100 bytes received and
    // all equal, the difference is at 80.
    if (bWhole && m_nDifferenceSoFar < 0 && m_nLength < m_nSize)
        m_nDifferenceSoFar = static_cast<int64_t>(m_nLength);  // the panel's file ends early
    if (!m_sentDigest.isEmpty() && m_hash.result() != m_sentDigest) {
        m_SourceProblem = MakeReason(reasons::kReadBackNoSource);
        return false;
    }
    return true;
}

bool CReadBack::ReadSource(uint64_t at, size_t size)
{
    m_source.resize(size);
    try {
        // A read may give less than asked: if 60 of 100 bytes come at 65536, the next asks for 40
        // at 65596.
        for (size_t got = 0; got < size;) {
            const unsigned n = m_read(m_source.data() + got, static_cast<unsigned>(size - got), at + got);
            if (n == 0) {
                m_SourceProblem = MakeReason(reasons::kReadBackSourceEnds, {std::to_string(at + got)});
                return false;
            }
            got += n;
        }
    } catch (const CFileException& e) {
        m_SourceProblem = MakeReason(reasons::kReadBackSourceFailed, {e.Description()});
        return false;
    }
    // Hashed only once the piece is complete; the digest depends on order, so pieces must follow
    // on without gaps or repeats.
    m_hash.addData(QByteArrayView(m_source.data(), static_cast<qsizetype>(size)));
    m_nSourceRead = at + size;
    return true;
}

void CReadBack::ReadStoredFile(CFtpConnection& connection, const char* name)
{
    // The sender has ended (the finisher waited for it): its digest is whole.
    Begin(g_nFileSize, ReadSourceFile, SentDigest());
    try {
        std::unique_ptr<CInternetFile> file(connection.OpenFile(name, GENERIC_READ, FTP_TRANSFER_TYPE_BINARY, 1));
        std::vector<char> piece(kPiece);
        while (const unsigned n = file->Read(piece.data(), kPiece))
            if (!Add(piece.data(), n))
                return;  // the read is broken off with the file
        // Closed inside the try, so that an error on closing leads to BrokeOff and not to End.
        file->Close();
    } catch (const CInternetException& e) {
        BrokeOff(e.what());  // the link has put it in the transcript too
        return;
    }
    End();
}

void CReadBack::CompareFetched(const std::string& data)
{
    // Nothing was sent here, so there is no digest to hold the source to, and Finish skips that
    // check.
    Begin(g_nFileSize, ReadSourceFile, QByteArray());
    for (size_t at = 0; at < data.size(); at += kPiece)
        if (!Add(data.data() + at, std::min<size_t>(kPiece, data.size() - at)))
            return;
    End();
}
