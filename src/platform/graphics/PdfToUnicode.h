#pragma once

// Completing the ToUnicode maps of a PDF document written by Qt's PDF writer with the
// characters outside the BMP that its fonts draw (see PdfGlyphLog.h), through libqpdf.

#include <QByteArray>

#include <vector>

class QPDF;

namespace kiv {

/// The characters that the fonts of one PDF document draw and whose glyphs the PDF
/// writer's ToUnicode maps leave without text.
struct TPdfUnicodeGaps {
    /// A glyph that no character of the BMP maps to, as the writer numbers none.
    struct TGlyph {
        int Width;              // advance in thousandths of the em, as the font's /W gives it
        char32_t Character = 0; // the character outside the BMP it draws, 0 if none
    };
    /// A font subset of the document, named by its PostScript name.
    struct TFont {
        QByteArray PostScriptName;
        /// Every glyph of the subset that no BMP character maps to, in the order the
        /// writer numbered them (the order of their first use).
        std::vector<TGlyph> Unmapped;
    };
    std::vector<TFont> Fonts;

    bool IsEmpty() const { return Fonts.empty(); }
};

/// Adds to the ToUnicode map of each composite font of Pdf that Gaps names the
/// characters Gaps has for the glyphs the map leaves without text, so that the text
/// layer holds them. The glyphs are matched by their order; a font whose glyphs without
/// text do not agree with Gaps in number and widths (it was drawn by more than the
/// logged text) is left as it is. Raises qpdf's exceptions for damaged objects.
void CompletePdfToUnicode(QPDF& Pdf, const TPdfUnicodeGaps& Gaps);

} // namespace kiv
