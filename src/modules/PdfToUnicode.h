#pragma once

// Completing the ToUnicode maps of a PDF document written by Qt's PDF writer with the
// characters outside the BMP that its fonts draw, through libqpdf (part of the
// PDF-join module).

#include "kiv/platform/graphics/PdfUnicodeGaps.h"

class QPDF;

namespace kiv {

/// Adds to the ToUnicode map of each composite font of Pdf that Gaps names the
/// characters Gaps has for the glyphs the map leaves without text, so that the text
/// layer holds them. The glyphs are matched by their order; a font whose glyphs without
/// text do not agree with Gaps in number and widths (it was drawn by more than the
/// logged text) is left as it is. Raises qpdf's exceptions for damaged objects.
void CompletePdfToUnicode(QPDF& Pdf, const TPdfUnicodeGaps& Gaps);

} // namespace kiv
