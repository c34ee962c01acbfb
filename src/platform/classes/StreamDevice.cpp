/*
 * Passes the writes of a Qt device on to a TStream and keeps the text of the first exception,
 * which CheckWritten raises once the Qt code has returned.
 */
#include "kiv/platform/classes/StreamDevice.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

TStreamDevice::TStreamDevice(TStream& Stream) : FStream(Stream)
{
    // Without a buffer, no bytes are still waiting when CheckWritten is called.
    open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

void TStreamDevice::CheckWritten() const
{
    if (!FError.isEmpty())
        throw EWriteError(FError);
}

qint64 TStreamDevice::readData(char*, qint64)
{
    return -1;
}

qint64 TStreamDevice::writeData(const char* Data, qint64 Size)
{
    if (!FError.isEmpty())
        return -1;
    // No exception may pass through the Qt code that called.
    try {
        FStream.WriteBuffer(Data, Size);
        return Size;
    } catch (const std::exception& E) {
        FError = QString::fromUtf8(E.what());
        setErrorString(FError);
        return -1;
    }
}

} // namespace kiv
