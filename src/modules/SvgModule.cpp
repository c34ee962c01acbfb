// The module kivreport-svg.so: SVG pictures and the SVG paint device, through Qt SVG.

#include "kiv/platform/graphics/SvgApi.h"
#include "kiv/platform/rtl/LibraryModule.h"

#include <QPainter>
#include <QSvgGenerator>
#include <QSvgRenderer>

namespace {

void Render(const QByteArray& Data, QPainter& Painter, const QRectF& Target)
{
    // The renderer lives for this one call, so Data is parsed anew each time.
    QSvgRenderer Renderer(Data);
    Renderer.render(&Painter, Target);
}

std::unique_ptr<QPaintDevice> Generator(QIODevice& Output, const QSize& Size, int Resolution)
{
    auto Svg = std::make_unique<QSvgGenerator>();
    // The generator does not own Output, which must outlive the returned device.
    Svg->setOutputDevice(&Output);
    Svg->setSize(Size);
    // With the view box as large as Size, drawing coordinates map to it one to one.
    Svg->setViewBox(QRect(QPoint(0, 0), Size));
    Svg->setResolution(Resolution);
    return Svg;
}

constexpr kiv::TSvgApi Api{&Render, &Generator};

} // namespace

KIV_MODULE_ENTRY
{
    return &Api;
}
