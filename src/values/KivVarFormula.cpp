/*
 * Computes a variable from an expression. Initialize compiles the text while a report runs and
 * drops the compiled form otherwise; UpdateData evaluates it into the cell. A formula that another
 * one reads is compiled on demand through PrepareType, and both compiling and updating raise on a
 * circular reference.
 */
#include "kiv/values/KivVar.h"

#include "kiv/values/KivExpr.h"
#include "kiv/values/KivVarExprContext.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/resources/KivStrings.h"

namespace kiv {

KIV_PROPERTIES(TKivFormulaVar, P)
{
    P.String("Expression", &TKivFormulaVar::Expression, &TKivFormulaVar::SetExpression);
    P.Component("UpdateLevel", &TKivFormulaVar::UpdateLevel, &TKivFormulaVar::SetUpdateLevel);
}

TKivFormulaVar::TKivFormulaVar(TComponent* AOwner)
    : TKivVar(AOwner, vidFormulaVar, dtypeUnknown), FContext(std::make_unique<TKivVarExprContext>([this] { return Page(); }, this))
{
}

TKivFormulaVar::~TKivFormulaVar() = default;

bool TKivFormulaVar::NeedsPageCount() const
{
    // Before compiling, a plain text search has to do, which also answers true for a longer name
    // that contains the word.
    return FCompiled ? FCompiled->UsesPageCount() : FExpression.contains(QLatin1String("pagecount"), Qt::CaseInsensitive);
}

void TKivFormulaVar::Compile()
{
    if (FCompiling)
        throw Exception(KivFmtLoadStr(sKivCircularReference, Name()));
    FCompiling = true;
    try {
        FCompiled = std::make_unique<TKivExpression>(FExpression, *FContext);
    } catch (const EKivExprError& Error) {
        // ExpressionError throws, so the flag is cleared first; left set, it would make the next
        // Compile report a circular reference.
        FCompiling = false;
        ExpressionError(Error);
    } catch (...) {
        FCompiling = false;
        throw;
    }
    FCompiling = false;
    SetDataType(FCompiled->Type());
}

TKivDataTypes TKivFormulaVar::PrepareType()
{
    if (!FCompiled)
        Compile();
    return DataType();
}

void TKivFormulaVar::Initialize()
{
    if (Running())
        Compile();
    else
        FCompiled.reset();
    TKivVar::Initialize();
}

void TKivFormulaVar::UpdateData()
{
    // Evaluating may update other variables, and one that reads this formula would come back here.
    if (UpdateMode() == umUpdating)
        throw Exception(KivFmtLoadStr(sKivCircularReference, Name()));
    // Without a compiled expression there is nothing to evaluate, and the update must not stay
    // pending.
    if (!FCompiled) {
        SetUpdateMode(umNoUpdate);
        return;
    }
    RunUpdate([this] {
        try {
            FCompiled->Evaluate().Write(Cell(), DataType());
        } catch (const EKivExprError& Error) {
            ExpressionError(Error);
        }
    });
}

void TKivFormulaVar::ExpressionError(const EKivExprError& Error) const
{
    throw Exception(QStringLiteral("The expression of the variable %1, column %2: %3")
                        .arg(Name())
                        .arg(Error.Column())
                        .arg(Error.What()));
}

} // namespace kiv
