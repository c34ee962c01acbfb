#pragma once

#include "kiv/platform/rtl/Currency.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "platform/rtl/FixedSettings.h"
#include "kiv/platform/rtl/FormatSettings.h"
#include "kiv/values/KivData.h"

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>

inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace kiv::test {

/// Puts a value into a cell.
using TFill = std::function<void(TKivData&)>;
TFill Text(const QString& S);
TFill Integer(std::int32_t I);
TFill Float(double F);
TFill Boolean(bool B);
TFill Amount(Currency C);
TFill Moment(TDateTime T);
/// The bytes through SetAsStream.
TFill Bytes(const QByteArray& B);
/// Marks the cell null.
extern const TFill Null;
extern const TFill Nothing;

/// A new cell of `Type` given `Fill`.
std::unique_ptr<TKivData> Cell(TKivDataTypes Type, const TFill& Fill);

/// Makes `Settings` the process default for the lifetime of the guard.
class TScopedFormatSettings {
public:
    explicit TScopedFormatSettings(const TFormatSettings& Settings);
    ~TScopedFormatSettings();
    TScopedFormatSettings(const TScopedFormatSettings&) = delete;
    TScopedFormatSettings& operator=(const TScopedFormatSettings&) = delete;

private:
    TFormatSettings FSaved;
};

/// The bytes of a stream from its start as upper-case hex ("FFFE6100"); the stream's
/// position must be 0 on entry (checked).
QString StreamHex(TStream& Stream);

/// How an action ended, for tables: "ok", or the exception's class and message, e.g.
/// "EConvertError: 'x' is not a valid integer value".
QString Outcome(const std::function<void()>& Action);

} // namespace kiv::test
