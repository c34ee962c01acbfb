#pragma once

#include "kiv/platform/graphics/PainterDeviceContext.h"

#include <QStringList>

namespace kiv {

/// A device context that draws nothing and records every call that changes its state
/// or would draw, one line per call with its arguments, e.g. `LineTo(10, 20)` or
/// `SelectObject(Pen(0, 1, #0000FF))`. It keeps the full GDI state and measures text
/// with the same fonts as the drawing devices, so code under test behaves as on them.
class TLoggingDeviceContext : public TPainterDeviceContext {
public:
    /// A device with these capabilities; a printer technology accepts documents and
    /// pages, a display refuses them as a real one does.
    explicit TLoggingDeviceContext(const TDeviceCaps& Caps = TDeviceCaps::Display(816, 1056, 96, 96));

    /// Changes what the device reports, as a printer's does when the sheet changes.
    using TPainterDeviceContext::SetCaps;

    /// The calls recorded so far.
    const QStringList& Calls() const { return FCalls; }
    void ClearCalls() { FCalls.clear(); }

protected:
    bool DoStartDoc(const QString& Title) override;
    bool DoStartPage() override;
    bool DoEndPage() override;
    bool DoEndDoc() override;
    bool DoAbortDoc() override;

private:
    bool IsPrinter() const { return Caps().Technology == DT_RASPRINTER; }

    QStringList FCalls;
};

} // namespace kiv
