/*
 * Keeps the property tables of persistent classes and converts property values to and from form
 * values. A TClassInfo starts from a copy of its parent's list and lets its describe callback add
 * to it through Add, so FindProperty searches one flat list. Value properties load and save
 * through the PropertyCodec functions: decoders raise EPropertyError when a form value does not
 * fit, while encoders raise EWriteError for a value that has no written form.
 */
#include "kiv/platform/classes/PropertyTable.h"

#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>
#include <cmath>

namespace kiv {

QString TIdentMap::ToIdent(std::int64_t Value) const
{
    // The first match wins, so when two names share a value the one listed first is written, while
    // ToValue still reads both.
    for (const TEntry& Entry : FEntries)
        if (Entry.Value == Value)
            return QString::fromLatin1(Entry.Name);
    return QString();
}

std::optional<std::int64_t> TIdentMap::ToValue(const QString& Ident) const
{
    for (const TEntry& Entry : FEntries)
        if (Ident.compare(QLatin1String(Entry.Name), Qt::CaseInsensitive) == 0)
            return Entry.Value;
    return std::nullopt;
}

TPropertyInfo::TPropertyInfo(const char* Name, TPropertyKind Kind)
    : FName(QString::fromLatin1(Name)), FKind(Kind)
{
}

TPropertyInfo::~TPropertyInfo() = default;

bool TPropertyInfo::IsStored(const TPersistent& Instance) const
{
    // No predicate counts as true. The predicate runs first, so Stored(false) decides the matter
    // without calling the property's getter.
    return (!FStored || FStored(Instance)) && !IsDefault(Instance);
}

TPersistent* TPropertyInfo::Object(const TPersistent&) const
{
    return nullptr;
}

TComponent* TPropertyInfo::Reference(const TPersistent&) const
{
    return nullptr;
}

// A no-op unless overridden, as the reference property does.
void TPropertyInfo::SetReference(TPersistent&, TComponent*) const {}

void TPropertyInfo::SetStoredPredicate(std::function<bool(const TPersistent&)> Predicate)
{
    FStored = std::move(Predicate);
}

void TPropertyInfo::SetRange(double Min, double Max)
{
    FRange = {Min, Max};
}

void TPropertyInfo::CheckRange(double Value) const
{
    if (FRange)
        PropertyCodec::CheckRange(FName, Value, FRange->first, FRange->second);
}

void TPropertyInfo::AddFixup(TReader& Reader, TPersistent& Instance, const TFormValue& Value) const
{
    Reader.AddFixup(Instance, *this, Value);
}

const TEventHandlers& TPropertyInfo::Handlers(TReader& Reader, const TFormValue& Value)
{
    return Reader.Handlers(Value.Position);
}

TClassInfo::TClassInfo(const char* Name, const TClassInfo* Parent, TDescribe Describe)
    : FName(QString::fromLatin1(Name)), FParent(Parent)
{
    if (FParent) {
        // Copies pointers only: the parent keeps ownership, so it must outlive this object and
        // have its table complete by now. The copy has to come before Describe, because Add looks
        // for inherited entries to replace.
        FAll = FParent->FAll;
        FHasReferences = FParent->FHasReferences;
    }
    Describe(*this);
}

TClassInfo::~TClassInfo() = default;

bool TClassInfo::InheritsFrom(const TClassInfo& Ancestor) const
{
    // Compares addresses, which relies on one TClassInfo per class. A class counts as inheriting
    // from itself.
    for (const TClassInfo* Info = this; Info; Info = Info->FParent)
        if (Info == &Ancestor)
            return true;
    return false;
}

namespace {

// Names compare without regard to case. Qt folds case character by character, so
// names of different lengths never match; comparing the lengths first spares most
// comparisons of the class registrations at start.
bool SameName(const QString& A, const QString& B)
{
    return A.size() == B.size() && A.compare(B, Qt::CaseInsensitive) == 0;
}

} // namespace

const TPropertyInfo* TClassInfo::FindProperty(const QString& PropName) const
{
    for (const TPropertyInfo* Property : FAll)
        if (SameName(Property->Name(), PropName))
            return Property;
    return nullptr;
}

TPropertyInfo& TClassInfo::Add(std::unique_ptr<TPropertyInfo> Property)
{
    // Taken before the pointer is moved into FOwn below. The property lives on the heap, so this
    // reference and the pointer in FAll stay valid when FOwn grows.
    TPropertyInfo& Added = *Property;
    // An object property sets the flag without a look into its class, so true can also mean that a
    // nested object merely might hold a reference.
    FHasReferences = FHasReferences || Added.Kind() == pkComponent || Added.Kind() == pkObject;
    auto It =
        std::find_if(FAll.begin(), FAll.end(), [&](const TPropertyInfo* P) { return SameName(P->Name(), Added.Name()); });
    // A redeclared name replaces the entry in place: with Color and Width inherited, declaring
    // Width again leaves two entries in the same order, the second now this class's. The parent's
    // own list is unchanged.
    if (It != FAll.end())
        *It = &Added;
    else
        FAll.push_back(&Added);
    FOwn.push_back(std::move(Property));
    return Added;
}

namespace PropertyCodec {

namespace {
[[noreturn]] void Expected(const char* What, const TFormValue& V)
{
    throw EPropertyError(QStringLiteral("Expected %1 but found %2")
                             .arg(QLatin1String(What), QLatin1String(TFormValue::KindName(V.Kind))));
}
} // namespace

QString DecodeIdent(const TFormValue& V, const char* What)
{
    if (V.Kind != fvIdent)
        Expected(What, V);
    return V.Text;
}

void CheckRange(const QString& Name, double Value, double Min, double Max)
{
    // Also false for NaN.
    if (Value >= Min && Value <= Max)
        return;
    // Fifteen significant digits hide binary rounding, so 0.1 prints as 0.1 and not as
    // 0.10000000000000001.
    const auto Number = [](double X) { return QString::number(X, 'g', 15); };
    throw EPropertyError(QStringLiteral("%1 = %2 is outside the allowed range %3 .. %4")
                             .arg(Name, Number(Value), Number(Min), Number(Max)));
}

std::int64_t DecodeInteger(const TFormValue& V, std::int64_t Min, std::int64_t Max,
                           const TIdentMap* Idents)
{
    std::int64_t Value = 0;
    if (V.Kind == fvInteger) {
        Value = V.Integer;
    } else if (V.Kind == fvIdent && Idents) {
        const auto Named = Idents->ToValue(V.Text);
        if (!Named)
            throw EPropertyError(QStringLiteral("Unknown identifier %1").arg(V.Text));
        Value = *Named;
    } else {
        Expected("an integer", V);
    }
    // Applies to named values too. The property builder passes the limits of the property's type,
    // so its later cast cannot wrap: for an unsigned 8-bit type, 300 raises here instead of
    // becoming 44.
    if (Value < Min || Value > Max)
        throw EPropertyError(
            QStringLiteral("%1 is not within the range %2 .. %3").arg(Value).arg(Min).arg(Max));
    return Value;
}

TFormValue EncodeInteger(std::int64_t Value, const TIdentMap* Idents)
{
    // A value without a name falls back to a plain number, which DecodeInteger accepts with or
    // without a map.
    if (Idents) {
        const QString Ident = Idents->ToIdent(Value);
        if (!Ident.isEmpty())
            return TFormValue::MakeIdent(Ident);
    }
    return TFormValue::MakeInteger(Value);
}

bool DecodeBoolean(const TFormValue& V)
{
    // Only identifiers pass, in upper or lower case; the integers 0 and 1 are refused.
    const QString Ident = DecodeIdent(V, "True or False");
    if (Ident.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (Ident.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    throw EPropertyError(QStringLiteral("Expected True or False but found %1").arg(Ident));
}

TFormValue EncodeBoolean(bool Value)
{
    return TFormValue::MakeIdent(Value ? QStringLiteral("True") : QStringLiteral("False"));
}

namespace {
int Ordinal(const QString& Ident, const TEnumInfo& Info)
{
    // The position in the name list serves as the enumeration's numeric value, so the names must
    // follow the enumerators in order from 0.
    const int Index = Info.IndexOf(Ident);
    if (Index < 0) {
        QStringList Values;
        for (int Value = 0; Value < Info.Count(); ++Value)
            Values << Info.Name(Value);
        throw EPropertyError(QStringLiteral("%1 is not a value of %2; its values are %3")
                                 .arg(Ident, Info.TypeName(), Values.join(QStringLiteral(", "))));
    }
    return Index;
}
} // namespace

int DecodeEnum(const TFormValue& V, const TEnumInfo& Info)
{
    return Ordinal(DecodeIdent(V, "an identifier"), Info);
}

TFormValue EncodeEnum(int Ordinal, const TEnumInfo& Info)
{
    // An empty name marks an ordinal without an identifier. Raising here keeps a value out of the
    // file that DecodeEnum could not read back.
    const QString Name = Info.Name(Ordinal);
    if (Name.isEmpty())
        throw EWriteError(QStringLiteral("%1 is not a value of %2").arg(Ordinal).arg(Info.TypeName()));
    return TFormValue::MakeIdent(Name);
}

std::uint64_t DecodeSet(const TFormValue& V, const TEnumInfo& Info)
{
    if (V.Kind != fvSet)
        Expected("a set", V);
    // Each identifier sets the bit of its ordinal: ordinals 0 and 2 give 1 | 4 = 5. Duplicates
    // change nothing, and an empty set gives 0.
    std::uint64_t Bits = 0;
    for (const QString& Ident : V.Idents)
        Bits |= std::uint64_t(1) << Ordinal(Ident, Info);
    return Bits;
}

TFormValue EncodeSet(std::uint64_t Bits, const TEnumInfo& Info)
{
    QStringList Idents;
    // The bound of 64 keeps the shift within the width of Bits. Names come out in ordinal order,
    // whatever order they were read in; bits beyond the named values are not written.
    for (int I = 0; I < Info.Count() && I < 64; ++I)
        if (Bits & (std::uint64_t(1) << I))
            Idents.append(Info.Name(I));
    return TFormValue::MakeSet(Idents);
}

double DecodeFloat(const TFormValue& V)
{
    if (V.Kind == fvFloat)
        return V.Float;
    // Whole numbers may stand in the text without a decimal point, so an integer is accepted as
    // well.
    if (V.Kind == fvInteger)
        return double(V.Integer);
    Expected("a number", V);
}

TFormValue EncodeFloat(double Value)
{
    // Rejects NaN and both infinities.
    if (!std::isfinite(Value))
        throw EWriteError(QStringLiteral("A form file cannot store the number %1").arg(Value));
    return TFormValue::MakeFloat(Value);
}

QString DecodeString(const TFormValue& V)
{
    // The kind must be checked because identifiers keep their name in Text too and would otherwise
    // pass as strings.
    if (V.Kind != fvString)
        Expected("a string", V);
    return V.Text;
}

TFormValue EncodeString(const QString& Value)
{
    return TFormValue::MakeString(Value);
}

QStringList DecodeStringList(const TFormValue& V)
{
    if (V.Kind != fvList)
        Expected("a list of strings", V);
    QStringList Result;
    // One item of another kind raises and rejects the whole list; an empty list gives an empty
    // result.
    for (const TFormValue& Item : V.Items)
        Result.append(DecodeString(Item));
    return Result;
}

TFormValue EncodeStringList(const QStringList& Value)
{
    TFormValue List = TFormValue::MakeList();
    for (const QString& S : Value)
        List.Items.push_back(TFormValue::MakeString(S));
    return List;
}

} // namespace PropertyCodec

namespace Detail {

void RaiseWrongClass(TComponent* Value, const TClassInfo& Expected)
{
    // Value must not be null; SetReference calls this only after checking that.
    throw EPropertyError(QStringLiteral("%1 is a %2, not a %3")
                             .arg(Value->Name(), Value->ClassName(), Expected.Name()));
}

void RaiseObjectIsNotAValue(const QString& Name)
{
    // One argument fills both %1 markers: for Font the message ends "as in Font.Name = ...".
    throw EPropertyError(
        QStringLiteral("%1 is an object: give its properties, as in %1.Name = ...").arg(Name));
}

void RaiseUnknownHandler(const QString& Name)
{
    // The event property raises this before it calls its setter, so a failed lookup leaves the
    // current binding in place.
    throw EPropertyError(QStringLiteral("No event handler is registered as %1").arg(Name));
}

} // namespace Detail

} // namespace kiv
