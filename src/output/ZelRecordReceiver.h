#pragma once

#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/Geometry.h"
#include "kiv/platform/graphics/Pen.h"

#include <QString>
#include <QtGlobal>

namespace kiv {

class TStream;
struct TZelLogFont;
struct TZelSymbol;

/// Takes the drawing records of a page file in place of a device while the page file
/// is exporting (TZelZelFile::SetExporting, SetExportFilter). Playback calls the
/// operation named after each record with the record's values, coordinates scaled from
/// the page file's resolution to the zoom (HorzScale, VertScale); nothing is drawn.
///
/// Every operation does nothing here, so that a format overrides only what it writes.
/// The export filters of the export layer derive from this class; the page file knows
/// only this interface, so the output layer does not depend on them.
class TZelRecordReceiver {
public:
    virtual ~TZelRecordReceiver() = default;

    /// True when the receiver wants the records drawn on the device as usual instead of
    /// handed to it: it then receives no record call.
    virtual bool IsGraphicExport() const = 0;

    /// Selections (record 4). SetLogFont gets the font made for the zoom and the entry
    /// of the object table it was made from; SetFont is for callers of their own.
    virtual void SetFont(const TFont&) {}
    virtual void SetLogFont(const TFont&, const TZelLogFont&) {}
    virtual void SetPen(const TPen&) {}
    virtual void SetBrush(const TBrush&) {}

    virtual void SetTextAlign(quint16 /*Flags*/) {}
    virtual void Textout(int /*X*/, int /*Y*/, const QString& /*Text*/) {}
    virtual void MoveTo(int /*X*/, int /*Y*/) {}
    virtual void LineTo(int /*X*/, int /*Y*/) {}
    virtual void PTextout(int /*X*/, int /*Y*/, const QChar* /*Text*/, int /*Count*/) {}
    virtual void ExtTextout(int /*X*/, int /*Y*/, quint16 /*Options*/, const TRect& /*Rect*/, const QChar* /*Text*/,
                            int /*Count*/)
    {
    }
    virtual void TextRect(const TRect& /*Rect*/, int /*X*/, int /*Y*/, const QString& /*Text*/) {}
    /// Only while a brush is selected.
    virtual void FillRect(const TRect& /*Rect*/) {}
    virtual void Rectangle(int /*X1*/, int /*Y1*/, int /*X2*/, int /*Y2*/) {}
    virtual void Ellipse(int /*X1*/, int /*Y1*/, int /*X2*/, int /*Y2*/) {}
    virtual void RoundRect(int /*X1*/, int /*Y1*/, int /*X2*/, int /*Y2*/, int /*X3*/, int /*Y3*/) {}
    /// A graphic record (32, 33): the graphic's kind and its bytes as recorded. Draw
    /// gives the top left corner at the graphic's natural size.
    virtual void Draw(int /*X*/, int /*Y*/, quint16 /*Kind*/, TStream& /*Graphic*/) {}
    virtual void StretchDraw(const TRect& /*Rect*/, quint16 /*Kind*/, TStream& /*Graphic*/) {}
    virtual void DrawBitmap(int /*X*/, int /*Y*/, TStream& /*Bitmap*/) {}
    virtual void StretchDrawBitmap(const TRect& /*Rect*/, TStream& /*Bitmap*/) {}
    /// Shade: a TZelShadePercent ordinal.
    virtual void ShadeRect(const TRect& /*Rect*/, int /*Shade*/) {}
    virtual void SetBkColor(quint32 /*Color*/) {}
    /// Only while a font is selected.
    virtual void TextJustify(const TRect& /*Rect*/, int /*X*/, int /*Y*/, const QString& /*Text*/,
                             bool /*EndParagraph*/, const TRect& /*FullRect*/)
    {
    }
    virtual void RtfDraw(const TRect& /*Rect*/, TStream& /*RichText*/, int /*StartPos*/, int /*EndPos*/,
                         bool /*SetDefFont*/)
    {
    }
    /// CheckStyle: a TZelCheckStyle ordinal; Color: a TColor value; Thickness scaled.
    virtual void DrawCheckBox(const TRect& /*Rect*/, int /*CheckStyle*/, qint32 /*Color*/, int /*Thickness*/) {}
    /// Shape: a TZelDrawType ordinal.
    virtual void DrawShapeType(int /*Shape*/, int /*X1*/, int /*Y1*/, int /*X2*/, int /*Y2*/, int /*X3*/,
                               int /*Y3*/, int /*X4*/, int /*Y4*/)
    {
    }
    /// Kind: a TZelPolyType ordinal.
    virtual void PolyDrawType(int /*Kind*/, const TPoint* /*Points*/, int /*Count*/) {}
    /// Barcodes, only while a brush is selected. The bar widths are scaled unless they
    /// are in thousandths of an inch.
    virtual void Print3of9Barcode(int /*Left*/, int /*Top*/, int /*Width*/, int /*Height*/, int /*NarrowWidth*/,
                                  int /*WideWidth*/, bool /*Inches*/, bool /*Vertical*/, const QString& /*BarData*/)
    {
    }
    virtual void Print2of5Barcode(int /*Left*/, int /*Top*/, int /*Width*/, int /*Height*/, int /*NarrowWidth*/,
                                  int /*WideWidth*/, bool /*Inches*/, bool /*Vertical*/, const QString& /*BarData*/)
    {
    }
    /// An encoded symbol (Code 128, EAN-13, QR Code, Data Matrix) with its modules, only
    /// while a brush is selected. ModuleWidth is scaled as the bar widths are.
    virtual void PrintSymbol(int /*Left*/, int /*Top*/, int /*Width*/, int /*Height*/, int /*ModuleWidth*/,
                             bool /*Inches*/, bool /*Vertical*/, const TZelSymbol& /*Symbol*/)
    {
    }
};

} // namespace kiv
