#include "kiv/drawing/ZelRtfP.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/graphics/RtfReader.h"
#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QAbstractTextDocumentLayout>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextLayout>
#include <QTextTable>

#include <algorithm>
#include <cstring>

namespace kiv {

namespace {

constexpr int TwipsPerInch = 1440;
constexpr int TwipsPerPoint = 20;
// Drawing a range without an end takes what fits plus this much.
constexpr int DrawingAllowanceTwips = 5000;
// Far less than any line, enough to keep the neighbouring rows off a row's clip.
constexpr double ClipInsetTwips = 0.5;

QTextCharFormat FormatOfFont(const TFont& Font)
{
    QTextCharFormat Format;
    Format.setFontFamilies({Font.Name()});
    Format.setProperty(QTextFormat::FontPixelSize, std::max(1, Font.Size()) * TwipsPerPoint);
    const TFontStyles Style = Font.Style();
    Format.setFontWeight(Style.Contains(fsBold) ? QFont::Bold : QFont::Normal);
    Format.setFontItalic(Style.Contains(fsItalic));
    Format.setFontUnderline(Style.Contains(fsUnderline));
    Format.setFontStrikeOut(Style.Contains(fsStrikeOut));
    Format.setFontHintingPreference(QFont::PreferNoHinting);
    Format.setFontKerning(false);
    const std::uint32_t Rgb = ColorToRGB(Font.Color());
    Format.setForeground(QColor(int(Rgb & 0xFF), int((Rgb >> 8) & 0xFF), int((Rgb >> 16) & 0xFF)));
    return Format;
}

/// Text held as UTF-16: with a byte-order mark, or the stream form of a string value
/// (little-endian without one, so its second byte is 0, which 8-bit text never has
/// there).
bool HoldsUtf16(QByteArrayView Bytes, QString& Text)
{
    int Bom = 0;
    const TTextEncoding Encoding = DetectTextEncoding(Bytes, Bom);
    if (Encoding == teUtf16LE || Encoding == teUtf16BE) {
        Text = DecodeText(Bytes);
        return true;
    }
    if (Bytes.size() < 2 || Bytes[0] == 0 || Bytes[1] != 0)
        return false;
    Text.resize(Bytes.size() / 2);
    std::memcpy(Text.data(), Bytes.data(), std::size_t(Text.size()) * 2);
    if (Bytes.size() % 2)
        Text.append(QChar::ReplacementCharacter);
    return true;
}

/// RTF held in a QString as the bytes the reader takes: characters beyond ASCII
/// become \uN with an ASCII fallback.
QByteArray RtfBytesOf(const QString& Text)
{
    QByteArray Bytes;
    Bytes.reserve(Text.size());
    for (const QChar C : Text) {
        if (C.unicode() < 0x80)
            Bytes.append(char(C.unicode()));
        else
            Bytes += "\\u" + QByteArray::number(qint16(C.unicode())) + '?';
    }
    return Bytes;
}

} // namespace

TZelRtfDraw::TZelRtfDraw() : FDocument(std::make_unique<QTextDocument>()) { Reset(); }

TZelRtfDraw::~TZelRtfDraw() = default;

void TZelRtfDraw::Reset()
{
    FPosition = 0;
    FHandle = nullptr;
    FTextLength = 0;
    FDocument->clear();
    FLines.clear();
    FLaidOutWidth = -1;
    FPixelsPerInchX = FPixelsPerInchY = 0;
    FRangeStart = FRangeEnd = -1;
    FPrintCount = 0;
    FHeight = 0;
    FSetDefaultFont = false;
    FFitFirstLine = false;
}

void TZelRtfDraw::LoadFromStream(TStream& Stream)
{
    Stream.SetPosition(0);
    Load(Stream.ReadBytes(Stream.Size()));
}

void TZelRtfDraw::LoadFromBytes(QByteArrayView Bytes) { Load(Bytes); }

void TZelRtfDraw::Load(QByteArrayView Bytes)
{
    FLines.clear();
    FLaidOutWidth = -1;
    FHeight = FPrintCount = 0;
    FTextLength = 0;
    const QTextCharFormat Default = FormatOfFont(FFont);
    QString Text;
    const bool Wide = HoldsUtf16(Bytes, Text);
    if (Wide ? TRtfReader::IsRtf(Text.left(16).toLatin1()) : TRtfReader::IsRtf(Bytes)) {
        TRtfReader(*FDocument, Default, FSetDefaultFont).Read(Wide ? QByteArrayView(RtfBytesOf(Text)) : Bytes);
    } else {
        if (!Wide)
            Text = DecodeText(Bytes);
        FDocument->clear();
        FDocument->setDocumentMargin(0);
        FDocument->setUseDesignMetrics(true);
        Text.replace(QLatin1String("\r\n"), QLatin1String("\n"));
        Text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QTextCursor(FDocument.get()).insertText(Text, Default);
    }
    FTextLength = FDocument->characterCount() - 1;
}

void TZelRtfDraw::SetPosition(int Value)
{
    FPosition = Value;
    FPrintCount = 0;
    FHeight = 0;
}

int TZelRtfDraw::PrintCount()
{
    if (FPrintCount == 0)
        SetCountHeight();
    return FPrintCount;
}

int TZelRtfDraw::Height()
{
    if (FHeight == 0)
        SetCountHeight();
    return FHeight;
}

TRect TZelRtfDraw::ScaleRect(const TRect& Rect) const
{
    // The rectangle's right and bottom pixels count as covered, as the layout needs.
    TRect R;
    R.Left = MulDiv(Rect.Left, TwipsPerInch, FPixelsPerInchX);
    R.Top = MulDiv(Rect.Top, TwipsPerInch, FPixelsPerInchY);
    R.Right = R.Left + MulDiv(Rect.Right - Rect.Left + 1, TwipsPerInch, FPixelsPerInchX) - 1;
    R.Bottom = R.Top + MulDiv(Rect.Bottom - Rect.Top + 1, TwipsPerInch, FPixelsPerInchY) - 1;
    return R;
}

int TZelRtfDraw::StartPos() const { return std::max(FPosition, FRangeStart); }

int TZelRtfDraw::EndLimit() const { return FRangeEnd >= 0 ? std::min(FRangeEnd, FTextLength) : FTextLength; }

void TZelRtfDraw::LayOut()
{
    const TRect Twips = ScaleRect(FOutRect);
    const int Width = std::max(1, Twips.Right - Twips.Left + 1);
    if (Width == FLaidOutWidth)
        return;
    FLaidOutWidth = Width;
    FDocument->setTextWidth(Width);
    QAbstractTextDocumentLayout* Layout = FDocument->documentLayout();
    Layout->documentSize(); // lays out the whole document
    FLines.clear();
    // One line per line of a paragraph; a table row is one line of its own, so that
    // no range cuts a row apart.
    QTextTable* RowTable = nullptr;
    int Row = -1;
    for (QTextBlock Block = FDocument->begin(); Block.isValid(); Block = Block.next()) {
        const QTextLayout* Lines = Block.layout();
        if (!Lines)
            continue;
        const QRectF Rect = Layout->blockBoundingRect(Block);
        QTextCursor At(Block);
        QTextTable* Table = At.currentTable();
        const int CellRow = Table ? Table->cellAt(Block.position()).row() : -1;
        for (int I = 0; I < Lines->lineCount(); ++I) {
            const QTextLine Line = Lines->lineAt(I);
            const double Top = Rect.top() + Line.y();
            const double Bottom = Top + Line.height();
            if (Table && Table == RowTable && CellRow == Row && !FLines.empty()) {
                FLines.back().Top = std::min(FLines.back().Top, Top);
                FLines.back().Bottom = std::max(FLines.back().Bottom, Bottom);
                continue;
            }
            FLines.push_back({Block.position() + Line.textStart(), Top, Bottom, Block.blockNumber(), Table ? -1 : I});
            RowTable = Table;
            Row = CellRow;
        }
        if (Lines->lineCount() == 0 && Table && (Table != RowTable || CellRow != Row)) {
            FLines.push_back({Block.position(), Rect.top(), Rect.bottom(), Block.blockNumber(), -1});
            RowTable = Table;
            Row = CellRow;
        }
    }
    // Position 0 (the start mark of a table that opens the document) is the first line's.
    if (!FLines.empty())
        FLines.front().Start = std::min(FLines.front().Start, 0);
}

TZelRtfDraw::TSpan TZelRtfDraw::Fit(double MaxHeight)
{
    TSpan Span;
    const int Start = StartPos();
    const int End = EndLimit();
    Span.StartPos = Span.EndPos = Start;
    if (Start >= End || FLines.empty())
        return Span;
    // The line holding Start: the last line starting at or before it.
    auto First = std::upper_bound(FLines.begin(), FLines.end(), Start,
                                  [](int Pos, const TLine& Line) { return Pos < Line.Start; });
    if (First != FLines.begin())
        --First;
    Span.First = Span.End = std::size_t(First - FLines.begin());
    const double Top = First->Top;
    for (std::size_t I = Span.First; I < FLines.size() && FLines[I].Start < End; ++I) {
        const bool Fits = MaxHeight < 0 || FLines[I].Bottom - Top <= MaxHeight;
        if (!Fits && !(FFitFirstLine && I == Span.First))
            break;
        Span.End = I + 1;
    }
    Span.EndPos = Span.End < FLines.size() ? std::min(FLines[Span.End].Start, End) : End;
    if (Span.End == Span.First)
        Span.EndPos = Start;
    return Span;
}

void TZelRtfDraw::SetCountHeight()
{
    FPrintCount = 0;
    FHeight = 0;
    if (StartPos() >= FTextLength || FPixelsPerInchX <= 0 || FPixelsPerInchY <= 0)
        return;
    LayOut();
    const TRect Twips = ScaleRect(FOutRect);
    const TSpan Span = Fit(Twips.Bottom - Twips.Top);
    FPrintCount = Span.EndPos - Span.StartPos;
    if (Span.End == Span.First)
        return;
    const double Reached = FLines[Span.End - 1].Bottom - FLines[Span.First].Top;
    const int Pixels = MulDiv(int(std::ceil(Reached)) + 1, FPixelsPerInchY, TwipsPerInch);
    FHeight = std::min(Pixels, FOutRect.Bottom - FOutRect.Top - 1);
}

void TZelRtfDraw::Print()
{
    if (!FHandle || StartPos() >= FTextLength || FPixelsPerInchX <= 0 || FPixelsPerInchY <= 0)
        return;
    LayOut();
    const TRect Twips = ScaleRect(FOutRect);
    const TSpan Span = Fit(FRangeEnd >= 0 ? -1.0 : double(Twips.Bottom - Twips.Top + DrawingAllowanceTwips));
    if (Span.End > Span.First) {
        const double Top = FLines[Span.First].Top;
        // The range owns the space down to the next line (table borders, padding).
        const double Bottom = Span.End < FLines.size() ? FLines[Span.End].Top : FDocument->size().height();
        const TRect Target = FDrawRect.Right > FDrawRect.Left ? FDrawRect : FOutRect;
        const double OutWidth = std::max(1, FOutRect.Right - FOutRect.Left);
        const double OutHeight = std::max(1, FOutRect.Bottom - FOutRect.Top);
        const double ScaleX = (Target.Right - Target.Left) / OutWidth * FPixelsPerInchX / TwipsPerInch;
        const double ScaleY = (Target.Bottom - Target.Top) / OutHeight * FPixelsPerInchY / TwipsPerInch;
        FHandle->PaintWith([&](QPainter& Painter) {
            Painter.setRenderHint(QPainter::Antialiasing, false);
            Painter.translate(Target.Left, Target.Top);
            Painter.scale(ScaleX, ScaleY);
            Painter.translate(0, -Top);
            Painter.setClipRect(QRectF(0, Top, FLaidOutWidth, Bottom - Top), Qt::IntersectClip);
            // Line by line: a PDF keeps text that a clip hides, and the document layout
            // draws a line above its clip too, so only the range's own lines are drawn.
            QAbstractTextDocumentLayout* Layout = FDocument->documentLayout();
            for (std::size_t I = Span.First; I < Span.End; ++I) {
                const TLine& Line = FLines[I];
                const QTextBlock Block = FDocument->findBlockByNumber(Line.Block);
                if (Line.Index >= 0) {
                    Block.layout()->lineAt(Line.Index).draw(&Painter, Layout->blockBoundingRect(Block).topLeft());
                    continue;
                }
                // A table row: its cells, borders and padding, and nothing of the rows
                // around it, which end before it starts.
                QAbstractTextDocumentLayout::PaintContext Context;
                Context.clip = QRectF(0, Line.Top + ClipInsetTwips, FLaidOutWidth,
                                      Line.Bottom - Line.Top - 2 * ClipInsetTwips);
                Layout->draw(&Painter, Context);
            }
        });
    }
    FPosition = Span.EndPos;
    FPrintCount = 0;
    FHeight = 0;
}

} // namespace kiv
