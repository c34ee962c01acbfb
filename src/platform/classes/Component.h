#pragma once

#include "kiv/platform/classes/Persistent.h"
#include "kiv/platform/classes/Set.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <vector>

namespace kiv {

class TEventHandlers;
class TReader;
class TWriter;

/// What a component is going through.
enum TComponentStateItem : std::uint8_t {
    csLoading,    // read from a form file; cleared by Loaded
    csReading,    // its own properties are being read
    csWriting,    // its properties are being written
    csDestroying, // its destructor has begun
    csDesigning,  // it is being designed (design-only branches run)
    csInline,     // it is an inline root: it owns the components read inside it
};
using TComponentState = TSet<TComponentStateItem>;

/// What a Notification reports.
enum TOperation : std::uint8_t { opInsert, opRemove };

class TComponent;
using TGetChildProc = std::function<void(TComponent* Child)>;

/// A named persistent object with an owner. The owner owns and deletes its components
/// (last created first); a component's name is a valid identifier, unique among the
/// components of its owner without regard to case, or empty.
///
/// When a component goes away, everybody that may point at it hears of it through
/// Notification(Component, opRemove): its owner and all the owner's components, and
/// every component that asked for it with FreeNotification. The base Notification
/// clears the published references (property tables) that point at the removed
/// component; a subclass clears its other pointers in its override and calls the
/// base. The removed component may be in its destructor already: compare the pointer,
/// never call or cast it.
class TComponent : public TPersistent {
    KIV_PERSISTENT(TComponent, TPersistent)
public:
    explicit TComponent(TComponent* AOwner = nullptr);
    ~TComponent() override;

    TComponent* Owner() const { return FOwner; }
    TPersistent* GetOwner() const override;

    const QString& Name() const { return FName; }
    /// Renames the component. Raises EComponentError when `NewName` is neither empty
    /// nor a valid identifier, or when another component of the owner has it.
    virtual void SetName(const QString& NewName);
    int Tag() const { return FTag; }
    void SetTag(int Value) { FTag = Value; }

    TComponentState ComponentState() const { return FComponentState; }
    /// Sets or clears csDesigning on this component and, with `SetChildren`, on the
    /// components it owns.
    void SetDesigning(bool Value, bool SetChildren = true);

    /// The components this one owns, in creation order.
    int ComponentCount() const { return int(FComponents.size()); }
    TComponent* Components(int Index) const;
    const std::vector<TComponent*>& ComponentList() const { return FComponents; }
    /// The position of this component in its owner's list, -1 without an owner.
    int ComponentIndex() const;
    /// The owned component called `AName` (case-insensitive), or nullptr.
    TComponent* FindComponent(const QString& AName) const;

    /// Takes `AComponent` over from its current owner. Raises EComponentError when its
    /// name is taken here; nothing changes then.
    void InsertComponent(TComponent* AComponent);
    /// Releases an owned component: it has no owner afterwards and is not deleted.
    void RemoveComponent(TComponent* AComponent);
    /// Deletes every owned component, last created first.
    void DestroyComponents();

    /// Asks to be told (Notification opRemove) when `AComponent` goes away, for a
    /// reference to a component of another owner. The link is mutual.
    void FreeNotification(TComponent* AComponent);
    void RemoveFreeNotification(TComponent* AComponent);

    QString GetNamePath() const override;

    /// The component a form file nests this one inside (a control's parent); the
    /// base has none.
    virtual TComponent* GetParentComponent() const;
    /// Places the component inside `Parent` while it is read; the base ignores it.
    virtual void SetParentComponent(TComponent* Parent);
    /// Calls `Proc` for every component that a form file nests inside this one, in
    /// order. The base (as the root `Root`) gives the owned components that have no
    /// parent component.
    virtual void GetChildren(const TGetChildProc& Proc, const TComponent* Root) const;

    /// The named event handlers that a form file read into this component (as root)
    /// binds its events to; the base has none. TForm has a registry.
    virtual const TEventHandlers* EventHandlers() const;

protected:
    virtual void Notification(TComponent* AComponent, TOperation Operation);
    /// Called once the whole form file this component came from has been read and
    /// every reference in it resolved. The base clears csLoading; overrides call it.
    virtual void Loaded();
    /// Called after every component of the form file has run Loaded: the place for
    /// work that needs the whole tree (a report's AutoRun). The base does nothing.
    virtual void LoadCompleted();
    /// Checks that `AComponent` may carry `NewName` among the components of this one
    /// (when renamed or inserted). The base refuses a name another owned component has.
    virtual void ValidateRename(TComponent* AComponent, const QString& CurName,
                                const QString& NewName) const;

    /// Points a reference field at `Value` and asks for its removal notification.
    template <class C>
    void SetReference(C*& Field, C* Value)
    {
        Field = Value;
        if (Value)
            FreeNotification(Value);
    }

private:
    friend class TReader;
    friend class TWriter;

    void Insert(TComponent* AComponent);
    void Remove(TComponent* AComponent);
    void Include(TComponentStateItem Item) { FComponentState.Include(Item); }
    void Exclude(TComponentStateItem Item) { FComponentState.Exclude(Item); }

    TComponent* FOwner = nullptr;
    QString FName;
    int FTag = 0;
    TComponentState FComponentState;
    std::vector<TComponent*> FComponents;
    std::vector<TComponent*> FFreeNotifies;
};

/// True for a character that may begin an identifier: an ASCII letter or "_".
bool IsIdentStart(QChar C);
/// True for a character that may continue an identifier: IsIdentStart or an ASCII digit.
bool IsIdentChar(QChar C);
/// True when `S` is a valid identifier: IsIdentStart, then IsIdentChar characters.
bool IsValidIdent(const QString& S);

} // namespace kiv
