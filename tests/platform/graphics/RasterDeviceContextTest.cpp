/*
 * Draws with GDI-like calls into an image in memory and compares single pixels, pixel counts and
 * the bounds of what was painted. Most expectations follow GDI's rules: right and bottom edges are
 * excluded, a line leaves out its end point, and pens are centred on the edge. A small owner
 * object takes over the handles a test creates; it must be declared after the device so that it
 * can put stock objects back while the device still exists. The later tests turn to text:
 * alignment, metrics, clipping and rotation, and pixel equality with QPainter.
 */
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QRawFont>
#include <functional>
#include <limits>

using namespace kiv;

namespace {

// Opaque white in Qt's order of alpha, red, green, blue. The helpers take it as the untouched
// background of a new or cleared image.
constexpr QRgb White = 0xFFFFFFFF;

// A COLORREF keeps red in its lowest byte and a QRgb keeps blue there, so the two cannot be
// compared as numbers.
QRgb Rgb(COLORREF C)
{
    return qRgb(GetRValue(C), GetGValue(C), GetBValue(C));
}

/// The smallest rectangle (right/bottom excluded) holding every pixel that matches.
TRect Bounds(const QImage& Image, const std::function<bool(QRgb)>& Match)
{
    // Starts with the edges the wrong way round, so the first matching pixel sets all four: a
    // single one at (3, 4) gives {3, 4, 4, 5}. Without a match Right stays -1 and the result is an
    // empty rectangle.
    TRect R{Image.width(), Image.height(), -1, -1};
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            if (Match(Image.pixel(X, Y))) {
                R.Left = std::min(R.Left, X);
                R.Top = std::min(R.Top, Y);
                R.Right = std::max(R.Right, X + 1);
                R.Bottom = std::max(R.Bottom, Y + 1);
            }
    return R.Right < 0 ? TRect{} : R;
}

// Anything that is not pure white is ink, so the pale pixels of smoothed edges widen the bounds
// too.
TRect InkBounds(const QImage& Image)
{
    return Bounds(Image, [](QRgb P) { return P != White; });
}

// Compares the exact colour; blended pixels at smoothed edges are not counted.
int Count(const QImage& Image, QRgb Color)
{
    int N = 0;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            N += Image.pixel(X, Y) == Color;
    return N;
}

// A negative height is that of the characters, a positive one that of the cell. The escapement is
// in tenths of a degree, counterclockwise, so 900 is a quarter turn.
LOGFONTW Font(const char* Face, int Height, int Escapement = 0)
{
    LOGFONTW F;
    F.lfHeight = Height;
    F.lfWeight = FW_NORMAL;
    F.lfEscapement = Escapement;
    SetFaceName(F, QString::fromLatin1(Face));
    return F;
}

/// Owns the objects a test creates and selects the stock ones back before deleting.
class TObjects {
public:
    explicit TObjects(TDeviceContext& DC) : FDC(DC) {}
    ~TObjects()
    {
        // The stock objects replace whatever font, pen and brush are selected, and only then are
        // the handles deleted. Each deletion has to succeed, so a test must not delete a handle
        // that it has passed to this object.
        FDC.SelectObject(GetStockObject(SYSTEM_FONT));
        FDC.SelectObject(GetStockObject(BLACK_PEN));
        FDC.SelectObject(GetStockObject(WHITE_BRUSH));
        for (HGDIOBJ H : FHandles)
            EXPECT_TRUE(DeleteObject(H));
    }
    // Takes over the handle and selects it. A handle of 0, from a creation that failed, is
    // reported here and not by a puzzling picture later on.
    HGDIOBJ Select(HGDIOBJ H)
    {
        EXPECT_NE(H, 0u);
        FHandles.push_back(H);
        FDC.SelectObject(H);
        return H;
    }
    // Takes over the handle without selecting it, for brushes passed directly to FillRect and for
    // bitmaps that only go into a brush.
    HGDIOBJ Keep(HGDIOBJ H)
    {
        EXPECT_NE(H, 0u);
        FHandles.push_back(H);
        return H;
    }

private:
    TDeviceContext& FDC;
    std::vector<HGDIOBJ> FHandles;
};

const COLORREF Red = RGB(255, 0, 0);
const COLORREF Green = RGB(0, 255, 0);
const COLORREF Blue = RGB(0, 0, 255);

} // namespace

TEST(RasterDeviceContext, ReportsADisplay)
{
    TRasterDeviceContext DC(200, 100, 120);
    EXPECT_EQ(DC.GetDeviceCaps(TECHNOLOGY), DT_RASDISPLAY);
    EXPECT_EQ(DC.GetDeviceCaps(LOGPIXELSX), 120);
    EXPECT_EQ(DC.GetDeviceCaps(LOGPIXELSY), 120);
    EXPECT_EQ(DC.GetDeviceCaps(HORZRES), 200);
    EXPECT_EQ(DC.GetDeviceCaps(VERTRES), 100);
    // A display has no sheet of paper, so its physical size is 0, and the calls that start a
    // document or a page are refused.
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 0);
    EXPECT_EQ(DC.GetDeviceCaps(SIZEPALETTE), 0);
    EXPECT_FALSE(DC.StartDoc("x"));
    EXPECT_FALSE(DC.StartPage());
}

// A width of 0, a height of 100000 and a resolution of 0 each have to fail in the constructor.
TEST(RasterDeviceContext, RefusesImpossibleSizes)
{
    EXPECT_THROW(TRasterDeviceContext(0, 10), ERangeError);
    EXPECT_THROW(TRasterDeviceContext(10, 100000), ERangeError);
    EXPECT_THROW(TRasterDeviceContext(10, 10, 0), ERangeError);
}

TEST(RasterDeviceContext, TakeImageHandsOverTheDrawnPixelsWithoutACopy)
{
    TRasterDeviceContext DC(40, 30);
    const TRect Box{5, 5, 15, 12};
    DC.FillRect(Box, HBRUSH(GetStockObject(BLACK_BRUSH)));
    // Taken with constBits because bits would detach a shared image and so could return another
    // address. Equal addresses before and after show that the pixels were handed over.
    const uchar* Pixels = DC.Image().constBits();
    const QImage Taken = DC.TakeImage();
    EXPECT_EQ(Taken.constBits(), Pixels);
    EXPECT_EQ(Count(Taken, qRgb(0, 0, 0)), Box.Width() * Box.Height());
    EXPECT_TRUE(DC.Image().isNull());
    // The device goes on keeping its state and draws nowhere.
    EXPECT_TRUE(DC.FillRect(Box, HBRUSH(GetStockObject(WHITE_BRUSH))));
    DC.Clear(RGB(255, 255, 255));
    EXPECT_TRUE(DC.TextOut(1, 1, "x"));
    // The drawing calls above succeeded without reaching the image taken, which still holds its 10
    // * 7 = 70 black pixels.
    EXPECT_EQ(Count(Taken, qRgb(0, 0, 0)), Box.Width() * Box.Height());
}

TEST(RasterDeviceContext, FillRectExcludesRightAndBottom)
{
    TRasterDeviceContext DC(40, 40);
    TObjects Objects(DC);
    const HBRUSH Brush = Objects.Keep(CreateSolidBrush(Red));
    EXPECT_TRUE(DC.FillRect({10, 12, 20, 15}, Brush));
    EXPECT_EQ(Bounds(DC.Image(), [](QRgb P) { return P == qRgb(255, 0, 0); }), (TRect{10, 12, 20, 15}));
    // Columns 10 to 19 and rows 12 to 14: 10 * 3 = 30 pixels.
    EXPECT_EQ(Count(DC.Image(), qRgb(255, 0, 0)), 30);
    // Empty and inverted rectangles paint nothing; a stale brush is refused.
    DC.FillRect({5, 5, 5, 9}, Brush);
    // The earlier rectangle has no width and this one has its right edge left of its left edge;
    // the count must stay at 30.
    DC.FillRect({30, 30, 25, 35}, Brush);
    EXPECT_EQ(Count(DC.Image(), qRgb(255, 0, 0)), 30);
    EXPECT_FALSE(DC.FillRect({0, 0, 5, 5}, 0xFFFFFF));
}

struct TRectangleCase {
    unsigned Style;
    int Width;
    TRect Ink;   // every pixel the pen or brush touches
    int Inner;   // first row and column (from the box's left/top) filled by the brush
};

class RectanglePen : public ::testing::TestWithParam<TRectangleCase> {};

TEST_P(RectanglePen, CoversGdiPixels)
{
    const TRectangleCase C = GetParam();
    TRasterDeviceContext DC(60, 60);
    TObjects Objects(DC);
    Objects.Select(CreatePen(C.Style, C.Width, Blue));
    Objects.Select(CreateSolidBrush(Green));
    DC.Rectangle(10, 10, 30, 25);
    const QImage& I = DC.Image();
    EXPECT_EQ(InkBounds(I), C.Ink);
    // The pen is solid along the outer edge, the brush fills inside it.
    for (int X = C.Ink.Left; X < C.Ink.Right; ++X) {
        EXPECT_EQ(I.pixel(X, C.Ink.Top), Rgb(Blue)) << X;
        EXPECT_EQ(I.pixel(X, C.Ink.Bottom - 1), Rgb(Blue)) << X;
    }
    for (int Y = C.Ink.Top; Y < C.Ink.Bottom; ++Y) {
        EXPECT_EQ(I.pixel(C.Ink.Left, Y), Rgb(Blue)) << Y;
        EXPECT_EQ(I.pixel(C.Ink.Right - 1, Y), Rgb(Blue)) << Y;
    }
    // Row 17 and column 20 lie away from the corners, so these four probes meet one edge at a
    // time: the last pixel of the pen, then the first of the brush.
    EXPECT_EQ(I.pixel(10 + C.Inner - 1, 17), Rgb(Blue));
    EXPECT_EQ(I.pixel(10 + C.Inner, 17), Rgb(Green));
    EXPECT_EQ(I.pixel(20, 10 + C.Inner), Rgb(Green));
    EXPECT_EQ(I.pixel(20, 10 + C.Inner - 1), Rgb(Blue));
}

// The box is {10, 10, 30, 25}. A pen 3 wide is centred on its edge pixels and covers columns 9 to
// 11, so ink starts at 9 and the brush at 12, which is Inner 2. With PS_INSIDEFRAME the same pen
// covers 10 to 12 and the brush starts at 13, Inner 3. Width 0 draws like width 1.
INSTANTIATE_TEST_SUITE_P(Widths, RectanglePen,
                         ::testing::Values(TRectangleCase{PS_SOLID, 0, {10, 10, 30, 25}, 1},
                                           TRectangleCase{PS_SOLID, 1, {10, 10, 30, 25}, 1},
                                           TRectangleCase{PS_SOLID, 3, {9, 9, 31, 26}, 2},
                                           TRectangleCase{PS_INSIDEFRAME, 3, {10, 10, 30, 25}, 3}));

// The missing pen leaves its right and bottom edge unpainted: the box of 10 x 10 gets 9 * 9 = 81
// pixels of brush.
TEST(RasterDeviceContext, RectangleWithoutPenIsOnePixelSmaller)
{
    TRasterDeviceContext DC(40, 40);
    TObjects Objects(DC);
    DC.SelectObject(GetStockObject(NULL_PEN));
    Objects.Select(CreateSolidBrush(Green));
    DC.Rectangle(10, 10, 20, 20);
    EXPECT_EQ(InkBounds(DC.Image()), (TRect{10, 10, 19, 19}));
    EXPECT_EQ(Count(DC.Image(), Rgb(Green)), 81);
}

TEST(RasterDeviceContext, EllipseStaysInItsBoxAndIsSymmetric)
{
    TRasterDeviceContext DC(60, 60);
    TObjects Objects(DC);
    Objects.Select(CreatePen(PS_SOLID, 1, Blue));
    Objects.Select(CreateSolidBrush(Green));
    DC.Ellipse(10, 12, 31, 29);
    const QImage& I = DC.Image();
    EXPECT_EQ(InkBounds(I), (TRect{10, 12, 31, 29}));
    // Mirror images about both axes of the box.
    for (int Y = 12; Y < 29; ++Y)
        for (int X = 10; X < 31; ++X) {
            // The box covers columns 10 to 30 and rows 12 to 28. Both pairs add up to 40, so the
            // mirror of X is 40 - X and that of Y is 40 - Y.
            EXPECT_EQ(I.pixel(X, Y), I.pixel(10 + 30 - X, Y)) << X << "," << Y;
            EXPECT_EQ(I.pixel(X, Y), I.pixel(X, 12 + 28 - Y)) << X << "," << Y;
        }
    EXPECT_EQ(I.pixel(10, 12), White);
    EXPECT_EQ(I.pixel(20, 20), Rgb(Green));
    EXPECT_EQ(I.pixel(10, 20), Rgb(Blue));
    EXPECT_EQ(I.pixel(20, 12), Rgb(Blue));
}

// From 10 to 20 the pixels 10 to 19 are drawn, ten of them, and the position moves on to 20. The
// diagonal is drawn in both directions, because the pixel left out depends on the direction.
TEST(RasterDeviceContext, LineToLeavesOutItsEndPoint)
{
    TRasterDeviceContext DC(40, 40);
    // Horizontal, vertical and diagonal lines, each drawn alone.
    struct TLine {
        TPoint From, To;
        int Pixels;
    } const Lines[] = {{{10, 10}, {20, 10}, 10}, {{10, 10}, {10, 25}, 15},
                       {{10, 10}, {20, 20}, 10}, {{20, 20}, {10, 10}, 10}};
    for (const TLine& L : Lines) {
        // Cleared for each line, so that the count belongs to that line alone.
        DC.Clear(RGB(255, 255, 255));
        DC.MoveToEx(L.From.X, L.From.Y);
        DC.LineTo(L.To.X, L.To.Y);
        EXPECT_EQ(DC.GetCurrentPosition(), L.To);
        const QImage& I = DC.Image();
        EXPECT_EQ(Count(I, qRgb(0, 0, 0)), L.Pixels);
        EXPECT_EQ(I.pixel(L.From.X, L.From.Y), qRgb(0, 0, 0));
        EXPECT_EQ(I.pixel(L.To.X, L.To.Y), White);
    }
}

TEST(RasterDeviceContext, PatternBrushIsAnchoredAtTheDeviceOrigin)
{
    TRasterDeviceContext DC(40, 40);
    TObjects Objects(DC);
    // Rows padded to 16 bits: 0 bits take the text colour, 1 bits the background.
    const std::uint8_t Rows[16] = {0x55, 0, 0xBB, 0, 0x66, 0, 0xDD, 0, 0x55, 0, 0xBB, 0, 0x66, 0, 0xDD, 0};
    const HBITMAP Bitmap = Objects.Keep(CreateBitmap(8, 8, 1, 1, Rows));
    const HBRUSH Brush = Objects.Keep(CreatePatternBrush(Bitmap));
    DC.SetTextColor(Red);
    DC.SetBkColor(Green);
    // The rectangle starts at (3, 5), not at a multiple of 8, so a pattern anchored at its corner
    // would come out shifted.
    DC.FillRect({3, 5, 19, 21}, Brush);
    const QImage& I = DC.Image();
    for (int Y = 5; Y < 21; ++Y)
        for (int X = 3; X < 19; ++X) {
            // Two bytes per row, of which the second is padding, and the leftmost pixel in the
            // highest bit: for (3, 5) that is bit 4 of Rows[10].
            const bool Background = (Rows[(Y % 8) * 2] >> (7 - X % 8)) & 1;
            ASSERT_EQ(I.pixel(X, Y), Background ? Rgb(Green) : Rgb(Red)) << X << "," << Y;
        }
    EXPECT_EQ(InkBounds(I), (TRect{3, 5, 19, 21}));
}

TEST(RasterDeviceContext, HatchGapsFollowTheBackgroundMode)
{
    TRasterDeviceContext DC(16, 16);
    TObjects Objects(DC);
    const HBRUSH Brush = Objects.Keep(CreateHatchBrush(HS_CROSS, Blue));
    DC.SetBkColor(Green);
    DC.SetBkMode(TRANSPARENT);
    DC.FillRect({0, 0, 16, 16}, Brush);
    const int Lines = Count(DC.Image(), Rgb(Blue));
    // A cross takes 8 + 7 = 15 pixels in a cell of 8 x 8, as the two lines share one. The area
    // holds four cells, so 60 pixels are blue and 196 are gaps.
    EXPECT_EQ(Lines, 2 * (8 + 7) * 2);
    EXPECT_EQ(Count(DC.Image(), White), 256 - Lines);
    DC.SetBkMode(OPAQUE);
    DC.FillRect({0, 0, 16, 16}, Brush);
    // The second fill goes over the first. Now the gaps are painted as well, so the 196 white
    // pixels have turned green.
    EXPECT_EQ(Count(DC.Image(), Rgb(Green)), 256 - Lines);
}

TEST(RasterDeviceContext, ClipRegionLimitsDrawing)
{
    TRasterDeviceContext DC(40, 40);
    TObjects Objects(DC);
    const HBRUSH Brush = Objects.Keep(CreateSolidBrush(Red));
    EXPECT_EQ(DC.IntersectClipRect(5, 5, 30, 30), SIMPLEREGION);
    // The second rectangle narrows the first and does not replace it: {5, 5, 30, 30} and {10, 0,
    // 40, 20} have {10, 5, 30, 20} in common.
    EXPECT_EQ(DC.IntersectClipRect(10, 0, 40, 20), SIMPLEREGION);
    TRect Box;
    DC.GetClipBox(Box);
    EXPECT_EQ(Box, (TRect{10, 5, 30, 20}));
    DC.FillRect({0, 0, 40, 40}, Brush);
    EXPECT_EQ(InkBounds(DC.Image()), (TRect{10, 5, 30, 20}));
    DC.RemoveClip();
    DC.GetClipBox(Box);
    EXPECT_EQ(Box, (TRect{0, 0, 40, 40}));
}

TEST(RasterDeviceContext, PolygonFillsByTheAlternateRule)
{
    TRasterDeviceContext DC(100, 100);
    TObjects Objects(DC);
    // Without a pen only the fill can colour the probed pixels.
    DC.SelectObject(GetStockObject(NULL_PEN));
    Objects.Select(CreateSolidBrush(Red));
    // A pentagram: its centre is enclosed twice and stays empty.
    const TPoint Star[] = {{50, 5}, {77, 90}, {5, 37}, {95, 37}, {23, 90}};
    EXPECT_TRUE(DC.Polygon(Star, 5));
    EXPECT_EQ(DC.Image().pixel(50, 50), White);
    // This pixel lies in the upper point of the star, which the outline encloses once. A single
    // point is no polygon and is refused below.
    EXPECT_EQ(DC.Image().pixel(50, 20), qRgb(255, 0, 0));
    EXPECT_FALSE(DC.Polygon(Star, 1));
}

TEST(RasterDeviceContext, PieRunsCounterclockwise)
{
    TRasterDeviceContext DC(100, 100);
    TObjects Objects(DC);
    Objects.Select(CreateSolidBrush(Red));
    // From the radial towards the right to the one upwards: the top right quarter.
    DC.Pie(10, 10, 91, 91, 100, 50, 50, 0);
    const QImage& I = DC.Image();
    EXPECT_EQ(I.pixel(70, 30), qRgb(255, 0, 0));
    EXPECT_EQ(I.pixel(30, 30), White);
    EXPECT_EQ(I.pixel(30, 70), White);
    EXPECT_EQ(I.pixel(70, 70), White);
    // The centre of the box is (50, 50). The quarter includes its two straight edges, so ink runs
    // over columns 50 to 90 and rows 10 to 50.
    EXPECT_EQ(InkBounds(I), (TRect{50, 10, 91, 51}));
}

TEST(RasterDeviceContext, AnisotropicMappingScalesAndMovesEverything)
{
    TRasterDeviceContext DC(100, 100);
    TObjects Objects(DC);
    const HBRUSH Brush = Objects.Keep(CreateSolidBrush(Red));
    // Returns the mode that was set before. The mode comes ahead of the extents, since GDI ignores
    // extents while the mode is MM_TEXT.
    EXPECT_EQ(DC.SetMapMode(MM_ANISOTROPIC), MM_TEXT);
    DC.SetWindowExtEx(100, 100);
    DC.SetViewportExtEx(200, 300);
    DC.SetViewportOrgEx(5, 7);
    DC.SetWindowOrgEx(10, 10);
    DC.FillRect({10, 10, 20, 20}, Brush);
    // The scale is 200 / 100 = 2 across and 300 / 100 = 3 down. Logical 10 to 20 becomes (10 - 10)
    // * 2 + 5 = 5 to 25 across, and 7 to 37 down.
    EXPECT_EQ(InkBounds(DC.Image()), (TRect{5, 7, 25, 37}));
    TPoint P[] = {{20, 30}};
    DC.LPtoDP(P, 1);
    // (20 - 10) * 2 + 5 = 25 and (30 - 10) * 3 + 7 = 67; DPtoLP then has to lead back to the same
    // point.
    EXPECT_EQ(P[0], (TPoint{25, 67}));
    DC.DPtoLP(P, 1);
    EXPECT_EQ(P[0], (TPoint{20, 30}));
    EXPECT_FALSE(DC.SetWindowExtEx(0, 1));
    // Back to MM_TEXT the extents are 1:1 again; the origins stay.
    DC.SetMapMode(MM_TEXT);
    P[0] = {20, 30};
    DC.LPtoDP(P, 1);
    // With the scale at 1 and both origins kept: 20 - 10 + 5 = 15 and 30 - 10 + 7 = 27.
    EXPECT_EQ(P[0], (TPoint{15, 27}));
}

TEST(RasterDeviceContext, SaveAndRestoreState)
{
    TRasterDeviceContext DC(50, 50);
    TObjects Objects(DC);
    const HPEN Pen = Objects.Keep(CreatePen(PS_SOLID, 1, Red));
    // SaveDC returns the number of the saved state, counted from 1. RestoreDC takes that number,
    // or a negative one counted back from the latest.
    EXPECT_EQ(DC.SaveDC(), 1);
    DC.SelectObject(Pen);
    DC.SetTextColor(Blue);
    DC.SetTextAlign(TA_RIGHT | TA_BASELINE);
    DC.MoveToEx(7, 8);
    DC.IntersectClipRect(0, 0, 10, 10);
    EXPECT_EQ(DC.SaveDC(), 2);
    DC.SetBkMode(TRANSPARENT);
    // Goes back to the second state only: the background mode returns to opaque, but the pen
    // selected before that save stays.
    EXPECT_TRUE(DC.RestoreDC(-1));
    EXPECT_EQ(DC.GetBkMode(), OPAQUE);
    EXPECT_EQ(DC.GetCurrentObject(OBJ_PEN), Pen);
    EXPECT_TRUE(DC.RestoreDC(1));
    EXPECT_EQ(DC.GetCurrentObject(OBJ_PEN), GetStockObject(BLACK_PEN));
    EXPECT_EQ(DC.GetTextColor(), RGB(0, 0, 0));
    EXPECT_EQ(DC.GetTextAlign(), 0u);
    EXPECT_EQ(DC.GetCurrentPosition(), (TPoint{0, 0}));
    TRect Box;
    DC.GetClipBox(Box);
    EXPECT_EQ(Box, (TRect{0, 0, 50, 50}));
    // Restoring state 1 used it up, so nothing is left to go back to. Zero names no state at all.
    EXPECT_FALSE(DC.RestoreDC(1));
    EXPECT_FALSE(DC.RestoreDC(-1));
    EXPECT_FALSE(DC.RestoreDC(0));
}

TEST(RasterDeviceContext, DeletedObjectStaysUsableWhileSelected)
{
    TRasterDeviceContext DC(20, 20);
    // This test works without the owner object, because it deletes the brush itself and the owner
    // would then report a failed deletion.
    const HBRUSH Brush = CreateSolidBrush(Red);
    const HGDIOBJ Previous = DC.SelectObject(Brush);
    EXPECT_EQ(Previous, GetStockObject(WHITE_BRUSH));
    EXPECT_TRUE(DeleteObject(Brush));
    EXPECT_FALSE(DeleteObject(Brush));
    DC.SelectObject(GetStockObject(NULL_PEN));
    DC.Rectangle(0, 0, 11, 11);
    // The deleted brush still paints. With the null pen the box of 11 x 11 loses a row and a
    // column, which leaves 10 * 10 = 100 pixels.
    EXPECT_EQ(Count(DC.Image(), qRgb(255, 0, 0)), 100);
    // A stale handle selects nothing and changes nothing.
    EXPECT_EQ(DC.SelectObject(Brush), 0u);
    // The device goes on reporting the old handle although it can no longer be selected.
    EXPECT_EQ(DC.GetCurrentObject(OBJ_BRUSH), Brush);
    DC.SelectObject(Previous);
    EXPECT_FALSE(DeleteObject(GetStockObject(WHITE_BRUSH)));
}

TEST(RasterDeviceContext, StretchDIBitsCopiesPixelsWithoutSmoothing)
{
    QImage Source(2, 2, QImage::Format_RGB32);
    Source.setPixel(0, 0, qRgb(255, 0, 0));
    Source.setPixel(1, 0, qRgb(0, 255, 0));
    Source.setPixel(0, 1, qRgb(0, 0, 255));
    Source.setPixel(1, 1, qRgb(0, 0, 0));
    TRasterDeviceContext DC(30, 30);
    // Each source pixel becomes a block of 5 x 5, so 25 pixels have exactly the red of the source
    // and the colours change between 14 and 15. Smoothing would blend them there. The result is
    // the number of source rows copied, as in GDI.
    EXPECT_EQ(DC.StretchDIBits(10, 10, 10, 10, 0, 0, 2, 2, Source), 2);
    const QImage& I = DC.Image();
    EXPECT_EQ(InkBounds(I), (TRect{10, 10, 20, 20}));
    EXPECT_EQ(Count(I, qRgb(255, 0, 0)), 25);
    EXPECT_EQ(I.pixel(14, 14), qRgb(255, 0, 0));
    EXPECT_EQ(I.pixel(15, 14), qRgb(0, 255, 0));
    EXPECT_EQ(I.pixel(14, 15), qRgb(0, 0, 255));
    // A source part outside the image is refused.
    EXPECT_EQ(DC.StretchDIBits(0, 0, 5, 5, 1, 1, 2, 2, Source), 0);
}

// --- text ---------------------------------------------------------------------------------

struct TAlignCase {
    unsigned Align;
    const char* Name;
};

class TextAlignment : public ::testing::TestWithParam<TAlignCase> {};

// "H" has a flat bottom on the baseline, so its ink shows where the reference point is.
TEST_P(TextAlignment, PlacesTheReferencePoint)
{
    // Draws the same word with left and baseline alignment on a second device, then works out from
    // extent and metrics by how much the ink must move for the alignment under test.
    const unsigned Align = GetParam().Align;
    TRasterDeviceContext Reference(300, 200);
    TRasterDeviceContext DC(300, 200);
    TObjects RefObjects(Reference);
    TObjects Objects(DC);
    RefObjects.Select(CreateFontIndirect(Font("Liberation Sans", -40)));
    Objects.Select(CreateFontIndirect(Font("Liberation Sans", -40)));
    Reference.SetBkMode(TRANSPARENT);
    DC.SetBkMode(TRANSPARENT);
    Reference.SetTextAlign(TA_LEFT | TA_BASELINE);
    Reference.TextOut(150, 100, "HH");
    const TRect RefInk = InkBounds(Reference.Image());
    EXPECT_EQ(RefInk.Bottom, 100);   // ink ends on the row above the baseline

    TEXTMETRICW M;
    ASSERT_TRUE(DC.GetTextMetrics(M));
    TSize Extent;
    ASSERT_TRUE(DC.GetTextExtentPoint32("HH", Extent));
    EXPECT_EQ(Extent.cy, M.tmHeight);

    int DX = 0;
    int DY = 0;
    // The left and baseline flags have no case, so their shift stays 0. Right alignment ends the
    // text at the point, so the ink moves left by the full width; centring moves it by half,
    // rounded down: 57 gives 28.
    switch (Align & TA_HORZ_MASK) {
    case TA_RIGHT: DX = -Extent.cx; break;
    case TA_CENTER: DX = -(Extent.cx / 2); break;
    }
    // With top alignment the point is the upper edge of the cell, so the baseline lies the ascent
    // below it. With bottom alignment it lies the descent above.
    switch (Align & TA_VERT_MASK) {
    case TA_TOP: DY = M.tmAscent; break;
    case TA_BOTTOM: DY = -M.tmDescent; break;
    }
    DC.SetTextAlign(Align);
    DC.TextOut(150, 100, "HH");
    const TRect Ink = InkBounds(DC.Image());
    EXPECT_EQ(Ink, (TRect{RefInk.Left + DX, RefInk.Top + DY, RefInk.Right + DX, RefInk.Bottom + DY}));
}

INSTANTIATE_TEST_SUITE_P(
    Flags, TextAlignment,
    ::testing::Values(TAlignCase{TA_LEFT | TA_TOP, "LeftTop"}, TAlignCase{TA_LEFT | TA_BASELINE, "LeftBaseline"},
                      TAlignCase{TA_LEFT | TA_BOTTOM, "LeftBottom"}, TAlignCase{TA_RIGHT | TA_TOP, "RightTop"},
                      TAlignCase{TA_RIGHT | TA_BASELINE, "RightBaseline"}, TAlignCase{TA_RIGHT | TA_BOTTOM, "RightBottom"},
                      TAlignCase{TA_CENTER | TA_TOP, "CenterTop"}, TAlignCase{TA_CENTER | TA_BASELINE, "CenterBaseline"},
                      TAlignCase{TA_CENTER | TA_BOTTOM, "CenterBottom"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

// Text is written into the image without QPainter where it can be; the pixels must be
// those QPainter draws for the same glyphs at the same positions.
struct TGlyphCase {
    const char* Name;
    const char* Face;
    int Height;
    int Weight;
    bool Italic;
    const char* Text;
};

class TextPixels : public ::testing::TestWithParam<TGlyphCase> {};

// Draws the same lines twice, once with the device's own text output and once with QPainter on a
// second device of the same size and clip region, and compares the whole images.
TEST_P(TextPixels, AreTheOnesQPainterDraws)
{
    const TGlyphCase& Case = GetParam();
    LOGFONTW Log = Font(Case.Face, Case.Height);
    Log.lfWeight = Case.Weight;
    Log.lfItalic = Case.Italic;
    const QString Text = QString::fromUtf8(Case.Text);
    constexpr COLORREF Color = RGB(20, 90, 200);
    const TRect Cut{40, 0, 260, 400};     // through glyphs, for ETO_CLIPPED
    const TRect Region{0, 30, 500, 380};  // the device's clip region

    TRasterDeviceContext DC(500, 400);
    TRasterDeviceContext Reference(500, 400);
    TObjects Objects(DC);
    TObjects RefObjects(Reference);
    Objects.Select(CreateFontIndirect(Log));
    RefObjects.Select(CreateFontIndirect(Log));
    DC.SetBkMode(TRANSPARENT);
    DC.SetTextColor(Color);
    DC.SetTextAlign(TA_LEFT | TA_BASELINE);
    DC.IntersectClipRect(Region.Left, Region.Top, Region.Right, Region.Bottom);
    Reference.IntersectClipRect(Region.Left, Region.Top, Region.Right, Region.Bottom);

    // The glyphs as the device places them: one per character at its advance.
    const QRawFont Raw = QRawFont::fromFont(DC.RealizedFont());
    QGlyphRun Run;
    Run.setRawFont(Raw);
    Run.setGlyphIndexes(Raw.glyphIndexesForString(Text));
    QList<QPointF> Positions;
    // Each glyph starts at the sum of the advances before it: advances of 7.5 and 6 give positions
    // 0, 7.5 and 13.5. The fractions are kept, and no kerning is asked for.
    double Advance = 0;
    for (const QPointF& Step : Raw.advancesForGlyphIndexes(Run.glyphIndexes(), QRawFont::SeparateAdvances)) {
        Positions << QPointF(Advance, 0);
        Advance += Step.x();
    }
    Run.setPositions(Positions);

    // Lines starting left of the image, inside it, cut by the clip region and by the
    // text's own rectangle.
    const int Step = std::max(8, Case.Height < 0 ? -Case.Height : Case.Height);
    // The third line is the one cut by the clip region, whose top is at 30: for a height of 13 its
    // baseline is 28 + 4 = 32, so the letters reach above the region.
    const TPoint Starts[] = {{-31, 40 + Step}, {3, 40 + 2 * Step}, {17, 28 + Step / 3}, {30, 40 + 3 * Step}};
    for (const TPoint& P : Starts)
        DC.TextOut(P.X, P.Y, Text);
    DC.ExtTextOut(5, 40 + 4 * Step, ETO_CLIPPED, &Cut, Text);
    Reference.PaintWith([&](QPainter& Painter) {
        Painter.setPen(QColor(Rgb(Color)));
        for (const TPoint& P : Starts)
            Painter.drawGlyphRun(QPointF(P.X, P.Y), Run);
        // IntersectClip keeps the clip region the painter already has; replacing it would let this
        // line show outside the region. It is set after the other lines, as only the last one is
        // cut by the rectangle.
        Painter.setClipRect(QRect(Cut.Left, Cut.Top, Cut.Width(), Cut.Height()), Qt::IntersectClip);
        Painter.drawGlyphRun(QPointF(5, 40 + 4 * Step), Run);
    });

    // Two empty images would be equal too, so this makes sure that text was drawn at all.
    EXPECT_GT(Count(DC.Image(), Rgb(Color)), 0);
    EXPECT_EQ(DC.Image(), Reference.Image());
}

INSTANTIATE_TEST_SUITE_P(
    Fonts, TextPixels,
    ::testing::Values(TGlyphCase{"Sans13", "Liberation Sans", -13, FW_NORMAL, false, "Order 12-3  Customer Main Street 21  Total 1,234.56"},
                      TGlyphCase{"SerifBold17", "Liberation Serif", -17, FW_BOLD, false, "Kiv \u00dcbersicht \u2014 \u00a3 \u20ac 9,876.50 fifl"},
                      TGlyphCase{"MonoItalic40", "Liberation Mono", -40, FW_NORMAL, true, "Wg@|{}"},
                      TGlyphCase{"Sans120", "Liberation Sans", -120, FW_NORMAL, false, "Ag"}),
    [](const auto& Info) { return std::string(Info.param.Name); });

TEST(RasterDeviceContext, TextCellAndLengthAgreeWithTheExtent)
{
    TRasterDeviceContext DC(600, 100);
    TObjects Objects(DC);
    Objects.Select(CreateFontIndirect(Font("Liberation Serif", -24)));
    DC.SetBkColor(Green);
    const QString Text = "Measured and drawn alike";
    TSize Extent;
    DC.GetTextExtentPoint32(Text, Extent);
    DC.TextOut(10, 20, Text);
    // The opaque background covers exactly the cell the extent describes ...
    EXPECT_EQ(Bounds(DC.Image(), [](QRgb P) { return P != White; }), Bounds(DC.Image(), [&](QRgb P) { return P == Rgb(Green); }));
    // With four numbers this is not the helper above, which takes an image and a condition. The
    // cell is expected at (10, 20) with the width and height of the extent.
    EXPECT_EQ(Bounds(DC.Image(), [](QRgb P) { return P != White; }), Bounds(10, 20, Extent.cx, Extent.cy));
    // ... and the glyphs end within a few pixels of its right edge.
    const TRect Ink = Bounds(DC.Image(), [](QRgb P) { return qGray(P) < 128; });
    EXPECT_LE(Ink.Right, 10 + Extent.cx);
    EXPECT_GE(Ink.Right, 10 + Extent.cx - 3);
}

TEST(RasterDeviceContext, UpdateCurrentPositionAdvancesByTheExtent)
{
    TRasterDeviceContext DC(300, 60);
    TObjects Objects(DC);
    Objects.Select(CreateFontIndirect(Font("Liberation Sans", -16)));
    TSize First;
    TSize Second;
    DC.GetTextExtentPoint32("Left ", First);
    DC.GetTextExtentPoint32("part", Second);
    DC.SetTextAlign(TA_UPDATECP);
    DC.MoveToEx(20, 10);
    // Under TA_UPDATECP the text starts at the current position and the coordinates passed are
    // ignored. These would lie outside the image of 300 x 60.
    DC.TextOut(999, 999, "Left ");
    EXPECT_EQ(DC.GetCurrentPosition(), (TPoint{20 + First.cx, 10}));
    DC.TextOut(0, 0, "part");
    EXPECT_EQ(DC.GetCurrentPosition(), (TPoint{20 + First.cx + Second.cx, 10}));
    // Right aligned, the same word drawn back from there lands on the same pixels.
    const QImage Before = DC.Image().copy();
    // Now the current position is the right edge of the text, and drawing moves it back by the
    // width of the word.
    DC.SetTextAlign(TA_UPDATECP | TA_RIGHT);
    DC.TextOut(0, 0, "part");
    EXPECT_EQ(DC.GetCurrentPosition(), (TPoint{20 + First.cx, 10}));
    EXPECT_EQ(DC.Image(), Before);
}

TEST(RasterDeviceContext, ExtTextOutFillsAndClipsItsRectangle)
{
    TRasterDeviceContext DC(200, 60);
    TObjects Objects(DC);
    Objects.Select(CreateFontIndirect(Font("Liberation Sans", -30)));
    DC.SetBkMode(TRANSPARENT);
    DC.SetBkColor(Green);
    const TRect Box{20, 10, 60, 30};
    // ETO_OPAQUE fills the rectangle even though the background mode is transparent, and
    // ETO_CLIPPED keeps the longer text inside it, so the ink is exactly the box.
    DC.ExtTextOut(20, 5, ETO_OPAQUE | ETO_CLIPPED, &Box, "Clipped text");
    EXPECT_EQ(InkBounds(DC.Image()), Box);
    EXPECT_GT(Count(DC.Image(), qRgb(0, 0, 0)), 20);
    DC.Clear(RGB(255, 255, 255));
    // Without flags the rectangle has no effect: nothing is filled, and the text runs on past its
    // right edge at 60.
    DC.ExtTextOut(20, 5, 0, &Box, "Clipped text");
    EXPECT_GT(InkBounds(DC.Image()).Right, 100);
}

TEST(RasterDeviceContext, EscapementTurnsTextAboutItsReferencePoint)
{
    TRasterDeviceContext DC(200, 200);
    TObjects Objects(DC);
    Objects.Select(CreateFontIndirect(Font("Liberation Sans", -20, 900)));
    DC.SetBkMode(TRANSPARENT);
    DC.SetTextAlign(TA_BASELINE);
    TSize Extent;
    DC.GetTextExtentPoint32("HHHH", Extent);
    DC.TextOut(100, 150, "HHHH");
    // Turned a quarter counterclockwise, the text runs upwards from the reference point
    // with its baseline on the column there.
    const TRect Ink = InkBounds(DC.Image());
    EXPECT_EQ(Ink.Right, 100);
    // The text now runs from row 150 upwards by its extent. The 3 pixels allow for the empty space
    // beside the outer letters.
    EXPECT_NEAR(Ink.Top, 150 - Extent.cx, 3);
    EXPECT_LE(Ink.Bottom, 150);
    EXPECT_GE(Ink.Bottom, 147);
}

TEST(RasterDeviceContext, TextMetricsScaleLinearlyWithResolution)
{
    TRasterDeviceContext Screen(10, 10, 96);
    TRasterDeviceContext Printer(10, 10, 600);
    TObjects ScreenObjects(Screen);
    TObjects PrinterObjects(Printer);
    // Ten points at each resolution, as the page file's fonts are realised.
    ScreenObjects.Select(CreateFontIndirect(Font("Liberation Sans", -(10 * 96 + 36) / 72)));
    // Adding half of 72 before dividing rounds to the nearest: (960 + 36) / 72 gives 13 and (6000
    // + 36) / 72 gives 83. The minus sign asks for character heights.
    PrinterObjects.Select(CreateFontIndirect(Font("Liberation Sans", -(10 * 600 + 36) / 72)));
    const QString Text = "A long line of report text, measured at two resolutions 0123456789";
    TSize Small;
    TSize Large;
    Screen.GetTextExtentPoint32(Text, Small);
    Printer.GetTextExtentPoint32(Text, Large);
    const double Ratio = 600.0 / 96.0;
    // The font heights round to 13 and 83 pixels: the extents follow those heights.
    EXPECT_NEAR(Large.cx, Small.cx * 83.0 / 13.0, Large.cx * 0.01);
    // The resolutions differ by a factor of 6.25 but the rounded heights by 83 / 13 = 6.38, about
    // 2 percent more, hence the wider tolerance here.
    EXPECT_NEAR(Large.cx, Small.cx * Ratio, Large.cx * 0.03);
    TEXTMETRICW S;
    TEXTMETRICW L;
    Screen.GetTextMetrics(S);
    Printer.GetTextMetrics(L);
    // Each metric is rounded to whole pixels, at 96 pixels per inch by up to half a pixel.
    const double Slack = 0.5 * 83.0 / 13.0 + 0.5;
    EXPECT_NEAR(L.tmHeight, S.tmHeight * 83.0 / 13.0, Slack);
    EXPECT_NEAR(L.tmAscent, S.tmAscent * 83.0 / 13.0, Slack);
    EXPECT_NEAR(L.tmAveCharWidth, S.tmAveCharWidth * 83.0 / 13.0, Slack);
    EXPECT_EQ(S.tmHeight, S.tmAscent + S.tmDescent);
    // The internal leading is what the cell has beyond the character height of 13 that was asked
    // for.
    EXPECT_EQ(S.tmInternalLeading, S.tmHeight - 13);
    EXPECT_GT(S.tmMaxCharWidth, S.tmAveCharWidth);
}

TEST(RasterDeviceContext, PositiveFontHeightIsTheCellHeight)
{
    TRasterDeviceContext DC(10, 10);
    TObjects Objects(DC);
    Objects.Select(CreateFontIndirect(Font("Liberation Sans", 40)));
    TEXTMETRICW M;
    DC.GetTextMetrics(M);
    // The cell may miss 40 by a pixel through rounding. Leading above 0 shows that the letters
    // were made smaller than 40 to fit into it.
    EXPECT_NEAR(M.tmHeight, 40, 1);
    EXPECT_GT(M.tmInternalLeading, 0);
}

TEST(RasterDeviceContext, FontFollowsTheMapping)
{
    TRasterDeviceContext DC(10, 10);
    TObjects Objects(DC);
    Objects.Select(CreateFontIndirect(Font("Liberation Sans", -20)));
    TSize Natural;
    DC.GetTextExtentPoint32("Scaled", Natural);
    DC.SetMapMode(MM_ANISOTROPIC);
    DC.SetWindowExtEx(1, 1);
    DC.SetViewportExtEx(2, 2);
    // The mapping doubles the size, so a logical height of 20 becomes a font of 40 pixels. The
    // extent is given in logical units again and so stays as it was, to within the rounding.
    EXPECT_EQ(DC.RealizedFont().pixelSize(), 40);
    TSize Logical;
    DC.GetTextExtentPoint32("Scaled", Logical);
    EXPECT_NEAR(Logical.cx, Natural.cx, 1);
}

TEST(RasterDeviceContext, ExtremeCoordinatesNeitherHangNorCrash)
{
    TRasterDeviceContext DC(50, 50);
    TObjects Objects(DC);
    Objects.Select(CreateSolidBrush(Red));
    // The difference between these two limits does not fit into an int, so any width or height
    // worked out from them in that type would overflow.
    constexpr int Low = std::numeric_limits<int>::min();
    constexpr int High = std::numeric_limits<int>::max();
    // Runs once with a pen of one pixel and once with a wide one, so that both kinds of outline
    // meet the extreme coordinates.
    for (int Width : {1, 5}) {
        DC.SelectObject(Objects.Keep(CreatePen(PS_SOLID, Width, Blue)));
        DC.Ellipse(Low, Low, High, High);
        DC.Rectangle(Low, 10, High, 20);
        DC.RoundRect(-100000000, -5, 100000000, 30, 1000, 1000);
        DC.Pie(Low, Low, High, High, 0, 0, 10, 10);
        DC.MoveToEx(Low, 25);
        DC.LineTo(High, 25);
        DC.MoveToEx(-60000, -60000);
        DC.LineTo(60000, 60000);
        const TPoint Points[] = {{Low, Low}, {High, 0}, {0, High}};
        DC.Polygon(Points, 3);
        DC.Polyline(Points, 3);
    }
    // The shapes that cover the whole image have painted every pixel.
    EXPECT_EQ(Count(DC.Image(), White), 0);
    QImage Tiny(2, 2, QImage::Format_RGB32);
    Tiny.fill(Qt::green);
    DC.StretchDIBits(-100000000, -100000000, 200000000, 200000000, 0, 0, 2, 2, Tiny);
    // The four source pixels are stretched to 200 million pixels each way around the device, so
    // whatever part is visible has to be green.
    EXPECT_EQ(DC.Image().pixel(0, 0), qRgb(0, 255, 0));
    DC.SetMapMode(MM_ANISOTROPIC);
    DC.SetWindowExtEx(1, 1);
    // Logical 1 is now the largest int in device pixels, so the rectangle up to 3 lies beyond the
    // range. No pixels are checked after this; the calls only have to return.
    DC.SetViewportExtEx(High, High);
    DC.Rectangle(1, 1, 3, 3);
    DC.TextOut(0, 0, "Huge");
}

TEST(RasterDeviceContext, PenWidthFollowsTheMappingExceptWidthZero)
{
    // With a scale of 3 a pen of width 1 becomes 3 pixels and one of 2 becomes 6, while width 0
    // means a single pixel at any scale.
    for (auto [Width, Pixels] : {std::pair{0, 1}, {1, 3}, {2, 6}}) {
        TRasterDeviceContext DC(60, 60);
        TObjects Objects(DC);
        Objects.Select(CreatePen(PS_SOLID, Width, Blue));
        DC.SetMapMode(MM_ANISOTROPIC);
        DC.SetWindowExtEx(1, 1);
        DC.SetViewportExtEx(3, 3);
        DC.MoveToEx(2, 10);
        DC.LineTo(15, 10);
        // A horizontal line: its height in pixels is the pen's device width.
        EXPECT_EQ(InkBounds(DC.Image()).Height(), Pixels) << Width;
    }
}

TEST(RasterDeviceContext, PaintWithDrawsInLogicalUnits)
{
    TRasterDeviceContext DC(60, 60);
    DC.SetMapMode(MM_ANISOTROPIC);
    DC.SetWindowExtEx(1, 1);
    DC.SetViewportExtEx(2, 3);
    DC.SetViewportOrgEx(4, 5);
    // Comes after the mapping, since the clip rectangle is given in logical units: 0 to 10 becomes
    // 4 to 24 across, and 0 to 5 becomes 5 to 20 down.
    DC.IntersectClipRect(0, 0, 10, 5);
    DC.PaintWith([](QPainter& Painter) { Painter.fillRect(QRect(1, 1, 20, 20), Qt::red); });
    // (1, 1) lands on (6, 8); the clip (device 4..24 x 5..20) cuts the rest.
    EXPECT_EQ(InkBounds(DC.Image()), (TRect{6, 8, 24, 20}));
}

TEST(RasterDeviceContext, RoundRectStaysInItsBoxWithRoundedCorners)
{
    TRasterDeviceContext DC(60, 60);
    TObjects Objects(DC);
    Objects.Select(CreatePen(PS_SOLID, 1, Blue));
    Objects.Select(CreateSolidBrush(Green));
    DC.RoundRect(10, 10, 41, 31, 10, 10);
    const QImage& I = DC.Image();
    EXPECT_EQ(InkBounds(I), (TRect{10, 10, 41, 31}));
    // The right and bottom edges are excluded, so the corner pixels lie at 40 and 30. They stay
    // white, while the middle of each side below has the colour of the pen.
    for (TPoint Corner : {TPoint{10, 10}, TPoint{40, 10}, TPoint{10, 30}, TPoint{40, 30}})
        EXPECT_EQ(I.pixel(Corner.X, Corner.Y), White) << Corner.X << "," << Corner.Y;
    EXPECT_EQ(I.pixel(25, 10), Rgb(Blue));
    EXPECT_EQ(I.pixel(25, 30), Rgb(Blue));
    EXPECT_EQ(I.pixel(10, 20), Rgb(Blue));
    EXPECT_EQ(I.pixel(40, 20), Rgb(Blue));
    EXPECT_EQ(I.pixel(25, 20), Rgb(Green));
}

TEST(RasterDeviceContext, ArcDrawsOnlyItsPartOfTheOutline)
{
    TRasterDeviceContext DC(100, 100);
    TObjects Objects(DC);
    Objects.Select(CreateSolidBrush(Green));   // an arc is never filled
    // From the radial upwards to the one to the left: the top left quarter.
    DC.Arc(10, 10, 91, 91, 50, 0, 0, 50);
    const TRect Ink = InkBounds(DC.Image());
    EXPECT_EQ(Ink.Left, 10);
    EXPECT_EQ(Ink.Top, 10);
    // The quarter ends at the centre line, 50; the limit of 52 leaves room for the width of the
    // pen there.
    EXPECT_LE(Ink.Right, 52);
    EXPECT_LE(Ink.Bottom, 52);
    EXPECT_EQ(Count(DC.Image(), Rgb(Green)), 0);
}

TEST(RasterDeviceContext, UnderlineAndStrikeOutAreDrawn)
{
    auto InkOf = [](bool Underline, bool StrikeOut) {
        TRasterDeviceContext DC(200, 80);
        TObjects Objects(DC);
        LOGFONTW F = Font("Liberation Sans", -30);
        F.lfUnderline = Underline;
        F.lfStrikeOut = StrikeOut;
        Objects.Select(CreateFontIndirect(F));
        DC.SetTextAlign(TA_BASELINE);
        DC.TextOut(10, 50, "HH");
        // Returns a copy, because the image belongs to the device, which ends with this call.
        return DC.Image().copy();
    };
    const QImage Plain = InkOf(false, false);
    // The letters stand on the baseline at 50, so their last row is 49. Ink further down, as the
    // next check wants it, can only come from the underline.
    EXPECT_EQ(InkBounds(Plain).Bottom, 50);
    EXPECT_GT(InkBounds(InkOf(true, false)).Bottom, 50);
    // Striking out adds ink across the middle of the letters, between the stems.
    const QImage Struck = InkOf(false, true);
    EXPECT_GT(Count(Struck, qRgb(0, 0, 0)), Count(Plain, qRgb(0, 0, 0)));
}
