#pragma once

#include "kiv/platform/graphics/GdiObjects.h"

#include <QString>
#include <memory>

namespace kiv {

class TFont;
class TRasterDeviceContext;

/// What text layout needs to know of a font: the width of a text and the height of a
/// character cell, in pixels at a given resolution. Layout code measures through this
/// interface only, so that it can be tested with fixed metrics.
class TZelTextMeasurer {
public:
    virtual ~TZelTextMeasurer();

    /// Measures the following texts in Font at PixelsPerInch: the font's point size
    /// counts, so its pixel height is Size x PixelsPerInch / 72.
    virtual void SetFont(const TFont& Font, int PixelsPerInch) = 0;
    /// The width of Text in pixels.
    virtual int TextWidth(const QString& Text) = 0;
    /// The height of a character cell (ascent + descent) in pixels.
    virtual int CellHeight() = 0;

protected:
    TZelTextMeasurer() = default;
    TZelTextMeasurer(const TZelTextMeasurer&) = delete;
    TZelTextMeasurer& operator=(const TZelTextMeasurer&) = delete;
};

/// Measures with the text metrics of a raster device context at the resolution asked
/// for, which are the metrics the text is later drawn with.
class TZelDeviceTextMeasurer final : public TZelTextMeasurer {
public:
    /// Raises when there is no GUI application (fonts need one).
    TZelDeviceTextMeasurer();
    ~TZelDeviceTextMeasurer() override;

    void SetFont(const TFont& Font, int PixelsPerInch) override;
    int TextWidth(const QString& Text) override;
    int CellHeight() override;

private:
    void ReleaseFont();

    std::unique_ptr<TRasterDeviceContext> FDC; // made for the resolution last asked for
    LOGFONTW FLogFont;
    HFONT FFont = 0; // kept while the logical font stays the same: the device caches by it
};

} // namespace kiv
