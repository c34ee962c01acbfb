// Reads arbitrary bytes as the CSV parameter table of kiv batch. Malformed text must
// end in the library's read error; a table that reads must have as many fields in
// every row as in its header, and row lines that grow.
#include "CsvTable.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    try {
        const kiv::cli::TCsvTable Table = kiv::cli::TCsvTable::Parse(
            QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)), QStringLiteral("fuzz.csv"));
        int Line = 0;
        for (qsizetype I = 0; I < Table.RowCount(); ++I) {
            if (Table.Row(I).size() != Table.Header().size() || Table.RowLine(I) <= Line)
                std::abort();
            Line = Table.RowLine(I);
        }
    } catch (const kiv::EReadError&) {
    }
    return 0;
}
