#include "export/ZelStandardFilters.h"

#include "export/ZelCsvFilter.h"
#include "export/ZelHtmlFilter.h"
#include "export/ZelPdfFilter.h"
#include "export/ZelSvgFilter.h"
#include "export/ZelXlsxFilter.h"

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
