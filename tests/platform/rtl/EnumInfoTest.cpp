// Enumerations declared with KIV_ENUM and the identifier tables they get.

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/rtl/Conversions.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <type_traits>

namespace kiv::test {
namespace {

// An opaque declaration ahead of the definition, as headers that only pass the type on
// write it.
enum TSpreadEnum : std::uint16_t;

/// Identifiers spread over lines, with comments between them and a closing comma.
KIV_ENUM(TSpreadEnum, std::uint16_t,
    seFirst, // a line comment
    /* a block comment */ seSecond,
    seThird /* a comment before the comma */ ,

    seFourth,);

static_assert(std::is_same_v<std::underlying_type_t<TSpreadEnum>, std::uint16_t>);
static_assert(seFirst == 0 && seSecond == 1 && seThird == 2 && seFourth == 3);

QStringList NamesOf(const TEnumInfo& Info)
{
    QStringList Names;
    for (int I = 0; I < Info.Count(); ++I)
        Names.append(Info.Name(I));
    return Names;
}

TEST(EnumInfo, NamesComeFromTheDeclarationWithoutCommentsOrWhiteSpace)
{
    const TEnumInfo& Info = KivEnumInfo(seFirst);
    EXPECT_EQ(Info.TypeName(), "TSpreadEnum");
    EXPECT_EQ(NamesOf(Info), QStringList({"seFirst", "seSecond", "seThird", "seFourth"}));
    // One table per enumeration, shared by every caller.
    EXPECT_EQ(&Info, &KivEnumInfo(TSpreadEnum{}));
}

TEST(EnumInfo, ConstructorSplitsNamesAtCommasAndAnyWhiteSpace)
{
    const TEnumInfo Info("TLoose", " a,\n\tb ,\r\n  c\f,\v", {0, 1, 2});
    EXPECT_EQ(NamesOf(Info), QStringList({"a", "b", "c"}));
}

TEST(EnumInfo, NameAndIndexOfRoundTripAndRejectWhatIsNotThere)
{
    for (const TEnumInfo* Info : {&KivEnumInfo(seFirst), &KivEnumInfo(ffGeneral)}) {
        for (int I = 0; I < Info->Count(); ++I) {
            EXPECT_EQ(Info->IndexOf(Info->Name(I)), I) << Info->Name(I).toStdString();
            EXPECT_EQ(Info->IndexOf(Info->Name(I).toUpper()), I) << "case is ignored";
        }
        EXPECT_EQ(Info->Name(-1), QString());
        EXPECT_EQ(Info->Name(Info->Count()), QString());
        EXPECT_EQ(Info->IndexOf(""), -1);
        EXPECT_EQ(Info->IndexOf("seFirstX"), -1);
    }
    // An enumeration of a library header keeps every identifier.
    EXPECT_EQ(KivEnumInfo(ffGeneral).Count(), 5);
    EXPECT_EQ(KivEnumInfo(ffGeneral).Name(ffNumber), "ffNumber");
    EXPECT_EQ(KivEnumInfo(ffGeneral).IndexOf("ffcurrency"), int(ffCurrency));
}

TEST(EnumInfo, OrdinalListCheck)
{
    struct TCase {
        const char* Names;
        std::initializer_list<int> Values;
        bool Expected;
    };
    const TCase Cases[] = {
        {"a, b, c", {0, 1, 2}, true},
        {"a,\n  b,", {0, 1}, true},
        {"", {}, true},
        {"_a1, B_2", {0, 1}, true},
        {"a, b", {1, 0}, false},     // out of order
        {"a, b", {0, 2}, false},     // a gap
        {"a, b", {0}, false},        // more names than values
        {"a", {0, 1}, false},        // more values than names
        {"a = 0, b", {0, 1}, false}, // an explicit value
        {"a,, b", {0, 1}, false},
        {", a", {0}, false},
        {"a b", {0, 1}, false},
        {"1a", {0}, false},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(TEnumInfo::IsOrdinalList(Case.Names, Case.Values), Case.Expected) << Case.Names;
}

TEST(EnumInfoDeathTest, ListOutOfStepWithItsValuesStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(TEnumInfo("TBroken", "a, b", {0}), "TBroken");
}

} // namespace
} // namespace kiv::test
