// Entry point of every test executable: a GUI application object on the offscreen
// platform (fonts and painting need one), then GoogleTest.
#include "platform/forms/Application.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kiv::PrepareGuiEnvironment();
    QGuiApplication app(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
