#pragma once

#include "kiv/values/KivCalcData.h"

namespace kiv {

/// A currency cell: an exact amount with its running calculator (see TKivCalcData).
/// ValueFloat is the selected figure as a double; ttCount answers the count as an
/// amount.
class TKivCurrency : public TKivCalcData<TKivCurrCalc> {
public:
    TKivCurrency();
    QString ClassName() const override;

    /// The figure TotalType selects; writing gives the calculator the amount unchanged.
    Currency ValueCurrency() const { return Figure(); }
    void SetValueCurrency(Currency Value) { Calc().NewVal(Value); }

    /// ValueCurrency.
    Currency AsCurrency() const override;
    /// Gives the calculator the amount unchanged.
    void SetAsCurrency(Currency Value) override;
};

} // namespace kiv
