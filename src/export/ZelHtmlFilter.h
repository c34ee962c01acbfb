#pragma once

#include "kiv/export/ZelSvgFilter.h"

namespace kiv {

/// Writes the pages as one self-contained HTML document: each page an inline SVG of
/// its sheet's size (drawn as TZelSvgFilter draws it, so the text is positioned,
/// selectable text in the page's fonts), each on a printed page of that size when the
/// document is printed from a browser. The title is the page file's description.
/// With FilePerPage, GenerateToFile writes one such document per page instead, named
/// as the SVG filter names its files.
class TZelHtmlFilter : public TZelSvgFilter {
public:
    explicit TZelHtmlFilter(TComponent* AOwner = nullptr);

    /// Whether GenerateToFile writes a file per page; off at first.
    bool FilePerPage() const { return FFilePerPage; }
    void SetFilePerPage(bool Value) { FFilePerPage = Value; }

    /// One file, or one per page; written atomically.
    void GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage) override;
    /// The whole document.
    void GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage) override;

    void BeginDoc() override;

protected:
    QByteArray Document(const std::vector<TSvgPage>& Pages) const override;

private:
    bool FFilePerPage = false;
    QString FTitle; // of the document being exported
};

} // namespace kiv
