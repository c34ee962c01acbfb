#pragma once

#include "kiv/platform/classes/Streams.h"

#include <QByteArray>
#include <QString>

class QFile;

#include <cstring>
#include <memory>

namespace kiv {

/// Memory limit in bytes that every new TZelStream takes as its MaxMemUsage.
extern int ZelMaximumMemoryUsage;

/// The record stream of a page file: one seekable stream whose newest bytes stay in
/// memory and whose older bytes move to a temporary file once the memory part grows
/// past MaxMemUsage. Reads inside the file part go through a read window of at least
/// 10000 bytes. The temporary file lies in the user's temporary folder, readable by the
/// owner only, and has no name there: it goes with Clear, the stream's destruction or
/// the end of the process, however that comes. A stream whose bytes end up in a file
/// spills into that file's atomic replacement instead (SpillInto), so that they reach
/// the disk once.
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
        // Recording appends record after record to the memory part: inline, that is one
        // compare and a copy (of a constant size, for most records). A Count of 0 or
        // below compares as a huge one and goes the general way.
        if (quint64(Count) - 1 < quint64(FAppendEnd - FAppendAt)) {
            std::memcpy(FAppendAt, Buffer, size_t(Count));
            FAppendAt += Count;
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

    /// Spills into the temporary file of Destination, the file that is to hold the
    /// stream's bytes after a head of the caller's (see CommitWithHead), instead of a
    /// temporary file of its own. Only before anything has spilled; raises
    /// EFCreateError when the file cannot be opened once more.
    void SpillInto(std::unique_ptr<TAtomicFileStream> Destination);
    /// Whether the stream spills into the destination FileName (the name as given).
    bool SpillsInto(const QString& FileName) const;
    /// Completes the destination: Head, then every byte of the stream, renamed over its
    /// target. The bytes that have spilled move up by Head's size inside the file (room
    /// for it is allocated first, so that a full disk fails before anything moves)
    /// instead of being copied. Afterwards the stream reads them from the committed file
    /// and takes no more writes; one that held all its bytes in memory keeps them there
    /// and goes on as a stream of its own. Raises EWriteError naming the destination;
    /// the stream then spills no more into it. Only while SpillsInto answers true.
    void CommitWithHead(const QByteArray& Head);

    int MaxMemUsage() const { return FMaxMemUsage; }
    void SetMaxMemUsage(int Value);

    /// A name through which this process reaches the temporary file while the stream
    /// holds it ("/proc/self/fd/N"); empty while the stream has no file part.
    QString TempFileName() const { return FTempFileName; }
    /// Number of leading bytes of the stream that lie in the temporary file.
    qint64 FileStreamSize() const { return FFileStreamSize; }

private:
    // Out of line and cold, so that the inline append keeps to a few instructions.
    Q_DECL_COLD_FUNCTION qint64 WriteAnywhere(const void* Buffer, qint64 Count);
    /// Opens the append room when the position is at the end and the memory part has
    /// not passed MaxMemUsage.
    void OpenAppendRoom();
    /// Takes the bytes appended in place into the memory part and closes the room;
    /// everything but the inline append works on a memory part brought up to date.
    void CloseAppendRoom();
    TFileStream& GetFileStream();
    void SetFilePart(std::unique_ptr<QFile> File, const QString& Name);
    void MoveFilePartUp(qint64 Distance);
    void Update();
    void DumpToFile();
    qint64 ReadFromFilePart(void* Buffer, qint64 Count);
    qint64 WriteToFilePart(const void* Buffer, qint64 Count);

    TMemoryStream FMemoryStream;          // bytes [FFileStreamSize, FStreamSize)
    // The room in the memory part's buffer that a write at the end fills in place, up
    // to the buffer's end or MaxMemUsage, whichever comes first; empty (null) unless
    // the position is at the end. The memory part's Size counts the bytes appended here
    // only once CloseAppendRoom has taken them in.
    char* FAppendAt = nullptr;
    char* FAppendEnd = nullptr;
    std::unique_ptr<TFileStream> FFileStream; // bytes [0, FFileStreamSize), from FFileOffset on
    qint64 FFileOffset = 0;
    std::unique_ptr<TAtomicFileStream> FDestination; // the file part's file until committed
    bool FCommitted = false; // the bytes are in a committed file: no more writes
    QString FSpillName; // what errors call the file part's file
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
