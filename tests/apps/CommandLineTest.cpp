#include "CommandLine.h"

#include "platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace kiv::cli {
namespace {

TEST(PageRange, ParsesEveryForm)
{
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
    for (const char* Text : {"", "-", "0", "0-", "-0", "3-0", "0-0", "0-3", "3-2", "5-2", "a-b", "1-2-3", "1,3", " 2",
                             "99999999999"})
        EXPECT_THROW(TPageRange::Parse(QString::fromLatin1(Text)), TUsageError) << '"' << Text << '"';
}

TEST(PageRange, WithinFillsTheOpenEndAndRefusesPagesBeyondTheFile)
{
    const TPageRange ToEnd = TPageRange{3, 0}.Within(8);
    EXPECT_EQ(ToEnd.First, 3);
    EXPECT_EQ(ToEnd.Last, 8);
    EXPECT_THROW(TPageRange({2, 9}).Within(8), ERangeError);
    EXPECT_THROW(TPageRange({9, 0}).Within(8), ERangeError);
}

TEST(Arguments, TakesOptionsAnywhereWithValuesInEitherForm)
{
    const TArguments Arguments({"in.zel", "--dpi=300", "-o", "out.png", "--json", "--", "--not-an-option"},
                               {{"-o", true}, {"--dpi", true}, {"--json", false}});
    EXPECT_EQ(Arguments.Operands(), QStringList({"in.zel", "--not-an-option"}));
    EXPECT_EQ(Arguments.Value("-o"), QStringLiteral("out.png"));
    EXPECT_EQ(Arguments.IntValue("--dpi", 1, 4800, 150), 300);
    EXPECT_TRUE(Arguments.Has("--json"));
    EXPECT_FALSE(Arguments.Value("--pages").has_value());
}

TEST(Arguments, RefusesMisusedOptions)
{
    const std::initializer_list<TOptionInfo> Info = {{"-o", true}, {"--json", false}};
    const QStringList Misuses[] = {{"--colour"}, {"-o"}, {"-o", "a.pdf", "-o", "b.pdf"}, {"--json=yes"}, {"-o="}};
    for (const QStringList& Args : Misuses)
        EXPECT_THROW(TArguments(Args, Info), TUsageError) << Args.join(' ').toStdString();
    const TArguments Dpi({"--dpi", "12x"}, {{"--dpi", true}});
    EXPECT_THROW(Dpi.IntValue("--dpi", 1, 4800, 150), TUsageError);
    EXPECT_THROW(TArguments({"--dpi", "0"}, {{"--dpi", true}}).IntValue("--dpi", 1, 4800, 150), TUsageError);
}

} // namespace
} // namespace kiv::cli
