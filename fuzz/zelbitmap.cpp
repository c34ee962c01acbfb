// Loads arbitrary bytes as a bitmap file and draws what loads. A malformed file must
// end in the library's own exception and leave the bitmap empty; anything else (a
// crash, a sanitizer report, a hang or an unbounded allocation) is a finding, and so is
// a loaded bitmap whose pixels do not match the size its header gives.
#include "kiv/drawing/ZelBitmap.h"

#include "kiv/platform/classes/Streams.h"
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
    TMemoryStream Stream;
    Stream.WriteBuffer(Data, qint64(Size));
    Stream.SetPosition(0);
    TZelBitmap Bitmap;
    try {
        Bitmap.LoadFromStream(Stream);
    } catch (const Exception&) {
        if (Bitmap.BitmapType() != zbtNone || !Bitmap.Image().isNull())
            std::abort();
        return 0;
    }
    if (Bitmap.BitmapType() == zbtNone)
        return 0;
    if (Bitmap.Image().size() != QSize(Bitmap.Width(), Bitmap.Height()))
        std::abort();
    // Shrunk and enlarged, so that every source pixel is read at least once.
    TRasterDeviceContext DC(24, 24, 96);
    Bitmap.StretchDraw(DC, TRect{0, 0, 7, 7});
    Bitmap.StretchDraw(DC, TRect{8, 8, 23, 23});
    return 0;
}
