#include "ValuesTestSupport.h"
#include "VarTestPage.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/values/KivVar.h"

#include <QDate>

using namespace kiv;
using namespace kiv::test;

namespace {

// The text a cell of unknown type gives. Tests compare against it to tell a variable that found no
// usable type from one that holds an empty value.
const QString UnknownText = QStringLiteral("Unknown type, check to see if field exists.");

/// A page with a report-header, a page-header and a detail level on a form.
class VarPage : public ::testing::Test {
protected:
    VarPage()
    {
        Page = new TVarTestPage(&Form);
        ReportHeader = NewLevel(Form, *Page, true);
        PageHeader = NewLevel(Form, *Page, true);
        Detail = NewLevel(Form, *Page);
        Page->SetReportHeaderLevel(ReportHeader);
        Page->SetPageHeaderLevel(PageHeader);
        Page->SetDetailLevel(Detail);
        // Numbering comes after all three levels are on the page, so that each of them is covered.
        Page->NumberLevels();
    }

    /// Starts a run: the plain variables, then (the data started) the data variables.
    void StartRun()
    {
        Page->InitializeVars(TKivVarContainer::vpPlain, true);
        Page->InitializeVars(TKivVarContainer::vpData, true);
    }

    // Declared before Form, so these settings are in force while the form is built and are
    // restored only after it is destroyed. Expected texts such as 01/03/2024 depend on them.
    TScopedFormatSettings English{EnglishSettings()};
    TForm Form;
    TVarTestPage* Page;
    TKivLevel* ReportHeader;
    TKivLevel* PageHeader;
    TKivLevel* Detail;
};

TEST_F(VarPage, ParentingKeepsThePageListsInStepAndRefusesOtherParents)
{
    auto* Var = NewVar<TKivExprVar>(Form, *Page, Detail);
    auto* Total = NewVar<TKivTotalvar>(Form, *Page, Detail);
    Var->SetParent(Page); // again: no second entry
    // The lists keep the order of parenting, and a total stands in both: in VarList with the other
    // variables and in TotalVars by itself.
    EXPECT_EQ(Page->VarList(), (std::vector<TKivVar*>{Var, Total}));
    EXPECT_EQ(Page->TotalVars(), (std::vector<TKivTotalvar*>{Total}));
    EXPECT_EQ(Page->Levels(), (std::vector<TKivLevel*>{ReportHeader, PageHeader, Detail}));
    EXPECT_EQ(Var->Page(), Page);
    EXPECT_FALSE(Var->Visible());

    // A container that is no page refuses both, silently, and nothing moves.
    TWinControl Other;
    // The refusal is an EAbort, and it has to come before any list changes: the checks below find
    // parent, control count and variable list as they were.
    EXPECT_THROW(Var->SetParent(&Other), EAbort);
    EXPECT_THROW(Detail->SetParent(&Other), EAbort);
    EXPECT_EQ(Var->Parent(), Page);
    EXPECT_EQ(Detail->Parent(), Page);
    EXPECT_EQ(Other.ControlCount(), 0);
    EXPECT_EQ(Page->VarList().size(), 2u);

    // Moving to another page, out of any, and going away all keep the lists right.
    TVarTestPage Second;
    Var->SetParent(&Second);
    EXPECT_EQ(Page->VarList(), (std::vector<TKivVar*>{Total}));
    EXPECT_EQ(Second.VarList(), (std::vector<TKivVar*>{Var}));
    // Takes Var off Second while that page still exists; Second is a local and ends with the test,
    // whereas Var was created for Form.
    Var->SetParent(nullptr);
    EXPECT_TRUE(Second.VarList().empty());
    delete Total;
    EXPECT_TRUE(Page->VarList().empty());
    EXPECT_TRUE(Page->TotalVars().empty());

    // A deleted level is dropped by its page and by the variables that named it.
    auto* Kept = NewVar<TKivExprVar>(Form, *Page, Detail);
    delete Detail;
    // The fixture's pointer would otherwise dangle after the delete.
    Detail = nullptr;
    EXPECT_EQ(Kept->UpdateLevel(), nullptr);
    EXPECT_EQ(Page->Levels().size(), 2u);
}

// These variables have no page and were never initialised, yet reading them must not fail. The
// counter and the clock already have a typed cell, hence 0 and an empty text, while the expression
// and database variables still have a cell of unknown type.
TEST_F(VarPage, EveryKindHasCellsBeforeItIsInitialised)
{
    TKivExprVar Expr;
    TKivDBVar Db;
    TKivPageVar Counter;
    TKivDateTimeVar Clock;
    EXPECT_EQ(Expr.AsString(), UnknownText);
    EXPECT_EQ(Db.AsString(), UnknownText);
    EXPECT_EQ(Counter.AsInteger(), 0);
    EXPECT_EQ(Clock.AsString(), QString());
    EXPECT_FALSE(Db.Initialized());
    EXPECT_EQ(Db.DataLast().AsString(), UnknownText);
}

TEST_F(VarPage, PageCounterCountsItsLevelAndStartsAgainAfterARun)
{
    auto* Number = NewVar<TKivPageVar>(Form, *Page, PageHeader);
    StartRun();
    QStringList Pages;
    // Each pass updates both levels, but the counter moves only with the page header it belongs
    // to: 1 after the first pass and 2 after the second, not 2 and 4.
    for (int I = 0; I < 2; ++I) {
        Page->UpdateDataLevel(PageHeader);
        Page->UpdateDataLevel(Detail); // other levels leave it alone
        Pages << Number->AsString();
    }
    EXPECT_EQ(Pages.join(' '), QStringLiteral("1 2"));
    Page->StopVars();
    EXPECT_FALSE(Number->Running());
    // The count starts over after StopVars: this update gives 1, where carrying on from the run
    // would give 3.
    Page->UpdateDataLevel(PageHeader);
    EXPECT_EQ(Number->AsInteger(), 1);
}

TEST_F(VarPage, SystemValuesComeFromThePageWhenARunStarts)
{
    auto* Record = NewVar<TKivRecordVar>(Form, *Page, Detail);
    auto* Count = NewVar<TKivPageCountVar>(Form, *Page, PageHeader);
    auto* Title = NewVar<TKivTitleVar>(Form, *Page, ReportHeader);
    auto* Number = NewVar<TKivPageVar>(Form, *Page, PageHeader);
    EXPECT_TRUE(Count->NeedsPageCount());
    EXPECT_FALSE(Number->NeedsPageCount() || Record->NeedsPageCount() || Title->NeedsPageCount());

    // A first pass does not know the count yet; the second starts with it.
    Page->Title = QStringLiteral("Orders");
    StartRun();
    EXPECT_EQ(Count->AsInteger(), 0);
    Page->Pages = 12;
    StartRun();
    QStringList Seen;
    for (int I = 0; I < 3; ++I) {
        Page->UpdateDataLevel(Detail);
        Page->UpdateDataLevel(PageHeader);
        Seen << QStringLiteral("%1/%2").arg(Record->AsString(), Count->AsString());
    }
    EXPECT_EQ(Seen.join(' '), QStringLiteral("1/12 2/12 3/12"));
    EXPECT_EQ(Title->AsString(), QStringLiteral("Orders"));
    EXPECT_EQ(Count->DataLast().AsInteger(), 12);
}

TEST_F(VarPage, ParameterVariableHoldsItsBoundValueInItsType)
{
    auto* Customer = NewVar<TKivParamVar>(Form, *Page, ReportHeader);
    Customer->SetName(QStringLiteral("Customer"));
    EXPECT_EQ(Customer->BoundName(), QStringLiteral("Customer"));
    Customer->SetParamName(QStringLiteral("customer_id"));
    EXPECT_EQ(Customer->BoundName(), QStringLiteral("customer_id"));

    StartRun(); // unbound: a null text
    EXPECT_TRUE(Customer->IsNull());
    EXPECT_EQ(Customer->AsString(), QString());

    Customer->Bind(dtypeInteger, std::int32_t(17));
    StartRun();
    EXPECT_EQ(Customer->DataType(), dtypeInteger);
    EXPECT_EQ(Customer->AsInteger(), 17);
    Page->UpdateDataLevel(ReportHeader); // it stays what was bound
    EXPECT_EQ(Customer->AsInteger(), 17);

    // A value of another form than the type's is refused and the binding stays.
    EXPECT_ANY_THROW(Customer->Bind(dtypeDateTime, QStringLiteral("tomorrow")));
    StartRun();
    EXPECT_EQ(Customer->AsInteger(), 17);
    Customer->Bind(dtypeString, QStringLiteral("O'Brien"));
    StartRun();
    EXPECT_EQ(Customer->AsString(), QStringLiteral("O'Brien"));
}

TEST_F(VarPage, DateTimeHoldsTheMomentOfItsInitialisation)
{
    auto* Clock = NewVar<TKivDateTimeVar>(Form, *Page, ReportHeader);
    // Taken before the run starts, so that the moment of initialisation must lie between this time
    // and the later call of Now.
    const TDateTime Before = Now();
    StartRun();
    const TDateTime Moment = Clock->AsDateTime();
    EXPECT_GE(Moment, Before);
    EXPECT_LE(Moment, Now());
    EXPECT_EQ(Clock->DataLast().AsDateTime(), Moment);
    // Updating the variable's own level must not take a new time.
    Page->UpdateDataLevel(ReportHeader);
    EXPECT_EQ(Clock->AsDateTime(), Moment);
}

TEST_F(VarPage, AtDesignTimeTheFirstReadComputesAValueForDisplay)
{
    auto* Counter = NewVar<TKivPageVar>(Form, *Page, PageHeader);
    auto* Total = NewVar<TKivTotalvar>(Form, *Page, Detail);
    Total->SetVariable(Counter);
    // Set before the two Initialize calls, which then leave the variables marked for update
    // instead of waiting for a run to drive them.
    Form.SetDesigning(true);
    Counter->Initialize();
    Total->Initialize();
    EXPECT_EQ(Counter->UpdateMode(), umNeedUpdate);
    EXPECT_EQ(Total->UpdateMode(), umNeedUpdate);
    // Reading the total sets off a chain: its pending update reads Counter, whose own pending
    // update counts to 1, and the total adds that 1. Counter is then no longer marked, so the read
    // below gives 1 again and not 2.
    EXPECT_EQ(Total->GetLevelNow(Detail, ttSum).AsString(), QStringLiteral("1"));
    EXPECT_EQ(Counter->AsInteger(), 1);
    EXPECT_EQ(Counter->UpdateMode(), umNoUpdate);
}

// --- Expression variables -----------------------------------------------------------

TEST_F(VarPage, ExpressionVariablesUpdateLazilyAndSeeEachOther)
{
    // Twice comes first in the page's order, yet sees Base's new value.
    auto* Twice = NewVar<TKivExprVar>(Form, *Page, Detail);
    auto* Self = NewVar<TKivExprVar>(Form, *Page, Detail);
    auto* Base = NewVar<TKivExprVar>(Form, *Page, Detail);
    for (TKivExprVar* Var : {Base, Twice, Self})
        Var->SetDataType(dtypeInteger);
    int Record = 0;
    int Calls = 0;
    // Counts its calls, to show that a value is computed once per update and then kept. Record is
    // read at the time of the call.
    Base->SetOnGetData([&](TKivVar* V) {
        ++Calls;
        V->SetAsInteger(Record * 10);
    });
    // Reading Base in here makes Base compute first if it is still pending. For record 2, Base
    // becomes 20 and Twice 40; a stale Base would give 20.
    Twice->SetOnGetData([&](TKivVar* V) { V->SetAsInteger(Base->AsInteger() * 2); });
    // Reading itself during its own update sees its freshly reset cell.
    Self->SetOnGetData([&](TKivVar* V) { V->SetAsInteger(V->AsInteger() + 7); });
    StartRun();

    QStringList Seen;
    for (Record = 1; Record <= 3; ++Record) {
        Page->UpdateDataLevel(Detail);
        Seen << QStringLiteral("%1/%2/%3").arg(Base->AsInteger()).arg(Twice->AsInteger()).arg(Self->AsInteger());
    }
    // Self stays at 7 because its cell is reset before each update; without that it would grow to
    // 14 and 21.
    EXPECT_EQ(Seen.join(' '), QStringLiteral("10/20/7 20/40/7 30/60/7"));
    EXPECT_EQ(Calls, 3); // once per record, however often it is read

    // A marked variable computes on its first read, not before.
    Base->SetUpdateMode(umNeedUpdate);
    EXPECT_EQ(Calls, 3);
    // The loop left Record at 4, so the delayed computation gives 4 * 10 = 40. A computation at
    // the time of marking would have shown up in Calls above.
    EXPECT_EQ(Base->AsInteger(), 40);
    EXPECT_EQ(Calls, 4);
}

TEST_F(VarPage, ExpressionErrorsPropagateAndLeaveTheUpdatePending)
{
    auto* Var = NewVar<TKivExprVar>(Form, *Page, Detail);
    Var->SetName(QStringLiteral("Amount"));
    Var->SetDataType(dtypeFloat);
    bool Fail = true;
    bool Recurse = false;
    // Recurse is tested first, so that the circular case reaches the nested UpdateData whatever
    // Fail says. With both flags off the handler delivers 2.5.
    Var->SetOnGetData([&](TKivVar* V) {
        if (Recurse)
            V->UpdateData();
        if (Fail)
            throw EConvertError(QStringLiteral("handler failed"));
        V->SetAsFloat(2.5);
    });

    // Not initialised for its type yet.
    Var->SetUpdateMode(umNeedUpdate);
    // The data type is set, but no run has initialised the variable, so the update is refused with
    // the variable's name and the mark stays for a later attempt.
    EXPECT_EQ(Outcome([&] { Var->UpdateData(); }),
              QStringLiteral("Exception: Datatype is bad for variable: Amount"));
    EXPECT_EQ(Var->UpdateMode(), umNeedUpdate);

    StartRun();
    const struct {
        bool Fail, Recurse;
        QString Outcome;
    } Cases[] = {
        {true, false, QStringLiteral("EConvertError: handler failed")},
        {false, true, QStringLiteral("Exception: Circular variable reference for variable: Amount")},
    };
    for (const auto& Case : Cases) {
        Fail = Case.Fail;
        Recurse = Case.Recurse;
        // Marks the variable again for each case, so that the read below has an update to carry
        // out and runs the handler.
        Page->VarMarkUpdate(Detail, umNeedUpdate);
        EXPECT_EQ(Outcome([&] { Var->AsFloat(); }), Case.Outcome);
        EXPECT_EQ(Var->UpdateMode(), umNeedUpdate);
    }
    // Once the cause is gone the next read computes the value; nothing is stuck.
    Fail = Recurse = false;
    // Nothing marks the variable again here: the mark left by the failed read is what makes this
    // one compute. It also shows that the guard against circular references was released when the
    // exceptions passed through.
    EXPECT_EQ(Var->AsFloat(), 2.5);
    EXPECT_EQ(Var->UpdateMode(), umNoUpdate);
}

TEST_F(VarPage, SaveAndReverseGiveTheLookAheadAGroupBreakNeeds)
{
    auto* Customer = NewVar<TKivExprVar>(Form, *Page, Detail);
    Customer->SetDataType(dtypeString);
    const QStringList Rows = {"Ann", "Ann", "Bob"};
    int Row = 0;
    Customer->SetOnGetData([&](TKivVar* V) { V->SetAsString(Rows[Row]); });
    StartRun();
    Page->UpdateDataLevel(Detail);

    QStringList Breaks;
    for (Row = 1; Row < Rows.size(); ++Row) {
        // Saves the current value as DataLast and computes the new one as DataNow. At Row 2 these
        // are Ann and Bob, which is a break.
        Page->UpdateDataLevel(Detail); // peek at the next record
        const bool Broken = Customer->DataNow().AsString() != Customer->DataLast().AsString();
        Page->ReverseUpdateDataLevel(Detail); // footers see the previous record
        Breaks << QStringLiteral("%1:%2").arg(Broken ? "break" : "same", Customer->AsString());
        // Goes forward again after the reversal, so that the next pass compares with this record
        // and not with the one before it.
        Page->UpdateDataLevel(Detail);
    }
    EXPECT_EQ(Breaks.join(' '), QStringLiteral("same:Ann break:Ann"));
    // Row is now 3, past the end of Rows, so this read relies on the last update having run the
    // handler already.
    EXPECT_EQ(Customer->AsString(), QStringLiteral("Bob"));

    // ResetDataLevel: the variables of the level become null (a sub-data band without
    // records), after saving their value.
    Page->ResetDataLevel(Detail);
    EXPECT_TRUE(Customer->IsNull());
    EXPECT_EQ(Customer->AsString(), QString());
    EXPECT_EQ(Customer->DataLast().AsString(), QStringLiteral("Bob"));
}

// --- Database variables -------------------------------------------------------------

class DbVarPage : public VarPage {
protected:
    DbVarPage()
    {
        Table = new TMemDataSet(&Form);
        Source = new TDataSource(&Form);
        Source->SetDataSet(Table);
    }

    // Adds a variable for the field Name to the detail level. The name need not exist in the
    // table; such a variable keeps the unknown type.
    TKivDBVar* DbVar(const QString& Name)
    {
        auto* Var = NewVar<TKivDBVar>(Form, *Page, Detail);
        Var->SetDataSource(Source);
        Var->SetDataField(Name);
        return Var;
    }

    TMemDataSet* Table;
    TDataSource* Source;
};

TEST_F(DbVarPage, FieldsGiveTypedValuesNullsAndNullForUnreadableValues)
{
    Table->AddField("s", ftString, 20);
    Table->AddField("i", ftInteger);
    Table->AddField("big", ftLargeint);
    Table->AddField("f", ftFloat);
    Table->AddField("c", ftCurrency);
    Table->AddField("b", ftBoolean);
    Table->AddField("d", ftDate);
    Table->AddField("w", ftWideMemo);
    Table->AddField("blob", ftBlob);
    Table->AddField("bytes", ftBytes);
    Table->AppendRecord({"Ann", 42, qint64(123456789012345LL), 2.5, 12.34, true,
                         QDate(2024, 3, 1), "wide", QByteArray("\x01\x02", 2), QByteArray("x")});
    Table->AppendRecord({});
    // Values the field cannot read as its type: text in an integer column, an integer
    // beyond 32 bits in a 32-bit column.
    Table->AppendRecord({"x", "not a number"});
    Table->AppendRecord({"y", qint64(5000000000LL)});
    const struct {
        const char* Field;
        TKivDataTypes Type;
        const char* Values; // per record, "null" for a null value
    } Cases[] = {
        {"s", dtypeString, "Ann|null|x|y"},
        {"i", dtypeInteger, "42|null|null|null"},
        {"big", dtypeFloat, "123456789012345|null|null|null"},
        {"f", dtypeFloat, "2.5|null|null|null"},
        {"c", dtypeCurrency, "12.34|null|null|null"},
        {"b", dtypeBoolean, "True|null|null|null"},
        {"d", dtypeDateTime, "01/03/2024|null|null|null"},
        {"w", dtypeString, "wide|null|null|null"},
        {"blob", dtypeBlob, "0102|null|null|null"},
        {"bytes", dtypeUnknown, "Unknown|Unknown|Unknown|Unknown"},
    };
    std::vector<TKivDBVar*> Vars;
    for (const auto& Case : Cases)
        Vars.push_back(DbVar(QLatin1String(Case.Field)));
    StartRun();
    EXPECT_EQ(Page->Opened, (std::vector<TDataSource*>{Source})); // opened once for all

    std::vector<QStringList> Seen(std::size(Cases));
    for (Table->First(); !Table->Eof(); Table->Next()) {
        Page->UpdateDataLevel(Detail);
        for (std::size_t I = 0; I < Vars.size(); ++I) {
            TKivDBVar* Var = Vars[I];
            QString Text;
            if (Var->DataType() == dtypeUnknown)
                Text = Var->AsString() == UnknownText ? QStringLiteral("Unknown") : Var->AsString();
            else if (Var->IsNull())
                Text = QStringLiteral("null");
            else if (Var->DataType() == dtypeBlob)
                Text = StreamHex(Var->AsStream());
            else
                Text = Var->AsString();
            Seen[I] << Text;
        }
    }
    for (std::size_t I = 0; I < Vars.size(); ++I) {
        SCOPED_TRACE(Cases[I].Field);
        EXPECT_EQ(Vars[I]->DataType(), Cases[I].Type);
        EXPECT_EQ(Vars[I]->Initialized(), Cases[I].Type != dtypeUnknown);
        EXPECT_EQ(Seen[I].join('|'), QLatin1String(Cases[I].Values));
    }
    // A null value reads as its type's zero.
    EXPECT_EQ(Vars[1]->AsInteger(), 0);
}

// A page reads a record's variables twice: it peeks at the record to see whether a
// group breaks, goes back to the record before, and reads it again to print it. The
// second read must give what the first gave, and a record that changed in between
// (an edit, another field, the display text asked for) must be read afresh.
TEST_F(DbVarPage, ARecordReadAgainGivesTheSameValuesUntilItChanges)
{
    Table->AddField("s", ftString, 20);
    Table->AddField("i", ftInteger);
    Table->AddField("c", ftCurrency);
    Table->AddField("d", ftDate);
    Table->AddField("b", ftBoolean);
    Table->AddField("blob", ftBlob);
    Table->AppendRecord({"Ann", 42, 12.34, QDate(2024, 3, 1), true, QByteArray("\x01\x02", 2)});
    Table->AppendRecord({});
    Table->AppendRecord({"Bob", "not a number", 0.00005, QDate(1850, 1, 2), false, QByteArray("\xff", 1)});
    Table->AppendRecord({"Cy", -7, -0.5, QDate(1899, 12, 29), false, QByteArray()});
    const QStringList Expected = {
        "Ann|42|12.34|01/03/2024|True|0102",
        "null|null|null|null|null|null",
        "Bob|null|0.0001|02/01/1850|False|FF",
        "Cy|-7|-0.5|29/12/1899|False|",
    };
    std::vector<TKivDBVar*> Vars;
    for (const char* Name : {"s", "i", "c", "d", "b", "blob"})
        Vars.push_back(DbVar(QLatin1String(Name)));
    const auto Texts = [&Vars] {
        QStringList Texts;
        for (TKivDBVar* Var : Vars)
            Texts << (Var->IsNull() ? QStringLiteral("null")
                      : Var->DataType() == dtypeBlob ? StreamHex(Var->AsStream())
                                                     : Var->AsString());
        return Texts.join('|');
    };
    StartRun();
    Table->First();
    QString Before;
    for (const QString& Record : Expected) {
        SCOPED_TRACE(Record.toStdString());
        Page->UpdateDataLevel(Detail); // the peek
        EXPECT_EQ(Texts(), Record);
        Page->ReverseUpdateDataLevel(Detail);
        if (!Before.isEmpty()) {
            EXPECT_EQ(Texts(), Before);
        }
        Page->UpdateDataLevel(Detail); // the print
        EXPECT_EQ(Texts(), Record);
        Before = Record;
        Table->Next();
    }

    // The last record, changed in place.
    Table->SetFieldValue(QStringLiteral("s"), QStringLiteral("Dee"));
    Page->UpdateDataLevel(Detail);
    EXPECT_EQ(Vars[0]->AsString(), QStringLiteral("Dee"));
    // Another field of the same record.
    Vars[0]->SetDataField(QStringLiteral("i"));
    Page->UpdateDataLevel(Detail);
    EXPECT_EQ(Vars[0]->AsString(), QStringLiteral("-7"));
    // The display text, asked for after the record was read.
    Vars[2]->KeepDisplayText();
    Page->UpdateDataLevel(Detail);
    EXPECT_EQ(Vars[2]->DisplayText(), Vars[2]->Field()->DisplayText());
    EXPECT_FALSE(Vars[2]->DisplayText().isEmpty());
}

TEST_F(DbVarPage, AFieldTheOpenDatasetLacksFailsTheStartOfTheRun)
{
    Table->SetName(QStringLiteral("Orders"));
    Table->AddField("amount", ftFloat);
    Table->AppendRecord({1.5});
    TKivDBVar* Amount = DbVar(QStringLiteral("amount"));
    TKivDBVar* Misspelt = DbVar(QStringLiteral("amuont"));
    Misspelt->SetName(QStringLiteral("VarAmount"));
    try {
        StartRun();
        FAIL() << "a variable over a field that does not exist started";
    } catch (const EDatabaseError& E) {
        EXPECT_EQ(E.Message(),
                  QStringLiteral("The variable VarAmount reads the field amuont, which the dataset Orders does not have"));
    }
    EXPECT_EQ(Amount->DataType(), dtypeFloat);

    // Outside a run nothing is checked: a definition may be edited with its data closed.
    Misspelt->SetRunning(false);
    EXPECT_NO_THROW(Misspelt->Initialize());
    EXPECT_EQ(Misspelt->DataType(), dtypeUnknown);
}

TEST_F(DbVarPage, MemoTextStaysWholeAndSplitsOnlyAtItsOwnBreaks)
{
    Table->AddField("m", ftMemo);
    QString Long;
    while (Long.size() < 10000)
        Long += QStringLiteral("Zürich – €uro, Ελληνικά; ");
    // Cuts the text to exactly 10000 characters, none of them a line break, so it must come back
    // as one single string.
    Long.truncate(10000);
    const QString Text = QStringLiteral("first\r\nsecond\nthird\r") + Long;
    Table->AppendRecord({Text});
    TKivDBVar* Memo = DbVar("m");
    StartRun();
    Page->UpdateDataLevel(Detail);
    ASSERT_EQ(Memo->DataType(), dtypeMemo);
    EXPECT_EQ(Memo->AsString(), Text);
    // The three kinds of break, CR LF, LF and CR, each split once; CR LF must not produce an empty
    // line in between.
    EXPECT_EQ(Memo->AsStrings(), (QStringList{"first", "second", "third", Long}));
    EXPECT_EQ(Memo->DisplayText(), QStringLiteral("(MEMO)"));
}

TEST_F(DbVarPage, KeptDisplayTextStaysWithTheUpdateWhenTheDatasetMovesOn)
{
    Table->AddField("c", ftCurrency);
    Table->AppendRecord({1.5});
    Table->AppendRecord({2.25});
    TKivDBVar* Kept = DbVar("c");
    TKivDBVar* Asked = DbVar("c");
    // Called before the run, so that the first update already stores the text. Asked reads the
    // same field without this and serves as the comparison.
    Kept->KeepDisplayText();
    StartRun();
    Table->First();
    Page->UpdateDataLevel(Detail);
    const QString First = Kept->DisplayText();
    EXPECT_EQ(Asked->DisplayText(), First); // read from the field, which still agrees
    // Moves the dataset without updating the level. Both variables still hold 1.5, but the field
    // now stands on 2.25, which shows in Asked's display text.
    Table->Next();
    EXPECT_EQ(Kept->DisplayText(), First);   // the text of its last update
    EXPECT_NE(Asked->DisplayText(), First);  // the field's text now
    EXPECT_EQ(Kept->AsCurrency(), Asked->AsCurrency());
}

TEST_F(DbVarPage, ActivationFollowsTheDataset)
{
    Table->AddField("n", ftInteger);
    Table->AppendRecord({7});
    TKivDBVar* Number = DbVar("n");

    // Outside a run a closed dataset is not opened.
    Number->Initialize();
    // The field's type is known from the definitions even now, but the variable takes on a data
    // type only once the dataset is open.
    EXPECT_FALSE(Number->Active());
    EXPECT_EQ(Number->FieldDataType(), ftInteger); // from the field definitions
    EXPECT_EQ(Number->DataType(), dtypeUnknown);

    // Opening it activates and initialises the variable; closing it deactivates.
    Table->Open();
    EXPECT_TRUE(Number->Active());
    EXPECT_EQ(Number->DataType(), dtypeInteger);
    Page->UpdateDataLevel(Detail);
    EXPECT_EQ(Number->AsInteger(), 7);
    Table->Close();
    EXPECT_FALSE(Number->Active());
    EXPECT_EQ(Number->Field(), nullptr);
    // Closing drops the field and the 7 read from it, so the variable gives zero and not a stale
    // value.
    EXPECT_EQ(Number->AsInteger(), 0);

    // While running the page opens it, once.
    StartRun();
    EXPECT_TRUE(Table->Active());
    EXPECT_TRUE(Number->Active());
    // The list holds what the page opened; the test's own call of Open above does not appear in
    // it.
    EXPECT_EQ(Page->Opened, (std::vector<TDataSource*>{Source}));

    // A removed data source is dropped.
    delete Source;
    EXPECT_EQ(Number->DataSource(), nullptr);
    EXPECT_EQ(Number->FieldDataType(), ftUnknown);
}

// Related field types can part ways: ftWideMemo becomes a string, ftMemo a memo and ftOraClob a
// blob. A large integer becomes a float, and types without a counterpart give dtypeUnknown.
TEST(KivVarTypes, FieldTypesMapToValueTypes)
{
    const struct {
        TFieldType Field;
        TKivDataTypes Value;
    } Cases[] = {
        {ftString, dtypeString}, {ftWideMemo, dtypeString},  {ftAutoInc, dtypeInteger},
        {ftLargeint, dtypeFloat}, {ftFMTBcd, dtypeFloat},    {ftBCD, dtypeCurrency},
        {ftTimeStamp, dtypeDateTime}, {ftOraClob, dtypeBlob}, {ftMemo, dtypeMemo},
        {ftGraphic, dtypeGraphic}, {ftVarBytes, dtypeUnknown}, {ftUnknown, dtypeUnknown},
    };
    for (const auto& Case : Cases)
        EXPECT_EQ(GetZelDataType(Case.Field), Case.Value) << FieldTypeName(Case.Field).toStdString();
}

} // namespace
