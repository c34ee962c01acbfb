/*
 * Renders single drawing elements twice, once through the SVG filter and Qt's SVG renderer and
 * once by playback onto a raster device, and compares how much is dark in the same area. Each
 * element is recorded alone in a new page file, so a difference can be put down to that element.
 * Counting dark pixels instead of comparing images tolerates differences in antialiasing, while
 * the area around the element pins down its place and size.
 */
#include "kiv/export/ZelSvgFilter.h"

#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include <functional>
#include <memory>

using namespace kiv;

namespace {

// The dark pixels of an area of the image.
int DarkPixels(const QImage& Image, const TRect& Area)
{
    // One byte per pixel makes the test for dark a single comparison; a pixel on an antialiased
    // edge counts only if it is darker than middle grey.
    const QImage Grey = Image.convertToFormat(QImage::Format_Grayscale8);
    int Dark = 0;
    // The area is cut to the image, since reading a scan line outside it is not allowed. Right and
    // bottom are excluded, so an area from 90 to 100 covers 10 columns.
    for (int Y = std::max(0, Area.Top); Y < std::min(Grey.height(), Area.Bottom); ++Y)
        for (int X = std::max(0, Area.Left); X < std::min(Grey.width(), Area.Right); ++X)
            Dark += Grey.constScanLine(Y)[X] < 128;
    return Dark;
}

// Area has to enclose all that Record draws, because dark pixels outside it fail the test. Code 39
// at (100, 100) with size 380 by 60 ends at (480, 160) and gets the area 90, 90 to 500, 170.
struct TElement {
    const char* Name;
    TRect Area; // where it draws, with a margin
    std::function<void(TZelZelFile&)> Record;
};

} // namespace

// The records the SVG draws through the drawing layer's routines: each comes out where
// and as large as playback draws it on the page's image.
TEST(ZelSvgFilter, BarcodesCheckBoxesShadesPolygonsAndShapesLookAsPlaybackDrawsThem)
{
    const TElement Elements[] = {
        {"Code 39", {90, 90, 500, 170},
         [](TZelZelFile& F) { F.Print3of9Barcode(100, 100, 380, 60, 2, 5, false, false, QStringLiteral("*KIV*")); }},
        {"Code 39 in inches, vertical", {590, 90, 680, 500},
         [](TZelZelFile& F) { F.Print3of9Barcode(600, 100, 60, 380, 20, 50, true, true, QStringLiteral("*AB*")); }},
        {"Interleaved 2 of 5", {90, 190, 500, 270},
         [](TZelZelFile& F) { F.Print2of5Barcode(100, 200, 380, 60, 3, 7, false, false, QStringLiteral("012345")); }},
        {"check mark", {90, 290, 150, 350},
         [](TZelZelFile& F) { F.DrawCheckBox({100, 300, 140, 340}, zcsCheck, 0, 4); }},
        {"cross", {190, 290, 250, 350},
         [](TZelZelFile& F) { F.DrawCheckBox({200, 300, 240, 340}, zcsCross, 0, 4); }},
        {"shade", {290, 290, 450, 350},
         [](TZelZelFile& F) {
             // Replaces the black brush that the loop sets before it calls Record.
             F.SetBrush({0x00FFFFFF, 0});
             F.ShadeRect({300, 300, 440, 340}, spDark);
         }},
        {"polygon", {90, 390, 260, 560},
         [](TZelZelFile& F) { F.PolyDrawType(ptPolygon, {{100, 550}, {250, 550}, {175, 400}}); }},
        {"polyline", {290, 390, 460, 560},
         [](TZelZelFile& F) { F.PolyDrawType(ptPolyLine, {{300, 550}, {375, 400}, {450, 550}}); }},
        {"pie", {90, 590, 260, 760},
         [](TZelZelFile& F) { F.DrawShapeType(dtPie, 100, 600, 250, 750, 250, 675, 175, 600); }},
        {"arc", {290, 590, 460, 760},
         [](TZelZelFile& F) { F.DrawShapeType(dtArc, 300, 600, 450, 750, 450, 675, 300, 675); }},
    };
    for (const TElement& Element : Elements) {
        SCOPED_TRACE(Element.Name);
        TZelZelFile File;
        File.SetPixelsPerInchX(100);
        File.SetPixelsPerInchY(100);
        File.BeginDoc();
        // Set before Record so that elements which bring no pen or brush of their own are drawn in
        // black.
        File.SetPen({0, 0, 3, 0});
        File.SetBrush({0, 0});
        Element.Record(File);
        File.EndDoc();

        TZelSvgFilter Filter;
        // Takes the filter off the global list; GenerateToStream does not need it there.
        Filter.SetActive(false);
        TMemoryStream Svg;
        Filter.GenerateToStream(File, Svg, 1);
        QSvgRenderer Renderer(Svg.Bytes());
        ASSERT_TRUE(Renderer.isValid());
        // Rendering at the size of the view box makes one SVG unit one pixel, so the areas given
        // in page pixels fit both images.
        const QSize Size = Renderer.viewBox().size();
        QImage Drawn(Size, QImage::Format_RGB32);
        Drawn.fill(Qt::white);
        QPainter Painter(&Drawn);
        Renderer.render(&Painter, QRectF(QPointF(0, 0), Size));
        Painter.end();

        TRasterDeviceContext Played(Size.width(), Size.height(), 100);
        ASSERT_TRUE(File.PlayPage(Played, 1).Complete);
        const int Expected = DarkPixels(Played.Image(), Element.Area);
        // Guards against an empty comparison: if playback drew nothing, an SVG that drew nothing
        // would match it.
        ASSERT_GT(Expected, 100);
        // Antialiased edges and the renderer's own rounding make a few per cent.
        EXPECT_NEAR(DarkPixels(Drawn, Element.Area), Expected, Expected * 0.15);
        // Equal counts for the whole image and the area mean that nothing dark lies outside the
        // area.
        EXPECT_EQ(DarkPixels(Drawn, {0, 0, Size.width(), Size.height()}), DarkPixels(Drawn, Element.Area));
    }
}
