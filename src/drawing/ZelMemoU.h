#pragma once

#include "kiv/drawing/ZelWordWrap.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/Geometry.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>
#include <vector>

namespace kiv {

class TZelCanvas;
class TZelTextMeasurer;

enum TZelMemoAlignment : std::uint8_t { maLeft, maCenter, maRight, maJustify };

/// A block of text laid out for printing: decoded from a stream, wrapped to a width in
/// a font at a resolution, optionally without blank lines, each line cut at its tabs
/// into parts on half-inch stops, and drawn by ranges of lines on the recording canvas,
/// left aligned, centred, right aligned or justified. Text labels own one each and
/// print a block over several pages by moving the range.
///
/// The layout is transient: UpdateMemo (and Print, which calls it) rebuilds lines, line
/// height and paragraph ends from the stream and the current settings.
class TZelMemo {
public:
    /// Screen resolution, one inch wide, left aligned, 100 % line pitch, all lines.
    TZelMemo();
    virtual ~TZelMemo();
    TZelMemo(const TZelMemo&) = delete;
    TZelMemo& operator=(const TZelMemo&) = delete;

    /// The parts of the line last parsed.
    const std::vector<TZelTabStringPos>& Parts() const { return FParts; }
    /// First and last line to print; -1 means from the first, to the last.
    int RangeBegin() const { return FRangeBegin; }
    void SetRangeBegin(int Value) { FRangeBegin = Value; }
    int RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(int Value) { FRangeEnd = Value; }
    /// Resolution of every length; raises ERangeError unless positive.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value);
    /// The text font; its point size counts, at PixelsPerInch.
    const TFont& Font() const { return FFont; }
    /// Takes a copy of the font.
    virtual void SetFont(const TFont& Value);
    /// Line width in pixels.
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    /// Line pitch in percent of the font's character-cell height.
    int WrapHeightPercent() const { return FWrapHeightPercent; }
    void SetWrapHeightPercent(int Value) { FWrapHeightPercent = Value; }
    /// False prints only the first wrapped line.
    bool WrapText() const { return FWrapText; }
    void SetWrapText(bool Value) { FWrapText = Value; }
    /// With maJustify, justifies the very last line of the memo too.
    bool JustifyLastLine() const { return FJustifyLastLine; }
    void SetJustifyLastLine(bool Value) { FJustifyLastLine = Value; }
    /// The wrapped lines (all of them, even when MemoLines is cut to 1).
    const QStringList& MemoStrings() const { return FMemoStrings; }
    /// The number of lines to print.
    int MemoLines() const { return FMemoLines; }
    /// The text to lay out: Unicode with a byte-order mark, else UTF-8 when valid, else
    /// Windows-1252.
    TMemoryStream& MemoStream() { return FMemoStream; }
    /// Replaces the text with the whole of Value, read from its start.
    void SetMemoStream(TStream& Value);
    TZelMemoAlignment MemoAlignment() const { return FMemoAlignment; }
    void SetMemoAlignment(TZelMemoAlignment Value) { FMemoAlignment = Value; }
    /// Line pitch in pixels.
    int LineHeight() const { return FLineHeight; }
    void SetLineHeight(int Value) { FLineHeight = Value; }
    /// LineHeight x the number of lines in the range.
    int PrintHeight() const;
    /// Draws parts as plain text, for text-only printer drivers (no justification).
    bool TextDriverCompatibility() const { return FTextDriverCompatibility; }
    void SetTextDriverCompatibility(bool Value) { FTextDriverCompatibility = Value; }
    /// Drops every empty wrapped line.
    bool SuppressBlankLines() const { return FSuppressBlankLines; }
    void SetSuppressBlankLines(bool Value) { FSuppressBlankLines = Value; }
    /// Drops the empty lines at the start and at the end.
    bool SuppressWhiteSpace() const { return FSuppressWhiteSpace; }
    void SetSuppressWhiteSpace(bool Value) { FSuppressWhiteSpace = Value; }
    /// Extent of the line last parsed: Pos + Width of its last part, 0 without parts.
    int TextLen() const { return FTextLen; }

    /// Measures with Measurer from now on instead of the device's text metrics.
    void SetMeasurer(std::unique_ptr<TZelTextMeasurer> Measurer);

    /// Lays the text out: fills MemoStrings, MemoLines and LineHeight. The wrapping is
    /// kept and reused while text, font, resolution and width stay the same.
    void UpdateMemo();
    /// Splits one line at its tabs into Parts and sets TextLen.
    void ParseString(const QString& S);
    void ClearParts();
    /// Whether line Spot is stretched to the full width: with maJustify, every line but
    /// the last of a paragraph, and the memo's last line only with JustifyLastLine.
    bool IsJustified(int Spot) const;
    /// Lays the text out again and draws the lines of the range, the first at (X, Y).
    void Print(TZelCanvas& ZelCanvas, int X, int Y);
    /// Draws line Spot, whose text is Text, in Rect.
    void PrintLine(TZelCanvas& ZelCanvas, const QString& Text, const TRect& Rect, int Spot);

private:
    struct TWrapCache;

    TZelTextMeasurer& Measurer();
    /// The text wrapped at the current settings.
    const TZelWrappedText& Wrapped(TZelTextMeasurer& Measure);
    /// The first and last line of the range within the memo's lines.
    int RangeFirst() const;
    int RangeLast() const;
    /// Removes the wrapped lines marked Dropped, keeping the paragraph ends in step.
    void RemoveLines(QStringList& Lines, const std::vector<bool>& Dropped);

    int FPixelsPerInch;
    TFont FFont;
    int FWidth;
    int FWrapHeightPercent = 100;
    bool FWrapText = true;
    bool FJustifyLastLine = false;
    std::vector<int> FCarriageReturnList; // wrapped lines that end a paragraph
    QStringList FMemoStrings;
    int FMemoLines = 0;
    TMemoryStream FMemoStream;
    TZelMemoAlignment FMemoAlignment = maLeft;
    int FLineHeight = 10;
    std::vector<TZelTabStringPos> FParts;
    int FRangeBegin = -1;
    int FRangeEnd = -1;
    int FTextLen = 0;
    bool FTextDriverCompatibility = false;
    bool FSuppressBlankLines = false;
    bool FSuppressWhiteSpace = false;
    std::unique_ptr<TZelTextMeasurer> FMeasurer; // made on first use
    // A label lays the same text out when it measures and again when it prints, on
    // every page a long block continues on.
    std::unique_ptr<TWrapCache> FWrapCache;
};

} // namespace kiv
