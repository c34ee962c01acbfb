/*
 * Turns text into a barcode symbol through libzint and paints it as filled bars. Encoding copies
 * libzint's module grid into a packed bitmap owned by the result, so the libzint object is freed
 * before the function returns. Measuring and painting both get their symbol through one cached
 * lookup, so a length query followed by a print of the same text encodes once. Both also derive
 * the module width the same way, which keeps the measured length equal to what is painted.
 */
#include "kiv/drawing/ZelSymbol.h"

#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <zint.h>

#include <memory>
#include <new>

namespace kiv {

namespace {

int ZintSymbology(TZelSymbology Symbology)
{
    switch (Symbology) {
    case zsyCode128: return BARCODE_CODE128;
    case zsyEan13: return BARCODE_EANX;
    case zsyQrCode: return BARCODE_QRCODE;
    case zsyDataMatrix: return BARCODE_DATAMATRIX;
    }
    return BARCODE_CODE128;
}

const char* SymbologyName(TZelSymbology Symbology)
{
    switch (Symbology) {
    case zsyCode128: return "Code 128";
    case zsyEan13: return "EAN-13";
    case zsyQrCode: return "QR Code";
    case zsyDataMatrix: return "Data Matrix";
    }
    return "?";
}

struct TZintDeleter {
    void operator()(zint_symbol* Symbol) const { ZBarcode_Delete(Symbol); }
};

} // namespace

TZelSymbol ZelEncodeSymbol(TZelSymbology Symbology, const QString& Text)
{
    const std::unique_ptr<zint_symbol, TZintDeleter> Zint(ZBarcode_Create());
    if (!Zint)
        throw std::bad_alloc();
    Zint->symbology = ZintSymbology(Symbology);
    Zint->input_mode = UNICODE_MODE;
    // The matrix codes say their text is UTF-8, so that readers decode any character.
    if (Symbology == zsyQrCode || Symbology == zsyDataMatrix)
        Zint->eci = 26;
    const QByteArray Utf8 = Text.toUtf8();
    const int Result =
        ZBarcode_Encode(Zint.get(), reinterpret_cast<const unsigned char*>(Utf8.constData()), int(Utf8.size()));
    // Warnings rank below ZINT_ERROR and still leave a usable symbol, so they pass. The message is
    // built while Zint is alive, because errtxt belongs to it.
    if (Result >= ZINT_ERROR)
        throw EConvertError(QStringLiteral("%1 cannot encode \"%2\": %3")
                                .arg(QLatin1String(SymbologyName(Symbology)), Text, QString::fromLatin1(Zint->errtxt)));
    TZelSymbol Symbol;
    Symbol.Symbology = Symbology;
    Symbol.Text = Text;
    Symbol.Rows = Zint->rows;
    Symbol.Columns = Zint->width;
    const int RowBytes = TZelSymbol::RowBytes(Symbol.Columns);
    // All modules start light, so the loop only sets dark ones. With 21 columns a row takes 3
    // bytes; row 2, column 10 is bit 2 of libzint's byte 1 and becomes mask 0x20 in byte 2 * 3 + 1
    // = 7.
    Symbol.Bits.assign(std::size_t(Symbol.Rows * RowBytes), 0);
    for (int Row = 0; Row < Symbol.Rows; ++Row) {
        for (int Column = 0; Column < Symbol.Columns; ++Column) {
            // libzint keeps the first module of each byte in its low bit.
            if ((Zint->encoded_data[Row][Column / 8] >> (Column % 8)) & 1)
                Symbol.Bits[std::size_t(Row * RowBytes + Column / 8)] |= std::uint8_t(0x80 >> (Column % 8));
        }
    }
    return Symbol;
}

const TZelSymbol& TZelSymbolBarCode::SymbolOf(const QString& Text) const
{
    // Encoding can throw; the assignment then never happens and the previous symbol stays cached.
    // The returned reference is to that cache, so a later call with another text changes what it
    // refers to.
    if (FSymbol.Bits.empty() || FSymbol.Text != Text || FSymbol.Symbology != FSymbology)
        FSymbol = ZelEncodeSymbol(FSymbology, Text);
    return FSymbol;
}

int TZelSymbolBarCode::BarCodeLength(const TDeviceContext& Handle, const QString& Code) const
{
    const TZelSymbol& Symbol = SymbolOf(Code);
    return Times(Symbol.Columns, DevicePixels(Handle, NarrowWidth(), Vertical() && Symbol.IsLinear()));
}

void TZelSymbolBarCode::PrintDC(TDeviceContext& Handle, HBRUSH BrushHandle, int X, int Y, const QString& Str) const
{
    const TZelSymbol& Symbol = SymbolOf(Str);
    const bool Down = Vertical() && Symbol.IsLinear();
    const int Module = DevicePixels(Handle, NarrowWidth(), Down);
    const int RowSize = Symbol.IsLinear() ? (Down ? Width() : Height()) : DevicePixels(Handle, FRowHeight, true);
    Symbol.ForEachDarkRun([&](int Row, int First, int End) {
        // Widened before multiplying, so that large modules cannot overflow int. Columns 4 to 6 at
        // 3 pixels a module start at 12 and run for 9.
        const qint64 Along = qint64(First) * Module;
        const qint64 Length = qint64(End - First) * Module;
        if (Down)
            FillBar(Handle, BrushHandle, X, Y + Along, RowSize, Length);
        else
            FillBar(Handle, BrushHandle, X + Along, Y + qint64(Row) * RowSize, Length, RowSize);
    });
}

} // namespace kiv
