#pragma once

#include "kiv/values/KivCalc.h"
#include "kiv/values/KivData.h"

namespace kiv {

/// The part that float and currency cells share: a cell whose value is a running
/// calculator. Every write gives the calculator a value, so the cell both replaces its
/// value and adds it to its sum, count, minimum and maximum; TotalType only chooses
/// which of these figures the cell answers with.
template <class TCalc>
class TKivCalcData : public TKivData {
public:
    using TAmount = typename TCalc::TValueType;

    TCalc& Calc() { return FCalc; }
    const TCalc& Calc() const { return FCalc; }
    TKivTotalType TotalType() const { return FTotalType; }
    void SetTotalType(TKivTotalType Value) { FTotalType = Value; }

    /// The figure TotalType selects, as a double; writing gives the calculator a value
    /// (an amount rounded to four decimals, ties to even; ERangeError beyond Currency).
    double ValueFloat() const;
    void SetValueFloat(double Value);

    /// FloatToStr of ValueFloat.
    QString AsString() const override;
    /// ValueFloat truncated toward zero; ERangeError beyond 32 bits.
    std::int32_t AsInteger() const override;
    double AsFloat() const override;
    /// ValueFloat is not 0.0 (NaN counts as True).
    bool AsBoolean() const override;

    /// StrToFloat of the text (EConvertError when it is no number).
    void SetAsString(const QString& Value) override;
    void SetAsInteger(std::int32_t Value) override;
    void SetAsFloat(double Value) override;
    /// 1.0 or 0.0.
    void SetAsBoolean(bool Value) override;

    /// Takes the calculator's own type: a double for TKivFloat, a Currency for
    /// TKivCurrency.
    void SetValue(const TKivValue& Value) override;
    /// Copies the whole calculator of a cell of the same kind; TotalType stays.
    void SetData(const TKivData& Data) override;
    /// Resets the calculator; TotalType stays.
    void Reset() override;

protected:
    explicit TKivCalcData(TKivDataTypes DataType) : TKivData(DataType) {}

    /// The figure TotalType selects, in the calculator's own type.
    TAmount Figure() const;

private:
    TCalc FCalc;
    TKivTotalType FTotalType = ttValue;
};

extern template class TKivCalcData<TKivCalc>;
extern template class TKivCalcData<TKivCurrCalc>;

} // namespace kiv
