/*
 * Flattens the class registry and the property tables into plain strings for printing.
 * ClassReferences describes each registered class and, in the same loop, gathers the classes of
 * owned objects into one set shared by all of them. That set is then sorted and appended, less the
 * classes already listed.
 */
#include "ClassReference.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/classes/FormWriter.h"
#include "kiv/platform/classes/PropertyTable.h"

#include <algorithm>
#include <set>

namespace kiv::cli {

namespace {

QString TypeOf(const TPropertyInfo& Property)
{
    // Without a default case, a compiler can warn when a new kind is left out here.
    switch (Property.Kind()) {
    case pkInteger: return QStringLiteral("integer");
    case pkBoolean: return QStringLiteral("boolean");
    case pkEnumeration: return Property.Enum()->TypeName();
    case pkSet: return QStringLiteral("set of ") + Property.Enum()->TypeName();
    case pkFloat: return QStringLiteral("float");
    case pkString: return QStringLiteral("string");
    case pkStringList: return QStringLiteral("string list");
    case pkColor: return QStringLiteral("colour");
    case pkComponent: return QStringLiteral("reference to ") + Property.ValueClass()->Name();
    case pkObject: return QStringLiteral("object ") + Property.ValueClass()->Name();
    case pkEvent: return QStringLiteral("event");
    }
    return {};
}

TClassReference ReferenceOf(const TClassInfo& Info, bool Registered)
{
    TClassReference Class;
    Class.Name = Info.Name();
    Class.Registered = Registered;
    for (const TClassInfo* Parent = Info.Parent(); Parent; Parent = Parent->Parent())
        Class.Ancestors << Parent->Name();
    for (const TPropertyInfo* Property : Info.Properties()) {
        TPropertyReference Entry{Property->Name(), TypeOf(*Property), {}, {}};
        if (const std::optional<TFormValue> Default = Property->DefaultValue())
            Entry.Default = TFormWriter::FormatValue(*Default);
        // Goes by the presence of an enumeration, not by the kind, so a set lists its possible
        // members too.
        if (const TEnumInfo* Enum = Property->Enum())
            for (int I = 0; I < Enum->Count(); ++I)
                Entry.Values << Enum->Name(I);
        Class.Properties.push_back(std::move(Entry));
    }
    return Class;
}

// The classes of the objects `Info` owns, and of what they own in turn.
void CollectObjectClasses(const TClassInfo& Info, std::set<const TClassInfo*>& Found)
{
    // The insertion decides the descent: a class found before is not entered again. This ends the
    // recursion where classes own each other, and walks a class shared by many owners once.
    for (const TPropertyInfo* Property : Info.Properties())
        if (Property->Kind() == pkObject && Found.insert(Property->ValueClass()).second)
            CollectObjectClasses(*Property->ValueClass(), Found);
}

} // namespace

std::vector<TClassReference> ClassReferences()
{
    std::vector<TClassReference> Classes;
    std::set<const TClassInfo*> Objects;
    for (const TComponentClass* Class : RegisteredClasses()) {
        Classes.push_back(ReferenceOf(*Class->Info, true));
        CollectObjectClasses(*Class->Info, Objects);
    }
    std::vector<const TClassInfo*> Owned(Objects.begin(), Objects.end());
    // The set is ordered by address, which can change from one process to the next; sorting by
    // name keeps the output stable.
    std::sort(Owned.begin(), Owned.end(),
              [](const TClassInfo* A, const TClassInfo* B) { return A->Name() < B->Name(); });
    // An owned class that is registered as well already has its entry from the first loop.
    for (const TClassInfo* Info : Owned)
        if (!GetClass(Info->Name()))
            Classes.push_back(ReferenceOf(*Info, false));
    return Classes;
}

} // namespace kiv::cli
