/*
 * Checks the unit converter, the text helpers and the two functions that name components. The
 * naming tests build on the helpers' rules: a proposed name is first made into a valid identifier,
 * then tried on the component, with a number added when a sibling already has it. Refusals are
 * expected as a false result, not as an exception.
 */
#include "kiv/util/KivUtil.h"

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(TKivUnitMaster, ConvertsEveryDirection)
{
    const TKivUnitMaster Units;
    // EXPECT_DOUBLE_EQ allows for rounding in the last few bits; the results for an unknown unit
    // further down must be exactly 0.
    EXPECT_DOUBLE_EQ(Units.ToIn(25.4, unitMiliMeters), 1.0);
    EXPECT_DOUBLE_EQ(Units.ToIn(2.54, unitCentiMeters), 1.0);
    EXPECT_DOUBLE_EQ(Units.ToMM(2, unitCentiMeters), 20.0);
    EXPECT_DOUBLE_EQ(Units.ToCM(15, unitMiliMeters), 1.5);
    EXPECT_DOUBLE_EQ(Units.InTo(1, unitCentiMeters), 2.54);
    EXPECT_DOUBLE_EQ(Units.InTo(2, unitMiliMeters), 50.8);
    EXPECT_DOUBLE_EQ(Units.MMTo(100, unitCentiMeters), 10.0);
    EXPECT_DOUBLE_EQ(Units.CMTo(5.08, unitInches), 2.0);
    EXPECT_DOUBLE_EQ(Units.UnitToUnit(2, unitCentiMeters, unitMiliMeters), 20.0);
    EXPECT_DOUBLE_EQ(Units.UnitToUnit(3, unitInches, unitInches), 3.0);

    // A value outside the known units must give 0, whether it is the source or the target unit.
    const auto Bad = static_cast<TKivUnits>(7);
    EXPECT_EQ(Units.ToIn(1, Bad), 0.0);
    EXPECT_EQ(Units.InTo(1, Bad), 0.0);
    EXPECT_EQ(Units.UnitToUnit(1, Bad, unitInches), 0.0);
}

TEST(KivUtil, TextHelpers)
{
    EXPECT_TRUE(KivEmpty(QString()));
    EXPECT_TRUE(KivEmpty(QStringLiteral("   ")));
    // Only blanks count as empty; a tab is content. KivRightTrim below draws the same line and
    // stops at the tab in "a\t ".
    EXPECT_FALSE(KivEmpty(QStringLiteral(" \t ")));

    // 300 characters go in and 295 must come out, which shows that long texts are not cut short.
    const QString Long = QString(295, u'x') + QString(5, u' ');
    EXPECT_EQ(KivRightTrim(Long), QString(295, u'x'));
    EXPECT_EQ(KivRightTrim(QStringLiteral("12  ")), QStringLiteral("12"));
    EXPECT_EQ(KivRightTrim(QStringLiteral("    ")), QString());
    EXPECT_EQ(KivRightTrim(QStringLiteral("a\t ")), QStringLiteral("a\t"));

    // The prefix "TKiv" goes in any letter case, otherwise a leading "T". Something must remain:
    // "TKIV" loses only its "T", and a lone "T" stays.
    const struct {
        const char* In;
        const char* Out;
    } Strip[] = {{"TKivLabel", "Label"}, {"tkivband", "band"}, {"TButton", "Button"},
                 {"TKIV", "KIV"},        {"T", "T"},          {"Label", "Label"}, {"", ""}};
    for (const auto& Case : Strip)
        EXPECT_EQ(KivStripFirst(QString::fromLatin1(Case.In)), QString::fromLatin1(Case.Out)) << Case.In;

    // With true the class prefix goes first, giving "Text Label", and then the blank becomes an
    // underscore.
    EXPECT_EQ(KivMakeValidIDent(QStringLiteral("TKivText Label"), true), QStringLiteral("Text_Label"));
    // A leading digit is replaced, not kept behind an added underscore, so the length stays the
    // same.
    EXPECT_EQ(KivMakeValidIDent(QStringLiteral("1abc"), false), QStringLiteral("_abc"));
    EXPECT_EQ(KivMakeValidIDent(QStringLiteral("a-b\u00e9"), false), QStringLiteral("a_b_"));
    EXPECT_EQ(KivMakeValidIDent(QString(), true), QString());
}

namespace {

// A component that refuses one particular name for a reason other than a clash.
class TPickyComponent : public TComponent {
public:
    using TComponent::TComponent;
    void SetName(const QString& NewName) override
    {
        // Throws before the base class is reached, so the component keeps the name it had.
        if (NewName.startsWith(QLatin1String("Forbidden")))
            throw EComponentError(QStringLiteral("refused"));
        TComponent::SetName(NewName);
    }
};

} // namespace

TEST(KivUtil, SetComponentNameRefusesBadNamesAndSwallowsErrors)
{
    TComponent Owner(nullptr);
    auto* First = new TComponent(&Owner);
    auto* Second = new TComponent(&Owner);
    EXPECT_TRUE(KivSetComponentName(First, QStringLiteral("Label")));
    EXPECT_EQ(First->Name(), QStringLiteral("Label"));
    EXPECT_FALSE(KivSetComponentName(Second, QStringLiteral("label")));  // taken, any case
    EXPECT_FALSE(KivSetComponentName(Second, QStringLiteral("  ")));
    EXPECT_FALSE(KivSetComponentName(Second, QStringLiteral("9Lives")));
    // None of the three refused calls may have changed the name.
    EXPECT_TRUE(Second->Name().isEmpty());
}

TEST(KivUtil, AutoSetComponentNameTakesTheFirstFreeNumber)
{
    TComponent Owner(nullptr);
    for (const char* Taken : {"Label", "Label1", "Label2"})
        (new TComponent(&Owner))->SetName(QString::fromLatin1(Taken));
    auto* Fresh = new TComponent(&Owner);
    // The prefix is stripped to give "Label"; that, "Label1" and "Label2" are taken, so the search
    // ends at "Label3".
    EXPECT_TRUE(KivAutoSetComponentName(Fresh, QStringLiteral("TKivLabel"), true));
    EXPECT_EQ(Fresh->Name(), QStringLiteral("Label3"));

    // Without an owner there are no siblings to clash with, so the name is used without a number.
    // The test has to delete this component itself.
    auto* Unowned = new TComponent(nullptr);
    EXPECT_TRUE(KivAutoSetComponentName(Unowned, QStringLiteral("Band"), false));
    EXPECT_EQ(Unowned->Name(), QStringLiteral("Band"));
    delete Unowned;

    EXPECT_FALSE(KivAutoSetComponentName(new TComponent(&Owner), QString(), false));
    // Blanks become underscores, which make a valid name.
    auto* Blank = new TComponent(&Owner);
    // KivSetComponentName refuses the same blanks, because it takes a name as given.
    EXPECT_TRUE(KivAutoSetComponentName(Blank, QStringLiteral("  "), false));
    EXPECT_EQ(Blank->Name(), QStringLiteral("__"));
}

TEST(KivUtil, AutoSetComponentNameStopsWhenANameIsRefusedForAnotherReason)
{
    TComponent Owner(nullptr);
    auto* Picky = new TPickyComponent(&Owner);
    // Every numbered name would start with "Forbidden" too and be refused as well, so a search
    // that took each refusal for a clash would find no end.
    EXPECT_FALSE(KivAutoSetComponentName(Picky, QStringLiteral("Forbidden"), false));
    EXPECT_TRUE(Picky->Name().isEmpty());
}
