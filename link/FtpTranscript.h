#pragma once
// The record of one attempt's session with the panel, for a technician to
// read or send to support: every command and reply with its time from the
// session's start, the password masked, the data bytes counted but never
// copied. libcurl's own notes (which read like errors to people and are not)
// are kept apart, after the session. Kept in memory only, for the last
// attempt, and bounded.

#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

class FtpTranscript {
public:
    FtpTranscript();

    // From curl's debug callback, on whichever thread drives the session.
    void Command(const char* text, size_t size);
    void Reply(const char* text, size_t size);
    void Info(const char* text, size_t size);
    void DataSent(size_t size);
    void DataReceived(size_t size);
    // What the link itself found: a failure (marked "!!"), or a plain note.
    void Failure(const std::string& text);
    void Note(const std::string& text);

    // The whole record as text, one entry a line, libcurl's notes at its
    // end. From any thread.
    std::string Text() const;

    // Where every session's lines also go as they are written (a data line
    // once its run has ended), for torlund-cli --verbose; libcurl's notes are
    // left out there too. Set it before a session starts; empty: nowhere.
    // It is called on the thread that drives the session.
    static void SetLiveOutput(std::function<void(const std::string&)> output);
    // The panel's last reply line as a message may quote it: printable, cut
    // short; empty before the first. Kept whether or not the record is full.
    std::string LastReply() const;

private:
    void Add(const char* mark, std::string text);
    void AddData(const char* what, size_t size);
    // The time since the session's start, as each line begins with it.
    std::string Stamp() const;
    // The data line that counts a run, once the run has ended.
    void EndDataRun();

    mutable std::mutex m_mutex;
    const std::chrono::steady_clock::time_point m_start;
    std::vector<std::string> m_lines;
    std::vector<std::string> m_libraryNotes;
    size_t m_nDataLine = SIZE_MAX;  // the line that counts the data now flowing
    size_t m_nDataBytes = 0;
    size_t m_nDataPieces = 0;
    bool m_bFull = false;
    std::string m_strLastReply;
};
