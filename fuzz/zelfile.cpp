// Loads arbitrary bytes as a page file, with its records in the stream's temporary
// file, reads every page's records and plays every page into logging devices. A
// malformed file must end in the library's own exception; anything else (a crash, a
// sanitizer report, a hang or an unbounded allocation) is a finding. A file that loads
// must also save to bytes that load and save again unchanged.
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelStr.h"

#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include "GuiApplication.h"

#include <cstdlib>

using namespace kiv;

namespace {

// The record stream of a page file moves to its temporary file past this many bytes;
// the inputs stay far below the library's limit, and the file part must be fuzzed too.
constexpr int SpillingMemoryLimit = 256;

// Loading copies the records into the stream in one write (up to 64 KiB), and the
// stream moves its memory part to the file only before a later write. Writing the
// first byte again, in place, is that later write: afterwards every record of a file
// past the limit lies in the file part, and reading pages goes through the read window.
void SpillRecords(TZelZelFile& File)
{
    TZelStream* Records = File.Stream();
    if (!Records || Records->Size() == 0)
        return;
    const qint64 Position = Records->Position();
    char First = 0;
    Records->SetPosition(0);
    Records->ReadBuffer(&First, 1);
    Records->SetPosition(0);
    Records->WriteBuffer(&First, 1);
    Records->SetPosition(Position);
}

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

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    ZelMaximumMemoryUsage = SpillingMemoryLimit;
    return StartGuiApplication(Argc, Argv);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TZelZelFile File;
    try {
        Load(File, QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
        SpillRecords(File);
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
