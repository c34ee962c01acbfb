/*
 * Reads and writes a graphic's form-file data as the bare picture file, by way of the virtual
 * stream methods.
 */
#include "kiv/platform/graphics/Graphic.h"

#include "kiv/platform/classes/PropertyTable.h"

namespace kiv {

KIV_PROPERTIES(TGraphic, P)
{
}

TGraphic::~TGraphic() = default;

void TGraphic::ReadData(TStream& Stream)
{
    LoadFromStream(Stream);
}

void TGraphic::WriteData(TStream& Stream) const
{
    SaveToStream(Stream);
}

} // namespace kiv
