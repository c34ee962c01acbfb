#pragma once
// Linear barcodes drawn as filled rectangles: Code 39 (3 of 9) and Interleaved 2 of 5.
// Element widths are whole device pixels, so the bars are sharp on every device.

#include "kiv/platform/graphics/GdiObjects.h"

#include <QString>

#include <cstdint>

namespace kiv {

class TDeviceContext;
class TZelCanvas;

/// The 43 characters Code 39 encodes, in the order of Bar3of9Code.
extern const char Bar3of9Char[44];
/// Per character of Bar3of9Char, bits 7..0 are its first eight elements (1 = wide);
/// the ninth is wide when fewer than three of them are. A 44th entry holds "%".
extern const std::uint8_t Bar3of9Code[44];
/// The digits of Interleaved 2 of 5.
extern const char Bar2of5Char[11];
/// Per digit, bits 7..3 are its five elements (1 = wide).
extern const std::uint8_t Bar2of5Code[10];

/// Text with its ASCII letters in upper case, as Code 39 encodes them.
QString ZelAsciiUpper(QString Text);

/// A linear barcode. Bars are filled with a brush given by the caller; spaces are left
/// unpainted. A horizontal code runs left to right with bars Height pixels long; a
/// vertical one runs top to bottom with stripes Width pixels long.
class TZelBarCode {
public:
    virtual ~TZelBarCode();

    /// Width of a narrow element: device pixels, or thousandths of an inch with
    /// WidthInInches_1000. Initially 1.
    int NarrowWidth() const { return FNarrowWidth; }
    void SetNarrowWidth(int Value) { FNarrowWidth = Value; }
    /// Width of a wide element, in the same unit. Initially 3.
    int WideWidth() const { return FWideWidth; }
    void SetWideWidth(int Value) { FWideWidth = Value; }
    /// The code runs top to bottom.
    bool Vertical() const { return FVertical; }
    void SetVertical(bool Value) { FVertical = Value; }
    /// Bar length of a horizontal code, device pixels.
    int Height() const { return FHeight; }
    void SetHeight(int Value) { FHeight = Value; }
    /// Bar length of a vertical code, device pixels.
    int Width() const { return FWidth; }
    void SetWidth(int Value) { FWidth = Value; }
    /// Element widths are thousandths of an inch, converted with the device's
    /// resolution along the code.
    bool WidthInInches_1000() const { return FWidthInInches_1000; }
    void SetWidthInInches_1000(bool Value) { FWidthInInches_1000 = Value; }

    /// Sets all but the text at once.
    void SetUp(int Width, int Height, int NarrowWidth, int WideWidth, bool Inches, bool Vertical);

    /// Length of the code of Code along its direction, device pixels.
    virtual int BarCodeLength(const TDeviceContext& Handle, const QString& Code) const = 0;
    /// Draws on the canvas's device with the canvas brush (printer destination);
    /// raises EInvalidOperation when the canvas has no device.
    void Print(TZelCanvas& ZelCanvas, int X, int Y, const QString& Str) const;
    /// Draws the code with its first element at (X, Y), filling bars with BrushHandle.
    virtual void PrintDC(TDeviceContext& Handle, HBRUSH BrushHandle, int X, int Y, const QString& Str) const = 0;

protected:
    /// Narrow and wide widths in device pixels.
    struct TElementWidths {
        int Narrow;
        int Wide;
    };
    TElementWidths ElementWidths(const TDeviceContext& Handle) const;
    /// A width in the unit of NarrowWidth as device pixels across (X) or down (Y).
    int DevicePixels(const TDeviceContext& Handle, int Value, bool Down) const;
    /// Fills the rectangle at (X, Y) of the size; positions and sizes are kept in 64
    /// bits and cut to what a device takes, so that no size from a file overflows.
    static void FillBar(TDeviceContext& Handle, HBRUSH Brush, qint64 X, qint64 Y, qint64 Width, qint64 Height);
    /// A length of Count times Size, cut to the int range.
    static int Times(qint64 Count, qint64 Size);

    /// Draws elements one after the other from a starting point, advancing along the
    /// code by each element's width.
    class TElementWriter {
    public:
        TElementWriter(const TZelBarCode& Code, TDeviceContext& Handle, HBRUSH Brush, int X, int Y);
        /// A bar (filled) or a space (skipped), narrow or wide.
        void Element(bool Bar, bool Wide);

    private:
        const TZelBarCode& FCode;
        TDeviceContext& FHandle;
        HBRUSH FBrush;
        TElementWidths FWidths;
        qint64 FX;
        qint64 FY;
    };

private:
    int FNarrowWidth = 1;
    int FWideWidth = 3;
    bool FVertical = false;
    int FHeight = 0;
    int FWidth = 0;
    bool FWidthInInches_1000 = false;
};

/// Code 39: start and stop character "*" around the text, nine elements a character
/// (three wide) and a narrow gap after each. Characters outside Bar3of9Char draw
/// nothing.
class TZel3of9BarCode : public TZelBarCode {
public:
    /// (length + 2) x (7 narrow + 3 wide).
    int BarCodeLength(const TDeviceContext& Handle, const QString& Code) const override;
    /// Nothing for an empty text; lower-case ASCII letters are drawn as upper case.
    void PrintDC(TDeviceContext& Handle, HBRUSH BrushHandle, int X, int Y, const QString& Str) const override;
};

/// Interleaved 2 of 5: digits in pairs, the first of a pair in the bars, the second in
/// the spaces; an odd count gets a leading 0. Start narrow bar, space, bar, space; stop
/// wide bar, narrow space, narrow bar.
class TZel2of5BarCode : public TZelBarCode {
public:
    /// wide + 6 narrow + digits rounded up to even x (2 wide + 3 narrow).
    int BarCodeLength(const TDeviceContext& Handle, const QString& Code) const override;
    /// Nothing unless Str is one or more digits 0-9.
    void PrintDC(TDeviceContext& Handle, HBRUSH BrushHandle, int X, int Y, const QString& Str) const override;
};

} // namespace kiv
