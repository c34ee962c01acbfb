/*
 * Builds bitmap files in memory from a layout description. Pixel values are computed from X and Y
 * alone, so a layout gives the same bytes each time. MakeBitmapFile joins headers, palette and
 * rows; PlainRow or RunLengthRow encodes each row, and both take palette indexes from IndexAt,
 * which stays within the palette that is written.
 */
#include "BitmapFiles.h"

#include <QtEndian>

namespace kiv {
namespace {

// Keeps the low 16 bits and writes them low byte first, whatever the byte order of the host.
void PutWord(QByteArray& B, int Value)
{
    char Bytes[2];
    qToLittleEndian<quint16>(quint16(Value), Bytes);
    B.append(Bytes, 2);
}

void PutDWord(QByteArray& B, std::uint32_t Value)
{
    char Bytes[4];
    qToLittleEndian<quint32>(Value, Bytes);
    B.append(Bytes, 4);
}

// Gives both the number of entries written and the modulus of IndexAt, so IndexAt must not be
// called above 8 bits, where this is 0.
int PaletteSize(const TBitmapLayout& S)
{
    if (S.BitCount > 8)
        return 0;
    return S.Colors != 0 ? S.Colors : 1 << S.BitCount;
}

// The colour index of a pixel; runs of two equal indexes give run-length data both
// encoded and literal runs.
int IndexAt(const TBitmapLayout& S, int X, int Y)
{
    // Row 0 of a 16-colour bitmap 7 pixels wide gets 0 0 1 1 2 2 3; row 1 starts at 3.
    return (X / 2 + 3 * Y) % PaletteSize(S);
}

// A raw pixel value of 16 or 32 bits per pixel: channel values spread over each mask.
std::uint32_t RawAt(const TBitmapLayout& S, int X, int Y)
{
    const std::uint32_t Channels[3] = {std::uint32_t(40 * X + 11), std::uint32_t(50 * Y + 7),
                                       std::uint32_t(13 * X * Y + 90)};
    std::uint32_t Raw = 0;
    for (int I = 0; I < 3; ++I) {
        std::uint32_t Mask = S.Masks[I];
        // Without masks the usual 5-5-5 or 8-8-8 layout applies, red highest. A zero mask must not
        // reach __builtin_ctz, whose result is undefined for 0.
        if (Mask == 0)
            Mask = S.BitCount == 16 ? (0x7C00u >> (5 * I)) : (0xFF0000u >> (8 * I));
        const int Shift = __builtin_ctz(Mask);
        // The modulus keeps a channel inside its mask, which must be one unbroken run of bits. For
        // mask 0x07E0 the shift is 5 and the modulus 64, so at X = 2, Y = 1 green is 57, stored as
        // 0x0720.
        Raw |= ((Channels[I] % ((Mask >> Shift) + 1)) << Shift) & Mask;
    }
    return Raw;
}

QByteArray PlainRow(const TBitmapLayout& S, int Y)
{
    QByteArray Row;
    int Bits = 0;
    int Acc = 0;
    for (int X = 0; X < S.Width; ++X) {
        switch (S.BitCount) {
        case 1:
        case 4:
            Acc = (Acc << S.BitCount) | IndexAt(S, X, Y);
            Bits += S.BitCount;
            if (Bits == 8) {
                Row.append(char(Acc));
                Acc = Bits = 0;
            }
            break;
        case 8: Row.append(char(IndexAt(S, X, Y))); break;
        case 16: PutWord(Row, int(RawAt(S, X, Y))); break;
        // The bytes go out as blue, green, red, and larger values wrap: red at X = 6, Y = 4 is
        // 468, stored as 212.
        case 24:
            Row.append(char(30 * X + 5));
            Row.append(char(45 * Y + 3));
            Row.append(char(17 * X * Y + 60));
            break;
        default: PutDWord(Row, RawAt(S, X, Y));
        }
    }
    // The leftmost pixel takes the highest bits, so a part-filled last byte is shifted up. At 1
    // bit and width 33, the last pixel lands in bit 7 of a fifth byte, and padding brings the row
    // to 8.
    if (Bits > 0)
        Row.append(char(Acc << (8 - Bits)));
    while (Row.size() % 4 != 0)
        Row.append('\0');
    return Row;
}

// Even rows as encoded runs of equal indexes, odd rows as one literal run.
QByteArray RunLengthRow(const TBitmapLayout& S, int Y)
{
    const bool Nibbles = S.BitCount == 4;
    QByteArray Row;
    // After a zero byte the counts 0 to 2 are escape codes, so a literal run needs at least 3
    // pixels. The count is one byte, which limits the width to 255.
    if (Y % 2 == 1 && S.Width >= 3) {
        Row.append('\0');
        Row.append(char(S.Width));
        QByteArray Literal;
        for (int X = 0; X < S.Width; ++X) {
            if (!Nibbles)
                Literal.append(char(IndexAt(S, X, Y)));
            else if (X % 2 == 0)
                Literal.append(char(IndexAt(S, X, Y) << 4));
            else
                Literal.back() = char(Literal.back() | IndexAt(S, X, Y));
        }
        // Literal data must fill whole 16-bit words: 7 indexes of 8 bits get a padding byte, while
        // 7 of 4 bits already fill 4 bytes.
        if (Literal.size() % 2 != 0)
            Literal.append('\0');
        Row.append(Literal);
    } else {
        for (int X = 0; X < S.Width;) {
            int Count = 1;
            while (X + Count < S.Width && IndexAt(S, X + Count, Y) == IndexAt(S, X, Y))
                ++Count;
            const int Index = IndexAt(S, X, Y);
            Row.append(char(Count));
            // A 4-bit run alternates between the two halves of this byte, so both hold the same
            // index.
            Row.append(char(Nibbles ? (Index << 4) | Index : Index));
            X += Count;
        }
    }
    // Two zero bytes end the row.
    Row.append('\0');
    Row.append('\0');
    return Row;
}

} // namespace

QByteArray MakeBitmapFile(const TBitmapLayout& S)
{
    QByteArray Info;
    const bool RunLength = S.Compression == 1 || S.Compression == 2;
    // This short header has no field for compression or colour count, so such a layout must leave
    // both at 0.
    if (S.Core) {
        PutDWord(Info, 12);
        PutWord(Info, S.Width);
        PutWord(Info, S.Height);
        PutWord(Info, 1);
        PutWord(Info, S.BitCount);
    } else {
        PutDWord(Info, 40);
        PutDWord(Info, std::uint32_t(S.Width));
        // A negative height marks rows stored from the top down.
        PutDWord(Info, std::uint32_t(S.TopDown ? -S.Height : S.Height));
        PutWord(Info, 1);
        PutWord(Info, S.BitCount);
        PutDWord(Info, S.Compression);
        PutDWord(Info, 0); // image size: left to the reader
        PutDWord(Info, std::uint32_t(S.PixelsPerMeter));
        PutDWord(Info, std::uint32_t(S.PixelsPerMeter));
        PutDWord(Info, std::uint32_t(S.Colors));
        PutDWord(Info, 0);
        if (S.Compression == 3)
            for (const std::uint32_t Mask : S.Masks)
                PutDWord(Info, Mask);
    }
    // Entries are blue, green, red, plus a filler byte in the longer header's format; entry 1 is
    // 232, 80, 37.
    for (int I = 0; I < PaletteSize(S); ++I) {
        Info.append(char(255 - 23 * I));
        Info.append(char(71 * I + 9));
        Info.append(char(37 * I));
        if (!S.Core)
            Info.append('\0');
    }
    QByteArray Bits;
    for (int Row = 0; Row < S.Height; ++Row) {
        // Y is the row in the picture and Row the place in the file, so both row orders show the
        // same picture. Bottom-up with height 5, the first row written is Y = 4.
        const int Y = S.TopDown ? Row : S.Height - 1 - Row;
        Bits.append(RunLength ? RunLengthRow(S, Y) : PlainRow(S, Y));
    }
    if (RunLength) {
        // Zero and one end the whole run-length bitmap.
        Bits.append('\0');
        Bits.append('\1');
    }
    QByteArray File("BM");
    // The file header takes 14 bytes. A plain 24-bit bitmap of 7 x 5 has 40 bytes of Info and 5
    // rows of 24 bytes, so the size is 174 and the pixels start at 54.
    PutDWord(File, std::uint32_t(14 + Info.size() + Bits.size()));
    PutDWord(File, 0);
    PutDWord(File, std::uint32_t(14 + Info.size()));
    return File + Info + Bits;
}

const std::vector<TBitmapLayout>& EveryBitmapLayout()
{
    static const std::vector<TBitmapLayout> Layouts = [] {
        std::vector<TBitmapLayout> L;
        for (const int Bits : {1, 4, 8, 16, 24, 32})
            L.push_back({.Name = "windows", .BitCount = Bits});
        for (const int Bits : {1, 4, 8, 24})
            L.push_back({.Name = "os2", .Core = true, .BitCount = Bits});
        L.push_back({.Name = "rle8", .BitCount = 8, .Compression = 1});
        L.push_back({.Name = "rle4", .BitCount = 4, .Compression = 2});
        L.push_back({.Name = "rle8-short-palette", .BitCount = 8, .Compression = 1, .Colors = 5});
        L.push_back({.Name = "bitfields-565", .BitCount = 16, .Compression = 3, .Masks = {0xF800, 0x07E0, 0x001F}});
        L.push_back({.Name = "bitfields-bgr", .BitCount = 32, .Compression = 3, .Masks = {0xFF, 0xFF00, 0xFF0000}});
        L.push_back({.Name = "top-down-24", .BitCount = 24, .TopDown = true});
        L.push_back({.Name = "top-down-4", .BitCount = 4, .TopDown = true});
        L.push_back({.Name = "short-palette-8", .BitCount = 8, .Colors = 6});
        // Width 33 is one pixel more than fits in 4 bytes, which exercises the part-filled byte
        // and the row padding together.
        L.push_back({.Name = "wide-1", .BitCount = 1, .Width = 33, .Height = 3});
        return L;
    }();
    return Layouts;
}

} // namespace kiv
