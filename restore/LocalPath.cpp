/*
 * Handles local paths as the bytes the file system knows, also where Qt's text form has lost some
 * of them. AbsoluteCleanPath and JoinPath work on the text of a path, while PathIsDirectory and
 * PathExists ask the system. PathBytes recovers a path's bytes by looking in the folders
 * themselves, ArgumentBytes by looking in the command line, and both fall back to Qt's own
 * encoding.
 */
#include "LocalPath.h"

#include <QFile>
#include <QString>
#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Works on the text alone, so symbolic links are not resolved: /a/link/.. becomes /a wherever the
// link points. A ".." at the root is dropped, and /a/./b//../c gives /a/c.
std::string AbsoluteCleanPath(const std::string& path)
{
    std::string whole = path;
    if (whole.empty() || whole[0] != '/') {
        std::vector<char> here(4096);
        while (::getcwd(here.data(), here.size()) == nullptr && here.size() < (1u << 20))
            here.resize(here.size() * 2);
        whole = std::string(here.data()) + "/" + whole;
    }
    std::vector<std::string> names;
    for (size_t start = 0; start <= whole.size();) {
        size_t end = whole.find('/', start);
        if (end == std::string::npos)
            end = whole.size();
        const std::string name = whole.substr(start, end - start);
        if (name == "..") {
            if (!names.empty())
                names.pop_back();
        } else if (!name.empty() && name != ".") {
            names.push_back(name);
        }
        start = end + 1;
    }
    std::string clean;
    for (const std::string& name : names)
        clean += "/" + name;
    return clean.empty() ? std::string("/") : clean;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    // An empty folder leaves the name relative; a slash put before it would move it to the root.
    if (folder.empty())
        return name;
    return folder.back() == '/' ? folder + name : folder + "/" + name;
}

bool PathIsDirectory(const std::string& path)
{
    // stat follows links, so a link to a directory counts as one.
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool PathExists(const std::string& path)
{
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

namespace {

// The one entry of `folder` that Qt shows as `name`; empty when none is, or more than one.
std::string EntryShownAs(const std::string& folder, const QString& name)
{
    // PathBytes passes an empty folder for the root of an absolute path, and "." for the start of
    // a relative one.
    DIR* dir = ::opendir(folder.empty() ? "/" : folder.c_str());
    if (dir == nullptr)
        return std::string();
    std::string found;
    int matches = 0;
    while (const dirent* entry = ::readdir(dir))
        if (QFile::decodeName(entry->d_name) == name) {
            found = entry->d_name;
            ++matches;
        }
    ::closedir(dir);
    return matches == 1 ? found : std::string();
}

}  // namespace

std::string PathBytes(const QString& path)
{
    const std::string encoded = QFile::encodeName(path).toStdString();
    // Bytes that do not decode are shown as U+FFFD, which does not encode back to them. Without
    // that character, or when the encoded path exists, there is nothing to recover.
    if (PathExists(encoded) || !path.contains(QChar(0xfffd)))
        return encoded;
    std::string bytes;
    const QStringList names = path.split(u'/');
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString& name = names[i];
        std::string part = QFile::encodeName(name).toStdString();
        // Goes down one name at a time, since a folder can be searched only once its own bytes are
        // known. A name that exists as encoded is kept.
        if (name.contains(QChar(0xfffd)) && !PathExists(i == 0 ? part : bytes + "/" + part)) {
            const std::string entry = EntryShownAs(i == 0 ? std::string(".") : bytes, name);
            if (entry.empty())
                return encoded;
            part = entry;
        }
        bytes += (i == 0 ? std::string() : std::string("/")) + part;
    }
    return bytes;
}

std::string ArgumentBytes(const QString& value, int argc, const char* const* argv)
{
    // Whole arguments are tried first, then the value inside an option: after the "=" in
    // --name=value, or after the letter in -xvalue. The first match gives its original bytes.
    for (int i = 1; i < argc; ++i)
        if (QString::fromLocal8Bit(argv[i]) == value)
            return argv[i];
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.size() < 2 || argument[0] != '-')
            continue;
        const size_t equals = argument.find('=');
        if (equals != std::string::npos
            && QString::fromLocal8Bit(argument.substr(equals + 1).c_str()) == value)
            return argument.substr(equals + 1);
        if (argument[1] != '-' && QString::fromLocal8Bit(argument.substr(2).c_str()) == value)
            return argument.substr(2);
    }
    return QFile::encodeName(value).toStdString();
}
