/*
 * Measures text by selecting a font into a 1 x 1 raster device context and asking that for its
 * metrics. SetFont has to come first: it creates the context and font that the width and height
 * queries use.
 */
#include "kiv/drawing/ZelTextMeasurer.h"

#include "kiv/platform/forms/Application.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Rounding.h"

namespace kiv {

TZelTextMeasurer::~TZelTextMeasurer() = default;

TZelDeviceTextMeasurer::TZelDeviceTextMeasurer()
{
    RequireGuiApplication("Measuring text");
}

TZelDeviceTextMeasurer::~TZelDeviceTextMeasurer()
{
    ReleaseFont();
}

void TZelDeviceTextMeasurer::SetFont(const TFont& Font, int PixelsPerInch)
{
    // Widths come out in device pixels whatever the device's resolution; it counts for
    // a font without a height, which takes the device's default size.
    if (!FDC || FDC->GetDeviceCaps(LOGPIXELSY) != PixelsPerInch) {
        // The font is still selected in the old context, so it is released before that context is
        // replaced.
        ReleaseFont();
        FDC = std::make_unique<TRasterDeviceContext>(1, 1, PixelsPerInch);
    }
    const LOGFONTW Log = LogFontOf(Font, PixelsPerInch);
    if (FFont && Log == FLogFont)
        return;
    ReleaseFont();
    FLogFont = Log;
    FFont = CreateFontIndirect(Log);
    FDC->SelectObject(FFont);
}

int TZelDeviceTextMeasurer::TextWidth(const QString& Text)
{
    TSize Size;
    FDC->GetTextExtentPoint32(Text, Size);
    return Size.cx;
}

int TZelDeviceTextMeasurer::CellHeight()
{
    TEXTMETRICW Metrics;
    FDC->GetTextMetrics(Metrics);
    return Metrics.tmHeight;
}

void TZelDeviceTextMeasurer::ReleaseFont()
{
    if (!FFont)
        return;
    // GDI does not delete a font that is selected, so a stock font takes its place first. Zeroing
    // FFont afterwards makes SetFont's second release do nothing.
    FDC->SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(FFont);
    FFont = 0;
}

} // namespace kiv
