#pragma once

#include "kiv/output/ZelConsumer.h"

namespace kiv {

/// Plays single pages a page file sends to it into a device context, as the preview
/// does into its off-screen bitmap. Ranges of pages are not its business.
class TZelDeviceContext : public TZelConsumer {
public:
    TDeviceContext* DC() const { return FDC; }
    /// The device the pages are played into; not owned.
    void SetDC(TDeviceContext* Value) { FDC = Value; }

    /// Plays the page (clamped to the page file's pages) into DC; nothing without one.
    void LoadPage(TZelFile& ZelFile, int Page) override;

private:
    TDeviceContext* FDC = nullptr;
};

} // namespace kiv
