/*
 * Creates calculator cells of float type and reports their class name.
 */
#include "kiv/values/KivFloat.h"

namespace kiv {

TKivFloat::TKivFloat() : TKivCalcData(dtypeFloat) {}

QString TKivFloat::ClassName() const
{
    return QStringLiteral("TKivFloat");
}

} // namespace kiv
