// Ownership, names, notifications and parents of components and controls.

#include "TestComponents.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

namespace kiv::test {
namespace {

// An empty result means that nothing was thrown, so comparing with an expected message also
// catches a missing error. Exceptions outside the Exception family pass through and fail the test.
QString ErrorOf(const std::function<void()>& Step)
{
    try {
        Step();
    } catch (const Exception& E) {
        return E.Message();
    }
    return QString();
}

TEST(Component, OwnerDeletesItsComponentsLastCreatedFirst)
{
    // The counter is static and shared with other tests, so only differences from this starting
    // value mean anything.
    const int LiveBefore = TLiveCount::Value;
    auto Owner = std::make_unique<TComponent>();
    auto* First = new TTestItem(Owner.get());
    auto* Second = new TTestItem(Owner.get());
    auto* Grandchild = new TTestItem(Second);
    First->SetName("First");
    Second->SetName("Second");
    Grandchild->SetName("Grandchild");
    EXPECT_EQ(Owner->ComponentCount(), 2);
    EXPECT_EQ(Second->ComponentList(), std::vector<TComponent*>{Grandchild});
    EXPECT_EQ(First->ComponentIndex(), 0);
    EXPECT_EQ(Second->ComponentIndex(), 1);
    // Three items count; the owner is a plain TComponent and is not among them.
    EXPECT_EQ(TLiveCount::Value, LiveBefore + 3);

    // First refers to Second, which is destroyed before it, so the owner's teardown also has to
    // cope with a live reference.
    First->SetLink(Second);
    // The record of destroyed names is static as well, and must be emptied before the step under
    // test.
    TLiveCount::Destroyed.clear();
    Owner.reset();
    EXPECT_EQ(TLiveCount::Value, LiveBefore);
    // A component's own destructor runs before the components it owns go.
    EXPECT_EQ(TLiveCount::Destroyed, (QStringList{"Second", "Grandchild", "First"}));
}

TEST(Component, DeletingAComponentTakesItOutOfItsOwner)
{
    TComponent Owner;
    auto* Item = new TTestItem(&Owner);
    Item->SetName("Item");
    // The item has to leave its owner's list here; otherwise the owner's destructor would delete
    // it a second time at the end of the scope.
    delete Item;
    EXPECT_EQ(Owner.ComponentCount(), 0);
    EXPECT_EQ(Owner.FindComponent("Item"), nullptr);
}

TEST(Component, NamesAreValidIdentifiersUniqueInTheOwner)
{
    TComponent Owner;
    auto* A = new TComponent(&Owner);
    auto* B = new TComponent(&Owner);
    A->SetName("Label1");

    struct TCase {
        const char* Name;
        const char* Error;
    };
    // Covers a leading digit, a space, a letter outside ASCII, and the existing name in two other
    // spellings, since uniqueness ignores case. The message quotes the refused spelling, not the
    // existing one.
    for (const TCase& Case : {TCase{"1Label", "'1Label' is not a valid component name"},
                              TCase{"Label 2", "'Label 2' is not a valid component name"},
                              TCase{"Lab\u00e9l", "'Lab\u00e9l' is not a valid component name"},
                              TCase{"label1", "A component named label1 already exists"},
                              TCase{"LABEL1", "A component named LABEL1 already exists"}}) {
        EXPECT_EQ(ErrorOf([&] { B->SetName(QString::fromUtf8(Case.Name)); }), QString::fromUtf8(Case.Error))
            << Case.Name;
        EXPECT_EQ(B->Name(), "") << "a refused name changes nothing";
    }

    A->SetName("LABEL1"); // a new spelling of its own name
    EXPECT_EQ(Owner.FindComponent("label1"), A);
    B->SetName("_Label_2");
    EXPECT_EQ(Owner.FindComponent("_label_2"), B);
    // An empty name is exempt from both the identifier and the uniqueness rule, and the old name
    // can no longer be found.
    B->SetName(""); // unnamed again
    EXPECT_EQ(Owner.FindComponent("_Label_2"), nullptr);

    // The same name under another owner is fine; moving it in is not.
    TComponent Other;
    auto* C = new TComponent(&Other);
    C->SetName("Label1");
    // The name check has to come before the transfer, so that a refusal leaves C with its former
    // owner and not with none.
    EXPECT_EQ(ErrorOf([&] { Owner.InsertComponent(C); }), "A component named Label1 already exists");
    EXPECT_EQ(C->Owner(), &Other);
}

TEST(Component, InsertAndRemoveComponentMoveOwnership)
{
    TComponent First;
    TComponent Second;
    auto* Item = new TTestItem(&First);
    auto* Watcher = new TTestItem(&Second);
    // Inserting also takes the item out of its previous owner, so a component is in one list at a
    // time.
    Second.InsertComponent(Item);
    EXPECT_EQ(Item->Owner(), &Second);
    EXPECT_EQ(First.ComponentCount(), 0);
    // Calling back() on an empty vector is undefined, hence the stop here if no notification came.
    ASSERT_FALSE(Watcher->Notifications.empty());
    EXPECT_EQ(Watcher->Notifications.back(), std::make_pair(static_cast<TComponent*>(Item), opInsert));

    Second.RemoveComponent(Item);
    // After removal nobody owns the item, and the test has to delete it itself.
    EXPECT_EQ(Item->Owner(), nullptr);
    EXPECT_EQ(Watcher->Notifications.back(), std::make_pair(static_cast<TComponent*>(Item), opRemove));
    delete Item;
}

TEST(Component, DeletingAReferencedComponentClearsTheReference)
{
    // Same owner: the owner's notification reaches the holder.
    TComponent Owner;
    auto* Holder = new TTestItem(&Owner);
    auto* Target = new TTestItem(&Owner);
    Holder->SetLink(Target);
    delete Target;
    EXPECT_EQ(Holder->Link(), nullptr);

    // Another owner: SetReference asked for a free notification.
    TComponent Elsewhere;
    auto* Remote = new TTestItem(&Elsewhere);
    // The link now points at a component of another owner, whose own notifications do not reach
    // Holder.
    Holder->SetLink(Remote);
    delete Remote;
    EXPECT_EQ(Holder->Link(), nullptr);

    // References inside owned objects are cleared as well, and the holder going first
    // leaves nothing dangling in the target.
    auto* Second = new TTestItem(&Elsewhere);
    Second->SetLink(Holder);
    delete Holder;
    EXPECT_EQ(Second->Link(), nullptr);
}

TEST(Component, FreeNotificationIsMutualAndRemovable)
{
    // Neither item has an owner, so only the explicit request can carry news from one to the
    // other. Withdrawing it means B's end goes unreported.
    auto A = std::make_unique<TTestItem>();
    auto B = std::make_unique<TTestItem>();
    A->FreeNotification(B.get());
    A->RemoveFreeNotification(B.get());
    B.reset();
    EXPECT_TRUE(A->Notifications.empty());

    auto C = std::make_unique<TTestItem>();
    // C passes A as the argument, and C is the one that hears of A's end, exactly once.
    C->FreeNotification(A.get());
    A.reset();
    ASSERT_EQ(C->Notifications.size(), 1u);
    EXPECT_EQ(C->Notifications[0].second, opRemove);
}

TEST(Component, DesigningReachesOwnedComponents)
{
    TComponent Owner;
    auto* Child = new TComponent(&Owner);
    // The flag is pushed down to components already owned, and one created later picks it up on
    // insertion. Clearing it travels the same way.
    Owner.SetDesigning(true);
    EXPECT_TRUE(Child->ComponentState().Contains(csDesigning));
    auto* Late = new TComponent(&Owner);
    EXPECT_TRUE(Late->ComponentState().Contains(csDesigning)) << "inserted into a designed owner";
    Owner.SetDesigning(false);
    EXPECT_FALSE(Child->ComponentState().Contains(csDesigning));
}

TEST(Component, RegistryLooksUpWithoutRegardToCase)
{
    // Lookups depend on this registration. GetClass answers null for an unknown name, while
    // FindClass throws.
    RegisterTestClasses();
    EXPECT_EQ(GetClass("ttestitem")->Info, &TTestItem::StaticClassInfo());
    EXPECT_EQ(GetClass("TNoSuch"), nullptr);
    EXPECT_EQ(ErrorOf([] { FindClass("TNoSuch"); }), "Class TNoSuch not found");
    TComponent Owner;
    TComponent* Made = FindClass("TTESTPANEL").Create(&Owner);
    // The class reports its declared spelling, not the one used for the lookup.
    EXPECT_EQ(Made->ClassName(), "TTestPanel");
    EXPECT_EQ(Made->Owner(), &Owner);
}

TEST(Component, PropertyTablesChainToTheBaseClass)
{
    const TClassInfo& Info = TTestItem::StaticClassInfo();
    EXPECT_TRUE(Info.InheritsFrom(TControl::StaticClassInfo()));
    EXPECT_FALSE(Info.InheritsFrom(TWinControl::StaticClassInfo()));
    // The indexed reads below need these entries, so the test stops if the table is shorter.
    ASSERT_GE(Info.Properties().size(), 5u);
    // The base's properties come first, in their order.
    EXPECT_EQ(Info.Properties()[0]->Name(), "Tag");
    EXPECT_EQ(Info.Properties()[1]->Name(), "Left");
    // FindProperty takes a single name; a dotted path is not resolved here, although "pen" on its
    // own is.
    EXPECT_EQ(Info.FindProperty("pen.color"), nullptr);
    EXPECT_EQ(Info.FindProperty("PEN")->Kind(), pkObject);
    // A set property reports the enumeration of its elements, compared by address as one shared
    // description.
    EXPECT_EQ(Info.FindProperty("styles")->Enum(), &KivEnumInfo(fsBold));
}

TEST(Persistent, AssignOfUnrelatedClassesNamesBoth)
{
    TFont Font;
    TPen Pen;
    EXPECT_EQ(ErrorOf([&] { Font.Assign(&Pen); }), "Cannot assign a TPen to a TFont");
    EXPECT_EQ(ErrorOf([&] { Font.Assign(nullptr); }), "Cannot assign a nil to a TFont");
    TComponent Owner;
    Owner.SetName("Owner");
    EXPECT_EQ(Owner.GetNamePath(), "Owner");
    // A component gives its name as the path; an object without a name and owner falls back to its
    // class.
    EXPECT_EQ(Font.GetNamePath(), "TFont");
}

// Owner is declared first because the other members pass it to their constructors. It also deletes
// the components, so the raw pointers need no cleanup, and a test may delete one early because it
// then leaves its owner's list.
class ControlTest : public ::testing::Test {
protected:
    TComponent Owner;
    TTestPanel* Panel = new TTestPanel(&Owner);
    TTestPanel* Other = new TTestPanel(&Owner);
    TScrollBox* Box = new TScrollBox(&Owner);
};

TEST_F(ControlTest, ParentIsKeptApartFromOwner)
{
    auto* Item = new TTestItem(&Owner);
    Item->SetParent(Panel);
    EXPECT_EQ(Item->Owner(), &Owner);
    EXPECT_EQ(Panel->ControlList(), std::vector<TControl*>{Item});
    // Setting a new parent removes the item from the old one, while the owner stays the same
    // throughout.
    Item->SetParent(Other);
    EXPECT_TRUE(Panel->ControlList().empty());
    EXPECT_EQ(Other->ControlList(), std::vector<TControl*>{Item});

    // Deleting the parent leaves the child without parent; deleting the child takes
    // it out of its parent.
    delete Other;
    EXPECT_EQ(Item->Parent(), nullptr);
    Item->SetParent(Panel);
    delete Item;
    EXPECT_TRUE(Panel->ControlList().empty());
}

TEST_F(ControlTest, ARefusedParentLeavesTheTreeUnchanged)
{
    auto* Picky = new TTestPicky(&Owner);
    Picky->SetParent(Panel);
    auto* Item = new TTestItem(&Owner);
    Item->SetParent(Panel);

    EXPECT_THROW(Picky->SetParent(Box), EAbort);
    EXPECT_EQ(Picky->Parent(), Panel);
    // The order shows that the refusal came before any change: a control taken out and put back
    // would stand after Item.
    EXPECT_EQ(Panel->ControlList(), (std::vector<TControl*>{Picky, Item}));
    EXPECT_TRUE(Box->ControlList().empty());

    // A control inside itself is refused by the base.
    Other->SetParent(Panel);
    // Other already sits inside Panel, so this would close a loop in the parent chain.
    EXPECT_THROW(Panel->SetParent(Other), EInvalidOperation);
    EXPECT_THROW(Panel->SetParent(Panel), EInvalidOperation);
    EXPECT_EQ(Panel->Parent(), nullptr);
    EXPECT_EQ(Other->Parent(), Panel);
}

TEST_F(ControlTest, ChildrenKeepTheirOrder)
{
    auto* A = new TTestItem(&Owner);
    auto* B = new TTestItem(&Owner);
    auto* C = new TTestItem(&Owner);
    for (TControl* X : {A, B, C})
        X->SetParent(Panel);
    Panel->SetChildOrder(C, 0);
    EXPECT_EQ(Panel->ControlList(), (std::vector<TControl*>{C, A, B}));
    // A position past the end is clamped to the last place. For reading, an index past the end is
    // an error.
    Panel->SetChildOrder(C, 99);
    EXPECT_EQ(Panel->ControlList(), (std::vector<TControl*>{A, B, C}));
    EXPECT_THROW(Panel->Controls(3), EListError);
}

TEST_F(ControlTest, ColourAndFontFollowTheParentUntilSetOwn)
{
    Panel->SetColor(clAqua);
    Panel->Font()->SetName("Liberation Serif");
    auto* Item = new TTestItem(&Owner);
    Item->SetParent(Panel);
    EXPECT_EQ(Item->Color(), clAqua);
    EXPECT_EQ(Item->Font()->Name(), "Liberation Serif");

    // Changes of the parent reach the children that follow it.
    Panel->SetColor(clRed);
    // The change is made on the font object itself, so the font has to tell its control before the
    // children can follow.
    Panel->Font()->SetHeight(-20);
    EXPECT_EQ(Item->Color(), clRed);
    EXPECT_EQ(Item->Font()->Height(), -20);
    EXPECT_TRUE(Item->ParentColor());
    EXPECT_TRUE(Item->ParentFont());

    // Own values end the following.
    Item->SetColor(clLime);
    // Changing one attribute cuts the whole font loose: the height stays at the -20 it had then
    // and ignores the later -30.
    Item->Font()->SetStyle({fsBold});
    EXPECT_FALSE(Item->ParentColor());
    EXPECT_FALSE(Item->ParentFont());
    Panel->SetColor(clBlue);
    Panel->Font()->SetHeight(-30);
    EXPECT_EQ(Item->Color(), clLime);
    EXPECT_EQ(Item->Font()->Height(), -20);

    // And asking to follow again takes the parent's values.
    Item->SetParentColor(true);
    Item->SetParentFont(true);
    EXPECT_EQ(Item->Color(), clBlue);
    EXPECT_EQ(Item->Font()->Height(), -30);
    // Following again replaces the font as a whole, so the item's own bold is lost.
    EXPECT_EQ(Item->Font()->Style(), TFontStyles{});
}

TEST_F(ControlTest, PropagationReachesGrandchildren)
{
    // The middle panel is told to follow, since a level that kept its own colour would stop the
    // change from reaching Item.
    Other->SetParentColor(true);
    Other->SetParent(Panel);
    auto* Item = new TTestItem(&Owner);
    Item->SetParent(Other);
    Panel->SetColor(clMaroon);
    EXPECT_EQ(Other->Color(), clMaroon);
    EXPECT_EQ(Item->Color(), clMaroon);
}

} // namespace
} // namespace kiv::test
