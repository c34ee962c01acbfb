#include "kiv/export/ZelStandardFilters.h"

#include "kiv/export/ZelCsvFilter.h"
#include "kiv/export/ZelHtmlFilter.h"
#include "kiv/export/ZelPdfFilter.h"
#include "kiv/export/ZelSvgFilter.h"
#include "kiv/export/ZelXlsxFilter.h"

namespace kiv {

void ZelRegisterStandardFilters()
{
    // Made on first use, after the filter list, so that they unregister from it before
    // it goes away.
    static TZelPdfFilter Pdf;
    static TZelCsvFilter Csv;
    static TZelXlsxFilter Xlsx;
    static TZelSvgFilter Svg;
    static TZelHtmlFilter Html;
}

} // namespace kiv
