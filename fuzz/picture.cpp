// Reads arbitrary bytes as the stored Data of a picture (a class name, then the
// graphic's own data) and as a picture stream, and draws what reads. A malformed value
// must end in the library's own exception and leave the picture empty; anything else
// (a crash, a sanitizer report, a hang or an unbounded allocation) is a finding, and
// so is a picture whose stored value does not read back as itself.
#include "kiv/drawing/ZelBitmap.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/Graphic.h"
#include "kiv/platform/graphics/Picture.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include "GuiApplication.h"

#include <cstdlib>

using namespace kiv;

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    return StartGuiApplication(Argc, Argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    TRasterDeviceContext DC(16, 16, 96);
    TPicture Picture;
    try {
        Picture.ReadData(Bytes);
    } catch (const Exception&) {
        if (Picture.Graphic())
            std::abort();
    }
    if (const TGraphic* Graphic = Picture.Graphic()) {
        Graphic->Draw(DC, TRect{0, 0, 16, 16});
        // What is stored reads back as itself (class names are read in any case).
        const QByteArray Stored = Picture.WriteData();
        TPicture Again;
        Again.ReadData(Stored);
        if (Again.WriteData() != Stored)
            std::abort();
    }
    TMemoryStream Stream;
    Stream.WriteBytes(Bytes);
    Stream.SetPosition(0);
    if (const std::unique_ptr<TGraphic> Graphic = ZelGetGraphic(Stream))
        Graphic->Draw(DC, TRect{0, 0, 16, 16});
    return 0;
}
