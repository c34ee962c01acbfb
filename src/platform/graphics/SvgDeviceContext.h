#pragma once

#include "kiv/platform/graphics/PainterDeviceContext.h"

#include <QBuffer>
#include <QByteArray>

#include <memory>

class QPaintDevice;

namespace kiv {

/// A device context that draws as SVG: shapes as paths in their pens and brushes, text
/// that Qt lays out (rich text) as text elements, the device's own glyph runs as
/// outlines. Pattern and hatch brushes do not fill. It reports itself as a display of
/// the size and resolution it is given and draws antialiased, as a vector format is
/// shown.
class TSvgDeviceContext : public TPainterDeviceContext {
public:
    /// A surface of Width x Height pixels at the given resolution (PixelsPerInchY 0
    /// means the same as X); the SVG's user units are those pixels.
    TSvgDeviceContext(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY = 0);
    ~TSvgDeviceContext() override;

    /// Ends drawing and answers the elements drawn, without the enclosing <svg>
    /// element, to be placed into a document of the same user units. The device draws
    /// nothing afterwards.
    QByteArray TakeElements();

private:
    QByteArray FSvg;
    QBuffer FBuffer;
    std::unique_ptr<QPaintDevice> FGenerator;
};

} // namespace kiv
