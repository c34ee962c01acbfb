#pragma once

// Published properties: every persistent class declares its table once, in its source
// file, and the table chains to the base class's:
//
//     KIV_PROPERTIES(TFont, P)
//     {
//         P.Integer("Height", &TFont::Height, &TFont::SetHeight);
//         P.String("Name", &TFont::Name, &TFont::SetName);
//         P.Integer("Size", &TFont::Size, &TFont::SetSize).Stored(false);
//         P.Set("Style", &TFont::Style, &TFont::SetStyle);
//     }
//
// Getters and setters are member functions (of the class or a base class). A value
// given after the setter is the declared default: the writer leaves the property out
// while it has that value. Without one, ordinal values are always written; strings,
// string lists and floats are left out while empty or 0, as the host library does
// (NoDefault() makes them always written); references while nil, events while unbound.

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/EventHandlers.h"
#include "kiv/platform/classes/FormTree.h"
#include "kiv/platform/classes/Persistent.h"
#include "kiv/platform/classes/Set.h"

#include <QString>
#include <QStringList>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>
#include <vector>

namespace kiv {

class TReader;

/// The kinds of published property.
enum TPropertyKind : std::uint8_t {
    pkInteger,
    pkBoolean,
    pkEnumeration, // one identifier of an enumeration
    pkSet,         // [identifiers]
    pkFloat,
    pkString,
    pkStringList,
    pkColor,     // an integer that may be written as a colour identifier
    pkComponent, // a reference to another component, by name
    pkObject,    // an owned persistent object; its properties are written dotted
    pkEvent,     // a handler name
};

/// Names for some integer values: colours (clRed), character sets (ANSI_CHARSET).
class TIdentMap {
public:
    struct TEntry {
        std::int64_t Value;
        const char* Name;
    };
    TIdentMap(std::initializer_list<TEntry> Entries) : FEntries(Entries) {}

    /// The name of `Value`, or an empty string.
    QString ToIdent(std::int64_t Value) const;
    /// The value named `Ident` (case-insensitive), or nothing.
    std::optional<std::int64_t> ToValue(const QString& Ident) const;

private:
    std::vector<TEntry> FEntries;
};

/// One published property: how to read it from a form value and write it to one.
class TPropertyInfo {
public:
    TPropertyInfo(const char* Name, TPropertyKind Kind);
    virtual ~TPropertyInfo();

    const QString& Name() const { return FName; }
    TPropertyKind Kind() const { return FKind; }
    /// The identifiers of a pkEnumeration or pkSet property.
    const TEnumInfo* Enum() const { return FEnum; }

    /// True when the writer stores the property of `Instance`: its stored predicate
    /// holds and the value is not the default.
    bool IsStored(const TPersistent& Instance) const;
    /// The value as the form file writes it.
    virtual TFormValue Save(const TPersistent& Instance) const = 0;
    /// Sets the property from a form value. Raises EPropertyError, with a message
    /// that names what was expected, when the value does not fit.
    virtual void Load(TPersistent& Instance, const TFormValue& Value, TReader& Reader) const = 0;

    /// The declared default as the form file writes it; nothing when the property has
    /// none (it is then always written, or left out only while nil or unbound).
    virtual std::optional<TFormValue> DefaultValue() const { return std::nullopt; }
    /// pkComponent: the class a reference must have; pkObject: the owned object's
    /// class; nullptr for the other kinds.
    virtual const TClassInfo* ValueClass() const { return nullptr; }

    /// pkObject: the owned object.
    virtual TPersistent* Object(const TPersistent& Instance) const;
    /// pkComponent: the component referred to, and setting it (nullptr clears it).
    /// SetReference raises EPropertyError when `Value` has the wrong class.
    virtual TComponent* Reference(const TPersistent& Instance) const;
    virtual void SetReference(TPersistent& Instance, TComponent* Value) const;

    void SetStoredPredicate(std::function<bool(const TPersistent&)> Predicate);
    virtual void ClearDefault() = 0;
    /// Limits the values a form file may give a number property to Min .. Max.
    void SetRange(double Min, double Max);

protected:
    virtual bool IsDefault(const TPersistent& Instance) const = 0;
    void SetEnum(const TEnumInfo* Info) { FEnum = Info; }
    /// Defers a reference until the whole file is read.
    void AddFixup(TReader& Reader, TPersistent& Instance, const TFormValue& Value) const;
    /// The handlers that events of the file being read bind to.
    static const TEventHandlers& Handlers(TReader& Reader, const TFormValue& Value);
    /// Raises EPropertyError when a range is set and Value lies outside it.
    void CheckRange(double Value) const;

private:
    QString FName;
    TPropertyKind FKind;
    const TEnumInfo* FEnum = nullptr;
    std::function<bool(const TPersistent&)> FStored;
    std::optional<std::pair<double, double>> FRange;
};

/// A class's name, base class and published properties.
class TClassInfo {
public:
    using TDescribe = void (*)(TClassInfo& Info);

    TClassInfo(const char* Name, const TClassInfo* Parent, TDescribe Describe);
    ~TClassInfo();
    TClassInfo(const TClassInfo&) = delete;
    TClassInfo& operator=(const TClassInfo&) = delete;

    const QString& Name() const { return FName; }
    const TClassInfo* Parent() const { return FParent; }
    bool InheritsFrom(const TClassInfo& Ancestor) const;

    /// All properties, the base class's first; a property that a subclass declares
    /// again keeps the base's place.
    const std::vector<const TPropertyInfo*>& Properties() const { return FAll; }
    /// The property `PropName` (case-insensitive), or nullptr.
    const TPropertyInfo* FindProperty(const QString& PropName) const;
    /// True when some property (here or nested) is a component reference.
    bool HasReferences() const { return FHasReferences; }

    /// Used by TPropertyBuilder while the table is being declared.
    TPropertyInfo& Add(std::unique_ptr<TPropertyInfo> Property);

private:
    QString FName;
    const TClassInfo* FParent;
    std::vector<std::unique_ptr<TPropertyInfo>> FOwn;
    std::vector<const TPropertyInfo*> FAll;
    bool FHasReferences = false;
};

/// The value codecs of the ordinary kinds; they raise EPropertyError on a misfit.
namespace PropertyCodec {
std::int64_t DecodeInteger(const TFormValue& V, std::int64_t Min, std::int64_t Max,
                           const TIdentMap* Idents);
TFormValue EncodeInteger(std::int64_t Value, const TIdentMap* Idents);
bool DecodeBoolean(const TFormValue& V);
TFormValue EncodeBoolean(bool Value);
int DecodeEnum(const TFormValue& V, const TEnumInfo& Info);
TFormValue EncodeEnum(int Ordinal, const TEnumInfo& Info);
std::uint64_t DecodeSet(const TFormValue& V, const TEnumInfo& Info);
TFormValue EncodeSet(std::uint64_t Bits, const TEnumInfo& Info);
double DecodeFloat(const TFormValue& V);
TFormValue EncodeFloat(double Value);
QString DecodeString(const TFormValue& V);
TFormValue EncodeString(const QString& Value);
QStringList DecodeStringList(const TFormValue& V);
TFormValue EncodeStringList(const QStringList& Value);
/// The name of an identifier value; raises when it is another kind.
QString DecodeIdent(const TFormValue& V, const char* Expected);
/// Raises EPropertyError naming the property Name, Value and the range when Value
/// (a number read from a form file) is not within Min .. Max.
void CheckRange(const QString& Name, double Value, double Min, double Max);
} // namespace PropertyCodec

namespace Detail {

[[noreturn]] void RaiseWrongClass(TComponent* Value, const TClassInfo& Expected);
[[noreturn]] void RaiseObjectIsNotAValue(const QString& Name);
[[noreturn]] void RaiseUnknownHandler(const QString& Name);

template <class G, class T>
using TGetterValue = std::decay_t<std::invoke_result_t<G, const T&>>;

/// A property of a plain value type V with its codec.
template <class T, class V>
class TValueProperty final : public TPropertyInfo {
public:
    using TGet = std::function<V(const T&)>;
    using TSet = std::function<void(T&, V)>;
    using TEncode = std::function<TFormValue(const V&)>;
    using TDecode = std::function<V(const TFormValue&)>;

    TValueProperty(const char* Name, TPropertyKind Kind, TGet Get, TSet Set, TEncode Encode,
                   TDecode Decode, std::optional<V> Default)
        : TPropertyInfo(Name, Kind), FGet(std::move(Get)), FSet(std::move(Set)),
          FEncode(std::move(Encode)), FDecode(std::move(Decode)), FDefault(std::move(Default))
    {
    }
    using TPropertyInfo::SetEnum;

    TFormValue Save(const TPersistent& Instance) const override
    {
        return FEncode(FGet(static_cast<const T&>(Instance)));
    }
    void Load(TPersistent& Instance, const TFormValue& Value, TReader&) const override
    {
        V Decoded = FDecode(Value);
        if constexpr (std::is_arithmetic_v<V> && !std::is_same_v<V, bool>)
            CheckRange(double(Decoded));
        FSet(static_cast<T&>(Instance), std::move(Decoded));
    }
    void ClearDefault() override { FDefault.reset(); }
    std::optional<TFormValue> DefaultValue() const override
    {
        if (!FDefault)
            return std::nullopt;
        return FEncode(*FDefault);
    }

protected:
    bool IsDefault(const TPersistent& Instance) const override
    {
        return FDefault && FGet(static_cast<const T&>(Instance)) == *FDefault;
    }

private:
    TGet FGet;
    TSet FSet;
    TEncode FEncode;
    TDecode FDecode;
    std::optional<V> FDefault;
};

/// A reference to a component of class C.
template <class T, class C>
class TReferenceProperty final : public TPropertyInfo {
public:
    using TGet = std::function<C*(const T&)>;
    using TSet = std::function<void(T&, C*)>;

    TReferenceProperty(const char* Name, TGet Get, TSet Set)
        : TPropertyInfo(Name, pkComponent), FGet(std::move(Get)), FSet(std::move(Set))
    {
    }

    TFormValue Save(const TPersistent& Instance) const override
    {
        return TFormValue::MakeIdent(FGet(static_cast<const T&>(Instance))->Name());
    }
    void Load(TPersistent& Instance, const TFormValue& Value, TReader& Reader) const override
    {
        const QString Ident = PropertyCodec::DecodeIdent(Value, "a component name");
        if (Ident.compare(QLatin1String("nil"), Qt::CaseInsensitive) == 0)
            FSet(static_cast<T&>(Instance), nullptr);
        else
            AddFixup(Reader, Instance, Value);
    }
    TComponent* Reference(const TPersistent& Instance) const override
    {
        return FGet(static_cast<const T&>(Instance));
    }
    const TClassInfo* ValueClass() const override { return &C::StaticClassInfo(); }
    void SetReference(TPersistent& Instance, TComponent* Value) const override
    {
        C* Typed = dynamic_cast<C*>(Value);
        if (Value && !Typed)
            RaiseWrongClass(Value, C::StaticClassInfo());
        FSet(static_cast<T&>(Instance), Typed);
    }
    void ClearDefault() override {}

protected:
    bool IsDefault(const TPersistent& Instance) const override
    {
        const C* Value = FGet(static_cast<const T&>(Instance));
        return !Value || Value->Name().isEmpty();
    }

private:
    TGet FGet;
    TSet FSet;
};

/// An owned persistent object; the writer stores its properties dotted.
template <class T, class O>
class TObjectProperty final : public TPropertyInfo {
public:
    using TGet = std::function<O*(const T&)>;

    TObjectProperty(const char* Name, TGet Get)
        : TPropertyInfo(Name, pkObject), FGet(std::move(Get))
    {
    }

    TFormValue Save(const TPersistent&) const override { RaiseObjectIsNotAValue(Name()); }
    void Load(TPersistent&, const TFormValue&, TReader&) const override
    {
        RaiseObjectIsNotAValue(Name());
    }
    TPersistent* Object(const TPersistent& Instance) const override
    {
        return FGet(static_cast<const T&>(Instance));
    }
    const TClassInfo* ValueClass() const override { return &O::StaticClassInfo(); }
    void ClearDefault() override {}

protected:
    bool IsDefault(const TPersistent& Instance) const override
    {
        return FGet(static_cast<const T&>(Instance)) == nullptr;
    }

private:
    TGet FGet;
};

/// An event, stored as the name of the handler it is bound to.
template <class T, class E>
class TEventProperty final : public TPropertyInfo {
public:
    using TGet = std::function<E(const T&)>;
    using TSet = std::function<void(T&, E)>;

    TEventProperty(const char* Name, TGet Get, TSet Set)
        : TPropertyInfo(Name, pkEvent), FGet(std::move(Get)), FSet(std::move(Set))
    {
    }

    TFormValue Save(const TPersistent& Instance) const override
    {
        return TFormValue::MakeIdent(HandlerName(FGet(static_cast<const T&>(Instance))));
    }
    void Load(TPersistent& Instance, const TFormValue& Value, TReader& Reader) const override
    {
        const QString Ident = PropertyCodec::DecodeIdent(Value, "a handler name");
        E Event;
        if (!Handlers(Reader, Value).Bind(Ident, Event))
            RaiseUnknownHandler(Ident);
        FSet(static_cast<T&>(Instance), std::move(Event));
    }
    void ClearDefault() override {}

protected:
    bool IsDefault(const TPersistent& Instance) const override
    {
        return HandlerName(FGet(static_cast<const T&>(Instance))).isEmpty();
    }

private:
    TGet FGet;
    TSet FSet;
};

template <class G, class T>
auto MakeGetter(G Get)
{
    return [Get](const T& Instance) { return std::invoke(Get, Instance); };
}
template <class S, class T, class V>
auto MakeSetter(S Set)
{
    return [Set](T& Instance, V Value) { std::invoke(Set, Instance, std::move(Value)); };
}

} // namespace Detail

/// Options of a declared property: `.Stored(&T::IsColorStored)`, `.Stored(false)`,
/// `.NoDefault()`, `.Range(0, 100)`.
template <class T>
class TPropertyOptions {
public:
    explicit TPropertyOptions(TPropertyInfo& Info) : FInfo(Info) {}

    /// Writes the property only while `Predicate(instance)` holds.
    template <class P>
    TPropertyOptions& Stored(P Predicate)
    {
        FInfo.SetStoredPredicate([Predicate](const TPersistent& Instance) {
            return bool(std::invoke(Predicate, static_cast<const T&>(Instance)));
        });
        return *this;
    }
    /// `Stored(false)`: never written (read when present).
    TPropertyOptions& Stored(bool Value)
    {
        FInfo.SetStoredPredicate([Value](const TPersistent&) { return Value; });
        return *this;
    }
    /// Always written, even when empty or 0.
    TPropertyOptions& NoDefault()
    {
        FInfo.ClearDefault();
        return *this;
    }
    /// A number that a form file may set only to Min .. Max; any other value is an
    /// error of the file.
    TPropertyOptions& Range(double Min, double Max)
    {
        FInfo.SetRange(Min, Max);
        return *this;
    }

private:
    TPropertyInfo& FInfo;
};

/// Declares the published properties of class T (see the top of this header).
template <class T>
class TPropertyBuilder {
    template <class G>
    using V = Detail::TGetterValue<G, T>;

public:
    explicit TPropertyBuilder(TClassInfo& Info) : FInfo(Info) {}

    template <class G, class S>
    TPropertyOptions<T> Integer(const char* Name, G Get, S Set,
                                std::optional<V<G>> Default = std::nullopt)
    {
        using I = V<G>;
        static_assert(std::is_integral_v<I> && !std::is_same_v<I, bool>, "an integer getter");
        return AddValue<I>(Name, pkInteger, Get, Set, Default, IntegerEncoder<I>(nullptr),
                           IntegerDecoder<I>(nullptr));
    }

    /// An integer that is written as an identifier of `Idents` where it has one.
    template <class G, class S>
    TPropertyOptions<T> Mapped(const char* Name, const TIdentMap& Idents, G Get, S Set,
                               std::optional<V<G>> Default = std::nullopt)
    {
        using I = V<G>;
        static_assert(std::is_integral_v<I>, "an integer getter");
        return AddValue<I>(Name, pkInteger, Get, Set, Default, IntegerEncoder<I>(&Idents),
                           IntegerDecoder<I>(&Idents));
    }

    template <class G, class S>
    TPropertyOptions<T> Color(const char* Name, const TIdentMap& ColorIdents, G Get, S Set,
                              std::optional<V<G>> Default = std::nullopt)
    {
        using I = V<G>;
        return AddValue<I>(Name, pkColor, Get, Set, Default, IntegerEncoder<I>(&ColorIdents),
                           IntegerDecoder<I>(&ColorIdents));
    }

    template <class G, class S>
    TPropertyOptions<T> Boolean(const char* Name, G Get, S Set,
                                std::optional<bool> Default = std::nullopt)
    {
        static_assert(std::is_same_v<V<G>, bool>, "a bool getter");
        return AddValue<bool>(
            Name, pkBoolean, Get, Set, Default,
            [](const bool& B) { return PropertyCodec::EncodeBoolean(B); },
            [](const TFormValue& F) { return PropertyCodec::DecodeBoolean(F); });
    }

    /// An enumeration with `const TEnumInfo& KivEnumInfo(E)`.
    template <class G, class S>
    TPropertyOptions<T> Enum(const char* Name, G Get, S Set,
                             std::optional<V<G>> Default = std::nullopt)
    {
        using E = V<G>;
        static_assert(std::is_enum_v<E>, "an enumeration getter");
        const TEnumInfo* Info = &KivEnumInfo(E{});
        return AddValue<E>(
            Name, pkEnumeration, Get, Set, Default,
            [Info](const E& X) { return PropertyCodec::EncodeEnum(int(X), *Info); },
            [Info](const TFormValue& F) { return E(PropertyCodec::DecodeEnum(F, *Info)); }, Info);
    }

    /// A TSet<E> with `const TEnumInfo& KivEnumInfo(E)`.
    template <class G, class S>
    TPropertyOptions<T> Set(const char* Name, G Get, S Set,
                            std::optional<V<G>> Default = std::nullopt)
    {
        using TS = V<G>;
        const TEnumInfo* Info = &KivEnumInfo(typename TS::TElement{});
        return AddValue<TS>(
            Name, pkSet, Get, Set, Default,
            [Info](const TS& X) { return PropertyCodec::EncodeSet(X.Bits(), *Info); },
            [Info](const TFormValue& F) { return TS::FromBits(PropertyCodec::DecodeSet(F, *Info)); },
            Info);
    }

    template <class G, class S>
    TPropertyOptions<T> Float(const char* Name, G Get, S Set, double Default = 0.0)
    {
        using F = V<G>;
        static_assert(std::is_floating_point_v<F>, "a floating-point getter");
        return AddValue<F>(
            Name, pkFloat, Get, Set, F(Default),
            [](const F& X) { return PropertyCodec::EncodeFloat(double(X)); },
            [](const TFormValue& X) { return F(PropertyCodec::DecodeFloat(X)); });
    }

    template <class G, class S>
    TPropertyOptions<T> String(const char* Name, G Get, S Set, const QString& Default = QString())
    {
        static_assert(std::is_same_v<V<G>, QString>, "a QString getter");
        return AddValue<QString>(
            Name, pkString, Get, Set, Default,
            [](const QString& X) { return PropertyCodec::EncodeString(X); },
            [](const TFormValue& X) { return PropertyCodec::DecodeString(X); });
    }

    /// A list of strings, written `Lines.Strings = ('one' 'two')` as the host library
    /// writes its string lists.
    template <class G, class S>
    TPropertyOptions<T> StringList(const char* Name, G Get, S Set)
    {
        static_assert(std::is_same_v<V<G>, QStringList>, "a QStringList getter");
        return AddValue<QStringList>(
            Name, pkStringList, Get, Set, QStringList(),
            [](const QStringList& X) { return PropertyCodec::EncodeStringList(X); },
            [](const TFormValue& X) { return PropertyCodec::DecodeStringList(X); });
    }

    /// A reference to a component; the getter answers a pointer to its class.
    template <class G, class S>
    TPropertyOptions<T> Component(const char* Name, G Get, S Set)
    {
        using C = std::remove_pointer_t<V<G>>;
        static_assert(std::is_base_of_v<TComponent, C>, "a component-pointer getter");
        return Add(std::make_unique<Detail::TReferenceProperty<T, C>>(
            Name, Detail::MakeGetter<G, T>(Get), Detail::MakeSetter<S, T, C*>(Set)));
    }

    /// An owned persistent object (Font, Pen ...).
    template <class G>
    TPropertyOptions<T> Object(const char* Name, G Get)
    {
        using O = std::remove_pointer_t<V<G>>;
        static_assert(std::is_base_of_v<TPersistent, O>, "a persistent-pointer getter");
        return Add(std::make_unique<Detail::TObjectProperty<T, O>>(
            Name, Detail::MakeGetter<G, T>(Get)));
    }

    /// An event of a std::function type.
    template <class G, class S>
    TPropertyOptions<T> Event(const char* Name, G Get, S Set)
    {
        using E = V<G>;
        return Add(std::make_unique<Detail::TEventProperty<T, E>>(
            Name, Detail::MakeGetter<G, T>(Get), Detail::MakeSetter<S, T, E>(Set)));
    }

private:
    template <class I>
    static auto IntegerEncoder(const TIdentMap* Idents)
    {
        return [Idents](const I& X) { return PropertyCodec::EncodeInteger(std::int64_t(X), Idents); };
    }
    template <class I>
    static auto IntegerDecoder(const TIdentMap* Idents)
    {
        return [Idents](const TFormValue& F) {
            return I(PropertyCodec::DecodeInteger(F, std::numeric_limits<I>::min(),
                                                  std::int64_t(std::numeric_limits<I>::max()), Idents));
        };
    }

    template <class X, class G, class S, class Enc, class Dec>
    TPropertyOptions<T> AddValue(const char* Name, TPropertyKind Kind, G Get, S Set,
                                 std::optional<X> Default, Enc Encode, Dec Decode,
                                 const TEnumInfo* Enum = nullptr)
    {
        auto P = std::make_unique<Detail::TValueProperty<T, X>>(
            Name, Kind, Detail::MakeGetter<G, T>(Get), Detail::MakeSetter<S, T, X>(Set),
            std::move(Encode), std::move(Decode), std::move(Default));
        P->SetEnum(Enum);
        return Add(std::move(P));
    }
    TPropertyOptions<T> Add(std::unique_ptr<TPropertyInfo> P)
    {
        return TPropertyOptions<T>(FInfo.Add(std::move(P)));
    }

    TClassInfo& FInfo;
};

} // namespace kiv

/// Defines the class info and the property table of `Class` (declared with
/// KIV_PERSISTENT) in its source file; the block that follows declares the properties
/// through the builder `P`.
#define KIV_PROPERTIES(Class, P)                                                           \
    static void KivDescribe_##Class(::kiv::TPropertyBuilder<Class>& P);                    \
    const ::kiv::TClassInfo& Class::StaticClassInfo()                                      \
    {                                                                                      \
        static const ::kiv::TClassInfo Info(#Class, &Class::inherited::StaticClassInfo(),  \
                                            [](::kiv::TClassInfo& I) {                     \
                                                ::kiv::TPropertyBuilder<Class> B(I);       \
                                                KivDescribe_##Class(B);                    \
                                            });                                            \
        return Info;                                                                       \
    }                                                                                      \
    const ::kiv::TClassInfo& Class::ClassInfo() const { return StaticClassInfo(); }        \
    static void KivDescribe_##Class([[maybe_unused]] ::kiv::TPropertyBuilder<Class>& P)
