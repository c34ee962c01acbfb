#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstring>
#include <memory>

class QFileDevice;

namespace kiv {

/// Where a Seek offset counts from.
enum TSeekOrigin : quint8 { soBeginning, soCurrent, soEnd };

/// Abstract byte stream with 64-bit positions. Read and Write move as many bytes as
/// they can and return that count; ReadBuffer and WriteBuffer move all or raise.
class TStream {
public:
    TStream() = default;
    TStream(const TStream&) = delete;
    TStream& operator=(const TStream&) = delete;
    virtual ~TStream();

    /// Copies up to Count bytes from the current position into Buffer and advances
    /// by the number copied, which it returns (0 at the end of the stream).
    virtual qint64 Read(void* Buffer, qint64 Count) = 0;
    /// Writes Count bytes at the current position and returns how many were written.
    virtual qint64 Write(const void* Buffer, qint64 Count) = 0;
    /// Moves the position and returns the new one. Raises EStreamError for a
    /// position the stream cannot take (negative, or beyond what the stream allows).
    virtual qint64 Seek(qint64 Offset, TSeekOrigin Origin) = 0;
    /// The current position.
    virtual qint64 Position() const = 0;
    /// The number of bytes in the stream.
    virtual qint64 Size() const = 0;
    /// Truncates or extends the stream; raises EStreamError where that is not possible.
    virtual void SetSize(qint64 NewSize);

    void SetPosition(qint64 Pos) { Seek(Pos, soBeginning); }

    /// Reads exactly Count bytes; raises EReadError naming the position otherwise.
    void ReadBuffer(void* Buffer, qint64 Count);
    /// Writes exactly Count bytes; raises EWriteError naming the position otherwise.
    void WriteBuffer(const void* Buffer, qint64 Count) { WriteAll(*this, Buffer, Count); }
    /// Reads exactly Count bytes into a new byte array (EReadError when short).
    QByteArray ReadBytes(qint64 Count);
    void WriteBytes(const QByteArray& Bytes) { WriteBuffer(Bytes.constData(), Bytes.size()); }

    /// Copies Count bytes from Source's position to this stream. Count 0 copies the
    /// whole of Source from its beginning. Returns the number of bytes copied.
    qint64 CopyFrom(TStream& Source, qint64 Count);

protected:
    /// WriteBuffer on Stream. A final stream class that shadows WriteBuffer with this
    /// binds the calls to its own Position and Write, which the compiler then inlines.
    template <class StreamClass>
    static void WriteAll(StreamClass& Stream, const void* Buffer, qint64 Count)
    {
        const qint64 Start = Stream.Position();
        const qint64 Done = Count > 0 ? Stream.Write(Buffer, Count) : 0;
        if (Done != Count)
            RaiseShortWrite(Start, Count, Done);
    }
    /// Raises the error WriteBuffer reports for a write of Count bytes at Start of
    /// which Done went through (a negative Count included).
    [[noreturn]] static void RaiseShortWrite(qint64 Start, qint64 Count, qint64 Done);

    TStream(TStream&&) = default;
    TStream& operator=(TStream&&) = default;

    /// The position a Seek asks for; raises EStreamError when it is negative or does
    /// not fit 64 bits. Upper bounds are each stream's own.
    static qint64 SeekTarget(qint64 Offset, TSeekOrigin Origin, qint64 Current, qint64 Size);
};

/// A stream held in memory; positions beyond the end are allowed, a write there fills
/// the gap with zero bytes.
class TMemoryStream : public TStream {
public:
    TMemoryStream() = default;
    /// Takes over Other's bytes and position; Other is left empty.
    TMemoryStream(TMemoryStream&& Other) noexcept;
    TMemoryStream& operator=(TMemoryStream&& Other) noexcept;

    qint64 Read(void* Buffer, qint64 Count) override;
    qint64 Write(const void* Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Position() const override { return FPosition; }
    qint64 Size() const override { return FSize; }
    void SetSize(qint64 NewSize) override;

    /// The memory held beyond the stream's end, TailRoom() bytes from Tail(), for a
    /// writer that fills it in place and then takes the bytes in with Extend. Valid
    /// until the next call that changes the stream.
    char* Tail() { return FData.data() + FSize; }
    qint64 TailRoom() const { return FData.size() - FSize; }
    /// Takes the first Count bytes of the tail, as they were written there, into the
    /// stream and moves the position to the new end; raises EStreamError when Count is
    /// negative or more than the tail holds.
    void Extend(qint64 Count);

    /// Empties the stream and sets the position to 0.
    void Clear();
    /// The stream's bytes (Size() of them); valid until the next write or resize.
    const char* Memory() const { return FData.constData(); }
    char* Memory() { return FData.data(); }
    /// A copy of the stream's bytes.
    QByteArray Bytes() const { return FData.left(FSize); }

    /// Replaces the contents with the whole of Stream; the position becomes 0.
    void LoadFromStream(TStream& Stream);
    /// Writes the whole contents to Stream at its position.
    void SaveToStream(TStream& Stream) const;
    void LoadFromFile(const QString& FileName);
    /// Writes the contents to a file atomically (see TAtomicFileStream).
    void SaveToFile(const QString& FileName) const;

private:
    void Reserve(qint64 Capacity);

    QByteArray FData; // capacity; only the first FSize bytes belong to the stream
    qint64 FSize = 0;
    qint64 FPosition = 0;
};

/// How TFileStream opens a file by name.
enum TFileMode : quint8 {
    fmCreate,       ///< create or truncate, read and write
    fmOpenRead,     ///< existing file, read only
    fmOpenWrite,    ///< existing file, write only
    fmOpenReadWrite ///< existing file, read and write
};

/// A stream over a file. Unbuffered, so that every failed read or write shows at once.
class TFileStream : public TStream {
public:
    /// Opens FileName; raises EFCreateError (fmCreate) or EFOpenError naming the file
    /// and the reason.
    TFileStream(const QString& FileName, TFileMode Mode);
    /// Takes over a file device that is already open (for example a temporary file).
    explicit TFileStream(std::unique_ptr<QFileDevice> File);
    ~TFileStream() override;

    qint64 Read(void* Buffer, qint64 Count) override;
    qint64 Write(const void* Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Position() const override;
    qint64 Size() const override;
    void SetSize(qint64 NewSize) override;

    QString FileName() const;
    /// The file's descriptor, for the system calls Qt has no counterpart of.
    int Handle() const;

protected:
    QFileDevice& File() const { return *FFile; }

private:
    std::unique_ptr<QFileDevice> FFile;
};

/// Writes a file atomically: the bytes go to a temporary file in the target's folder,
/// which Commit renames to the target. Destroyed without Commit, the temporary file is
/// removed and the target is left as it was. A symbolic link stays: the file it leads
/// to is the one replaced. Write only; writes are buffered, and every error of a write,
/// of the final flush, sync and close or of the rename raises EWriteError naming the
/// file and the system's reason.
class TAtomicFileStream : public TStream {
public:
    /// Raises EFCreateError naming the file when the target is not a regular file (a
    /// folder, device, pipe or socket, reached directly or through links), is not
    /// writable, or the temporary file cannot be made.
    explicit TAtomicFileStream(const QString& FileName);
    ~TAtomicFileStream() override;

    /// Raises the EFCreateError the constructor would raise for a target that exists
    /// but cannot be replaced, without making anything: a check before long work.
    static void CheckTarget(const QString& FileName);

    /// Always 0: the stream is write only.
    qint64 Read(void* Buffer, qint64 Count) override;
    /// Writes all Count bytes or raises EWriteError.
    qint64 Write(const void* Buffer, qint64 Count) override;
    qint64 Seek(qint64 Offset, TSeekOrigin Origin) override;
    qint64 Position() const override { return FPosition; }
    qint64 Size() const override { return FSize; }

    /// Writes out what is buffered, syncs and closes the temporary file, so that only
    /// the rename is left; no write is taken after it. Commit calls it; called alone it
    /// lets several files be completed before any of them replaces its target.
    void Finish();
    /// Finishes the file and renames it to the target.
    void Commit();

    /// The file name as given.
    QString FileName() const { return FTarget; }
    /// The name under which the file can be read once finished and until committed.
    QString FinishedFileName() const;
    /// The descriptor of the temporary file (open for reading and writing) until Finish
    /// closes it, -1 after. For a writer that fills the file at positions of its own
    /// before the stream writes the rest (the page stream): its bytes are part of what
    /// Commit renames, and the stream's own writes must not overlap them.
    int Handle() const { return FHandle; }

private:
    void Flush();
    void WriteAt(const char* Data, qint64 Count, qint64 Offset);
    void CheckWritable() const;
    [[noreturn]] void RaiseSystemError(int Error);

    QString FTarget;
    QByteArray FFinalPath; // the target with links followed, in the file system's encoding
    QByteArray FTempPath;
    int FHandle = -1;
    bool FFailed = false;
    bool FCommitted = false;
    QByteArray FBuffer; // bytes of [FPosition - FBuffer.size(), FPosition), not yet written
    qint64 FPosition = 0;
    qint64 FSize = 0;
};

} // namespace kiv
