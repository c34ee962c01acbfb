#pragma once

#include "kiv/drawing/ZelTextMeasurer.h"

namespace kiv {

/// Metrics without fonts: every UTF-16 code unit is CharWidth pixels wide, except the
/// narrow "i" and the wide "m" when Varied is set, and every font has the same cell.
class TFixedMeasurer : public TZelTextMeasurer {
public:
    explicit TFixedMeasurer(int CharWidth = 10, int Cell = 16, bool Varied = false)
        : FCharWidth(CharWidth), FCell(Cell), FVaried(Varied)
    {
    }

    void SetFont(const TFont&, int) override {}
    int TextWidth(const QString& Text) override
    {
        int Width = 0;
        for (QChar C : Text)
            Width += !FVaried ? FCharWidth : C == u'i' ? FCharWidth / 3 : C == u'm' ? FCharWidth * 2 : FCharWidth;
        return Width;
    }
    int CellHeight() override { return FCell; }

private:
    int FCharWidth;
    int FCell;
    bool FVaried;
};

} // namespace kiv
