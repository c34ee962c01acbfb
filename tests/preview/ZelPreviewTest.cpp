#include "kiv/preview/ZelPreview.h"

#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelPrinter.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/rtl/Exceptions.h"

#include "Fixtures.h"

#include <QScrollBar>
#include <QTest>
#include <QWheelEvent>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using testing::LetterPages;
using testing::LetterQueue;
using testing::PrintedPages;

// A preview of a letter-size page file, its outer size fixed.
struct TPreviewFixture : ::testing::Test {
    void SetUp() override
    {
        ASSERT_EQ(Screen().PixelsPerInch(), 96) << "the expected zooms are worked out for 96 pixels per inch";
        Preview.AdoptZelFile(LetterPages(5));
        Preview.resize(600, 500);
        Preview.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Preview));
    }

    TZelPreview Preview;
};

struct TZoomCase {
    TZelZoom Mode;
    QSize Size;
    int Zoom;
};

// Letter is 816 x 1056 pixels at 96 ppi: width 600 gives 60000 / 816 = 73.53 -> 74 - 2;
// height 500 gives 50000 / 1056 = 47.35 -> 47 - 2; a 300 x 900 control is relatively
// taller than the page, so the whole page fits its width: 30000 / 816 = 36.76 -> 37 - 2.
const TZoomCase ZoomCases[] = {
    {zz200, {600, 500}, 200},  {zz150, {600, 500}, 150},   {zz100, {600, 500}, 100},
    {zz75, {600, 500}, 75},    {zz50, {600, 500}, 50},     {zz25, {600, 500}, 25},
    {zz10, {600, 500}, 10},    {zzWidth, {600, 500}, 72},  {zzHeight, {600, 500}, 45},
    {zzPage, {600, 500}, 45},  {zzPage, {300, 900}, 35},   {zzWidth, {3, 3}, -2},
};

TEST_F(TPreviewFixture, EveryZoomModeGivesItsZoomAndPageSize)
{
    for (const TZoomCase& Case : ZoomCases) {
        Preview.resize(Case.Size);
        Preview.SetZelZoom(Case.Mode);
        EXPECT_EQ(Preview.Zoom(), Case.Zoom) << int(Case.Mode) << " at " << Case.Size.width() << "x" << Case.Size.height();
        // The paper at the zoom, never below nothing.
        EXPECT_EQ(Preview.PageSize(),
                  QSize(std::max(0, qRound(8.5 * Case.Zoom / 100 * 96)), std::max(0, qRound(11.0 * Case.Zoom / 100 * 96))));
        Preview.viewport()->grab(); // paints at that zoom without failing
    }
}

TEST_F(TPreviewFixture, FittingModesFollowResizesFixedOnesStay)
{
    Preview.SetZelZoom(zzPage);
    Preview.resize(300, 900);
    EXPECT_EQ(Preview.Zoom(), 35);
    Preview.SetZelZoom(zz75);
    Preview.resize(600, 500);
    EXPECT_EQ(Preview.Zoom(), 75);
}

TEST_F(TPreviewFixture, PagesOutsideTheFileAreIgnored)
{
    Preview.SetPage(3);
    for (int Page : {0, -1, 3, 6})
        Preview.SetPage(Page);
    EXPECT_EQ(Preview.Page(), 3);
    TZelPreview Empty;
    Empty.LastPage();
    EXPECT_EQ(Empty.Page(), 1);
    EXPECT_EQ(Empty.PageCount(), 0);
}

TEST_F(TPreviewFixture, KeysMovePagesAndScroll)
{
    int PageChanges = 0;
    Preview.SetOnPageChange([&](TZelPreview*) { ++PageChanges; });
    QTest::keyClick(&Preview, Qt::Key_PageDown);
    EXPECT_EQ(Preview.Page(), 2);
    QTest::keyClick(&Preview, Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Preview.Page(), 5);
    QTest::keyClick(&Preview, Qt::Key_PageUp);
    EXPECT_EQ(Preview.Page(), 4);
    QTest::keyClick(&Preview, Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Preview.Page(), 1);
    QTest::keyClick(&Preview, Qt::Key_PageUp); // already first: no change
    EXPECT_EQ(PageChanges, 4);

    QScrollBar* Vert = Preview.verticalScrollBar();
    QScrollBar* Horz = Preview.horizontalScrollBar();
    QTest::keyClick(&Preview, Qt::Key_Down);
    EXPECT_EQ(Vert->value(), 24);
    QTest::keyClick(&Preview, Qt::Key_Down, Qt::ControlModifier);
    EXPECT_EQ(Vert->value(), 24 + Preview.viewport()->height());
    QTest::keyClick(&Preview, Qt::Key_Up);
    EXPECT_EQ(Vert->value(), Preview.viewport()->height());
    QTest::keyClick(&Preview, Qt::Key_End);
    // 816 pixels of paper in a narrower view: End reaches the scroll bar's end.
    EXPECT_EQ(Horz->value(), Horz->maximum());
    EXPECT_GT(Horz->maximum(), 0);
    QTest::keyClick(&Preview, Qt::Key_Home, Qt::ShiftModifier); // ignored with a shift key
    EXPECT_EQ(Horz->value(), Horz->maximum());
    QTest::keyClick(&Preview, Qt::Key_Home);
    EXPECT_EQ(Horz->value(), 0);
    Preview.SetZoom(400); // 3264 pixels wide: End stops at 2000
    QTest::keyClick(&Preview, Qt::Key_End);
    EXPECT_EQ(Horz->value(), 2000);
}

TEST_F(TPreviewFixture, CtrlWheelStepsThroughTheFixedZooms)
{
    const auto Wheel = [&](int Delta, Qt::KeyboardModifiers Modifiers) {
        const QPointF At(100, 100);
        QWheelEvent Event(At, Preview.viewport()->mapToGlobal(At), QPoint(), QPoint(0, Delta), Qt::NoButton,
                          Modifiers, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(Preview.viewport(), &Event);
    };
    Wheel(120, Qt::ControlModifier);
    EXPECT_EQ(Preview.ZelZoom(), zz150);
    Wheel(120, Qt::ControlModifier);
    Wheel(120, Qt::ControlModifier); // no step above 200
    EXPECT_EQ(Preview.Zoom(), 200);
    Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(Preview.Zoom(), 150);
    Preview.SetZelZoom(zzHeight); // 45: the next step down is 25
    Wheel(-120, Qt::ControlModifier);
    EXPECT_EQ(Preview.Zoom(), 25);
    // Without Ctrl the wheel scrolls.
    Wheel(-120, Qt::NoModifier);
    EXPECT_EQ(Preview.Zoom(), 25);
    Preview.SetZoom(100);
    Wheel(-120, Qt::NoModifier);
    EXPECT_GT(Preview.verticalScrollBar()->value(), 0);
}

// The preview at 100 % shows the pixels that playing the page to an image at the
// screen's resolution gives, wherever it is scrolled to; outside the paper it shows
// the button face.
TEST_F(TPreviewFixture, PageAtActualSizeMatchesThePageImage)
{
    const QImage Page = ZelPageToImage(*Preview.ZelFile(), 2, 96).convertToFormat(QImage::Format_RGB32);
    Preview.SetPage(2);
    for (const QPoint Scroll : {QPoint(0, 0), QPoint(150, 333)}) {
        Preview.horizontalScrollBar()->setValue(Scroll.x());
        Preview.verticalScrollBar()->setValue(Scroll.y());
        const QImage Shown = Preview.viewport()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        ASSERT_EQ(Shown.size(), Preview.viewport()->size());
        int Differences = 0;
        for (int Y = 0; Y < Shown.height(); ++Y)
            for (int X = 0; X < Shown.width(); ++X)
                Differences += Shown.pixel(X, Y) != Page.pixel(X + Scroll.x(), Y + Scroll.y());
        EXPECT_EQ(Differences, 0) << "scrolled to " << Scroll.x() << "," << Scroll.y();
    }
    // A view wider than the paper shows the surround beside it.
    Preview.SetZoom(50);
    const QImage Half = Preview.viewport()->grab().toImage();
    EXPECT_NE(Half.pixelColor(Half.width() - 2, 10), QColor(Qt::white));
    EXPECT_EQ(Half.pixelColor(2, 2), QColor(Qt::white));
}

// Pages go to the printer object's queue at their actual size whatever the zoom
// shown; the status callback sees each page go out and can stop or abort the job.
TEST_F(TPreviewFixture, PrintsPageRangesOnThePrinter)
{
    TFakePrinterScope Scope({LetterQueue()});
    Preview.SetZoom(50);
    Preview.SetPage(3);
    Preview.SendPagesToPrinter(0, 0);
    Preview.SendPagesToPrinter(-1, 2);
    Preview.SendPagesToPrinter(4, 0);
    Preview.SendPageToPrinter();
    EXPECT_EQ(PrintedPages(Scope.Backend()).toStdString(), "1,2,3,4,5|1,2|4,5|3");
    for (const TFakePrintedPage& Page : Scope.Backend().Jobs().front()->Pages)
        EXPECT_EQ(Page.Calls.filter(QStringLiteral("FillRect([96, 96, 192, 192]")).size(), 1)
            << Page.Calls.join(QLatin1Char('\n')).toStdString();

    struct TStatusCase {
        const char* Name;
        void (TZelPrinter::*Act)(bool);
        const char* Printed; // of this run's job
        bool Ended;
    };
    const TStatusCase Cases[] = {
        {"stop", &TZelPrinter::SetStopPrinting, "1,2", true},
        {"abort", &TZelPrinter::SetAbortPrinting, "1,2", false},
    };
    for (const TStatusCase& Case : Cases) {
        TFakePrinterScope Fresh({LetterQueue()});
        std::vector<int> Seen;
        Preview.SetPrintStatus([&] {
            TZelPrinter* Printer = Preview.ZelPrinter();
            ASSERT_NE(Printer, nullptr);
            Seen.push_back(Printer->PageNumber());
            if (Printer->PageNumber() == 3)
                (Printer->*Case.Act)(true);
        });
        Preview.SendPagesToPrinter(0, 0);
        EXPECT_EQ(PrintedPages(Fresh.Backend()).toStdString(), Case.Printed) << Case.Name;
        ASSERT_EQ(Fresh.Backend().Jobs().size(), 1u);
        EXPECT_EQ(Fresh.Backend().Jobs().front()->Ended, Case.Ended) << Case.Name;
        EXPECT_EQ(Fresh.Backend().Jobs().front()->Aborted, !Case.Ended) << Case.Name;
        // Before the run, before each page (the stopped ones too) and at the end.
        EXPECT_EQ(Seen, (std::vector<int>{1, 1, 2, 3, 4, 5, 5})) << Case.Name;
        EXPECT_EQ(Preview.ZelPrinter(), nullptr);
    }

    // A print started from the status callback of a running one is refused; the
    // status callback serves one run only.
    QString Refused;
    Preview.SetPrintStatus([&] {
        try {
            Preview.SendPagesToPrinter(1, 1);
        } catch (const EInvalidOperation& E) {
            Refused = QString::fromUtf8(E.what());
        }
    });
    Preview.SendPagesToPrinter(1, 1);
    EXPECT_EQ(Refused, QStringLiteral("Printing in progress."));
    EXPECT_FALSE(Preview.Printing());
    Refused.clear();
    Preview.SendPagesToPrinter(1, 1);
    EXPECT_TRUE(Refused.isEmpty());

    // A job the print system refuses at its end is an error, and the next run prints.
    Scope.Backend().FailEndDoc(QStringLiteral("queue letter is full"));
    try {
        Preview.SendPagesToPrinter(1, 1);
        ADD_FAILURE() << "a refused job raises";
    } catch (const EPrinter& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("queue letter is full"))) << E.Message().toStdString();
    }
    EXPECT_FALSE(Preview.Printing());
    Scope.Backend().FailEndDoc({});
    const size_t Jobs = Scope.Backend().Jobs().size();
    Preview.SendPagesToPrinter(2, 2);
    EXPECT_EQ(Scope.Backend().Jobs().size(), Jobs + 1);

    TZelPreview Empty;
    Empty.SendPagesToPrinter(0, 0);
    EXPECT_EQ(Scope.Backend().Jobs().size(), Jobs + 1);
}

TEST(ZelPreview, AFileStillRecordingShowsEmptyPaperUntilItsFirstPageIsDone)
{
    TZelPreview Preview;
    TZelZelFile File;
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.BeginDoc();
    File.SetBrush(TZelLogBrush{clBlack, bsSolid});
    File.FillRect({0, 0, 400, 400});
    Preview.ShowZelFile(File);
    Preview.resize(300, 300);
    Preview.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&Preview));
    EXPECT_EQ(Preview.PageCount(), 1);
    EXPECT_EQ(Preview.viewport()->grab().toImage().pixelColor(50, 50), QColor(Qt::white));
    File.NewPage();
    EXPECT_EQ(Preview.viewport()->grab().toImage().pixelColor(50, 50), QColor(Qt::black));
    File.EndDoc();
    EXPECT_FALSE(Preview.OwnsZelFile());
}

TEST(ZelPreview, LoadErrorsLeaveTheShownFile)
{
    TZelPreview Preview;
    Preview.AdoptZelFile(LetterPages(2));
    Preview.SetPage(2);
    const QString Missing = QStringLiteral("/nonexistent/none.zel");
    EXPECT_THROW(Preview.LoadFromFile(Missing), Exception);
    EXPECT_EQ(Preview.PageCount(), 2);
    EXPECT_EQ(Preview.Page(), 2);
}

} // namespace
} // namespace kiv
