// One QApplication for the layout tests, offscreen, in an environment of
// its own, on the screen the command line asks for:
//   --screen=WIDTHxHEIGHT   the screen in device pixels (Qt's offscreen default: 800x800)
//   --scale=FACTOR          QT_SCALE_FACTOR, as a user with a high-density screen sets it

#include "RestoreApp.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <cstdlib>
#include <cstring>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestEnvironment environment;
    testing::InitGoogleTest(&argc, argv);
    int width = 800;
    int height = 800;
    const char* scale = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--screen=", 9) == 0 && std::sscanf(argv[i] + 9, "%dx%d", &width, &height) != 2) {
            std::fprintf(stderr, "bad %s\n", argv[i]);
            return 2;
        }
        if (std::strncmp(argv[i], "--scale=", 8) == 0)
            scale = argv[i] + 8;
    }
    // The offscreen platform reads its screens from a file.
    const QTemporaryDir config;
    const QString screens = config.filePath("screens.json");
    QFile file(screens);
    const QJsonObject screen {{"name", "test"}, {"x", 0}, {"y", 0}, {"width", width}, {"height", height},
                              {"logicalDpi", 96}, {"logicalBaseDpi", 96}, {"dpr", 1}};
    if (!config.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(QJsonDocument(QJsonObject {{"screens", QJsonArray {screen}}}).toJson()) < 0)
        return 2;
    file.close();
    setenv("QT_QPA_PLATFORM", QFile::encodeName("offscreen:configfile=" + screens).constData(), 1);
    if (scale != nullptr)
        setenv("QT_SCALE_FACTOR", scale, 1);

    QApplication app(argc, argv);
    QApplication::setApplicationName("Torlund");  // the executable's name in the product
    InitTorlundApplication();
    QApplication::setFont(QFont("DejaVu Sans", 9));
    return RUN_ALL_TESTS();
}
