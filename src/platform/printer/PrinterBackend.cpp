#include "platform/printer/PrinterBackend.h"

namespace kiv {

TPrinterBackend::~TPrinterBackend() = default;

} // namespace kiv
