/*
 * Turns text into the bars of a Code 39 or Interleaved 2 of 5 symbol. Print takes the device and
 * brush from a canvas and passes them to PrintDC, which looks characters up in a pattern table and
 * sends their elements to a TElementWriter. The writer keeps the running position, so elements
 * have to be written in reading order, spaces included. BarCodeLength works from a formula without
 * drawing, so a change to the elements PrintDC writes needs the same change there.
 */
#include "kiv/drawing/ZelCtrl.h"

#include "kiv/output/ZelOut.h"
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace kiv {

// The index of a character here selects its pattern in Bar3of9Code, so the two tables have to
// change together.
const char Bar3of9Char[44] = "1234567890ABCDEFGHIJKLMNOPQRSTUVWXYZ-. *$/+";

// For "1", 0x90 is 10010000: elements 0 and 3 are wide, which is only two, so the ninth is wide
// too. For "3", 0xB0 already has three wide ones and the ninth stays narrow.
const std::uint8_t Bar3of9Code[44] = {
    0x90, 0x30, 0xB0, 0x18, 0x98, 0x38, 0x12, 0x92, 0x32, 0x1A, // 1 .. 9, 0
    0x84, 0x24, 0xA4, 0x0C, 0x8C, 0x2C, 0x06, 0x86, 0x26, 0x0E, // A .. J
    0x81, 0x21, 0xA1, 0x09, 0x89, 0x29, 0x03, 0x83, 0x23, 0x0B, // K .. T
    0xC0, 0x60, 0xE0, 0x48, 0xC8, 0x68,                         // U .. Z
    0x42, 0xC2, 0x62, 0x4A, 0x54, 0x51, 0x45,                   // - . space * $ / +
    0x15,                                                       // %
};

const char Bar2of5Char[11] = "0123456789";

// Digit 0 is 0x30, 00110 in bits 7..3: narrow, narrow, wide, wide, narrow. Each digit has exactly
// two wide elements, which BarCodeLength relies on.
const std::uint8_t Bar2of5Code[10] = {0x30, 0x88, 0x48, 0xC0, 0x28, 0xA0, 0x60, 0x18, 0x90, 0x50};

namespace {

// Index of an ASCII character in a table, -1 when it is not there.
int IndexIn(const char* Table, QChar Char)
{
    // strchr would find the terminator for a zero character, and the cast to char would fold a
    // character above 0x7F onto an unrelated one.
    if (Char.unicode() == 0 || Char.unicode() > 0x7F)
        return -1;
    const char* Found = std::strchr(Table, char(Char.unicode()));
    return Found ? int(Found - Table) : -1;
}

bool AllDigits(const QString& Text)
{
    // A range test rather than a Unicode digit test, because the digits index a ten-entry table.
    // Empty text passes, so the caller tests for it separately.
    for (QChar C : Text) {
        if (C < u'0' || C > u'9')
            return false;
    }
    return true;
}

} // namespace

QString ZelAsciiUpper(QString Text)
{
    // Replaces characters in place, so the length that BarCodeLength counts stays the same.
    for (QChar& C : Text) {
        if (C >= u'a' && C <= u'z')
            C = QChar(C.unicode() - 'a' + 'A');
    }
    return Text;
}

// --- TZelBarCode -----------------------------------------------------------------------

TZelBarCode::~TZelBarCode() = default;

void TZelBarCode::SetUp(int Width, int Height, int NarrowWidth, int WideWidth, bool Inches, bool Vertical)
{
    FWidth = Width;
    FHeight = Height;
    FNarrowWidth = NarrowWidth;
    FWideWidth = WideWidth;
    FWidthInInches_1000 = Inches;
    FVertical = Vertical;
}

void TZelBarCode::Print(TZelCanvas& ZelCanvas, int X, int Y, const QString& Str) const
{
    TDeviceContext* Handle = ZelCanvas.Handle();
    if (!Handle)
        throw EInvalidOperation(QStringLiteral("A barcode is printed on a canvas that draws on a device"));
    PrintDC(*Handle, ZelCanvas.SelectBrush(), X, Y, Str);
}

TZelBarCode::TElementWidths TZelBarCode::ElementWidths(const TDeviceContext& Handle) const
{
    return {DevicePixels(Handle, FNarrowWidth, FVertical), DevicePixels(Handle, FWideWidth, FVertical)};
}

int TZelBarCode::DevicePixels(const TDeviceContext& Handle, int Value, bool Down) const
{
    if (!FWidthInInches_1000)
        return Value;
    // Converts with rounding: 13 thousandths at 300 dpi are 3.9, so 4 pixels. The rounding is done
    // per width, not per position, so equal elements get equal pixels.
    return MulDiv(Value, Handle.GetDeviceCaps(Down ? LOGPIXELSY : LOGPIXELSX), 1000);
}

TZelBarCode::TElementWriter::TElementWriter(const TZelBarCode& Code, TDeviceContext& Handle, HBRUSH Brush, int X,
                                            int Y)
    : FCode(Code), FHandle(Handle), FBrush(Brush), FWidths(Code.ElementWidths(Handle)), FX(X), FY(Y)
{
}

void TZelBarCode::FillBar(TDeviceContext& Handle, HBRUSH Brush, qint64 X, qint64 Y, qint64 Width, qint64 Height)
{
    // Far beyond any device (they clamp at 2^28) and far from overflowing an int.
    static constexpr qint64 Limit = qint64(1) << 30;
    // The far edges are summed in 64 bits before the cut, so a bar wholly beyond the limit shrinks
    // to nothing instead of wrapping round.
    const auto Cut = [](qint64 V) { return int(std::clamp(V, -Limit, Limit)); };
    Handle.FillRect(TRect{Cut(X), Cut(Y), Cut(X + Width), Cut(Y + Height)}, Brush);
}

int TZelBarCode::Times(qint64 Count, qint64 Size)
{
    return int(std::clamp<qint64>(Count * Size, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

void TZelBarCode::TElementWriter::Element(bool Bar, bool Wide)
{
    const int Size = Wide ? FWidths.Wide : FWidths.Narrow;
    if (FCode.Vertical()) {
        if (Bar)
            FillBar(FHandle, FBrush, FX, FY, FCode.Width(), Size);
        // The position moves on for spaces as well; that is what leaves the gaps between bars.
        FY += Size;
    } else {
        if (Bar)
            FillBar(FHandle, FBrush, FX, FY, Size, FCode.Height());
        FX += Size;
    }
}

// --- TZel3of9BarCode ---------------------------------------------------------------------

int TZel3of9BarCode::BarCodeLength(const TDeviceContext& Handle, const QString& Code) const
{
    const TElementWidths W = ElementWidths(Handle);
    // Six narrow and three wide elements plus the narrow gap make one character. With widths 1 and
    // 3, "AB" takes 4 x 16 = 64 pixels, the gap after the stop character included.
    return Times(Code.size() + 2, 7 * qint64(W.Narrow) + 3 * qint64(W.Wide));
}

void TZel3of9BarCode::PrintDC(TDeviceContext& Handle, HBRUSH BrushHandle, int X, int Y, const QString& Str) const
{
    // Without this test the start and stop characters would be drawn around nothing.
    if (Str.isEmpty())
        return;
    TElementWriter Writer(*this, Handle, BrushHandle, X, Y);
    for (QChar C : QStringLiteral("*") + ZelAsciiUpper(Str) + QStringLiteral("*")) {
        const int Index = IndexIn(Bar3of9Char, C);
        if (Index < 0)
            continue;
        const unsigned Pattern = Bar3of9Code[Index];
        int WideCount = 0;
        for (int I = 0; I < 8; ++I) {
            // Bit 7 is the first element; even elements are bars, odd ones spaces.
            const bool Wide = (Pattern >> (7 - I)) & 1;
            WideCount += Wide;
            Writer.Element(I % 2 == 0, Wide);
        }
        Writer.Element(true, WideCount < 3);
        // The ninth element is a bar and so is the next character's first, so without the gap they
        // would merge.
        Writer.Element(false, false); // the gap between characters
    }
}

// --- TZel2of5BarCode ---------------------------------------------------------------------

int TZel2of5BarCode::BarCodeLength(const TDeviceContext& Handle, const QString& Code) const
{
    const TElementWidths W = ElementWidths(Handle);
    const qint64 Digits = Code.size() + Code.size() % 2;
    // Four narrow start elements and the wide, narrow, narrow stop give the fixed part. With
    // widths 1 and 3, "123" counts as four digits: 3 + 6 + 4 x 9 = 45.
    return Times(1, W.Wide + 6 * qint64(W.Narrow) + Digits * (2 * qint64(W.Wide) + 3 * qint64(W.Narrow)));
}

void TZel2of5BarCode::PrintDC(TDeviceContext& Handle, HBRUSH BrushHandle, int X, int Y, const QString& Str) const
{
    if (Str.isEmpty() || !AllDigits(Str))
        return;
    // "123" becomes "0123", so Pair + 1 below stays within the text.
    const QString Digits = Str.size() % 2 ? QStringLiteral("0") + Str : Str;
    TElementWriter Writer(*this, Handle, BrushHandle, X, Y);
    for (int I = 0; I < 4; ++I)
        Writer.Element(I % 2 == 0, false);
    for (qsizetype Pair = 0; Pair < Digits.size(); Pair += 2) {
        const unsigned InBars = Bar2of5Code[Digits[Pair].unicode() - '0'];
        const unsigned InSpaces = Bar2of5Code[Digits[Pair + 1].unicode() - '0'];
        // For the pair "01" the bars follow 00110 and the spaces 10001, so the first bar is narrow
        // and the space after it wide.
        for (int I = 0; I < 5; ++I) {
            Writer.Element(true, (InBars >> (7 - I)) & 1);
            Writer.Element(false, (InSpaces >> (7 - I)) & 1);
        }
    }
    Writer.Element(true, true);
    Writer.Element(false, false);
    Writer.Element(true, false);
}

} // namespace kiv
