/*
 * Keeps a process-wide table from class name to class description and factory. Names are
 * lower-cased on registration and on lookup, so both must fold case the same way. Lookups hand out
 * pointers into the table itself rather than copies.
 */
#include "kiv/platform/classes/ClassRegistry.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QHash>

#include <algorithm>
#include <utility>

namespace kiv {

namespace {
QHash<QString, TComponentClass>& Registry()
{
    // Built on the first call, so a registration made while other static objects are still being
    // initialised already finds a usable table.
    static QHash<QString, TComponentClass> Classes;
    return Classes;
}
} // namespace

void RegisterComponentClass(const TClassInfo& Info, TComponentFactory Factory)
{
    Registry().insert(Info.Name().toLower(), TComponentClass{&Info, std::move(Factory)});
}

const TComponentClass* GetClass(const QString& ClassName)
{
    auto It = Registry().constFind(ClassName.toLower());
    return It == Registry().constEnd() ? nullptr : &It.value();
}

const TComponentClass& FindClass(const QString& ClassName)
{
    if (const TComponentClass* Class = GetClass(ClassName))
        return *Class;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
}

std::vector<const TComponentClass*> RegisteredClasses()
{
    std::vector<const TComponentClass*> Classes;
    for (const TComponentClass& Class : std::as_const(Registry()))
        Classes.push_back(&Class);
    // The hash has no dependable order, so sorting makes the result repeatable.
    std::sort(Classes.begin(), Classes.end(),
              [](const TComponentClass* A, const TComponentClass* B) { return A->Info->Name() < B->Info->Name(); });
    return Classes;
}

} // namespace kiv
