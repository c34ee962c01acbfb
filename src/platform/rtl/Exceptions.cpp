/*
 * Stores a message together with its UTF-8 copy; both must be renewed whenever the text changes,
 * as SetMessage does.
 */
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

Exception::Exception(QString message) : FMessage(std::move(message)), FUtf8(FMessage.toUtf8()) {}

Exception::~Exception() = default;

void Exception::SetMessage(const QString& message)
{
    FMessage = message;
    FUtf8 = message.toUtf8();
}

EAbort::EAbort() : Exception(QStringLiteral("Operation aborted")) {}

void Abort()
{
    throw EAbort();
}

} // namespace kiv
