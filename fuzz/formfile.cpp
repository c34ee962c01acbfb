// Reads arbitrary bytes as a form file into a form, with the library's own classes
// (report, pages, bands, labels, variables, data components) and the test components
// (one publishes a property of every kind) registered. A malformed file must end in
// the library's own exception and leave the form empty; anything else (a crash, a
// sanitizer report, a hang or an unbounded allocation) is a finding. Text that parses
// must format to text that parses and formats the same, and a form that loads must
// write text that loads and writes the same.
//
// Nothing a file asks for may start: the files are read without LoadCompleted (no
// report's AutoRun), and every Database property is taken out of the parsed file
// before it is read, so that no connection names a database and a query or a dataset
// read with Active = True fails to open instead of touching a file. In-memory
// datasets open as they would.
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/classes/FormParser.h"
#include "kiv/platform/classes/FormWriter.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"

#include "kiv/library/KivLibrary.h"
#include "platform/classes/TestComponents.h"

#include "GuiApplication.h"

#include <cstdlib>

using namespace kiv;
using namespace kiv::test;

namespace {

void RegisterHandlers(TForm& Form)
{
    Form.RegisterHandler<TTestEvent>("Item1Fire", [](TTestItem*) {});
    Form.RegisterHandler<TTestDecideEvent>("Item2Decide", [](TTestItem*, bool&) {});
}

bool NamesDatabase(const TFormProperty& Property)
{
    const QStringView Last = QStringView(Property.Name).split(u'.').last();
    return Last.compare(u"Database", Qt::CaseInsensitive) == 0;
}

void ForgetDatabases(TFormObject& Object)
{
    std::erase_if(Object.Properties, NamesDatabase);
    for (TFormObject& Child : Object.Children)
        ForgetDatabases(Child);
}

// Reads Text into Form as ReadComponentBytes does, with the safeguards above.
void ReadForm(const QString& Text, const QString& FileName, TForm& Form)
{
    TFormObject Tree = TFormParser::Parse(Text, FileName);
    ForgetDatabases(Tree);
    TReadOptions Options;
    Options.CompleteLoading = false;
    TReader(FileName, Options).ReadRootComponent(Tree, Form);
}

void CheckSyntaxFixpoint(const QString& Text)
{
    TFormObject Tree;
    try {
        Tree = TFormParser::Parse(Text, QStringLiteral("fuzz.kfm"));
    } catch (const Exception&) {
        return;
    }
    const QString Formatted = TFormWriter::Format(Tree);
    if (TFormWriter::Format(TFormParser::Parse(Formatted, QStringLiteral("again.kfm"))) != Formatted)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    const int Result = StartGuiApplication(Argc, Argv);
    KivInitialize();
    RegisterTestClasses();
    return Result;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    QString Text;
    try {
        Text = DecodeText(QByteArray(reinterpret_cast<const char*>(Data), qsizetype(Size)));
    } catch (const Exception&) {
        return 0;
    }
    CheckSyntaxFixpoint(Text);

    TForm Form;
    RegisterHandlers(Form);
    try {
        ReadForm(Text, QStringLiteral("fuzz.kfm"), Form);
    } catch (const Exception&) {
        if (Form.ComponentCount() != 0)
            std::abort();
        return 0;
    }
    const QString Written = WriteComponentText(Form);
    TForm Again;
    RegisterHandlers(Again);
    ReadForm(Written, QStringLiteral("written.kfm"), Again);
    if (WriteComponentText(Again) != Written)
        std::abort();
    return 0;
}
