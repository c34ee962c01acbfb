// Reads arbitrary bytes as a JSON file through TJsonDataSet, every record and every
// field. The bytes up to the first line feed are the JSON pointer to the array; the
// rest is the file. A malformed file must end in the library's own exception; anything
// else (a crash, a sanitizer report, a hang, an unbounded allocation) is a finding.
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/JsonDataSet.h"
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
    const QByteArray Input(reinterpret_cast<const char*>(Data), qsizetype(Size));
    const qsizetype Break = Input.indexOf('\n');
    const QString Pointer = Break < 0 ? QString() : QString::fromUtf8(Input.left(Break));
    const QString FilePath = WriteInputFile(QStringLiteral("input.json"), Input.mid(Break + 1));
    TJsonDataSet Json;
    Json.SetFileName(FilePath);
    Json.SetPointer(Pointer);
    try {
        Json.Open();
        for (; !Json.Eof(); Json.Next())
            for (int I = 0; I < Json.FieldCount(); ++I)
                (void)Json.Fields(I)->AsString();
        (void)Json.RecordCount();
    } catch (const Exception&) {
    }
    return 0;
}
