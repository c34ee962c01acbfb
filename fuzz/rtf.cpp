// Reads arbitrary bytes as an RTF document, then measures it in ranges over a small
// rectangle and draws every range into a raster device. A malformed document must end
// in the library's own exception; anything else (a crash, a sanitizer report, a hang
// or an unbounded allocation) is a finding. The ranges must cover the whole text.
#include "kiv/drawing/ZelRtfP.h"

#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include "GuiApplication.h"

#include <cstdlib>

using namespace kiv;

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv) { return StartGuiApplication(Argc, Argv); }

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TZelRtfDraw Draw;
    Draw.SetPixelsPerInchX(96);
    Draw.SetPixelsPerInchY(96);
    Draw.SetOutRect(TRect{0, 0, 200, 120});
    try {
        Draw.LoadFromBytes(QByteArrayView(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    } catch (const Exception&) {
        return 0;
    }
    TRasterDeviceContext Device(200, 120);
    Draw.SetHandle(&Device);
    Draw.SetFitFirstLine(true);
    int Covered = 0;
    while (Draw.Position() < Draw.TextLength()) {
        Draw.SetRangeEnd(-1);
        const int Count = Draw.PrintCount();
        if (Count <= 0)
            std::abort(); // with FitFirstLine every range advances
        Draw.SetRangeEnd(Draw.Position() + Count);
        Draw.Print();
        Covered += Count;
        if (Draw.Position() != Covered)
            std::abort(); // a range drew more or less than it measured
    }
    return 0;
}
