// Entry point of every test executable: a GUI application object on the offscreen
// platform (fonts and painting need one), then GoogleTest. Tests of windows
// (KIV_TEST_WIDGETS) get a widget application.
#include "kiv/platform/forms/Application.h"

#include <QGuiApplication>
#ifdef KIV_TEST_WIDGETS
#include <QApplication>
#endif
#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    kiv::PrepareGuiEnvironment();
#ifdef KIV_TEST_WIDGETS
    QApplication app(argc, argv);
#else
    QGuiApplication app(argc, argv);
#endif
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
