// Reads arbitrary bytes as the printer-settings block that pages of a page file carry
// (the bytes after its record code). A malformed block must end in the library's own
// exception; anything else (a crash, a sanitizer report, a hang or an unbounded
// allocation) is a finding. A block that reads must write a record that reads back
// to the same settings and writes the same bytes again.
#include "kiv/printing/ZelSetup.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <cstdlib>

using namespace kiv;

namespace {

// The record as written, without its two-byte code: what ReadFromStream reads.
QByteArray WrittenBlock(const TZelPrinterSetup& Setup)
{
    TMemoryStream S;
    Setup.WriteToStream(S);
    return S.Bytes().mid(2);
}

bool Read(TZelPrinterSetup& Setup, const QByteArray& Bytes)
{
    TMemoryStream S;
    S.WriteBytes(Bytes);
    S.SetPosition(0);
    return Setup.ReadFromStream(S);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    TZelPrinterSetup Setup;
    QByteArray Block;
    try {
        if (!Read(Setup, QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size))))
            return 0;
        // A paper size that the record cannot hold is refused when it is written.
        Block = WrittenBlock(Setup);
    } catch (const Exception&) {
        return 0;
    }
    TZelPrinterSetup Again;
    if (!Read(Again, Block) || !Again.IsEqual(Setup) || WrittenBlock(Again) != Block)
        std::abort();
    Again.CopyToPrinterSettings();
    return 0;
}
