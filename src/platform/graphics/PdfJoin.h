#pragma once

// Joining PDF documents that QPdfWriter wrote separately (pages drawn on several
// threads) into one document.

#include <QByteArray>
#include <vector>

namespace kiv {

/// One document holding the pages of Parts in order. Each part keeps its own objects
/// (fonts, images, resources), renumbered after those of the parts before it; the
/// page trees of the parts become the children of one page tree, and the catalog and
/// document information are the first part's. The parts must be single-revision
/// documents with a cross-reference table, as QPdfWriter writes them; anything else
/// raises EReadError naming the part and the offset.
QByteArray JoinPdfParts(const std::vector<QByteArray>& Parts);

} // namespace kiv
