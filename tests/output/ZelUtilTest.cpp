/*
 * Exercises the report output helpers (shading, check boxes, justified text, mapping, device
 * queries, strings, paper sizes and temporary files) through their observable effects. A logging
 * device context turns each drawing call into a string, so the tests compare exact call sequences
 * and clear the log between steps. A raster device context yields real pixels, which are counted
 * or compared with a reference picture. Tests that depend on character widths first select a known
 * font through a scope object, which must end before its device context does. The remaining tests
 * compare returned values, or out parameters preset to values that show whether they were written.
 */
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <climits>
#include <filesystem>

using namespace kiv;

namespace {

/// Selects a font for the lifetime of the object and selects the stock font back.
class TSelectedFont {
public:
    // The context is held by reference, so declare this object after its context: locals are
    // destroyed in reverse order, and the destructor still draws on the context.
    TSelectedFont(TDeviceContext& DC, const char* Face, int Height) : FDC(DC)
    {
        LOGFONTW Font;
        // Callers pass -20: a negative height asks for the character height without internal
        // leading, a positive one for the cell height.
        Font.lfHeight = Height;
        SetFaceName(Font, QString::fromLatin1(Face));
        FFont = CreateFontIndirect(Font);
        DC.SelectObject(FFont);
    }
    ~TSelectedFont()
    {
        // The stock font goes in before the deletion, because a GDI object must not be deleted
        // while it is still selected into a context.
        FDC.SelectObject(GetStockObject(SYSTEM_FONT));
        DeleteObject(FFont);
    }

private:
    TDeviceContext& FDC;
    HFONT FFont;
};

/// The calls of a log that draw text or move the current position.
QStringList TextCalls(const QStringList& Calls)
{
    // Matches by the start of the logged text and keeps the original order, so pen, font and
    // alignment calls drop out of the comparison.
    QStringList Result;
    for (const QString& Call : Calls)
        if (Call.startsWith("TextOut") || Call.startsWith("MoveToEx"))
            Result << Call;
    return Result;
}

// Counts exact opaque black, which is the text colour the raster contexts in these tests draw
// with. The whole image is scanned, so paint outside the requested rectangle is counted too.
int TextColourPixels(const QImage& Image)
{
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            N += Image.pixel(X, Y) == qRgb(0, 0, 0);
    return N;
}

} // namespace

TEST(ZelList, KeepsItemsInBlocksOfAThousand)
{
    TZelList List;
    // Sized once up front: the list stores the addresses of the elements, and a growing vector
    // would move them.
    std::vector<int> Values(2500);
    for (int I = 0; I < 2500; ++I)
        EXPECT_EQ(List.Add(&Values[I]), I);
    EXPECT_EQ(List.Count(), 2500);
    // 2500 items fill blocks of 1000, 1000 and 500, so the last block is only partly used.
    EXPECT_EQ(List.BlockCount(), 3);
    // Index 1999 is the last slot of the second block. The reads then jump back to the first block
    // and on to the last, so lookup cannot depend on ascending order.
    EXPECT_EQ(List.Items(1999), &Values[1999]);
    EXPECT_EQ(List.Items(0), &Values[0]);
    EXPECT_EQ(List.Items(2499), &Values[2499]);
    // 2500 is one past the last item; both ends of the range must throw rather than read outside a
    // block.
    EXPECT_THROW(List.Items(2500), EListError);
    EXPECT_THROW(List.Items(-1), EListError);
    // Clearing gives up the blocks as well as the count, and numbering restarts at 0. A null
    // pointer is then stored as an ordinary item.
    List.Clear();
    EXPECT_EQ(List.Count(), 0);
    EXPECT_EQ(List.BlockCount(), 0);
    EXPECT_THROW(List.Items(0), EListError);
    EXPECT_EQ(List.Add(nullptr), 0);
}

TEST(ZelShadeRect, PaintsEachShadeWithItsShareOfTextColour)
{
    // Text-colour pixels in one 8 x 8 cell, darkest first; values above spLight are medium.
    const std::pair<int, int> Cases[] = {{spVeryDark, 32}, {spDark, 24}, {spMedDark, 16}, {spMedium, 10},
                                         {spMedLight, 4}, {spLight, 2}, {9, 10}};
    // The counts are out of 64 pixels: 32 is half the cell, 24 is three eighths, 2 is one
    // thirty-second. The value 9 lies outside the named shades and has to give the medium count of
    // 10.
    for (auto [Shade, Dark] : Cases) {
        // Each shade gets a new image, since counts would otherwise add up. The image is larger
        // than the cell, so a fill that ignored the rectangle would give four times the expected
        // number.
        TRasterDeviceContext DC(16, 16);
        ZelShadeRect(DC, {0, 0, 8, 8}, TZelShadePercent(Shade));
        EXPECT_EQ(TextColourPixels(DC.Image()), Dark) << Shade;
        EXPECT_EQ(DC.GetBkMode(), TRANSPARENT);
    }
    // The medium pattern's first row is FB: only the sixth pixel takes the text colour,
    // wherever the rectangle starts.
    TRasterDeviceContext DC(40, 40);
    // One pixel row at y = 8, which is row 0 of the repeating pattern (8 % 8 = 0). FB is 11111011
    // in binary, and the single clear bit is the sixth from the left. From x = 3 to 29 that gives
    // black at 5, 13, 21 and 29: the pattern is anchored to the device, not to the rectangle's
    // left edge.
    ZelShadeRect(DC, {3, 8, 30, 9}, spMedium);
    for (int X = 3; X < 30; ++X)
        EXPECT_EQ(DC.Image().pixel(X, 8) == qRgb(0, 0, 0), X % 8 == 5) << X;

    // No shade means no calls at all, not even a change of background mode.
    TLoggingDeviceContext Log;
    ZelShadeRect(Log, {0, 0, 8, 8}, spNone);
    EXPECT_TRUE(Log.Calls().isEmpty());
}

TEST(ZelDrawCheckBox, DrawsCrossAndCheckWithTheirMargins)
{
    // The corners are inclusive, so 0 to 19 is 20 pixels wide. The strokes run between 2 and 20 -
    // 2 = 18 on both axes.
    TLoggingDeviceContext DC;
    // A 20 x 20 box: margins of 2, check offset 4.
    ZelDrawCheckBox(DC, {0, 0, 19, 19}, zcsCross, RGB(255, 0, 0), 3);
    // The log prints colours as stored, with blue in the high byte and red in the low one, so pure
    // red reads 0000FF. Mode 13 is R2_COPYPEN, which draws the pen's colour unchanged.
    EXPECT_EQ(DC.Calls(), (QStringList{"SelectObject(Pen(0, 3, #0000FF))", "SetROP2(13)", "MoveToEx(2, 2)",
                                       "LineTo(18, 18)", "MoveToEx(18, 2)", "LineTo(2, 18)",
                                       "SelectObject(Pen(0, 0, #000000))"}));
    // Compared by handle: the pen that was selected before the call has to be back, otherwise the
    // temporary pen could not be deleted.
    EXPECT_EQ(DC.GetCurrentObject(OBJ_PEN), GetStockObject(BLACK_PEN));
    DC.ClearCalls();
    ZelDrawCheckBox(DC, {10, 20, 59, 39}, zcsCheck, clHighlight, 1);
    // w = 50, h = 20: mx = 5, my = 2, g = 10.
    // A system colour is drawn in its RGB value.
    ASSERT_NE(ColorToRGB(clHighlight), 0u);
    // Padded to six upper-case digits to match the way the log writes a pen colour.
    const QString Rgb = QString("%1").arg(ColorToRGB(clHighlight), 6, 16, QChar('0')).toUpper();
    EXPECT_EQ(DC.Calls().first(), "SelectObject(Pen(0, 1, #" + Rgb + "))");
    // The stroke starts 10 short of the right edge 60 and 2 below the top, at (50, 22). It goes
    // down to the middle column 10 + 25 = 35 at 40 - 2 = 38, then back 10 to the left at half
    // height, (25, 30).
    EXPECT_EQ(DC.Calls().filter(QRegularExpression("^(MoveToEx|LineTo)")),
              (QStringList{"MoveToEx(50, 22)", "LineTo(35, 38)", "LineTo(25, 30)"}));
}

TEST(ZelDrawShapes, DispatchByKind)
{
    // The eight coordinates all differ, so swapped arguments would show in the log. The kinds 7
    // and 5 match no enumerator and must draw nothing, which is why seven calls leave only five
    // entries.
    TLoggingDeviceContext DC;
    ZelDrawShapeType(DC, dtArc, 1, 2, 3, 4, 5, 6, 7, 8);
    ZelDrawShapeType(DC, dtChord, 1, 2, 3, 4, 5, 6, 7, 8);
    ZelDrawShapeType(DC, dtPie, 1, 2, 3, 4, 5, 6, 7, 8);
    ZelDrawShapeType(DC, TZelDrawType(7), 1, 2, 3, 4, 5, 6, 7, 8);
    const TPoint Points[] = {{0, 0}, {4, 0}, {2, 3}};
    ZelPolyDrawType(DC, ptPolygon, Points, 3);
    ZelPolyDrawType(DC, ptPolyLine, Points, 3);
    ZelPolyDrawType(DC, TZelPolyType(5), Points, 3);
    EXPECT_EQ(DC.Calls(), (QStringList{"Arc(1, 2, 3, 4, 5, 6, 7, 8)", "Chord(1, 2, 3, 4, 5, 6, 7, 8)",
                                       "Pie(1, 2, 3, 4, 5, 6, 7, 8)", "Polygon({(0, 0), (4, 0), (2, 3)})",
                                       "Polyline({(0, 0), (4, 0), (2, 3)})"}));
}

// Liberation Mono at 20 pixels advances exactly 12 pixels a character, so the expected
// positions can be written down.
TEST(ZelTextJustify, StretchesTheGapToTheRightEdge)
{
    TLoggingDeviceContext DC;
    TSelectedFont Font(DC, "Liberation Mono", -20);
    TSize Size;
    // A substituted font would make the positions below meaningless, so the test stops here unless
    // the advance is 12.
    DC.GetTextExtentPoint32("x", Size);
    ASSERT_EQ(Size.cx, 12);
    // Text ends at 70; the rectangle 20 pixels further.
    ZelTextJustify(DC, {10, 0, 90, 30}, 10, 5, "ab cd  ", false, {0, 0, 200, 30});
    // The trailing spaces do not count: "ab cd" is 5 x 12 = 60 pixels and ends at 70, leaving 20
    // up to the edge at 90. The second word moves from 10 + 36 = 46 to 66 and ends at 66 + 24 =
    // 90. TextOut gets 0, 0 because the current position decides where the characters land.
    EXPECT_EQ(TextCalls(DC.Calls()),
              (QStringList{"MoveToEx(10, 5)", "TextOut(0, 0, \"a\")", "TextOut(0, 0, \"b\")", "TextOut(0, 0, \" \")",
                           "MoveToEx(66, 5)", "TextOut(0, 0, \"c\")", "TextOut(0, 0, \"d\")"}));
    EXPECT_EQ(DC.GetCurrentPosition(), (TPoint{90, 5}));
    // Drawing from the current position needs a different alignment flag; the caller's value has
    // to be restored afterwards.
    EXPECT_EQ(DC.GetTextAlign(), 0u);

    // The last line of a paragraph keeps its natural spacing.
    DC.ClearCalls();
    ZelTextJustify(DC, {10, 0, 90, 30}, 10, 5, "ab cd", true, {0, 0, 200, 30});
    // Without stretching, the second word starts at 10 + 3 x 12 = 46 and ends at 70.
    EXPECT_EQ(TextCalls(DC.Calls()).filter("MoveToEx"), (QStringList{"MoveToEx(10, 5)", "MoveToEx(46, 5)"}));
    EXPECT_EQ(DC.GetCurrentPosition(), (TPoint{70, 5}));
}

TEST(ZelTextJustify, LeadingSpacesKeepTheirWidth)
{
    TLoggingDeviceContext DC;
    TSelectedFont Font(DC, "Liberation Mono", -20);
    // Ten characters (120 pixels) and 30 pixels to spread over the two inner spaces.
    ZelTextJustify(DC, {0, 0, 150, 30}, 0, 5, "  ab cd ef", false, {0, 0, 150, 30});
    // Each inner space grows by 15. The second word starts at 5 x 12 + 15 = 75 and the third at 8
    // x 12 + 30 = 126, ending at 150. The two leading spaces stay 24 pixels wide, so the indent
    // survives.
    EXPECT_EQ(TextCalls(DC.Calls()).filter("MoveToEx"),
              (QStringList{"MoveToEx(0, 5)", "MoveToEx(75, 5)", "MoveToEx(126, 5)"}));
    EXPECT_EQ(DC.GetCurrentPosition(), (TPoint{150, 5}));
}

TEST(ZelTextJustify, AlignedLinesLandWhereTextOutPutsThem)
{
    // A single word has no gap to stretch, so its pixels must equal a plain TextOut with the same
    // alignment. "Word" is 48 pixels wide: at 151 it starts at 151, 103 or 127 for left, right and
    // centre.
    for (unsigned Align : {TA_LEFT, TA_RIGHT, TA_CENTER}) {
        TRasterDeviceContext Justified(300, 60);
        TRasterDeviceContext Plain(300, 60);
        TSelectedFont F1(Justified, "Liberation Mono", -20);
        TSelectedFont F2(Plain, "Liberation Mono", -20);
        Justified.SetTextAlign(Align | TA_BASELINE);
        Plain.SetTextAlign(Align | TA_BASELINE);
        ZelTextJustify(Justified, {0, 0, 300, 60}, 151, 40, "Word", false, {0, 0, 300, 60});
        Plain.TextOut(151, 40, "Word");
        EXPECT_EQ(Justified.Image(), Plain.Image()) << Align;
        // The device keeps its alignment, centred included.
        EXPECT_EQ(Justified.GetTextAlign(), Align | TA_BASELINE);
    }
}

TEST(ZelTextJustify, StaysWithinTheFullRectangle)
{
    TLoggingDeviceContext DC;
    TSelectedFont Font(DC, "Liberation Mono", -20);
    DC.SetTextAlign(TA_CENTER);
    // 48 pixels centred on 20 would start at -4: it starts at the full rectangle's left.
    ZelTextJustify(DC, {0, 0, 100, 30}, 20, 0, "Wide", true, {0, 0, 100, 30});
    // Only the starting point is moved; the check below confirms that the centred alignment is
    // still set on the context.
    EXPECT_EQ(TextCalls(DC.Calls()).first(), "MoveToEx(0, 0)");
    EXPECT_EQ(DC.GetTextAlign(), unsigned(TA_CENTER));
}

TEST(ZelMapping, ScaleOriginAndRectangles)
{
    TLoggingDeviceContext DC(TDeviceCaps::Printer(5100, 6600, 600, 600));
    ZelScale(DC, 96, 96, 600, 600, 50, 200);
    EXPECT_EQ(DC.GetMapMode(), MM_ANISOTROPIC);
    EXPECT_EQ(DC.GetWindowExt(), (TSize{96, 96}));
    // The viewport is the device resolution times the zoom: 600 x 50 % = 300 across and 600 x 200
    // % = 1200 down.
    EXPECT_EQ(DC.GetViewportExt(), (TSize{300, 1200}));
    DC.ClearCalls();
    ZelScale(DC, 600, 600, 600, 600, 100, 100);
    // With equal resolutions and no zoom there is nothing to scale, so only the mapping mode is
    // set; 8 is MM_ANISOTROPIC.
    EXPECT_EQ(DC.Calls(), (QStringList{"SetMapMode(8)"}));

    ZelSetOrigin(DC, 96, 96, 10, 20);
    // 10 x 600 / 96 = 62.5 is rounded to 63, and 20 x 600 / 96 is exactly 125.
    EXPECT_EQ(DC.GetViewportOrg(), (TPoint{63, 125}));

    // An inclusive 12-pixel square at 96 ppi, at 600 ppi and 200 %.
    EXPECT_EQ(ZelScaleRect(DC, 96, 96, {10, 10, 21, 21}, 200, 200), (TRect{125, 125, 274, 274}));
    EXPECT_EQ(ZelScaleRect(DC, 600, 600, {10, 10, 21, 21}, 100, 100), (TRect{10, 10, 21, 21}));
}

TEST(ZelDeviceInfo, AnswersFromTheCapabilities)
{
    // Horizontal and vertical values differ throughout, so an answer with its axes exchanged would
    // fail.
    TDeviceCaps Caps = TDeviceCaps::Printer(5100, 6600, 600, 300);
    Caps.PhysicalOffsetX = 50;
    Caps.PhysicalOffsetY = 60;
    Caps.HorzRes = 5000;
    Caps.VertRes = 6480;
    TLoggingDeviceContext Printer(Caps);
    EXPECT_FALSE(ZelIsScreen(Printer));
    EXPECT_EQ(ZelGetResolution(Printer), (TPoint{600, 300}));
    EXPECT_EQ(ZelGetPhysicalSize(Printer), (TPoint{5100, 6600}));
    EXPECT_EQ(ZelGetPhysicalOffset(Printer), (TPoint{50, 60}));
    EXPECT_EQ(ZelGetPrintableSize(Printer), (TPoint{5000, 6480}));
    // The area starts at the physical offset and ends at offset plus printable size: 50 + 5000 =
    // 5050 and 60 + 6480 = 6540.
    EXPECT_EQ(ZelGetPrintableArea(Printer), (TRect{50, 60, 5050, 6540}));
    // Cameras and metafiles count as screens as well as displays; printers and plotters do not.
    for (auto [Technology, Screen] : {std::pair{DT_RASDISPLAY, true}, {DT_RASCAMERA, true}, {DT_METAFILE, true},
                                      {DT_RASPRINTER, false}, {DT_PLOTTER, false}}) {
        Caps.Technology = Technology;
        EXPECT_EQ(ZelIsScreen(TLoggingDeviceContext(Caps)), Screen) << Technology;
    }
    EXPECT_TRUE(ZelIsScreen(TRasterDeviceContext(4, 4)));

    LOGPEN Pen;
    EXPECT_TRUE(ZelGetObject(GetStockObject(WHITE_PEN), Pen));
    EXPECT_EQ(Pen.lopnColor, RGB(255, 255, 255));
    LOGFONTW Font;
    // The type of the second argument selects what is asked for, so a pen handle with a font
    // record has to be refused.
    EXPECT_FALSE(ZelGetObject(GetStockObject(WHITE_PEN), Font));
}

TEST(ZelStrings, TrimEmptyAndNumbers)
{
    for (auto [Text, Empty] : {std::pair{"", true}, {"   ", true}, {" a", false}, {"a ", false}})
        EXPECT_EQ(ZelEmpty(Text), Empty) << Text;
    const QString Long = QString(290, 'x') + QString(10, ' ');
    EXPECT_EQ(ZelRightTrim(Long), QString(290, 'x'));
    EXPECT_EQ(ZelRightTrim("  lead  "), "  lead");
    EXPECT_EQ(ZelRightTrim("    "), "");
    EXPECT_EQ(ZelIntToStr(-1234567), "-1234567");
    // The smallest int has no positive counterpart, so a conversion that negates first would
    // overflow.
    EXPECT_EQ(ZelIntToStr(INT_MIN), "-2147483648");
    EXPECT_EQ(ZelIntToStr(0), "0");
    // The strings differ only in their fourth character, which a length of 3 leaves out.
    EXPECT_TRUE(ZelIsPCharEqual("abcX", "abcY", 3));
    EXPECT_FALSE(ZelIsPCharEqual("abcX", "abcY", 4));
    EXPECT_DOUBLE_EQ(ZelInchToMM(2), 50.8);
    EXPECT_DOUBLE_EQ(ZelMMtoInch(50.8), 2);

    QString S = "shared";
    const QString Copy = S;
    // QString shares its data between copies. The string must detach before a writable pointer is
    // handed out, or the write would change Copy too. Index 6 is the terminator.
    QChar* P = ZelStrToPChar(S);
    P[0] = 'S';
    EXPECT_EQ(S, "Shared");
    EXPECT_EQ(Copy, "shared");
    EXPECT_EQ(P[6], QChar(0));
}

TEST(ZelPaper, FormNames)
{
    // The answer is an index whatever the case of the name: 0 is a valid hit, so callers must
    // compare with -1 and not test for zero.
    EXPECT_EQ(ZelGetForm("a4"), 8);
    EXPECT_EQ(ZelGetForm("letter"), 0);
    EXPECT_EQ(ZelGetForm("ESHEET"), 25);
    EXPECT_EQ(ZelGetForm("Letter Small"), -1);
    EXPECT_EQ(ZelGetForm(""), -1);
}

TEST(ZelPaper, SizesInTheirUnitsAndOrientations)
{
    // Orientation 2 exchanges width and length, and units are 0 for inches and 1 for millimetres.
    // Code 256 succeeds with a size of 0 x 0, so callers cannot take success as proof of a usable
    // size.
    struct TCase {
        int Orientation, Code, Units;
        double Width, Length;
    } const Cases[] = {
        {1, 1, 0, 8.5, 11},       {1, 1, 1, 215.9, 279.4},   {1, 7, 0, 7.25, 10.5},
        {1, 9, 1, 210, 297},      {2, 9, 1, 297, 210},       {1, 9, 0, 210 / 25.4, 297 / 25.4},
        {1, 15, 1, 215, 275},     {1, 35, 1, 176, 125},      {1, 59, 0, 8.5, 12.69},
        {1, 90, 0, 12, 11},       {1, 118, 1, 458, 324},     {2, 5, 0, 14, 8.5},
        {1, 256, 0, 0, 0},
    };
    for (const TCase& C : Cases) {
        // Preset to an impossible size, so a call that succeeds without writing its results is
        // noticed.
        double W = -1;
        double L = -1;
        EXPECT_TRUE(ZelPaperSizeUnit(C.Orientation, C.Code, W, L, C.Units)) << C.Code;
        EXPECT_NEAR(W, C.Width, 1e-9) << C.Code;
        EXPECT_NEAR(L, C.Length, 1e-9) << C.Code;
    }
    double W = 0;
    double L = 0;
    EXPECT_TRUE(ZelPaperSizeMM(2, 9, W, L));
    EXPECT_EQ(W, 297);
    EXPECT_EQ(L, 210);
    EXPECT_TRUE(ZelPaperSizeInch(1, 1, W, L));
    EXPECT_EQ(W, 8.5);
}

TEST(ZelPaper, EveryDocumentedCodeHasASizeAndNoOtherDoes)
{
    // The gaps are 48 to 49, 71 to 74, 84 to 87, 91 to 92 and 106 to 108; above 118 only 256 is
    // known.
    auto Known = [](int Code) {
        return (Code >= 1 && Code <= 47) || (Code >= 50 && Code <= 70) || (Code >= 75 && Code <= 83)
               || (Code >= 88 && Code <= 90) || (Code >= 93 && Code <= 105) || (Code >= 109 && Code <= 118)
               || Code == 256;
    };
    for (int Code = -2; Code <= 300; ++Code) {
        double W = -7;
        double L = -9;
        const bool Found = ZelPaperSizeUnit(1, Code, W, L, 1);
        EXPECT_EQ(Found, Known(Code)) << Code;
        if (Found && Code != 256) {
            // A millimetre request answered in inches, such as 8.5 for 215.9, would fall below
            // this bound.
            EXPECT_GT(W, 90) << Code;
            EXPECT_GT(L, 90) << Code;
        } else if (!Found) {
            EXPECT_EQ(W, -7) << Code;   // left as they were
            EXPECT_EQ(L, -9) << Code;
        }
    }
}

TEST(ZelGetTempFile, MakesAPrivateEmptyFileInTheTemporaryFolder)
{
    const QString A = ZelGetTempFile("Zel");
    const QString B = ZelGetTempFile("Zel");
    // Path parts in the prefix must not lead out of the temporary folder; the folder check in the
    // loop covers this name as well.
    const QString Escaping = ZelGetTempFile("../../x");
    for (const QString& Name : {A, B, Escaping}) {
        const QFileInfo Info(Name);
        EXPECT_TRUE(Info.exists()) << Name.toStdString();
        EXPECT_EQ(Info.size(), 0);
        EXPECT_EQ(Info.absolutePath(), QFileInfo(QDir::tempPath()).absoluteFilePath());
        namespace fs = std::filesystem;
        // An equality test, so a permission bit for group or others fails it just as a missing
        // owner bit does.
        EXPECT_EQ(fs::status(Name.toStdString()).permissions(), fs::perms::owner_read | fs::perms::owner_write)
            << Name.toStdString();
        // The helper leaves the file in place for its caller, who has to remove it.
        QFile::remove(Name);
    }
    EXPECT_NE(A, B);
    EXPECT_TRUE(QFileInfo(A).fileName().startsWith("Zel"));
}

TEST(ZelAskAbort, AsksThroughTheMessageBox)
{
    QString Text;
    QString Caption;
    unsigned Flags = 0;
    // The handler stands in for the dialog and captures locals by reference. It has to be reset
    // before the test returns, since the application object outlives them.
    Application().SetMessageBoxHandler([&](const QString& T, const QString& C, unsigned F) {
        Text = T;
        Caption = C;
        Flags = F;
        return IDNO;
    });
    EXPECT_EQ(ZelAskAbort(), IDNO);
    Application().SetMessageBoxHandler({});
    EXPECT_EQ(Caption, "Abort Report?");
    EXPECT_EQ(Flags, unsigned(MB_YESNOCANCEL));
    EXPECT_EQ(Text.split('\n'), (QStringList{"Yes      - Discard Report", "No       - Retain partial report",
                                             "Cancel - Continue generating report"}));
}

TEST(ZelTextJustify, KeepsSurrogatePairsTogether)
{
    TLoggingDeviceContext DC;
    TSelectedFont Font(DC, "DejaVu Sans", -20);
    // This character lies outside the basic plane and takes two UTF-16 units. Output per unit
    // would log three TextOut calls with broken halves; the expected result is two.
    const QString Clef = QString::fromUcs4(U"\U0001D11E");
    ZelSetTextJustify(DC, 0, 0, "a" + Clef, 100);
    EXPECT_EQ(TextCalls(DC.Calls()).filter("TextOut"), (QStringList{"TextOut(0, 0, \"a\")", "TextOut(0, 0, \"" + Clef + "\")"}));
}

TEST(ZelIsPlaceableMetaFile, NeedsTheKeyAndAWholeHeader)
{
    // The key in file order, low byte first. The fourth case has the same bytes reversed and must
    // be refused. A whole header is the 4 key bytes plus 18 more, 22 in all, and what those 18
    // contain does not matter.
    const QByteArray Key = QByteArray::fromHex("D7CDC69A");
    struct TCase {
        QByteArray Bytes;
        bool Placeable;
    } const Cases[] = {
        {Key + QByteArray(18, 0), true},
        {Key + QByteArray(30, 'x'), true},
        {Key + QByteArray(17, 0), false},   // 21 bytes: no whole header
        {QByteArray::fromHex("9AC6CDD7") + QByteArray(18, 0), false},
        {QByteArray(), false},
    };
    for (const TCase& C : Cases) {
        TMemoryStream Stream;
        Stream.WriteBytes(C.Bytes);
        EXPECT_EQ(ZelIsPlaceableMetaFile(Stream), C.Placeable) << C.Bytes.toHex().toStdString();
    }
}
