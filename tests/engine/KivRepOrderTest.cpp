/*
 * Checks how a page sorts its bands for printing and how it builds the table of bands with their
 * attachments. The fixture's helpers put named bands on one page; OrderBands then rearranges and
 * renumbers the page's band list, and Names turns a list into a string that can be compared.
 * MakeList, first called after OrderBands in these tests, fills the table that BandListOf,
 * MainList and OverLayList read. Equal orders, loops, missing bands and repeated builds are
 * covered as edge cases.
 */
#include "kiv/engine/KivRep.h"

#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QStringList>

#include <map>

using namespace kiv;

namespace {

/// Builds pages from a compact description and reads band orders back as names.
class BandOrder : public ::testing::Test {
public:
    // Makes a band of class B on the current page. The parent is set last, so the band joins the
    // page with its name, attachment and order already in place. The form owns it, and callers do
    // not delete it.
    template <class B>
    B* Add(const char* Name, TKivBand* AttachedTo = nullptr, int Order = 0)
    {
        auto* Band = new B(&Form);
        Band->SetName(QLatin1String(Name));
        Band->SetBand(AttachedTo);
        Band->SetOrder(Order);
        Band->SetParent(Page);
        return Band;
    }
    TKivSubBand* AddSub(const char* Name, TKivBand* AttachedTo, bool Above, int Order = 0)
    {
        auto* Band = Add<TKivSubBand>(Name, AttachedTo, Order);
        Band->SetAbove(Above);
        return Band;
    }
    TKivOverlayBand* AddOverlay(const char* Name, bool First, int Order)
    {
        auto* Band = Add<TKivOverlayBand>(Name, nullptr, Order);
        Band->SetFirst(First);
        return Band;
    }
    // Makes a group with a header and a footer named after it, so "Inner" gives InnerH and InnerF.
    // Level is a sort key here and may have gaps; OrderBands replaces it with the group's
    // position.
    TKivGroup* AddGroup(const char* Name, int Level)
    {
        auto* Group = new TKivGroup(&Form);
        Group->SetParent(Page);
        Group->SetName(QLatin1String(Name));
        // The temporary behind qPrintable lives to the end of the full expression and so outlasts
        // the call to Add.
        Group->SetHeader(Add<TKivBand>(qPrintable(QLatin1String(Name) + "H")));
        Group->SetFooter(Add<TKivBand>(qPrintable(QLatin1String(Name) + "F")));
        Group->SetLevel(Level);
        return Group;
    }
    /// The five main bands, added last so that their place comes from OrderBands.
    void AddMainBands()
    {
        // This is exactly the reverse of the printing order, so a list that was left unsorted
        // cannot pass by chance.
        Page->SetFoot(Add<TKivBand>("Foot"));
        Page->SetPageFoot(Add<TKivBand>("PageFoot"));
        Page->SetDetail(Add<TKivBand>("Detail"));
        Page->SetPageHead(Add<TKivBand>("PageHead"));
        Page->SetHead(Add<TKivBand>("Head"));
    }
    template <class L>
    static std::string Names(const L& List)
    {
        QStringList Result;
        for (const auto* Band : List)
            Result << Band->Name();
        return Result.join(' ').toStdString();
    }
    std::string Ordered()
    {
        Page->OrderBands();
        return Names(Page->Bands());
    }
    // Gives null for an unknown name or a component that is not a band. The tests use the result
    // unchecked, so their names have to exist.
    TKivBand* Band(const char* Name) { return dynamic_cast<TKivBand*>(Form.FindComponent(QLatin1String(Name))); }

    // Form must stay ahead of Page, whose initializer passes the form's address as owner.
    TForm Form;
    TKivGrouppage* Page = new TKivGrouppage(&Form);
};

TEST_F(BandOrder, MainBandsGroupsAndOverlaysTakeTheirPlaces)
{
    // Both overlays have order 0, and the one marked First is added second, so it is the flag that
    // puts Watermark ahead of Stamp.
    AddOverlay("Stamp", false, 0);
    AddOverlay("Watermark", true, 0);
    // Levels 5 and 2 sort to Outer, Inner and become 1 and 0. Headers run from outer to inner,
    // footers back from inner to outer.
    AddGroup("Inner", 5);
    AddGroup("Outer", 2);
    AddMainBands();
    EXPECT_EQ(Ordered(), "Head PageHead OuterH InnerH Detail InnerF OuterF PageFoot Foot Watermark Stamp");
    EXPECT_EQ(Page->Groups()[0]->Name(), "Outer");
    EXPECT_EQ(Page->Groups()[0]->Level(), 0);
    EXPECT_EQ(Page->Groups()[1]->Level(), 1);
    EXPECT_EQ(Page->Groups()[1]->GroupName(), "Group: 1");
    // The band-list table takes the group footers in group order.
    Page->MakeList();
    EXPECT_EQ(Names(Page->MainList()), "Head PageHead OuterH InnerH Detail OuterF InnerF PageFoot Foot");
    // ListPos is the index in MainList, from 0: Head 0, PageHead 1, OuterH 2, InnerH 3, Detail 4,
    // OuterF 5.
    EXPECT_EQ(Band("OuterF")->ListPos(), 5);
}

TEST_F(BandOrder, AttachedBandsAreNumberedInTheirPlaces)
{
    // Build adds bands around a ready detail band, and Expected is the whole list after sorting.
    // An empty Orders means that only the sequence is checked.
    struct TCase {
        const char* What;
        std::function<void(BandOrder&, TKivBand* Detail)> Build;
        const char* Expected;
        std::map<const char*, int> Orders;
    };
    const TCase Cases[] = {
        {"sub bands with equal orders: the later in the list first",
         [](BandOrder& T, TKivBand* D) {
             // Both have order 0, so the tie decides: Below2, added later, comes first and gets 0.
             // Sub-data bands settle the same tie the other way round.
             T.AddSub("Below1", D, false);
             T.AddSub("Below2", D, false);
         },
         "Detail Below2 Below1",
         {{"Below2", 0}, {"Below1", 1}}},
        {"sub bands above and below, each numbered from 0",
         [](BandOrder& T, TKivBand* D) {
             // Bands above and below are separate rows. Below, 3 and 7 become 0 and 1; above, 4
             // and 9 become 0 and 1 as well.
             T.AddSub("BelowB", D, false, 7);
             T.AddSub("AboveA", D, true, 4);
             T.AddSub("BelowA", D, false, 3);
             T.AddSub("AboveB", D, true, 9);
         },
         "AboveA AboveB Detail BelowA BelowB",
         {{"AboveA", 0}, {"AboveB", 1}, {"BelowA", 0}, {"BelowB", 1}}},
        {"sub-data bands with equal orders: the earlier in the list first",
         [](BandOrder& T, TKivBand* D) {
             T.Add<TKivSubDataBand>("DataA", D);
             T.Add<TKivSubDataBand>("DataB", D);
         },
         "Detail DataA DataB",
         {{"DataA", 0}, {"DataB", 1}}},
        {"a sub-data band between its data headers and footers, with its own sub bands",
         [](BandOrder& T, TKivBand* D) {
             // DetailBelow is added first but ends last: sub-data bands with their own attachments
             // come before the sub bands below the same band.
             T.AddSub("DetailBelow", D, false);
             auto* Data = T.Add<TKivSubDataBand>("Data", D);
             T.Add<TKivDataFootBand>("DataFoot", Data);
             T.Add<TKivDataHeadBand>("DataHead", Data);
             T.AddSub("DataAbove", Data, true);
             T.AddSub("DataBelow", Data, false);
         },
         "Detail DataHead DataAbove Data DataBelow DataFoot DetailBelow",
         {}},
        {"a sub band on a sub band is reached by no rule",
         [](BandOrder& T, TKivBand* D) {
             // Not being reached means being left out: SubOfSub is no longer in the page's list
             // after sorting.
             auto* Sub = T.AddSub("Sub", D, false);
             T.AddSub("SubOfSub", Sub, false);
         },
         "Detail Sub",
         {}},
        {"bands attached in a loop are reached by no rule",
         [](BandOrder& T, TKivBand* D) {
             // DataA hangs on DataB and DataB on DataA, so no path leads to them from Detail.
             // Sorting must still come to an end and drops both.
             auto* DataA = T.Add<TKivSubDataBand>("DataA", D);
             auto* DataB = T.Add<TKivSubDataBand>("DataB", DataA);
             DataA->SetBand(DataB);
         },
         "Detail",
         {}},
    };
    for (const TCase& Case : Cases) {
        SCOPED_TRACE(Case.What);
        // This destroys the page of the previous case too and leaves Page dangling, so a new page
        // has to be made before Add is used again.
        Form.DestroyComponents();
        Page = new TKivGrouppage(&Form);
        auto* Detail = Add<TKivBand>("Detail");
        Page->SetDetail(Detail);
        Case.Build(*this, Detail);
        EXPECT_EQ(Ordered(), Case.Expected);
        for (const auto& [Name, Order] : Case.Orders)
            EXPECT_EQ(Band(Name)->Order(), Order) << Name;
    }
}

TEST_F(BandOrder, BandsAddedInAnyOrderAreSortedIntoPlace)
{
    Page->OrderBands(); // no bands: nothing to do, and nothing breaks
    EXPECT_TRUE(Page->Bands().empty());
    // Sub is created first but gets its parent last. It stands at the end of the unsorted list,
    // which shows that joining the page sets the place, not creation.
    auto* Sub = new TKivSubBand(&Form);
    Sub->SetName("Sub");
    AddMainBands();
    Sub->SetBand(Page->Detail());
    Sub->SetAbove(true);
    Sub->SetParent(Page);
    const std::string Before = Names(Page->Bands());
    EXPECT_EQ(Before, "Foot PageFoot Detail PageHead Head Sub");
    EXPECT_EQ(Ordered(), "Head PageHead Sub Detail PageFoot Foot");
}

TEST_F(BandOrder, BandListTableHoldsEachBandWithItsAttachments)
{
    AddMainBands();
    TKivGroup* Group = AddGroup("Group", 0);
    auto* Detail = Page->Detail();
    AddSub("Above", Detail, true);
    auto* Data = Add<TKivSubDataBand>("Data", Detail);
    Add<TKivDataHeadBand>("DataHead", Data);
    Add<TKivDataFootBand>("DataFoot", Data);
    AddSub("Below", Detail, false);
    AddOverlay("Overlay", true, 0);
    // Relies on new bands going to the end of the list: before OrderBands runs, back() is the
    // overlay just added.
    Add<TKivSubDataBand>("OnOverlay", Page->Bands().back());
    Page->OrderBands();
    Page->MakeList();

    struct TCase {
        const char* Band;
        const char* List;
    };
    // A list goes one step deep: Detail's holds Data but not its header and footer, which are in
    // Data's own list. A band with nothing attached is listed alone.
    const TCase Cases[] = {
        {"Head", "Head"},
        {"PageHead", "PageHead"},
        {"GroupH", "GroupH"},
        {"Detail", "Above Detail Data Below"},
        {"Data", "DataHead Data DataFoot"},
        {"DataHead", "DataHead"},
        {"DataFoot", "DataFoot"},
        {"Above", "Above"},
        {"Below", "Below"},
        {"GroupF", "GroupF"},
        {"PageFoot", "PageFoot"},
        {"Foot", "Foot"},
        {"Overlay", "Overlay OnOverlay"},
        {"OnOverlay", "OnOverlay"},
    };
    for (const TCase& Case : Cases)
        EXPECT_EQ(Names(Page->BandListOf(*Band(Case.Band))), Case.List) << Case.Band;
    // There is one case for each of the 14 bands on the page, so equal sizes mean that no band is
    // missing and none is entered twice.
    EXPECT_EQ(Page->PageList().size(), std::size(Cases));
    EXPECT_EQ(Names(Page->MainList()), "Head PageHead GroupH Detail GroupF PageFoot Foot");
    EXPECT_EQ(Names(Page->OverLayList()), "Overlay");
    // Built again, the table is the same.
    Page->MakeList();
    EXPECT_EQ(Page->PageList().size(), std::size(Cases));
    EXPECT_EQ(Names(Page->BandListOf(*Detail)), "Above Detail Data Below");
    EXPECT_EQ(Group->Header()->ListPos(), 2);
}

TEST_F(BandOrder, PagesWithoutSomeMainBandsOrMissingGroupBandsStillOrderAndList)
{
    auto* Detail = Add<TKivBand>("Detail");
    auto* Foot = Add<TKivBand>("Foot");
    AddSub("Above", Detail, true);
    Page->SetFoot(Foot);
    Page->SetDetail(Detail);
    auto* Group = new TKivGroup(&Form);
    Group->SetParent(Page);
    // The group has no header, and the page no Head, PageHead or PageFoot; such gaps are skipped,
    // and the remaining bands keep their relative places.
    Group->SetFooter(Add<TKivBand>("OnlyFooter"));
    EXPECT_EQ(Ordered(), "Above Detail OnlyFooter Foot");
    Page->MakeList();
    EXPECT_EQ(Names(Page->MainList()), "Detail OnlyFooter Foot");
    EXPECT_EQ(Names(Page->BandListOf(*Detail)), "Above Detail");

    auto* Loose = new TKivBand(&Form);
    Loose->SetName("Loose");
    // Loose has no parent and is no main band, so the table has no entry for it, and asking is an
    // error rather than an empty list.
    EXPECT_THROW(Page->BandListOf(*Loose), EListError);

    // A main band that is not one of the page's bands prints alone, however often
    // the table is built.
    Page->SetHead(Loose);
    // Two builds in a row would show entries piling up, as "Loose Loose".
    Page->MakeList();
    Page->MakeList();
    EXPECT_EQ(Names(Page->BandListOf(*Loose)), "Loose");
}

} // namespace
