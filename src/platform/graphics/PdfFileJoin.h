#pragma once

// Joining PDF documents that were written separately (pages drawn on several threads)
// into one document, through libqpdf in the PDF-join module.

#include "kiv/platform/graphics/PdfUnicodeGaps.h"

#include <QStringList>

#include <vector>

namespace kiv {

class TStream;

/// Writes to Target, at its position, one document holding the pages of the PDF files
/// Parts in order. The catalog and the document information are the first part's; the
/// other parts' pages come with the fonts, images and resources they use. Stream data is
/// copied as it is, neither decoded nor compressed again, and read from the parts while
/// the document is written, so that memory holds the object tables only. A part that is
/// not a readable PDF raises EReadError naming it; a failed write, the stream's error.
/// Gaps, where given, holds for each part the text its fonts' ToUnicode maps lack (a
/// single part with its gaps is its copy completed).
void JoinPdfFiles(const QStringList& Parts, TStream& Target, const std::vector<TPdfUnicodeGaps>& Gaps = {});

} // namespace kiv
