#pragma once

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/GraphicsObject.h"

#include <cstdint>

namespace kiv {

/// Pen styles and raster modes; ordinals as the host library's (page files store them).
KIV_ENUM(TPenStyle, std::uint8_t,
    psSolid, psDash, psDot, psDashDot, psDashDotDot, psClear, psInsideFrame, psUserStyle, psAlternate);

KIV_ENUM(TPenMode, std::uint8_t,
    pmBlack, pmWhite, pmNop, pmNot, pmCopy, pmNotCopy, pmMergePenNot, pmMaskPenNot,
    pmMergeNotPen, pmMaskNotPen, pmMerge, pmNotMerge, pmMask, pmNotMask, pmXor, pmNotXor);

/// How lines and outlines are drawn: colour, width in pixels, style and raster mode.
/// Every change fires OnChange once.
class TPen : public TGraphicsObject {
    KIV_PERSISTENT(TPen, TGraphicsObject)
public:
    /// clBlack, width 1, psSolid, pmCopy.
    TPen();
    ~TPen() override;

    void Assign(const TPersistent* Source) override;

    TColor Color() const { return FColor; }
    void SetColor(TColor Value);
    int Width() const { return FWidth; }
    void SetWidth(int Value);
    TPenStyle Style() const { return FStyle; }
    void SetStyle(TPenStyle Value);
    TPenMode Mode() const { return FMode; }
    void SetMode(TPenMode Value);

    bool operator==(const TPen& Other) const;

private:
    TColor FColor = clBlack;
    int FWidth = 1;
    TPenStyle FStyle = psSolid;
    TPenMode FMode = pmCopy;
};

} // namespace kiv
