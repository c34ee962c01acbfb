/*
 * Resolves the names in an expression to a type and a reader. The type is settled at lookup, while
 * the value is fetched when the reader runs, so a name looked up once can be read again as the
 * data moves on. Variables are tried first, then the fields of the page's dataset, and an unknown
 * name yields nullopt.
 */
#include "kiv/values/KivVarExprContext.h"

#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/values/KivVar.h"

namespace kiv {

TKivVarExprContext::TKivVarExprContext(TPageGetter Page, const TKivVar* Self) : FPage(std::move(Page)), FSelf(Self) {}

std::optional<TKivExprName> TKivVarExprContext::FindName(const QString& Name)
{
    TKivVarContainer* const Page = FPage();
    if (!Page)
        return std::nullopt;
    if (TKivVar* const Var = FindVar(*Page, Name)) {
        if (dynamic_cast<TKivTotalvar*>(Var))
            throw EKivExprError(0, QStringLiteral("%1 is a total variable, which is read per level, not as one value")
                                       .arg(Var->Name()));
        // PrepareType may compile the other formula right here, so formulas compile depth first
        // and a cycle meets the FCompiling check in TKivFormulaVar::Compile.
        const TKivDataTypes Type =
            dynamic_cast<TKivFormulaVar*>(Var) ? static_cast<TKivFormulaVar*>(Var)->PrepareType() : Var->DataType();
        // The reader holds a bare pointer, so the variable must outlive it.
        return TKivExprName{Type, [Var, Type](TKivExprValue& Value) { Value.Read(Var->Data(), Type); }};
    }
    if (TDataSet* const DataSet = Page->DataSet())
        if (TField* const Field = DataSet->FindField(Name)) {
            const TKivDataTypes Type = GetZelDataType(Field->DataType());
            return TKivExprName{Type, [Field, Type](TKivExprValue& Value) { Value.Read(*Field, Type); }};
        }
    return std::nullopt;
}

std::int32_t TKivVarExprContext::PageNumber()
{
    const TKivVarContainer* const Page = FPage();
    return Page ? Page->PageNumber() : 0;
}

std::int32_t TKivVarExprContext::PageCount()
{
    const TKivVarContainer* const Page = FPage();
    return Page ? Page->PageCount() : 0;
}

TKivVar* TKivVarExprContext::FindVar(TKivVarContainer& Page, const QString& Name) const
{
    // Names get a full pass before bound names, so a variable wins even over a parameter that
    // stands earlier in the list.
    for (TKivVar* Var : Page.VarList())
        if (Var != FSelf && Var->Name().compare(Name, Qt::CaseInsensitive) == 0)
            return Var;
    for (TKivVar* Var : Page.VarList())
        if (const auto* Param = dynamic_cast<TKivParamVar*>(Var))
            if (Param->BoundName().compare(Name, Qt::CaseInsensitive) == 0)
                return Var;
    return nullptr;
}

} // namespace kiv
