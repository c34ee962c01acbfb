// Labels in form files: every label class with its stored properties reads back to
// the same text, the stored "AutoSize" extra, fonts sized in report pixels, and the
// messages an author gets for a label's mistakes.
#include "kiv/controls/ControlsRegistration.h"
#include "kiv/controls/KivCtrl.h"
#include "kiv/controls/KivCtrlGraphic.h"
#include "kiv/engine/EngineRegistration.h"
#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/db/DbRegistration.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/values/KivVar.h"
#include "kiv/values/ValueRegistration.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

// The page's Detail refers to a band that is declared further down, so a reference can only be
// settled once the object it names exists. TitleWhen and TitleBefore are handler names, registered
// on the form that reads this. AutoSize stands on three labels, Title, Value and Sum, though only
// the first keeps it.
const char* const FormText = R"(object Form: TForm
  object Report: TKivReport
    PixelsPerInch = 120
    object Page: TKivGrouppage
      Detail = Detail
      object DetailLevel: TKivLevel
      end
      object Amount: TKivExprVar
        DataType = dtypeFloat
        UpdateLevel = DetailLevel
      end
      object Paid: TKivExprVar
        DataType = dtypeBoolean
        UpdateLevel = DetailLevel
      end
      object Total: TKivTotalvar
        Variable = Amount
        UpdateLevel = DetailLevel
      end
      object Detail: TKivBand
        Updatelevel = DetailLevel
        object Title: TKivTextLabel
          Left = 4
          Top = 2
          Width = 120
          Height = 20
          LabelPrintWhen = TitleWhen
          OnBeforePrint = TitleBefore
          Row = 1
          RtfPrint = False
          Transparent = False
          ClipType = ctClip
          AlignVertical = laCenterVert
          AlignHorizontal = laCenter
          BorderType = btSmall
          RotateFont = 45
          Shade = spLight
          BorderMargin = 3
          WrapText = True
          Stretch = False
          WrapHeightPercent = 150
          JustifyMemo = True
          Lines.Strings = (
            'first'
            'second')
          SuppressBlankLines = True
          SuppressWhiteSpace = True
          Color = clYellow
          Font.Height = -16
          Font.Name = 'Liberation Sans'
          ParentFont = False
          Caption = 'Sales'
          AutoSize = True
        end
        object Value: TKivvarlabel
          Left = 130
          Width = 80
          Height = 17
          Align = alRight
          Caption = 'none'
          Variable = Amount
          DataFormat.DisplayFormat = '#,##0.00'
          DataFormat.TextCase = tcUpper
          WrapText = True
          SuppressRepeats = True
          UseDisplayText = True
          AutoSize = True
        end
        object Sum: TKivTotalvarLabel
          Left = 220
          Width = 90
          Height = 17
          TotalVariable = Total
          Level = DetailLevel
          AutoLevel = False
          TotalType = ttAverage
          DataFormat.Digits = 3
          AlignHorizontal = laLeft
          AutoSize = True
        end
        object PaidBox: TKivCheckLabel
          Left = 320
          Width = 12
          Height = 12
          Variable = Paid
          Pen.Color = clRed
          Pen.Width = 2
          CheckStyle = csCheck
          BorderType = btSingle
          ParentColor = False
        end
        object Plain: TKivLabel
          Width = 20
          Height = 10
          OnAfterPrint = TitleBefore
        end
      end
    end
  end
end
)";

// Each test starts with a fresh form, the component classes registered and the two handlers in
// place. Find picks components out of that form; Reread works on a form of its own.
class LabelFormFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The registrations come before the first read, since the reader has to make objects from
        // the class names in the text. SetUp runs before each test, so within one process they are
        // repeated.
        RegisterDbComponents();
        RegisterValueComponents();
        RegisterEngineComponents();
        RegisterControlComponents();
        Handlers(Form);
    }

    // Static and given its form, so that Reread can equip a local form just as SetUp does the
    // member. TitleBefore serves both OnBeforePrint of Title and OnAfterPrint of Plain, which
    // share one event type.
    static void Handlers(TForm& Into)
    {
        Into.RegisterHandler<TKivLabelPrintWhenEvent>("TitleWhen", [](TKivLabel*, bool& Result) { Result = true; });
        Into.RegisterHandler<TKivLabelPrintEvent>("TitleBefore", [](TKivLabel*) {});
    }

    // Reads the text into a new form and writes that form out again, so the result depends on the
    // text alone and not on what a test has put into the member Form.
    static QString Reread(const QString& Text)
    {
        TForm Into;
        Handlers(Into);
        ReadComponentBytes(Text.toUtf8(), QStringLiteral("labels.kfm"), Into);
        return WriteComponentText(Into);
    }

    // A missing component and one of another class both give null, as dynamic_cast passes null
    // through. The failure recorded here does not stop the test, and the null goes back to the
    // caller.
    template <class T>
    T* Find(const char* Name) const
    {
        auto* Component = dynamic_cast<T*>(Form.FindComponent(QLatin1String(Name)));
        EXPECT_NE(Component, nullptr) << Name;
        return Component;
    }

    TForm Form;
};

TEST_F(LabelFormFile, EveryLabelClassReadsItsStoredProperties)
{
    ReadComponentBytes(FormText, QStringLiteral("labels.kfm"), Form);
    auto* Title = Find<TKivTextLabel>("Title");
    auto* Value = Find<TKivvarlabel>("Value");
    auto* Sum = Find<TKivTotalvarLabel>("Sum");
    auto* PaidBox = Find<TKivCheckLabel>("PaidBox");
    auto* Detail = Find<TKivBand>("Detail");
    ASSERT_TRUE(Title && Value && Sum && PaidBox && Detail);
    EXPECT_EQ(Detail->Labels().size(), 5u);

    EXPECT_TRUE(bool(Title->LabelPrintWhen()));
    EXPECT_EQ(Title->Row(), 1);
    EXPECT_FALSE(Title->RtfPrint());
    EXPECT_FALSE(Title->Transparent());
    EXPECT_EQ(Title->ClipType(), ctClip);
    EXPECT_EQ(Title->AlignVertical(), laCenterVert);
    EXPECT_EQ(Title->AlignHorizontal(), laCenter);
    EXPECT_EQ(Title->BorderType(), btSmall);
    EXPECT_EQ(Title->RotateFont(), 45);
    EXPECT_EQ(Title->Shade(), spLight);
    EXPECT_EQ(Title->BorderMargin(), 3);
    // Read from a file, WrapText leaves Stretch as stored.
    EXPECT_TRUE(Title->WrapText());
    EXPECT_FALSE(Title->Stretch());
    EXPECT_EQ(Title->WrapHeightPercent(), 150);
    EXPECT_TRUE(Title->JustifyMemo());
    EXPECT_EQ(Title->Lines(), (QStringList{"first", "second"}));
    EXPECT_TRUE(Title->SuppressBlankLines() && Title->SuppressWhiteSpace());
    EXPECT_EQ(Title->Color(), clYellow);
    EXPECT_TRUE(Title->AutoSize());
    // The label's own font keeps its pixel height at the report's resolution.
    EXPECT_EQ(Title->Font()->PixelsPerInch(), 120);
    EXPECT_EQ(Title->Font()->Height(), -16);

    // Comparing pointers shows that the name Amount was turned into the very variable of this
    // form, not merely accepted as text.
    EXPECT_EQ(Value->Variable(), Find<TKivVar>("Amount"));
    EXPECT_EQ(Value->DataFormat()->DisplayFormat(), "#,##0.00");
    EXPECT_EQ(Value->DataFormat()->TextCase(), tcUpper);
    EXPECT_TRUE(Value->SuppressRepeats() && Value->UseDisplayText());
    EXPECT_EQ(Value->Align(), alRight);
    EXPECT_TRUE(Value->WrapText());
    EXPECT_FALSE(Value->Stretch()); // not stored, so not stretching
    Value->SetWrapText(true);       // outside reading, wrapping also stretches
    EXPECT_TRUE(Value->Stretch());
    EXPECT_FALSE(Value->AutoSize()); // read and dropped: a variable label has no AutoSize

    EXPECT_EQ(Sum->TotalVariable(), Find<TKivTotalvar>("Total"));
    EXPECT_EQ(Sum->Level(), Find<TKivLevel>("DetailLevel"));
    EXPECT_FALSE(Sum->AutoLevel());
    EXPECT_EQ(Sum->TotalType(), ttAverage);
    EXPECT_EQ(Sum->DataFormat()->Digits(), 3);
    EXPECT_EQ(Sum->AlignHorizontal(), laLeft);

    EXPECT_EQ(PaidBox->Variable(), Find<TKivVar>("Paid"));
    EXPECT_EQ(PaidBox->Pen()->Color(), clRed);
    EXPECT_EQ(PaidBox->Pen()->Width(), 2);
    EXPECT_EQ(PaidBox->CheckStyle(), csCheck);
    EXPECT_FALSE(PaidBox->ParentColor());
}

TEST_F(LabelFormFile, WritingReadsBackToTheSameText)
{
    // The first pass turns the hand-written text into the writer's own form, which differs from
    // FormText at least by two lost AutoSize lines. Only from there on must reading and writing
    // change nothing, so the first output is compared with the second.
    const QString Written = Reread(QString::fromUtf8(FormText));
    EXPECT_EQ(Reread(Written), Written);
    // The ten leading spaces pin the depth as well as the value: the labels sit four levels down,
    // at eight spaces, and their properties two further in. The line break at the end rules out a
    // longer value with the same beginning.
    for (const char* Line : {"          Caption = 'Sales'\n", "          AutoSize = True\n",
                             "          DataFormat.DisplayFormat = '#,##0.00'\n", "          TotalType = ttAverage\n",
                             "          AlignHorizontal = laLeft\n", "          CheckStyle = csCheck\n",
                             "          LabelPrintWhen = TitleWhen\n", "          Lines.Strings = (\n"})
        EXPECT_TRUE(Written.contains(QLatin1String(Line))) << Line << "\n" << qPrintable(Written);
    // Only the text label stores AutoSize.
    EXPECT_EQ(Written.count(QLatin1String("AutoSize")), 1) << qPrintable(Written);
}

// DrawIt has to be registered by whoever reads this. The band's height of 80 and Rule2's
// DividerWidth of 2 decide the bounds of Rule2, which stores neither Width nor Height.
const char* const GraphicFormText = R"(object Form: TForm
  object Report: TKivReport
    object Page: TKivGrouppage
      object Code: TKivExprVar
        DataType = dtypeString
      end
      object Band: TKivBand
        Height = 80
        object Rule: TKivLine
          Width = 200
          Height = 4
          Pen.Color = clNavy
          Pen.Width = 3
          AlignVertical = laTop
          LineType = ltDiagonalRight
          Transparent = False
        end
        object Box: TKivShape
          Left = 10
          Width = 40
          Height = 40
          Brush.Color = clSilver
          Pen.Width = 2
          ShapeType = sstRoundSquare
        end
        object Bars: TKivBarCodeLabel
          Left = 60
          Width = 200
          Height = 50
          Variable = Code
          BorderType = btSingle
          Direction = bdVertical
          NarrowWidth = 10
          WideWidth = 25
          BarCodeBrush.Color = clMaroon
          AlignHorizontal = laCenter
          BarCodeType = bctQrCode
          WidthInInches_1000 = True
        end
        object Rule2: TKivVerticalDivider
          Left = 300
          DividerWidth = 2
          DividerColor = clGray
        end
        object Drawn: TKivCustomLabel
          Left = 320
          Width = 30
          Height = 30
          OnDraw = DrawIt
          Shade = spDark
        end
      end
    end
  end
end
)";

TEST_F(LabelFormFile, GraphicLabelsReadAndWriteTheirProperties)
{
    bool Drew = false;
    Form.RegisterHandler<TKivOnDrawEvent>("DrawIt", [&](TKivLabel*, TZelCanvas&, const TRect&) { Drew = true; });
    ReadComponentBytes(GraphicFormText, QStringLiteral("graphics.kfm"), Form);
    auto* Rule = Find<TKivLine>("Rule");
    auto* Box = Find<TKivShape>("Box");
    auto* Bars = Find<TKivBarCodeLabel>("Bars");
    auto* Rule2 = Find<TKivVerticalDivider>("Rule2");
    auto* Drawn = Find<TKivCustomLabel>("Drawn");
    ASSERT_TRUE(Rule && Box && Bars && Rule2 && Drawn);
    EXPECT_EQ(Rule->Pen()->Color(), clNavy);
    EXPECT_EQ(Rule->Pen()->Width(), 3);
    EXPECT_EQ(Rule->AlignVertical(), laTop);
    EXPECT_EQ(Rule->LineType(), ltDiagonalRight);
    EXPECT_FALSE(Rule->Transparent());
    EXPECT_EQ(Box->Brush()->Color(), clSilver);
    EXPECT_EQ(Box->ShapeType(), sstRoundSquare);
    EXPECT_EQ(Bars->Variable(), Find<TKivVar>("Code"));
    EXPECT_EQ(Bars->Direction(), bdVertical);
    EXPECT_EQ(Bars->NarrowWidth(), 10);
    EXPECT_EQ(Bars->WideWidth(), 25);
    EXPECT_EQ(Bars->BarCodeBrush()->Color(), clMaroon);
    // The text stores only the colour, so solid is the style this brush has without being told.
    EXPECT_EQ(Bars->BarCodeBrush()->Style(), bsSolid);
    EXPECT_EQ(Bars->BarCodeType(), bctQrCode);
    EXPECT_TRUE(Bars->WidthInInches_1000());
    // The divider's bounds follow its width and its band.
    EXPECT_EQ(Rule2->Left(), 300);
    // One more than DividerWidth, 2 + 1 = 3; the height is one less than the band's, 80 - 1 = 79.
    EXPECT_EQ(Rule2->Width(), 3);
    EXPECT_EQ(Rule2->Height(), 79);
    EXPECT_EQ(Rule2->DividerColor(), clGray);
    EXPECT_EQ(Drawn->Shade(), spDark);
    ASSERT_TRUE(bool(Drawn->OnDraw()));
    TZelOutput Output;
    // The handler takes a canvas, and this output is here only to supply one, with a document
    // begun before it is asked for. The lambda ignores it and just sets Drew.
    Output.SetDestination(zdNoWhere);
    Output.BeginDoc();
    Drawn->OnDraw()(Drawn, Output.ZelCanvas(), TRect{});
    EXPECT_TRUE(Drew);

    const QString Written = WriteComponentText(Form);
    for (const char* Line : {"          LineType = ltDiagonalRight\n", "          ShapeType = sstRoundSquare\n",
                             "          BarCodeType = bctQrCode\n", "          BarCodeBrush.Color = clMaroon\n",
                             "          DividerColor = clGray\n", "          OnDraw = DrawIt\n"})
        EXPECT_TRUE(Written.contains(QLatin1String(Line))) << Line << "\n" << qPrintable(Written);
    // Handlers are registered form by form, so the second form needs its own DrawIt. An empty one
    // will do, as only its name is written.
    TForm Again;
    Again.RegisterHandler<TKivOnDrawEvent>("DrawIt", [](TKivLabel*, TZelCanvas&, const TRect&) {});
    ReadComponentBytes(Written.toUtf8(), QStringLiteral("again.kfm"), Again);
    EXPECT_EQ(WriteComponentText(Again), Written);
}

TEST_F(LabelFormFile, AFreshLabelWritesNoDefaults)
{
    // The report, band and labels are all constructed with the form, which makes them part of what
    // WriteComponentText writes for it.
    auto* Report = new TKivReport(&Form);
    Report->SetName("Report");
    TKivGrouppage* Page = Report->ToolAddPage();
    auto* Band = new TKivBand(&Form);
    Band->SetName("Band");
    Band->SetParent(Page);
    const char* Names[] = {"Text", "Var", "Sum", "Check"};
    TKivLabel* Labels[] = {new TKivTextLabel(&Form), new TKivvarlabel(&Form), new TKivTotalvarLabel(&Form),
                           new TKivCheckLabel(&Form)};
    for (int I = 0; I < 4; ++I) {
        Labels[I]->SetName(QLatin1String(Names[I]));
        Labels[I]->SetParent(Band);
    }
    const QString Written = WriteComponentText(Form);
    for (const char* Name : Names) {
        // The colon closes the name, so that only an object of exactly this name is found.
        const qsizetype Start = Written.indexOf(QStringLiteral("object %1:").arg(QLatin1String(Name)));
        ASSERT_GE(Start, 0) << Name;
        // The block runs from the object line to the first "end" after it. These labels have no
        // children, so that "end" is their own; a nested object would cut the block short. Each
        // stored property is a line with one equals sign, so a count of four means Left, Top,
        // Width and Height.
        const QString Block = Written.mid(Start, Written.indexOf(QLatin1String("end"), Start) - Start);
        // Only the bounds, which are always stored.
        EXPECT_EQ(Block.count(u'='), 4) << qPrintable(Block);
    }
    EXPECT_EQ(Reread(Written), Written);
}

} // namespace

namespace {

/// A form with one report whose page holds a band; `OnBand` and `OnPage` are lines
/// of objects placed on the band and directly on the page.
QByteArray AuthorsForm(const char* OnBand, const char* OnPage = "")
{
    return QStringLiteral("object Form: TForm\n"
                          "  object Report: TKivReport\n"
                          "    Prompt = False\n"
                          "    object Page: TKivGrouppage\n"
                          "      DataRange = drSingleRecord\n"
                          "      object Detail: TKivBand\n"
                          "%1"
                          "      end\n"
                          "%2"
                          "    end\n"
                          "  end\n"
                          "end\n")
        .arg(QLatin1String(OnBand), QLatin1String(OnPage))
        .toUtf8();
}

} // namespace

TEST_F(LabelFormFile, AnAuthorsMistakesAreNamedWithWhatWouldBeRight)
{
    // Each case expects the whole message, position included. In the first, ten spaces put
    // BorderType in column 11; its ten letters, a space, the equals sign and another space put the
    // value in column 24, hence 8:24. A wrong property name is reported where it starts, 8:11, and
    // a misplaced object at the word "object", 8:7.
    const struct {
        QByteArray Text;
        const char* Says;
    } Cases[] = {
        {AuthorsForm("        object Title: TKivTextLabel\n"
                     "          BorderType = btOverLine\n"
                     "        end\n"),
         "labels.kfm:8:24: btOverLine is not a value of TKivBorderType; its values are btNone, btSingle, "
         "btUnderLine, btSmall"},
        {AuthorsForm("        object Title: TKivTextLabel\n"
                     "          Captoin = 'Sales'\n"
                     "        end\n"),
         "labels.kfm:8:11: TKivTextLabel has no property Captoin; did you mean Caption?"},
        {AuthorsForm("", "      object Loose: TKivTextLabel\n"
                         "      end\n"),
         "labels.kfm:8:7: Loose: labels belong on bands, not on Page (TKivGrouppage)"},
    };
    for (const auto& Case : Cases) {
        // Each case gets a new form, so nothing left over from a read that broke off can affect
        // the next one.
        TForm Into;
        try {
            ReadComponentBytes(Case.Text, QStringLiteral("labels.kfm"), Into);
            ADD_FAILURE() << "read without an error: " << Case.Says;
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), QString::fromUtf8(Case.Says)) << E.Message().toStdString();
        }
    }
}

TEST_F(LabelFormFile, ATotalLabelWithoutATotalVariableStopsTheRunAtItsStart)
{
    // GrandTotal names no TotalVariable, and reading accepts that; the mistake is reported only by
    // Run.
    ReadComponentBytes(AuthorsForm("        object GrandTotal: TKivTotalvarLabel\n"
                                   "        end\n"),
                       QStringLiteral("labels.kfm"), Form);
    int Delivered = 0;
    // The receiver outlives this test, so the previous one is kept and put back at the end. The
    // lambda counts into a local by reference and must not stay installed once the test has
    // returned.
    const TPreviewReceiver Previous =
        SetPreviewReceiver([&](std::unique_ptr<TZelZelFile>) { ++Delivered; });
    try {
        Find<TKivReport>("Report")->Run();
        ADD_FAILURE() << "a report printing \"Fill in variable.\" was made";
    } catch (const EInvalidOperation& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("The total label GrandTotal has no TotalVariable: set it to the total variable it prints"));
    }
    SetPreviewReceiver(Previous);
    // The error has to come before any page file reaches the preview, not after a finished run.
    EXPECT_EQ(Delivered, 0);
}
