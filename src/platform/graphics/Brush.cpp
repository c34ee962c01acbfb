/*
 * Holds a fill colour and style, published as properties whose defaults match the field
 * initialisers in the header. The setters go through the inherited Change, while Assign copies
 * another brush's fields as one step.
 */
#include "kiv/platform/graphics/Brush.h"

#include "kiv/platform/classes/PropertyTable.h"

namespace kiv {

KIV_PROPERTIES(TBrush, P)
{
    P.Color("Color", ColorIdents(), &TBrush::Color, &TBrush::SetColor, clWhite);
    P.Enum("Style", &TBrush::Style, &TBrush::SetStyle, bsSolid);
}

TBrush::TBrush() = default;
TBrush::~TBrush() = default;

void TBrush::Assign(const TPersistent* Source)
{
    // The fields are written directly: calling the setters here would run Change once per field.
    AssignAs<TBrush>(Source, [this](const TBrush& Brush) {
        FColor = Brush.FColor;
        FStyle = Brush.FStyle;
    });
}

bool TBrush::operator==(const TBrush& Other) const
{
    return FColor == Other.FColor && FStyle == Other.FStyle;
}

void TBrush::SetColor(TColor Value)
{
    Change(FColor, Value);
}

void TBrush::SetStyle(TBrushStyle Value)
{
    Change(FStyle, Value);
}

} // namespace kiv
