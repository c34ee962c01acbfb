#include "ValuesTestSupport.h"

#include "kiv/platform/classes/Streams.h"

namespace kiv::test {

TFill Text(const QString& S)
{
    // Captures a copy, so the closure may outlive the argument.
    return [S](TKivData& D) { D.SetAsString(S); };
}

TFill Integer(std::int32_t I)
{
    return [I](TKivData& D) { D.SetAsInteger(I); };
}

TFill Float(double F)
{
    return [F](TKivData& D) { D.SetAsFloat(F); };
}

TFill Boolean(bool B)
{
    return [B](TKivData& D) { D.SetAsBoolean(B); };
}

TFill Amount(Currency C)
{
    return [C](TKivData& D) { D.SetAsCurrency(C); };
}

TFill Moment(TDateTime T)
{
    return [T](TKivData& D) { D.SetAsDateTime(T); };
}

TFill Bytes(const QByteArray& B)
{
    return [B](TKivData& D) {
        TMemoryStream S;
        S.WriteBytes(B);
        D.SetAsStream(S);
    };
}

const TFill Null = [](TKivData& D) { D.SetIsNull(true); };
const TFill Nothing = [](TKivData&) {};

std::unique_ptr<TKivData> Cell(TKivDataTypes Type, const TFill& Fill)
{
    std::unique_ptr<TKivData> Data = KivNewData(Type);
    Fill(*Data);
    return Data;
}

TScopedFormatSettings::TScopedFormatSettings(const TFormatSettings& Settings)
    : FSaved(DefaultFormatSettings())
{
    SetDefaultFormatSettings(Settings);
}

TScopedFormatSettings::~TScopedFormatSettings()
{
    // Guards that overlap must end in reverse order, or an older setting would come back too late.
    SetDefaultFormatSettings(FSaved);
}

QString StreamHex(TStream& Stream)
{
    // A failed check is recorded but does not stop the read, which leaves the position after the
    // bytes read.
    EXPECT_EQ(Stream.Position(), 0);
    return QString::fromLatin1(Stream.ReadBytes(Stream.Size()).toHex().toUpper());
}

QString Outcome(const std::function<void()>& Action)
{
    const auto Named = [](const char* Class, const Exception& E) {
        return QLatin1String(Class) + QStringLiteral(": ") + E.Message();
    };
    // Handlers are tried in order, so the general Exception has to come last. An exception of an
    // unrelated type passes through to the caller.
    try {
        Action();
        return QStringLiteral("ok");
    } catch (const EAbstractError& E) {
        return Named("EAbstractError", E);
    } catch (const EConvertError& E) {
        return Named("EConvertError", E);
    } catch (const ERangeError& E) {
        return Named("ERangeError", E);
    } catch (const EOverflow& E) {
        return Named("EOverflow", E);
    } catch (const EInvalidOp& E) {
        return Named("EInvalidOp", E);
    } catch (const Exception& E) {
        return Named("Exception", E);
    }
}

} // namespace kiv::test
