// Reads arbitrary bytes as a form file into a form with the test components (one
// publishes a property of every kind). A malformed file must end in the library's own
// exception and leave the form empty; anything else (a crash, a sanitizer report, a
// hang or an unbounded allocation) is a finding. Text that parses must format to text
// that parses and formats the same, and a form that loads must write text that loads
// and writes the same.
#include "platform/classes/FormFile.h"
#include "platform/classes/FormParser.h"
#include "platform/classes/FormWriter.h"
#include "platform/forms/Form.h"
#include "platform/rtl/Encoding.h"
#include "platform/rtl/Exceptions.h"

#include "platform/classes/TestComponents.h"

#include <cstdlib>

using namespace kiv;
using namespace kiv::test;

namespace {

void RegisterHandlers(TForm& Form)
{
    Form.RegisterHandler<TTestEvent>("Item1Fire", [](TTestItem*) {});
    Form.RegisterHandler<TTestDecideEvent>("Item2Decide", [](TTestItem*, bool&) {});
}

void CheckSyntaxFixpoint(const QByteArray& Bytes)
{
    TFormObject Tree;
    try {
        Tree = TFormParser::Parse(DecodeText(Bytes), QStringLiteral("fuzz.kfm"));
    } catch (const Exception&) {
        return;
    }
    const QString Text = TFormWriter::Format(Tree);
    if (TFormWriter::Format(TFormParser::Parse(Text, QStringLiteral("again.kfm"))) != Text)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static const bool Registered = (RegisterTestClasses(), true);
    (void)Registered;
    const QByteArray Bytes(reinterpret_cast<const char*>(Data), qsizetype(Size));
    CheckSyntaxFixpoint(Bytes);

    TForm Form;
    RegisterHandlers(Form);
    try {
        ReadComponentBytes(Bytes, QStringLiteral("fuzz.kfm"), Form);
    } catch (const Exception&) {
        if (Form.ComponentCount() != 0)
            std::abort();
        return 0;
    }
    const QString Written = WriteComponentText(Form);
    TForm Again;
    RegisterHandlers(Again);
    ReadComponentBytes(Written.toUtf8(), QStringLiteral("written.kfm"), Again);
    if (WriteComponentText(Again) != Written)
        std::abort();
    return 0;
}
