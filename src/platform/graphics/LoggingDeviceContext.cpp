/*
 * Records calls by handing its own string list to the painter context as the call log, and accepts
 * documents and pages only when its technology is a printer.
 */
#include "kiv/platform/graphics/LoggingDeviceContext.h"

namespace kiv {

TLoggingDeviceContext::TLoggingDeviceContext(const TDeviceCaps& Caps)
    : TPainterDeviceContext(Caps, true)
{
    SetCallLog(&FCalls);
}

bool TLoggingDeviceContext::DoStartDoc(const QString&) { return IsPrinter(); }
bool TLoggingDeviceContext::DoStartPage() { return IsPrinter(); }
bool TLoggingDeviceContext::DoEndPage() { return IsPrinter(); }
bool TLoggingDeviceContext::DoEndDoc() { return IsPrinter(); }
bool TLoggingDeviceContext::DoAbortDoc() { return IsPrinter(); }

} // namespace kiv
