/*
 * Turns the records of each page into SVG markup. The page walk calls BeginPage, the record
 * operations and EndPage; the setters for font, pen and brush only store state, which later
 * drawing operations use, so the order of the records decides the result. Simple shapes and text
 * are written as elements directly, pictures and shades are embedded as PNG images, and check
 * boxes, special shapes, rich text and barcodes are drawn by the drawing layer on an SVG device
 * whose elements are appended. Finished pages gather in FPages, and SvgPages hands them over for
 * Document to turn into bytes.
 */
#include "kiv/export/ZelSvgFilter.h"

#include "kiv/drawing/ZelBitmap.h"
#include "kiv/drawing/ZelCtrl.h"
#include "kiv/drawing/ZelSymbol.h"
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/Graphic.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/graphics/SvgDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QBuffer>
#include <QFont>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QImage>

#include <memory>
#include <utility>

namespace kiv {

namespace {

// Pictures are drawn at twice the page file's resolution, so that they print sharper
// than the screen shows them, and at most this many pixels along a side.
constexpr int PictureOversampling = 2;
// ShadeRect also uses this limit, there for the page area it covers.
constexpr int MaxPicturePixels = 8192;

// Belongs at the very start of a standalone file only, so it is added in Document and not in the
// page markup, which the HTML filter embeds inside its body.
const QByteArray XmlProlog = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";

// Double quotes are escaped too, so the result fits a double-quoted attribute as well as element
// text.
QString Escaped(const QString& Text)
{
    return Text.toHtmlEscaped();
}

QString Rgb(TColor Color)
{
    // The red byte is the lowest in a colour value but comes first in the markup: 0x332211 gives
    // #112233.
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
    // EndPage reads this to decide which pages to keep; 0 keeps them all. The walk still goes
    // through the other pages of the range and drops their markup.
    FOnlyPage = OnlyPage;
    TZelExportFilter::GenerateToStream(ZelFile, UserStream, CurrentPage);
    // Moves the pages out and leaves the member empty, so the filter does not hold a whole
    // document between exports.
    return std::exchange(FPages, {});
}

void TZelSvgFilter::GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage)
{
    WritePageFiles(ZelFile, FileName, CurrentPage);
}

void TZelSvgFilter::WritePageFiles(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage)
{
    // Emptied first, so that after a failed export the list does not name the files of an earlier
    // one.
    SetWrittenFiles({});
    TMemoryStream Unused;
    // All pages are rendered in memory before the first file is opened, so an error in a record
    // leaves no file begun. The pages come back as the result, hence the stream that is not read
    // afterwards.
    const std::vector<TSvgPage> Pages = SvgPages(ZelFile, Unused, CurrentPage, 0);
    QStringList Names;
    std::vector<std::unique_ptr<TAtomicFileStream>> Files;
    for (const TSvgPage& Page : Pages) {
        Names << ZelNumberedFileName(FileName, Page.Number);
        Files.push_back(std::make_unique<TAtomicFileStream>(Names.back()));
        Files.back()->WriteBytes(Document({Page}));
        Files.back()->Finish();
    }
    // The files of an earlier export are replaced only once every page is written.
    for (const auto& File : Files)
        File->Commit();
    SetWrittenFiles(Names);
}

QByteArray TZelSvgFilter::Document(const std::vector<TSvgPage>& Pages) const
{
    // Needs at least one page and uses only the first, since an SVG document has a single root
    // element. WritePageFiles passes one page at a time, and GenerateToStream checks for an empty
    // result before calling.
    return XmlProlog + Pages.front().Svg;
}

void TZelSvgFilter::GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage)
{
    // A stream takes one page: with CurrentPage 3 and FirstPage 2 it is page 3, with both 0 it is
    // page 1.
    const int Wanted = CurrentPage > 0 ? CurrentPage : std::max(1, FirstPage());
    const std::vector<TSvgPage> Pages = SvgPages(ZelFile, UserStream, CurrentPage, Wanted);
    // Happens when the wanted page lies outside FirstPage to LastPage or outside the file, as
    // EndPage then never meets its number.
    if (Pages.empty())
        throw ERangeError(QStringLiteral("Page %1 is not exported; the page file has %2 pages")
                              .arg(Wanted)
                              .arg(ZelFile.PageCount()));
    UserStream.WriteBytes(Document(Pages));
}

void TZelSvgFilter::BeginDoc()
{
    // Drops pages left behind by a walk that ended in an exception.
    FPages.clear();
}

void TZelSvgFilter::BeginPage()
{
    // FPage is the markup of the page, while Page() is its number. The drawing state set here goes
    // back to its defaults so that the colours, alignment and logical font of one page do not
    // carry over to the next.
    FPage.clear();
    FAlign = 0;
    FBkColor = 0xFFFFFF;
    FTextColor = 0;
    FLogFont.reset();
    const QSizeF Sheet = ZelPageSheet(ZelFile()->ZelPrinterSetup());
    FSheet = Sheet;
    // The sheet is in inches: 8.5 inches at 96 pixels per inch make 816. With the view box in page
    // pixels and the outer size in inches, the operations can write record coordinates unchanged
    // and the image still has its true size.
    const int Width = int(Sheet.width() * ZelFile()->PixelsPerInchX() + 0.5);
    const int Height = int(Sheet.height() * ZelFile()->PixelsPerInchY() + 0.5);
    FPage += QStringLiteral("<svg xmlns=\"http://www.w3.org/2000/svg\" "
                            "xmlns:xlink=\"http://www.w3.org/1999/xlink\" width=\"%1in\" height=\"%2in\" "
                            "viewBox=\"0 0 %3 %4\">\n<rect width=\"%3\" height=\"%4\" fill=\"#ffffff\"/>\n")
                 .arg(Sheet.width())
                 .arg(Sheet.height())
                 .arg(Width)
                 .arg(Height);
}

void TZelSvgFilter::EndPage()
{
    FPage += QStringLiteral("</svg>\n");
    // The sheet is stored with the markup because the HTML filter needs it for the printed page
    // size.
    if (FOnlyPage == 0 || FOnlyPage == Page())
        FPages.push_back({FPage.toUtf8(), FSheet, Page()});
    FPage.clear();
}

void TZelSvgFilter::SetLogFont(const TFont& Font, const TZelLogFont& Log)
{
    // Kept for RtfDraw, which hands it on as the font in force.
    FLogFont = Log;
    // Points to page pixels: 12 points at 96 pixels per inch are 16.
    const double Pixels = Font.Size() * double(ZelFile()->PixelsPerInchY()) / 72;
    // Text is placed on its baseline, found from the face's own ascent and descent as
    // the device finds it, rather than left to each renderer's idea of the text's top.
    QFont Face(Font.Name());
    // Measured at a large size and scaled down, so that rounding in the metrics hardly matters. An
    // ascent of 905 at this size becomes 14.48 for a font of 16 pixels.
    Face.setPixelSize(1000);
    Face.setBold(Font.Style().Contains(fsBold));
    Face.setItalic(Font.Style().Contains(fsItalic));
    const QFontMetricsF Metrics(Face);
    FAscent = Metrics.ascent() / 1000 * Pixels;
    FDescent = Metrics.descent() / 1000 * Pixels;
    // ShadeRect and OnDevice draw with this colour, whereas text elements take theirs from
    // FFontStyle.
    FTextColor = ColorToRGB(Font.Color());
    // Where the face is missing, a reader falls back to the one the device draws with
    // rather than to a default of its own.
    QString Families = Font.Name();
    const QString Drawn = QFontInfo(Face).family();
    if (Drawn.compare(Families, Qt::CaseInsensitive) != 0)
        Families += QStringLiteral(", '%1'").arg(Drawn);
    FFontStyle = QStringLiteral("font-family=\"%1\" font-size=\"%2\" fill=\"%3\"")
                     .arg(Escaped(Families))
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
    // The pen is kept twice: as a logical pen for what OnDevice draws, and as attributes for the
    // elements written directly.
    FLogPen = {std::uint32_t(Pen.Style()), {Pen.Width(), 0}, ColorToRGB(Pen.Color())};
    // A pen of width 0 still draws a line one pixel wide on a device, but a stroke width of 0
    // would draw nothing in SVG, hence the minimum of 1.
    FStroke = Pen.Style() == psClear ? QStringLiteral("stroke=\"none\"")
                                     : QStringLiteral("stroke=\"%1\" stroke-width=\"%2\"")
                                           .arg(Rgb(Pen.Color()))
                                           .arg(std::max(1, Pen.Width()));
}

void TZelSvgFilter::SetBrush(const TBrush& Brush)
{
    // Lets FillRect and PrintSymbol leave out their elements altogether when there is nothing to
    // fill with.
    FFillClear = Brush.Style() == bsClear;
    FLogBrush = ZelDeviceBrush({Brush.Color(), quint8(Brush.Style())});
    // As on a device, selecting a brush makes its colour the background colour.
    FBkColor = ColorToRGB(Brush.Color());
    FFill = FFillClear ? QStringLiteral("fill=\"none\"") : QStringLiteral("fill=\"%1\"").arg(Rgb(Brush.Color()));
}

void TZelSvgFilter::TextAt(int X, int Y, const QString& Text)
{
    // The alignment constants share bits, TA_CENTER containing TA_RIGHT and TA_BASELINE containing
    // TA_BOTTOM, so each serves as the mask of its direction and the result must be compared with
    // the full value.
    const unsigned Horizontal = FAlign & TA_CENTER;
    const unsigned Vertical = FAlign & TA_BASELINE;
    const QString Anchor = Horizontal == TA_CENTER ? QStringLiteral(" text-anchor=\"middle\"")
                           : Horizontal == TA_RIGHT ? QStringLiteral(" text-anchor=\"end\"")
                                                    : QString();
    // SVG places text by its baseline. With Y 100, an ascent of 14.48 and a descent of 3.39, text
    // aligned to the top gets 114.48 and text aligned to the bottom 96.61.
    const double Baseline = Vertical == TA_BASELINE ? Y : Vertical == TA_BOTTOM ? Y - FDescent : Y + FAscent;
    // The last three values go in by one call, so a %4 or %5 within the text is not taken for a
    // placeholder. Preserving space keeps leading and repeated blanks, which SVG would otherwise
    // collapse.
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
    // The end becomes the current position, so that successive calls draw a connected line.
    MoveTo(X, Y);
}

void TZelSvgFilter::FillRect(const TRect& Rect)
{
    // A reversed rectangle gets size 0 and so shows nothing, since SVG does not allow negative
    // sizes. The rectangle has no outline, unlike those of Rectangle.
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
    // The corners may come in either order. X3 and Y3 are the full width and height of the corner
    // ellipse, while SVG wants radii: 20 becomes 10, and 0 gives square corners.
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
    // Halves are kept: from 10 to 15 the centre is 12.5 and the radius 2.5.
    FPage += QStringLiteral("<ellipse cx=\"%1\" cy=\"%2\" rx=\"%3\" ry=\"%4\" %5/>\n")
                 .arg((X1 + X2) / 2.0)
                 .arg((Y1 + Y2) / 2.0)
                 .arg(std::abs(X2 - X1) / 2.0)
                 .arg(std::abs(Y2 - Y1) / 2.0)
                 .arg(ShapeStyle());
}

void TZelSvgFilter::Draw(int X, int Y, quint16, TStream& Graphic)
{
    // A null rectangle asks for the picture's own size at X and Y; the stretching calls pass a
    // rectangle, and their zeros are not used.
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
    // The picture is read from its start, wherever the stream was left.
    Bytes.SetPosition(0);
    const std::unique_ptr<TGraphic> Graphic = ZelGetGraphic(Bytes);
    if (!Graphic)
        return;
    // At its own size, a picture follows the zoom as in playback.
    const TRect Place = Rect ? *Rect
                             : TRect{X, Y, X + Graphic->Width() * ZelFile()->HorzScale() / 100,
                                     Y + Graphic->Height() * ZelFile()->VertScale() / 100};
    // A rectangle with swapped edges is placed by its smaller coordinates and its absolute size.
    const int Width = std::abs(Place.Right - Place.Left);
    const int Height = std::abs(Place.Bottom - Place.Top);
    if (Width == 0 || Height == 0)
        return;
    // A place of 300 by 200 is drawn with 600 by 400 pixels. One 6000 wide would need 12000, so it
    // is held to 8192 and the factor falls to about 1.37 for both sides.
    const int Pixels = std::min(std::max(Width, Height) * PictureOversampling, MaxPicturePixels);
    const double Factor = double(Pixels) / std::max(Width, Height);
    // A very long, thin picture could round to nothing: 20000 by 1 has a factor of about 0.41, and
    // its height is raised to 1.
    const int ImageWidth = std::max(1, int(Width * Factor));
    const int ImageHeight = std::max(1, int(Height * Factor));
    // The resolution grows by the same factor as the image, so whatever the picture sizes by
    // resolution keeps its proportion: 96 at a factor of 2 becomes 192.
    TRasterDeviceContext DC(ImageWidth, ImageHeight, int(ZelFile()->PixelsPerInchX() * Factor));
    Graphic->Draw(DC, {0, 0, ImageWidth, ImageHeight});
    PlaceImage({std::min(Place.Left, Place.Right), std::min(Place.Top, Place.Bottom), Width, Height},
               DC.TakeImage());
}

// Place is in page pixels and need not match the pixel size of the image, which the reader scales
// to fit. The PNG travels inside the markup as base64, so the page depends on no other file.
void TZelSvgFilter::PlaceImage(const QRect& Place, const QImage& Image)
{
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    if (!Image.save(&Buffer, "PNG"))
        throw EWriteError(QStringLiteral("Cannot encode a picture of page %1 as PNG").arg(Page()));
    // Without this aspect setting a reader would keep the image's own ratio and leave a gap where
    // rounding made it differ from the place.
    FPage += QStringLiteral("<image x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" preserveAspectRatio=\"none\" "
                            "xlink:href=\"data:image/png;base64,%5\"/>\n")
                 .arg(Place.x())
                 .arg(Place.y())
                 .arg(Place.width())
                 .arg(Place.height())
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
    // A matrix's rows take the vertical zoom.
    const auto Module = [&](bool Down) {
        // ModuleWidth in pixels already holds the horizontal zoom, so that is divided out and the
        // vertical one put in: 4 at 200 percent across and 100 percent down makes rows of 2.
        if (Down && !Symbol.IsLinear() && !Inches)
            return ModuleWidth * double(ZelFile()->VertScale()) / std::max(1, ZelFile()->HorzScale());
        return ElementPixels(ModuleWidth, Inches, Down);
    };
    // Only a linear symbol is turned; a matrix is drawn the same way whatever Vertical says.
    const bool Down = Vertical && Symbol.IsLinear();
    const double Along = Module(Down);
    // A linear symbol has bars that span the whole height, or the whole width when turned, while a
    // matrix has rows one module high.
    const double RowSize = Symbol.IsLinear() ? (Down ? Width : Height) : Module(true);
    // End is exclusive: modules 2 to 5 at 3 pixels each from Left 10 give a bar at 16 that is 9
    // wide. Positions stay fractional, so rounding errors do not add up along the symbol.
    Symbol.ForEachDarkRun([&](int Row, int First, int End) {
        if (Down)
            FilledRect(Left, Top + First * Along, RowSize, (End - First) * Along);
        else
            FilledRect(Left + First * Along, Top + Row * RowSize, (End - First) * Along, RowSize);
    });
}

double TZelSvgFilter::ElementPixels(int Width, bool Inches, bool Down) const
{
    // Thousandths of an inch become page pixels at the zoom; pixels come scaled.
    const TZelZelFile& File = *ZelFile();
    if (!Inches)
        return Width;
    // The divisor joins 1000 thousandths to the inch with 100 percent: 20 thousandths at 96 pixels
    // per inch and full size are 1.92 pixels.
    return Width * double(Down ? File.PixelsPerInchY() * File.VertScale() : File.PixelsPerInchX() * File.HorzScale()) /
           100000;
}

void TZelSvgFilter::OnDevice(const std::function<void(TDeviceContext& DC, HBRUSH Brush)>& Draw)
{
    const TZelZelFile& File = *ZelFile();
    // The same rounding as in BeginPage, so the device covers the view box and its elements can be
    // appended without a transform.
    const int Width = std::max(1, int(FSheet.width() * File.PixelsPerInchX() + 0.5));
    const int Height = std::max(1, int(FSheet.height() * File.PixelsPerInchY() + 0.5));
    TSvgDeviceContext DC(Width, Height, File.PixelsPerInchX(), File.PixelsPerInchY());
    const HPEN Pen = CreatePenIndirect(FLogPen);
    const HBRUSH Brush = CreateBrushIndirect(FLogBrush);
    // The device starts with none of the page's state, so pen, brush and colours are handed over
    // before each drawing; the stock objects stand in if one could not be created.
    DC.SelectObject(Pen ? Pen : GetStockObject(BLACK_PEN));
    DC.SelectObject(Brush ? Brush : GetStockObject(NULL_BRUSH));
    DC.SetBkColor(FBkColor);
    DC.SetTextColor(FTextColor);
    Draw(DC, Brush);
    // Appended at once, so that the elements keep their place in the painting order of the
    // records.
    FPage += QString::fromUtf8(DC.TakeElements());
    DeleteObject(Pen);
    DeleteObject(Brush);
}

void TZelSvgFilter::ShadeRect(const TRect& Rect, int Shade)
{
    // SVG devices have no pattern brushes: the drawing layer draws the shade's 8 x 8
    // cell in the text and background colours, and the cell is laid over the rectangle
    // from the page's origin as a device anchors it.
    TRasterDeviceContext Cell(8, 8, ZelFile()->PixelsPerInchX());
    Cell.SetTextColor(FTextColor);
    Cell.SetBkColor(FBkColor);
    ZelShadeRect(Cell, {0, 0, 8, 8}, TZelShadePercent(Shade));
    const QImage Bits = Cell.TakeImage();
    // Cuts off what lies left of or above the page origin and bounds the image, which is held in
    // memory pixel by pixel.
    const QRect Place = QRect(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top)
                            .intersected(QRect(0, 0, MaxPicturePixels, MaxPicturePixels));
    if (Place.isEmpty())
        return;
    QImage Cells(Place.size(), QImage::Format_RGB32);
    for (int Y = 0; Y < Place.height(); ++Y) {
        // The cell is indexed by page position, not by position in the rectangle, so neighbouring
        // shades join without a seam: page column 13 takes cell column 5.
        for (int X = 0; X < Place.width(); ++X)
            Cells.setPixel(X, Y, Bits.pixel((Place.x() + X) & 7, (Place.y() + Y) & 7));
    }
    PlaceImage(Place, Cells);
}

void TZelSvgFilter::DrawCheckBox(const TRect& Rect, int CheckStyle, qint32 Color, int Thickness)
{
    // The callback runs before OnDevice returns, so it can use the arguments by reference.
    OnDevice([&](TDeviceContext& DC, HBRUSH) {
        ZelDrawCheckBox(DC, Rect, TZelCheckStyle(CheckStyle), TColor(Color), Thickness);
    });
}

void TZelSvgFilter::DrawShapeType(int Shape, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4)
{
    OnDevice([&](TDeviceContext& DC, HBRUSH) {
        ZelDrawShapeType(DC, TZelDrawType(Shape), X1, Y1, X2, Y2, X3, Y3, X4, Y4);
    });
}

void TZelSvgFilter::PolyDrawType(int Kind, const TPoint* Points, int Count)
{
    OnDevice([&](TDeviceContext& DC, HBRUSH) { ZelPolyDrawType(DC, TZelPolyType(Kind), Points, Count); });
}

void TZelSvgFilter::RtfDraw(const TRect& Rect, TStream& RichText, int StartPos, int EndPos, bool SetDefFont)
{
    if (RichText.Size() == 0)
        return;
    // The range is laid out in the rectangle it was recorded in, before the zoom.
    const TZelZelFile& File = *ZelFile();
    // Position 300 at 150 percent goes back to 200. The wider type keeps the product from
    // overflowing, and the minimum of 1 avoids a division by a zoom of 0.
    const auto Unzoomed = [](int Value, int Zoom) { return int(qint64(Value) * 100 / std::max(1, Zoom)); };
    const TRect Recorded{Unzoomed(Rect.Left, File.HorzScale()), Unzoomed(Rect.Top, File.VertScale()),
                         Unzoomed(Rect.Right, File.HorzScale()), Unzoomed(Rect.Bottom, File.VertScale())};
    RichText.SetPosition(0);
    OnDevice([&](TDeviceContext& DC, HBRUSH) {
        // Gets both rectangles, the recorded one for the layout and the zoomed one for the place
        // on the page. The font is null if the page has set none so far.
        File.PlayRtfDraw(DC, Recorded, Rect, RichText, StartPos, EndPos, SetDefFont, FLogFont ? &*FLogFont : nullptr);
    });
}

void TZelSvgFilter::Print3of9Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth,
                                     bool Inches, bool Vertical, const QString& BarData)
{
    TZel3of9BarCode BarCode;
    PrintBarcode(BarCode, Left, Top, Width, Height, NarrowWidth, WideWidth, Inches, Vertical, BarData);
}

void TZelSvgFilter::Print2of5Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth,
                                     bool Inches, bool Vertical, const QString& BarData)
{
    TZel2of5BarCode BarCode;
    PrintBarcode(BarCode, Left, Top, Width, Height, NarrowWidth, WideWidth, Inches, Vertical, BarData);
}

void TZelSvgFilter::PrintBarcode(TZelBarCode& BarCode, int Left, int Top, int Width, int Height, int NarrowWidth,
                                 int WideWidth, bool Inches, bool Vertical, const QString& BarData)
{
    // The bars are those playback draws: the same element computation, on an SVG device.
    BarCode.SetUp(Width, Height, int(ElementPixels(NarrowWidth, Inches, Vertical) + 0.5),
                  int(ElementPixels(WideWidth, Inches, Vertical) + 0.5), false, Vertical);
    OnDevice([&](TDeviceContext& DC, HBRUSH Brush) { BarCode.PrintDC(DC, Brush, Left, Top, BarData); });
}

} // namespace kiv
