// Text and variable labels: where their text comes from, one line or wrapped, the
// stretch arithmetic of a wrapped block over several pages, and suppressed repeats.
#include "LabelFixture.h"

#include "kiv/drawing/ZelMemoU.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/values/KivVar.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

class TextLabel : public LabelFixture {
protected:
    /// A wrapped, stretching text label with `Count` lines "L0", "L1" ... of Cell-pixel
    /// lines, border margin 2.
    TKivTextLabel* Block(int Top, int Height, int Count, int Cell = 20)
    {
        auto* Label = Add<TKivTextLabel>(0, Top, 200, Height);
        FixMetrics(*Label, 10, Cell);
        QStringList Lines;
        for (int I = 0; I < Count; ++I)
            Lines << QStringLiteral("L%1").arg(I);
        Label->SetLines(Lines);
        Label->SetWrapText(true);
        EXPECT_TRUE(Label->Stretch());
        Label->StartPrint();
        return Label;
    }
    /// The lines of wrapped text on a page as "y:text": the memo draws each word from
    /// its start point (MoveToEx) character by character at the current position.
    QStringList Rows(int PageNo)
    {
        QStringList Result;
        static const QRegularExpression Start(QStringLiteral("^MoveToEx\\(\\d+, (\\d+)\\)$"));
        static const QRegularExpression Char(QStringLiteral("^TextOut\\(0, 0, \"(.*)\"\\)$"));
        for (const QString& Call : Calls(PageNo)) {
            if (const QRegularExpressionMatch M = Start.match(Call); M.hasMatch()) {
                const QString Row = M.captured(1) + u':';
                if (Result.isEmpty() || !Result.last().startsWith(Row)) // words of one line share it
                    Result << Row;
            }
            else if (const QRegularExpressionMatch M = Char.match(Call); M.hasMatch() && !Result.isEmpty())
                Result.last() += M.captured(1);
        }
        return Result;
    }
};

TEST_F(TextLabel, AStretchingBlockPrintsTheLinesThatFitAndContinuesOnTheNextPage)
{
    // Top 0, Height 30, ten 20-pixel lines, margin 2, 100 pixels left on the page.
    TKivTextLabel* Label = Block(0, 30, 10);
    EXPECT_EQ(Label->SpendHeight(*Page, 100), 84);
    EXPECT_EQ(Label->PrintHeight(*Page, 100, 84), 84);
    EXPECT_EQ(Label->DataRow(), 4);
    EXPECT_FALSE(Label->EndPrint());

    NewPage();
    // The rest, one pixel below the band's top on the next page.
    EXPECT_EQ(Label->SpendHeight(*Page, 300), 6 * 20 + 2 * 2 + 1);
    EXPECT_EQ(Label->PrintHeight(*Page, 300, 125), 6 * 20 + 2 * 2);
    EXPECT_TRUE(Label->EndPrint());
    EXPECT_EQ(Label->SpendHeight(*Page, 300), 0);

    EXPECT_EQ(Rows(1), (QStringList{"2:L0", "22:L1", "42:L2", "62:L3"}));
    EXPECT_EQ(Rows(2), (QStringList{"3:L4", "23:L5", "43:L6", "63:L7", "83:L8", "103:L9"}));
}

TEST_F(TextLabel, TheFirstSliceIsAtLeastTheLabelsHeight)
{
    struct Case {
        int Top, Height, Lines, Space;
        int Spent, Printed;
    };
    const Case Cases[] = {
        {0, 60, 1, 100, 60, 60},   // one line needs 24, the label is 60 high
        {10, 60, 1, 100, 70, 70},  // measured from the band's top
        {10, 60, 1, 50, 70, 70},   // less space than the label: it still takes its height
        {10, 30, 10, 100, 94, 94}, // (100 - 10 - 4) / 20 = 4 lines
    };
    for (const Case& C : Cases) {
        TKivTextLabel* Label = Block(C.Top, C.Height, C.Lines);
        EXPECT_EQ(Label->SpendHeight(*Page, C.Space), C.Spent) << C.Top << " " << C.Height;
        EXPECT_EQ(Label->PrintHeight(*Page, C.Space, C.Spent), C.Printed) << C.Top << " " << C.Height;
        Label->SetParent(nullptr);
    }
}

TEST_F(TextLabel, ALaterSliceWithoutRoomForALineTakesTheRestOfThePage)
{
    TKivTextLabel* Label = Block(0, 30, 3);
    EXPECT_EQ(Label->PrintHeight(*Page, 30, 30), 30); // one line on the first page
    NewPage();
    EXPECT_EQ(Label->SpendHeight(*Page, 15), 2 * 2 + 1);
    EXPECT_EQ(Label->PrintHeight(*Page, 15, 15), 15);
    EXPECT_EQ(Label->DataRow(), 1);
    EXPECT_FALSE(Label->EndPrint());
    NewPage();
    EXPECT_EQ(Label->PrintHeight(*Page, 200, 65), 2 * 20 + 2 * 2);
    EXPECT_TRUE(Label->EndPrint());
    EXPECT_EQ(Rows(2), QStringList());
    EXPECT_EQ(Rows(3), (QStringList{"3:L1", "23:L2"}));
}

TEST_F(TextLabel, ALineTallerThanThePageBodyIsPrintedAloneAtTheTopOfAPage)
{
    // 50-pixel lines on pages with 40 pixels of body: each line gets a page of its own
    // instead of the block asking for new pages for ever.
    TKivTextLabel* Label = Block(0, 30, 3, 50);
    EXPECT_EQ(Label->PrintHeight(*Page, 40, 30), 54); // the first slice takes a line anyway
    int Pages = 1;
    while (!Label->EndPrint() && Pages < 10) {
        NewPage();
        ++Pages;
        const int Spent = Label->SpendHeight(*Page, 40);
        Label->PrintHeight(*Page, 40, Spent);
    }
    EXPECT_TRUE(Label->EndPrint());
    EXPECT_EQ(Pages, 3);
    EXPECT_EQ(Rows(2), QStringList{"3:L1"});
    EXPECT_EQ(Rows(3), QStringList{"3:L2"});
}

TEST_F(TextLabel, AZeroLineHeightCountsAsOnePixel)
{
    TKivTextLabel* Label = Block(0, 30, 3, 0);
    EXPECT_EQ(Label->SpendHeight(*Page, 100), 30);
    EXPECT_EQ(Label->PrintHeight(*Page, 100, 30), 30);
    EXPECT_TRUE(Label->EndPrint());
}

TEST_F(TextLabel, WithoutStretchAWrappedLabelPrintsWhatFitsItsHeightAndEnds)
{
    auto* Label = Add<TKivTextLabel>(0, 10, 200, 50);
    FixMetrics(*Label);
    Label->SetLines({"a", "b", "c", "d"});
    Label->SetWrapText(true);
    Label->SetStretch(false);
    Label->StartPrint();
    EXPECT_EQ(Label->SpendHeight(*Page, 1000), 60);
    EXPECT_EQ(Label->PrintHeight(*Page, 1000, 60), 60);
    EXPECT_TRUE(Label->EndPrint());
    EXPECT_EQ(Rows(1), (QStringList{"12:a", "32:b"})); // (50 - 4) / 20 = 2 lines
}

TEST_F(TextLabel, TextComesFromTheVariableTheCaptionTheLinesThenDisplayText)
{
    TKivExprVar* Value = NewVar(dtypeInteger);
    Value->SetAsInteger(1234);
    auto* Unbound = new TKivDBVar(&Form); // no data source: inactive, no value
    Unbound->SetParent(Page);
    Unbound->Initialize();
    struct Case {
        const char* What;
        TKivVar* Variable;
        QString Caption;
        QStringList Lines;
        QString OneLine;
        QStringList Wrapped;
    };
    const Case Cases[] = {
        {"an active variable", Value, "Cap", {"l1", "l2"}, "1,234", {"1,234"}},
        {"an inactive variable", Unbound, "Cap", {"l1", "l2"}, "Cap", {"Cap"}},
        {"the caption", nullptr, "Cap", {"l1", "l2"}, "Cap", {"Cap"}},
        // Characters outside any code page survive the fixed lines.
        {"the lines", nullptr, "", {"l1", u"\u0436\u20ac"_qs}, "l1", {"l1", u"\u0436\u20ac"_qs}},
        {"nothing", nullptr, "", {}, "", {}},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        auto* Label = Add<TKivvarlabel>(0, 0, 200, 20);
        FixMetrics(*Label);
        Label->DataFormat()->SetDisplayFormat(QStringLiteral("#,##0"));
        Label->SetVariable(C.Variable);
        Label->SetCaption(C.Caption);
        Label->SetLines(C.Lines);
        EXPECT_EQ(Label->DataNow(), C.OneLine);
        Label->SetWrapText(true);
        Label->UpdateMemo();
        EXPECT_EQ(Label->ZelMemo().MemoStrings(), C.Wrapped);
    }
}

TEST_F(TextLabel, AMemoVariablePrintsThroughTheMemoEvenWithoutWrapText)
{
    TKivExprVar* Var = NewVar(dtypeMemo);
    Var->SetAsString(QStringLiteral("first line\r\nsecond line"));
    auto* Label = Add<TKivvarlabel>(0, 0, 200, 60);
    FixMetrics(*Label);
    Label->SetVariable(Var);
    EXPECT_FALSE(Label->WrapText());
    EXPECT_TRUE(Label->IsMemo());
    Label->Print(*Page, 200);
    EXPECT_EQ(Rows(1), QStringList{"2:first line"});
}

TEST_F(TextLabel, UseDisplayTextPrintsTheFieldsOwnTextInsteadOfTheFormattedValue)
{
    auto* Table = new TMemDataSet(&Form);
    Table->AddField(QStringLiteral("amount"), ftFloat);
    Table->AppendRecord({2.5});
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(Table);
    Table->Open();
    auto* Amount = new TKivDBVar(&Form);
    Amount->SetDataSource(Source);
    Amount->SetDataField(QStringLiteral("amount"));
    Amount->SetParent(Page);
    Amount->Initialize();
    Amount->SetUpdateMode(umNeedUpdate);

    auto* Label = Add<TKivvarlabel>(0, 0, 200, 20);
    FixMetrics(*Label);
    Label->SetVariable(Amount);
    Label->DataFormat()->SetDisplayFormat(QStringLiteral("0.00"));
    EXPECT_EQ(Label->DataNow(), "2.50");
    Label->SetUseDisplayText(true);
    Label->Print(*Page, 200);
    Label->SetWrapText(true);
    Label->UpdateMemo();
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("TextOut(2, 18, \"2.5\")")});
    EXPECT_EQ(Label->ZelMemo().MemoStrings(), QStringList{"2.5"});
}

TEST_F(TextLabel, JustificationOverridesTheAlignmentOfWrappedText)
{
    struct Case {
        TKivHorizontalAlign Align;
        bool Justify;
        TZelMemoAlignment Memo;
    };
    const Case Cases[] = {{laLeft, false, maLeft},    {laCenter, false, maCenter}, {laRight, false, maRight},
                          {laLeft, true, maJustify}, {laRight, true, maJustify}};
    auto* Label = Add<TKivTextLabel>(0, 0, 200, 20);
    FixMetrics(*Label);
    for (const Case& C : Cases) {
        Label->SetAlignHorizontal(C.Align);
        Label->SetJustifyMemo(C.Justify);
        Label->UpdateMemo();
        EXPECT_EQ(Label->ZelMemo().MemoAlignment(), C.Memo) << int(C.Align) << C.Justify;
    }
}

TEST_F(TextLabel, SuppressedRepeatsLeaveTheRectangleEmptyButTheFirstRecordAlwaysPrints)
{
    TKivExprVar* Var = NewVar(dtypeString);
    auto* Label = Add<TKivvarlabel>(0, 0, 100, 20);
    Label->SetVariable(Var);
    Label->SetSuppressRepeats(true);
    Label->SetBorderType(btSingle);
    Label->SetShade(spMedium);
    // The first value equals the empty value the variable starts with.
    const QString Values[] = {"", "", "B", "B", "C"};
    for (const QString& Value : Values) {
        Var->UpdateLast();
        Var->SetAsString(Value);
        Label->Print(*Page, 200);
        NewPage();
    }
    Label->StartPass(); // a new pass: its first record prints although it repeats
    Var->UpdateLast();
    Label->Print(*Page, 200);

    const bool Printed[] = {true, false, true, false, true, true};
    for (int I = 0; I < int(std::size(Printed)); ++I) {
        const QStringList Calls = this->Calls(I + 1);
        EXPECT_EQ(Calls.filter(QStringLiteral("FillRect(")).isEmpty(), !Printed[I]) << I;
        EXPECT_EQ(Texts(I + 1).size(), Printed[I] ? 1 : 0) << I;
    }
}

TEST_F(TextLabel, AVariableLabelAnswersForItsVariableAndForgetsItWhenItGoes)
{
    TKivExprVar* Var = NewVar(dtypeString);
    auto* Label = Add<TKivTextLabel>(0, 0, 100, 20);
    Label->SetVariable(Var);
    EXPECT_TRUE(Label->UsesVariable(Var));
    EXPECT_FALSE(Label->UsesVariable(nullptr));
    delete Var;
    EXPECT_EQ(Label->Variable(), nullptr);
}

} // namespace
