#pragma once

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/GraphicsObject.h"

#include <cstdint>

namespace kiv {

/// Brush styles; ordinals as the host library's (page files store them).
KIV_ENUM(TBrushStyle, std::uint8_t,
    bsSolid, bsClear, bsHorizontal, bsVertical, bsFDiagonal, bsBDiagonal, bsCross, bsDiagCross);

/// How areas are filled: colour and style. Every change fires OnChange once.
class TBrush : public TGraphicsObject {
    KIV_PERSISTENT(TBrush, TGraphicsObject)
public:
    /// clWhite, bsSolid.
    TBrush();
    ~TBrush() override;

    void Assign(const TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    TBrushStyle Style() const { return FStyle; }
    void SetStyle(TBrushStyle Value);

    bool operator==(const TBrush& Other) const;

private:
    TColor FColor = clWhite;
    TBrushStyle FStyle = bsSolid;
};

} // namespace kiv
