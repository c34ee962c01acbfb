// The viewer as a real window on an X server (run under xvfb-run): the demo report of
// orders by region runs to the screen, the viewer shows its first page, and a
// screenshot of the screen lands in the build folder.

#include "kiv/engine/KivRep.h"
#include "kiv/library/KivLibrary.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/widgets/WidgetApplication.h"
#include "kiv/preview/PreviewRegistration.h"
#include "kiv/preview/ZelViewer.h"
#include "kiv/printing/PSetup.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace kiv {
namespace {

TEST(ViewerWindow, ShowsTheDemoReportOnTheScreen)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "run this test under xvfb-run";
    ASSERT_TRUE(CanShowWindows());
    KivInitialize();

    // The demo's form beside the sample database it reads.
    QTemporaryDir Dir;
    ASSERT_TRUE(QDir(Dir.path()).mkpath(QStringLiteral("forms")) && QDir(Dir.path()).mkpath(QStringLiteral("data")));
    const QString Form = Dir.filePath(QStringLiteral("forms/orders-by-region.kfm"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KIV_EXAMPLE_FORMS "/orders-by-region.kfm"), Form));
    ASSERT_EQ(QProcess::execute(QStringLiteral(KIV_SAMPLE_DB), {Dir.filePath(QStringLiteral("data/sample.sqlite")), QStringLiteral("300")}), 0);

    TForm Root;
    Root.LoadFromFile(Form);
    auto* Report = static_cast<TKivReport*>(Root.FindComponent(QStringLiteral("Report")));
    ASSERT_NE(Report, nullptr);
    Report->SetPrompt(false);
    Report->Pages().front()->PageSetup()->SetDestination(destScreen);
    InstallReportWindows();
    Report->Run();
    SetPreviewWindowFactory({});

    TZelViewer* Viewer = nullptr;
    for (QWidget* Window : QApplication::topLevelWidgets())
        if (auto* Candidate = dynamic_cast<TZelViewer*>(Window); Candidate && Candidate->isVisible())
            Viewer = Candidate;
    ASSERT_NE(Viewer, nullptr);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(Viewer));
    EXPECT_FALSE(Viewer->Generating());
    EXPECT_TRUE(Viewer->windowTitle().contains(QStringLiteral(" - page 1 of "))) << Viewer->windowTitle().toStdString();
    QTest::qWait(300); // lets the window manager-less server finish drawing

    const QImage Shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    const QString Saved = QStringLiteral(KIV_SCREENSHOT_DIR "/viewer-screenshot.png");
    ASSERT_TRUE(Shot.save(Saved)) << Saved.toStdString();

    // Not blank: the page shows dark text on white paper (drawn without antialiasing,
    // so black and white only), the window around it its menu and tool bar.
    const QRect Page = QRect(Viewer->LeftPreview()->viewport()->mapToGlobal(QPoint(0, 0)),
                             Viewer->LeftPreview()->viewport()->size());
    int Dark = 0;
    int White = 0;
    for (int Y = Page.top(); Y <= Page.bottom(); ++Y)
        for (int X = Page.left(); X <= Page.right(); ++X) {
            const QColor C = Shot.pixelColor(X, Y);
            Dark += C.lightness() < 100;
            White += C.rgb() == qRgb(255, 255, 255);
        }
    EXPECT_GT(Dark, 500);
    EXPECT_GT(White, Page.width() * Page.height() / 4);
    QSet<QRgb> Colours;
    const QRect Frame = Viewer->frameGeometry();
    for (int Y = Frame.top(); Y <= Frame.bottom(); Y += 2)
        for (int X = Frame.left(); X <= Frame.right(); X += 2)
            Colours.insert(Shot.pixel(X, Y));
    EXPECT_GT(Colours.size(), 8);
    Viewer->close();
    WaitForViewers();
}

} // namespace
} // namespace kiv
