/*
 * Writes the pages through the PDF conversion, which makes a file, instead of walking their
 * records. GenerateToFile settles the page range and checks it before converting; GenerateToStream
 * runs the same code on a temporary file, so both apply the same range and raise the same errors.
 */
#include "kiv/export/ZelPdfFilter.h"

#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>

namespace kiv {

TZelPdfFilter::TZelPdfFilter(TComponent* AOwner) : TZelExportFilter(AOwner)
{
    SetDisplayName(QStringLiteral("PDF document"));
    SetFileExtension(QStringLiteral("*.pdf"));
    SetIsGraphicExport(true);
}

void TZelPdfFilter::GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int)
{
    if (ZelFile.PageCount() == 0)
        throw EInvalidOperation(QStringLiteral("The page file holds no pages to write to \"%1\"").arg(FileName));
    // While the file is running its last page is left out: of 5 pages 4 remain, and of a single
    // page none, which the range check below refuses.
    const int Pages = ZelFile.Running() ? ZelFile.PageCount() - 1 : ZelFile.PageCount();
    const int First = std::max(1, FirstPage());
    const int Last = LastPage() > 0 ? std::min(LastPage(), Pages) : Pages;
    if (First > Last)
        throw ERangeError(QStringLiteral("The pages %1 to %2 are not in the page file of %3 pages")
                              .arg(First)
                              .arg(Last)
                              .arg(Pages));
    ZelConvertToPdf(ZelFile, FileName, First, Last);
}

void TZelPdfFilter::GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage)
{
    WriteThroughFile(QStringLiteral("export.pdf"), UserStream,
                     [&](const QString& Name) { GenerateToFile(ZelFile, Name, CurrentPage); });
}

} // namespace kiv
