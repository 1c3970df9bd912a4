#include "Support.h"

#include "PanelSettings.h"
#include "RestoreDlg.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QJsonDocument>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <QtTest/QTest>
#include <arpa/inet.h>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <unistd.h>

#ifndef PANEL_SIMULATOR
#error "PANEL_SIMULATOR must name the simulator script"
#endif
#ifndef PYTHON3
#error "PYTHON3 must name an interpreter with pyftpdlib"
#endif

PanelSimulator::PanelSimulator(const QStringList& arguments)
{
    static int counter = 0;
    m_strDirectory = QDir::tempPath() + QStringLiteral("/torlund-panel-%1-%2").arg(getpid()).arg(++counter);
    QDir(m_strDirectory).removeRecursively();
    m_strRecord = m_strDirectory + ".jsonl";
    QFile::remove(m_strRecord);
    QStringList args {QStringLiteral(PYTHON3), QStringLiteral(PANEL_SIMULATOR), "--port", "0",
                      "--dir", m_strDirectory, "--record", m_strRecord};
    args += arguments;
    std::vector<std::string> storage;
    for (const QString& a : args)
        storage.push_back(a.toStdString());
    std::vector<char*> argv;
    for (std::string& s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);

    // fork and exec rather than QProcess: ThreadSanitizer follows fork, not
    // the raw clone that QProcess uses.
    int out[2];
    if (pipe2(out, O_CLOEXEC) != 0)
        throw std::runtime_error("no pipe for the panel simulator");
    m_pid = fork();
    if (m_pid == 0) {
        dup2(out[1], STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        dup2(null, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    if (m_pid < 0) {
        close(out[0]);
        throw std::runtime_error("panel simulator did not start");
    }
    std::string line;
    pollfd pfd {out[0], POLLIN, 0};
    while (line.find('\n') == std::string::npos && poll(&pfd, 1, 10000) > 0) {
        char buffer[256];
        const ssize_t n = read(out[0], buffer, sizeof buffer);
        if (n <= 0)
            break;
        line.append(buffer, static_cast<size_t>(n));
    }
    close(out[0]);
    const QStringList words = QString::fromStdString(line).trimmed().split(' ');
    if (words.size() != 3 || words[0] != "LISTENING") {
        Stop();
        throw std::runtime_error("panel simulator did not report its port: " + line);
    }
    m_nPort = words[2].toInt();
}

void PanelSimulator::Stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    for (int i = 0; i < 300; ++i) {
        if (waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
            m_pid = 0;
            return;
        }
        usleep(10000);
    }
    kill(m_pid, SIGKILL);
    waitpid(m_pid, nullptr, 0);
    m_pid = 0;
}

PanelSimulator::~PanelSimulator()
{
    Stop();
    QDir(m_strDirectory).removeRecursively();
    QFile::remove(m_strRecord);
}

std::vector<QJsonObject> PanelSimulator::Events(const QString& kind) const
{
    std::vector<QJsonObject> events;
    QFile file(m_strRecord);
    if (!file.open(QIODevice::ReadOnly))
        return events;
    for (const QByteArray& line : file.readAll().split('\n')) {
        const QJsonObject event = QJsonDocument::fromJson(line).object();
        if (!event.isEmpty() && (kind.isEmpty() || event.value("event").toString() == kind))
            events.push_back(event);
    }
    return events;
}

QStringList PanelSimulator::Commands() const
{
    QStringList commands;
    for (const QJsonObject& e : Events("command"))
        commands << e.value("line").toString();
    return commands;
}

std::vector<int> PanelSimulator::Pieces() const
{
    std::vector<int> pieces;
    for (const QJsonObject& e : Events("piece"))
        pieces.push_back(e.value("bytes").toInt());
    return pieces;
}

std::string PanelSimulator::StoredFile(const QString& name) const
{
    std::ifstream in((m_strDirectory + "/" + name).toStdString(), std::ios::binary);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

TempDir::TempDir()
{
    std::string pattern = QDir::tempPath().toStdString() + "/torlund-files-XXXXXX";
    m_strPath = mkdtemp(pattern.data());
}

TempDir::~TempDir()
{
    QDir(QString::fromStdString(m_strPath)).removeRecursively();
}

std::string TempDir::Write(const std::string& name, const std::string& content) const
{
    const std::string path = m_strPath + "/" + name;
    std::ofstream(path, std::ios::binary) << content;
    return path;
}

std::string BackupContent(size_t size, int kind)
{
    std::string text = std::string("<?xml version=\"1.0\"?>\n<") + (kind == 2 ? "KN" : "KR") + "-730Backup>\n";
    const std::string tail = "</" + std::string(kind == 2 ? "KN" : "KR") + "-730Backup>\n";
    size_t i = 0;
    while (text.size() + tail.size() < size)
        text += static_cast<char>('a' + (i++ % 26));  // bytes that show a shifted or lost piece
    text += tail;
    text.resize(size);
    return text;
}

void UsePanel(const QString& address, const QString& user, const QString& password)
{
    SavePanelAddressAndUser(address, user);
    SavePanelPassword(password);  // no keyring in the tests: kept for this run
}

bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout)
{
    if (done())
        return true;
    // A sleeping event loop, checked every few milliseconds: waiting must not
    // cost the processor time that the benchmark measures.
    QEventLoop loop;
    QTimer check;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (done())
            loop.quit();
    });
    check.start(50);
    QTimer::singleShot(timeout, &loop, &QEventLoop::quit);
    loop.exec();
    return done();
}

std::shared_ptr<BoxSeen> AnswerNextMessageBox(int standardButton)
{
    auto seen = std::make_shared<BoxSeen>();
    auto* poll = new QTimer;
    poll->setInterval(5);
    QObject::connect(poll, &QTimer::timeout, [seen, poll, standardButton] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (box == nullptr || !box->isVisible())
            return;
        seen->bSeen = true;
        seen->strCaption = box->windowTitle();
        seen->strText = box->text();
        seen->nIcon = box->icon();
        seen->nDefaultButton = box->defaultButton() ? box->standardButton(box->defaultButton()) : 0;
        poll->stop();
        poll->deleteLater();
        if (standardButton == kPressEnter)
            QTest::keyClick(box, Qt::Key_Return);
        else if (QAbstractButton* button = box->button(static_cast<QMessageBox::StandardButton>(standardButton)))
            button->click();
    });
    poll->start();
    return seen;
}

void PressUpload(CRestoreDlg& dlg)
{
    auto seen = AnswerNextMessageBox(QMessageBox::Yes);
    dlg.OnBnClickedUpload();
    EXPECT_TRUE(seen->bSeen) << "the factory-defaults question did not show";
}

bool UploadAndWait(CRestoreDlg& dlg, std::chrono::milliseconds timeout)
{
    PressUpload(dlg);
    return WaitUntil([&] { return !dlg.IsTransferRunning(); }, timeout);
}

int OpenDescriptorCount()
{
    // Files and sockets only: Qt opens event descriptors of its own lazily.
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir)) {
            char target[4096];
            const std::string link = std::string("/proc/self/fd/") + entry->d_name;
            const ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
            if (n <= 0)
                continue;
            const std::string what(target, static_cast<size_t>(n));
            if (what.rfind("socket:", 0) == 0 || (what[0] == '/' && what.rfind("/dev/", 0) != 0
                                                  && what.rfind("/proc/", 0) != 0))
                ++count;
        }
        closedir(dir);
    }
    return count;
}

QStringList LogLines(const CRestoreDlg& dlg)
{
    QString log = QString::fromStdString(dlg.m_strLog);
    if (log.endsWith("\r\n"))
        log.chop(2);
    return log.isEmpty() ? QStringList() : log.split("\r\n");
}

void TypePath(CRestoreDlg& dlg, const std::string& path)
{
    static_cast<QLineEdit*>(dlg.GetDlgItem(IDC_FILE_PATH))->setText(QFile::decodeName(QByteArray::fromStdString(path)));
}

int ClosedLoopbackPort()
{
    const int s = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
    socklen_t len = sizeof address;
    getsockname(s, reinterpret_cast<sockaddr*>(&address), &len);
    close(s);  // the port is free again, and nothing listens on it
    return ntohs(address.sin_port);
}

OutputCapture::OutputCapture()
{
    std::string pattern = QDir::tempPath().toStdString() + "/torlund-output-XXXXXX";
    const int fd = mkstemp(pattern.data());
    m_strPath = pattern;
    fflush(stdout);
    fflush(stderr);
    for (int i = 0; i < 2; ++i) {
        m_saved[i] = dup(i + 1);
        dup2(fd, i + 1);
    }
    close(fd);
}

std::string OutputCapture::Text()
{
    if (!m_bRestored) {
        fflush(stdout);
        fflush(stderr);
        for (int i = 0; i < 2; ++i) {
            dup2(m_saved[i], i + 1);
            close(m_saved[i]);
        }
        m_bRestored = true;
    }
    std::ifstream in(m_strPath, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

OutputCapture::~OutputCapture()
{
    Text();
    unlink(m_strPath.c_str());
}

ModalScript::ModalScript(std::vector<Step> steps) : m_steps(std::move(steps)), m_pPoll(new QTimer)
{
    m_pPoll->setInterval(5);
    QObject::connect(m_pPoll, &QTimer::timeout, [this] {
        QWidget* modal = QApplication::activeModalWidget();
        if (m_nDone < m_steps.size() && modal != nullptr && modal->isVisible() && m_steps[m_nDone](modal))
            ++m_nDone;
    });
    m_pPoll->start();
}

ModalScript::~ModalScript()
{
    delete m_pPoll;
}

int ThreadCount()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/task")) {
        while (const dirent* entry = readdir(dir))
            count += entry->d_name[0] != '.';
        closedir(dir);
    }
    return count;
}
