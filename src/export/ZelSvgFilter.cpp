#include "export/ZelSvgFilter.h"

#include "drawing/ZelBitmap.h"
#include "drawing/ZelSymbol.h"
#include "output/ZelConvert.h"
#include "output/ZelFile.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/Color.h"
#include "platform/graphics/GdiObjects.h"
#include "platform/graphics/Graphic.h"
#include "platform/graphics/RasterDeviceContext.h"
#include "platform/rtl/Exceptions.h"

#include <QBuffer>
#include <QFont>
#include <QFontMetricsF>
#include <QImage>

#include <memory>
#include <utility>

namespace kiv {

namespace {

// Pictures are drawn at twice the page file's resolution, so that they print sharper
// than the screen shows them, and at most this many pixels along a side.
constexpr int PictureOversampling = 2;
constexpr int MaxPicturePixels = 8192;

const QByteArray XmlProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

QString Escaped(const QString& Text)
{
    return Text.toHtmlEscaped();
}

QString Rgb(TColor Color)
{
    const std::uint32_t Value = ColorToRGB(Color);
    return QStringLiteral("#%1%2%3")
        .arg(Value & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((Value >> 8) & 0xFF, 2, 16, QLatin1Char('0'))
        .arg((Value >> 16) & 0xFF, 2, 16, QLatin1Char('0'));
}

} // namespace

TZelSvgFilter::TZelSvgFilter(TComponent* AOwner) : TZelExportFilter(AOwner)
{
    SetDisplayName(QStringLiteral("SVG image per page"));
    SetFileExtension(QStringLiteral("*.svg"));
}

std::vector<TZelSvgFilter::TSvgPage> TZelSvgFilter::SvgPages(TZelZelFile& ZelFile, TStream& UserStream,
                                                              int CurrentPage, int OnlyPage)
{
    FOnlyPage = OnlyPage;
    TZelExportFilter::GenerateToStream(ZelFile, UserStream, CurrentPage);
    return std::exchange(FPages, {});
}

void TZelSvgFilter::GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage)
{
    SetWrittenFiles({});
    TMemoryStream Unused;
    const std::vector<TSvgPage> Pages = SvgPages(ZelFile, Unused, CurrentPage, 0);
    QStringList Names;
    std::vector<std::unique_ptr<TAtomicFileStream>> Files;
    for (std::size_t Page = 0; Page < Pages.size(); ++Page) {
        Names << ZelNumberedFileName(FileName, int(Page) + 1);
        Files.push_back(std::make_unique<TAtomicFileStream>(Names.back()));
        Files.back()->WriteBytes(XmlProlog + Pages[Page].Svg);
        Files.back()->Finish();
    }
    // The files of an earlier export are replaced only once every page is written.
    for (const auto& File : Files)
        File->Commit();
    SetWrittenFiles(Names);
}

void TZelSvgFilter::GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage)
{
    const int Wanted = CurrentPage > 0 ? CurrentPage : 1;
    const std::vector<TSvgPage> Pages = SvgPages(ZelFile, UserStream, CurrentPage, Wanted);
    if (Pages.empty())
        throw ERangeError(
            QStringLiteral("Page %1 does not exist; the page file has %2 pages").arg(Wanted).arg(ZelFile.PageCount()));
    UserStream.WriteBytes(XmlProlog + Pages.front().Svg);
}

void TZelSvgFilter::BeginDoc()
{
    FPages.clear();
}

void TZelSvgFilter::BeginPage()
{
    FPage.clear();
    FAlign = 0;
    const QSizeF Sheet = ZelPageSheet(ZelFile()->ZelPrinterSetup());
    FSheet = Sheet;
    const int Width = int(Sheet.width() * ZelFile()->PixelsPerInchX() + 0.5);
    const int Height = int(Sheet.height() * ZelFile()->PixelsPerInchY() + 0.5);
    FPage += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"%1in\" height=\"%2in\" "
                            "viewBox=\"0 0 %3 %4\">\n<rect width=\"%3\" height=\"%4\" fill=\"#ffffff\"/>\n")
                 .arg(Sheet.width())
                 .arg(Sheet.height())
                 .arg(Width)
                 .arg(Height);
}

void TZelSvgFilter::EndPage()
{
    FPage += QStringLiteral("</svg>\n");
    if (FOnlyPage == 0 || FOnlyPage == Page())
        FPages.push_back({FPage.toUtf8(), FSheet});
    FPage.clear();
}

void TZelSvgFilter::SetLogFont(const TFont& Font, const TZelLogFont&)
{
    const double Pixels = Font.Size() * double(ZelFile()->PixelsPerInchY()) / 72;
    // Text is placed on its baseline, found from the face's own ascent and descent as
    // the device finds it, rather than left to each renderer's idea of the text's top.
    QFont Face(Font.Name());
    Face.setPixelSize(1000);
    Face.setBold(Font.Style().Contains(fsBold));
    Face.setItalic(Font.Style().Contains(fsItalic));
    const QFontMetricsF Metrics(Face);
    FAscent = Metrics.ascent() / 1000 * Pixels;
    FDescent = Metrics.descent() / 1000 * Pixels;
    FFontStyle = QStringLiteral("font-family=\"%1\" font-size=\"%2\" fill=\"%3\"")
                     .arg(Escaped(Font.Name()))
                     .arg(Pixels)
                     .arg(Rgb(Font.Color()));
    if (Font.Style().Contains(fsBold))
        FFontStyle += QStringLiteral(" font-weight=\"bold\"");
    if (Font.Style().Contains(fsItalic))
        FFontStyle += QStringLiteral(" font-style=\"italic\"");
    if (Font.Style().Contains(fsUnderline) || Font.Style().Contains(fsStrikeOut))
        FFontStyle += QStringLiteral(" text-decoration=\"%1\"")
                          .arg(Font.Style().Contains(fsUnderline) ? QStringLiteral("underline")
                                                                   : QStringLiteral("line-through"));
}

void TZelSvgFilter::SetPen(const TPen& Pen)
{
    FStroke = Pen.Style() == psClear ? QStringLiteral("stroke=\"none\"")
                                     : QStringLiteral("stroke=\"%1\" stroke-width=\"%2\"")
                                           .arg(Rgb(Pen.Color()))
                                           .arg(std::max(1, Pen.Width()));
}

void TZelSvgFilter::SetBrush(const TBrush& Brush)
{
    FFillClear = Brush.Style() == bsClear;
    FFill = FFillClear ? QStringLiteral("fill=\"none\"") : QStringLiteral("fill=\"%1\"").arg(Rgb(Brush.Color()));
}

void TZelSvgFilter::TextAt(int X, int Y, const QString& Text)
{
    const unsigned Horizontal = FAlign & TA_CENTER;
    const unsigned Vertical = FAlign & TA_BASELINE;
    const QString Anchor = Horizontal == TA_CENTER ? QStringLiteral(" text-anchor=\"middle\"")
                           : Horizontal == TA_RIGHT ? QStringLiteral(" text-anchor=\"end\"")
                                                    : QString();
    const double Baseline = Vertical == TA_BASELINE ? Y : Vertical == TA_BOTTOM ? Y - FDescent : Y + FAscent;
    FPage += QStringLiteral("<text x=\"%1\" y=\"%2\" %3%4 xml:space=\"preserve\">%5</text>\n")
                 .arg(X)
                 .arg(Baseline, 0, 'f', 2)
                 .arg(FFontStyle, Anchor, Escaped(Text));
}

void TZelSvgFilter::MoveTo(int X, int Y)
{
    FPenX = X;
    FPenY = Y;
}

void TZelSvgFilter::LineTo(int X, int Y)
{
    FPage += QStringLiteral("<line x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%4\" %5/>\n")
                 .arg(FPenX)
                 .arg(FPenY)
                 .arg(X)
                 .arg(Y)
                 .arg(FStroke);
    MoveTo(X, Y);
}

void TZelSvgFilter::FillRect(const TRect& Rect)
{
    if (!FFillClear)
        FilledRect(Rect.Left, Rect.Top, std::max(0, Rect.Right - Rect.Left), std::max(0, Rect.Bottom - Rect.Top));
}

QString TZelSvgFilter::ShapeStyle() const
{
    return FStroke + u' ' + FFill;
}

void TZelSvgFilter::Rectangle(int X1, int Y1, int X2, int Y2)
{
    RoundRect(X1, Y1, X2, Y2, 0, 0);
}

void TZelSvgFilter::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
    FPage += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"%5\" ry=\"%6\" %7/>\n")
                 .arg(std::min(X1, X2))
                 .arg(std::min(Y1, Y2))
                 .arg(std::abs(X2 - X1))
                 .arg(std::abs(Y2 - Y1))
                 .arg(X3 / 2)
                 .arg(Y3 / 2)
                 .arg(ShapeStyle());
}

void TZelSvgFilter::Ellipse(int X1, int Y1, int X2, int Y2)
{
    FPage += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" %5/>\n")
                 .arg((X1 + X2) / 2.0)
                 .arg((Y1 + Y2) / 2.0)
                 .arg(std::abs(X2 - X1) / 2.0)
                 .arg(std::abs(Y2 - Y1) / 2.0)
                 .arg(ShapeStyle());
}

void TZelSvgFilter::Draw(int X, int Y, quint16, TStream& Graphic)
{
    Picture(nullptr, X, Y, Graphic);
}

void TZelSvgFilter::StretchDraw(const TRect& Rect, quint16, TStream& Graphic)
{
    Picture(&Rect, 0, 0, Graphic);
}

void TZelSvgFilter::DrawBitmap(int X, int Y, TStream& Bitmap)
{
    Picture(nullptr, X, Y, Bitmap);
}

void TZelSvgFilter::StretchDrawBitmap(const TRect& Rect, TStream& Bitmap)
{
    Picture(&Rect, 0, 0, Bitmap);
}

void TZelSvgFilter::Picture(const TRect* Rect, int X, int Y, TStream& Bytes)
{
    Bytes.SetPosition(0);
    const std::unique_ptr<TGraphic> Graphic = ZelGetGraphic(Bytes);
    if (!Graphic)
        return;
    // At its own size, a picture follows the zoom as in playback.
    const TRect Place = Rect ? *Rect
                             : TRect{X, Y, X + Graphic->Width() * ZelFile()->HorzScale() / 100,
                                     Y + Graphic->Height() * ZelFile()->VertScale() / 100};
    const int Width = std::abs(Place.Right - Place.Left);
    const int Height = std::abs(Place.Bottom - Place.Top);
    if (Width == 0 || Height == 0)
        return;
    const int Pixels = std::min(std::max(Width, Height) * PictureOversampling, MaxPicturePixels);
    const double Factor = double(Pixels) / std::max(Width, Height);
    const int ImageWidth = std::max(1, int(Width * Factor));
    const int ImageHeight = std::max(1, int(Height * Factor));
    TRasterDeviceContext DC(ImageWidth, ImageHeight, int(ZelFile()->PixelsPerInchX() * Factor));
    Graphic->Draw(DC, {0, 0, ImageWidth, ImageHeight});
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    if (!DC.TakeImage().save(&Buffer, "PNG"))
        throw EWriteError(QStringLiteral("Cannot encode a picture of page %1 as PNG").arg(Page()));
    FPage += QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" preserveAspectRatio=\"none\" "
                            "href=\"data:image/png;base64,%5\"/>\n")
                 .arg(std::min(Place.Left, Place.Right))
                 .arg(std::min(Place.Top, Place.Bottom))
                 .arg(Width)
                 .arg(Height)
                 .arg(QString::fromLatin1(Png.toBase64()));
}

void TZelSvgFilter::FilledRect(double X, double Y, double Width, double Height)
{
    FPage += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" %5/>\n")
                 .arg(X)
                 .arg(Y)
                 .arg(Width)
                 .arg(Height)
                 .arg(FFill);
}

void TZelSvgFilter::PrintSymbol(int Left, int Top, int Width, int Height, int ModuleWidth, bool Inches,
                                bool Vertical, const TZelSymbol& Symbol)
{
    if (FFillClear)
        return;
    // Thousandths of an inch become page pixels at the zoom; pixels come scaled along
    // the code, and a matrix's rows take the vertical zoom.
    const TZelZelFile& File = *ZelFile();
    const auto Module = [&](bool Down) {
        if (Inches)
            return ModuleWidth * double(Down ? File.PixelsPerInchY() * File.VertScale() : File.PixelsPerInchX() * File.HorzScale()) /
                   100000;
        return Down && !Symbol.IsLinear() ? ModuleWidth * double(File.VertScale()) / std::max(1, File.HorzScale())
                                          : double(ModuleWidth);
    };
    const bool Down = Vertical && Symbol.IsLinear();
    const double Along = Module(Down);
    const double RowSize = Symbol.IsLinear() ? (Down ? Width : Height) : Module(true);
    Symbol.ForEachDarkRun([&](int Row, int First, int End) {
        if (Down)
            FilledRect(Left, Top + First * Along, RowSize, (End - First) * Along);
        else
            FilledRect(Left + First * Along, Top + Row * RowSize, (End - First) * Along, RowSize);
    });
}

} // namespace kiv
