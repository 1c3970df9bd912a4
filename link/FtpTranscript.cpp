/*
 * Builds a session's record as a list of text lines, with entries stamped by the time since the
 * transcript was made. Commands, replies and notes are reduced to short printable lines, then
 * added under m_mutex and handed to the live output. Data takes another path: AddData keeps one
 * line open and rewrites its counts until the next entry ends the run, and that is when the live
 * output gets it. The library's notes go to a list with its own limit, which Text puts last.
 */
#include "FtpTranscript.h"

#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace {

// A chatty panel must not grow the program's memory.
constexpr size_t kMaxLines = 5000;
constexpr size_t kMaxLibraryNotes = 1000;
constexpr size_t kMaxLineChars = 300;
// The most of a reply that a message quotes: it comes from outside.
constexpr size_t kQuotedReplyChars = 120;

// Printable characters only: the text comes from outside.
std::string Printable(const char* text, size_t size)
{
    std::string line;
    for (size_t i = 0; i < size && line.size() < kMaxLineChars; ++i) {
        // std::isprint is undefined for negative values, which a plain char above 127 can be.
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c == '\r' || c == '\n')
            continue;
        line += std::isprint(c) ? static_cast<char>(c) : '?';
    }
    return line;
}

// Held while the output runs, and usually taken with a transcript's m_mutex already held. The
// output must therefore not call SetLiveOutput or that transcript's methods, or it deadlocks.
std::mutex s_liveMutex;
std::function<void(const std::string&)> s_liveOutput;

void Live(const std::string& line)
{
    std::lock_guard<std::mutex> lock(s_liveMutex);
    if (s_liveOutput)
        s_liveOutput(line);
}

}  // namespace

void FtpTranscript::SetLiveOutput(std::function<void(const std::string&)> output)
{
    // Waits for a call in progress, so once this returns the previous output is no longer running.
    std::lock_guard<std::mutex> lock(s_liveMutex);
    s_liveOutput = std::move(output);
}

FtpTranscript::FtpTranscript()
    : m_start(std::chrono::steady_clock::now())
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char date[64];
    std::strftime(date, sizeof date, "%Y-%m-%d %H:%M:%S %z", &local);
    // Each line's time counts from here, in seconds.
    m_lines.push_back(std::string("Session with the panel, ") + date
                      + " (each line begins with the seconds since then)");
    Live(m_lines.back());
}

std::string FtpTranscript::Stamp() const
{
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
        std::chrono::steady_clock::now() - m_start).count();
    char stamp[32];
    // 12345 ms gives "  12.345"; the padding keeps the marks aligned up to 9999 seconds.
    std::snprintf(stamp, sizeof stamp, "%4lld.%03lld", static_cast<long long>(elapsed / 1000),
                  static_cast<long long>(elapsed % 1000));
    return stamp;
}

// SIZE_MAX means that no run is open, so the bounds check fails and nothing is told.
void FtpTranscript::EndDataRun()
{
    if (m_nDataLine < m_lines.size())
        Live(m_lines[m_nDataLine]);
    m_nDataLine = SIZE_MAX;
}

// The caller must hold m_mutex; it is not taken here.
void FtpTranscript::Add(const char* mark, std::string text)
{
    if (m_bFull)
        return;
    // The closing line comes on top of kMaxLines. Returning before EndDataRun leaves an open run
    // open, so AddData can still update its counts.
    if (m_lines.size() >= kMaxLines) {
        m_lines.emplace_back("(the rest of the session is not kept)");
        m_bFull = true;
        return;
    }
    EndDataRun();
    m_lines.push_back(Stamp() + "  " + mark + " " + text);
    // A data line is told once its run has ended, with its count.
    if (std::string(mark) != "..")
        Live(m_lines.back());
}

void FtpTranscript::Command(const char* text, size_t size)
{
    std::string line = Printable(text, size);
    if (line.size() >= 4 && std::toupper(static_cast<unsigned char>(line[0])) == 'P'
        && std::toupper(static_cast<unsigned char>(line[1])) == 'A'
        && std::toupper(static_cast<unsigned char>(line[2])) == 'S'
        && std::toupper(static_cast<unsigned char>(line[3])) == 'S')
        line = "PASS ****";  // the password never leaves the program's memory
    std::lock_guard<std::mutex> lock(m_mutex);
    Add("->", line);
}

void FtpTranscript::Reply(const char* text, size_t size)
{
    std::string line = Printable(text, size);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The cut is at the end, so the reply code that CInternetFile::Close compares stays in front.
    m_strLastReply = line.substr(0, kQuotedReplyChars);
    Add("<-", std::move(line));
}

void FtpTranscript::Info(const char* text, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Past the limit later notes are dropped and the first ones stay. A full m_lines does not stop
    // them.
    if (m_libraryNotes.size() < kMaxLibraryNotes)
        m_libraryNotes.push_back(Stamp() + "  " + Printable(text, size));
}

void FtpTranscript::Failure(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Add("!!", Printable(text.data(), text.size()));
}

void FtpTranscript::Note(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    Add("**", Printable(text.data(), text.size()));
}

void FtpTranscript::AddData(const char* what, size_t size)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_nDataLine == SIZE_MAX || m_nDataLine >= m_lines.size()) {
        Add("..", "");
        if (m_bFull)
            return;
        // Set only after Add, whose EndDataRun resets the index. An index stays valid when the
        // vector reallocates.
        m_nDataLine = m_lines.size() - 1;
        m_nDataBytes = 0;
        m_nDataPieces = 0;
    }
    m_nDataBytes += size;
    ++m_nDataPieces;
    // One line counts a run of data, updated in place; its time is the run's start.
    std::string& line = m_lines[m_nDataLine];
    // The stamp has a single dot, so the first ".." is the mark. Stamp, mark and one space stay,
    // and the old counts go: pieces of 1000 and 500 bytes end as "1500 bytes sent over the data
    // connection in 2 pieces".
    line.resize(line.find("..") + 3);
    line += std::to_string(m_nDataBytes) + " bytes " + what + " over the data connection in "
            + std::to_string(m_nDataPieces) + (m_nDataPieces == 1 ? " piece" : " pieces");
}

void FtpTranscript::DataSent(size_t size) { AddData("sent", size); }
void FtpTranscript::DataReceived(size_t size) { AddData("received", size); }

std::string FtpTranscript::LastReply() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_strLastReply;
}

std::string FtpTranscript::Text() const
{
    // A run still open appears with its counts so far.
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const std::string& line : m_lines)
        text += line + "\n";
    if (!m_libraryNotes.empty()) {
        text += "\nThe FTP library's (libcurl's) own notes on the same session, for its developers (the lines "
                "above tell what happened):\n";
        for (const std::string& line : m_libraryNotes)
            text += line + "\n";
    }
    return text;
}
