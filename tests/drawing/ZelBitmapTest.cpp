/*
 * Checks how bitmaps load and draw, using files built in memory. MakeBitmapFile turns a layout
 * into bytes, Load feeds them to a TZelBitmap through a memory stream, and the result is read back
 * as pixels of a raster device or as the call texts of a logging device. Qt's own BMP decoder is
 * the independent reference for the pixels. Damaged files are made by cutting or patching a good
 * one, and loading them must raise an error and leave the bitmap empty.
 */
#include "kiv/drawing/ZelBitmap.h"
#include "BitmapFiles.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QtEndian>

#include <gtest/gtest.h>

namespace kiv {
namespace {

void Load(TZelBitmap& Bitmap, const QByteArray& Bytes)
{
    TMemoryStream Stream;
    Stream.WriteBytes(Bytes);
    // Writing leaves the position behind the last byte, so it goes back to the start before the
    // load reads.
    Stream.SetPosition(0);
    Bitmap.LoadFromStream(Stream);
}

// Draws the bitmap at its physical size on a white 96 pixels-per-inch image, passes the
// result through a PNG file as image export does, and answers what the PNG holds.
QImage DrawnThroughPng(const TZelBitmap& Bitmap, int Width, int Height)
{
    TRasterDeviceContext DC(Width, Height, 96);
    Bitmap.Draw(DC, 0, 0);
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    // EXPECT is used because ASSERT cannot stand in a function that returns a value. If nothing
    // was written, fromData answers a null image.
    EXPECT_TRUE(DC.Image().save(&Buffer, "PNG"));
    return QImage::fromData(Png, "PNG").convertToFormat(QImage::Format_RGB32);
}

TEST(ZelBitmap, EveryLayoutDrawsTheSamePixelsQtDecodes)
{
    for (const TBitmapLayout& Layout : EveryBitmapLayout()) {
        SCOPED_TRACE(QStringLiteral("%1, %2 bits").arg(QLatin1String(Layout.Name)).arg(Layout.BitCount).toStdString());
        const QByteArray File = MakeBitmapFile(Layout);
        // Format_RGB32 makes every pixel opaque, here and in DrawnThroughPng, so the comparison
        // below sees differences of colour alone.
        const QImage Expected = QImage::fromData(File, "BMP").convertToFormat(QImage::Format_RGB32);
        ASSERT_FALSE(Expected.isNull()) << "Qt cannot read the test file";
        ASSERT_EQ(Expected.size(), QSize(Layout.Width, Layout.Height));

        TZelBitmap Bitmap;
        // Core headers record no resolution, so this value decides their drawn size: 96 equals the
        // device's resolution and maps one source pixel to one device pixel.
        Bitmap.SetPixelsPerInch(96);
        Load(Bitmap, File);
        EXPECT_EQ(Bitmap.BitmapType(), Layout.Core ? zbtPresMan : zbtWindows);
        EXPECT_EQ(Bitmap.Monochrome(), Layout.BitCount == 1);
        ASSERT_EQ(Bitmap.Width(), Layout.Width);
        ASSERT_EQ(Bitmap.Height(), Layout.Height);

        const QImage Drawn = DrawnThroughPng(Bitmap, Layout.Width, Layout.Height);
        // Wrong++ is reached only for a pixel that differs, so at most three pixels are reported
        // in detail while the count still covers them all.
        int Wrong = 0;
        for (int Y = 0; Y < Layout.Height; ++Y)
            for (int X = 0; X < Layout.Width; ++X)
                if (Drawn.pixel(X, Y) != Expected.pixel(X, Y) && Wrong++ < 3)
                    ADD_FAILURE() << "pixel " << X << "," << Y << ": drawn " << std::hex << Drawn.pixel(X, Y)
                                  << ", Qt " << Expected.pixel(X, Y);
        EXPECT_EQ(Wrong, 0);
    }
}

TEST(ZelBitmap, ColourTableAndPixelSizes)
{
    struct Case {
        TBitmapLayout Layout;
        int ColorSize;
        int BitsSize;
    };
    // The default layout is 7 x 5 pixels and rows are padded to 4 bytes. At 8 bits a row of 7
    // bytes becomes 8, at 4 bits 28 bits fill 4 bytes, and at 24 bits 21 bytes become 24. Colour
    // entries take 4 bytes, so 6 colours need 24, but 3 bytes in a core file, so 16 colours need
    // 48.
    const Case Cases[] = {
        // Bit fields: the three masks are the whole table.
        {{.Name = "32 bit fields", .BitCount = 32, .Compression = 3, .Masks = {0xFF0000, 0xFF00, 0xFF}}, 12, 7 * 5 * 4},
        {{.Name = "8 bits, 6 colours", .BitCount = 8, .Colors = 6}, 24, 8 * 5},
        {{.Name = "os2 4 bits", .Core = true, .BitCount = 4}, 48, 4 * 5},
        {{.Name = "24 bits", .BitCount = 24}, 0, 24 * 5},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Layout.Name);
        TZelBitmap Bitmap;
        Load(Bitmap, MakeBitmapFile(C.Layout));
        EXPECT_EQ(Bitmap.ColorSize(), C.ColorSize);
        EXPECT_EQ(Bitmap.BitsSize(), C.BitsSize);
    }
}

TEST(ZelBitmap, PhysicalSizeFollowsTheRecordedResolution)
{
    // 3780 pixels per metre are 96 per inch: 200 x 100 pixels on a 600 dpi printer.
    TZelBitmap Recorded;
    Load(Recorded, MakeBitmapFile({.Name = "r", .Width = 200, .Height = 100}));
    const TLoggingDeviceContext Printer(TDeviceCaps::Printer(5100, 6600, 600, 600));
    // 3780 pixels per metre are 96.012 per inch, so the exact width is about 1249.8. Rounding
    // somewhere on the way is needed to reach 1250; plain truncation would give 1249.
    EXPECT_EQ(Recorded.GetWidth(Printer), 1250);
    EXPECT_EQ(Recorded.GetHeight(Printer), 625);
    Recorded.SetPixelsPerInch(48); // ignored: the file records its resolution
    EXPECT_EQ(Recorded.GetWidth(Printer), 1250);

    // Without a recorded resolution PixelsPerInch counts: 48 makes each pixel two.
    TZelBitmap Unrecorded;
    Unrecorded.SetPixelsPerInch(48);
    Load(Unrecorded, MakeBitmapFile({.Name = "u", .Width = 200, .Height = 100, .PixelsPerMeter = 0}));
    const TLoggingDeviceContext Screen;
    EXPECT_EQ(Unrecorded.GetWidth(Screen), 400);
    EXPECT_EQ(Unrecorded.GetHeight(Screen), 200);

    // Drawn so: a 2 x 2 bitmap covers 4 x 4 pixels, each source pixel a 2 x 2 block.
    TZelBitmap Small;
    Small.SetPixelsPerInch(48);
    Load(Small, MakeBitmapFile({.Name = "s", .Width = 2, .Height = 2, .PixelsPerMeter = 0}));
    // Drawn at (1, 1), the bitmap covers columns and rows 1 to 4 and leaves a border of one pixel,
    // which the last two checks expect to stay white.
    TRasterDeviceContext DC(6, 6, 96);
    Small.Draw(DC, 1, 1);
    const QImage& Out = DC.Image();
    // D walks the four device pixels of one block: for X = 1, Y = 0 and D = 3 the device pixel is
    // (4, 2), the lower right corner of that block.
    for (int Y = 0; Y < 2; ++Y)
        for (int X = 0; X < 2; ++X)
            for (int D = 0; D < 4; ++D)
                EXPECT_EQ(Out.pixel(1 + 2 * X + D % 2, 1 + 2 * Y + D / 2), Small.Image().pixel(X, Y));
    EXPECT_EQ(Out.pixel(5, 5), qRgb(255, 255, 255));
    EXPECT_EQ(Out.pixel(0, 0), qRgb(255, 255, 255));
}

TEST(ZelBitmap, StretchDrawFillsTheInclusiveRectangle)
{
    TZelBitmap Bitmap;
    Load(Bitmap, MakeBitmapFile({.Name = "s", .Width = 2, .Height = 1}));
    TLoggingDeviceContext Log;
    // Right and bottom belong to the rectangle, so the size passed on is 29 - 10 + 1 = 20 by 24 -
    // 20 + 1 = 5.
    Bitmap.StretchDraw(Log, TRect{10, 20, 29, 24});
    EXPECT_TRUE(Log.Calls().contains(QStringLiteral("SetStretchBltMode(3)")));
    EXPECT_TRUE(Log.Calls().contains(QStringLiteral("StretchDIBits(10, 20, 20, 5, 0, 0, 2, 1, 2, 1)")))
        << Log.Calls().join(QLatin1Char('\n')).toStdString();

    TRasterDeviceContext DC(40, 30, 96);
    Bitmap.StretchDraw(DC, TRect{10, 20, 29, 24});
    // The two source pixels take ten columns each. The opposite corners must be filled, and column
    // 30 and row 25 are the first ones outside.
    EXPECT_EQ(DC.Image().pixel(10, 20), Bitmap.Image().pixel(0, 0));
    EXPECT_EQ(DC.Image().pixel(29, 24), Bitmap.Image().pixel(1, 0));
    EXPECT_EQ(DC.Image().pixel(30, 24), qRgb(255, 255, 255));
    EXPECT_EQ(DC.Image().pixel(29, 25), qRgb(255, 255, 255));
}

TEST(ZelBitmap, RunLengthSkipsLeaveTheDeviceUntouched)
{
    // 4 x 2, 8 bits: one pixel, a move right by one, one pixel, end of bitmap.
    QByteArray File = MakeBitmapFile({.Name = "m", .BitCount = 8, .Compression = 1, .Width = 4, .Height = 2});
    // The file header holds the offset of the pixel data at byte 10. Cutting there keeps the
    // headers and the colour table and drops the generated pixels.
    const int BitsAt = qFromLittleEndian<qint32>(File.constData() + 10);
    File.truncate(BitsAt);
    // In order: a run of one pixel of index 2, a move by (1, 0), another such run, and the end
    // mark. The length is given explicitly because the data contains zero bytes.
    File.append(QByteArray("\x01\x02" "\x00\x02\x01\x00" "\x01\x02" "\x00\x01", 10));
    TZelBitmap Bitmap;
    Load(Bitmap, File);
    TRasterDeviceContext DC(4, 2, 96);
    DC.Clear(0xFF0000); // blue in COLORREF order
    Bitmap.StretchDraw(DC, TRect{0, 0, 3, 1});
    const QRgb Blue = qRgb(0, 0, 255);
    // Rows are stored bottom up, so the encoded pixels land in row 1 and row 0 is never reached.
    // Index 2 must not be blue itself, or a drawn pixel could not be told from an untouched one.
    const QRgb Index2 = Bitmap.Image().pixel(0, 1);
    EXPECT_NE(Index2, Blue);
    EXPECT_EQ(DC.Image().pixel(0, 1), Index2);
    EXPECT_EQ(DC.Image().pixel(1, 1), Blue);
    EXPECT_EQ(DC.Image().pixel(2, 1), Index2);
    EXPECT_EQ(DC.Image().pixel(3, 1), Blue);
    EXPECT_EQ(DC.Image().pixel(0, 0), Blue);
}

TEST(ZelBitmap, NotABitmapLoadsNothing)
{
    // Bytes that do not begin like a bitmap are no error, unlike a damaged bitmap: the load
    // returns quietly, the size is 0 and drawing sends no pixels.
    for (const QByteArray& Bytes : {QByteArray(), QByteArray("GIF89a\0\0\0\0\0\0\0\0\0\0", 16)}) {
        TZelBitmap Bitmap;
        Load(Bitmap, Bytes);
        EXPECT_EQ(Bitmap.BitmapType(), zbtNone);
        TLoggingDeviceContext Log;
        EXPECT_EQ(Bitmap.GetWidth(Log), 0);
        Bitmap.Draw(Log, 0, 0);
        EXPECT_FALSE(Log.Calls().join(QLatin1Char(' ')).contains(QStringLiteral("StretchDIBits")));
    }
}

// Stores the value in little-endian order on any host. Offset + 4 must not pass the end of File.
void PutDWordAt(QByteArray& File, int Offset, std::uint32_t Value)
{
    qToLittleEndian<quint32>(Value, File.data() + Offset);
}

TEST(ZelBitmap, DamagedFilesRaiseErrorsNamingTheFieldAndOffset)
{
    // Good has 14 + 40 bytes of headers, 16 x 4 = 64 bytes of colours and 5 rows of 8 bytes, so
    // the colours start at 54, the pixels at 118, and the file ends at 158.
    const QByteArray Good = MakeBitmapFile({.Name = "g", .BitCount = 8, .Colors = 16});
    const QByteArray GoodRle = MakeBitmapFile({.Name = "r", .BitCount = 8, .Compression = 1, .Colors = 16});
    struct Case {
        const char* Name;
        QByteArray File;
        const char* Message;
    };
    // File is taken by value and data() detaches it, so Good and GoodRle stay intact for the other
    // cases.
    const auto Patched = [](QByteArray File, int Offset, std::uint32_t Value) {
        PutDWordAt(File, Offset, Value);
        return File;
    };
    const auto PatchedWord = [](QByteArray File, int Offset, quint16 Value) {
        qToLittleEndian<quint16>(Value, File.data() + Offset);
        return File;
    };
    // Some values aim at arithmetic limits. The lowest height has no positive counterpart in 32
    // bits, 100000 x 100000 does not fit in 32 bits, and 0xFFFFFFF0 read as signed would be -16
    // and slip under an upper limit.
    const Case Cases[] = {
        {"file header cut", Good.left(9), "file header needs 14 bytes"},
        {"info header cut", Good.left(30), "ends at offset 30 inside the info header"},
        {"V5 header", Patched(Good, 14, 124), "header size 124 at offset 14"},
        {"zero width", Patched(Good, 18, 0), "size 0 x 5 at offset 18"},
        {"lowest height", Patched(Good, 22, 0x80000000u), "height -2147483648 at offset 22"},
        {"too many pixels", Patched(Patched(Good, 18, 100000), 22, 100000), "exceeds"},
        {"two planes", PatchedWord(Good, 26, 2), "plane count 2 at offset 26"},
        {"7 bits", PatchedWord(Good, 28, 7), "bit count 7 at offset 28"},
        {"RLE8 at 24 bits", Patched(MakeBitmapFile({.Name = "t"}), 30, 1), "compression 1 at offset 30"},
        {"300 colours", Patched(Good, 46, 300), "colour count 300 at offset 46"},
        {"huge colour count", Patched(Good, 46, 0xFFFFFFF0u), "colour count 4294967280 at offset 46"},
        {"colour table cut", Good.left(54 + 40), "colour table of 64 bytes at offset 54"},
        {"pixels cut", Good.left(Good.size() - 1), "pixel data at offset 118 holds 39 bytes"},
        {"RLE top-down", Patched(GoodRle, 22, std::uint32_t(-5)), "top-down"},
        {"RLE literal cut", GoodRle.left(118 + 10 + 2 + 3), "literal run of 7 pixels at offset 128"},
        {"RLE move cut", GoodRle.left(118) + QByteArray("\x00\x02\x01", 3), "inside a move"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Declared outside the try block so that its state can be checked after the exception: no
        // type and no image may remain from a partly read file.
        TZelBitmap Bitmap;
        try {
            Load(Bitmap, C.File);
            ADD_FAILURE() << "no error";
        } catch (const EZelBitmapError& E) {
            EXPECT_TRUE(E.Message().contains(QLatin1String(C.Message))) << E.Message().toStdString();
        }
        EXPECT_EQ(Bitmap.BitmapType(), zbtNone);
        EXPECT_TRUE(Bitmap.Image().isNull());
    }
}

TEST(ZelBitmap, DatabaseGraphicHeaderIsSkipped)
{
    const QByteArray Picture = MakeBitmapFile({.Name = "p"});
    // The header is 8 bytes long: four fixed bytes, then the picture's size in little-endian
    // order.
    QByteArray Field("\x01\x00\x00\x01", 4);
    char Length[4];
    qToLittleEndian<qint32>(qint32(Picture.size()), Length);
    Field.append(Length, 4);
    Field.append(Picture);

    TMemoryStream Stream;
    Stream.WriteBytes(Field);
    // The stream is not rewound after writing. ZelIsBlob moves behind a header it finds, to 8, or
    // to the start when there is none, while ZelIsBitmap leaves the position as it was.
    EXPECT_TRUE(ZelIsBlob(Stream));
    EXPECT_EQ(Stream.Position(), 8);
    EXPECT_TRUE(ZelIsBitmap(Stream));
    EXPECT_EQ(Stream.Position(), 8);

    TMemoryStream Plain;
    Plain.WriteBytes(Picture);
    EXPECT_FALSE(ZelIsBlob(Plain));
    EXPECT_EQ(Plain.Position(), 0);
    EXPECT_TRUE(ZelIsBitmap(Plain));
}

// The files of these tests are the seed corpus of the bitmap fuzz target: when
// KIV_FUZZ_CORPUS names a folder (fuzz/run.sh sets it), they are written to its
// "zelbitmap" subfolder.
TEST(ZelBitmap, SeedCorpusFilesLoad)
{
    // Without the variable the string is empty, and the test only checks that each layout loads.
    const QString Corpus = qEnvironmentVariable("KIV_FUZZ_CORPUS");
    const QString Folder = Corpus + QStringLiteral("/zelbitmap");
    if (!Corpus.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(Folder));
    }
    int Number = 0;
    for (const TBitmapLayout& Layout : EveryBitmapLayout()) {
        const QByteArray File = MakeBitmapFile(Layout);
        TZelBitmap Bitmap;
        EXPECT_NO_THROW(Load(Bitmap, File)) << Layout.Name;
        if (!Corpus.isEmpty()) {
            // The running number keeps file names apart even where layouts share a name and a bit
            // count.
            QFile Out(Folder + QStringLiteral("/%1-%2-%3.bmp").arg(++Number).arg(QLatin1String(Layout.Name)).arg(Layout.BitCount));
            ASSERT_TRUE(Out.open(QIODevice::WriteOnly));
            ASSERT_EQ(Out.write(File), File.size());
        }
    }
}

} // namespace
} // namespace kiv
