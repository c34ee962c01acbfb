/*
 * Hands the level class and ten variable classes to the class registry, so that form files can
 * name them.
 */
#include "kiv/values/ValueRegistration.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/values/KivVar.h"

namespace kiv {

void RegisterValueComponents()
{
    RegisterClasses<TKivLevel, TKivDBVar, TKivExprVar, TKivDateTimeVar, TKivPageVar, TKivTotalvar, TKivRecordVar,
                    TKivPageCountVar, TKivTitleVar, TKivParamVar, TKivFormulaVar>();
}

} // namespace kiv
