#pragma once

#include "kiv/values/KivExpr.h"

#include <functional>

namespace kiv {

class TKivVar;
class TKivVarContainer;

/// What an expression on a report page reads: the page's variables by name (other than
/// the one computing it), its parameters by the name they are bound under, the fields
/// of the page's dataset, and its page counters. Names compare without regard to
/// letter case; a variable hides a parameter and a field of the same name.
class TKivVarExprContext : public TKivExprContext {
public:
    /// The page, looked up when asked (an owner may move between pages).
    using TPageGetter = std::function<TKivVarContainer*()>;

    /// `Self` (may be nullptr) is the variable the expression computes, which it
    /// cannot name.
    TKivVarExprContext(TPageGetter Page, const TKivVar* Self);

    /// A total variable raises: it is read per level, not as one value. A formula
    /// variable not yet compiled in this run is compiled first, for its type.
    std::optional<TKivExprName> FindName(const QString& Name) override;
    std::int32_t PageNumber() override;
    std::int32_t PageCount() override;

private:
    TKivVar* FindVar(TKivVarContainer& Page, const QString& Name) const;

    TPageGetter FPage;
    const TKivVar* FSelf;
};

} // namespace kiv
