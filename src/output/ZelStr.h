#pragma once

#include "kiv/platform/classes/Streams.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kiv {

/// Memory limit in bytes that every new TZelStream takes as its MaxMemUsage.
extern int ZelMaximumMemoryUsage;

/// The record stream of a page file: one seekable stream whose newest bytes stay in
/// memory and whose older bytes move to a temporary file once the memory part grows
/// past MaxMemUsage. Reads inside the file part go through a read window of at least
/// 10000 bytes. The temporary file lies in the user's temporary folder, readable by the
/// owner only, and has no name there: it goes with Clear, the stream's destruction or
/// the end of the process, however that comes.
class TZelStream final : public TStream {
public:
    TZelStream();
    ~TZelStream() override;

    /// Copies up to Count bytes and advances by the number copied.
    qint64 Read(void* Buffer, qint64 Count) override;
    /// Writes Count bytes at the position; raises EWriteError when the temporary file
    /// cannot take them.
    qint64 Write(const void* Buffer, qint64 Count) override
    {
        // Recording appends record after record to the memory part: inline, that is a
        // few compares and a copy (of a constant size, for most records).
        if (FStreamPos == FStreamSize && FMemoryStream.Size() <= FMaxMemUsage &&
            FMemoryStream.AppendInCapacity(Buffer, Count)) {
            FStreamPos = FStreamSize += Count;
            return Count;
        }
        return WriteAnywhere(Buffer, Count);
    }
    /// TStream::WriteBuffer with this class's own calls, bound statically.
    void WriteBuffer(const void* Buffer, qint64 Count) { WriteAll(*this, Buffer, Count); }
    /// Moves the position within [0, Size()]; raises EStreamError outside that range.
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Position() const override { return FStreamPos; }
    qint64 Size() const override { return FStreamSize; }

    /// Empties the stream and deletes its temporary file.
    void Clear();

    /// A stream over the same bytes for another reader, such as a thread of its own:
    /// the bytes held in memory move to the temporary file, which the reader opens
    /// anew, with a position and read window of its own. The reader is for reading;
    /// writing into its bytes raises. This stream must not be written while readers
    /// exist. Raises EFOpenError when the file cannot be opened once more.
    std::unique_ptr<TZelStream> OpenReader();

    int MaxMemUsage() const { return FMaxMemUsage; }
    void SetMaxMemUsage(int Value) { FMaxMemUsage = Value; }

    /// A name through which this process reaches the temporary file while the stream
    /// holds it ("/proc/self/fd/N"); empty while the stream has not spilled.
    QString TempFileName() const { return FTempFileName; }
    /// Number of leading bytes of the stream that lie in the temporary file.
    qint64 FileStreamSize() const { return FFileStreamSize; }

private:
    // Out of line and cold, so that the inline append keeps to a few instructions.
    Q_DECL_COLD_FUNCTION qint64 WriteAnywhere(const void* Buffer, qint64 Count);
    TFileStream& GetFileStream();
    void Update();
    void DumpToFile();
    qint64 ReadFromFilePart(void* Buffer, qint64 Count);
    qint64 WriteToFilePart(const void* Buffer, qint64 Count);

    TMemoryStream FMemoryStream;          // bytes [FFileStreamSize, FStreamSize)
    std::unique_ptr<TFileStream> FFileStream; // bytes [0, FFileStreamSize)
    QString FTempFileName;
    qint64 FStreamPos = 0;
    qint64 FStreamSize = 0;
    int FMaxMemUsage;
    qint64 FFileStreamSize = 0;
    QByteArray FBuffer; // read window: file bytes [FBufferStart, FBufferEnd)
    qint64 FBufferStart = 0;
    qint64 FBufferEnd = 0;
};

} // namespace kiv
