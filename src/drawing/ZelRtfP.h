#pragma once

#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/Geometry.h"

#include <QByteArrayView>

#include <memory>
#include <vector>

class QTextDocument;

namespace kiv {

class TDeviceContext;
class TStream;

/// Lays out a piece of rich text (RTF, or plain text) into a rectangle, measures how
/// many characters fit from a position, and draws a character range onto a device.
///
/// The document is laid out in twips with unhinted design metrics, and the width of the
/// layout is OutRect's width converted to twips at PixelsPerInchX: a range measured at
/// one resolution breaks its lines at the same places wherever it is drawn, because the
/// drawing only scales that one layout. Lines (and table rows) are never split: a range
/// holds whole lines.
///
/// Character positions are those of the document model: a paragraph end counts one
/// character, a table adds one at its start and one at its end.
class TZelRtfDraw {
public:
    TZelRtfDraw();
    ~TZelRtfDraw();
    TZelRtfDraw(const TZelRtfDraw&) = delete;
    TZelRtfDraw& operator=(const TZelRtfDraw&) = delete;

    /// Back to the loaded-nothing state: position 0, no device, no text, resolutions 0,
    /// range -1..-1, nothing measured, SetDefaultFont false.
    void Reset();
    /// Loads the whole stream from its start: RTF when it begins with "{\rtf", else text
    /// (UTF-8 or Windows-1252) in the default font. Broken RTF raises EReadError.
    void LoadFromStream(TStream& Stream);
    void LoadFromBytes(QByteArrayView Bytes);

    /// Characters, from max(Position, RangeStart), that fit in OutRect (measured when 0);
    /// writing 0 makes the next read measure again.
    int PrintCount();
    void SetPrintCount(int Value) { FPrintCount = Value; }
    /// Height in pixels at PixelsPerInchY of those characters, at most OutRect's height
    /// minus 1 (measured when 0).
    int Height();
    int TextLength() const { return FTextLength; }
    /// First character not yet printed; a write drops the measurement.
    int Position() const { return FPosition; }
    void SetPosition(int Value);
    int RangeStart() const { return FRangeStart; }
    void SetRangeStart(int Value) { FRangeStart = Value; }
    /// End of the range (excluded); -1 is the end of the text.
    int RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(int Value) { FRangeEnd = Value; }
    /// Rectangle to fill, in pixels at PixelsPerInchX / PixelsPerInchY.
    const TRect& OutRect() const { return FOutRect; }
    void SetOutRect(const TRect& Value) { FOutRect = Value; }
    /// Where Print draws OutRect's layout, in the device's logical units; an empty
    /// rectangle (the default) draws at OutRect itself.
    const TRect& DrawRect() const { return FDrawRect; }
    void SetDrawRect(const TRect& Value) { FDrawRect = Value; }
    TDeviceContext* Handle() const { return FHandle; }
    void SetHandle(TDeviceContext* Value) { FHandle = Value; }
    int PixelsPerInchX() const { return FPixelsPerInchX; }
    void SetPixelsPerInchX(int Value) { FPixelsPerInchX = Value; }
    int PixelsPerInchY() const { return FPixelsPerInchY; }
    void SetPixelsPerInchY(int Value) { FPixelsPerInchY = Value; }
    /// The default font: the face of text that names none, the font of plain text, and
    /// with SetDefaultFont all of the document's unset character attributes.
    const TFont& Font() const { return FFont; }
    void SetFont(const TFont& Value) { FFont.Assign(&Value); }
    bool SetDefaultFont() const { return FSetDefaultFont; }
    void SetSetDefaultFont(bool Value) { FSetDefaultFont = Value; }
    /// When set, a first line taller than OutRect is still counted, so that a text on
    /// a fresh page always advances.
    bool FitFirstLine() const { return FFitFirstLine; }
    void SetFitFirstLine(bool Value) { FFitFirstLine = Value; }

    /// Draws the range onto Handle and moves Position past what it drew: the range's
    /// lines that start before RangeEnd (or, without an end, that fit in OutRect with
    /// 5000 twips to spare). Nothing happens without a device or at the end of the text.
    void Print();

    /// Rect (pixels at PixelsPerInchX/Y) in twips: right and bottom are included.
    TRect ScaleRect(const TRect& Rect) const;

    /// The document model, laid out at the width of the last measurement or drawing.
    const QTextDocument& Document() const { return *FDocument; }

private:
    struct TLine {
        int Start;     // first character
        double Top;    // twips from the top of the document
        double Bottom;
        int Block;     // number of the block the line belongs to
        int Index;     // the line in its block; -1 for a table row
    };
    struct TSpan {
        std::size_t First = 0; // index of the first line
        std::size_t End = 0;   // one past the last line
        int StartPos = 0;
        int EndPos = 0;
    };

    void Load(QByteArrayView Bytes);
    void SetCountHeight();
    /// Lays the document out at OutRect's width and lists its lines.
    void LayOut();
    /// The lines from the range's start that fit in MaxHeight twips (all of them up to
    /// the range's end when MaxHeight is negative).
    TSpan Fit(double MaxHeight);
    int StartPos() const;
    int EndLimit() const;

    std::unique_ptr<QTextDocument> FDocument;
    std::vector<TLine> FLines;
    int FLaidOutWidth = -1;
    int FPosition = 0;
    TRect FOutRect;
    TRect FDrawRect;
    TDeviceContext* FHandle = nullptr;
    int FTextLength = 0;
    int FPixelsPerInchX = 0;
    int FPixelsPerInchY = 0;
    int FRangeStart = -1;
    int FRangeEnd = -1;
    int FPrintCount = 0;
    int FHeight = 0;
    TFont FFont;
    bool FSetDefaultFont = false;
    bool FFitFirstLine = false;
};

} // namespace kiv
