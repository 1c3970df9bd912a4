// One QCoreApplication for the whole test executable, in an environment of
// its own: the engine's tests need an event loop and no window.

#include "TestSupport.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    TestEnvironment environment;
    testing::InitGoogleTest(&argc, argv);
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName("Torlund");
    return RUN_ALL_TESTS();
}
