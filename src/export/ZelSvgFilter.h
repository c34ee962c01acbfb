#pragma once

#include "kiv/export/ZelExportFilter.h"
#include "kiv/output/ZelTypes.h"
#include "kiv/platform/graphics/GdiObjects.h"

#include <QByteArray>
#include <QImage>
#include <QRect>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>
#include <vector>

namespace kiv {

class TDeviceContext;
class TZelBarCode;

/// Writes each page as an SVG document of its sheet's size: text as text elements in
/// the page's fonts (selectable and searchable), lines, rectangles, rounded rectangles,
/// ellipses and filled rectangles in the page's pens and brushes, pictures and bitmaps
/// as embedded PNG images, encoded symbols (Code 128, EAN-13, QR Code, Data Matrix) as
/// rectangles of their modules. Code 39 and Interleaved 2 of 5 barcodes, check boxes,
/// shades, polygons, polylines, arcs, chords and pies are drawn by the drawing layer's
/// own routines on an SVG device, so they come out as the preview draws them; rich
/// text too, its lines broken as when it was recorded, as positioned, selectable text.
///
/// GenerateToFile writes one file per page, named as ZelNumberedFileName says
/// after the page's number ("report.svg" gives "report-1.svg" ...); the files replace
/// those of the same names only when every page is written. GenerateToStream writes the page CurrentPage (the
/// first when 0) as one document.
class TZelSvgFilter : public TZelExportFilter {
public:
    explicit TZelSvgFilter(TComponent* AOwner = nullptr);

    void GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage) override;
    void GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage) override;

    void BeginDoc() override;
    void BeginPage() override;
    void EndPage() override;

    void SetLogFont(const TFont& Font, const TZelLogFont& Log) override;
    void SetPen(const TPen& Pen) override;
    void SetBrush(const TBrush& Brush) override;
    void SetTextAlign(quint16 Flags) override { FAlign = Flags; }
    void TextAt(int X, int Y, const QString& Text) override;
    void MoveTo(int X, int Y) override;
    void LineTo(int X, int Y) override;
    void FillRect(const TRect& Rect) override;
    void Rectangle(int X1, int Y1, int X2, int Y2) override;
    void Ellipse(int X1, int Y1, int X2, int Y2) override;
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) override;
    void Draw(int X, int Y, quint16 Kind, TStream& Graphic) override;
    void StretchDraw(const TRect& Rect, quint16 Kind, TStream& Graphic) override;
    void DrawBitmap(int X, int Y, TStream& Bitmap) override;
    void StretchDrawBitmap(const TRect& Rect, TStream& Bitmap) override;
    void PrintSymbol(int Left, int Top, int Width, int Height, int ModuleWidth, bool Inches, bool Vertical,
                     const TZelSymbol& Symbol) override;
    void SetBkColor(quint32 Color) override { FBkColor = Color; }
    void ShadeRect(const TRect& Rect, int Shade) override;
    void DrawCheckBox(const TRect& Rect, int CheckStyle, qint32 Color, int Thickness) override;
    void DrawShapeType(int Shape, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override;
    void PolyDrawType(int Kind, const TPoint* Points, int Count) override;
    void RtfDraw(const TRect& Rect, TStream& RichText, int StartPos, int EndPos, bool SetDefFont) override;
    void Print3of9Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth, bool Inches,
                          bool Vertical, const QString& BarData) override;
    void Print2of5Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth, bool Inches,
                          bool Vertical, const QString& BarData) override;

protected:
    /// A page as an <svg> element, and its sheet in inches.
    struct TSvgPage {
        QByteArray Svg;
        QSizeF Sheet;
        int Number = 0;
    };
    /// The document that holds Pages: here the SVG of the first.
    virtual QByteArray Document(const std::vector<TSvgPage>& Pages) const;
    /// Writes each page as a Document of its own, to the file ZelNumberedFileName names
    /// after its number; the files replace those of the same names only when every
    /// page is written.
    void WritePageFiles(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage);
    /// Walks the pages of ZelFile and answers them: all, or the page OnlyPage alone.
    std::vector<TSvgPage> SvgPages(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage, int OnlyPage);

private:
    /// The stroke and fill attributes of a shape in the current pen and brush.
    QString ShapeStyle() const;
    /// The picture Bytes hold as an <image> of PNG data: stretched into Rect, or at
    /// (X, Y) in its own size when Rect is null. Bytes no picture class reads are
    /// skipped, as playback skips them.
    void Picture(const TRect* Rect, int X, int Y, TStream& Bytes);
    void FilledRect(double X, double Y, double Width, double Height);
    /// Image as an <image> of PNG data stretched into Place.
    void PlaceImage(const QRect& Place, const QImage& Image);
    /// Runs Draw on an SVG device of the page's size holding the current pen, brush and
    /// background colour (Brush is the brush's handle), and adds what it drew.
    void OnDevice(const std::function<void(TDeviceContext& DC, HBRUSH Brush)>& Draw);
    /// A bar or module width in page pixels: thousandths of an inch when Inches, else
    /// pixels as given; Down for one measured down the page.
    double ElementPixels(int Width, bool Inches, bool Down) const;
    void PrintBarcode(TZelBarCode& BarCode, int Left, int Top, int Width, int Height, int NarrowWidth,
                      int WideWidth, bool Inches, bool Vertical, const QString& BarData);

    std::vector<TSvgPage> FPages;
    int FOnlyPage = 0;
    QSizeF FSheet;
    QString FPage;
    QString FFontStyle;
    QString FStroke = QStringLiteral("stroke=\"#000000\" stroke-width=\"1\"");
    QString FFill = QStringLiteral("fill=\"#ffffff\"");
    bool FFillClear = false;
    LOGPEN FLogPen{PS_SOLID, {1, 0}, 0};
    LOGBRUSH FLogBrush{BS_SOLID, 0xFFFFFF, 0};
    quint32 FBkColor = 0xFFFFFF; // of a device: the last brush's colour, or as set
    quint32 FTextColor = 0;      // the last font's colour
    std::optional<TZelLogFont> FLogFont; // the last font selected, the default of rich text
    quint16 FAlign = 0;
    double FAscent = 0; // of the selected font, in page-file pixels
    double FDescent = 0;
    int FPenX = 0;
    int FPenY = 0;
};

} // namespace kiv
