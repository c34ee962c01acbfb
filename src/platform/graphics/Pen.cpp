/*
 * Publishes a pen's four attributes as properties and passes each setter's value through Change,
 * while Assign copies the fields directly within one AssignAs call.
 */
#include "kiv/platform/graphics/Pen.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/graphics/Geometry.h"

namespace kiv {

KIV_PROPERTIES(TPen, P)
{
    // The last argument of these entries, before any Range, equals the field's initialiser in the
    // class, so the two must be altered together.
    P.Color("Color", ColorIdents(), &TPen::Color, &TPen::SetColor, clBlack);
    P.Enum("Mode", &TPen::Mode, &TPen::SetMode, pmCopy);
    P.Enum("Style", &TPen::Style, &TPen::SetStyle, psSolid);
    P.Integer("Width", &TPen::Width, &TPen::SetWidth, 1).Range(MinCoordinate, MaxCoordinate);
}

TPen::TPen() = default;
TPen::~TPen() = default;

void TPen::Assign(const TPersistent* Source)
{
    AssignAs<TPen>(Source, [this](const TPen& Pen) {
        FColor = Pen.FColor;
        FWidth = Pen.FWidth;
        FStyle = Pen.FStyle;
        FMode = Pen.FMode;
    });
}

// A new attribute has to be added here and in Assign, or copies and comparisons would miss it.
bool TPen::operator==(const TPen& Other) const
{
    return FColor == Other.FColor && FWidth == Other.FWidth && FStyle == Other.FStyle && FMode == Other.FMode;
}

void TPen::SetColor(TColor Value)
{
    Change(FColor, Value);
}

void TPen::SetWidth(int Value)
{
    Change(FWidth, Value);
}

void TPen::SetStyle(TPenStyle Value)
{
    Change(FStyle, Value);
}

void TPen::SetMode(TPenMode Value)
{
    Change(FMode, Value);
}

} // namespace kiv
