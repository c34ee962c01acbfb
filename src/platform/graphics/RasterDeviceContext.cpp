/*
 * Draws into a 32-bit image that the context owns, with painting active from construction until
 * TakeImage or destruction. Clear interrupts painting to refill the image and then resumes it.
 */
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

namespace {

// Larger images would need gigabytes; a page at 1200 pixels per inch fits easily.
constexpr int MaxSide = 32768;

// Runs while the base class is being initialised, so bad sizes are refused before the image is
// allocated. A vertical resolution of 0 takes the horizontal one: 96 and 0 give 96 x 96.
TDeviceCaps CheckedCaps(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY)
{
    if (Width < 1 || Height < 1 || Width > MaxSide || Height > MaxSide)
        throw ERangeError(QStringLiteral("An image of %1 x %2 pixels cannot be drawn (1 to %3 pixels a side)")
                              .arg(Width).arg(Height).arg(MaxSide));
    if (PixelsPerInchY == 0)
        PixelsPerInchY = PixelsPerInchX;
    if (PixelsPerInchX < 1 || PixelsPerInchY < 1)
        throw ERangeError(QStringLiteral("The resolution %1 x %2 pixels per inch is not positive")
                              .arg(PixelsPerInchX).arg(PixelsPerInchY));
    return TDeviceCaps::Display(Width, Height, PixelsPerInchX, PixelsPerInchY);
}

} // namespace

TRasterDeviceContext::TRasterDeviceContext(int Width, int Height, int PixelsPerInchX, int PixelsPerInchY)
    : TPainterDeviceContext(CheckedCaps(Width, Height, PixelsPerInchX, PixelsPerInchY), true)
{
    FImage = QImage(Width, Height, QImage::Format_RGB32);
    if (FImage.isNull())
        throw EInvalidOperation(QStringLiteral("No memory for an image of %1 x %2 pixels").arg(Width).arg(Height));
    FImage.fill(Qt::white);
    // Qt stores dots per metre, so 96 pixels per inch become 96 / 0.0254 = 3779.5, rounded to
    // 3780.
    FImage.setDotsPerMeterX(qRound(Caps().LogPixelsX / 0.0254));
    FImage.setDotsPerMeterY(qRound(Caps().LogPixelsY / 0.0254));
    BeginPaint(&FImage);
}

TRasterDeviceContext::~TRasterDeviceContext()
{
    // Painting must end here because FImage is destroyed before the base class destructor runs.
    // After TakeImage this is a repeated call.
    EndPaint();
}

QImage TRasterDeviceContext::TakeImage()
{
    // While a painter is active on it, any copy of the image would be a deep one.
    EndPaint();
    // Leaves a null image behind, which is how Clear recognises that the image is gone.
    return std::exchange(FImage, QImage());
}

void TRasterDeviceContext::Clear(COLORREF Color)
{
    if (FImage.isNull())
        return;   // handed over
    EndPaint();
    FImage.fill(QColor(GetRValue(Color), GetGValue(Color), GetBValue(Color)));
    BeginPaint(&FImage);
}

} // namespace kiv
