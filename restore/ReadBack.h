#pragma once
// The proof of a restore, and a backup's comparison with the panel's: the
// panel's file compared byte for byte, as it arrives, with what was sent.
// What was sent is read again from the source file, through the descriptor
// it was sent from, and what that read gives must hash to the digest the
// sender took of the very bytes it handed over: so the comparison is with
// the bytes that went out, not with whatever the file holds now, and it
// names the first byte that differs. Nothing is held whole: the panel's
// file and the source go through in pieces.
//
// Written on the link worker, read on the event loop's thread only after
// the job that wrote it has reported.

#include "RestoreOutcome.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class CFtpConnection;

class CReadBack {
public:
    // Reads the bytes that were sent again: up to `size` of them at `at`
    // into `into`; how many came, 0 where the file ends. May raise CFileException.
    using SourceRead = std::function<unsigned(char* into, unsigned size, uint64_t at)>;

    // The restore's read-back, on the link worker once the panel confirmed
    // the store and its size: the panel's `name` fetched on `connection` and
    // compared with the bytes sent (the transfer record's source and digest).
    void ReadStoredFile(CFtpConnection& connection, const char* name);
    // A comparison with no store before it: the panel's file as fetched,
    // against the backup file as it reads now.
    void CompareFetched(const std::string& data);
    // Anything else that ended the read-back: its content was not compared.
    void Failed(const std::string& problem);
    // Nothing read back (yet).
    void Clear();

    // The comparison alone, as the two above drive it: with `nSize` bytes
    // read through `read`, which must hash to `sentDigest` unless that is empty.
    void Begin(uint64_t nSize, SourceRead read, QByteArray sentDigest);
    // The next piece the panel gave back; false when the source could not
    // be read (the verdict is then NotPossible, and Problem() says why).
    bool Add(const char* data, size_t size);
    // The panel's file ended there: the verdict.
    void End();
    // The read broke off for `problem` after what Add was given: a byte that
    // differs there is a difference, whatever the rest holds; bytes that all
    // match leave it NotPossible, with how many were compared.
    void BrokeOff(const std::string& problem);

    RestoreOutcome::ReadBack Verdict() const { return m_eReadBack; }
    int64_t FirstDifference() const { return m_nFirstDifference; }
    int64_t Length() const { return m_nReadBackLength; }      // -1 unless read to its end
    int64_t Compared() const { return m_nReadBackCompared; }  // -1 unless it broke off after some came
    const std::string& Problem() const { return m_strReadBackProblem; }
    // The same in the user's language, where it is this program's own.
    std::string ProblemText() const;
    // The verdict into the outcome's read-back fields.
    void CopyTo(RestoreOutcome& outcome) const;

private:
    // After the last piece (`bWhole`: the panel's file ended there), or after
    // the last that came before the read broke off: false when the source
    // could not be read to its end or does not give the bytes that went out,
    // so that what was compared says nothing.
    bool Finish(bool bWhole);
    // The source's bytes at `at`, into m_source; each read once, in order.
    bool ReadSource(uint64_t at, size_t size);
    // The source could not be read: that is the read-back's problem.
    void SourceFailed();

    // The verdict.
    RestoreOutcome::ReadBack m_eReadBack = RestoreOutcome::NotDone;
    int64_t m_nFirstDifference = -1;
    int64_t m_nReadBackLength = -1;
    int64_t m_nReadBackCompared = -1;
    std::string m_strReadBackProblem;
    Reason m_ReadBackProblem;  // the same from the catalogue, when the source could not be read

    // The comparison under way.
    uint64_t m_nSize = 0;
    SourceRead m_read;
    QByteArray m_sentDigest;
    QCryptographicHash m_hash {QCryptographicHash::Sha256};
    std::vector<char> m_source;
    uint64_t m_nSourceRead = 0;  // of the source, read and hashed
    uint64_t m_nLength = 0;      // of the panel's file, so far
    int64_t m_nDifferenceSoFar = -1;
    Reason m_SourceProblem;
};
