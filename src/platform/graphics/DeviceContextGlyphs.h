#pragma once

#include <QRawFont>
#include <QColor>
#include <array>
#include <unordered_map>
#include <vector>

class QGlyphRun;
class QImage;
class QPoint;
class QRect;

namespace kiv {

/// The glyphs of one font as the raster device draws them without antialiasing, kept as
/// runs of set pixels so that text can be written straight into an image. QPainter
/// pays for a glyph-cache lookup, a sub-pixel position and a span blend per glyph; a
/// page of text spends most of its time there.
///
/// Each glyph is rendered once by QPainter itself at every sub-pixel offset (1/64 of a
/// pixel, the resolution of Qt's glyph positions), so the pixels are Qt's own. A glyph
/// that comes out with partial coverage (a colour or antialiased glyph) cannot be
/// drawn this way; the caller then draws the run through QPainter.
class TGlyphMasks {
public:
    explicit TGlyphMasks(const QRawFont& Font);

    /// Draws Run, a run of this font, with its origin at Origin (device pixels) into
    /// Image (32 bits per pixel) in Color, inside Clip, as QPainter::drawGlyphRun would.
    /// Answers false and draws nothing when the run cannot be drawn exactly this way.
    bool Draw(QImage& Image, const QRect& Clip, const QPoint& Origin, const QGlyphRun& Run, QRgb Color);

private:
    static constexpr int FractionBits = 6;
    static constexpr int Fractions = 1 << FractionBits;

    struct TSpan {
        int Y;       ///< row relative to the baseline
        int X;       ///< first pixel relative to the integer glyph position
        int Length;
    };
    using TMask = std::vector<TSpan>;

    /// Every rendering of a glyph; most sub-pixel offsets share one mask.
    struct TGlyph {
        bool Exact = true;
        std::array<std::uint8_t, Fractions> MaskOfFraction{};
        std::vector<TMask> Masks;
    };

    const TGlyph& Glyph(quint32 Index);
    TGlyph Render(quint32 Index) const;

    QRawFont FFont;
    std::unordered_map<quint32, TGlyph> FGlyphs;
};

} // namespace kiv
