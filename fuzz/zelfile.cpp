// Loads arbitrary bytes as a page file, reads every page's records and plays every
// page into logging devices. A malformed file must end in the library's own
// exception; anything else (a crash, a sanitizer report, a hang or an unbounded
// allocation) is a finding. A file that loads must also save to bytes that load and
// save again unchanged.
#include "output/ZelFile.h"

#include "platform/graphics/LoggingDeviceContext.h"
#include "platform/rtl/Exceptions.h"

#include "OffscreenApplication.h"

#include <cstdlib>

using namespace kiv;

namespace {

QByteArray Save(TZelZelFile& File)
{
    TMemoryStream S;
    File.SaveToStream(S);
    return S.Bytes();
}

void Load(TZelZelFile& File, const QByteArray& Bytes)
{
    TMemoryStream S;
    S.WriteBytes(Bytes);
    File.LoadFromStream(S);
}

// A screen at a zoom and a printer, so that both scaling directions are played.
void PlayEveryPage(TZelZelFile& File)
{
    TLoggingDeviceContext Screen(TDeviceCaps::Display(816, 1056, 96, 96));
    TLoggingDeviceContext Printer(TDeviceCaps::Printer(5100, 6600, 600, 600));
    for (int Page = 1; Page <= File.PageCount(); ++Page) {
        for (auto [DC, Zoom] : {std::pair<TLoggingDeviceContext*, int>{&Screen, 150}, {&Printer, 100}}) {
            File.SetHorzScale(Zoom);
            File.SetVertScale(Zoom);
            try {
                File.PlayPage(*DC, Page);
            } catch (const Exception&) {
            }
            DC->ClearCalls();
        }
    }
    File.SetHorzScale(100);
    File.SetVertScale(100);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TZelZelFile File;
    try {
        Load(File, QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    } catch (const Exception&) {
        return 0;
    }
    for (int Page = 1; Page <= File.PageCount(); ++Page) {
        try {
            TZelPrinterSetup Settings;
            File.GetPagePrinterInfo(Settings, Page);
            File.CheckPage(Page);
        } catch (const Exception&) {
        }
    }
    PlayEveryPage(File);
    const QByteArray Saved = Save(File);
    TZelZelFile Again;
    Load(Again, Saved);
    if (Save(Again) != Saved)
        std::abort();
    return 0;
}
