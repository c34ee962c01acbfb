#pragma once

// The process-wide table behind GDI object handles. Internal to the device contexts.

#include "kiv/platform/graphics/GdiObjects.h"

#include <QImage>
#include <memory>

namespace kiv {

/// One font, pen, brush or bitmap. Immutable once made; device contexts keep a shared
/// reference to what they have selected, so deleting a handle never leaves them with a
/// dangling object.
struct TGdiObject {
    unsigned Kind = 0;   ///< OBJ_FONT, OBJ_PEN, OBJ_BRUSH or OBJ_BITMAP
    bool Stock = false;
    LOGFONTW Font;
    LOGPEN Pen;
    LOGBRUSH Brush;
    /// Bitmaps and pattern brushes: one bit per pixel, Format_Mono, bit value 1 =
    /// background colour, 0 = text colour.
    QImage Bits;
};

/// The object behind a handle, or null for 0, a deleted or an unknown handle.
std::shared_ptr<const TGdiObject> FindGdiObject(HGDIOBJ Handle);

} // namespace kiv
