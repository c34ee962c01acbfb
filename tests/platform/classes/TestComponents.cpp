/*
 * Builds the components that streaming tests load, save and inspect. The property tables tie
 * published names to getters and setters, while DefineProperties adds stored values that have no
 * table entry. Constructors and destructors move one shared static counter, so a test can compare
 * it before and after. The item also records what happens to it during loading, such as
 * notifications, completion calls and its state flags, for checks afterwards. Form text can name
 * these classes once RegisterTestClasses has run.
 */
#include "TestComponents.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv::test {

int TLiveCount::Value = 0;
QStringList TLiveCount::Destroyed;

KIV_PROPERTIES(TTestItem, P)
{
    // The last argument equals the initial value of FCount, 7, so change both together.
    P.Integer("Count", &TTestItem::Count, &TTestItem::SetCount, 7);
    P.Integer("Big", &TTestItem::Big, &TTestItem::SetBig, 0);
    P.Boolean("Flag", &TTestItem::Flag, &TTestItem::SetFlag, false);
    P.Enum("Mode", &TTestItem::Mode, &TTestItem::SetMode, tmFirst);
    P.Set("Styles", &TTestItem::Styles, &TTestItem::SetStyles, TFontStyles{});
    P.Float("Ratio", &TTestItem::Ratio, &TTestItem::SetRatio);
    P.String("Caption", &TTestItem::Caption, &TTestItem::SetCaption);
    P.StringList("Lines", &TTestItem::Lines, &TTestItem::SetLines);
    // Whether the colour is stored is decided by IsColorStored, not by comparison with a fixed
    // value.
    P.Color("Color", ColorIdents(), &TTestItem::Color, &TTestItem::SetColor).Stored(&TTestItem::IsColorStored);
    P.Boolean("ParentColor", &TTestItem::ParentColor, &TTestItem::SetParentColor, true);
    P.Object("Font", &TTestItem::Font).Stored(&TTestItem::IsFontStored);
    P.Boolean("ParentFont", &TTestItem::ParentFont, &TTestItem::SetParentFont, true);
    P.Component("Link", &TTestItem::Link, &TTestItem::SetLink);
    // Only a getter is bound: the item owns its pen through a unique_ptr and offers no setter to
    // replace it.
    P.Object("Pen", &TTestItem::Pen);
    P.Event("OnFire", &TTestItem::OnFire, &TTestItem::SetOnFire);
    P.Event("OnDecide", &TTestItem::OnDecide, &TTestItem::SetOnDecide);
}

TTestItem::TTestItem(TComponent* AOwner) : TGraphicControl(AOwner), FPen(std::make_unique<TPen>())
{
    ++TLiveCount::Value;
}

TTestItem::~TTestItem()
{
    --TLiveCount::Value;
    // The name can still be read here because the base destructors run after this body. Only items
    // are logged, not panels or picky controls.
    TLiveCount::Destroyed.append(Name());
}

void TTestItem::DefineProperties(TFiler& Filer)
{
    TGraphicControl::DefineProperties(Filer);
    Filer.DefineProperty(
        "Version",
        [this](TReader& R) {
            Version = R.ReadInteger();
            LoadingWhileRead = ComponentState().Contains(csLoading) && ComponentState().Contains(csReading);
        },
        [this](TWriter& W) {
            W.WriteInteger(Version);
            WritingWhileWritten = ComponentState().Contains(csWriting);
        },
        true);
    Filer.DefineProperty(
        "Kind",
        [this](TReader& R) {
            const int Index = KivEnumInfo(TTestMode{}).IndexOf(R.ReadIdent());
            // A negative index leaves Kind as it was, while index 1 gives tmSecond.
            if (Index >= 0)
                Kind = TTestMode(Index);
        },
        [this](TWriter& W) { W.WriteIdent(KivEnumInfo(TTestMode{}).Name(Kind)); }, true);
    Filer.DefineProperty(
        "Names",
        [this](TReader& R) {
            // Clearing first makes a second read replace the list instead of extending it.
            Names.clear();
            R.ReadListBegin();
            while (!R.EndOfList())
                Names.append(R.ReadString());
            R.ReadListEnd();
        },
        [this](TWriter& W) {
            W.WriteListBegin();
            for (const QString& Name : Names)
                W.WriteString(Name);
            W.WriteListEnd();
        },
        !Names.isEmpty());
    Filer.DefineBinaryProperty(
        "Blob", [this](const QByteArray& Data) { Blob = Data; }, [this] { return Blob; }, !Blob.isEmpty());
    // There is no write callback, so the value is only ever read. ReadIdent must still consume the
    // identifier, or the reader would stand in front of it when the next property is due.
    Filer.DefineProperty(
        "Legacy", [this](TReader& R) { R.ReadIdent(); SawLegacy = true; }, nullptr, false);
}

void TTestItem::Notification(TComponent* AComponent, TOperation Operation)
{
    TGraphicControl::Notification(AComponent, Operation);
    // The item's own insertion or removal is left out, so tests see only what concerns other
    // components. The stored pointers are not owned.
    if (AComponent != this)
        Notifications.emplace_back(AComponent, Operation);
}

void TTestItem::Loaded()
{
    TGraphicControl::Loaded();
    ++LoadedCalls;
    // Taken at this moment to show whether the reference to the other item was already resolved
    // when Loaded ran.
    LinkSetWhenLoaded = FLink != nullptr;
}

void TTestItem::LoadCompleted()
{
    ++CompletedCalls;
}

KIV_PROPERTIES(TTestPanel, P)
{
    P.Color("Color", ColorIdents(), &TTestPanel::Color, &TTestPanel::SetColor).Stored(&TTestPanel::IsColorStored);
    P.Object("Font", &TTestPanel::Font).Stored(&TTestPanel::IsFontStored);
    P.Boolean("ParentColor", &TTestPanel::ParentColor, &TTestPanel::SetParentColor, false);
    P.Boolean("ParentFont", &TTestPanel::ParentFont, &TTestPanel::SetParentFont, true);
    P.String("Caption", &TTestPanel::Caption, &TTestPanel::SetCaption);
}

TTestPanel::TTestPanel(TComponent* AOwner) : TCustomPanel(AOwner)
{
    ++TLiveCount::Value;
}

TTestPanel::~TTestPanel()
{
    --TLiveCount::Value;
}

KIV_PROPERTIES(TTestPicky, P) {}

TTestPicky::TTestPicky(TComponent* AOwner) : TGraphicControl(AOwner)
{
    ++TLiveCount::Value;
}

TTestPicky::~TTestPicky()
{
    --TLiveCount::Value;
}

void TTestPicky::SetParent(TWinControl* AParent)
{
    // Null passes, so the control can be detached, and so does a class derived from TTestPanel.
    // The check precedes the inherited call, so a refused parent changes nothing.
    if (AParent && !dynamic_cast<TTestPanel*>(AParent))
        Abort();
    TGraphicControl::SetParent(AParent);
}

void RegisterTestClasses()
{
    RegisterClasses<TTestItem, TTestPanel, TTestPicky, TScrollBox>();
}

} // namespace kiv::test
