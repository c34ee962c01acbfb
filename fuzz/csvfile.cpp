// Reads arbitrary bytes as a CSV file through TCsvDataSet, every record and every
// field. The first byte chooses the settings: bit 0 the separator ';' (else ','),
// bit 1 the quote '\'' (else '"'), bit 2 Windows-1252 (else UTF-8), bit 3 declares the
// first column an integer. A malformed file must end in the library's own exception;
// anything else (a crash, a sanitizer report, a hang, an unbounded allocation) is a
// finding.
#include "kiv/platform/db/CsvDataSet.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/Exceptions.h"

#include "InputFile.h"

#include <QCoreApplication>

using namespace kiv;

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    static QCoreApplication App(*Argc, *Argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    if (Size == 0)
        return 0;
    const uint8_t Options = Data[0];
    const QString FilePath =
        WriteInputFile(QStringLiteral("input.csv"), QByteArrayView(reinterpret_cast<const char*>(Data + 1), qsizetype(Size - 1)));
    TCsvDataSet Csv;
    Csv.SetFileName(FilePath);
    Csv.SetSeparator(Options & 1 ? QStringLiteral(";") : QStringLiteral(","));
    Csv.SetQuote(Options & 2 ? QStringLiteral("'") : QStringLiteral("\""));
    Csv.SetEncoding(Options & 4 ? QStringLiteral("Windows-1252") : QStringLiteral("UTF-8"));
    try {
        if (Options & 8) {
            const TFieldDefs& Defs = Csv.FieldDefs();
            if (Defs.Count() > 0)
                Csv.SetColumns({Defs.Items(0).Name() + QStringLiteral(":ftInteger")});
        }
        Csv.Open();
        for (; !Csv.Eof(); Csv.Next())
            for (int I = 0; I < Csv.FieldCount(); ++I) {
                TField* Field = Csv.Fields(I);
                (void)Field->AsString();
                (void)Field->IsNull();
            }
        (void)Csv.RecordCount();
    } catch (const Exception&) {
    }
    return 0;
}
