#pragma once

// A small picture whose placement and orientation show in four pixel probes.

#include <QBuffer>
#include <QByteArray>
#include <QImage>

namespace kiv::test {

inline constexpr QRgb QuarterRed = 0xFFFF0000, QuarterGreen = 0xFF00FF00, QuarterBlue = 0xFF0000FF,
                      QuarterYellow = 0xFFFFFF00;

/// A 20 x 10 picture of four coloured quarters (red, green above blue, yellow) as a
/// file of the Qt image format named.
inline QByteArray QuarterPicture(const char* Format)
{
    QImage Image(20, 10, QImage::Format_RGB32);
    for (int Y = 0; Y < 10; ++Y)
        for (int X = 0; X < 20; ++X)
            Image.setPixel(X, Y, Y < 5 ? (X < 10 ? QuarterRed : QuarterGreen) : (X < 10 ? QuarterBlue : QuarterYellow));
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    Image.save(&Buffer, Format);
    return Bytes;
}

/// The same picture as an SVG drawing of 20 x 10 units.
inline QByteArray QuarterSvg()
{
    return "<svg xmlns='http://www.w3.org/2000/svg' width='20' height='10' viewBox='0 0 20 10'>"
           "<rect x='0' y='0' width='10' height='5' fill='#ff0000'/>"
           "<rect x='10' y='0' width='10' height='5' fill='#00ff00'/>"
           "<rect x='0' y='5' width='10' height='5' fill='#0000ff'/>"
           "<rect x='10' y='5' width='10' height='5' fill='#ffff00'/></svg>";
}

} // namespace kiv::test
