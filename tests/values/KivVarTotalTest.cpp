#include "ValuesTestSupport.h"
#include "VarTestPage.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/values/KivVar.h"

using namespace kiv;
using namespace kiv::test;

namespace {

/// A page with a report level, a header level, a group level and a detail level, a
/// one-column table and a total of a database variable over it. A run goes through
/// the records the way the page drives them: the detail level advances per record and
/// a group footer brings the totals to the group's level.
class Totals : public ::testing::Test {
protected:
    Totals()
    {
        Page = new TVarTestPage(&Form);
        Report = NewLevel(Form, *Page);
        Header = NewLevel(Form, *Page, true);
        Group = NewLevel(Form, *Page);
        Detail = NewLevel(Form, *Page);
        Page->NumberLevels();
        Table = new TMemDataSet(&Form);
        Source = new TDataSource(&Form);
        Source->SetDataSet(Table);
    }

    /// The column "v" of `Type` with `Values` (a null QVariant is a null value), the
    /// variable reading it, and its total.
    void Column(TFieldType Type, const QVariantList& Values, bool TotalFirst = false)
    {
        Table->AddField("v", Type);
        for (const QVariant& Value : Values)
            Table->AppendRecord({Value});
        if (TotalFirst)
            Total = NewVar<TKivTotalvar>(Form, *Page, Detail);
        Value = NewVar<TKivDBVar>(Form, *Page, Detail);
        Value->SetDataSource(Source);
        Value->SetDataField("v");
        if (!TotalFirst)
            Total = NewVar<TKivTotalvar>(Form, *Page, Detail);
        Total->SetName("Total");
        Total->SetVariable(Value);
        Page->InitializeVars(TKivVarContainer::vpPlain, true);
        Page->InitializeVars(TKivVarContainer::vpData, true);
    }

    /// Adds every record at the detail level.
    void AddAll()
    {
        for (Table->First(); !Table->Eof(); Table->Next()) {
            Page->UpdateDataLevel(Detail);
            Page->BringTotalsToLevel(Detail);
        }
    }

    /// "sum/count/min/max/average/value" of `Level`.
    QString Figures(TKivLevel* Level)
    {
        QStringList List;
        for (TKivTotalType Type : {ttSum, ttCount, ttMin, ttMax, ttAverage, ttValue})
            List << Total->GetLevelNow(Level, Type).AsString();
        return List.join('/');
    }

    TScopedFormatSettings English{EnglishSettings()};
    TForm Form;
    TVarTestPage* Page;
    TKivLevel* Report;
    TKivLevel* Header;
    TKivLevel* Group;
    TKivLevel* Detail;
    TMemDataSet* Table;
    TDataSource* Source;
    TKivDBVar* Value = nullptr;
    TKivTotalvar* Total = nullptr;
};

TEST_F(Totals, FiguresByKindOfValueAndNullHandling)
{
    const struct {
        TFieldType Type;
        QVariantList Values;
        bool IgnoreNulls;
        QString Report;
    } Cases[] = {
        {ftInteger, {10, QVariant(), 20}, false, "30/3/0/20/10/20"},
        {ftInteger, {10, QVariant(), 20}, true, "30/2/10/20/15/20"},
        // A Boolean adds 1 for True: the sum counts the True records.
        {ftBoolean, {true, false, true, true}, false, "3/4/0/1/0.75/1"},
        // Text adds 0 per record.
        {ftString, {"a", "b"}, false, "0/2/0/0/0/0"},
        {ftFloat, {-1.5, 2.0}, false, "0.5/2/-1.5/2/0.25/2"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(FieldTypeName(Case.Type).toStdString());
        // A new run over a new table.
        Table->Close();
        Table->ClearFields();
        Page->Activated.clear();
        delete Total;
        delete Value;
        Column(Case.Type, Case.Values);
        Total->SetIgnoreNulls(Case.IgnoreNulls);
        EXPECT_EQ(Total->DataType(), dtypeFloat);
        AddAll();
        EXPECT_EQ(Figures(Report), Case.Report);
        // A header level never accumulates.
        EXPECT_EQ(Figures(Header), QStringLiteral("0/0/0/0/0/0"));
    }
}

TEST_F(Totals, CurrencyTotalsAreExactEvenWhenListedBeforeTheirVariable)
{
    // The total comes first on the page; it is still initialised after the database
    // variable, so it sees a currency field and makes currency cells.
    Column(ftCurrency, {0.1, 0.2, 0.0001}, true);
    ASSERT_EQ(Page->VarList().front(), Total);
    EXPECT_TRUE(Total->IsCurrency());
    EXPECT_EQ(Total->DataType(), dtypeCurrency);
    AddAll();
    EXPECT_EQ(Total->GetLevelNow(Report, ttSum).AsCurrency(), Currency::FromDouble(0.3001));
    // 0.3001 / 3 = 0.100033..., rounded to four decimals.
    EXPECT_EQ(Total->GetLevelNow(Report, ttAverage).AsCurrency(), Currency::FromDouble(0.1));
    EXPECT_EQ(Total->GetLevelNow(Report, ttCount).AsString(), QStringLiteral("3"));
}

TEST_F(Totals, AGroupLevelResetsLazilySoItsFooterStillReadsTheFinishedGroup)
{
    Column(ftInteger, {1, 2, 30, 40});
    EXPECT_EQ(Figures(Group), QStringLiteral("0/0/0/0/0/0")); // before any record
    const QStringList Groups = {"A", "A", "B", "B"};
    QStringList Footers;
    Table->First();
    for (int Row = 0; Row < Groups.size(); ++Row, Table->Next()) {
        Page->UpdateDataLevel(Detail);
        Page->BringTotalsToLevel(Detail);
        const bool LastOfGroup = Row + 1 == Groups.size() || Groups[Row + 1] != Groups[Row];
        if (!LastOfGroup)
            continue;
        // The group footer prints, then the page brings the totals to the group level.
        Footers << Figures(Group);
        Page->BringTotalsToLevel(Group);
        EXPECT_TRUE(Total->ResetPending(Group));
        EXPECT_EQ(Total->GetLevelNow(Group, ttSum).AsString(), Footers.last().section('/', 0, 0));
        EXPECT_EQ(Total->GetLevelLast(Group, ttSum).AsString(), Footers.last().section('/', 0, 0));
    }
    EXPECT_EQ(Footers.join(' '), QStringLiteral("3/2/1/2/1.5/2 70/2/30/40/35/40"));
    EXPECT_EQ(Figures(Report), QStringLiteral("73/4/1/40/18.25/40"));

    // ResetMarkedLevel carries the mark out at once; ResetAtlevel resets unmarked.
    Total->ResetMarkedLevel(Group);
    EXPECT_FALSE(Total->ResetPending(Group));
    EXPECT_EQ(Figures(Group), QStringLiteral("0/0/0/0/0/0"));
    Total->ResetAtlevel(Report);
    EXPECT_EQ(Total->GetLevelNow(Report, ttCount).AsString(), QStringLiteral("0"));
}

TEST_F(Totals, SaveAndReverseRestoreTheCellsAndTheMarks)
{
    Column(ftInteger, {5, 7});
    Table->First();
    Page->UpdateDataLevel(Detail);
    Total->ResetLevel(Group);
    Table->Next();
    Page->UpdateDataLevel(Detail); // peek: saves 5 and the mark, adds 7 after the reset
    EXPECT_EQ(Figures(Group), QStringLiteral("7/1/7/7/7/7"));
    Page->ReverseUpdateDataLevel(Detail);
    EXPECT_EQ(Figures(Group), QStringLiteral("5/1/5/5/5/5"));
    EXPECT_TRUE(Total->ResetPending(Group));

    // ResetDataLevel carries out the pending resets without adding anything.
    Page->ResetDataLevel(Detail);
    EXPECT_EQ(Figures(Group), QStringLiteral("0/0/0/0/0/0"));
    EXPECT_EQ(Figures(Report), QStringLiteral("5/1/5/5/5/5"));
}

TEST_F(Totals, ATotalIsReadOnlyPerLevelOfItsOwnPage)
{
    Column(ftInteger, {1});
    const QString Invalid = QStringLiteral("Exception: Invalid access to totalvar: Total");
    EXPECT_EQ(Outcome([&] { Total->AsString(); }), Invalid);
    EXPECT_EQ(Outcome([&] { Total->IsNull(); }), Invalid);
    EXPECT_EQ(Outcome([&] { Total->DataLast(); }), Invalid);

    TVarTestPage Other;
    TKivLevel Foreign;
    Foreign.SetName("Foreign");
    Foreign.SetParent(&Other);
    Detail->SetName("DetailLevel");
    const QString NotOurs =
        QStringLiteral("ERangeError: Level %1 (index %2) is not one of the 4 levels that total variable Total was initialised with");
    EXPECT_EQ(Outcome([&] { Total->Getlevel(&Foreign, ttSum); }), NotOurs.arg("Foreign").arg(0));
    Detail->SetLevel(7);
    EXPECT_EQ(Outcome([&] { Total->ResetLevel(Detail); }), NotOurs.arg("DetailLevel").arg(7));
    EXPECT_EQ(Outcome([&] { Total->UpdateAtlevel(nullptr); }),
              QStringLiteral("ERangeError: Total variable Total was asked for its figures without a level"));
    Foreign.SetParent(nullptr);
}

TEST_F(Totals, ReadingErrorsOfTheTotalledVariableLeaveTheUpdatePending)
{
    Column(ftInteger, {1});
    // A total of a total cannot read it as one value.
    auto* Outer = NewVar<TKivTotalvar>(Form, *Page, Detail);
    Outer->SetVariable(Total);
    Outer->Initialize();
    Outer->SetUpdateMode(umNeedUpdate);
    EXPECT_EQ(Outcome([&] { Outer->GetLevelNow(Report, ttSum); }),
              QStringLiteral("Exception: Invalid access to totalvar: Total"));
    EXPECT_EQ(Outer->UpdateMode(), umNeedUpdate);

    // Without a totalled variable a total adds 0 per record and is inactive.
    Outer->SetVariable(nullptr);
    EXPECT_FALSE(Outer->Active());
    EXPECT_EQ(Outer->GetLevelNow(Report, ttCount).AsString(), QStringLiteral("1"));
    EXPECT_EQ(Outer->GetLevelNow(Report, ttSum).AsString(), QStringLiteral("0"));

    // Removing the totalled variable clears the reference.
    delete Value;
    EXPECT_EQ(Total->Variable(), nullptr);
}

} // namespace
