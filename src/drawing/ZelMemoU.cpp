/*
 * Lays out a memo's text and prints a range of its lines. Print runs UpdateMemo, which wraps the
 * stream's text or reuses the cached wrapping, drops blank lines and sets line count and pitch.
 * PrintLine then cuts each line into tab parts with ParseString and places them by alignment. Line
 * count, pitch and paragraph ends are shared state from the last UpdateMemo, so PrintHeight and
 * IsJustified reflect a changed setting only after it has run again.
 */
#include "kiv/drawing/ZelMemoU.h"

#include "kiv/drawing/ZelTextMeasurer.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <algorithm>
#include <cstdlib>

namespace kiv {

// The last wrapping with copies of the inputs it was made from. The text is compared by content
// because MemoStream lets callers change it in place. Blank-line suppression and line pitch are no
// part of the key, as UpdateMemo applies them afterwards.
struct TZelMemo::TWrapCache {
    bool Valid = false;
    QByteArray Bytes;
    TFont Font;
    int PixelsPerInch = 0;
    int Width = 0;
    TZelWrappedText Wrapped;

    bool Matches(QByteArrayView Text, const TFont& F, int Ppi, int W) const
    {
        return Valid && Ppi == PixelsPerInch && W == Width && F == Font && Text == QByteArrayView(Bytes);
    }
};

// FWidth reads FPixelsPerInch, which therefore has to stay declared before it.
TZelMemo::TZelMemo()
    : FPixelsPerInch(Screen().PixelsPerInch()), FWidth(FPixelsPerInch), FWrapCache(std::make_unique<TWrapCache>())
{
}

// Defined here because the unique_ptr can destroy TWrapCache only where that type is complete.
TZelMemo::~TZelMemo() = default;

void TZelMemo::SetPixelsPerInch(int Value)
{
    if (Value <= 0)
        throw ERangeError(QStringLiteral("A memo needs a positive resolution, not %1").arg(Value));
    // Width is in pixels and is not rescaled, so a caller who changes the resolution has to set it
    // anew.
    FPixelsPerInch = Value;
}

void TZelMemo::SetFont(const TFont& Value)
{
    FFont.Assign(&Value);
}

void TZelMemo::SetMemoStream(TStream& Value)
{
    // Clearing the memo's own stream would lose the text before it could be copied.
    if (&Value == &FMemoStream)
        return;
    FMemoStream.Clear();
    FMemoStream.CopyFrom(Value, 0);
}

void TZelMemo::SetMeasurer(std::unique_ptr<TZelTextMeasurer> Measurer)
{
    FMeasurer = std::move(Measurer);
    // The cache key does not include the measurer, so a wrapping made with the old one has to be
    // discarded here.
    FWrapCache->Valid = false;
}

TZelTextMeasurer& TZelMemo::Measurer()
{
    if (!FMeasurer)
        FMeasurer = std::make_unique<TZelDeviceTextMeasurer>();
    // Set on every call, since changes of font or resolution do not reach the measurer by
    // themselves.
    FMeasurer->SetFont(FFont, FPixelsPerInch);
    return *FMeasurer;
}

int TZelMemo::RangeFirst() const
{
    return std::max(FRangeBegin, 0);
}

int TZelMemo::RangeLast() const
{
    // With 10 lines, an end of -1 or 12 gives 9. Without lines the result is -1, which makes the
    // range empty.
    return FRangeEnd < 0 || FRangeEnd >= FMemoLines ? FMemoLines - 1 : FRangeEnd;
}

int TZelMemo::PrintHeight() const
{
    // A range that starts beyond its end prints nothing and takes no room.
    return FLineHeight * std::max(RangeLast() - RangeFirst() + 1, 0);
}

void TZelMemo::UpdateMemo()
{
    FMemoStrings.clear();
    FMemoLines = 0;
    TZelTextMeasurer& Measure = Measurer();
    // A cell height of 20 pixels at 120 percent gives a pitch of 24.
    FLineHeight = MulDiv(std::abs(Measure.CellHeight()), FWrapHeightPercent, 100);

    const TZelWrappedText& Wrap = Wrapped(Measure);
    // A copy, because RemoveLines moves strings out of the list and the cached wrapping has to
    // stay whole for the next call.
    QStringList Lines = Wrap.Lines;
    FCarriageReturnList = Wrap.ParagraphEnds;

    const qsizetype Count = Lines.size();
    std::vector<bool> Dropped(Count, false);
    if (FSuppressBlankLines) {
        for (qsizetype I = 0; I < Count; ++I)
            Dropped[I] = Lines[I].isEmpty();
    } else if (FSuppressWhiteSpace) {
        for (qsizetype I = 0; I < Count && Lines[I].isEmpty(); ++I)
            Dropped[I] = true;
        // Stops at a line already dropped, so a memo of blank lines only is not walked twice.
        // Blank lines between text stay: of "", "a", "", "b", "" only the first and last go.
        for (qsizetype I = Count - 1; I >= 0 && !Dropped[I] && Lines[I].isEmpty(); --I)
            Dropped[I] = true;
    }
    RemoveLines(Lines, Dropped);

    FMemoLines = int(Lines.size());
    if (FMemoLines > 0 && !FWrapText)
        FMemoLines = 1;
    FMemoStrings = std::move(Lines);
}

const TZelWrappedText& TZelMemo::Wrapped(TZelTextMeasurer& Measure)
{
    TWrapCache& Cache = *FWrapCache;
    const QByteArrayView Bytes(FMemoStream.Memory(), FMemoStream.Size());
    if (!Cache.Matches(Bytes, FFont, FPixelsPerInch, FWidth)) {
        // Invalid until every field is stored, so an exception while wrapping cannot leave a mixed
        // entry that later matches.
        Cache.Valid = false;
        Cache.Wrapped = ZelWrapText(Measure, DecodeText(Bytes), FWidth, FPixelsPerInch / 2);
        Cache.Bytes = Bytes.toByteArray();
        Cache.Font.Assign(&FFont);
        Cache.PixelsPerInch = FPixelsPerInch;
        Cache.Width = FWidth;
        Cache.Valid = true;
    }
    return Cache.Wrapped;
}

void TZelMemo::RemoveLines(QStringList& Lines, const std::vector<bool>& Dropped)
{
    // A paragraph end on a dropped line goes with it; the ends after a dropped line
    // move up by one.
    QStringList Kept;
    std::vector<int> Ends;
    // One pass is enough because the ends are in ascending order; the result stays ascending, as
    // the binary search in IsJustified needs.
    auto End = FCarriageReturnList.begin();
    for (qsizetype I = 0; I < Lines.size(); ++I) {
        const bool IsEnd = End != FCarriageReturnList.end() && *End == I;
        if (IsEnd)
            ++End;
        if (Dropped[I])
            continue;
        if (IsEnd)
            Ends.push_back(int(Kept.size()));
        Kept << std::move(Lines[I]);
    }
    Lines = std::move(Kept);
    FCarriageReturnList = std::move(Ends);
}

void TZelMemo::ClearParts()
{
    FParts.clear();
}

void TZelMemo::ParseString(const QString& S)
{
    ClearParts();
    // The tab stops have to be the half inch that Wrapped uses, or a line could come out wider
    // than it was wrapped.
    FTextLen = ZelTabLayout(Measurer(), S, FPixelsPerInch / 2, &FParts);
}

bool TZelMemo::IsJustified(int Spot) const
{
    if (FMemoAlignment != maJustify)
        return false;
    // Tested before the paragraph ends, since the last line may be one and JustifyLastLine has to
    // win.
    if (Spot == FMemoLines - 1)
        return FJustifyLastLine;
    return !std::binary_search(FCarriageReturnList.begin(), FCarriageReturnList.end(), Spot);
}

void TZelMemo::Print(TZelCanvas& ZelCanvas, int X, int Y)
{
    UpdateMemo();
    ZelCanvas.SetFont(FFont);
    if (FMemoLines <= 0)
        return;
    const int First = RangeFirst();
    const int Last = RangeLast();
    for (int Spot = First; Spot <= Last; ++Spot)
        PrintLine(ZelCanvas, FMemoStrings[Spot], Bounds(X, Y + (Spot - First) * FLineHeight, FWidth, FLineHeight),
                  Spot);
}

void TZelMemo::PrintLine(TZelCanvas& ZelCanvas, const QString& Text, const TRect& Rect, int Spot)
{
    const bool Justify = IsJustified(Spot);
    ZelCanvas.SetFont(FFont);
    // The alignment decides what X means below: the centre, right edge or left edge of a part.
    ZelCanvas.SetTextAlign(FMemoAlignment == maCenter ? TA_CENTER : FMemoAlignment == maRight ? TA_RIGHT : TA_LEFT);
    ParseString(Text);
    for (std::size_t I = 0; I < FParts.size(); ++I) {
        const TZelTabStringPos& Part = FParts[I];
        // The reference point of the part and its own rectangle, for the alignment of
        // the line as a whole within Width.
        TRect PartRect = Rect;
        int X;
        switch (FMemoAlignment) {
        case maCenter:
            // Shifts the whole line by half the free width. A single part 200 wide in a width of
            // 600 is centred at 100 + 200 = 300.
            X = Rect.Left + Part.Pos + Part.Width / 2 + (FWidth - FTextLen) / 2;
            PartRect.Right = X + Part.Width / 2;
            break;
        case maRight:
            // The free width goes in front of the line, so the last part ends at the right edge.
            X = Rect.Left + Part.Pos + Part.Width + FWidth - FTextLen;
            PartRect.Right = X;
            break;
        default:
            X = Rect.Left + Part.Pos;
            PartRect.Right = X + Part.Width;
            break;
        }
        // In a justified line only the last part gets the full line rectangle; earlier parts keep
        // their own, so they stay on their tab stops.
        if (FTextDriverCompatibility)
            ZelCanvas.Textout(X, Rect.Top, Part.Text);
        else if (Justify && I + 1 == FParts.size())
            ZelCanvas.TextJustify(Rect, X, Rect.Top, Part.Text, false, Rect);
        else
            ZelCanvas.TextJustify(PartRect, X, Rect.Top, Part.Text, true, Rect);
    }
}

} // namespace kiv
