// Bitmaps and other pictures recorded in a page file, saved, loaded and played into PNG
// and PDF files.
#include "BitmapFiles.h"
#include "kiv/drawing/ZelBitmap.h"

#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/ImageGraphic.h"
#include "support/QuarterPicture.h"

#include <QImage>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiv {
namespace {

struct TPlacedBitmap {
    TBitmapLayout Layout;
    TRect Rect;       ///< where it lands at 96 pixels per inch, right and bottom inclusive
    bool Stretched;
};

// A 24-bit bitmap recorded at 24 pixels per inch (each pixel 4 x 4 at 96), a run-length
// bitmap stretched to 10 x 10 per pixel, an OS/2 bitmap of no recorded resolution.
const TPlacedBitmap Placed[] = {
    {{.Name = "windows-24", .BitCount = 24, .PixelsPerMeter = 945}, {20, 20, 47, 39}, false},
    {{.Name = "rle8", .BitCount = 8, .Compression = 1}, {100, 20, 169, 69}, true},
    {{.Name = "os2-4", .Core = true, .BitCount = 4}, {200, 20, 206, 24}, false},
};

// Where the pictures of the graphic records land: a PNG and an SVG drawing
// stretched, a PNG at its own size (20 x 10 page-file pixels).
const TRect PngStretched{300, 20, 340, 60};
const TRect SvgStretched{360, 20, 400, 60};
const TRect PngAtPoint{420, 20, 440, 30};

std::unique_ptr<TZelZelFile> RecordedPictures()
{
    TZelOutput Output;
    Output.SetDestination(zdPreview);
    Output.SetPixelsPerInchX(96);
    Output.SetPixelsPerInchY(96);
    Output.BeginDoc();
    TZelCanvas& Canvas = Output.ZelCanvas();
    for (const TPlacedBitmap& P : Placed) {
        TMemoryStream Bytes;
        Bytes.WriteBytes(MakeBitmapFile(P.Layout));
        if (P.Stretched)
            Canvas.StretchDrawBitmap(P.Rect, Bytes);
        else
            Canvas.DrawBitmap(P.Rect.Left, P.Rect.Top, Bytes);
    }
    TPngImage Png;
    Png.SetData(test::QuarterPicture("PNG"));
    TSvgImage Svg;
    Svg.SetData(test::QuarterSvg());
    Canvas.StretchDraw(PngStretched, Png);
    Canvas.StretchDraw(SvgStretched, Svg);
    Canvas.Draw(PngAtPoint.Left, PngAtPoint.Top, Png);
    Output.EndDoc();
    TMemoryStream Saved;
    Output.ZelFile()->SaveToStream(Saved);
    Saved.SetPosition(0);
    auto Loaded = std::make_unique<TZelZelFile>();
    Loaded->LoadFromStream(Saved);
    return Loaded;
}

// Pages are drawn at the PDF resolution, where each pixel of the page file is a block
// of several; probes lie at the centres of the blocks of the pictures' pixels.
constexpr int Resolution = ZelPdfResolution;

int AtResolution(int PageFilePixels)
{
    return PageFilePixels * Resolution / 96;
}

struct TProbe {
    int X, Y; // at Resolution
    QRgb Color;
    std::string What;
};

// The centre of each pixel of Image drawn into Rect (right and bottom excluded).
void AddProbes(std::vector<TProbe>& Probes, const QImage& Image, const TRect& Rect, const char* Name)
{
    const int W = Rect.Right - Rect.Left;
    const int H = Rect.Bottom - Rect.Top;
    for (int Y = 0; Y < Image.height(); ++Y)
        for (int X = 0; X < Image.width(); ++X)
            Probes.push_back({AtResolution(Rect.Left) + AtResolution((2 * X + 1) * W) / (2 * Image.width()),
                              AtResolution(Rect.Top) + AtResolution((2 * Y + 1) * H) / (2 * Image.height()),
                              Image.pixel(X, Y), std::string(Name) + " pixel " + std::to_string(X) + "," + std::to_string(Y)});
    // Just outside the picture the page is white.
    Probes.push_back({AtResolution(Rect.Right + 1), AtResolution(Rect.Bottom + 1), qRgb(255, 255, 255),
                      std::string(Name) + " outside"});
}

std::vector<TProbe> PictureProbes()
{
    std::vector<TProbe> Probes;
    for (const TPlacedBitmap& P : Placed) {
        TZelBitmap Bitmap;
        TMemoryStream Bytes;
        Bytes.WriteBytes(MakeBitmapFile(P.Layout));
        Bytes.SetPosition(0);
        Bitmap.LoadFromStream(Bytes);
        AddProbes(Probes, Bitmap.Image(), {P.Rect.Left, P.Rect.Top, P.Rect.Right + 1, P.Rect.Bottom + 1}, P.Layout.Name);
    }
    const QImage Quarters = QImage::fromData(test::QuarterPicture("PNG"));
    AddProbes(Probes, Quarters, PngStretched, "PNG stretched");
    AddProbes(Probes, Quarters, SvgStretched, "SVG stretched");
    AddProbes(Probes, Quarters, PngAtPoint, "PNG at its size");
    return Probes;
}

void ExpectPicturesIn(const QImage& Page, const char* Output)
{
    SCOPED_TRACE(Output);
    for (const TProbe& P : PictureProbes()) {
        const QRgb Got = Page.pixel(P.X, P.Y);
        EXPECT_LE(std::abs(qRed(P.Color) - qRed(Got)) + std::abs(qGreen(P.Color) - qGreen(Got))
                      + std::abs(qBlue(P.Color) - qBlue(Got)),
                  6)
            << P.What << " at " << P.X << "," << P.Y;
    }
}

TEST(ZelBitmapPlay, RecordedPicturesPlayTheSameInPngAndPdf)
{
    const std::unique_ptr<TZelZelFile> File = RecordedPictures();
    ExpectPicturesIn(ZelPageToImage(*File, 1, Resolution).convertToFormat(QImage::Format_RGB32), "PNG");

    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Pdf = Dir.filePath(QStringLiteral("pictures.pdf"));
    ZelConvertToPdf(*File, Pdf, 1, 1);
    // Only the top of the page: a whole page at this resolution is larger than Qt
    // reads an image.
    QProcess Render;
    Render.start(QStringLiteral("pdftoppm"),
                 {QStringLiteral("-r"), QString::number(Resolution), QStringLiteral("-png"), QStringLiteral("-W"),
                  QString::number(AtResolution(460)), QStringLiteral("-H"), QString::number(AtResolution(90)),
                  QStringLiteral("-singlefile"), Pdf, Dir.filePath(QStringLiteral("page"))});
    ASSERT_TRUE(Render.waitForFinished(60000));
    ASSERT_EQ(Render.exitCode(), 0) << Render.readAllStandardError().toStdString();
    const QImage Rendered(Dir.filePath(QStringLiteral("page.png")));
    ASSERT_FALSE(Rendered.isNull());
    ExpectPicturesIn(Rendered.convertToFormat(QImage::Format_RGB32), "PDF");
}

TEST(ZelBitmapPlay, ADamagedBitmapRecordNamesTheRecord)
{
    TZelZelFile File;
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.BeginDoc();
    TMemoryStream Bytes;
    Bytes.WriteBytes(MakeBitmapFile({.Name = "cut"}).left(40));
    File.DrawBitmap(0, 0, Bytes);
    File.EndDoc();
    try {
        ZelPageToImage(File, 1, 96);
        ADD_FAILURE() << "no error";
    } catch (const EReadError& E) {
        EXPECT_TRUE(E.Message().contains(QLatin1String("The bitmap in the record at offset"))) << E.Message().toStdString();
        EXPECT_TRUE(E.Message().contains(QLatin1String("info header"))) << E.Message().toStdString();
    }
}

} // namespace
} // namespace kiv
