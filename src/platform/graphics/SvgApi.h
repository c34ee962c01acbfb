#pragma once

// Drawing SVG pictures and the SVG paint device, which the module kivreport-svg.so holds,
// so that the library loads Qt's SVG library only when a page shows an SVG picture or
// is exported as SVG.

#include <QByteArray>

#include <memory>

class QIODevice;
class QPaintDevice;
class QPainter;
class QRectF;
class QSize;

namespace kiv {

struct TSvgApi {
    /// Draws the SVG document Data into Target on Painter; a document that cannot be
    /// read draws nothing.
    void (*Render)(const QByteArray& Data, QPainter& Painter, const QRectF& Target);
    /// A paint device that writes to Output, when painting on it ends, an SVG document
    /// of Size pixels (its view box the same) at Resolution pixels per inch.
    std::unique_ptr<QPaintDevice> (*Generator)(QIODevice& Output, const QSize& Size, int Resolution);
};

} // namespace kiv
