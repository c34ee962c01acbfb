#include "values/ValueRegistration.h"

#include "platform/classes/ClassRegistry.h"
#include "values/KivVar.h"

namespace kiv {

void RegisterValueComponents()
{
    RegisterClasses<TKivLevel, TKivDBVar, TKivExprVar, TKivDateTimeVar, TKivPageVar, TKivTotalvar, TKivRecordVar,
                    TKivPageCountVar, TKivTitleVar, TKivParamVar, TKivFormulaVar>();
}

} // namespace kiv
