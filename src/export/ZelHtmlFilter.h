#pragma once

#include "export/ZelSvgFilter.h"

namespace kiv {

/// Writes the pages as one self-contained HTML document: each page an inline SVG of
/// its sheet's size (drawn as TZelSvgFilter draws it, so the text is positioned,
/// selectable text in the page's fonts), each on a printed page of that size when the
/// document is printed from a browser. The title is the page file's description.
class TZelHtmlFilter : public TZelSvgFilter {
public:
    explicit TZelHtmlFilter(TComponent* AOwner = nullptr);

    /// One file; written atomically.
    void GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage) override;
    /// The whole document.
    void GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage) override;
};

} // namespace kiv
