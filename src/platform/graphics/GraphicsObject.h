#pragma once

#include "kiv/platform/classes/Persistent.h"

#include <typeinfo>

namespace kiv {

/// The base of fonts, pens and brushes: a persistent value that tells its holder of
/// every change through OnChange (once per change, once per Assign).
class TGraphicsObject : public TPersistent {
    KIV_PERSISTENT(TGraphicsObject, TPersistent)
public:
    const TNotifyEvent& OnChange() const { return FOnChange; }
    void SetOnChange(TNotifyEvent Value) { FOnChange = std::move(Value); }

protected:
    virtual void Changed();

    /// Stores `Value` in `Field` and fires Changed when it differs.
    template <class V>
    void Change(V& Field, const V& Value)
    {
        if (Field == Value)
            return;
        Field = Value;
        Changed();
    }

    /// Assign for a subclass T: when `Source` is a T that differs from this object,
    /// `Copy(Source)` and one Changed(); another class goes to the base's Assign.
    template <class T, class F>
    void AssignAs(const TPersistent* Source, F Copy)
    {
        // Fonts, pens and brushes are assigned for every label printed: compare the
        // exact type first, which costs far less than the cast.
        const auto* Typed = Source && typeid(*Source) == typeid(T) ? static_cast<const T*>(Source)
                                                                   : dynamic_cast<const T*>(Source);
        if (!Typed) {
            TPersistent::Assign(Source);
            return;
        }
        if (*Typed == static_cast<const T&>(*this))
            return;
        Copy(*Typed);
        Changed();
    }

private:
    TNotifyEvent FOnChange;
};

} // namespace kiv
