#pragma once

#include "kiv/platform/graphics/PainterDeviceContext.h"

#include <QImage>

namespace kiv {

/// A device context that draws into an image without antialiasing and reports itself
/// as a display: the surface of the preview and of image export.
class TRasterDeviceContext : public TPainterDeviceContext {
public:
    /// A white image of Width x Height pixels; PixelsPerInchY 0 means the same as X.
    TRasterDeviceContext(int Width, int Height, int PixelsPerInchX = 96, int PixelsPerInchY = 0);
    ~TRasterDeviceContext() override;

    /// The image drawn so far.
    const QImage& Image() const { return FImage; }
    /// Ends drawing and hands the image over without copying it. The device keeps its
    /// state but draws nothing afterwards (Clear too); Image() is then a null image.
    QImage TakeImage();
    /// Paints the whole image in one colour, whatever the clip region.
    void Clear(COLORREF Color);

private:
    QImage FImage;
};

} // namespace kiv
