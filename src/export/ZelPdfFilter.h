#pragma once

#include "kiv/export/ZelExportFilter.h"

namespace kiv {

/// PDF as an export filter: the pages are drawn by the PDF conversion (ZelConvertToPdf),
/// each on its own sheet, with fonts embedded and text selectable.
class TZelPdfFilter : public TZelExportFilter {
public:
    explicit TZelPdfFilter(TComponent* AOwner = nullptr);

    void GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage) override;
    /// Draws the PDF into a temporary file and copies it to UserStream.
    void GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage) override;
};

} // namespace kiv
