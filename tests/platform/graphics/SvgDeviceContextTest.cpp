#include "kiv/platform/graphics/SvgDeviceContext.h"

#include "kiv/platform/graphics/GdiObjects.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

using namespace kiv;

// The elements go into another document of the same user units: they hold no document
// of their own, nor the generator's title, and draw where the device was told to.
TEST(SvgDeviceContext, AnswersTheElementsDrawnInPixelsOfTheSurface)
{
    TSvgDeviceContext DC(200, 100, 100);
    EXPECT_EQ(DC.GetDeviceCaps(LOGPIXELSX), 100);
    DC.SelectObject(GetStockObject(BLACK_BRUSH));
    DC.Rectangle(20, 10, 60, 50);
    const QByteArray Elements = DC.TakeElements();
    for (const char* Absent : {"<svg", "</svg>", "<title>", "<desc>", "<?xml"})
        EXPECT_FALSE(Elements.contains(Absent)) << Absent;

    const QByteArray Document = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"200\" height=\"100\" "
                                "viewBox=\"0 0 200 100\">" + Elements + "</svg>";
    QSvgRenderer Renderer(Document);
    ASSERT_TRUE(Renderer.isValid());
    QImage Image(200, 100, QImage::Format_RGB32);
    Image.fill(Qt::white);
    QPainter Painter(&Image);
    Renderer.render(&Painter);
    Painter.end();
    EXPECT_EQ(qGray(Image.pixel(40, 30)), 0);
    EXPECT_EQ(qGray(Image.pixel(70, 30)), 255);
    EXPECT_EQ(qGray(Image.pixel(15, 30)), 255);
}
