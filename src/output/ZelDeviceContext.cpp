/*
 * Plays one clamped page into the device; other kinds of file are ignored.
 */
#include "kiv/output/ZelDeviceContext.h"

namespace kiv {

void TZelDeviceContext::LoadPage(TZelFile& ZelFile, int Page)
{
    auto* File = dynamic_cast<TZelZelFile*>(&ZelFile);
    if (File && FDC)
        File->PlayPage(*FDC, ClampPage(*File, Page));
}

} // namespace kiv
