/*
 * Checks what playing a page of a page file does to a device, mostly by comparing logged device
 * calls. The first test records DrawPage once at 96 pixels per inch, saves, loads and plays it,
 * and for each case also draws the same page straight to a fake printer with coordinates already
 * scaled; after Drawing has filtered both lists, they must be equal. The PlayTest cases add a few
 * records to a File that the fixture has opened, finish it with EndDoc and check calls, errors or
 * state. The last test plays a loaded file whose pictures cannot be read.
 */
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include "ZelFileFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace kiv {
namespace {

using testing::LoadBytes;
using testing::SaveBytes;
using testing::SampleFont;

// Page-file pixels to the pixels of the device drawn on directly, as playback scales:
// points one by one, rectangles by their corner and their size.
struct TScale {
    int Numerator = 1;
    int Denominator = 1;

    int operator()(int V) const { return MulDiv(V, Numerator, Denominator); }
    // Left and top are scaled as points, the size as a length. At 600/96, {10, 10, 21, 21} gives
    // 63 (62.5 rounded up) and 63 + 69 = 132, where scaling 21 by itself would give 131.
    TRect Rect(const TRect& R) const
    {
        const int L = (*this)(R.Left);
        const int T = (*this)(R.Top);
        return {L, T, L + (*this)(R.Right - R.Left), T + (*this)(R.Bottom - R.Top)};
    }
};

const QChar Chars[] = {u'a', u'b', u'c', u'd'};

// Drawing of a report page through the canvas, in page-file pixels scaled by S.
void DrawPage(TZelCanvas& C, const TScale& S)
{
    C.Font().SetName(QStringLiteral("Liberation Sans"));
    C.Font().SetSize(10);
    C.Font().SetColor(clRed);
    C.Textout(S(10), S(20), QStringLiteral("Hello"));
    C.Pen().SetWidth(S(3));
    C.Pen().SetColor(clBlue);
    C.MoveTo(S(5), S(5));
    C.LineTo(S(200), S(7));
    // Coordinates passed one by one are scaled one by one, unlike those in S.Rect. At 600/96 the
    // bottom 61 becomes 381, while S.Rect would give 188 + 194 = 382, so the choice has to follow
    // the one playback makes for this record.
    C.Rectangle(S(10), S(30), S(110), S(61));
    C.Brush().SetColor(clYellow);
    C.Brush().SetStyle(bsSolid);
    C.FillRect(S.Rect({13, 40, 57, 51}));
    C.RoundRect(S(120), S(30), S(220), S(80), S(9), S(7));
    // The brush is solid here and clear at the later TextRect, so text boxes with and without a
    // filled background are both compared.
    C.TextRect(S.Rect({0, 100, 75, 115}), S(3), S(101), QStringLiteral("Boxed in"));
    C.SetTextAlign(TA_RIGHT | TA_BASELINE);
    C.Font().SetStyle({fsBold, fsUnderline});
    C.ExtTextout(S(300), S(130), ETO_OPAQUE, S.Rect({200, 118, 301, 133}), Chars, 3);
    C.PTextOut(S(300), S(150), Chars, 4);
    C.SetTextAlign(TA_LEFT | TA_TOP);
    C.Brush().SetStyle(bsDiagCross);
    C.Ellipse(S(10), S(160), S(71), S(201));
    C.ShadeRect(S.Rect({80, 160, 140, 200}), spMedLight);
    C.SetBkColor(RGB(200, 220, 240));
    C.Brush().SetStyle(bsClear);
    C.TextRect(S.Rect({150, 160, 260, 175}), S(150), S(160), QStringLiteral("Clear"));
    C.Font().SetStyle({});
    C.TextJustify(S.Rect({10, 210, 300, 225}), S(10), S(210), QStringLiteral("spread over the line"), false,
                  S.Rect({10, 210, 300, 400}));
    C.DrawCheckBox(S.Rect({10, 240, 30, 260}), zcsCheck, clGreen, S(2));
    C.DrawCheckBox(S.Rect({40, 240, 60, 260}), zcsCross, clWindowText, S(1));
    C.Pen().SetStyle(psDash);
    // Width 0 stays 0 at every scale, so the shapes that follow use a pen that does not grow with
    // the page.
    C.Pen().SetWidth(0);
    C.Arc(S(10), S(270), S(90), S(330), S(90), S(300), S(10), S(300));
    C.Pie(S(100), S(270), S(180), S(330), S(180), S(300), S(100), S(300));
    C.Polygon({{S(200), S(270)}, {S(260), S(330)}, {S(200), S(330)}});
    C.Polyline({{S(270), S(270)}, {S(330), S(300)}, {S(270), S(330)}});
    C.SetFontAngle(-90);
    C.Textout(S(400), S(20), QStringLiteral("Down"));
    C.SetFontAngle(45);
    C.Textout(S(400), S(300), QStringLiteral("Up"));
    C.Brush().SetColor(clNavy);
    C.Brush().SetStyle(bsSolid);
    C.Print3of9Barcode(S(20), S(340), 0, S(30), S(1), S(3), false, false, QStringLiteral("Kiv-39"));
    // Where the first flag is true the bar widths go in unscaled, here 10 and 25; where it is
    // false they are page pixels and need S, as S(1) and S(3) above. The PrintSymbol calls follow
    // the same pattern.
    C.Print2of5Barcode(S(200), S(340), 0, S(30), 10, 25, true, false, QStringLiteral("12345"));
    C.Print3of9Barcode(S(450), S(100), S(25), 0, 7, 20, true, true, QStringLiteral("V1"));
    C.PrintSymbol(S(20), S(400), 0, S(30), S(1), false, false, zsyCode128, QStringLiteral("Kiv 128"));
    C.PrintSymbol(S(200), S(400), S(40), 0, 12, true, true, zsyEan13, QStringLiteral("400638133393"));
    C.PrintSymbol(S(300), S(400), 0, 0, S(2), false, false, zsyQrCode, QStringLiteral("\u6771\u4eac"));
    C.PrintSymbol(S(400), S(400), 0, 0, 15, true, false, zsyDataMatrix, QStringLiteral("DM"));
}

// The calls that draw or select, without the document and page control and the
// mapping a printer page starts with, and without selections of stock objects (the
// canvas selects them back between its own objects, playback at the page's end).
QStringList Drawing(const QStringList& Calls)
{
    // Stock selections are recognised by their logged text, so a scratch device supplies the exact
    // strings to drop. An object of the page's own that logs the same text is dropped too, on both
    // sides of the comparison.
    QStringList Stock;
    {
        TLoggingDeviceContext Scratch;
        for (int Index : {SYSTEM_FONT, NULL_BRUSH, BLACK_PEN, WHITE_BRUSH})
            Scratch.SelectObject(GetStockObject(Index));
        Stock = Scratch.Calls();
    }
    QStringList Result;
    for (const QString& Call : Calls) {
        const bool Control = Call.startsWith(QLatin1String("StartPage")) || Call.startsWith(QLatin1String("EndPage"))
                             || Call.startsWith(QLatin1String("SetMapMode"))
                             || Call.startsWith(QLatin1String("SetViewportOrgEx"));
        if (!Control && !Stock.contains(Call))
            Result << Call;
    }
    return Result;
}

TFakeQueue QueueAt(int Resolution)
{
    TFakeQueue Q;
    Q.Name = QStringLiteral("direct");
    Q.Capabilities.Papers = {{QStringLiteral("Letter"), DMPAPER_LETTER, 2159, 2794}};
    Q.Capabilities.Resolutions = {{Resolution, Resolution}};
    Q.Defaults.Set(DM_ORIENTATION, DMORIENT_PORTRAIT);
    Q.Defaults.Set(DM_PAPERSIZE, DMPAPER_LETTER);
    return Q;
}

std::unique_ptr<TZelZelFile> RecordPage(int Resolution)
{
    TZelOutput Output;
    Output.SetDestination(zdPreview);
    Output.SetPixelsPerInchX(Resolution);
    Output.SetPixelsPerInchY(Resolution);
    Output.BeginDoc();
    DrawPage(Output.ZelCanvas(), {});
    Output.EndDoc();
    // Saved and loaded again, so that what is played is what a file holds.
    auto Loaded = std::make_unique<TZelZelFile>();
    LoadBytes(*Loaded, SaveBytes(*Output.ZelFile()));
    return Loaded;
}

TEST(ZelFilePlay, PlaybackDrawsWhatTheCanvasDrawsDirectlyAtEveryResolutionAndZoom)
{
    struct Case {
        const char* Name;
        bool Screen;
        int DevicePpi;
        int Zoom;
    };
    const Case Cases[] = {
        {"screen 96 ppi", true, 96, 100},
        {"printer 600 ppi", false, 600, 100},
        {"screen 96 ppi at 50 %", true, 96, 50},
        {"screen 96 ppi at 200 %", true, 96, 200},
        {"printer 600 ppi at 200 %", false, 600, 200},
    };
    const std::unique_ptr<TZelZelFile> File = RecordPage(96);
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Zoom and resolution act as one factor: 96 pixels per inch at 200 % has to draw like a
        // device of 192, where 10 becomes 20.
        const int Effective = MulDiv(C.DevicePpi, C.Zoom, 100);

        // Declared before Direct, so that it exists when the output is created and is still there
        // when the output is destroyed.
        TFakePrinterScope Scope{{QueueAt(Effective)}};
        TZelOutput Direct;
        Direct.BeginDoc();
        DrawPage(Direct.ZelCanvas(), {Effective, 96});
        Direct.EndDoc();
        const QStringList Expected = Drawing(Scope.Backend().Jobs().back()->Pages.at(0).Calls);

        TLoggingDeviceContext DC(C.Screen ? TDeviceCaps::Display(2000, 2000, C.DevicePpi, C.DevicePpi)
                                          : TDeviceCaps::Printer(6000, 7000, C.DevicePpi, C.DevicePpi));
        // The zoom stays set on File from case to case, so both directions are set each time.
        File->SetHorzScale(C.Zoom);
        File->SetVertScale(C.Zoom);
        File->PlayPage(DC, 1);
        const QStringList Played = Drawing(DC.Calls());
        EXPECT_EQ(Played, Expected) << "played:\n"
                                    << Played.join('\n').toStdString() << "\ndirect:\n"
                                    << Expected.join('\n').toStdString();
        // Two empty lists would also be equal; this makes sure that the page was really drawn.
        EXPECT_GT(Played.size(), 40);
    }
}

// A page file made record by record, at 96 pixels per inch.
class PlayTest : public ::testing::Test {
protected:
    // Leaves the file recording: a test adds its records and calls EndDoc itself, because the page
    // being recorded plays nothing until then.
    PlayTest()
    {
        File.SetPixelsPerInchX(96);
        File.SetPixelsPerInchY(96);
        File.BeginDoc();
    }

    // Each call gets a device of its own, so the list holds just this playback, while settings
    // made on File carry over to the next call. The default device is a letter page: 816 / 96 =
    // 8.5 inches wide.
    QStringList Play(int Page, const TDeviceCaps& Caps = TDeviceCaps::Display(816, 1056, 96, 96))
    {
        TLoggingDeviceContext DC(Caps);
        File.PlayPage(DC, Page);
        return DC.Calls();
    }

    // Matches a whole logged entry, not a part of one.
    static bool Has(const QStringList& Calls, const QString& Call) { return Calls.contains(Call); }

    TZelZelFile File;
};

const TDeviceCaps Printer600 = TDeviceCaps::Printer(5100, 6600, 600, 600);

TEST_F(PlayTest, ZoomAndResolutionScaleCoordinatesAsLengths)
{
    File.SetBrush(TZelLogBrush{clBlack, bsSolid});
    File.FillRect({10, 10, 21, 21});
    File.Rectangle(10, 10, 21, 21);
    File.EndDoc();
    File.SetHorzScale(200);
    File.SetVertScale(200);
    const QStringList Calls = Play(1);
    EXPECT_TRUE(Has(Calls, QStringLiteral("FillRect([20, 20, 42, 42], Brush(0, #000000, 0))"))) << Calls.join('\n').toStdString();
    EXPECT_TRUE(Has(Calls, QStringLiteral("Rectangle(20, 20, 42, 42)")));
    File.SetHorzScale(100);
    File.SetVertScale(100);
    // Equal sizes stay equal wherever they lie: 11 pixels at 96 are 69 at 600.
    EXPECT_TRUE(Has(Play(1, Printer600), QStringLiteral("FillRect([63, 63, 132, 132], Brush(0, #000000, 0))")));
}

TEST_F(PlayTest, ScaledCoordinatesKeepThirtyTwoBits)
{
    // The text record stores its position in 16 bits, so 30000 is near the limit in the file, yet
    // becomes 187500 on the device. Polyline points have 32 bits in the file as well.
    File.Textout(30000, -30000, QStringLiteral("far"));
    File.PolyDrawType(ptPolyLine, {{0, 0}, {400000, -400000}});
    File.EndDoc();
    const QStringList Calls = Play(1, Printer600);
    EXPECT_TRUE(Has(Calls, QStringLiteral("TextOut(187500, -187500, \"far\")"))) << Calls.join('\n').toStdString();
    EXPECT_TRUE(Has(Calls, QStringLiteral("Polyline({(0, 0), (2500000, -2500000)})")));
}

TEST_F(PlayTest, FontsComeOutAtTheDeviceSizeAndPensScaleForLinesAsForShapes)
{
    TZelLogFont Font = SampleFont(QStringLiteral("Liberation Serif"));
    File.SetLogFont(Font);
    Font.Weight = 700;
    File.SetLogFont(Font);
    File.SetPen(TZelLogPen{clRed, 0, 2, 4});
    File.LineTo(100, 0);
    File.Rectangle(0, 0, 10, 10);
    File.EndDoc();
    const QStringList Calls = Play(1, Printer600);
    // 10 points at 600 pixels per inch are 10 * 600 / 72 = 83 pixels; the minus sign marks a
    // character height rather than a cell height.
    EXPECT_TRUE(Has(Calls, QStringLiteral("SelectObject(Font(-83, 0, 0, 400, 0, 0, 0, 0, \"Liberation Serif\"))")));
    EXPECT_TRUE(Has(Calls, QStringLiteral("SelectObject(Font(-83, 0, 0, 700, 0, 0, 0, 0, \"Liberation Serif\"))")));
    // 2 pixels at 96 are 13 at 600, for the line and the rectangle alike.
    const int Pen = int(Calls.indexOf(QStringLiteral("SelectObject(Pen(0, 13, #0000FF))")));
    ASSERT_GE(Pen, 0) << Calls.join('\n').toStdString();
    // Both shapes follow the one pen selection directly, with no call in between that could change
    // the width.
    EXPECT_EQ(Calls.mid(Pen + 1, 2), (QStringList{QStringLiteral("LineTo(625, 0)"), QStringLiteral("Rectangle(0, 0, 63, 63)")}));
}

TEST_F(PlayTest, FillRectangleHairlinesShowOnScreensOnly)
{
    File.SetBrush(TZelLogBrush{clBlack, bsSolid});
    // Left equals right, so the rectangle has no width. The screen gets one pixel, 5 to 6; on the
    // printer both edges land on 31, from 5 * 6.25 = 31.25, and the height of 10 becomes 63.
    File.FillRect({5, 0, 5, 10});
    File.EndDoc();
    EXPECT_TRUE(Has(Play(1), QStringLiteral("FillRect([5, 0, 6, 10], Brush(0, #000000, 0))")));
    EXPECT_TRUE(Has(Play(1, Printer600), QStringLiteral("FillRect([31, 0, 31, 63], Brush(0, #000000, 0))")));
}

TEST_F(PlayTest, RecordsNeedingAnObjectDrawNothingWithoutOne)
{
    File.FillRect({0, 0, 10, 10});
    File.TextJustify({0, 0, 100, 20}, 0, 0, QStringLiteral("a b"), false, {0, 0, 100, 20});
    File.Print3of9Barcode(0, 30, 0, 20, 1, 3, false, false, QStringLiteral("NO BRUSH"));
    File.Print2of5Barcode(0, 60, 0, 20, 1, 3, false, false, QStringLiteral("1234"));
    File.TextRect({0, 0, 50, 20}, 1, 2, QStringLiteral("plain"));
    File.SetBrush(TZelLogBrush{clWhite, bsClear});
    File.TextRect({0, 0, 50, 20}, 1, 2, QStringLiteral("clear"));
    File.SetBrush(TZelLogBrush{clWhite, bsSolid});
    File.TextRect({0, 0, 50, 20}, 1, 2, QStringLiteral("solid"));
    File.EndDoc();
    const QStringList Calls = Play(1);
    // The quoted "b" finds the second word of the justified text if it is drawn on its own.
    EXPECT_FALSE(std::any_of(Calls.begin(), Calls.end(), [](const QString& C) {
        return C.startsWith(QLatin1String("FillRect")) || C.contains(QLatin1String("\"b\""));
    })) << Calls.join('\n').toStdString();
    // 4 is ETO_CLIPPED alone; a solid brush adds ETO_OPAQUE, which is 2, and so gives 6.
    EXPECT_TRUE(Has(Calls, QStringLiteral("ExtTextOut(1, 2, 4, [0, 0, 50, 20], \"plain\")")));
    EXPECT_TRUE(Has(Calls, QStringLiteral("ExtTextOut(1, 2, 4, [0, 0, 50, 20], \"clear\")")));
    EXPECT_TRUE(Has(Calls, QStringLiteral("ExtTextOut(1, 2, 6, [0, 0, 50, 20], \"solid\")")));
}

TEST_F(PlayTest, APagePlaysTheSameWhicheverPageWasPlayedBefore)
{
    // Page 1 selects nothing before its fill and its justified text; page 2 does.
    File.FillRect({0, 0, 10, 10});
    File.TextJustify({0, 0, 100, 20}, 0, 0, QStringLiteral("a b"), false, {0, 0, 100, 20});
    File.NewPage();
    File.SetBrush(TZelLogBrush{clRed, bsSolid});
    File.SetLogFont(SampleFont(QStringLiteral("Liberation Sans")));
    File.FillRect({0, 0, 10, 10});
    File.EndDoc();
    const QStringList First = Play(1);
    // If this left the brush and font of page 2 current, the next playback of page 1 would fill
    // its rectangle in red and draw its justified text.
    Play(2);
    EXPECT_EQ(Play(1), First);
    EXPECT_EQ(File.LastBrush(), -1);
}

TEST_F(PlayTest, EveryPageEndsWithTheStockObjectsSelected)
{
    File.SetLogFont(SampleFont(QStringLiteral("Liberation Sans")));
    File.SetPen(TZelLogPen{clRed, 0, 1, 4});
    File.EndDoc();
    TLoggingDeviceContext Stock;
    Stock.SelectObject(GetStockObject(SYSTEM_FONT));
    Stock.SelectObject(GetStockObject(NULL_BRUSH));
    Stock.SelectObject(GetStockObject(BLACK_PEN));
    EXPECT_EQ(Play(1).mid(Play(1).size() - 3), Stock.Calls());
}

TEST_F(PlayTest, PageNumbersAreChecked)
{
    File.Textout(0, 0, QStringLiteral("one"));
    File.NewPage();
    File.Textout(0, 0, QStringLiteral("two"));
    // While recording, the last page is not complete and plays nothing.
    EXPECT_TRUE(Play(2).isEmpty());
    EXPECT_TRUE(Has(Play(1), QStringLiteral("TextOut(0, 0, \"one\")")));
    File.EndDoc();
    EXPECT_TRUE(Has(Play(2), QStringLiteral("TextOut(0, 0, \"two\")")));
    TLoggingDeviceContext DC;
    // The file now has pages 1 and 2, so 0 and 3 are just outside; a file without pages plays
    // nothing instead of raising. One device serves all three calls, so its empty list at the end
    // shows that none of them drew.
    EXPECT_THROW(File.PlayPage(DC, 0), ERangeError);
    EXPECT_THROW(File.PlayPage(DC, 3), ERangeError);
    TZelZelFile Empty;
    EXPECT_NO_THROW(Empty.PlayPage(DC, 1));
    EXPECT_TRUE(DC.Calls().isEmpty());
}

TEST_F(PlayTest, ResolutionAndZoomThatCannotScaleAreRefused)
{
    File.Textout(0, 0, QStringLiteral("one"));
    File.EndDoc();
    File.SetHorzScale(0);
    EXPECT_THROW(Play(1), ERangeError);
    // Put back so that the next error comes from the resolution. A bad zoom, which the caller
    // sets, is an ERangeError; a bad resolution, which is stored in the file, is an EReadError.
    File.SetHorzScale(100);
    File.SetPixelsPerInchY(0);
    EXPECT_THROW(Play(1), EReadError);
}

TEST_F(PlayTest, UnknownRecordsGoToTheirHandlerOrEndThePage)
{
    // This record takes 22 bytes: 2 of code, 4 of position, 4 of length and 12 for six UTF-16
    // characters. The unknown code after it therefore lies at offset 46.
    File.Textout(0, 0, QStringLiteral("before"));
    // The record carries no length, so playback without a handler cannot tell where the next one
    // starts and ends the page here.
    File.WriteType(200);
    File.WriteWord(42);
    File.Textout(0, 0, QStringLiteral("after"));
    File.EndDoc();
    const QStringList Unhandled = Play(1);
    EXPECT_TRUE(Has(Unhandled, QStringLiteral("TextOut(0, 0, \"before\")")));
    EXPECT_FALSE(Has(Unhandled, QStringLiteral("TextOut(0, 0, \"after\")")));
    // The caller learns that the page ended early, where and why; a scan tells the
    // same without drawing, and a checked read refuses the page.
    const qint64 Offset = 22 + 2 + 22; // after the settings, the page start and the text
    {
        TLoggingDeviceContext DC;
        const TZelPageResult Result = File.PlayPage(DC, 1);
        EXPECT_FALSE(Result.Complete);
        EXPECT_EQ(Result.UnknownCode, 200);
        EXPECT_EQ(Result.Offset, Offset);
    }
    const TZelPageResult Scanned = File.ScanPage(1);
    EXPECT_FALSE(Scanned.Complete);
    EXPECT_EQ(Scanned.UnknownCode, 200);
    EXPECT_EQ(Scanned.Offset, Offset);
    EXPECT_THROW(File.CheckPage(1), EReadError);

    auto Seen = std::make_shared<std::vector<int>>();
    // The handler has to read exactly its record's body, here one word, or the next code would be
    // read from the wrong place. Seen is captured by value, so the vector lives as long as the
    // handler does.
    ZelAddRecordType(200, [Seen](TDeviceContext& DC, TZelZelFile& ZelFile) {
        Seen->push_back(ZelFile.ReadWord());
        DC.MoveToEx(1, 2);
    });
    TLoggingDeviceContext DC;
    EXPECT_TRUE(File.PlayPage(DC, 1).Complete);
    const QStringList Handled = DC.Calls();
    // The registration is not tied to File, so without this it would still apply in later tests.
    ZelRemoveRecordType(200);
    EXPECT_EQ(*Seen, std::vector<int>{42});
    EXPECT_TRUE(Has(Handled, QStringLiteral("MoveToEx(1, 2)")));
    EXPECT_TRUE(Has(Handled, QStringLiteral("TextOut(0, 0, \"after\")")));
}

TEST_F(PlayTest, ThePagesPrinterSettingsBecomeTheFilesAndTheStreamStaysPut)
{
    File.ZelPrinterSetup().SetOrientation(2);
    File.NewPage();
    File.EndDoc();
    // Playback moves within the file's own stream to reach page 2, so it has to return to this
    // position afterwards.
    const qint64 Position = File.Stream()->Position();
    Play(2);
    EXPECT_EQ(File.ZelPrinterSetup().Orientation(), 2);
    EXPECT_EQ(File.Stream()->Position(), Position);
}

TEST_F(PlayTest, AMalformedRecordRaisesAndLeavesTheStreamAndDeviceClean)
{
    // Selected before the broken record, so that there is a pen to put back when the error cuts
    // the page short.
    File.SetPen(TZelLogPen{clRed, 0, 1, 4});
    File.WriteType(zrcTextout);
    File.WriteSmallInt(1);
    File.WriteSmallInt(2);
    File.WriteLongInt(1000); // a text of 1000 bytes that is not there
    File.EndDoc();
    const qint64 Position = File.Stream()->Position();
    TLoggingDeviceContext DC;
    EXPECT_THROW(File.PlayPage(DC, 1), EReadError);
    EXPECT_EQ(File.Stream()->Position(), Position);
    // This is the black stock pen, the selection that also ends a page played in full.
    EXPECT_TRUE(DC.Calls().endsWith(QStringLiteral("SelectObject(Pen(0, 0, #000000))"))) << DC.Calls().join('\n').toStdString();
}

} // namespace
} // namespace kiv

namespace kiv::testing {
namespace {

// Files of earlier versions hold graphic and bitmap records whose bytes (here a
// metafile kind and 700 bytes of 'b') no picture class reads: they still play, and
// draw nothing for those records.
TEST(ZelFilePlay, PictureRecordsOfEarlierFilesPlayAndDrawNothing)
{
    TZelZelFile Recorded;
    RecordEveryKind(Recorded);
    TZelZelFile File;
    // Each page holds the unreadable bytes in four records, from Draw, StretchDraw, DrawBitmap and
    // StretchDrawBitmap, and all of them pass through saving and loading before they are played.
    LoadBytes(File, SaveBytes(Recorded));
    for (int Page = 1; Page <= File.PageCount(); ++Page) {
        SCOPED_TRACE(Page);
        TLoggingDeviceContext DC;
        EXPECT_NO_THROW(File.PlayPage(DC, Page));
        EXPECT_TRUE(DC.Calls().filter(QStringLiteral("StretchDIBits")).isEmpty());
    }
}

} // namespace
} // namespace kiv::testing
