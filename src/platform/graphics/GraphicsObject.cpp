/*
 * Passes a change on to the OnChange handler, if one is set.
 */
#include "kiv/platform/graphics/GraphicsObject.h"

#include "kiv/platform/classes/PropertyTable.h"

namespace kiv {

KIV_PROPERTIES(TGraphicsObject, P) {}

void TGraphicsObject::Changed()
{
    if (FOnChange)
        FOnChange(this);
}

} // namespace kiv
