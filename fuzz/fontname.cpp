// Reads arbitrary bytes as a font's 'name' table, as the PDF device reads the fonts it
// draws with to name them. A malformed table gives no name; anything else than a name
// of PostScript name characters (a crash, a sanitizer report, a hang) is a finding.
#include "kiv/platform/graphics/PdfGlyphLog.h"

#include <cstdlib>

using namespace kiv;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    const QByteArray Name = FontPostScriptName(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    for (const char C : Name)
        if (C <= ' ' || C >= 127)
            std::abort();
    return 0;
}
