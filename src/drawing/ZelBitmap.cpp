/*
 * Decodes bitmap files into a 32-bit QImage, draws them at their physical size or stretched, and
 * tells bitmaps, blobs and other graphics apart by their first bytes. LoadFromStream checks the
 * signature, has ReadHeader bring both header layouts into one THeader, reads masks and colours,
 * and hands the pixels to DecodeRows or DecodeRunLength. The members are filled in at the very
 * end, so a load that fails leaves the bitmap cleared. The stream helpers at the end move or
 * restore the stream position, and their callers build on that.
 */
#include "kiv/drawing/ZelBitmap.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/graphics/Graphic.h"
#include "kiv/platform/graphics/Picture.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QtEndian>
#include <array>
#include <bit>
#include <limits>

namespace kiv {

namespace {

constexpr int FileHeaderSize = 14;
constexpr int CoreHeaderSize = 12;
constexpr int InfoHeaderSize = 40;
constexpr quint16 BitmapSignature = 0x4D42; // "BM"
constexpr quint32 BI_RGB = 0, BI_RLE8 = 1, BI_RLE4 = 2, BI_BITFIELDS = 3;
// Run-length data can describe any size in a few bytes; this bounds what it may allocate
// (256 MiB of pixels), far above any picture a report prints.
constexpr qint64 MaxPixels = qint64(1) << 26;

// Being noreturn, it lets the checks below stand as plain statements: the code after a check may
// take the tested condition as met.
[[noreturn]] void Fail(QString Message)
{
    throw EZelBitmapError(std::move(Message));
}

// Reads little-endian fields of the bitmap bytes that follow the file header; offsets
// in messages count from the start of the file.
class TBitmapBytes {
public:
    // Keeps a reference, not a copy, so the byte array has to outlive this reader and the pointers
    // Take gives out.
    explicit TBitmapBytes(const QByteArray& Bytes) : FBytes(Bytes) {}

    qsizetype Size() const { return FBytes.size(); }
    // An offset past the end answers 0 instead of a negative count.
    qsizetype Remaining(qsizetype At) const { return At < Size() ? Size() - At : 0; }
    // Offset 4 here, the width, is reported as 18 in the file.
    static qint64 FileOffset(qsizetype At) { return FileHeaderSize + qint64(At); }

    // The bounds check for the header, masks, colours and pixel data: it answers a pointer to
    // Count readable bytes or throws. What names the part for the message.
    const uchar* Take(qsizetype At, qsizetype Count, const char* What) const
    {
        if (Count > Remaining(At))
            Fail(QStringLiteral("The bitmap ends at offset %1 inside %2, which needs %3 bytes from offset %4")
                     .arg(FileOffset(Size()))
                     .arg(QString::fromLatin1(What))
                     .arg(Count)
                     .arg(FileOffset(At)));
        return reinterpret_cast<const uchar*>(FBytes.constData()) + At;
    }
    quint16 Word(qsizetype At, const char* What) const { return qFromLittleEndian<quint16>(Take(At, 2, What)); }
    quint32 DWord(qsizetype At, const char* What) const { return qFromLittleEndian<quint32>(Take(At, 4, What)); }

private:
    const QByteArray& FBytes;
};

// One colour channel of a 16- or 32-bit pixel, scaled to 8 bits the way bitmap readers
// commonly do: a 5-bit channel gives 0..248 in steps of 8.
struct TChannel {
    quint32 Mask = 0;
    int Shift = 0;
    quint32 Max = 0;
    int Scale = 0;
    int Drop = 0;

    // Mask 0x7C00 gives Shift 10, Max 31 and Scale 8, so a full channel becomes 248. A channel
    // wider than 8 bits loses its low bits instead: ten bits give Drop 2, and 1023 becomes 255.
    explicit TChannel(quint32 M) : Mask(M)
    {
        // An empty mask leaves every field 0, so Value answers 0. It must not go on: countr_zero
        // would give 32, and a shift by 32 is undefined for this type.
        if (M == 0)
            return;
        Shift = std::countr_zero(M);
        Max = M >> Shift;
        if (Max > 255)
            Drop = std::bit_width(Max) - 8;
        else
            Scale = int(256 / (Max + 1));
    }
    int Value(quint32 Pixel) const
    {
        const quint32 V = (Pixel & Mask) >> Shift;
        return Drop > 0 ? int(V >> Drop) : int(V) * Scale;
    }
};

// One form for both header layouts; fields that the core header lacks keep the defaults given
// here.
struct THeader {
    TZelBitmapType Type = zbtNone;
    int Width = 0;
    int Height = 0;
    bool TopDown = false;
    int BitCount = 0;
    quint32 Compression = BI_RGB;
    // 0 means no size was recorded; LoadFromStream then takes the pixel data to run to the end of
    // the file.
    quint32 SizeImage = 0;
    int XPelsPerMeter = 0;
    int YPelsPerMeter = 0;
    // After ReadHeader this is at least 1 for up to 8 bits per pixel. Deeper images may have
    // entries too, which are skipped to reach the pixels.
    int Colors = 0;     // entries of the colour table
    int EntrySize = 4;  // bytes of one entry
    int HeaderSize = 0;
};

// Reads and checks the header in one go. What it returns has a positive size within MaxPixels, one
// plane, a supported bit count and a compression that fits it; the decoders depend on this and do
// not test it again.
THeader ReadHeader(const TBitmapBytes& B)
{
    THeader H;
    // A value too large for int turns negative, matches neither known size and is rejected below.
    H.HeaderSize = int(B.DWord(0, "the header size"));
    int Planes = 0;
    if (H.HeaderSize == CoreHeaderSize) {
        H.Type = zbtPresMan;
        H.EntrySize = 3;
        H.Width = B.Word(4, "the core header");
        H.Height = B.Word(6, "the core header");
        Planes = B.Word(8, "the core header");
        H.BitCount = B.Word(10, "the core header");
    } else if (H.HeaderSize == InfoHeaderSize) {
        H.Type = zbtWindows;
        // Asks for the whole header at once, so a short file is reported as ending in the header
        // and not in one of its fields.
        B.Take(0, InfoHeaderSize, "the info header");
        H.Width = qint32(B.DWord(4, "the width"));
        const qint32 Height = qint32(B.DWord(8, "the height"));
        Planes = B.Word(12, "the plane count");
        H.BitCount = B.Word(14, "the bit count");
        H.Compression = B.DWord(16, "the compression");
        H.SizeImage = B.DWord(20, "the image size");
        H.XPelsPerMeter = qint32(B.DWord(24, "the resolution"));
        H.YPelsPerMeter = qint32(B.DWord(28, "the resolution"));
        const quint32 Used = B.DWord(32, "the colour count");
        // This one value has no positive counterpart in 32 bits, so the negation below would
        // overflow.
        if (Height == std::numeric_limits<qint32>::min())
            Fail(QStringLiteral("The bitmap height %1 at offset 22 is out of range").arg(Height));
        // The sign holds the row order: -100 means 100 rows stored from the top down, 100 the same
        // rows from the bottom up.
        H.TopDown = Height < 0;
        H.Height = H.TopDown ? -Height : Height;
        // Compared while still unsigned, so that a huge count cannot turn negative in the
        // conversion to int.
        if (Used > quint32(B.Size()))
            Fail(QStringLiteral("The bitmap colour count %1 at offset 46 exceeds the file").arg(Used));
        H.Colors = int(Used);
    } else {
        Fail(QStringLiteral("The bitmap header size %1 at offset 14 is not supported; "
                            "12 (OS/2) and 40 (Windows) are")
                 .arg(H.HeaderSize));
    }
    const int SizeAt = 18; // the width, in both layouts
    if (H.Width <= 0 || H.Height <= 0)
        Fail(QStringLiteral("The bitmap size %1 x %2 at offset %3 is not positive").arg(H.Width).arg(H.Height).arg(SizeAt));
    // The product is formed in 64 bits; two large 32-bit sides would overflow an int.
    if (qint64(H.Width) * H.Height > MaxPixels)
        Fail(QStringLiteral("The bitmap size %1 x %2 at offset %3 exceeds %4 pixels")
                 .arg(H.Width)
                 .arg(H.Height)
                 .arg(SizeAt)
                 .arg(MaxPixels));
    // File offsets for the messages: 14 + 8 in the core header, 14 + 12 in the info header. The
    // bit count follows two bytes later in both.
    const int PlanesAt = H.Type == zbtPresMan ? 22 : 26;
    if (Planes != 1)
        Fail(QStringLiteral("The bitmap plane count %1 at offset %2 is not 1").arg(Planes).arg(PlanesAt));
    const bool DeepAllowed = H.Type == zbtWindows;
    const int BitCount = H.BitCount;
    if (BitCount != 1 && BitCount != 4 && BitCount != 8 && BitCount != 24
        && !(DeepAllowed && (BitCount == 16 || BitCount == 32)))
        Fail(QStringLiteral("The bitmap bit count %1 at offset %2 is not supported").arg(BitCount).arg(PlanesAt + 2));
    // Each run-length form goes with a single bit depth and masks go with 16 or 32 bits, so the
    // decoders can choose by Compression or BitCount alone.
    const bool CompressionFits = H.Compression == BI_RGB || (H.Compression == BI_RLE8 && BitCount == 8)
                                 || (H.Compression == BI_RLE4 && BitCount == 4)
                                 || (H.Compression == BI_BITFIELDS && (BitCount == 16 || BitCount == 32));
    if (!CompressionFits)
        Fail(QStringLiteral("The bitmap compression %1 at offset 30 does not fit %2 bits per pixel")
                 .arg(H.Compression)
                 .arg(BitCount));
    // DecodeRunLength fills the image from the bottom line up and does not look at TopDown.
    if (H.TopDown && (H.Compression == BI_RLE4 || H.Compression == BI_RLE8))
        Fail(QStringLiteral("A run-length encoded bitmap cannot be stored top-down (negative height at offset 22)"));
    if (BitCount <= 8) {
        const int Max = 1 << BitCount;
        if (H.Colors > Max)
            Fail(QStringLiteral("The bitmap colour count %1 at offset 46 exceeds the %2 colours of %3 bits per pixel")
                     .arg(H.Colors)
                     .arg(Max)
                     .arg(BitCount));
        // A count of 0 stands for the full table: 16 entries at 4 bits. The core header holds no
        // count, so its images take this path each time.
        if (H.Colors == 0)
            H.Colors = Max;
    }
    return H;
}

// The colour table of an image of up to 8 bits per pixel, padded with black so that
// every index a pixel can hold has a colour.
std::array<QRgb, 256> ReadColorTable(const TBitmapBytes& B, const THeader& H, qsizetype At)
{
    std::array<QRgb, 256> Table;
    Table.fill(qRgb(0, 0, 0));
    // Deeper pixels hold their colour themselves, and DecodeRows does not use the table for them.
    if (H.BitCount > 8)
        return Table;
    const uchar* Entries = B.Take(At, qsizetype(H.Colors) * H.EntrySize, "the colour table");
    for (int I = 0; I < H.Colors; ++I) {
        const uchar* E = Entries + qsizetype(I) * H.EntrySize;
        // Entries are stored blue, green, red; the fourth byte of a 4-byte entry is not read.
        Table[std::size_t(I)] = qRgb(E[2], E[1], E[0]);
    }
    return Table;
}

// Decodes uncompressed and bit-field rows. It does no bounds checks of its own: Bits must hold
// Height full rows, which LoadFromStream makes sure of before the call.
void DecodeRows(const uchar* Bits, const THeader& H, const std::array<QRgb, 256>& Table,
                const std::array<TChannel, 3>& Channels, QImage& Image)
{
    // Rows are padded to whole 4-byte units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
    // 8 units, so 32 bytes for 30 of data. LoadFromStream has the same formula for its size check,
    // and the two have to agree.
    const qsizetype RowBytes = ((qsizetype(H.Width) * H.BitCount + 31) / 32) * 4;
    for (int Row = 0; Row < H.Height; ++Row) {
        const uchar* Src = Bits + Row * RowBytes;
        auto* Dst = reinterpret_cast<QRgb*>(Image.scanLine(H.TopDown ? Row : H.Height - 1 - Row));
        for (int X = 0; X < H.Width; ++X) {
            switch (H.BitCount) {
            // The leftmost pixel is the highest bit of its byte: pixel 0 shifts by 7, pixel 7 by
            // 0.
            case 1: Dst[X] = Table[(Src[X >> 3] >> (7 - (X & 7))) & 1]; break;
            // Even pixels are in the high half of the byte, odd ones in the low half.
            case 4: Dst[X] = Table[(Src[X >> 1] >> ((X & 1) ? 0 : 4)) & 15]; break;
            case 8: Dst[X] = Table[Src[X]]; break;
            case 24: Dst[X] = qRgb(Src[3 * X + 2], Src[3 * X + 1], Src[3 * X]); break;
            // Just 16 and 32 bits come here, as ReadHeader admits no other depth. qRgb makes the
            // pixel opaque, so bits outside the three masks have no effect.
            default: {
                const quint32 P = H.BitCount == 16 ? qFromLittleEndian<quint16>(Src + 2 * X)
                                                   : qFromLittleEndian<quint32>(Src + 4 * X);
                Dst[X] = qRgb(Channels[0].Value(P), Channels[1].Value(P), Channels[2].Value(P));
            }
            }
        }
    }
}

// Run-length data: pairs of (count, colour) or an escape (0 and 0 end of line, 1 end of
// bitmap, 2 move by the next two bytes, 3..255 that many literal pixels padded to a word).
// Pixels outside the image are dropped; pixels never written stay transparent, as they
// leave the device untouched.
void DecodeRunLength(const TBitmapBytes& B, qsizetype At, qsizetype End, const THeader& H,
                     const std::array<QRgb, 256>& Table, QImage& Image)
{
    const bool Nibbles = H.Compression == BI_RLE4;
    int X = 0;
    int Y = 0;
    // Y counts from the bottom line up. X moves on even when the pixel is dropped, which keeps the
    // place within the line.
    const auto Put = [&](int Index) {
        if (X < H.Width && Y < H.Height)
            reinterpret_cast<QRgb*>(Image.scanLine(H.Height - 1 - Y))[X] = Table[std::size_t(Index)];
        ++X;
    };
    // Data that stops without an end mark is accepted: the loop ends when fewer than two bytes are
    // left or the top line is done, and the pixels not reached stay transparent.
    while (End - At >= 2 && Y < H.Height) {
        const uchar* Pair = B.Take(At, 2, "a run");
        const int Count = Pair[0];
        const int Value = Pair[1];
        At += 2;
        if (Count > 0) {
            // At 4 bits the two halves of Value alternate: count 5 with 0x12 gives the colours 1,
            // 2, 1, 2, 1. A run does not wrap; what passes the right edge is dropped.
            for (int I = 0; I < Count && X < H.Width; ++I)
                Put(Nibbles ? ((I & 1) ? Value & 15 : Value >> 4) : Value);
            continue;
        }
        switch (Value) {
        case 0: X = 0; ++Y; break;
        case 1: return;
        case 2: {
            if (End - At < 2)
                Fail(QStringLiteral("The bitmap's run-length data ends at offset %1 inside a move")
                         .arg(TBitmapBytes::FileOffset(End)));
            const uchar* Move = B.Take(At, 2, "a move");
            // The target may lie outside the image; the tests in Put and in the loop conditions
            // then keep anything from being written there.
            X += Move[0];
            Y += Move[1];
            At += 2;
            break;
        }
        default: {
            // Five literal pixels at 4 bits take (5 + 1) / 2 = 3 bytes, padded to 4; at 8 bits
            // they take 5, padded to 6.
            const qsizetype Bytes = Nibbles ? (Value + 1) / 2 : Value;
            const qsizetype Padded = (Bytes + 1) & ~qsizetype(1);
            // Asks for the pixels without the padding byte, so a last run that lacks its padding
            // still decodes.
            if (End - At < Bytes)
                Fail(QStringLiteral("A literal run of %1 pixels at offset %2 of the bitmap needs %3 bytes, %4 remain")
                         .arg(Value)
                         .arg(TBitmapBytes::FileOffset(At - 2))
                         .arg(Bytes)
                         .arg(End - At));
            const uchar* Literal = B.Take(At, Bytes, "a literal run");
            for (int I = 0; I < Value && X < H.Width; ++I)
                Put(Nibbles ? ((I & 1) ? Literal[I / 2] & 15 : Literal[I / 2] >> 4) : Literal[I]);
            // Skips the whole padded run, even if pixels were dropped, but no further than End.
            At += std::min(Padded, End - At);
        }
        }
    }
}

} // namespace

// The screen's resolution is what PhysicalSize falls back on when a file records none.
TZelBitmap::TZelBitmap() : FPixelsPerInch(Screen().PixelsPerInch())
{
}

// FPixelsPerInch is kept: it comes from the screen and not from the loaded file.
void TZelBitmap::Clear()
{
    FBitmapType = zbtNone;
    FMonochrome = false;
    FWidth = FHeight = 0;
    FXPelsPerMeter = FYPelsPerMeter = 0;
    FColorSize = FBitsSize = 0;
    FImage = QImage();
}

// Reads from the stream's current position to its end. An empty stream, or one without the bitmap
// signature, leaves the object cleared with no error; once the signature is found, malformed data
// throws.
void TZelBitmap::LoadFromStream(TStream& Stream)
{
    Clear();
    const qint64 Left = Stream.Size() - Stream.Position();
    if (Left <= 0 || !ZelIsBitmap(Stream))
        return;
    if (Left < FileHeaderSize)
        Fail(QStringLiteral("The bitmap file header needs %1 bytes, the file holds %2").arg(FileHeaderSize).arg(Left));
    // Sizes are kept as int further on, in FColorSize and FBitsSize for example, so larger files
    // are refused first.
    if (Left - FileHeaderSize > std::numeric_limits<int>::max())
        Fail(QStringLiteral("A bitmap file of %1 bytes is too large").arg(Left));
    Stream.ReadBytes(FileHeaderSize); // the pixel offset it holds is not used: pixels follow the colours
    const QByteArray Bytes = Stream.ReadBytes(Left - FileHeaderSize);
    const TBitmapBytes B(Bytes);
    const THeader H = ReadHeader(B);

    const bool Masks = H.Compression == BI_BITFIELDS;
    // The three 4-byte masks stand between the header and the colour table. ColorSize counts them
    // as well, so that header plus ColorSize is where the pixels start: 40 + 12 = 52 for a
    // bit-field image without colours.
    const qsizetype TableAt = H.HeaderSize + (Masks ? 12 : 0);
    const qint64 ColorSize = qint64(H.Colors) * H.EntrySize + (Masks ? 12 : 0);
    if (H.HeaderSize + ColorSize > B.Size())
        Fail(QStringLiteral("The bitmap's colour table of %1 bytes at offset %2 runs past the end of the file at %3")
                 .arg(ColorSize)
                 .arg(TBitmapBytes::FileOffset(H.HeaderSize))
                 .arg(TBitmapBytes::FileOffset(B.Size())));
    std::array<TChannel, 3> Channels{TChannel(0), TChannel(0), TChannel(0)};
    if (Masks) {
        for (int I = 0; I < 3; ++I)
            Channels[std::size_t(I)] = TChannel(B.DWord(H.HeaderSize + 4 * I, "the bit-field masks"));
    } else if (H.BitCount == 16) {
        // Without masks in the file, 16-bit pixels have five bits for each channel, red highest.
        Channels = {TChannel(0x7C00), TChannel(0x03E0), TChannel(0x001F)};
    } else {
        Channels = {TChannel(0xFF0000), TChannel(0x00FF00), TChannel(0x0000FF)};
    }
    const std::array<QRgb, 256> Table = ReadColorTable(B, H, TableAt);

    const qsizetype BitsAt = qsizetype(H.HeaderSize + ColorSize);
    qint64 BitsSize = B.Size() - BitsAt;
    // The recorded size can shorten the pixel data but not extend it: a size beyond the end of the
    // file is ignored.
    if (H.Type == zbtWindows && H.SizeImage != 0 && H.SizeImage < BitsSize)
        BitsSize = H.SizeImage;
    QImage Image(H.Width, H.Height, QImage::Format_ARGB32);
    if (Image.isNull())
        Fail(QStringLiteral("No memory for a bitmap of %1 x %2 pixels").arg(H.Width).arg(H.Height));
    if (H.Compression == BI_RLE4 || H.Compression == BI_RLE8) {
        // A new QImage holds undefined pixels, and run-length data may skip some, so they are set
        // first. DecodeRows writes every pixel and needs no fill.
        Image.fill(Qt::transparent);
        DecodeRunLength(B, BitsAt, BitsAt + BitsSize, H, Table, Image);
    } else {
        const qint64 RowBytes = ((qint64(H.Width) * H.BitCount + 31) / 32) * 4;
        // This test is what lets DecodeRows run unchecked. A 10 x 10 image of 24 bits needs 10 *
        // 32 = 320 bytes.
        if (RowBytes * H.Height > BitsSize)
            Fail(QStringLiteral("The bitmap's pixel data at offset %1 holds %2 bytes; %3 rows of %4 bytes need %5")
                     .arg(TBitmapBytes::FileOffset(BitsAt))
                     .arg(BitsSize)
                     .arg(H.Height)
                     .arg(RowBytes)
                     .arg(RowBytes * H.Height));
        DecodeRows(B.Take(BitsAt, qsizetype(RowBytes * H.Height), "the pixel data"), H, Table, Channels, Image);
    }

    FBitmapType = H.Type;
    FMonochrome = H.BitCount == 1;
    FWidth = H.Width;
    FHeight = H.Height;
    FXPelsPerMeter = H.XPelsPerMeter;
    FYPelsPerMeter = H.YPelsPerMeter;
    FColorSize = int(ColorSize);
    FBitsSize = int(BitsSize);
    FImage = std::move(Image);
}

// Turns pixels of the file into pixels of a device so that the printed size stays the same. 3780
// pixels per metre become 96 per inch, so 200 pixels on a 600 dpi device give 200 * 600 / 96 =
// 1250. An unloaded bitmap gives 0.
int TZelBitmap::PhysicalSize(int Pixels, int PixelsPerMeter, int DevicePixelsPerInch) const
{
    int Resolution = FBitmapType == zbtWindows ? MulDiv(PixelsPerMeter, 254, 10000) : 0;
    // A missing or nonsensical (negative) recorded resolution falls back to the default.
    if (Resolution <= 0)
        Resolution = FPixelsPerInch;
    return FBitmapType == zbtNone || Resolution <= 0 ? 0 : MulDiv(Pixels, DevicePixelsPerInch, Resolution);
}

int TZelBitmap::GetWidth(const TDeviceContext& DC) const
{
    return PhysicalSize(FWidth, FXPelsPerMeter, DC.GetDeviceCaps(LOGPIXELSX));
}

int TZelBitmap::GetHeight(const TDeviceContext& DC) const
{
    return PhysicalSize(FHeight, FYPelsPerMeter, DC.GetDeviceCaps(LOGPIXELSY));
}

void TZelBitmap::Draw(TDeviceContext& DC, int X, int Y) const
{
    // StretchDraw's right and bottom edges are inclusive: one less than X + width.
    StretchDraw(DC, TRect{X, Y, X + GetWidth(DC) - 1, Y + GetHeight(DC) - 1});
}

void TZelBitmap::StretchDraw(TDeviceContext& DC, const TRect& Rect) const
{
    if (FBitmapType == zbtNone)
        return;
    // Devices here hold true colour (SIZEPALETTE 0), so no palette is ever realised.
    const int Level = DC.SaveDC();
    // A monochrome bitmap is drawn in whatever stretch mode the device has. SaveDC and RestoreDC
    // around the drawing keep the change from reaching later output.
    if (!FMonochrome)
        DC.SetStretchBltMode(COLORONCOLOR);
    // Rect includes its right and bottom edges, hence the + 1: edges 10 and 19 cover 10 pixels.
    DC.StretchDIBits(Rect.Left, Rect.Top, Rect.Right - Rect.Left + 1, Rect.Bottom - Rect.Top + 1, 0, 0, FWidth,
                     FHeight, FImage);
    DC.RestoreDC(Level);
}

// Looks at the next two bytes and puts the position back, so that a loader can start at the
// signature. Fewer than two bytes answer false.
bool ZelIsBitmap(TStream& Stream)
{
    const qint64 At = Stream.Position();
    quint8 Signature[2] = {};
    const bool Found = Stream.Read(Signature, 2) == 2 && qFromLittleEndian<quint16>(Signature) == BitmapSignature;
    Stream.SetPosition(At);
    return Found;
}

// Looks for an 8-byte blob header whose length field equals the rest of the stream, 100 for a
// stream of 108 bytes. The position matters as much as the answer: after the header when found,
// else 0. Where the stream stood before is not kept, and callers may ignore the result and read on
// from there.
bool ZelIsBlob(TStream& Stream)
{
    const qint64 Size = Stream.Size();
    Stream.SetPosition(0);
    quint8 Header[8] = {};
    if (Size > 7 && Stream.Read(Header, 8) == 8 && qFromLittleEndian<quint16>(Header) == 1
        && qFromLittleEndian<quint16>(Header + 2) == 256 && qFromLittleEndian<qint32>(Header + 4) == Size - 8)
        return true;
    Stream.SetPosition(0);
    return false;
}

// Tries the graphic kinds in turn and answers the first that loads, or null when none does;
// UpdateImage turns that null into an error.
std::unique_ptr<TGraphic> ZelGetGraphic(TStream& Stream)
{
    ZelIsBlob(Stream);
    const qint64 At = Stream.Position();
    static const QStringList Pictures = {QStringLiteral("TPngImage"), QStringLiteral("TGIFImage"),
                                         QStringLiteral("TJPEGImage"), QStringLiteral("TSvgImage")};
    static const QStringList Bitmaps = {QStringLiteral("TBitmap")};
    // The signature decides the list: data that starts as a bitmap is not tried as any other kind.
    for (const QString& Kind : ZelIsBitmap(Stream) ? Bitmaps : Pictures) {
        std::unique_ptr<TGraphic> Graphic = TPicture::CreateGraphic(Kind);
        try {
            Graphic->LoadFromStream(Stream);
            return Graphic;
        } catch (const EInvalidGraphic&) {
            // A failed loader may have read part of the data, so the next kind starts again at the
            // same place. Exceptions of other types are not caught and end the search.
            Stream.SetPosition(At);
        }
    }
    return nullptr;
}

} // namespace kiv
