// One QApplication for the whole test executable, offscreen, with a home,
// settings and runtime folder of its own, and the link held to loopback.

#include "RestoreApp.h"

#include <QApplication>
#include <QDir>
#include <QFont>
#include <cstdlib>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>

namespace {

std::string MakeTempDir(const char* name)
{
    std::string pattern = std::string(QDir::tempPath().toStdString()) + "/torlund-test-" + name + "-XXXXXX";
    char* dir = mkdtemp(pattern.data());
    if (dir == nullptr)
        std::abort();
    chmod(dir, 0700);
    return dir;
}

}  // namespace

int main(int argc, char** argv)
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("HOME", MakeTempDir("home").c_str(), 1);
    setenv("XDG_CONFIG_HOME", MakeTempDir("config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", MakeTempDir("runtime").c_str(), 1);
    setenv("TORLUND_LOOPBACK_ONLY", "1", 1);
    // No session bus: the keyring is out of reach, as on a bare machine.
    setenv("DBUS_SESSION_BUS_ADDRESS", "disabled:", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");

    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torlund");  // the executable's name in the product
    InitTorlundApplication();
    QApplication::setFont(QFont("DejaVu Sans", 9));  // fixed metrics for the layout tests
    return RUN_ALL_TESTS();
}
