// Compiles arbitrary bytes (as UTF-8) as an expression over the test names and
// evaluates what compiles, twice. A faulty text must end in EKivExprError, at compile
// time or at run time; anything else (another exception, a crash, a sanitizer report,
// a hang or an unbounded allocation) is a finding.
#include "kiv/values/KivExpr.h"

#include "values/ExprTestContext.h"

#include <cstdlib>

using namespace kiv;
using namespace kiv::test;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* Data, size_t Size)
{
    static TExprTestContext Context;
    const QString Text = QString::fromUtf8(reinterpret_cast<const char*>(Data), qsizetype(Size));
    std::unique_ptr<TKivExpression> Expression;
    try {
        Expression = std::make_unique<TKivExpression>(Text, Context);
    } catch (const EKivExprError& Error) {
        if (Error.Column() < 1 || Error.Column() > TKivExpression::MaxLength + 1)
            std::abort();
        return 0;
    }
    for (int Pass = 0; Pass < 2; ++Pass) {
        try {
            Expression->Evaluate();
        } catch (const EKivExprError&) {
        }
    }
    return 0;
}
