#pragma once

#include "export/ZelExportFilter.h"

#include <QByteArray>
#include <QSizeF>
#include <QString>

#include <vector>

namespace kiv {

/// Writes each page as an SVG document of its sheet's size: text as text elements in
/// the page's fonts (selectable and searchable), lines, rectangles, rounded rectangles,
/// ellipses and filled rectangles in the page's pens and brushes, pictures and bitmaps
/// as embedded PNG images, encoded symbols (Code 128, EAN-13, QR Code, Data Matrix) as
/// rectangles of their modules. Code 39 and Interleaved 2 of 5 barcodes, rich text,
/// check boxes, shades and polygons are not drawn yet.
///
/// GenerateToFile writes one file per page, named as ZelNumberedFileName says
/// ("report.svg" gives "report-1.svg" ...); the files replace those of the same names
/// only when every page is written. GenerateToStream writes the page CurrentPage (the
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

protected:
    /// A page as an <svg> element, and its sheet in inches.
    struct TSvgPage {
        QByteArray Svg;
        QSizeF Sheet;
    };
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

    std::vector<TSvgPage> FPages;
    int FOnlyPage = 0;
    QSizeF FSheet;
    QString FPage;
    QString FFontStyle;
    QString FStroke = QStringLiteral("stroke=\"#000000\" stroke-width=\"1\"");
    QString FFill = QStringLiteral("fill=\"#ffffff\"");
    bool FFillClear = false;
    quint16 FAlign = 0;
    double FAscent = 0; // of the selected font, in page-file pixels
    double FDescent = 0;
    int FPenX = 0;
    int FPenY = 0;
};

} // namespace kiv
