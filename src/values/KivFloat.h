#pragma once

#include "kiv/values/KivCalcData.h"

namespace kiv {

/// A floating-point cell with its running calculator (see TKivCalcData).
class TKivFloat : public TKivCalcData<TKivCalc> {
public:
    TKivFloat();
    QString ClassName() const override;
};

} // namespace kiv
