#pragma once
// Barcode symbologies encoded by libzint (Code 128, EAN-13, QR Code, Data Matrix),
// drawn module by module as filled rectangles of whole device pixels.

#include "kiv/drawing/ZelCtrl.h"

#include <QString>

#include <cstdint>
#include <vector>

namespace kiv {

/// A symbology encoded by libzint; the ordinals are stored in page files.
enum TZelSymbology : std::uint16_t { zsyCode128 = 0, zsyEan13 = 1, zsyQrCode = 2, zsyDataMatrix = 3 };
constexpr int ZelSymbologyCount = 4;

/// The modules of an encoded symbol: Rows rows of Columns modules, each row stored
/// in (Columns + 7) / 8 bytes, the first module in the high bit. A symbol of one row
/// is linear: its modules are bars along the code.
struct TZelSymbol {
    /// The largest symbols libzint makes.
    static constexpr int MaxRows = 200;
    static constexpr int MaxColumns = 1152;

    TZelSymbology Symbology = zsyCode128;
    QString Text;
    int Rows = 0;
    int Columns = 0;
    std::vector<std::uint8_t> Bits;

    static int RowBytes(int Columns) { return (Columns + 7) / 8; }
    bool Module(int Row, int Column) const
    {
        return (Bits[std::size_t(Row * RowBytes(Columns) + Column / 8)] >> (7 - Column % 8)) & 1;
    }
    bool IsLinear() const { return Rows == 1; }
    /// Calls Run(Row, First, End) for every run of dark modules, columns First to
    /// End - 1 of the row: a run is drawn at once, so that no seam shows inside it.
    template <typename TRun>
    void ForEachDarkRun(const TRun& Run) const
    {
        for (int Row = 0; Row < Rows; ++Row) {
            for (int Column = 0; Column < Columns;) {
                if (!Module(Row, Column)) {
                    ++Column;
                    continue;
                }
                const int First = Column;
                while (Column < Columns && Module(Row, Column))
                    ++Column;
                Run(Row, First, Column);
            }
        }
    }
    bool operator==(const TZelSymbol&) const = default;
};

/// Encodes Text (as UTF-8; QR Code and Data Matrix mark it as such) in the symbology.
/// Text the symbology cannot hold raises EConvertError with the encoder's reason.
TZelSymbol ZelEncodeSymbol(TZelSymbology Symbology, const QString& Text);

/// A barcode of an encoded symbol. NarrowWidth is the module width (device pixels or
/// thousandths of an inch). A linear symbol runs like the other barcodes, its bars
/// Height (horizontal) or Width (vertical) long; a matrix symbol is drawn upright,
/// NarrowWidth across and RowHeight down, and Vertical does not apply to it.
class TZelSymbolBarCode : public TZelBarCode {
public:
    explicit TZelSymbolBarCode(TZelSymbology Symbology) : FSymbology(Symbology) {}

    /// Height of a matrix symbol's module rows, in the unit of NarrowWidth; 1 at first.
    int RowHeight() const { return FRowHeight; }
    void SetRowHeight(int Value) { FRowHeight = Value; }

    /// The symbol drawn; PrintDC and BarCodeLength encode their text when it is
    /// another.
    const TZelSymbol& Symbol() const { return FSymbol; }
    void SetSymbol(TZelSymbol Value) { FSymbol = std::move(Value); }

    /// Modules along the code (columns) times the module width.
    int BarCodeLength(const TDeviceContext& Handle, const QString& Code) const override;
    void PrintDC(TDeviceContext& Handle, HBRUSH BrushHandle, int X, int Y, const QString& Str) const override;

private:
    const TZelSymbol& SymbolOf(const QString& Text) const;

    TZelSymbology FSymbology;
    int FRowHeight = 1;
    mutable TZelSymbol FSymbol;
};

} // namespace kiv
