/*
 * Checks a device context that writes down each state change and drawing call as text, so that
 * drawing code can be tested by comparing lists of strings. Behind the log it still behaves as a
 * device: it keeps the current position, measures text and answers capability queries. The
 * capabilities given at construction decide whether it acts as a printer, which governs whether
 * documents and pages can be started.
 */
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(LoggingDeviceContext, RecordsStateChangesAndDrawingWithTheirArguments)
{
    TLoggingDeviceContext DC;
    LOGFONTW Font;
    Font.lfHeight = -16;
    Font.lfWeight = FW_BOLD;
    SetFaceName(Font, "Liberation Serif");
    const HFONT F = CreateFontIndirect(Font);
    const HPEN P = CreatePen(PS_DASH, 1, RGB(0, 0, 255));
    DC.SelectObject(F);
    DC.SelectObject(P);
    DC.SetTextAlign(TA_RIGHT | TA_BASELINE);
    DC.SetBkMode(TRANSPARENT);
    DC.SetTextColor(RGB(1, 2, 3));
    DC.MoveToEx(10, 20);
    DC.LineTo(30, 40);
    // The optional clipping rectangle goes in by address and is logged by value, between the flags
    // and the text.
    const TRect R{1, 2, 3, 4};
    DC.ExtTextOut(5, 6, ETO_CLIPPED, &R, "Say \"hi\"");
    DC.TextOut(7, 8, "plain");
    const TPoint Points[] = {{1, 1}, {5, 1}, {3, 4}};
    DC.Polygon(Points, 3);
    DC.Rectangle(0, 0, 10, 10);
    DC.FillRect({0, 0, 2, 2}, GetStockObject(BLACK_BRUSH));
    DC.SaveDC();
    DC.RestoreDC(-1);
    bool Painted = false;
    // A painter callback is logged but not run, so whatever it would draw leaves no trace beyond
    // "PaintWith()".
    DC.PaintWith([&](QPainter&) { Painted = true; });
    EXPECT_FALSE(Painted);
    // Queries leave no trace.
    TSize Size;
    DC.GetTextExtentPoint32("x", Size);
    DC.GetDeviceCaps(LOGPIXELSX);

    // Flags appear as plain numbers and colours as blue, green, red: TA_RIGHT | TA_BASELINE is 2 +
    // 24 = 26, and RGB(1, 2, 3) is #030201. Objects are spelled out by their attributes rather
    // than their handles, which keeps the text the same from run to run. Quotes inside a text are
    // escaped.
    const QStringList Expected = {
        "SelectObject(Font(-16, 0, 0, 700, 0, 0, 0, 0, \"Liberation Serif\"))",
        "SelectObject(Pen(1, 1, #FF0000))",
        "SetTextAlign(26)",
        "SetBkMode(1)",
        "SetTextColor(#030201)",
        "MoveToEx(10, 20)",
        "LineTo(30, 40)",
        "ExtTextOut(5, 6, 4, [1, 2, 3, 4], \"Say \\\"hi\\\"\")",
        "TextOut(7, 8, \"plain\")",
        "Polygon({(1, 1), (5, 1), (3, 4)})",
        "Rectangle(0, 0, 10, 10)",
        "FillRect([0, 0, 2, 2], Brush(0, #000000, 0))",
        "SaveDC()",
        "RestoreDC(-1)",
        "PaintWith()",
    };
    EXPECT_EQ(DC.Calls(), Expected);
    // Stock objects replace the font and pen first, since GDI requires that an object is not
    // selected in a context when it is deleted.
    DC.SelectObject(GetStockObject(SYSTEM_FONT));
    DC.SelectObject(GetStockObject(BLACK_PEN));
    DeleteObject(F);
    DeleteObject(P);
}

TEST(LoggingDeviceContext, KeepsStateAndMeasuresLikeARealDevice)
{
    TLoggingDeviceContext Log(TDeviceCaps::Printer(4961, 7016, 600, 600));
    // Both devices work at 600 pixels per inch, so the same font must measure the same; the bitmap
    // can be tiny because nothing needs to fit on it.
    TRasterDeviceContext Raster(10, 10, 600);
    LOGFONTW Font;
    Font.lfHeight = -83;
    SetFaceName(Font, "Liberation Sans");
    const HFONT F = CreateFontIndirect(Font);
    Log.SelectObject(F);
    Raster.SelectObject(F);
    TSize A;
    TSize B;
    Log.GetTextExtentPoint32("Same metrics everywhere", A);
    Raster.GetTextExtentPoint32("Same metrics everywhere", B);
    EXPECT_EQ(A, B);
    // With TA_UPDATECP, TextOut ignores its own coordinates (0, 0), starts at the current position
    // and moves it right by the text width. It therefore ends at 100 + A.cx with y still 100.
    Log.SetTextAlign(TA_UPDATECP);
    Log.MoveToEx(100, 100);
    Log.TextOut(0, 0, "Same metrics everywhere");
    EXPECT_EQ(Log.GetCurrentPosition(), (TPoint{100 + A.cx, 100}));
    EXPECT_EQ(Log.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(Log.GetDeviceCaps(PHYSICALWIDTH), 4961);
    Log.SelectObject(GetStockObject(SYSTEM_FONT));
    Raster.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(F);
}

TEST(LoggingDeviceContext, PagesFollowTheTechnology)
{
    TLoggingDeviceContext Printer(TDeviceCaps::Printer(100, 100, 600, 600));
    EXPECT_TRUE(Printer.StartDoc("Title"));
    EXPECT_TRUE(Printer.StartPage());
    EXPECT_TRUE(Printer.EndPage());
    EXPECT_TRUE(Printer.EndDoc());
    EXPECT_EQ(Printer.Calls(), (QStringList{"StartDoc(\"Title\")", "StartPage()", "EndPage()", "EndDoc()"}));
    // Without printer capabilities the context acts as a display, where starting a document or a
    // page reports failure.
    TLoggingDeviceContext Display;
    EXPECT_FALSE(Display.StartDoc("Title"));
    EXPECT_FALSE(Display.StartPage());
}
