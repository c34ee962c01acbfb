/*
 * Tests how a command line is read: page ranges, options with their operands, and typed
 * parameters. Most tests run through a table of texts and print the failing one. Text that cannot
 * be understood must raise TUsageError, while a well-formed range that does not fit the document
 * raises ERangeError from Within.
 */
#include "CommandLine.h"
#include "FormParameters.h"

#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDateTime>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace kiv::cli {
namespace {

TEST(PageRange, ParsesEveryForm)
{
    // A Last of 0 means an open end, so "4-" gives 4 and 0, while "-6" starts at page 1.
    const struct {
        const char* Text;
        int First;
        int Last;
    } Cases[] = {{"3", 3, 3}, {"2-5", 2, 5}, {"4-", 4, 0}, {"-6", 1, 6}, {"7-7", 7, 7}};
    for (const auto& Case : Cases) {
        const TPageRange Range = TPageRange::Parse(QString::fromLatin1(Case.Text));
        EXPECT_EQ(Range.First, Case.First) << Case.Text;
        EXPECT_EQ(Range.Last, Case.Last) << Case.Text;
    }
}

TEST(PageRange, RefusesWhatIsNoRange)
{
    // Pages count from 1. A written 0 must be refused, not taken for the open end, or "3-0" would
    // mean the same as "3-". The last text exceeds a 32-bit integer.
    for (const char* Text : {"", "-", "0", "0-", "-0", "3-0", "0-0", "0-3", "3-2", "5-2", "a-b", "1-2-3", "1,3", " 2",
                             "99999999999"})
        EXPECT_THROW(TPageRange::Parse(QString::fromLatin1(Text)), TUsageError) << '"' << Text << '"';
}

TEST(PageRange, WithinFillsTheOpenEndAndRefusesPagesBeyondTheFile)
{
    const TPageRange ToEnd = TPageRange{3, 0}.Within(8);
    EXPECT_EQ(ToEnd.First, 3);
    EXPECT_EQ(ToEnd.Last, 8);
    // A range reaching past page 8 is refused, not shortened; with an open end it is the start, 9,
    // that fails.
    EXPECT_THROW(TPageRange({2, 9}).Within(8), ERangeError);
    EXPECT_THROW(TPageRange({9, 0}).Within(8), ERangeError);
}

TEST(Arguments, TakesOptionsAnywhereWithValuesInEitherForm)
{
    // The flag beside each option tells whether it takes a value. After "--" everything is an
    // operand, even with leading dashes.
    const TArguments Arguments({"in.zel", "--dpi=300", "-o", "out.png", "--json", "--", "--not-an-option"},
                               {{"-o", true}, {"--dpi", true}, {"--json", false}});
    EXPECT_EQ(Arguments.Operands(), QStringList({"in.zel", "--not-an-option"}));
    EXPECT_EQ(Arguments.Value("-o"), QStringLiteral("out.png"));
    EXPECT_EQ(Arguments.IntValue("--dpi", 1, 4800, 150), 300);
    EXPECT_TRUE(Arguments.Has("--json"));
    EXPECT_FALSE(Arguments.Value("--pages").has_value());
}

TEST(ParameterValue, TypesGiveTheBoundValueAndTheVariablesValue)
{
    const QDateTime Moment(QDate(2027, 1, 15), QTime(10, 30));
    // Bound and Value can differ in type: 5000000000 exceeds the 32-bit limit of 2147483647, so it
    // stays a qint64 when bound but becomes a float for the variable. Only the first equals sign
    // separates, which lets a value contain others. Currency counts in ten-thousandths, so 1234.56
    // is raw 12345600.
    const struct {
        const char* Text;
        QVariant Bound;
        TKivDataTypes Type;
        TKivValue Value;
    } Cases[] = {
        {"customer=O'Brien = 1", QStringLiteral("O'Brien = 1"), dtypeString, QStringLiteral("O'Brien = 1")},
        {"customer:text=17", QStringLiteral("17"), dtypeString, QStringLiteral("17")},
        {"customer:int=-17", qint64(-17), dtypeInteger, std::int32_t(-17)},
        {"customer:int=5000000000", qint64(5000000000), dtypeFloat, 5000000000.0},
        {"rate:float=1.25", 1.25, dtypeFloat, 1.25},
        {"limit:currency=1234.56", 1234.56, dtypeCurrency, Currency::FromRaw(12345600)},
        {"from:date=2027-01-15", QDate(2027, 1, 15), dtypeDateTime, double(EncodeDate(2027, 1, 15))},
        {"at:datetime=2027-01-15T10:30", Moment, dtypeDateTime, double(DateTimeFromQDateTime(Moment))},
        {"paid:bool=Yes", qint64(1), dtypeBoolean, true},
        {"paid:bool=0", qint64(0), dtypeBoolean, false},
    };
    for (const auto& Case : Cases) {
        const TParameterValue Parsed = TParameterValue::Parse(QString::fromUtf8(Case.Text));
        EXPECT_EQ(Parsed.Name, QString::fromUtf8(Case.Text).section(QRegularExpression("[:=]"), 0, 0)) << Case.Text;
        EXPECT_EQ(Parsed.Bound, Case.Bound) << Case.Text;
        EXPECT_EQ(Parsed.Type, Case.Type) << Case.Text;
        EXPECT_TRUE(Parsed.Value == Case.Value) << Case.Text;
    }
}

TEST(ParameterValue, RefusesValuesThatDoNotConvertNamingThem)
{
    // Numbers need a decimal point and dates two-digit months and days in year-first order. A
    // datetime needs its time, and 1e300 is a valid number but too large for a currency.
    for (const char* Text : {"customer", "=1", ":int=1", "n:int=1.5", "n:int=", "n:float=1,5", "n:float=inf",
                             "n:currency=1e300", "n:date=2027-1-5", "n:date=15.01.2027", "n:datetime=2027-01-15",
                             "n:bool=maybe", "n:money=1"}) {
        try {
            TParameterValue::Parse(QString::fromUtf8(Text));
            // Reached only if Parse did not throw; the failure is recorded and the loop goes on.
            ADD_FAILURE() << Text << " was taken";
        } catch (const TUsageError& E) {
            const QString Name = QString::fromUtf8(Text).section(QRegularExpression("[:=]"), 0, 0);
            // "=1" and ":int=1" have no name to quote, so for them the exception is enough.
            if (!Name.isEmpty())
                EXPECT_TRUE(E.Message.contains("'" + Name + "'")) << E.Message.toStdString();
        }
    }
}

TEST(Arguments, RepeatableOptionsKeepEveryValueInOrder)
{
    // "-p=a=1" is split at its first equals sign, leaving "a=1" as the value. The third member of
    // the "-p" entry allows repeats.
    const TArguments Arguments({"form.kfm", "-p", "b=2", "-o", "x.pdf", "-p=a=1", "-p", "b=3"},
                               {{"-o", true}, {"-p", true, true}});
    EXPECT_EQ(Arguments.Values("-p"), QStringList({"b=2", "a=1", "b=3"}));
    EXPECT_EQ(Arguments.Values("-o"), QStringList({"x.pdf"}));
    EXPECT_TRUE(Arguments.Values("--database").isEmpty());
}

TEST(Arguments, RefusesMisusedOptions)
{
    const std::initializer_list<TOptionInfo> Info = {{"-o", true}, {"--json", false}};
    // In turn: an unknown option, a missing value, a repeat that is not allowed, a value for a
    // plain flag, and an empty value.
    const QStringList Misuses[] = {{"--colour"}, {"-o"}, {"-o", "a.pdf", "-o", "b.pdf"}, {"--json=yes"}, {"-o="}};
    for (const QStringList& Args : Misuses)
        EXPECT_THROW(TArguments(Args, Info), TUsageError) << Args.join(' ').toStdString();
    // Values are kept as text, so "12x" passes construction and fails only when read as a number;
    // "0" fails there for being below the minimum of 1.
    const TArguments Dpi({"--dpi", "12x"}, {{"--dpi", true}});
    EXPECT_THROW(Dpi.IntValue("--dpi", 1, 4800, 150), TUsageError);
    EXPECT_THROW(TArguments({"--dpi", "0"}, {{"--dpi", true}}).IntValue("--dpi", 1, 4800, 150), TUsageError);
}

} // namespace
} // namespace kiv::cli
