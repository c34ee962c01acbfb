#pragma once

#include "kiv/platform/rtl/Exceptions.h"

#include <QImage>
#include <cstdint>
#include <memory>

namespace kiv {

class TDeviceContext;
class TGraphic;
class TStream;
struct TRect;

/// A bitmap file that cannot be read: the message names the field and its offset.
KIV_DECLARE_EXCEPTION(EZelBitmapError, EReadError)

/// The header layout of a loaded bitmap.
enum TZelBitmapType : std::uint8_t {
    zbtNone = 0,    ///< nothing loaded
    zbtWindows = 1, ///< 40-byte info header
    zbtPresMan = 2, ///< 12-byte core header of the OS/2 layout
};

/// A device-independent bitmap read from the bytes of a bitmap file: 1, 4, 8, 16, 24 or
/// 32 bits per pixel, colour tables, run-length encoded 4- and 8-bit images, bit-field
/// masks, rows stored bottom-up or top-down. The pixels are decoded once on loading, so
/// drawing is a single stretch of an image on the device.
class TZelBitmap {
public:
    TZelBitmap();

    /// Forgets the bitmap: nothing is drawn and every size is 0.
    void Clear();
    /// Loads the bitmap file that runs from the stream's position to its end. Loads
    /// nothing when the stream is at its end or its next two bytes are not "BM"; raises
    /// EZelBitmapError, leaving the bitmap empty, when the file cannot be read.
    void LoadFromStream(TStream& Stream);

    TZelBitmapType BitmapType() const { return FBitmapType; }
    /// One plane of one bit per pixel.
    bool Monochrome() const { return FMonochrome; }
    /// The size in pixels given by the header.
    int Width() const { return FWidth; }
    int Height() const { return FHeight; }
    /// Bytes of the colour table, the bit-field masks included.
    int ColorSize() const { return FColorSize; }
    /// Bytes of pixel data.
    int BitsSize() const { return FBitsSize; }
    /// The resolution assumed when the header records none; initially the screen's.
    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    /// The decoded pixels, top row first; pixels that run-length data skips are
    /// transparent. A null image when nothing is loaded.
    const QImage& Image() const { return FImage; }

    /// The size on the device in its pixels: the bitmap at its physical size.
    int GetWidth(const TDeviceContext& DC) const;
    int GetHeight(const TDeviceContext& DC) const;
    /// Draws at (X, Y) at the bitmap's physical size on the device.
    void Draw(TDeviceContext& DC, int X, int Y) const;
    /// Draws stretched into Rect, whose right and bottom edges are inclusive.
    void StretchDraw(TDeviceContext& DC, const TRect& Rect) const;

private:
    int PhysicalSize(int Pixels, int PixelsPerMeter, int DevicePixelsPerInch) const;

    TZelBitmapType FBitmapType = zbtNone;
    bool FMonochrome = false;
    int FWidth = 0;
    int FHeight = 0;
    int FXPelsPerMeter = 0;
    int FYPelsPerMeter = 0;
    int FColorSize = 0;
    int FBitsSize = 0;
    int FPixelsPerInch;
    QImage FImage;
};

/// True when the next two bytes of the stream are "BM"; the position is kept.
bool ZelIsBitmap(TStream& Stream);
/// Looks at the start of the stream for the 8-byte header that database graphic fields
/// put before a picture (the words 1 and 256, then the length of the rest): with it, the
/// position is left after the header and the answer is true; otherwise the position is 0.
bool ZelIsBlob(TStream& Stream);

/// The picture that the stream holds from its position to its end, after the header of
/// a database graphic field when there is one: a bitmap, PNG, GIF, JPEG or SVG file. Null
/// when none of them reads the bytes.
std::unique_ptr<TGraphic> ZelGetGraphic(TStream& Stream);

} // namespace kiv
