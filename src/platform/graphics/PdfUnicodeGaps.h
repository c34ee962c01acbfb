#pragma once

// What the ToUnicode maps of a PDF document written by Qt's PDF writer leave without
// text: the characters outside the BMP that its fonts draw (see PdfGlyphLog.h). The
// PDF-join module completes the maps from it (JoinPdfFiles).

#include <QByteArray>

#include <vector>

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

} // namespace kiv
