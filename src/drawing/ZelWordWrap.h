#pragma once

#include <QString>
#include <QStringList>
#include <QStringView>
#include <vector>

namespace kiv {

class TZelTextMeasurer;

/// One part of a line cut at its tab characters.
struct TZelTabStringPos {
    int Pos = 0;   ///< x offset of the part from the line's left edge, in pixels
    QString Text;  ///< the part, without tab characters
    int Width = 0; ///< the part's text width, in pixels

    friend bool operator==(const TZelTabStringPos&, const TZelTabStringPos&) = default;
};

/// Lays a line out on tab stops every TabStep pixels: each tab closes a part, and the
/// next part starts at the first stop beyond the end of the one before. A line that
/// ends with a tab has no empty last part. Appends the parts to Parts when it is given
/// and answers the line's extent: Pos + Width of the last part, 0 without parts.
int ZelTabLayout(TZelTextMeasurer& Measurer, QStringView Line, int TabStep,
                 std::vector<TZelTabStringPos>* Parts = nullptr);

/// A text broken into lines, with the lines that end a paragraph.
struct TZelWrappedText {
    QStringList Lines;
    /// Indices of the lines that end a paragraph, ascending.
    std::vector<int> ParagraphEnds;
};

/// Breaks a text into lines no wider than Width, as a multi-line edit control with word
/// wrap does: paragraphs end at CR LF, CR or LF (a break at the very end adds no line,
/// an empty paragraph gives one empty line); a line breaks at the last run of blanks
/// (spaces, tabs) that lets it fit, and the blanks of that run hang beyond the edge and
/// are dropped; a word wider than Width is broken before the character that no longer
/// fits, and every line takes at least one character. Widths count tabs on stops every
/// TabStep pixels, as ZelTabLayout places them. A paragraph wraps the same alone as
/// within the whole text.
TZelWrappedText ZelWrapText(TZelTextMeasurer& Measurer, const QString& Text, int Width, int TabStep);

} // namespace kiv
