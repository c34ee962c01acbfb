#pragma once

#include "kiv/platform/classes/Component.h"

#include <QString>
#include <functional>
#include <type_traits>
#include <vector>

namespace kiv {

/// Creates a component of a registered class with the given owner.
using TComponentFactory = std::function<TComponent*(TComponent* Owner)>;

/// A registered component class: what the form-file reader creates for `object
/// Name: TClass`.
struct TComponentClass {
    const TClassInfo* Info = nullptr;
    TComponentFactory Create;
};

/// Registers a component class under its class name (registering again replaces it).
void RegisterComponentClass(const TClassInfo& Info, TComponentFactory Factory);
/// The class registered as `ClassName` (case-insensitive), or nullptr.
const TComponentClass* GetClass(const QString& ClassName);
/// As GetClass, but raises EClassNotFound "Class TX not found".
const TComponentClass& FindClass(const QString& ClassName);
/// Every registered class, ordered by name.
std::vector<const TComponentClass*> RegisteredClasses();

namespace Detail {
template <class M>
struct TMemberClass;
template <class R, class C>
struct TMemberClass<R (C::*)() const> {
    using Type = C;
};
} // namespace Detail

/// Registers the component class T, constructed as `new T(Owner)`.
template <class T>
void RegisterClass()
{
    static_assert(std::is_base_of_v<TComponent, T>, "only components are created from form files");
    static_assert(std::is_same_v<typename Detail::TMemberClass<decltype(&T::ClassInfo)>::Type, T>,
                  "the class must declare KIV_PERSISTENT and define KIV_PROPERTIES");
    RegisterComponentClass(T::StaticClassInfo(), [](TComponent* Owner) -> TComponent* { return new T(Owner); });
}

/// Registers several component classes at once.
template <class... T>
void RegisterClasses()
{
    (RegisterClass<T>(), ...);
}

} // namespace kiv
