#pragma once

// Page files recorded by the tests: one sheet per page, each with its paper and
// orientation and one line of text naming the page.

#include "kiv/output/ZelTypes.h"

#include <QString>

#include <vector>

namespace kiv::testing {

struct TSheet {
    int Paper;      ///< paper number
    bool Landscape;
    double Width;   ///< inches, as oriented
    double Height;
};

/// The font of the texts: Liberation Sans of 12 points.
TZelLogFont TextFont();

/// Writes a page file of the sheets at 96 pixels per inch; page N says "SheetNText".
/// False when it cannot be written.
bool RecordPageFile(const QString& FileName, const std::vector<TSheet>& Sheets);

} // namespace kiv::testing
