/*
 * Reads and writes the generic currency form straight through the cell's running calculator,
 * without passing through its double forms.
 */
#include "kiv/values/KivCurr.h"

namespace kiv {

TKivCurrency::TKivCurrency() : TKivCalcData(dtypeCurrency) {}

QString TKivCurrency::ClassName() const
{
    return QStringLiteral("TKivCurrency");
}

Currency TKivCurrency::AsCurrency() const
{
    return ValueCurrency();
}

void TKivCurrency::SetAsCurrency(Currency Value)
{
    SetValueCurrency(Value);
}

} // namespace kiv
