// One QApplication for the whole test executable, offscreen, in an
// environment of its own, with a fixed font for the layout tests.

#include "RestoreApp.h"
#include "TestSupport.h"

#include <QApplication>
#include <QFont>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestEnvironment environment;
    testing::InitGoogleTest(&argc, argv);
    QApplication app(argc, argv);
    QApplication::setApplicationName("Torlund");  // the executable's name in the product
    InitTorlundApplication();
    QApplication::setFont(QFont("DejaVu Sans", 9));
    return RUN_ALL_TESTS();
}
