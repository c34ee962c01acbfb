#pragma once

// What Qt's PDF writer leaves out of a document's text layer: it maps the glyphs of
// each embedded font back to characters of the Basic Multilingual Plane only, so the
// glyphs of characters beyond it (U+1D11E, ideographs of the extension planes) are
// drawn but cannot be searched or copied. The glyph log notes, while a document is
// drawn, which glyphs each font gets in which order and which of them draw such
// characters; the gaps it answers let the PDF-join module add them to the fonts'
// ToUnicode maps afterwards.

#include "kiv/platform/graphics/PdfUnicodeGaps.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QRawFont>
#include <QSet>

#include <vector>

class QGlyphRun;
class QString;

namespace kiv {

/// The glyphs a PDF writer got for shaped text, in the order it got them. Used on the
/// thread that draws the document, as its fonts are.
class TPdfGlyphLog {
public:
    /// Notes Runs, drawn in this order for Text. Text that maps one character to one
    /// glyph of a font (the direct Western path) needs no note: its glyphs all have
    /// BMP characters.
    void Add(const QList<QGlyphRun>& Runs, const QString& Text);
    /// The gaps of the fonts that drew a character outside the BMP; empty when none did.
    TPdfUnicodeGaps Gaps() const;

private:
    // One font file as the writer embeds it, in whatever sizes it is drawn.
    struct TFace {
        QRawFont Font;
        QByteArray PostScriptName;
        std::vector<quint32> Order; // glyphs in the order of their first use
        QSet<quint32> Seen;
        QHash<quint32, char32_t> Characters; // glyph -> character outside the BMP
    };

    TFace* FaceOf(const QRawFont& Font);

    std::vector<TFace> FFaces;
    QHash<QRawFont, qsizetype> FFaceOfFont; // index into FFaces, -1 for a font without a name
};

/// The PostScript name in a font's 'name' table, as FreeType reads it (the Windows
/// entry before the Macintosh one), or empty when the table holds none that is plain
/// printable ASCII or is malformed.
QByteArray FontPostScriptName(const QByteArray& NameTable);

} // namespace kiv
