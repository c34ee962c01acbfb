#include "kiv/platform/graphics/DeviceContextGlyphs.h"

#include <QGlyphRun>
#include <QImage>
#include <QPainter>
#include <QVarLengthArray>
#include <algorithm>
#include <cmath>

namespace kiv {

namespace {

// Glyphs larger than this are few on a page; they are left to QPainter rather than
// rendered 64 times.
constexpr int MaxGlyphSide = 256;
// Qt keeps glyph positions in 26.6 fixed point; far beyond any page they overflow.
constexpr double PositionLimit = 1 << 24;
// Free pixels around each rendering, so that a glyph reaching past its bounding box
// is noticed instead of cut.
constexpr int Margin = 4;

bool IsOpaque32(QImage::Format Format)
{
    return Format == QImage::Format_RGB32 || Format == QImage::Format_ARGB32
           || Format == QImage::Format_ARGB32_Premultiplied;
}

} // namespace

TGlyphMasks::TGlyphMasks(const QRawFont& Font) : FFont(Font) {}

const TGlyphMasks::TGlyph& TGlyphMasks::Glyph(quint32 Index)
{
    auto It = FGlyphs.find(Index);
    if (It == FGlyphs.end())
        It = FGlyphs.emplace(Index, Render(Index)).first;
    return It->second;
}

TGlyphMasks::TGlyph TGlyphMasks::Render(quint32 Index) const
{
    TGlyph Result;
    const QRectF Bounds = FFont.boundingRect(Index);
    if (Bounds.width() > MaxGlyphSide || Bounds.height() > MaxGlyphSide) {
        Result.Exact = false;
        return Result;
    }
    // One cell per sub-pixel offset, side by side, all drawn by one glyph run in black
    // on white with the device's rendering settings.
    const int OriginX = Margin - int(std::floor(Bounds.left()));
    const int OriginY = Margin - int(std::floor(Bounds.top()));
    const int CellWidth = int(std::ceil(Bounds.width())) + 2 * Margin + 1;
    const int CellHeight = int(std::ceil(Bounds.height())) + 2 * Margin + 1;
    QImage Cells(CellWidth * Fractions, CellHeight, QImage::Format_RGB32);
    Cells.fill(Qt::white);
    QList<quint32> Indexes(Fractions, Index);
    QList<QPointF> Positions;
    Positions.reserve(Fractions);
    for (int F = 0; F < Fractions; ++F)
        Positions << QPointF(F * CellWidth + OriginX + F / double(Fractions), OriginY);
    QGlyphRun Run;
    Run.setRawFont(FFont);
    Run.setGlyphIndexes(Indexes);
    Run.setPositions(Positions);
    {
        QPainter Painter(&Cells);
        Painter.setRenderHint(QPainter::Antialiasing, false);
        Painter.setRenderHint(QPainter::TextAntialiasing, false);
        Painter.setPen(Qt::black);
        Painter.drawGlyphRun(QPointF(0, 0), Run);
    }

    constexpr QRgb Ink = 0xFF000000;
    constexpr QRgb Paper = 0xFFFFFFFF;
    for (int F = 0; F < Fractions && Result.Exact; ++F) {
        const int CellLeft = F * CellWidth;
        TMask Mask;
        for (int Y = 0; Y < CellHeight && Result.Exact; ++Y) {
            const auto* Row = reinterpret_cast<const QRgb*>(Cells.constScanLine(Y)) + CellLeft;
            for (int X = 0; X < CellWidth; ++X) {
                if (Row[X] == Paper)
                    continue;
                const bool AtEdge = X == 0 || Y == 0 || X == CellWidth - 1 || Y == CellHeight - 1;
                if (Row[X] != Ink || AtEdge) {
                    Result.Exact = false;
                    break;
                }
                const int Start = X;
                while (X + 1 < CellWidth && Row[X + 1] == Ink)
                    ++X;
                Mask.push_back({Y - OriginY, Start - OriginX, X - Start + 1});
            }
        }
        const auto Same = std::find_if(Result.Masks.begin(), Result.Masks.end(), [&](const TMask& Known) {
            return std::equal(Known.begin(), Known.end(), Mask.begin(), Mask.end(), [](const TSpan& A, const TSpan& B) {
                return A.Y == B.Y && A.X == B.X && A.Length == B.Length;
            });
        });
        if (Same == Result.Masks.end()) {
            Result.MaskOfFraction[F] = std::uint8_t(Result.Masks.size());
            Result.Masks.push_back(std::move(Mask));
        } else {
            Result.MaskOfFraction[F] = std::uint8_t(Same - Result.Masks.begin());
        }
    }
    if (!Result.Exact)
        Result.Masks.clear();
    return Result;
}

bool TGlyphMasks::Draw(QImage& Image, const QRect& Clip, const QPoint& Origin, const QGlyphRun& Run, QRgb Color)
{
    if (!IsOpaque32(Image.format()) || Run.rawFont() != FFont)
        return false;
    const QList<quint32> Indexes = Run.glyphIndexes();
    const QList<QPointF> Positions = Run.positions();
    if (Indexes.size() != Positions.size())
        return false;
    // Western text uses a few hundred glyphs of a font; text in a large script may use
    // thousands, whose renderings are dropped now and then rather than all kept. Only
    // here, before the run's glyphs are looked up.
    constexpr std::size_t MaxGlyphs = 4096;
    if (FGlyphs.size() + std::size_t(Indexes.size()) > MaxGlyphs)
        FGlyphs.clear();

    // Placed as QPainter places them: the position truncated to 1/64 pixel selects the
    // integer pixel and the sub-pixel rendering; the baseline must be a whole pixel.
    struct TPlaced {
        const TMask* Mask;
        int X;
        int Y;
    };
    QVarLengthArray<TPlaced, 128> Placed;
    for (qsizetype I = 0; I < Indexes.size(); ++I) {
        const double X = Origin.x() + Positions[I].x();
        const double Y = Origin.y() + Positions[I].y();
        if (!(std::abs(X) < PositionLimit && std::abs(Y) < PositionLimit) || Y != std::trunc(Y))
            return false;
        const TGlyph& G = Glyph(Indexes[I]);
        if (!G.Exact)
            return false;
        const int Fixed = int(X * Fractions);
        Placed.append({&G.Masks[G.MaskOfFraction[Fixed & (Fractions - 1)]], Fixed >> FractionBits, int(Y)});
    }

    const QRect Area = Clip & Image.rect();
    if (Area.isEmpty())
        return true;
    const int Left = Area.x();
    const int Right = Area.x() + Area.width();
    const int Top = Area.y();
    const int Bottom = Area.y() + Area.height();
    const QRgb Pixel = 0xFF000000 | Color;
    uchar* Bits = Image.bits();
    const qsizetype Stride = Image.bytesPerLine();
    for (const TPlaced& Glyph : Placed) {
        for (const TSpan& Span : *Glyph.Mask) {
            const int Y = Glyph.Y + Span.Y;
            if (Y < Top || Y >= Bottom)
                continue;
            const int From = std::max(Glyph.X + Span.X, Left);
            const int To = std::min(Glyph.X + Span.X + Span.Length, Right);
            if (From < To) {
                auto* Row = reinterpret_cast<QRgb*>(Bits + Y * Stride);
                std::fill(Row + From, Row + To, Pixel);
            }
        }
    }
    return true;
}

} // namespace kiv
