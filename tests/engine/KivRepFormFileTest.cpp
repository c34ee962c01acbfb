/*
 * Reads form text into component trees, checks the stored values, and writes trees back to text to
 * see that a second pass changes nothing. SetUp registers the component classes that the reader
 * creates by name; Handlers gives a form the event handlers its text refers to and is called
 * before the read. FormText is the full sample shared by the reading and round-trip tests, while
 * the others use small texts or build a tree in code. The last two tests feed values or nesting
 * that must be refused and expect an EReadError whose message starts with file and line.
 */
#include "kiv/engine/EngineRegistration.h"
#include "kiv/engine/KivRep.h"

#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/DbRegistration.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/ValueRegistration.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

// A report with a page, every band class, a group and a page setup; the legacy
// "DataSet" values are read and dropped, "SAlign" and "Version" are read without case.
const char* const FormText = R"(object Form: TForm
  object Report: TKivReport
    Minimized = False
    Prompt = False
    AutoRun = False
    OnBeforePrint = ReportBeforePrint
    SuppressStatus = True
    PixelsPerInch = 120
    STop = 1
    SLeft = 2
    SWidth = 300
    SHeight = 200
    MTop = 3
    MLeft = 4
    SAlign = ALCLIENT
    Version = VZEL1_0
    object Page: TKivGrouppage
      TwoPass = True
      ClipLabels = True
      PageSetup.Size = psA4
      PageSetup.Copies = 2
      PageSetup.Destination = destFile
      PageSetup.PreviewSettings.Zoom = zz200
      BorderType = btSingle
      OutputType = otRichText
      ZelFileName = 'out.zel'
      Description = 'Sales by customer'
      CloseDataSet = True
      DataRange = drSingleRecord
      OmitLastPgFt = True
      Head = Head
      Detail = Detail
      Foot = Foot
      PageHead = PageHead
      PageFoot = PageFoot
      DataSource = Source
      CloseDataSources = False
      NoDataQuit = True
      NoRecordCount = True
      GroupPageBreaks = True
      Order = 1
      DataSet = OldTable
      NoDsgList = (
        'Form.Source'
        'Form.Other')
      object DetailLevel: TKivLevel
      end
      object Customer: TKivExprVar
      end
      object Head: TKivBand
        Height = 5
        BandName = 'Report Header'
        Visible = False
      end
      object PageHead: TKivBand
        Height = 20
      end
      object Detail: TKivBand
        Height = 20
        Font.Height = -16
        ParentFont = False
        Updatelevel = DetailLevel
        Stretch = True
        NewPage = True
        NewPageRepeat = True
        BorderType = btUnderLine
        ReserveSpace.Band = PageFoot
        ReserveSpace.BandCount = 2
        ReserveSpace.Space = 7
        KeepTogether = True
        Columns = 3
        ColumnOrder = coDownThenAcross
        Shade = spMedium
        OnPrintWhen = DetailPrintWhen
      end
      object PageFoot: TKivBand
        Height = 20
      end
      object Foot: TKivBand
        Height = 20
      end
      object GroupHeader: TKivBand
        Height = 20
      end
      object GroupFooter: TKivBand
        Height = 20
      end
      object Above: TKivSubBand
        Band = Detail
        Order = 1
        Above = True
      end
      object Stamp: TKivOverlayBand
        First = False
        Order = 2
        TopOffset = 10
        LeftOffset = 20
        UseMargins = False
      end
      object Lines: TKivSubDataBand
        Band = Detail
        CloseDataSet = True
        DataRange = drSingleRecord
        DataSource = Source
        DataSet = OldLines
      end
      object LinesHead: TKivDataHeadBand
        Band = Lines
      end
      object LinesFoot: TKivDataFootBand
        Band = Lines
      end
      object Guide: TKivDataSourceGuide
        CreateVariables = False
        UpdateLevel = DetailLevel
        DataSource = Source
      end
      object Group: TKivGroup
        Header = GroupHeader
        Footer = GroupFooter
        Variable = Customer
        KeepWithFirstDetail = True
        RestartPageNumbers = True
        KeepTogether = True
        Level = 1
      end
    end
  end
  object Source: TDataSource
  end
end
)";

// Shared base of the form file tests. It holds no form of its own: a test makes its own TForm, so
// nothing read in one test can show up in another.
class EngineFormFile : public ::testing::Test {
protected:
    // Runs before each test, so the registrations repeat when several tests share a process.
    void SetUp() override
    {
        RegisterDbComponents();
        RegisterValueComponents();
        RegisterEngineComponents();
    }

    // The names must match the text exactly as written there, and the event type given must be
    // that of the property: a report event for OnBeforePrint, a print-when event for OnPrintWhen.
    static void Handlers(TForm& Form)
    {
        Form.RegisterHandler<TKivReportPrintEvent>("ReportBeforePrint", [](TKivReport*) {});
        Form.RegisterHandler<TKivPrintWhenEvent>("DetailPrintWhen", [](TKivBand*, bool& Result) { Result = true; });
    }

    // One full pass from text to tree to text. The form is new on each call, so the result depends
    // on the given text alone and two calls can be compared.
    static QString Reread(const QString& Text)
    {
        TForm Form;
        Handlers(Form);
        ReadComponentBytes(Text.toUtf8(), QStringLiteral("report.kfm"), Form);
        return WriteComponentText(Form);
    }

    // Gives null, after recording a failure, when the name is missing or belongs to another class.
    // It uses EXPECT because the ASSERT macros cannot be used in a function that returns a value;
    // callers that go on to use the pointer have to check it themselves.
    template <class T>
    static T* Find(const TForm& Form, const char* Name)
    {
        auto* Component = dynamic_cast<T*>(Form.FindComponent(QLatin1String(Name)));
        EXPECT_NE(Component, nullptr) << Name;
        return Component;
    }
};

TEST_F(EngineFormFile, ReadsEveryStoredValueIntoTheTree)
{
    TForm Form;
    Handlers(Form);
    ReadComponentBytes(FormText, QStringLiteral("report.kfm"), Form);
    auto* Report = Find<TKivReport>(Form, "Report");
    auto* Page = Find<TKivGrouppage>(Form, "Page");
    auto* Detail = Find<TKivBand>(Form, "Detail");
    auto* Lines = Find<TKivSubDataBand>(Form, "Lines");
    auto* Group = Find<TKivGroup>(Form, "Group");
    // A null here ends the test before the pointers are used below.
    ASSERT_TRUE(Report && Page && Detail && Lines && Group);

    EXPECT_FALSE(Report->Prompt());
    EXPECT_TRUE(Report->SuppressStatus());
    EXPECT_TRUE(bool(Report->OnBeforePrint()));
    EXPECT_EQ(Report->PixelsPerInch(), 120);
    // Compared as one list so that a mismatch prints the six numbers together, in the order they
    // have in the text.
    EXPECT_EQ((std::vector<int>{Report->STop(), Report->SLeft(), Report->SWidth(), Report->SHeight(),
                                Report->MTop(), Report->MLeft()}),
              (std::vector<int>{1, 2, 300, 200, 3, 4}));
    EXPECT_EQ(Report->SAlign(), alClient);
    EXPECT_FALSE(Report->Visible());
    // No line of the text lists the pages; Page gets into this list by being nested in Report.
    EXPECT_EQ(Report->Pages(), std::vector<TKivPage*>{Page});

    EXPECT_EQ(Page->Report(), Report);
    // The text sets the resolution on the report alone, and the page takes it from there.
    EXPECT_EQ(Page->PixelsPerInch(), 120);
    EXPECT_TRUE(Page->TwoPass());
    EXPECT_EQ(Page->PageSetup()->Size(), psA4);
    EXPECT_EQ(Page->PageSetup()->Copies(), 2);
    // A dotted name is followed through two nested objects here, PageSetup and then
    // PreviewSettings.
    EXPECT_EQ(Page->PageSetup()->PreviewSettings()->Zoom(), zz200);
    EXPECT_EQ(Page->OutputType(), otRichText);
    EXPECT_EQ(Page->DataRange(), drSingleRecord);
    // Source stands after Report in the text, so this reference names an object that does not
    // exist yet when its line is read. It has to be resolved once the object is there.
    EXPECT_EQ(Page->DataSource(), Find<TDataSource>(Form, "Source"));
    EXPECT_EQ(Page->Order(), 1);
    EXPECT_EQ(Page->NoDsgList(), (QStringList{"Form.Source", "Form.Other"}));
    EXPECT_EQ(Page->Detail(), Detail);
    // Seven plain bands, counting the two of the group, plus Above, Stamp, Lines, LinesHead and
    // LinesFoot make 12. The special kinds are in this list as well as in their own lists.
    EXPECT_EQ(Page->Bands().size(), 12u);
    EXPECT_EQ(Page->SubBands().size(), 1u);
    EXPECT_EQ(Page->OverLayBands().size(), 1u);
    EXPECT_EQ(Page->SubDataBands(), std::vector<TKivSubDataBand*>{Lines});
    auto* Guide = Find<TKivDataSourceGuide>(Form, "Guide");
    ASSERT_TRUE(Guide);
    EXPECT_EQ(Page->DataSourceList(), std::vector<TKivDSGuide*>{Guide});
    EXPECT_FALSE(Guide->CreateVariables());
    EXPECT_EQ(Guide->UpdateLevel(), Find<TKivLevel>(Form, "DetailLevel"));
    EXPECT_EQ(Guide->DataSource(), Find<TDataSource>(Form, "Source"));
    EXPECT_TRUE(Group->KeepWithFirstDetail());
    EXPECT_TRUE(Group->RestartPageNumbers());
    EXPECT_TRUE(Group->KeepTogether());
    EXPECT_EQ(Detail->Columns(), 3);
    EXPECT_EQ(Detail->ColumnOrder(), coDownThenAcross);
    EXPECT_EQ(Page->DataHFBands().size(), 2u);
    EXPECT_EQ(Page->Groups(), std::vector<TKivGroup*>{Group});
    EXPECT_EQ(Page->Levels().size(), 1u);
    EXPECT_EQ(Page->VarList().size(), 1u);
    // The level of the detail band comes from its Updatelevel property, not from its place in the
    // tree.
    EXPECT_EQ(Page->BandLevel(lbDetail), Find<TKivLevel>(Form, "DetailLevel"));

    // A band's own font keeps its pixel height at the report's resolution.
    EXPECT_EQ(Detail->Font()->PixelsPerInch(), 120);
    EXPECT_EQ(Detail->Font()->Height(), -16);
    // PageHead stores no font, so it shows the page's. Detail differs because its text sets
    // ParentFont to False along with a height.
    EXPECT_EQ(Page->PageHead()->Font()->Height(), Page->Font()->Height());
    EXPECT_TRUE(Detail->Stretch());
    EXPECT_EQ(Detail->Shade(), spMedium);
    EXPECT_EQ(Detail->ReserveSpace()->Band(), Page->PageFoot());
    // Twice the height of PageFoot, which is 20, plus the extra space of 7 gives 47.
    EXPECT_EQ(Detail->ReserveSpace()->Reserve(), 2 * 20 + 7);
    EXPECT_TRUE(bool(Detail->OnPrintWhen()));
    EXPECT_EQ(Lines->Band(), Detail);
    EXPECT_EQ(Lines->MainBand(), Detail);
    // LinesFoot hangs on Lines, which hangs on Detail, so MainBand has to follow two attachments,
    // where Lines above needs one.
    EXPECT_EQ(Find<TKivDataFootBand>(Form, "LinesFoot")->MainBand(), Detail);

    // Level is read without renaming the group.
    EXPECT_EQ(Group->Level(), 1);
    EXPECT_EQ(Group->GroupName(), "");
    EXPECT_EQ(Group->Variable(), Find<TKivVar>(Form, "Customer"));
}

TEST_F(EngineFormFile, WritingReadsBackToTheSameTextWithTheExtrasUnderTheirNames)
{
    // The first pass brings the sample into its written form, for example ALCLIENT becomes
    // alClient and the old DataSet lines go. That is why the second pass is compared with Written
    // and not with FormText.
    const QString Written = Reread(QString::fromUtf8(FormText));
    EXPECT_EQ(Reread(Written), Written);
    // The line end in each string closes the value, so that "STop = 1" cannot be satisfied by a
    // value such as 10. The leading spaces are a minimum, as a deeper line contains them too.
    for (const char* Line :
         {"    PixelsPerInch = 120\n", "    SAlign = alClient\n", "    Version = vZel1_0\n", "    STop = 1\n",
          "    MLeft = 4\n", "      Order = 1\n", "        Level = 1\n", "      NoDsgList = (\n",
          "        ReserveSpace.Band = PageFoot\n", "        Shade = spMedium\n", "        Above = True\n",
          "        OnPrintWhen = DetailPrintWhen\n", "    OnBeforePrint = ReportBeforePrint\n"})
        EXPECT_TRUE(Written.contains(QLatin1String(Line))) << Line << "\n" << qPrintable(Written);
    // The space in front matters: CloseDataSet is still written and ends in the same word, but it
    // has no space before "DataSet".
    EXPECT_FALSE(Written.contains(QLatin1String(" DataSet = "))) << qPrintable(Written);
}

// Builds the tree in code and sets only names and parents, so what the text shows comes from the
// defaults and from the rules about which of them are stored.
TEST_F(EngineFormFile, DefaultsOfAFreshDefinitionAreWrittenAsTheyMustBeStored)
{
    TForm Form;
    auto* Report = new TKivReport(&Form);
    Report->SetName("Report");
    TKivGrouppage* Page = Report->ToolAddPage();
    auto* Detail = new TKivBand(&Form);
    Detail->SetName("Detail");
    Detail->SetParent(Page);
    auto* Group = new TKivGroup(&Form);
    Group->SetName("Group");
    Group->SetParent(Page);
    const QString Written = WriteComponentText(Form);
    // Always stored: the report's Booleans and extras, the group's level, the page's
    // order, and a band's ParentColor (whose declared default is False).
    for (const char* Line : {"    Minimized = False\n", "    Prompt = True\n", "    AutoRun = False\n",
                             "    SuppressStatus = False\n", "    SWidth = 800\n", "    SAlign = alNone\n",
                             "      Order = 1\n", "        Level = 0\n", "        ParentColor = True\n",
                             "      CloseDataSet = False\n", "      OmitLastPgFt = False\n"})
        EXPECT_TRUE(Written.contains(QLatin1String(Line))) << Line << "\n" << qPrintable(Written);
    // Left out: defaults and an empty NoDsgList.
    for (const char* Text : {"NoDsgList", "TwoPass", "NewPage", "GroupPageBreaks", "CloseDataSources"})
        EXPECT_FALSE(Written.contains(QLatin1String(Text))) << Text << "\n" << qPrintable(Written);
    // Values left out must come back as the same defaults, or the second text would differ from
    // the first.
    EXPECT_EQ(Reread(Written), Written);
}

// Unknown names are passed over without an error: the read must not throw, and the report keeps
// the values it had when it was created.
TEST_F(EngineFormFile, AnUnknownAlignmentOrVersionLeavesTheValueAsItWas)
{
    const char* const Text = R"(object Form: TForm
  object Report: TKivReport
    SAlign = alSideways
    Version = vZel9_9
  end
end
)";
    TForm Form;
    ReadComponentBytes(Text, QStringLiteral("unknown.kfm"), Form);
    auto* Report = Find<TKivReport>(Form, "Report");
    ASSERT_NE(Report, nullptr);
    EXPECT_EQ(Report->SAlign(), alNone);
    EXPECT_EQ(Report->Version(), vZEL1_0);
}

// Positions, sizes, lengths and the resolution that the layout adds and multiplies are
// bound to what a page holds; a value outside is an error naming the property, the
// value, the range and the place, and the extremes themselves are read.
TEST_F(EngineFormFile, GeometryBeyondWhatAPageHoldsIsRefusedWithItsPlace)
{
    // The smallest tree with a report, a page, a band and an overlay. The position in this list,
    // from 0, is the number that a case uses to choose its object.
    const QStringList Lines = {
        "object Form: TForm",
        "  object Report: TKivReport",
        "    object Page: TKivGrouppage",
        "      object Detail: TKivBand",
        "      end",
        "      object Stamp: TKivOverlayBand",
        "      end",
        "    end",
        "  end",
        "end",
    };
    // The text with Property set on the object whose declaration is line Object (from 0).
    const auto With = [&](int Object, const char* Property) {
        // Works on a copy, so each case starts from the plain tree.
        QStringList Text = Lines;
        Text.insert(Object + 1, QString(Lines[Object].indexOf(u'o') + 2, u' ') + QLatin1String(Property));
        return Text.join(u'\n') + u'\n';
    };
    // One property line to try on one object, with the part of the message that must appear if it
    // is refused.
    struct Case {
        int Object;
        const char* Property;
        const char* Message; // empty: read without an error
    };
    // Messages name only the last part of a dotted property, so PageSetup.Width is reported as
    // Width. The last four cases sit exactly on a limit and must be read; Left = -32768 passes
    // where -32769 fails.
    const Case Cases[] = {
        {3, "Height = 2147483647", "Height = 2147483647 is outside the allowed range -32768 .. 32767"},
        {3, "Left = -32769", "Left = -32769 is outside the allowed range -32768 .. 32767"},
        {3, "Font.Size = 99999", "Size = 99999 is outside"},
        {3, "ReserveSpace.BandCount = 2147483647", "BandCount = 2147483647 is outside"},
        {5, "TopOffset = 40000", "TopOffset = 40000 is outside"},
        {1, "PixelsPerInch = 0", "PixelsPerInch = 0 is outside the allowed range 1 .. 32767"},
        {1, "PixelsPerInch = 2147483647", "PixelsPerInch = 2147483647 is outside"},
        {2, "PageSetup.Width = 1e300", "Width = 1e+300 is outside the allowed range 0 .. 5080"},
        {2, "PageSetup.LeftMargin = -6000.5", "LeftMargin = -6000.5 is outside the allowed range -5080 .. 5080"},
        {3, "Height = 32767", ""},
        {3, "Left = -32768", ""},
        {1, "PixelsPerInch = 32767", ""},
        {2, "PageSetup.TopMargin = 5080", ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Property);
        TForm Form;
        try {
            ReadComponentBytes(With(C.Object, C.Property).toUtf8(), QStringLiteral("bounds.kfm"), Form);
            // Reached only if nothing was thrown, so a case that expects a message fails here.
            EXPECT_EQ(*C.Message, '\0') << "read";
        } catch (const EReadError& Error) {
            const QString Place = QStringLiteral("bounds.kfm:%1:").arg(C.Object + 2);
            EXPECT_TRUE(Error.Message().startsWith(Place)) << qPrintable(Error.Message());
            // The test for an empty message is needed, since every string contains the empty one;
            // without it, an unexpected error on a limit value would pass.
            EXPECT_TRUE(*C.Message && Error.Message().contains(QLatin1String(C.Message))) << qPrintable(Error.Message());
        }
    }
}

TEST_F(EngineFormFile, AnAttachedBandOnAPlainPageIsRefusedWithItsPlace)
{
    const char* const Text = R"(object Form: TForm
  object Page: TKivPage
    object Sub: TKivSubBand
    end
  end
end
)";
    TForm Form;
    try {
        ReadComponentBytes(Text, QStringLiteral("plain.kfm"), Form);
        FAIL() << "read";
    } catch (const EReadError& Error) {
        EXPECT_TRUE(Error.Message().startsWith("plain.kfm:3:")) << qPrintable(Error.Message());
    }
    // A failed read leaves nothing behind in the form, not even Page, which is declared before the
    // line that failed.
    EXPECT_EQ(Form.ComponentCount(), 0);
}

} // namespace
