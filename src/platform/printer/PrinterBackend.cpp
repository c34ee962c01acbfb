/*
 * Anchors both interfaces in one translation unit through their out-of-line destructors.
 */
#include "kiv/platform/printer/PrinterBackend.h"

namespace kiv {

TPrinterJob::~TPrinterJob() = default;

TPrinterBackend::~TPrinterBackend() = default;

} // namespace kiv
