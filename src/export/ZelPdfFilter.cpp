#include "export/ZelPdfFilter.h"

#include "output/ZelConvert.h"
#include "output/ZelFile.h"
#include "platform/rtl/Exceptions.h"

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
    ZelConvertToPdf(ZelFile, FileName, 1, ZelFile.Running() ? ZelFile.PageCount() - 1 : ZelFile.PageCount());
}

void TZelPdfFilter::GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage)
{
    WriteThroughFile(QStringLiteral("export.pdf"), UserStream,
                     [&](const QString& Name) { GenerateToFile(ZelFile, Name, CurrentPage); });
}

} // namespace kiv
