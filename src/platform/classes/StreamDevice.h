#pragma once

#include <QIODevice>
#include <QString>

namespace kiv {

class TStream;

/// A write-only QIODevice over a TStream, for Qt's writers that take a device (the PDF
/// engine). Those writers do not look at what a write answers, so the first error of
/// the stream is kept: every later write fails, and CheckWritten raises it.
class TStreamDevice : public QIODevice {
public:
    /// Opens the device for writing into Stream, which must outlive it.
    explicit TStreamDevice(TStream& Stream);

    /// Raises EWriteError with the message of the first failed write, if any.
    void CheckWritten() const;

protected:
    qint64 readData(char* Data, qint64 MaxSize) override;
    qint64 writeData(const char* Data, qint64 Size) override;

private:
    TStream& FStream;
    QString FError;
};

} // namespace kiv
