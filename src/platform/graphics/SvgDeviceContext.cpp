/*
 * Draws into an in-memory SVG document through a paint device that the SVG module supplies, then
 * hands out the drawn elements without their root. The constructor starts painting at once, and
 * TakeElements has to end it before the text in FSvg is complete enough to cut.
 */
#include "kiv/platform/graphics/SvgDeviceContext.h"

#include "kiv/platform/graphics/SvgApi.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/LibraryModule.h"

#include <QPaintDevice>
#include <QRegularExpression>

namespace kiv {

TSvgDeviceContext::TSvgDeviceContext(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY)
    : TPainterDeviceContext(TDeviceCaps::Display(Width, Height, PixelsPerInchX,
                                                 PixelsPerInchY ? PixelsPerInchY : PixelsPerInchX),
                            false),
      FBuffer(&FSvg)
{
    // Only a negative PixelsPerInchY is refused, since 0 stands for the X value.
    if (Width < 1 || Height < 1 || PixelsPerInchX < 1 || PixelsPerInchY < 0)
        throw ERangeError(QStringLiteral("An SVG surface of %1 x %2 pixels at %3 pixels per inch cannot be drawn")
                              .arg(Width)
                              .arg(Height)
                              .arg(PixelsPerInchX));
    FGenerator = LibraryModule<TSvgApi>("svg", "The SVG export").Generator(FBuffer, {Width, Height}, PixelsPerInchX);
    BeginPaint(FGenerator.get());
}

TSvgDeviceContext::~TSvgDeviceContext()
{
    // The base destructor runs after FGenerator, FBuffer and FSvg are gone, so painting has to end
    // here.
    EndPaint();
}

QByteArray TSvgDeviceContext::TakeElements()
{
    // The generator writes its document when painting ends.
    EndPaint();
    const qsizetype Open = FSvg.indexOf("<svg");
    const qsizetype Body = Open < 0 ? -1 : FSvg.indexOf('>', Open);
    const qsizetype Close = FSvg.lastIndexOf("</svg>");
    // A start tag ending at 14 and a closing tag at 19 leave the 4 bytes from 15 to 18; a tag not
    // found gives -1 and raises.
    if (Body < 0 || Close < Body)
        throw EInvalidOperation(QStringLiteral("The SVG generator wrote no document"));
    QString Elements = QString::fromUtf8(FSvg.mid(Body + 1, Close - Body - 1));
    FSvg.clear();
    // The generator's own title and description would name every drawing in the
    // document that takes it ("Qt SVG Document").
    static const QRegularExpression Labels(QStringLiteral("<(title|desc)>[^<]*</\\1>\\n?"));
    Elements.remove(Labels);
    return Elements.toUtf8();
}

} // namespace kiv
