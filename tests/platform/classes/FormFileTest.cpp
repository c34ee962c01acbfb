// Reading and writing form files: the round trip, references, events, defined values,
// the errors and their places, and that a failed load leaves nothing behind.

#include "TestComponents.h"

#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/classes/FormParser.h"
#include "kiv/platform/classes/FormWriter.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "support/FuzzSeed.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <limits>

namespace kiv::test {
namespace {

// ASSERT_TRUE cannot be used in a function that returns a value, so a missing file is reported
// here and the test goes on with empty bytes.
QByteArray Fixture(const char* Name)
{
    QFile File(QStringLiteral(KIV_TEST_DATA_DIR "/") + QLatin1String(Name));
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Name;
    return File.readAll();
}

class FormFileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Class names in a form file are looked up in the registry, so this must come before
        // reading. It runs for each test and therefore has to bear repetition.
        RegisterTestClasses();
        Form = std::make_unique<TForm>();
        RegisterHandlers(*Form);
    }

    // Event properties name their handlers in the file, and those names are resolved against the
    // form being read. A form that loads such a file must pass through here first, or the load
    // fails with an unregistered handler.
    void RegisterHandlers(TForm& F)
    {
        // The two handlers have different signatures, which lets the error cases check that a
        // handler of the wrong kind is refused.
        F.RegisterHandler<TTestEvent>("Item1Fire", [this](TTestItem* Sender) { Fired.push_back(Sender); });
        F.RegisterHandler<TTestDecideEvent>("Item2Decide", [](TTestItem*, bool& Result) { Result = true; });
    }

    /// Reads `Text` into a fresh form and answers the error message ("" on success).
    QString LoadError(const QByteArray& Text, const TReadOptions& Options = {},
                      const QString& FileName = QStringLiteral("test.kfm"))
    {
        // The form is local, so each call starts without components and whatever was loaded goes
        // away on return.
        TForm F;
        RegisterHandlers(F);
        try {
            // Only EReadError is turned into a message; another exception type escapes and fails
            // the test. All callers thus also check that load errors arrive as this one type.
            ReadComponentBytes(Text, FileName, F, Options);
        } catch (const EReadError& E) {
            EXPECT_EQ(F.ComponentCount(), 0) << "a failed load keeps components";
            return E.Message();
        }
        return QString();
    }

    template <class T>
    T* Find(const char* Name) const
    {
        // Answers null both for an unknown name and for a component of another class. Lookup
        // covers the form's own components only, not those inside an inline frame.
        return dynamic_cast<T*>(Form->FindComponent(QLatin1String(Name)));
    }

    std::unique_ptr<TForm> Form;
    std::vector<TTestItem*> Fired;
};

TEST_F(FormFileTest, ReadsEveryValueKindAndNesting)
{
    ReadComponentBytes(Fixture("AllKinds.kfm"), "AllKinds.kfm", *Form);
    EXPECT_EQ(Form->Name(), "Form1");
    auto* Panel = Find<TTestPanel>("Panel1");
    auto* Item1 = Find<TTestItem>("Item1");
    auto* Item2 = Find<TTestItem>("Item2");
    auto* Picky = Find<TTestPicky>("Picky1");
    // The checks below dereference all four, so a missing one must end the test here.
    ASSERT_TRUE(Panel && Item1 && Item2 && Picky);

    // Ownership and nesting: everything is owned by the root; parents follow the file.
    EXPECT_EQ(Form->ComponentCount(), 4);
    EXPECT_EQ(Item1->Parent(), Panel);
    EXPECT_EQ(Picky->Parent(), Panel);
    // Item2 stands directly under the form in the file: the form owns it, but is not its parent.
    EXPECT_EQ(Item2->Parent(), nullptr);
    ASSERT_EQ(Panel->ControlCount(), 2);
    EXPECT_EQ(Panel->Controls(0), Item1);

    EXPECT_EQ(Panel->Color(), clYellow);
    EXPECT_EQ(Panel->Caption(), "It's a panel\r\nsecond line");
    EXPECT_EQ(Panel->Font()->Name(), "Liberation Sans");
    EXPECT_EQ(Panel->Font()->Height(), -13);
    EXPECT_EQ(Panel->Font()->Charset(), ANSI_CHARSET);
    EXPECT_EQ(Panel->Font()->Style(), (TFontStyles{fsBold, fsItalic}));

    EXPECT_EQ(Item1->Tag(), 5);
    EXPECT_EQ(Item1->BoundsRect(), (TRect{10, 20, 110, 50}));
    EXPECT_EQ(Item1->Count(), -42);
    // The digits without their sign exceed the largest 64-bit value, so the sign has to be taken
    // into account while the number is converted.
    EXPECT_EQ(Item1->Big(), std::numeric_limits<qint64>::min());
    EXPECT_TRUE(Item1->Flag());
    EXPECT_EQ(Item1->Mode(), tmThird);
    EXPECT_EQ(Item1->Styles(), (TFontStyles{fsBold, fsStrikeOut}));
    EXPECT_EQ(Item1->Ratio(), 2.5);
    EXPECT_EQ(Item1->Caption(), QString::fromUtf8("Caf\u00e9 \u20ac 1"));
    EXPECT_EQ(Item1->Lines(), (QStringList{"first", "", "third"}));
    EXPECT_EQ(Item1->Link(), Item2) << "a reference to a component defined later";
    EXPECT_EQ(Item1->Pen()->Color(), clBlue);
    EXPECT_EQ(Item1->Pen()->Style(), psDot);
    EXPECT_EQ(Item1->Pen()->Width(), 3);
    EXPECT_EQ(Item1->Version, 3);
    EXPECT_EQ(Item1->Kind, tmSecond);
    EXPECT_EQ(Item1->Names, (QStringList{"alpha", "beta"}));
    EXPECT_EQ(Item1->Blob, QByteArray::fromHex("00FF10AB"));
    // Following the parent: the panel's colour and font.
    EXPECT_TRUE(Item1->ParentColor());
    EXPECT_EQ(Item1->Color(), clYellow);
    EXPECT_EQ(Item1->Font()->Name(), "Liberation Sans");

    EXPECT_EQ(Item2->Ratio(), 1e-5);
    EXPECT_EQ(Item2->Caption().size(), 71);
    // A colour without a name goes through as a plain number.
    EXPECT_EQ(Item2->Color(), TColor(0x408020));
    EXPECT_EQ(Item2->Font()->Height(), 20);
    // The size is the height converted to points with its sign reversed: 20 x 72 / 96 = 15, given
    // as -15.
    EXPECT_EQ(Item2->Font()->Size(), -15) << "a positive height is a cell height";
    EXPECT_EQ(Item2->Font()->Pitch(), fpFixed);
    // Item1 and Item2 refer to each other. No creation order could satisfy both, so references
    // have to wait until all components exist.
    EXPECT_EQ(Item2->Link(), Item1);
    EXPECT_EQ(Item2->Count(), 7) << "an absent property keeps the constructor's value";

    ASSERT_TRUE(Item1->OnFire());
    // Calling the stored event runs the form's handler, which records the sender it was given.
    Item1->OnFire()(Item1);
    EXPECT_EQ(Fired, std::vector<TTestItem*>{Item1});
    bool Result = false;
    // The result is passed by reference, so this also shows that the event forwards the caller's
    // variable and not a copy.
    Item2->OnDecide()(Item2, Result);
    EXPECT_TRUE(Result);
}

TEST_F(FormFileTest, WriteReadWriteIsAFixpoint)
{
    const QByteArray Original = Fixture("AllKinds.kfm");
    ReadComponentBytes(Original, "AllKinds.kfm", *Form);
    const QString First = WriteComponentText(*Form);
    // The fixture has to stay in the writer's exact layout; an equivalent spelling, such as
    // another number format, would still load but fail here.
    EXPECT_EQ(First, QString::fromUtf8(Original)) << "the fixture is written as the writer writes";

    TForm Second;
    // Handlers belong to one form, so the second form needs its own before the event names can be
    // resolved.
    RegisterHandlers(Second);
    ReadComponentBytes(First.toUtf8(), "first.kfm", Second);
    // Comparing text covers every property the writer emits without listing them again.
    EXPECT_EQ(WriteComponentText(Second), First);
}

TEST_F(FormFileTest, WritesOnlyWhatDiffersFromTheDefaults)
{
    auto* Item = new TTestItem(Form.get());
    Item->SetName("Item1");
    // Count is left out because it still holds the constructor's 7. The bounds, Version and Kind
    // appear even though they are zero, so their absence in a file must not be taken for a
    // default. The form has no name, and its header then consists of the class alone.
    EXPECT_EQ(WriteComponentText(*Form), "object TForm\n"
                                         "  object Item1: TTestItem\n"
                                         "    Left = 0\n"
                                         "    Top = 0\n"
                                         "    Width = 0\n"
                                         "    Height = 0\n"
                                         "    Version = 0\n"
                                         "    Kind = tmFirst\n"
                                         "  end\n"
                                         "end\n");
}

TEST_F(FormFileTest, MatchesNamesWithoutRegardToCase)
{
    // Keywords, class names, property paths, enumeration values, constants, handlers and
    // references are each spelt in a case that differs from their declaration. The item also links
    // to itself by name.
    const QByteArray Text = "OBJECT form1: tform\n"
                            "  Object ITEM1: ttestitem\n"
                            "    COUNT = 3\n"
                            "    mode = TMSECOND\n"
                            "    flag = true\n"
                            "    pen.color = CLRED\n"
                            "    link = item1\n"
                            "    onfire = ITEM1FIRE\n"
                            "    kind = TMTHIRD\n"
                            "  END\n"
                            "end\n";
    ReadComponentBytes(Text, "case.kfm", *Form);
    auto* Item = Find<TTestItem>("Item1");
    ASSERT_TRUE(Item);
    EXPECT_EQ(Item->Count(), 3);
    EXPECT_EQ(Item->Mode(), tmSecond);
    EXPECT_TRUE(Item->Flag());
    EXPECT_EQ(Item->Pen()->Color(), clRed);
    EXPECT_EQ(Item->Link(), Item);
    EXPECT_TRUE(Item->OnFire());
    EXPECT_EQ(Item->Kind, tmThird);
}

TEST_F(FormFileTest, LoadedRunsAfterReferencesAndLoadCompletedAfterEveryLoaded)
{
    ReadComponentBytes(Fixture("AllKinds.kfm"), "AllKinds.kfm", *Form);
    for (const char* Name : {"Item1", "Item2"}) {
        auto* Item = Find<TTestItem>(Name);
        // Recorded inside the item's Loaded call: the link was already set then, so code in Loaded
        // may use references to other components.
        EXPECT_TRUE(Item->LinkSetWhenLoaded) << Name;
        EXPECT_EQ(Item->LoadedCalls, 1) << Name;
        EXPECT_EQ(Item->CompletedCalls, 1) << Name;
        // Both states must be gone after the load, while the item's own record shows that loading
        // was in force during the read.
        EXPECT_FALSE(Item->ComponentState().Contains(csLoading)) << Name;
        EXPECT_FALSE(Item->ComponentState().Contains(csReading)) << Name;
        EXPECT_TRUE(Item->LoadingWhileRead) << Name;
    }
    EXPECT_FALSE(Form->ComponentState().Contains(csLoading));
    // Writing has a state of its own, which is set only for the duration of the call; the item
    // notes it while it is being written.
    WriteComponentText(*Form);
    EXPECT_TRUE(Find<TTestItem>("Item1")->WritingWhileWritten);
    EXPECT_FALSE(Find<TTestItem>("Item1")->ComponentState().Contains(csWriting));
}

TEST_F(FormFileTest, LoadCompletedCanBeLeftOut)
{
    TReadOptions Options;
    // Loaded still runs once for the item; only the final round of LoadCompleted is skipped.
    Options.CompleteLoading = false;
    ReadComponentBytes(Fixture("AllKinds.kfm"), "AllKinds.kfm", *Form, Options);
    auto* Item = Find<TTestItem>("Item1");
    EXPECT_EQ(Item->LoadedCalls, 1);
    EXPECT_EQ(Item->CompletedCalls, 0);
}

TEST_F(FormFileTest, DefinedValuesReadAndDiscardLegacyEntries)
{
    const QByteArray Text = "object F: TForm\n"
                            "  object A: TTestItem\n"
                            "    Legacy = SomeOldIdent\n"
                            "  end\n"
                            "end\n";
    ReadComponentBytes(Text, "legacy.kfm", *Form);
    auto* A = Find<TTestItem>("A");
    // The flag proves that the entry reached the component's own reader and was not merely ignored
    // as unknown.
    EXPECT_TRUE(A->SawLegacy);
    EXPECT_FALSE(WriteComponentText(*Form).contains("Legacy")) << "never written";
}

TEST_F(FormFileTest, SyntaxVariantsReadAsTheirCanonicalForm)
{
    // $hex, a sign before a float, + continuation, #$ codes, a set without spaces,
    // a float suffix, a list of strings without the Strings sub-name.
    const QByteArray Text = "object F: TForm\n"
                            "  object A: TTestItem\n"
                            "    Count = $1F\n"
                            "    Ratio = -1.25E2\n"
                            "    Caption = 'a' + 'b'#$41 +\n"
                            "      #66'c'\n"
                            "    Styles = [fsBold,fsItalic]\n"
                            "    Lines = ('x')\n"
                            "    Color = clBtnFace\n"
                            "  end\n"
                            "end\n";
    ReadComponentBytes(Text, "variants.kfm", *Form);
    auto* A = Find<TTestItem>("A");
    // Hexadecimal 1F is 16 + 15 = 31.
    EXPECT_EQ(A->Count(), 31);
    EXPECT_EQ(A->Ratio(), -125.0);
    // The pieces join into one string across the line break: 'a', 'b', then hexadecimal 41 for A,
    // decimal 66 for B, and 'c'.
    EXPECT_EQ(A->Caption(), "abABc");
    EXPECT_EQ(A->Styles(), (TFontStyles{fsBold, fsItalic}));
    EXPECT_EQ(A->Lines(), QStringList{"x"});
    EXPECT_EQ(A->Color(), clBtnFace);
    // Reading an explicit colour goes through the same rule as setting one, so the item stops
    // following its parent.
    EXPECT_FALSE(A->ParentColor());
}

TEST_F(FormFileTest, InheritedAndInlineObjects)
{
    // inherited: the component exists already; inline: it owns what is inside it.
    auto* Existing = new TTestItem(Form.get());
    Existing->SetName("Old");
    const QByteArray Text = "object F: TForm\n"
                            "  inherited Old: TTestItem\n"
                            "    Count = 1\n"
                            "  end\n"
                            "  inline Frame1: TTestPanel\n"
                            "    object Inner: TTestItem\n"
                            "      Link = Inner\n"
                            "    end\n"
                            "  end\n"
                            "  object Outer: TTestItem\n"
                            "    Link = Frame1.Inner\n"
                            "  end\n"
                            "end\n";
    ReadComponentBytes(Text, "inline.kfm", *Form);
    // The value landed in the object created above, so the inherited entry found it by name and
    // did not create a second one.
    EXPECT_EQ(Existing->Count(), 1);
    auto* Frame = Find<TTestPanel>("Frame1");
    ASSERT_TRUE(Frame);
    // The search starts at the frame, because a component inside an inline object belongs to that
    // object and not to the form.
    auto* Inner = dynamic_cast<TTestItem*>(Frame->FindComponent("Inner"));
    ASSERT_TRUE(Inner);
    EXPECT_EQ(Inner->Owner(), Frame);
    EXPECT_EQ(Inner->Parent(), Frame);
    // Inside the frame a bare name is resolved among the frame's own components; from outside, the
    // path has to go through the frame, as in Frame1.Inner.
    EXPECT_EQ(Inner->Link(), Inner);
    EXPECT_EQ(Find<TTestItem>("Outer")->Link(), Inner);
    const QString Written = WriteComponentText(*Form);
    // The writer has to keep the word inline. Written as a plain object, the frame would give
    // Inner to the form on the next read, and Frame1.Inner would no longer resolve.
    EXPECT_TRUE(Written.contains("  inline Frame1: TTestPanel\n    Left = 0")) << Written.toStdString();
    // The same component is written as Inner from within the frame and as Frame1.Inner from
    // outside, so each path fits the place where it will be read.
    EXPECT_TRUE(Written.contains("      Link = Inner\n")) << Written.toStdString();
    EXPECT_TRUE(Written.contains("    Link = Frame1.Inner\n")) << Written.toStdString();
}

// One faulty form and the full text of its error. Line and column count from 1 and name the
// offending token: in "  Tag 5" two spaces, three letters and another space put the 5 in column 7,
// hence 2:7.
struct TErrorCase {
    const char* Text;
    const char* Message; // the expected message, place included
};

// Joins the form fixture with the parameter source, so each error case runs as a separate test
// with fresh registrations.
class FormFileErrorTest : public FormFileTest, public ::testing::WithParamInterface<TErrorCase> {};

TEST_P(FormFileErrorTest, NamesTheFileLineAndColumn)
{
    const TErrorCase& Case = GetParam();
    // The helper also checks that the failed form kept no components. A text that loads after all
    // gives an empty message and fails the comparison.
    const QString Message = LoadError(Case.Text);
    EXPECT_EQ(Message, QString::fromUtf8(Case.Message)) << Case.Text << "gives " << Message.toStdString();
}

// Every case starts "object F: TForm\n" so the interesting line is line 2 or later.
INSTANTIATE_TEST_SUITE_P(
    Cases, FormFileErrorTest,
    ::testing::Values(
        TErrorCase{"object F: TForm\n  Tag 5\nend\n", "test.kfm:2:7: Expected '=' but found a number"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Caption = 'open\n  end\nend\n",
                   "test.kfm:3:15: Unterminated string"},
        TErrorCase{"object F: TForm\n  Tag = ?\nend\n", "test.kfm:2:9: Unexpected character '?'"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Blob = {ABC}\n  end\nend\n",
                   "test.kfm:3:16: Binary data has an odd number of hex digits"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n", "test.kfm:3:1: Expected a property, an object or 'end' but found the end of the file"},
        TErrorCase{"object F: TForm\nend\nend\n", "test.kfm:3:1: Unexpected text after the end of the form"},
        TErrorCase{"object F: TForm\n  Tag = 99999999999999999999\nend\n", "test.kfm:2:9: Number 99999999999999999999 is out of range"},
        TErrorCase{"object F: TForm\n  object A: TNoSuchClass\n  end\nend\n", "test.kfm:2:3: Class TNoSuchClass not found"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Colour = clRed\n  end\nend\n",
                   "test.kfm:3:5: TTestItem has no property Colour; did you mean Color?"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Pen.Colour = clRed\n  end\nend\n",
                   "test.kfm:3:5: TPen has no property Pen.Colour; did you mean Pen.Color?"},
        // Swapped letters are one slip; values stored by DefineProperties count too.
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Cuont = 2\n  end\nend\n",
                   "test.kfm:3:5: TTestItem has no property Cuont; did you mean Count?"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Versoin = 2\n  end\nend\n",
                   "test.kfm:3:5: TTestItem has no property Versoin; did you mean Version?"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Wdth = 2\n  end\nend\n",
                   "test.kfm:3:5: TTestItem has no property Wdth; did you mean Width?"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Tog = 2\n  end\nend\n",
                   "test.kfm:3:5: TTestItem has no property Tog; did you mean Tag or Top?"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Brightness = 2\n  end\nend\n",
                   "test.kfm:3:5: TTestItem has no property Brightness"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Count = 'seven'\n  end\nend\n",
                   "test.kfm:3:13: Expected an integer but found a string"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Count = 3000000000\n  end\nend\n",
                   "test.kfm:3:13: 3000000000 is not within the range -2147483648 .. 2147483647"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Mode = tmFourth\n  end\nend\n",
                   "test.kfm:3:12: tmFourth is not a value of TTestMode; its values are tmFirst, tmSecond, tmThird"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Flag = Maybe\n  end\nend\n",
                   "test.kfm:3:12: Expected True or False but found Maybe"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Font = 'Arial'\n  end\nend\n",
                   "test.kfm:3:12: Font is an object: give its properties, as in Font.Name = ..."},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    OnFire = NoSuchHandler\n  end\nend\n",
                   "test.kfm:3:14: No event handler is registered as NoSuchHandler"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    OnFire = Item2Decide\n  end\nend\n",
                   "test.kfm:3:14: The handler Item2Decide does not fit this event"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Link = Nobody\n  end\nend\n",
                   "test.kfm:3:12: Link refers to Nobody, which does not exist"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Link = P\n  end\n  object P: TTestPanel\n  end\nend\n",
                   "test.kfm:3:12: P is a TTestPanel, not a TTestItem"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n  end\n  object a: TTestItem\n  end\nend\n",
                   "test.kfm:4:3: A component named a already exists"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Version = 'x'\n  end\nend\n",
                   "test.kfm:3:15: Version: expected an integer but found a string"},
        TErrorCase{"object F: TForm\n  object A: TTestItem\n    Names = ('a' 5)\n  end\nend\n",
                   "test.kfm:3:18: Names: expected a string but found an integer"},
        TErrorCase{"object F: TForm\n  object S: TScrollBox\n    object B: TTestPicky\n    end\n  end\nend\n",
                   "test.kfm:3:5: Operation aborted"}));

// A file name is text from outside: its '%' signs must reach the message as they are.
TEST_F(FormFileTest, ErrorsQuoteAFileNameWithPercentSignsAsItIs)
{
    // QString::arg replaces markers such as %1 in whatever text it is applied to, so a name
    // inserted too early would swallow the later arguments.
    const QString Name = QStringLiteral("bad%1x%2.kfm");
    // The three texts fail at different stages: in the syntax, at an unknown property and at the
    // value of a defined entry. Each stage has to build its message without disturbing the name.
    EXPECT_EQ(LoadError("object F: TForm\n  Tag 5\nend\n", {}, Name),
              "bad%1x%2.kfm:2:7: Expected '=' but found a number");
    EXPECT_EQ(LoadError("object F: TForm\n  object A: TTestItem\n    Xyzzyplugh = clRed\n  end\nend\n", {}, Name),
              "bad%1x%2.kfm:3:5: TTestItem has no property Xyzzyplugh");
    EXPECT_EQ(LoadError("object F: TForm\n  object A: TTestItem\n    Version = 9999999999\n  end\nend\n", {}, Name),
              "bad%1x%2.kfm:3:15: Version: 9999999999 is too large");
}

TEST_F(FormFileTest, DeepNestingIsAnErrorNotACrash)
{
    // Each parenthesis opens another nested list. A parser that recursed without a limit would run
    // out of stack at 100000 levels.
    const QByteArray Deep = "object F: TForm\n  Tag = " + QByteArray(100000, '(') + "\nend\n";
    // Only the end is compared, since the reported column depends on the depth limit.
    EXPECT_TRUE(LoadError(Deep).endsWith("Nested too deeply"));
}

TEST_F(FormFileTest, UnknownPropertiesCanBeWarnings)
{
    TReadOptions Options;
    // Turns an unknown property from an error into an entry in the returned list; the value is
    // skipped and reading goes on.
    Options.UnknownPropertiesAsWarnings = true;
    const QByteArray Text = "object F: TForm\n"
                            "  object A: TTestItem\n"
                            "    NewInV9 = 12\n"
                            "    Count = 2\n"
                            "    Font.Shadow = True\n"
                            "  end\n"
                            "end\n";
    const QStringList Warnings = ReadComponentBytes(Text, "newer.kfm", *Form, Options);
    // The warnings come in file order, with the same places and wording as the errors. The second
    // one names TFont, the class where the path stopped matching, not the item that holds the
    // font.
    EXPECT_EQ(Warnings, (QStringList{"newer.kfm:3:5: TTestItem has no property NewInV9",
                                     "newer.kfm:5:5: TFont has no property Font.Shadow"}));
    // Count stands between the two unknown entries, so its value shows that the reader found its
    // place again after skipping one.
    EXPECT_EQ(Find<TTestItem>("A")->Count(), 2);
}

TEST_F(FormFileTest, AFailedLoadFreesEverythingItCreated)
{
    const int LiveBefore = TLiveCount::Value;
    // Created after the count was taken, so one live object above the starting value is the right
    // result after each failure.
    auto* Kept = new TTestItem(Form.get());
    Kept->SetName("Kept");
    // The failure comes last (a reference is resolved after the whole file), when
    // every component of the file exists, some nested and one inline with its own.
    const QByteArray Text = "object F: TForm\n"
                            "  object P: TTestPanel\n"
                            "    object A: TTestItem\n"
                            "      Link = Kept\n"
                            "    end\n"
                            "    object B: TTestPicky\n"
                            "    end\n"
                            "  end\n"
                            "  inline Frame: TTestPanel\n"
                            "    object C: TTestItem\n"
                            "    end\n"
                            "  end\n"
                            "  object D: TTestItem\n"
                            "    Link = Missing\n"
                            "  end\n"
                            "end\n";
    EXPECT_THROW(ReadComponentBytes(Text, "fail.kfm", *Form), EReadError);
    // Six components were created before the missing reference was noticed; only the kept one may
    // still be alive.
    EXPECT_EQ(TLiveCount::Value, LiveBefore + 1);
    ASSERT_EQ(Form->ComponentCount(), 1);
    // Checks identity as well as the count: the survivor must be the original object.
    EXPECT_EQ(Form->Components(0), Kept);
    EXPECT_TRUE(Kept->Notifications.size() >= 4) << "the kept component heard of each removal";
    // The state has to be cleared on the failing path too, or the form would behave as if it were
    // still loading.
    EXPECT_FALSE(Form->ComponentState().Contains(csLoading));

    // A failure half way (unknown class) as well.
    EXPECT_THROW(ReadComponentBytes("object F: TForm\n  object P: TTestPanel\n    object Q: TNope\n    end\n  end\nend\n",
                                    "fail2.kfm", *Form),
                 EReadError);
    EXPECT_EQ(TLiveCount::Value, LiveBefore + 1);

    // A component that was there before and was read into (inherited) keeps
    // nothing of the failed load's state.
    EXPECT_THROW(ReadComponentBytes("object F: TForm\n  inherited Kept: TTestItem\n    Count = 2\n  end\n"
                                    "  object Q: TNope\n  end\nend\n",
                                    "fail3.kfm", *Form),
                 EReadError);
    // Kept takes part in this load as the target of the inherited entry, so it was in the loading
    // states when Q failed.
    EXPECT_FALSE(Kept->ComponentState().Contains(csLoading));
    EXPECT_FALSE(Kept->ComponentState().Contains(csReading));
}

TEST_F(FormFileTest, EveryPrefixOfAFileFailsCleanlyOrLoads)
{
    const QByteArray Full = Fixture("AllKinds.kfm");
    const int LiveBefore = TLiveCount::Value;
    // Cuts the file at every seventh byte, starting with empty input, so the end falls inside
    // names, strings, numbers and lists alike. The complete file is not among the lengths.
    for (qsizetype Length = 0; Length < Full.size(); Length += 7) {
        TForm F;
        RegisterHandlers(F);
        try {
            ReadComponentBytes(Full.left(Length), "prefix.kfm", F);
        } catch (const EReadError& E) {
            // Whatever the cut, the message must begin with the file name. An exception of another
            // type is not caught here and fails the test.
            EXPECT_TRUE(E.Message().startsWith("prefix.kfm:")) << E.Message().toStdString();
            EXPECT_EQ(F.ComponentCount(), 0);
        }
    }
    // Each form is gone by the end of its round, so the count must be back at the start whether
    // that prefix loaded or failed.
    EXPECT_EQ(TLiveCount::Value, LiveBefore);
}

TEST_F(FormFileTest, CreatesTheRootFromTheRegistry)
{
    // No form is passed in: the class named on the first line decides what is created. The result
    // owns the component, and the cast pointer below only borrows it.
    auto Root = CreateComponentFromBytes("object Lone: TTestPanel\n  Caption = 'x'\nend\n", "root.kfm");
    auto* Panel = dynamic_cast<TTestPanel*>(Root.get());
    ASSERT_TRUE(Panel);
    EXPECT_EQ(Panel->Name(), "Lone");
    EXPECT_EQ(Panel->Caption(), "x");
}

TEST_F(FormFileTest, FilesAreWrittenWhole)
{
    ReadComponentBytes(Fixture("AllKinds.kfm"), "AllKinds.kfm", *Form);
    QTemporaryDir Dir;
    const QString Path = Dir.filePath("out.kfm");
    Form->SaveToFile(Path);
    TForm Again;
    // Must come before loading, since the saved text names these handlers.
    RegisterHandlers(Again);
    Again.LoadFromFile(Path);
    // The two forms are compared through their written text, which has to be the same after a trip
    // through the disk.
    EXPECT_EQ(WriteComponentText(Again), WriteComponentText(*Form));
    // The folder listing would show a leftover if the content were written under a second name
    // first and not cleaned up.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"out.kfm"}) << "no temporary file is left";

    // A folder that does not exist gives a stream error on writing, while a missing file gives an
    // open error on reading; callers can tell the two apart.
    EXPECT_THROW(WriteComponentFile(Dir.filePath("missing/dir/x.kfm"), *Form), EStreamError);
    EXPECT_THROW(ReadComponentFile(Dir.filePath("absent.kfm"), Again), EFOpenError);
}

// The fixtures of these tests are the seed corpus of the form-file fuzz target: when
// KIV_FUZZ_CORPUS names a folder (fuzz/run.sh sets it), they are written to its
// "formfile" subfolder. Each seed must load.
TEST_F(FormFileTest, SeedCorpusFilesLoad)
{
    const std::vector<std::pair<QString, QByteArray>> Seeds = {
        {"all-kinds", Fixture("AllKinds.kfm")},
        {"inline", "object F: TForm\n  inline Frame1: TTestPanel\n    object Inner: TTestItem\n"
                   "      Link = Inner\n    end\n  end\n  object Outer: TTestItem\n"
                   "    Link = Frame1.Inner\n    Legacy = Old\n  end\nend\n"},
        {"scroll-box", "object F: TForm\n  object S: TScrollBox\n    Align = alClient\n    Color = $00FF00\n"
                       "    object P: TTestPanel\n      object Q: TTestPicky\n      end\n    end\n  end\nend\n"},
    };
    for (const auto& [Name, Bytes] : Seeds) {
        // Names the seed in the output when a check inside the loop fails.
        SCOPED_TRACE(Name.toStdString());
        // An empty message means that the seed loaded without an error.
        EXPECT_EQ(LoadError(Bytes), QString());
        test::WriteFuzzSeed(QStringLiteral("formfile"), Name + QStringLiteral(".kfm"), Bytes);
    }
}

TEST(FormSyntax, ParseFormatParseIsAFixpoint)
{
    // Syntax the component tables do not produce: collections, binary, nested lists,
    // every #code, extreme integers, an index after the class.
    const QString Text = "object A: TX [2]\n"
                         "  Items = <\n"
                         "    item\n"
                         "      Name = 'one'\n"
                         "      Sub = <>\n"
                         "    end\n"
                         "    item\n"
                         "    end>\n"
                         "  Data = {\n"
                         "    0001FEFF}\n"
                         "  Empty = {}\n"
                         "  Nested = (\n"
                         "    1\n"
                         "    (\n"
                         "      'x'\n"
                         "      [])\n"
                         "    ())\n"
                         "  Codes = #0#9#127'a'#65535\n"
                         "  Min = -9223372036854775808\n"
                         "  Max = 9223372036854775807\n"
                         "  Float = -0.0\n"
                         "  Ref = Other.Component\n"
                         "  inherited B: TY\n"
                         "  end\n"
                         "end\n";
    // This stage builds only a syntax tree, so TX and TY need not be registered and
    // Other.Component need not exist.
    const TFormObject Tree = TFormParser::Parse(Text, "syntax.kfm");
    EXPECT_EQ(TFormWriter::Format(Tree), Text);
    // The nine entries run from Items to Ref. The inherited object is not one of them; it goes
    // into the list of children.
    ASSERT_EQ(Tree.Properties.size(), 9u);
    EXPECT_EQ(Tree.Index, 2);
    // The second item has no properties and still counts, and the empty collection inside the
    // first one stays a value of its own.
    EXPECT_EQ(Tree.Properties[0].Value.CollectionItems.size(), 2u);
    EXPECT_EQ(Tree.Properties[1].Value.Bytes, QByteArray::fromHex("0001FEFF"));
    // The string starts with a zero character, so the length of 5 has to be given; without it the
    // conversion would stop at once. The five units are 0, 9, 127, 'a' and 65535.
    EXPECT_EQ(Tree.Properties[4].Value.Text, QString::fromUtf16(u"\u0000\t\u007fa\uffff", 5));
    EXPECT_EQ(Tree.Children.at(0).Kind, foInherited);
}

} // namespace
} // namespace kiv::test
