/*
 * Finds handlers by lower-cased name, the key form that Register and Remove use, and raises the
 * error for Bind's type mismatch.
 */
#include "kiv/platform/classes/EventHandlers.h"

#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

const TEventHandlers::TEntry* TEventHandlers::Find(const QString& Name) const
{
    auto It = FHandlers.constFind(Name.toLower());
    return It == FHandlers.constEnd() ? nullptr : &It.value();
}

void TEventHandlers::WrongType(const QString& Name)
{
    throw EPropertyError(QStringLiteral("The handler %1 does not fit this event").arg(Name));
}

} // namespace kiv
