/*
 * Keeps a process-wide table from lower-cased class name to class info and factory, filled by
 * registration and searched by name when a component must be created.
 */
#include "platform/classes/ClassRegistry.h"

#include "platform/classes/PropertyTable.h"
#include "platform/rtl/Exceptions.h"

#include <QHash>

namespace kiv {

namespace {
QHash<QString, TComponentClass>& Registry()
{
    // Built on first use, so registration can run during static initialisation.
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
    // The answer points into the table; a later registration may invalidate it.
    auto It = Registry().constFind(ClassName.toLower());
    return It == Registry().constEnd() ? nullptr : &It.value();
}

const TComponentClass& FindClass(const QString& ClassName)
{
    if (const TComponentClass* Class = GetClass(ClassName))
        return *Class;
    throw EClassNotFound(QStringLiteral("Class %1 not found").arg(ClassName));
}

} // namespace kiv
