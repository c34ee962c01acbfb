/*
 * Implements the ownership tree of components, their names, and the messages that keep pointers
 * between them from dangling. An owner lists its components and each of them points back, so
 * Insert and Remove change both sides together. Removal news travels down from the owner through
 * Notification, which also clears published references. Components outside that subtree hear of a
 * destruction only if they are linked through FreeNotification.
 */
#include "kiv/platform/classes/Component.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>

namespace kiv {

KIV_PROPERTIES(TComponent, P)
{
    P.Integer("Tag", &TComponent::Tag, &TComponent::SetTag, 0);
}

namespace {

template <class L>
void EraseFrom(L& List, const TComponent* Item)
{
    // Keeps the order of the remaining items; a list without Item stays as it is, so callers need
    // not check first.
    List.erase(std::remove(List.begin(), List.end(), Item), List.end());
}

/// Clears the published references of `Instance` (and of the objects it owns) that
/// point at `Removed`.
void ClearReferences(TPersistent& Instance, TComponent* Removed, int Depth)
{
    const TClassInfo& Info = Instance.ClassInfo();
    // The depth limit ends the descent when objects refer back to each other: levels 0 to 16 are
    // handled, level 17 returns at once.
    if (!Info.HasReferences() || Depth > 16)
        return;
    for (const TPropertyInfo* Property : Info.Properties()) {
        if (Property->Kind() == pkComponent && Property->Reference(Instance) == Removed)
            Property->SetReference(Instance, nullptr);
        else if (Property->Kind() == pkObject)
            if (TPersistent* Object = Property->Object(Instance))
                ClearReferences(*Object, Removed, Depth + 1);
    }
}

} // namespace

bool IsIdentStart(QChar C)
{
    return (C >= QLatin1Char('a') && C <= QLatin1Char('z')) || (C >= QLatin1Char('A') && C <= QLatin1Char('Z'))
           || C == QLatin1Char('_');
}

bool IsIdentChar(QChar C)
{
    return IsIdentStart(C) || (C >= QLatin1Char('0') && C <= QLatin1Char('9'));
}

bool IsValidIdent(const QString& S)
{
    // The empty test must come first, since S[0] and begin() + 1 need a character. "A1" passes,
    // "1A" fails on its first character.
    return !S.isEmpty() && IsIdentStart(S[0]) && std::all_of(S.begin() + 1, S.end(), IsIdentChar);
}

TComponent::TComponent(TComponent* AOwner)
{
    if (AOwner)
        AOwner->InsertComponent(this);
}

TComponent::~TComponent()
{
    FComponentState.Include(csDestroying);
    // Everybody that asked is told first, then what this component owns goes, and
    // last the owner and its other components hear of it.
    while (!FFreeNotifies.empty()) {
        TComponent* Other = FFreeNotifies.back();
        FFreeNotifies.pop_back();
        // Both halves of the link are gone before Other is told, so the loop shrinks with each
        // pass and Other holds no entry for this component.
        EraseFrom(Other->FFreeNotifies, this);
        Other->Notification(this, opRemove);
    }
    DestroyComponents();
    if (FOwner)
        FOwner->RemoveComponent(this);
}

TPersistent* TComponent::GetOwner() const
{
    return FOwner;
}

void TComponent::SetName(const QString& NewName)
{
    // The comparison is case-sensitive, so changing "edit1" to "Edit1" goes on; ValidateRename
    // then finds this same component as the holder and allows it.
    if (FName == NewName)
        return;
    if (!NewName.isEmpty() && !IsValidIdent(NewName))
        throw EComponentError(QStringLiteral("'%1' is not a valid component name").arg(NewName));
    // Runs before the assignment, so an exception leaves the old name in place.
    if (FOwner)
        FOwner->ValidateRename(this, FName, NewName);
    FName = NewName;
}

void TComponent::ValidateRename(TComponent* AComponent, const QString&, const QString& NewName) const
{
    const TComponent* Holder = NewName.isEmpty() ? nullptr : FindComponent(NewName);
    if (AComponent && Holder && Holder != AComponent)
        throw EComponentError(QStringLiteral("A component named %1 already exists").arg(NewName));
}

void TComponent::SetDesigning(bool Value, bool SetChildren)
{
    if (Value)
        FComponentState.Include(csDesigning);
    else
        FComponentState.Exclude(csDesigning);
    if (SetChildren)
        for (TComponent* Child : FComponents)
            Child->SetDesigning(Value, true);
}

TComponent* TComponent::Components(int Index) const
{
    if (Index < 0 || Index >= ComponentCount())
        throw EListError(QStringLiteral("List index out of bounds (%1)").arg(Index));
    return FComponents[size_t(Index)];
}

int TComponent::ComponentIndex() const
{
    if (!FOwner)
        return -1;
    const auto& List = FOwner->FComponents;
    return int(std::find(List.begin(), List.end(), this) - List.begin());
}

TComponent* TComponent::FindComponent(const QString& AName) const
{
    if (AName.isEmpty())
        return nullptr;
    for (TComponent* Child : FComponents)
        if (Child->FName.compare(AName, Qt::CaseInsensitive) == 0)
            return Child;
    return nullptr;
}

void TComponent::InsertComponent(TComponent* AComponent)
{
    if (AComponent->FOwner == this)
        return;
    // Checked before the component leaves its old owner, so a name clash throws with both owners
    // unchanged.
    ValidateRename(AComponent, QString(), AComponent->FName);
    if (AComponent->FOwner)
        AComponent->FOwner->RemoveComponent(AComponent);
    Insert(AComponent);
    if (FComponentState.Contains(csDesigning))
        AComponent->SetDesigning(true);
    Notification(AComponent, opInsert);
}

void TComponent::RemoveComponent(TComponent* AComponent)
{
    if (AComponent->FOwner != this)
        return;
    // Sent while the component is still in the list, so the walk reaches it as well as its
    // siblings; Remove then cuts the tie.
    Notification(AComponent, opRemove);
    Remove(AComponent);
}

void TComponent::Insert(TComponent* AComponent)
{
    FComponents.push_back(AComponent);
    AComponent->FOwner = this;
}

void TComponent::Remove(TComponent* AComponent)
{
    EraseFrom(FComponents, AComponent);
    AComponent->FOwner = nullptr;
}

void TComponent::DestroyComponents()
{
    // Each component leaves through RemoveComponent in its destructor, so that the
    // ones that stay hear of it while they still exist.
    while (!FComponents.empty())
        delete FComponents.back();
}

void TComponent::FreeNotification(TComponent* AComponent)
{
    if (!AComponent || AComponent == this)
        return;
    // Links are made and dropped in pairs, so checking one side is enough to prevent duplicates on
    // both.
    if (std::find(FFreeNotifies.begin(), FFreeNotifies.end(), AComponent) == FFreeNotifies.end()) {
        FFreeNotifies.push_back(AComponent);
        AComponent->FFreeNotifies.push_back(this);
    }
}

void TComponent::RemoveFreeNotification(TComponent* AComponent)
{
    EraseFrom(FFreeNotifies, AComponent);
    EraseFrom(AComponent->FFreeNotifies, this);
}

void TComponent::Notification(TComponent* AComponent, TOperation Operation)
{
    if (Operation == opRemove && AComponent) {
        RemoveFreeNotification(AComponent);
        ClearReferences(*this, AComponent, 0);
    }
    // A notified component may delete others: walk down and stay inside the list.
    size_t I = FComponents.size();
    while (I > 0) {
        --I;
        FComponents[I]->Notification(AComponent, Operation);
        I = std::min(I, FComponents.size());
    }
}

QString TComponent::GetNamePath() const
{
    return FName;
}

TComponent* TComponent::GetParentComponent() const
{
    return nullptr;
}

void TComponent::SetParentComponent(TComponent*) {}

void TComponent::GetChildren(const TGetChildProc& Proc, const TComponent* Root) const
{
    // Only the root lists what it owns, and only components without a parent component; any other
    // caller gets nothing.
    if (Root != this)
        return;
    for (TComponent* Child : FComponents)
        if (!Child->GetParentComponent())
            Proc(Child);
}

const TEventHandlers* TComponent::EventHandlers() const
{
    return nullptr;
}

void TComponent::Loaded()
{
    FComponentState.Exclude(csLoading);
}

void TComponent::LoadCompleted() {}

} // namespace kiv
