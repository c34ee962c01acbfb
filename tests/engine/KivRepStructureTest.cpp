/*
 * Checks how a report's pages, bands, groups, levels and data source guides are linked, and how
 * those links are undone. Most tests create parts owned by one form, attach them through
 * SetParent, and then read the page's lists and the parts' back references. The child drives the
 * attachment: SetParent enters it in the lists of the new page, takes it out of the old ones, or
 * throws EAbort and changes nothing. Deleting a part has to clear the pointers others hold to it.
 * Later tests cover values worked out from such links, such as the main band, the reserved height,
 * a group break and the printable area in pixels.
 */
#include "kiv/engine/KivRep.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/KivVar.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace kiv;

namespace {

/// A report with one group page, all owned by a form.
class Structure : public ::testing::Test {
protected:
    // Makes a band owned by the form, so tests need not delete it. The link to AttachedTo is set
    // before the parent, so the band already has it when it joins the page. A null Parent stands
    // for the fixture's page, and a null AttachedTo leaves the band unattached.
    template <class B>
    B* NewBand(TWinControl* Parent = nullptr, TKivBand* AttachedTo = nullptr)
    {
        auto* Band = new B(&Form);
        if (AttachedTo)
            Band->SetBand(AttachedTo);
        Band->SetParent(Parent ? Parent : Page);
        return Band;
    }

    // Has to stay the first member: members are initialised in declaration order, Report takes
    // this form as its owner, and Page is made by calling Report.
    TForm Form;
    TKivReport* Report = new TKivReport(&Form);
    TKivGrouppage* Page = Report->ToolAddPage();
};

// Bands holds every kind, while a typed list holds just its own. The plain Detail band is
// therefore in Bands alone, and each of the others is in Bands and in one more list.
TEST_F(Structure, EachBandKindGoesIntoItsTypedListsOnceAndLeavesThemOnUnparenting)
{
    auto* Detail = NewBand<TKivBand>();
    auto* Sub = NewBand<TKivSubBand>(nullptr, Detail);
    auto* Overlay = NewBand<TKivOverlayBand>();
    auto* SubData = NewBand<TKivSubDataBand>(nullptr, Detail);
    auto* DataHead = NewBand<TKivDataHeadBand>(nullptr, SubData);
    auto* DataFoot = NewBand<TKivDataFootBand>(nullptr, SubData);

    // The list keeps the order in which the bands were given their parent.
    EXPECT_EQ(Page->Bands(), (std::vector<TKivBand*>{Detail, Sub, Overlay, SubData, DataHead, DataFoot}));
    EXPECT_EQ(Page->SubBands(), std::vector<TKivSubBand*>{Sub});
    EXPECT_EQ(Page->OverLayBands(), std::vector<TKivOverlayBand*>{Overlay});
    EXPECT_EQ(Page->SubDataBands(), std::vector<TKivSubDataBand*>{SubData});
    // Data headers and footers share one list. It can hold both because the footer class converts
    // to the header class.
    EXPECT_EQ(Page->DataHFBands(), (std::vector<TKivDataHeadBand*>{DataHead, DataFoot}));
    for (TKivBand* Band : Page->Bands())
        EXPECT_EQ(Band->Page(), Page);

    // Inserting again never duplicates a member.
    Page->InsertBand(Detail);
    Page->InsertSubBand(Sub);
    EXPECT_EQ(Page->Bands().size(), 6u);
    EXPECT_EQ(Page->SubBands().size(), 1u);

    // The loop runs over its own vector rather than Page->Bands(), because SetParent(nullptr)
    // removes entries from that list during the loop.
    for (TKivBand* Band : std::vector<TKivBand*>{Sub, Overlay, SubData, DataHead, DataFoot})
        Band->SetParent(nullptr);
    // Detail stays although Sub and SubData were attached to it: being attached to a band and
    // being parented to a page are separate links.
    EXPECT_EQ(Page->Bands(), std::vector<TKivBand*>{Detail});
    EXPECT_TRUE(Page->SubBands().empty());
    EXPECT_TRUE(Page->OverLayBands().empty());
    EXPECT_TRUE(Page->SubDataBands().empty());
    EXPECT_TRUE(Page->DataHFBands().empty());
    EXPECT_EQ(Sub->Page(), nullptr);
}

TEST_F(Structure, ReparentingMovesABandBetweenPagesWithItsTypedLists)
{
    TKivGrouppage* Other = Report->ToolAddPage();
    auto* Sub = NewBand<TKivSubBand>();
    // One call does both halves of the move, with no SetParent(nullptr) needed in between.
    Sub->SetParent(Other);
    EXPECT_TRUE(Page->Bands().empty());
    EXPECT_TRUE(Page->SubBands().empty());
    EXPECT_EQ(Other->Bands(), std::vector<TKivBand*>{Sub});
    EXPECT_EQ(Other->SubBands(), std::vector<TKivSubBand*>{Sub});
    EXPECT_EQ(Sub->Page(), Other);
}

// Detail is referred to from many places at once: the page's detail slot, the group header, two
// attached bands and a reserve space. A new kind of reference to a band needs the same clearing on
// deletion, or it is left dangling.
TEST_F(Structure, DeletedMembersLeaveEveryListAndReference)
{
    auto* Detail = NewBand<TKivBand>();
    auto* Sub = NewBand<TKivSubBand>(nullptr, Detail);
    auto* SubData = NewBand<TKivSubDataBand>(nullptr, Detail);
    auto* Group = new TKivGroup(&Form);
    Group->SetParent(Page);
    Page->SetDetail(Detail);
    Group->SetHeader(Detail);
    // The reserve space keeps a band pointer of its own, apart from Sub->Band(), so it is checked
    // separately below.
    Sub->ReserveSpace()->SetBand(Detail);
    // Built while Detail still exists, so that the check of MainList below looks at a list made
    // before the deletion.
    Page->MakeList();

    delete Detail;
    // Deleting a band does not delete the bands attached to it. They stay on the page and just
    // lose their link.
    EXPECT_EQ(Page->Bands(), (std::vector<TKivBand*>{Sub, SubData}));
    EXPECT_EQ(Page->Detail(), nullptr);
    EXPECT_EQ(Group->Header(), nullptr);
    EXPECT_EQ(Sub->Band(), nullptr);
    EXPECT_EQ(SubData->Band(), nullptr);
    EXPECT_EQ(Sub->ReserveSpace()->Band(), nullptr);
    EXPECT_TRUE(Page->MainList().empty());

    delete Sub;
    delete SubData;
    EXPECT_TRUE(Page->Bands().empty());
    EXPECT_TRUE(Page->SubBands().empty());
    EXPECT_TRUE(Page->SubDataBands().empty());

    delete Group;
    EXPECT_TRUE(Page->Groups().empty());

    // The deleted page was also the current one, so the report must drop it from Pages and reset
    // Page() as well.
    delete Page;
    EXPECT_TRUE(Report->Pages().empty());
    EXPECT_EQ(Report->Page(), nullptr);
}

// Without an owner these parts get no help from the form, so the page itself has to tell its
// members that it is going away. The unique_ptrs free them at the end of the test, which means
// that deleting the page must not free them too.
TEST_F(Structure, MembersOfAnotherOwnerHearOfTheirPagesDeletion)
{
    auto* Band = new TKivBand(nullptr);
    std::unique_ptr<TKivBand> Owned(Band);
    auto* Group = new TKivGroup(nullptr);
    std::unique_ptr<TKivGroup> OwnedGroup(Group);
    Band->SetParent(Page);
    Group->SetParent(Page);
    delete Page;
    EXPECT_EQ(Band->Page(), nullptr);
    EXPECT_EQ(Group->Page(), nullptr);
    // A band reaches its report through its page, so this becomes null together with Page().
    EXPECT_EQ(Band->Report(), nullptr);
}

TEST_F(Structure, WrongParentsAreRefusedSilentlyAndLeaveTheTreeAsItWas)
{
    // Both live on the stack although the form owns them, so they are destroyed before the
    // fixture's form is.
    TKivPage PlainPage(&Form);
    TWinControl Panel(&Form);
    auto* Detail = NewBand<TKivBand>();

    struct TCase {
        const char* What;
        TControl* Control;
        TWinControl* Parent;
    };
    // These parts have no parent yet, while Detail and Page do. The table thus covers refusals
    // that must leave a null parent and refusals that must keep a real one.
    auto* Sub = new TKivSubBand(&Form);
    auto* Overlay = new TKivOverlayBand(&Form);
    auto* SubData = new TKivSubDataBand(&Form);
    auto* DataHead = new TKivDataHeadBand(&Form);
    auto* DataFoot = new TKivDataFootBand(&Form);
    auto* Group = new TKivGroup(&Form);
    const TCase Cases[] = {
        {"band on a panel", Detail, &Panel},
        {"band on a band", Detail, Detail},
        {"sub band on a plain page", Sub, &PlainPage},
        {"overlay band on a plain page", Overlay, &PlainPage},
        {"sub-data band on a plain page", SubData, &PlainPage},
        {"data header on a plain page", DataHead, &PlainPage},
        {"data footer on a plain page", DataFoot, &PlainPage},
        {"group on a plain page", Group, &PlainPage},
        {"group on a report", Group, Report},
        {"page on a page", Page, &PlainPage},
        {"page on a panel", Page, &Panel},
    };
    for (const TCase& Case : Cases) {
        // Taken before the attempt, so the comparison holds for parented and unparented controls
        // alike.
        TWinControl* const Before = Case.Control->Parent();
        EXPECT_THROW(Case.Control->SetParent(Case.Parent), EAbort) << Case.What;
        EXPECT_EQ(Case.Control->Parent(), Before) << Case.What;
    }
    // After all the refusals Detail is still listed exactly once, even though it was offered to a
    // panel and to itself.
    EXPECT_EQ(Page->Bands(), std::vector<TKivBand*>{Detail});
    EXPECT_EQ(Detail->Page(), Page);
    EXPECT_TRUE(PlainPage.Bands().empty());
    EXPECT_TRUE(PlainPage.Groups().empty());
    EXPECT_EQ(Report->Pages(), std::vector<TKivPage*>{Page});
    EXPECT_EQ(Page->Report(), Report);

    // A main band is welcome on any page.
    Detail->SetParent(&PlainPage);
    EXPECT_EQ(PlainPage.Bands(), std::vector<TKivBand*>{Detail});
    EXPECT_TRUE(Page->Bands().empty());
}

TEST_F(Structure, ReportKeepsItsPagesAndTheCurrentPage)
{
    // The first page gets the bare name and the second gets the suffix 1, while Order counts from
    // 1. The second page is therefore ReportPage1 with order 2.
    EXPECT_EQ(Page->Name(), "ReportPage");
    EXPECT_EQ(Page->Order(), 1);
    EXPECT_EQ(Page->PageName(), "Page: 1");
    EXPECT_EQ(Page->Text(), " ");
    TKivGrouppage* Second = Report->ToolAddPage();
    EXPECT_EQ(Second->Name(), "ReportPage1");
    EXPECT_EQ(Second->Order(), 2);
    EXPECT_EQ(Report->Pages(), (std::vector<TKivPage*>{Page, Second}));
    // Adding a page makes it the current one.
    EXPECT_EQ(Report->Page(), Second);

    // Taking out a page that is not the current one keeps the current page.
    Page->SetParent(nullptr);
    EXPECT_EQ(Report->Pages(), std::vector<TKivPage*>{Second});
    EXPECT_EQ(Report->Page(), Second);
    EXPECT_EQ(Page->Report(), nullptr);
    // This time the current page is taken out, and with no page left the current page becomes
    // null.
    Second->SetParent(nullptr);
    EXPECT_TRUE(Report->Pages().empty());
    EXPECT_EQ(Report->Page(), nullptr);
}

TEST_F(Structure, GroupMakesNamesItsBandsAndNumbersItsLevel)
{
    auto* Group = new TKivGroup(&Form);
    Group->SetParent(Page);
    // The name is set before AddBands because the new parts are named after it: Customer gives the
    // band CustomerHeader, its band name "Customer Header" and the level CustomerHeaderLevel.
    Group->SetName("Customer");
    Group->AddBands(Page);
    ASSERT_NE(Group->Header(), nullptr);
    ASSERT_NE(Group->Footer(), nullptr);
    EXPECT_EQ(Group->Header()->Name(), "CustomerHeader");
    EXPECT_EQ(Group->Footer()->Name(), "CustomerFooter");
    EXPECT_EQ(Group->Header()->BandName(), "Customer Header");
    EXPECT_EQ(Group->Footer()->BandName(), "Customer Footer");
    EXPECT_EQ(Group->Header()->Height(), 20);
    ASSERT_NE(Group->Header()->Updatelevel(), nullptr);
    EXPECT_EQ(Group->Header()->Updatelevel()->Name(), "CustomerHeaderLevel");
    EXPECT_TRUE(Group->Header()->Updatelevel()->IsHeader());
    EXPECT_FALSE(Group->Footer()->Updatelevel()->IsHeader());
    // Header and footer each bring a level of their own, so one group adds two bands and two
    // levels to the page.
    EXPECT_EQ(Page->Levels().size(), 2u);
    EXPECT_EQ(Page->Bands().size(), 2u);

    // A second group of the same name base gets numbered band names.
    auto* Second = new TKivGroup(&Form);
    Second->SetParent(Page);
    // The 2 in the resulting band name is part of the group's own name: Customer2 plus Header.
    Second->SetName("Customer2");
    Second->AddBands(Page);
    EXPECT_EQ(Second->Header()->Name(), "Customer2Header");

    // Renaming the group later also renews the band name of a header that already exists.
    Group->SetName("Region");
    EXPECT_EQ(Group->Header()->BandName(), "Region Header");
    Group->SetLevel(3);
    EXPECT_EQ(Group->Level(), 3);
    EXPECT_EQ(Group->GroupName(), "Group: 3");

    // A group takes no room on the page: bounds given to it are ignored and it stays invisible.
    Group->SetBounds(5, 6, 7, 8);
    EXPECT_EQ(Group->BoundsRect(), (TRect{0, 0, 0, 0}));
    EXPECT_FALSE(Group->Visible());

    // Of the four bands and four levels on the page, just this group's two of each go. The ones
    // left belong to the second group.
    Group->DeleteBands();
    EXPECT_EQ(Group->Header(), nullptr);
    EXPECT_EQ(Group->Footer(), nullptr);
    EXPECT_EQ(Page->Bands().size(), 2u);
    EXPECT_EQ(Page->Levels().size(), 2u);
}

// The page finds a level in two steps, from the kind to the band in that slot and from there to
// the band's update level. An empty slot gives null, as the page header does here.
TEST_F(Structure, PageAnswersTheLevelsOfItsMainBandsAndNoneWithoutThem)
{
    EXPECT_EQ(Page->BandLevel(lbDetail), nullptr);
    auto* Detail = NewBand<TKivBand>();
    auto* Level = new TKivLevel(&Form);
    Level->SetParent(Page);
    Detail->SetUpdatelevel(Level);
    Page->SetDetail(Detail);
    EXPECT_EQ(Page->BandLevel(lbDetail), Level);
    EXPECT_EQ(Page->BandLevel(lbPageHeader), nullptr);
    EXPECT_EQ(Page->Levels(), std::vector<TKivLevel*>{Level});
    delete Level;
    EXPECT_EQ(Detail->Updatelevel(), nullptr);
    EXPECT_TRUE(Page->Levels().empty());
}

// MainBand follows the attachments until it meets a band that stands by itself. Sub goes through
// DataHead and SubData to Detail, and OnOverlay ends at Overlay.
TEST_F(Structure, MainBandOfAttachedBandsFollowsTheChain)
{
    auto* Detail = NewBand<TKivBand>();
    auto* SubData = NewBand<TKivSubDataBand>(nullptr, Detail);
    auto* DataHead = NewBand<TKivDataHeadBand>(nullptr, SubData);
    auto* Sub = NewBand<TKivSubBand>(nullptr, DataHead);
    auto* Overlay = NewBand<TKivOverlayBand>();
    auto* OnOverlay = NewBand<TKivSubBand>(nullptr, Overlay);
    // Attached to nothing, a sub band has no main band and does not count as its own.
    auto* Loose = NewBand<TKivSubBand>();
    auto* LoopA = NewBand<TKivSubBand>();
    auto* LoopB = NewBand<TKivSubBand>(nullptr, LoopA);
    // Closes a ring of two bands. The walk must notice this and answer null instead of going round
    // forever.
    LoopA->SetBand(LoopB);

    EXPECT_EQ(Detail->MainBand(), Detail);
    EXPECT_EQ(Overlay->MainBand(), Overlay);
    EXPECT_EQ(SubData->MainBand(), Detail);
    EXPECT_EQ(DataHead->MainBand(), Detail);
    EXPECT_EQ(Sub->MainBand(), Detail);
    EXPECT_EQ(OnOverlay->MainBand(), Overlay);
    EXPECT_EQ(Loose->MainBand(), nullptr);
    EXPECT_EQ(LoopA->MainBand(), nullptr);
}

TEST_F(Structure, GroupBreaksWhenItsVariableChangesOrItsHandlerSaysSo)
{
    auto* Group = new TKivGroup(&Form);
    Group->SetParent(Page);
    EXPECT_FALSE(Group->IsBroken()); // no variable, no handler

    auto* Customer = new TKivExprVar(&Form);
    Customer->SetParent(Page);
    Customer->SetDataType(dtypeString);
    Customer->Initialize();
    Customer->SetAsString("Ann");
    // Stores "Ann" as the value to compare with. The group is unbroken while the current value
    // equals it, and setting "Bob" breaks it.
    Customer->UpdateLast();
    Group->SetVariable(Customer);
    EXPECT_FALSE(Group->IsBroken());
    Customer->SetAsString("Bob");
    EXPECT_TRUE(Group->IsBroken());
    // Broken() gives the result kept from the last check, and SetBroken in the handler below
    // overwrites that same result.
    EXPECT_TRUE(Group->Broken());

    // The handler has the last word; its exception goes to the caller (the run fails).
    Group->SetOnCheckBroken([Group](TObject*) { Group->SetBroken(false); });
    // The value still differs from the stored one, so false can come from the handler alone.
    EXPECT_FALSE(Group->IsBroken());
    Group->SetOnCheckBroken([](TObject*) { throw EConvertError(QStringLiteral("bad value")); });
    EXPECT_THROW(Group->IsBroken(), EConvertError);

    delete Customer;
    EXPECT_EQ(Group->Variable(), nullptr);
}

TEST(ReserveSpace, ReservesTheBandHeightTimesTheCountPlusTheSpace)
{
    TKivBand Owner;
    TKivBand Reserved;
    Reserved.SetHeight(30);
    TKivReserveSpace& Space = *Owner.ReserveSpace();
    EXPECT_EQ(Space.Owner(), &Owner);
    EXPECT_EQ(Space.Reserve(), 0);
    Space.SetSpace(5);
    // Without a band just the fixed space counts.
    EXPECT_EQ(Space.Reserve(), 5);
    Space.SetBand(&Reserved);
    Space.SetBandCount(2);
    // Height 30 times 2 bands plus space 5 gives 65.
    EXPECT_EQ(Space.Reserve(), 65);
}

TEST_F(Structure, DataSourceGuideFallsBackToTheDetailLevelAndIsFoundByFullName)
{
    auto* Detail = NewBand<TKivBand>();
    auto* DetailLevel = new TKivLevel(&Form);
    Detail->SetUpdatelevel(DetailLevel);
    Page->SetDetail(Detail);
    auto* Other = new TKivLevel(&Form);
    auto* Guide = new TKivDataSourceGuide(&Form);
    TKivPage PlainPage(&Form);
    EXPECT_THROW(Guide->SetParent(&PlainPage), EAbort);
    Guide->SetParent(Page);
    EXPECT_EQ(Page->DataSourceList(), std::vector<TKivDSGuide*>{Guide});
    EXPECT_TRUE(Guide->CreateVariables());

    Guide->SetUpdateLevel(Other);
    EXPECT_EQ(Guide->UpdateLevel(), Other);
    // Null means no level of its own, so the guide answers with the level of the page's detail
    // band.
    Guide->SetUpdateLevel(nullptr);
    EXPECT_EQ(Guide->UpdateLevel(), DetailLevel);
    Guide->SetUpdateLevel(Other);
    // Deleting the chosen level has the same effect as setting null, and once the detail level is
    // gone too there is nothing left to fall back to.
    delete Other;
    EXPECT_EQ(Guide->UpdateLevel(), DetailLevel);
    delete DetailLevel;
    EXPECT_EQ(Guide->UpdateLevel(), nullptr);

    auto* Orders = new TDataSource(&Form);
    auto* Lines = new TDataSource(&Form);
    Guide->SetDataSource(Lines);
    // The two lists go together by position. Looking up "form.LINES" matches the second name
    // without regard to case, takes the second source and returns the guide that uses it. Orders
    // has a name but no guide, so its lookup gives null.
    Page->SetFullDSLists({Orders, Lines}, {QStringLiteral("Form.Orders"), QStringLiteral("Form.Lines")});
    EXPECT_EQ(Page->GetDataSourceGuide(QStringLiteral("form.LINES")), Guide);
    EXPECT_EQ(Page->GetDataSourceGuide(QStringLiteral("Form.Orders")), nullptr);
    EXPECT_EQ(Page->GetDataSourceGuide(QString()), nullptr);
    delete Lines;
    EXPECT_EQ(Guide->DataSource(), nullptr);
    // The deleted source leaves a null in its place instead of being removed, which keeps the
    // later positions in step with the names.
    EXPECT_EQ(Page->FullDSList(), (std::vector<TDataSource*>{Orders, nullptr}));
    // The list entry and the guide's source are both null now, and the lookup must not take two
    // nulls for a match.
    EXPECT_EQ(Page->GetDataSourceGuide(QStringLiteral("Form.Lines")), nullptr);
    delete Guide;
    EXPECT_TRUE(Page->DataSourceList().empty());
}

TEST(SubDataBand, NewPageRepeatSetInCodeIsKept)
{
    TKivSubDataBand Band;
    Band.SetNewPageRepeat(true);
    EXPECT_TRUE(Band.NewPageRepeat());
}

TEST(SubDataBand, ForgetsItsDataSourceWhenItGoesAway)
{
    TForm Form;
    auto* Band = new TKivSubDataBand(&Form);
    auto* Source = new TDataSource(&Form);
    auto* Data = new TMemDataSet(&Form);
    Source->SetDataSet(Data);
    Band->SetDataSource(Source);
    EXPECT_EQ(Band->DataSet(), Data);
    // The data set itself still exists, but the band knew it only through the source, so both
    // getters become null.
    delete Source;
    EXPECT_EQ(Band->DataSource(), nullptr);
    EXPECT_EQ(Band->DataSet(), nullptr);
}

TEST(Page, DataSetComesFromTheDataSourceElseItsOwn)
{
    TForm Form;
    auto* Page = new TKivGrouppage(&Form);
    auto* Own = new TMemDataSet(&Form);
    auto* Linked = new TMemDataSet(&Form);
    auto* Source = new TDataSource(&Form);
    Source->SetDataSet(Linked);
    Page->SetDataSet(Own);
    EXPECT_EQ(Page->DataSet(), Own);
    Page->SetDataSource(Source);
    EXPECT_EQ(Page->DataSet(), Linked);
    // The data set given earlier does not come back when the source goes away. It has to be set
    // again, as is done below.
    delete Source;
    EXPECT_EQ(Page->DataSource(), nullptr);
    EXPECT_EQ(Page->DataSet(), nullptr);
    Page->SetDataSet(Own);
    delete Own;
    EXPECT_EQ(Page->DataSet(), nullptr);
}

TEST(Page, WidthAndHeightAreThePrintableAreaInReportPixels)
{
    TForm Form;
    auto* Report = new TKivReport(&Form);
    Report->SetPixelsPerInch(100);
    TKivGrouppage* Page = Report->ToolAddPage();
    // Letter with half-inch margins: 7.5 x 10 inches.
    EXPECT_EQ(Page->PixelsPerInch(), 100);
    // Letter is 8.5 by 11 inches, so the width is (8.5 - 0.5 - 0.5) * 100 = 750 and the height is
    // (11 - 0.5 - 0.5) * 100 = 1000.
    EXPECT_EQ(Page->PageWidth(), 750);
    EXPECT_EQ(Page->PageHeight(), 1000);
    // Changing the unit converts the stored sizes and does not reread the same numbers as
    // millimetres, so the pixels stay the same.
    Page->PageSetup()->SetUnits(unitMiliMeters);
    EXPECT_EQ(Page->PageWidth(), 750);
}

// The page keeps these pixels while the page setup and the resolution stay as they are;
// any change, as an event during a run may make, is seen at the next question.
TEST(Page, PrintableAreaFollowsEveryChangeOfThePageSetup)
{
    // Apply gets the report as well as the page setup because the resolution is set on the report.
    struct TCase {
        const char* Change;
        std::function<void(TKivReport&, TKivPageSetup&)> Apply;
        int Left, Top, Width, Height;
    };
    // The last four numbers are the expected left, top, width and height in pixels. With a top
    // margin of 1 inch, the top is 100 and the height is (11 - 1 - 0.5) * 100 = 950, while left
    // and width keep their values.
    const TCase Cases[] = {
        {"top margin", [](TKivReport&, TKivPageSetup& S) { S.SetTopMargin(1); }, 50, 100, 750, 950},
        {"left margin", [](TKivReport&, TKivPageSetup& S) { S.SetLeftMargin(1.5); }, 150, 50, 650, 1000},
        {"bottom and right margins",
         [](TKivReport&, TKivPageSetup& S) {
             S.SetBottomMargin(1);
             S.SetRightMargin(1);
         },
         50, 50, 700, 950},
        {"paper height and width",
         [](TKivReport&, TKivPageSetup& S) {
             S.SetHeight(12);
             S.SetWidth(9);
         },
         50, 50, 800, 1100},
        {"paper size", [](TKivReport&, TKivPageSetup& S) { S.SetSize(psA4); }, 50, 50, 727, 1069},
        {"resolution", [](TKivReport& R, TKivPageSetup&) { R.SetPixelsPerInch(200); }, 100, 100, 1500, 2000},
        {"assigned",
         [](TKivReport&, TKivPageSetup& S) {
             // Differs from a default setup just in its top margin, so after Assign the height is
             // (11 - 2 - 0.5) * 100 = 850.
             TKivPageSetup Other;
             Other.SetTopMargin(2);
             S.Assign(&Other);
         },
         50, 200, 750, 850},
        {"units and a margin in them",
         [](TKivReport&, TKivPageSetup& S) {
             // The unit has to come first so that 50.8 is taken as millimetres, which is 2 inches
             // or 200 pixels.
             S.SetUnits(unitMiliMeters);
             S.SetTopMargin(50.8);
         },
         50, 200, 750, 850},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.Change);
        // Each case gets a new form and report, so one change cannot carry over into the next.
        TForm Form;
        auto* Report = new TKivReport(&Form);
        Report->SetPixelsPerInch(100);
        TKivGrouppage* Page = Report->ToolAddPage();
        // Letter with half-inch margins, asked for before the change.
        ASSERT_EQ(Page->LeftMarginPixels(), 50);
        ASSERT_EQ(Page->TopMarginPixels(), 50);
        ASSERT_EQ(Page->PageWidth(), 750);
        ASSERT_EQ(Page->PageHeight(), 1000);
        // Applied after all four values have been read once, so pixels kept from those calls would
        // show up as wrong results below.
        Case.Apply(*Report, *Page->PageSetup());
        EXPECT_EQ(Page->LeftMarginPixels(), Case.Left);
        EXPECT_EQ(Page->TopMarginPixels(), Case.Top);
        EXPECT_EQ(Page->PageWidth(), Case.Width);
        EXPECT_EQ(Page->PageHeight(), Case.Height);
    }
}

} // namespace
