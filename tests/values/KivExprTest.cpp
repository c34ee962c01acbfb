/*
 * Checks the formula language, first alone and then inside page variables. The table tests pass
 * pairs of expression and expected text to CheckCases, which runs them through Outcome: compile
 * against a test context, evaluate, and print the result as one string. The later tests put
 * formulas into variables over an in-memory dataset, where StartRun comes before values are read
 * and UpdateDataLevel brings the variables to the current record. The tables compare exact texts,
 * so a reworded message or a shifted column fails here.
 */
#include "ExprTestContext.h"
#include "ValuesTestSupport.h"
#include "VarTestPage.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/values/KivExpr.h"
#include "kiv/values/KivVar.h"

#include <QDate>
#include <QDir>
#include <QFile>

#include <cstring>

using namespace kiv;
using namespace kiv::test;

namespace {

/// "null", or the type and the value as a cell of that type prints it; an error as
/// "error COLUMN: message".
QString Outcome(const QString& Text)
{
    TExprTestContext Context;
    try {
        TKivExpression Expression(Text, Context);
        const TKivExprValue& Value = Expression.Evaluate();
        // Null is settled before a cell exists, so the result carries no type: Missing + 1 and
        // upper(NoText) both give plain null.
        if (Value.Null)
            return QStringLiteral("null");
        // The cell has the type of the whole expression, not of the value at hand. So if(Qty > 2,
        // 1, 0.5) prints as Float 1 though the chosen branch is an integer.
        std::unique_ptr<TKivData> Cell = KivNewData(Expression.Type());
        Value.Write(*Cell, Expression.Type());
        // Drops the five letters of the dtype prefix, so dtypeCurrency prints as Currency.
        return KivEnumInfo(Expression.Type()).Name(Expression.Type()).mid(5) + QLatin1Char(' ') + Cell->AsString();
    } catch (const EKivExprError& Error) {
        // Columns count from 1. Where the text ends too early, the column is one past its last
        // character: 1 + has three characters and fails at column 4.
        return QStringLiteral("error %1: %2").arg(Error.Column()).arg(Error.What());
    }
}

struct TCase {
    const char* Expression;
    const char* Expected;
};

void CheckCases(std::initializer_list<TCase> Cases)
{
    TScopedFormatSettings English{EnglishSettings()};
    for (const TCase& C : Cases)
        EXPECT_EQ(Outcome(QString::fromUtf8(C.Expression)), QString::fromUtf8(C.Expected)) << C.Expression;
}

// Arithmetic binds tighter than &, which binds tighter than comparison, so 2 + 3 & 'x' is 5x. In
// not 1 = 2 and false, not takes just the comparison, giving False; taking the rest as well would
// give True. Equal ranks group from the left: 10 - 4 - 3 is 3, not 9.
TEST(KivExpression, PrecedenceAndAssociativity)
{
    CheckCases({
        {"1 + 2 * 3", "Integer 7"},
        {"(1 + 2) * 3", "Integer 9"},
        {"10 - 4 - 3", "Integer 3"},
        {"-2 * -3", "Integer 6"},
        {"7 div 2 * 2", "Integer 6"},
        {"7 mod 4 + 1", "Integer 4"},
        {"2 + 3 & 'x'", "String 5x"},
        {"1 < 2 and 2 < 1 or true", "Boolean True"},
        {"not 1 = 2 and false", "Boolean False"},
        {"not (1 = 2 and false)", "Boolean True"},
        {"1 + 1 = 2", "Boolean True"},
        {"'a' & 'b' = 'ab'", "Boolean True"},
    });
}

// The logical operators still answer when the other side decides: false and Missing = 1 is False,
// while true and Missing = 1 is null. A null condition sends if to its last argument. Missing div
// 0 is null, so a null operand takes precedence over the division error.
TEST(KivExpression, NullPropagatesAsInSql)
{
    CheckCases({
        {"Missing + 1", "null"},
        {"-Missing", "null"},
        {"NoText & 'x'", "null"},
        {"Missing = Missing", "null"},
        {"null + 1", "null"},
        {"null", "null"},
        {"upper(NoText)", "null"},
        {"false and Missing = 1", "Boolean False"},
        {"true or Missing = 1", "Boolean True"},
        {"true and Missing = 1", "null"},
        {"not (Missing = 1)", "null"},
        {"if(Missing > 0, 'yes', 'no')", "String no"},
        {"isnull(Missing)", "Boolean True"},
        {"isnull(Qty)", "Boolean False"},
        {"coalesce(Missing, null, Qty, 9)", "Integer 3"},
        {"coalesce(NoText, 'none')", "String none"},
        {"coalesce(null, null)", "null"},
        {"Missing div 0", "null"},
    });
}

// Currency wins over integer and float and keeps four decimals, so Price / 3 is 6.6633. Halves
// round away from zero: -2.5 becomes -3. An integer sum beyond 32 bits is an error at its
// operator, column 12 in 2147483647 + 1, whereas the literal 3000000000 is read as a float.
TEST(KivExpression, ArithmeticKeepsTheTypeOfItsNumbers)
{
    CheckCases({
        {"Qty * 4", "Integer 12"},
        {"7 / 2", "Float 3.5"},
        {"Qty + Rate", "Float 3.25"},
        {"Price * Qty", "Currency 59.97"},
        {"Price + 1", "Currency 20.99"},
        {"Price * 0.9", "Currency 17.991"},
        {"Price * Rate", "Currency 4.9975"},
        {"Price / 3", "Currency 6.6633"},
        {"Price > 19.98", "Boolean True"},
        {"Price = 19.99", "Boolean True"},
        {"round(Price * 0.9, 2)", "Currency 17.99"},
        {"round(2.5)", "Float 3"},
        {"round(-2.5)", "Float -3"},
        {"round(1234, -2)", "Integer 1200"},
        {"abs(-Price)", "Currency 19.99"},
        {"abs(-4)", "Integer 4"},
        {"2147483647 + 1", "error 12: the integer result 2147483648 is beyond 32 bits"},
        {"3000000000", "Float 3000000000"},
        {"1 / 0", "error 3: division by zero"},
        {"Qty mod 0", "error 5: division by zero"},
        {"Price / 0", "error 7: division by zero"},
        {"1.5e3 + .5", "Float 1500.5"},
    });
}

// Dates count in days, and Due is the leap day 29 February 2024: adding 1 gives 1 March, and the
// distance from 1 January is 31 + 28 = 59. The text form of date wants two-digit months and days.
TEST(KivExpression, Dates)
{
    CheckCases({
        {"format(Due + 1, 'yyyy-mm-dd')", "String 2024-03-01"},
        {"format(date(2024, 1, 31) + 30, 'yyyy-mm-dd')", "String 2024-03-01"},
        {"Due - date(2024, 1, 1)", "Float 59"},
        {"year(Due) * 10000 + month(Due) * 100 + day(Due)", "Integer 20240229"},
        {"Due < date(2024, 3, 1)", "Boolean True"},
        {"format(date('2023-12-24'), 'dd.mm.yyyy')", "String 24.12.2023"},
        {"date(today()) = today()", "Boolean True"},
        {"now() >= today() and now() < today() + 1", "Boolean True"},
        {"date(2023, 2, 29)", "error 1: there is no date 2023-2-29"},
        {"date('2023-1-5')", "error 1: expected a date as YYYY-MM-DD, not \"2023-1-5\""},
        {"Due + Due", "error 7: expected a number as days, not a date"},
    });
}

// Positions in substr count from 1, and the part of a range outside the text is dropped: from 0
// for 2 characters covers positions 0 and 1 and leaves a. A start past the end or a negative count
// for left gives an empty text, not an error.
TEST(KivExpression, TextFunctionsAndFormat)
{
    CheckCases({
        {"trim(Name)", "String Ada Lovelace"},
        {"upper(trim(Name))", "String ADA LOVELACE"},
        {"lower('ÄBC')", "String äbc"},
        {"len(Name)", "Integer 15"},
        {"left(trim(Name), 3) & '|' & right(trim(Name), 8)", "String Ada|Lovelace"},
        {"substr('abcdef', 2, 3)", "String bcd"},
        {"substr('abcdef', 4)", "String def"},
        {"substr('abcdef', 0, 2)", "String a"},
        {"substr('abcdef', 9, 2)", "String "},
        {"left('abc', -1)", "String "},
        {"format(Price, '#,##0.00')", "String 19.99"},
        {"format(1234.5, '#,##0.00')", "String 1,234.50"},
        {"format(Paid, 'paid;open')", "String open"},
        {"'It''s ' & \"\"\"quoted\"\"\"", "String It's \"quoted\""},
        {"'Page ' & pagenumber() & ' of ' & pagecount()", "String Page 2 of 7"},
        {"if(Paid, 'paid', if(Due < date(2024, 3, 1), 'overdue', 'open'))", "String overdue"},
        {"if(Qty > 2, Price, 0)", "Currency 19.99"},
        {"if(Qty > 2, 1, 0.5)", "Float 1"},
    });
}

// The column leads to the part at fault: in if(true, 1, 'a') it is 13, where the second branch
// begins. Qty & 1 = '31' succeeds because & turns its integers into text before the comparison.
// Brackets make a plain name of a word, so [if] is looked up as a name, not as the function.
TEST(KivExpression, ErrorsNameTheColumnAndWhatWasExpected)
{
    CheckCases({
        {"", "error 1: expected an expression"},
        {"1 +", "error 4: expected a value"},
        {"(1 + 2", "error 7: expected \")\""},
        {"1 2", "error 3: expected an operator or the end of the expression"},
        {"Qty + 'a'", "error 7: expected a number for this operator, not a text"},
        {"Qty = Name", "error 7: cannot compare an integer with a text"},
        {"Qty & 1 = '31'", "Boolean True"},
        {"'abc", "error 1: the text is not closed by '"},
        {"Nobody * 2", "error 1: unknown name \"Nobody\": expected a variable, a field or a parameter"},
        {"frobnicate(1)", "error 1: unknown function \"frobnicate\""},
        {"left('a')", "error 1: left takes 2 arguments, not 1"},
        {"if(Qty, 1, 2)", "error 4: expected a boolean as argument 1 of if, not an integer"},
        {"if(true, 1, 'a')", "error 13: expected an integer, not a text"},
        {"1.5 div 2", "error 1: expected an integer for div and mod, not a float"},
        {"Qty # 2", "error 5: unexpected character \"#\""},
        {"٣ + 1", "error 1: unexpected character \"٣\""},
        {"1e", "error 3: expected the digits of an exponent"},
        {"Picture", "error 1: \"Picture\" holds a value of type dtypeGraphic, which expressions cannot read"},
        {"1 and 2", "error 1: expected a boolean before and, not an integer"},
        {"round(1.5, 16)", "error 1: round takes from -15 to 15 digits, not 16"},
        {"[Qty] + 1", "Integer 4"},
        {"[if](1)", "error 1: unknown name \"if\": expected a variable, a field or a parameter"},
        {"true or", "error 8: expected a value"},
    });
}

TEST(KivExpression, LengthAndNestingAreBounded)
{
    const QString Deep = QString(TKivExpression::MaxDepth, u'(') + QStringLiteral("1") +
                         QString(TKivExpression::MaxDepth, u')');
    EXPECT_TRUE(Outcome(Deep).startsWith(QStringLiteral("error "))) << Outcome(Deep).toStdString();
    EXPECT_TRUE(Outcome(Deep).contains(QStringLiteral("nests deeper than 64 levels")));
    const QString Shallow = QString(20, u'(') + QStringLiteral("1") + QString(20, u')');
    EXPECT_EQ(Outcome(Shallow), QStringLiteral("Integer 1"));
    // No parenthesis here: stacked minus signs count as nesting too, and 200 of them are well past
    // 64.
    const QString Negations = QStringLiteral("-").repeated(200) + QStringLiteral("1");
    EXPECT_TRUE(Outcome(Negations).contains(QStringLiteral("nests deeper")));

    QString Long = QStringLiteral("1");
    // Lengths run 1, 5, 9 and so on, so the loop stops at 4097, the first length over the bound
    // and also the column the error names.
    while (Long.size() <= TKivExpression::MaxLength)
        Long += QStringLiteral(" + 1");
    EXPECT_EQ(Outcome(Long), QStringLiteral("error 4097: the expression is longer than 4096 characters"));
    // A long flat chain within the bound evaluates.
    QString Chain = QStringLiteral("0");
    // Checks the length before adding, so the chain ends at 4093 characters and holds (4093 - 1) /
    // 4 = 1023 additions, which is also its value.
    while (Chain.size() + 4 <= TKivExpression::MaxLength)
        Chain += QStringLiteral(" + 1");
    EXPECT_EQ(Outcome(Chain), QStringLiteral("Integer %1").arg((Chain.size() - 1) / 4));
}

// A few expressions of every kind are the seed corpus of the expression fuzz target:
// when KIV_FUZZ_CORPUS names a folder (fuzz/run.sh sets it), they are written to its
// "expression" subfolder. Each seed compiles and evaluates.
TEST(KivExpression, SeedCorpusCompiles)
{
    const char* const Seeds[] = {
        "round(Price * (1 - Rate), 2) & ' EUR'",
        "if(isnull(Missing) or Qty >= 3, upper(trim(Name)), lower(coalesce(NoText, 'x')))",
        "format(Due + 30, 'dd.mm.yyyy') & substr(Name, 2, 5) & left(Name, 1) & right(Name, 2)",
        "not Paid and Due < today() and len(Name) mod 2 = 1",
        "'Page ' & pagenumber() & ' of ' & pagecount() & [Qty] div 2",
        "year(date(2024, 12, 31)) - month(date('2024-03-01')) + day(now()) + abs(-1.5e2)",
        "format(Price, '#,##0.00') & format(Paid, 'yes;no') & (Due - date(2020, 1, 1))",
    };
    // Empty when the variable is unset; the seeds are then still evaluated, but nothing is
    // written.
    const QString Corpus = qEnvironmentVariable("KIV_FUZZ_CORPUS");
    const QString Folder = Corpus + QStringLiteral("/expression");
    if (!Corpus.isEmpty()) {
        ASSERT_TRUE(QDir().mkpath(Folder));
    }
    int Index = 0;
    for (const char* Seed : Seeds) {
        const QString Result = Outcome(QString::fromUtf8(Seed));
        EXPECT_TRUE(Result.startsWith(QStringLiteral("String ")) || Result.startsWith(QStringLiteral("Boolean ")) ||
                    Result.startsWith(QStringLiteral("Float ")))
            << Seed << " gave " << Result.toStdString();
        if (!Corpus.isEmpty()) {
            // Opening for writing alone empties an existing file, and the numbers start at 1 in
            // each run, so a second run replaces the seeds instead of adding to them.
            QFile File(Folder + QStringLiteral("/seed-%1.txt").arg(++Index));
            ASSERT_TRUE(File.open(QIODevice::WriteOnly));
            ASSERT_EQ(File.write(Seed), qint64(std::strlen(Seed)));
        }
    }
}

/// Formula variables on a page over a dataset: fields, other variables and
/// parameters by name, the type taken from the expression, errors naming the variable.
class FormulaVarPage : public ::testing::Test {
protected:
    FormulaVarPage()
    {
        Page = new TVarTestPage(&Form);
        Detail = NewLevel(Form, *Page);
        Page->SetDetailLevel(Detail);
        Page->NumberLevels();
        Data = new TMemDataSet(&Form);
        Data->AddField(QStringLiteral("amount"), ftCurrency);
        Data->AddField(QStringLiteral("due"), ftDate);
        Source = new TDataSource(&Form);
        Source->SetDataSet(Data);
        Page->Source = Source;
    }

    // Stores the text without reporting faults in it; a bad expression shows when the run starts,
    // so tests can call this outside StartError.
    TKivFormulaVar* NewFormula(const char* Name, const char* Text)
    {
        auto* Var = NewVar<TKivFormulaVar>(Form, *Page, Detail);
        Var->SetName(QLatin1String(Name));
        Var->SetExpression(QString::fromUtf8(Text));
        return Var;
    }
    // Opens the dataset before the variables initialise, then takes the plain variables before the
    // data ones. Faulty expressions and circular references surface in here, before a record is
    // visited.
    void StartRun()
    {
        Data->Open();
        Page->InitializeVars(TKivVarContainer::vpPlain, true);
        Page->InitializeVars(TKivVarContainer::vpData, true);
    }
    /// The message StartRun raises, or empty.
    QString StartError()
    {
        try {
            StartRun();
        } catch (const Exception& E) {
            return E.Message();
        }
        return {};
    }

    TScopedFormatSettings English{EnglishSettings()};
    TForm Form;
    TVarTestPage* Page;
    TKivLevel* Detail;
    TMemDataSet* Data;
    TDataSource* Source;
};

TEST_F(FormulaVarPage, ReadsFieldsVariablesAndParameters)
{
    Data->AppendRecord({100, QDate(2024, 1, 10)});
    Data->AppendRecord({50.5, QDate(2030, 1, 10)});
    auto* Param = NewVar<TKivParamVar>(Form, *Page, Detail);
    // The variable and its parameter have different names: the formula Cut reads discount, the
    // parameter name, and not DiscountParam.
    Param->SetName(QStringLiteral("DiscountParam"));
    Param->SetParamName(QStringLiteral("discount"));
    Param->Bind(dtypeFloat, 0.1);
    // The first reads the second, which comes later in the page's list.
    TKivFormulaVar* Net = NewFormula("Net", "round(amount - Cut, 2)");
    // For the first record Cut is 100 * 0.1 = 10 and Net 90; for the second they are 5.05 and
    // 45.45.
    TKivFormulaVar* Cut = NewFormula("Cut", "amount * discount");
    TKivFormulaVar* State = NewFormula("State", "if(due < date(2025, 1, 1), 'overdue', 'open')");
    StartRun();
    EXPECT_EQ(Net->DataType(), dtypeCurrency);
    EXPECT_EQ(Cut->DataType(), dtypeCurrency);
    EXPECT_EQ(State->DataType(), dtypeString);

    QStringList Seen;
    for (Data->First(); !Data->Eof(); Data->Next()) {
        Page->UpdateDataLevel(Detail);
        Seen << Net->AsString() + QLatin1Char('/') + State->AsString();
    }
    EXPECT_EQ(Seen, QStringList({QStringLiteral("90/overdue"), QStringLiteral("45.45/open")}));
}

TEST_F(FormulaVarPage, ErrorsNameTheVariable)
{
    NewFormula("Net", "amount *");
    EXPECT_EQ(StartError(), QStringLiteral("The expression of the variable Net, column 9: expected a value"));
}

TEST_F(FormulaVarPage, TotalsAreNoValues)
{
    auto* Total = NewVar<TKivTotalvar>(Form, *Page, Detail);
    Total->SetName(QStringLiteral("Sum"));
    NewFormula("Share", "amount / Sum");
    EXPECT_EQ(StartError(), QStringLiteral("The expression of the variable Share, column 10: Sum is a total variable, "
                                           "which is read per level, not as one value"));
}

TEST_F(FormulaVarPage, CircularReferencesFailWhenTheRunStarts)
{
    // The dataset has no records here, so the loop has to be found without reading a row. The
    // message names A, the first of the two created.
    NewFormula("A", "B + 1");
    NewFormula("B", "A + 1");
    EXPECT_EQ(StartError(), QStringLiteral("Circular variable reference for variable: A"));
}

TEST_F(FormulaVarPage, RunTimeFaultsNameTheVariable)
{
    Data->AppendRecord({0, QDate(2024, 1, 10)});
    TKivFormulaVar* Ratio = NewFormula("Ratio", "100 / amount");
    // Has to succeed and so stands outside the try: the divisor comes from a record, and its zero
    // is met after the start.
    StartRun();
    Data->First();
    try {
        Page->UpdateDataLevel(Detail);
        Ratio->AsString();
        // FAIL leaves the test by return and does not throw, so the handler below cannot swallow
        // it.
        FAIL() << "no error";
    } catch (const Exception& E) {
        EXPECT_EQ(E.Message(), QStringLiteral("The expression of the variable Ratio, column 5: division by zero"));
    }
}

} // namespace
