#pragma once

#include <QByteArrayView>
#include <QTextCharFormat>

class QTextDocument;

namespace kiv {

/// Reads an RTF document into a QTextDocument laid out in twips: every length of the
/// model (font pixel sizes, indents, spacing, tab stops, table columns, picture sizes)
/// is in 1/1440 inch, so one layout serves every resolution it is drawn at.
///
/// Reads groups, destinations (\* ignorable ones skipped), the font and colour tables,
/// \uN with \ucN, \'hh in the code page of the document or of the current font,
/// character and paragraph formatting, tables (\trowd \cellx \cell \row) as
/// QTextTables and pictures (\pict with \pngblip, \jpegblip, \dibitmap) as images;
/// other control words and destinations are skipped and the text around them kept.
///
/// The bytes come from outside: nesting, control words, numbers and picture data are
/// bounded, and a broken document raises EReadError naming the byte offset and line.
class TRtfReader {
public:
    /// Deepest group nesting accepted.
    static constexpr int MaxDepth = 512;

    /// DefaultFormat gives what the document leaves unset (and \plain restores): its
    /// font family when the document names no font, and its colour, weight, style and
    /// pixel size (in twips) when UseDefaultFormat is set. Without it the size is the
    /// document's default of 12 points.
    TRtfReader(QTextDocument& Document, const QTextCharFormat& DefaultFormat, bool UseDefaultFormat);

    /// Replaces the document's content with the RTF in Bytes.
    void Read(QByteArrayView Bytes);

    /// True when Bytes start like an RTF document ("{\rtf", leading blanks allowed).
    static bool IsRtf(QByteArrayView Bytes);

private:
    QTextDocument& FDocument;
    QTextCharFormat FDefaultFormat;
    bool FUseDefaultFormat;
};

} // namespace kiv
