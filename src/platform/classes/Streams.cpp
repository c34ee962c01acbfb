#include "kiv/platform/classes/Streams.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

namespace {

void CheckCount(qint64 Count, const char* Operation)
{
    if (Count < 0)
        throw EStreamError(QStringLiteral("Negative byte count %1 in a stream %2")
                               .arg(Count)
                               .arg(QLatin1String(Operation)));
}

// Start is the position before the transfer; Done is what was moved or, from ReadBytes, what could
// have been.
template <typename Error>
[[noreturn]] void RaiseShortTransfer(const char* Operation, qint64 Start, qint64 Count, qint64 Done)
{
    throw Error(QStringLiteral("Stream %1 error at position %2: %3 bytes asked, %4 possible")
                    .arg(QLatin1String(Operation))
                    .arg(Start)
                    .arg(Count)
                    .arg(Done));
}

} // namespace

// TStream

TStream::~TStream() = default;

// The builtin reports a sum that does not fit 64 bits instead of wrapping. With a size of 100,
// soEnd and -10 give 90, while soEnd and -101 raise. A target past the end passes here.
qint64 TStream::SeekTarget(qint64 Offset, TSeekOrigin Origin, qint64 Current, qint64 Size)
{
    qint64 Base = 0;
    switch (Origin) {
    case soBeginning: Base = 0; break;
    case soCurrent: Base = Current; break;
    case soEnd: Base = Size; break;
    }
    qint64 Target = 0;
    if (__builtin_add_overflow(Base, Offset, &Target) || Target < 0)
        throw EStreamError(QStringLiteral("Cannot seek to offset %1 from position %2: "
                                          "the position would be out of range")
                               .arg(Offset)
                               .arg(Base));
    return Target;
}

void TStream::SetSize(qint64 NewSize)
{
    throw EStreamError(
        QStringLiteral("This stream cannot change its size (to %1 bytes)").arg(NewSize));
}

void TStream::ReadBuffer(void* Buffer, qint64 Count)
{
    CheckCount(Count, "read");
    // Taken before Read advances the position, so that the error names where the transfer began.
    const qint64 Start = Position();
    const qint64 Done = Count == 0 ? 0 : Read(Buffer, Count);
    if (Done != Count)
        RaiseShortTransfer<EReadError>("read", Start, Count, Done);
}

// A negative count arrives here because WriteAll then skips Write and its 0 differs from Count;
// CheckCount gives that case its own message.
void TStream::RaiseShortWrite(qint64 Start, qint64 Count, qint64 Done)
{
    CheckCount(Count, "write");
    RaiseShortTransfer<EWriteError>("write", Start, Count, Done);
}

QByteArray TStream::ReadBytes(qint64 Count)
{
    CheckCount(Count, "read");
    // Past the end the remainder is negative: at position 12 of 10 bytes it is -2, so even a count
    // of 0 raises, and the message reports 0 possible.
    const qint64 Start = Position();
    // The caller's count comes from outside bytes often enough: never allocate more
    // than the stream can still deliver.
    if (Count > Size() - Start)
        RaiseShortTransfer<EReadError>("read", Start, Count, std::max<qint64>(0, Size() - Start));
    QByteArray Bytes(Count, Qt::Uninitialized);
    ReadBuffer(Bytes.data(), Count);
    return Bytes;
}

// Works in chunks of at most 65536 bytes, so memory use does not grow with Count: 150000 bytes go
// as 65536, 65536 and 18928. If either side raises midway, the chunks already written stay in this
// stream.
qint64 TStream::CopyFrom(TStream& Source, qint64 Count)
{
    CheckCount(Count, "copy");
    if (Count == 0) {
        Source.SetPosition(0);
        Count = Source.Size();
    }
    constexpr qint64 ChunkSize = 1 << 16;
    QByteArray Chunk(std::min(Count, ChunkSize), Qt::Uninitialized);
    for (qint64 Left = Count; Left > 0;) {
        const qint64 Part = std::min(Left, ChunkSize);
        Source.ReadBuffer(Chunk.data(), Part);
        WriteBuffer(Chunk.constData(), Part);
        Left -= Part;
    }
    return Count;
}

// TMemoryStream

TMemoryStream::TMemoryStream(TMemoryStream&& Other) noexcept
    : FData(std::exchange(Other.FData, QByteArray())),
      FSize(std::exchange(Other.FSize, 0)),
      FPosition(std::exchange(Other.FPosition, 0))
{
}

// FSize is reset together with FData because Read takes it as the number of valid bytes there.
// Each exchange empties the source before the assignment, so moving a stream onto itself keeps its
// contents.
TMemoryStream& TMemoryStream::operator=(TMemoryStream&& Other) noexcept
{
    FData = std::exchange(Other.FData, QByteArray());
    FSize = std::exchange(Other.FSize, 0);
    FPosition = std::exchange(Other.FPosition, 0);
    return *this;
}

qint64 TMemoryStream::Read(void* Buffer, qint64 Count)
{
    CheckCount(Count, "read");
    // The position may lie past the end after a Seek, and the lower bound turns that negative
    // remainder into an empty read. With size 10 and count 5, position 8 gives 2 bytes and
    // position 12 gives 0.
    const qint64 Done = std::clamp<qint64>(FSize - FPosition, 0, Count);
    if (Done > 0)
        std::memcpy(Buffer, FData.constData() + FPosition, size_t(Done));
    FPosition += Done;
    return Done;
}

qint64 TMemoryStream::Write(const void* Buffer, qint64 Count)
{
    CheckCount(Count, "write");
    // Returning before the gap is filled means that an empty write past the end does not extend
    // the stream.
    if (Count == 0)
        return 0;
    qint64 End = 0;
    if (__builtin_add_overflow(FPosition, Count, &End))
        throw EWriteError(QStringLiteral("Stream write error at position %1: the stream "
                                         "would exceed its largest size")
                              .arg(FPosition));
    if (End > FSize) {
        // Reserve can raise, so it runs before FSize and FPosition change.
        Reserve(End);
        // Bytes beyond FSize may be uninitialized or left from a longer content. With size 4 and
        // position 10, bytes 4 to 9 are cleared.
        if (FPosition > FSize)
            std::memset(FData.data() + FSize, 0, size_t(FPosition - FSize));
        FSize = End;
    }
    // Buffer must not point into this stream's own memory: Reserve may have moved it, and memcpy
    // does not allow overlap.
    std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition = End;
    return Count;
}

qint64 TMemoryStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
    return FPosition;
}

// Changes only the capacity, never FSize, and does not shrink. With 100 bytes held, asking for 101
// gives 150 and asking for 400 gives 400.
void TMemoryStream::Reserve(qint64 Capacity)
{
    if (Capacity <= FData.size())
        return;
    if (Capacity > std::numeric_limits<qsizetype>::max() / 2)
        throw EWriteError(
            QStringLiteral("Out of memory for a memory stream of %1 bytes").arg(Capacity));
    // Grow geometrically so that a run of small appends stays linear.
    FData.resize(std::max<qint64>(Capacity, FData.size() + FData.size() / 2));
}

// Shrinking keeps the allocation and the old bytes in it, which is why growing has to clear the
// added range. The position is pulled back when it would lie past the new end.
void TMemoryStream::SetSize(qint64 NewSize)
{
    CheckCount(NewSize, "resize");
    Reserve(NewSize);
    if (NewSize > FSize)
        std::memset(FData.data() + FSize, 0, size_t(NewSize - FSize));
    FSize = NewSize;
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Extend(qint64 Count)
{
    if (Count < 0 || Count > TailRoom())
        throw EStreamError(QStringLiteral("Cannot extend a memory stream of %1 bytes by %2 bytes: it holds "
                                          "memory for %3 more")
                               .arg(FSize)
                               .arg(Count)
                               .arg(TailRoom()));
    FSize += Count;
    FPosition = FSize;
}

void TMemoryStream::Clear()
{
    // Unlike SetSize(0), this gives up the capacity, so AppendInCapacity answers false until a
    // write or resize reserves memory again.
    FData.clear();
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream)
{
    Stream.SetPosition(0);
    const qint64 Count = Stream.Size();
    // Makes the room that ReadBuffer fills directly. If that read raises, the new size stays while
    // the contents are only partly replaced.
    SetSize(Count);
    Stream.ReadBuffer(FData.data(), Count);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) const
{
    // FSize bounds the write, since FData.size() would include spare capacity. This stream's
    // position is neither used nor moved.
    Stream.WriteBuffer(FData.constData(), FSize);
}

void TMemoryStream::LoadFromFile(const QString& FileName)
{
    TFileStream File(FileName, fmOpenRead);
    LoadFromStream(File);
}

void TMemoryStream::SaveToFile(const QString& FileName) const
{
    TAtomicFileStream File(FileName);
    SaveToStream(File);
    // Must come last: if SaveToStream raises, File is destroyed uncommitted and the old target
    // survives.
    File.Commit();
}

// TFileStream

namespace {

std::unique_ptr<QFileDevice> OpenFile(const QString& FileName, TFileMode Mode)
{
    auto File = std::make_unique<QFile>(FileName);
    QIODevice::OpenMode Flags = QIODevice::Unbuffered;
    switch (Mode) {
    case fmCreate: Flags |= QIODevice::ReadWrite | QIODevice::Truncate; break;
    // ExistingOnly makes a missing file an error, where Qt would otherwise create it for the
    // writing modes.
    case fmOpenRead: Flags |= QIODevice::ReadOnly | QIODevice::ExistingOnly; break;
    case fmOpenWrite: Flags |= QIODevice::WriteOnly | QIODevice::ExistingOnly; break;
    case fmOpenReadWrite: Flags |= QIODevice::ReadWrite | QIODevice::ExistingOnly; break;
    }
    if (!File->open(Flags)) {
        if (Mode == fmCreate)
            throw EFCreateError(QStringLiteral("Cannot create file \"%1\": %2")
                                    .arg(FileName, File->errorString()));
        throw EFOpenError(
            QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, File->errorString()));
    }
    return File;
}

} // namespace

TFileStream::TFileStream(const QString& FileName, TFileMode Mode)
    : FFile(OpenFile(FileName, Mode))
{
}

TFileStream::TFileStream(std::unique_ptr<QFileDevice> File) : FFile(std::move(File))
{
    // Checked only in builds with assertions on, so the caller must pass an open device.
    Q_ASSERT(FFile && FFile->isOpen());
}

TFileStream::~TFileStream() = default;

qint64 TFileStream::Read(void* Buffer, qint64 Count)
{
    CheckCount(Count, "read");
    const qint64 Done = FFile->read(static_cast<char*>(Buffer), Count);
    if (Done < 0)
        throw EReadError(QStringLiteral("Cannot read file \"%1\" at position %2: %3")
                             .arg(FileName(), QString::number(FFile->pos()), FFile->errorString()));
    return Done;
}

qint64 TFileStream::Write(const void* Buffer, qint64 Count)
{
    CheckCount(Count, "write");
    // A short write is repeated for the rest: the file system then tells why it took
    // no more (a full disk, the file size limit), which a count alone would not.
    const qint64 Start = FFile->pos();
    const char* Data = static_cast<const char*>(Buffer);
    qint64 Done = 0;
    while (Done < Count) {
        const qint64 Part = FFile->write(Data + Done, Count - Done);
        if (Part < 0)
            throw EWriteError(QStringLiteral("Cannot write file \"%1\" at position %2: %3")
                                  .arg(FileName(), QString::number(Start + Done), FFile->errorString()));
        if (Part == 0)
            break;
        Done += Part;
    }
    return Done;
}

qint64 TFileStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    const qint64 Target = SeekTarget(Offset, Origin, FFile->pos(), FFile->size());
    if (!FFile->seek(Target))
        throw EStreamError(QStringLiteral("Cannot seek file \"%1\" to position %2: %3")
                               .arg(FileName(), QString::number(Target), FFile->errorString()));
    return Target;
}

qint64 TFileStream::Position() const
{
    return FFile->pos();
}

qint64 TFileStream::Size() const
{
    return FFile->size();
}

void TFileStream::SetSize(qint64 NewSize)
{
    CheckCount(NewSize, "resize");
    if (!FFile->resize(NewSize))
        throw EStreamError(QStringLiteral("Cannot set the size of file \"%1\" to %2: %3")
                               .arg(FileName(), QString::number(NewSize), FFile->errorString()));
}

QString TFileStream::FileName() const
{
    return FFile->fileName();
}

int TFileStream::Handle() const
{
    return FFile->handle();
}

// TAtomicFileStream

namespace {

// The system's own text for an errno value ("No space left on device").
QString SystemReason(int Error)
{
    return QString::fromLocal8Bit(std::strerror(Error));
}

[[noreturn]] void RaiseCreateError(const QString& FileName, const QString& Reason)
{
    throw EFCreateError(QStringLiteral("Cannot create file \"%1\": %2").arg(FileName, Reason));
}

// FileName with the symbolic links it names followed to the file they lead to, which
// need not exist yet. The links stay as they are when that file is replaced.
QString FollowLinks(const QString& FileName)
{
    constexpr int MaxLinks = 40; // as many as the kernel follows
    QFileInfo Info(FileName);
    for (int Links = 0; Info.isSymLink(); ++Links) {
        if (Links == MaxLinks)
            RaiseCreateError(FileName, SystemReason(ELOOP));
        Info.setFile(Info.symLinkTarget());
    }
    return Info.filePath();
}

// What a file that is not a regular one is, for the message that refuses it.
QString NodeKind(mode_t Mode)
{
    if (S_ISDIR(Mode))
        return QStringLiteral("a folder");
    if (S_ISCHR(Mode))
        return QStringLiteral("a character device");
    if (S_ISBLK(Mode))
        return QStringLiteral("a block device");
    if (S_ISFIFO(Mode))
        return QStringLiteral("a pipe");
    if (S_ISSOCK(Mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a special file");
}

// A free name beside Path: Path + "." + six random letters or digits. Open is called
// with each candidate until it answers a handle or fails for a reason other than
// EEXIST.
template <typename TOpen>
int WithFreeName(const QByteArray& Path, QByteArray& TempPath, TOpen&& Open)
{
    static constexpr char Letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    constexpr int Attempts = 100;
    for (int Attempt = 0; Attempt < Attempts; ++Attempt) {
        TempPath = Path + '.';
        for (int I = 0; I < 6; ++I)
            TempPath += Letters[QRandomGenerator::global()->bounded(int(sizeof Letters) - 1)];
        const int Result = Open(TempPath);
        if (Result >= 0 || errno != EEXIST)
            return Result;
    }
    errno = EEXIST;
    return -1;
}

// A new file in the folder of Path, created with the permissions new files get (0666
// less the umask). Where the file system allows, it has no name until it is complete
// (O_TMPFILE, TempPath left empty), so that not even SIGKILL leaves a half file
// behind; elsewhere it is named as WithFreeName says. Open for reading too, so that a
// writer of the file's handle (see Handle) can read back what it wrote.
int CreateTemporaryFile(const QByteArray& Path, QByteArray& TempPath)
{
    TempPath.clear();
    const QByteArray Folder = QFile::encodeName(QFileInfo(QFile::decodeName(Path)).absolutePath());
    const int Unnamed = ::open(Folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
    if (Unnamed >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return Unnamed;
    return WithFreeName(Path, TempPath, [](const QByteArray& Name) {
        return ::open(Name.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    });
}

// Gives the unnamed file Handle a free name beside Path, in TempPath. Answers 0, or -1
// with errno set.
int NameTemporaryFile(int Handle, const QByteArray& Path, QByteArray& TempPath)
{
    const QByteArray Self = "/proc/self/fd/" + QByteArray::number(Handle);
    const int Result = WithFreeName(Path, TempPath, [&](const QByteArray& Name) {
        return ::linkat(AT_FDCWD, Self.constData(), AT_FDCWD, Name.constData(), AT_SYMLINK_FOLLOW);
    });
    if (Result != 0)
        TempPath.clear(); // the last name tried is not ours
    return Result;
}

constexpr qsizetype WriteBufferSize = 1 << 16;

// The file that FileName leads to and its status when it exists. Raises EFCreateError
// when it is there but cannot be replaced.
struct TTarget {
    QByteArray Path;
    std::optional<mode_t> Mode;
};

TTarget CheckedTarget(const QString& FileName)
{
    if (FileName.isEmpty())
        RaiseCreateError(FileName, QStringLiteral("no file name given"));
    TTarget Target{QFile::encodeName(FollowLinks(FileName)), std::nullopt};
    struct stat Existing {};
    if (::stat(Target.Path.constData(), &Existing) != 0) {
        if (errno != ENOENT)
            RaiseCreateError(FileName, SystemReason(errno));
        return Target;
    }
    // Renaming over a device, pipe or socket would replace the node with a plain file,
    // and writing into it could not be undone when the write fails: both are refused.
    if (!S_ISREG(Existing.st_mode))
        RaiseCreateError(FileName, QStringLiteral("it is %1, not a regular file").arg(NodeKind(Existing.st_mode)));
    // A file its owner made read-only is not replaced behind its back.
    if (::access(Target.Path.constData(), W_OK) != 0)
        RaiseCreateError(FileName, SystemReason(errno));
    Target.Mode = Existing.st_mode;
    return Target;
}

} // namespace

void TAtomicFileStream::CheckTarget(const QString& FileName)
{
    CheckedTarget(FileName);
}

TAtomicFileStream::TAtomicFileStream(const QString& FileName) : FTarget(FileName)
{
    const TTarget Target = CheckedTarget(FileName);
    FFinalPath = Target.Path;
    FHandle = CreateTemporaryFile(FFinalPath, FTempPath);
    if (FHandle < 0)
        RaiseCreateError(FileName, SystemReason(errno));
    // The new file keeps the permissions of the one it replaces.
    if (Target.Mode && ::fchmod(FHandle, *Target.Mode & 07777) != 0) {
        const int Error = errno;
        ::close(FHandle);
        if (!FTempPath.isEmpty())
            ::unlink(FTempPath.constData());
        RaiseCreateError(FileName, SystemReason(Error));
    }
}

TAtomicFileStream::~TAtomicFileStream()
{
    if (FHandle >= 0)
        ::close(FHandle);
    if (!FCommitted && !FTempPath.isEmpty())
        ::unlink(FTempPath.constData());
}

// Acts as a stream at its end, so ReadBuffer raises EReadError for a count above 0.
qint64 TAtomicFileStream::Read(void*, qint64 Count)
{
    CheckCount(Count, "read");
    return 0;
}

void TAtomicFileStream::CheckWritable() const
{
    if (FFailed)
        throw EWriteError(QStringLiteral("Cannot write file \"%1\": an earlier write to it failed").arg(FTarget));
    if (FHandle < 0)
        throw EWriteError(QStringLiteral("Cannot write file \"%1\": it is already complete").arg(FTarget));
}

void TAtomicFileStream::RaiseSystemError(int Error)
{
    FFailed = true;
    throw EWriteError(QStringLiteral("Cannot write file \"%1\": %2").arg(FTarget, SystemReason(Error)));
}

qint64 TAtomicFileStream::Write(const void* Buffer, qint64 Count)
{
    CheckCount(Count, "write");
    CheckWritable();
    if (Count == 0)
        return 0;
    if (FBuffer.size() + Count > WriteBufferSize)
        Flush();
    if (Count >= WriteBufferSize)
        WriteAt(static_cast<const char*>(Buffer), Count, FPosition); // large blocks go straight to the file
    else
        FBuffer.append(static_cast<const char*>(Buffer), Count);
    FPosition += Count;
    FSize = std::max(FSize, FPosition);
    return Count;
}

void TAtomicFileStream::Flush()
{
    WriteAt(FBuffer.constData(), FBuffer.size(), FPosition - FBuffer.size());
    FBuffer.resize(0);
}

// A short write is repeated for the rest, so that a full disk or the file size limit
// shows as the system's error rather than as a count.
void TAtomicFileStream::WriteAt(const char* Data, qint64 Count, qint64 Offset)
{
    while (Count > 0) {
        const ssize_t Done = ::pwrite(FHandle, Data, size_t(Count), Offset);
        if (Done < 0 && errno == EINTR)
            continue;
        if (Done <= 0)
            RaiseSystemError(Done < 0 ? errno : ENOSPC);
        Data += Done;
        Offset += Done;
        Count -= Done;
    }
}

qint64 TAtomicFileStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    const qint64 Target = SeekTarget(Offset, Origin, FPosition, FSize);
    if (Target != FPosition) {
        CheckWritable();
        Flush();
        FPosition = Target;
    }
    return Target;
}

void TAtomicFileStream::Finish()
{
    if (!FFailed && FHandle < 0)
        return; // finished already
    CheckWritable();
    Flush();
    FBuffer.clear(); // a finished file may wait for its rename among many
    // A file system that reports a lost write only when the data reaches the disk
    // reports it here or at the close.
    if (::fdatasync(FHandle) != 0 && errno != EINVAL)
        RaiseSystemError(errno);
    // Only a complete file gets a name, to be renamed over the target by Commit.
    if (FTempPath.isEmpty() && NameTemporaryFile(FHandle, FFinalPath, FTempPath) != 0)
        RaiseSystemError(errno);
    // Linux frees the handle also when close is interrupted.
    if (::close(std::exchange(FHandle, -1)) != 0 && errno != EINTR)
        RaiseSystemError(errno);
}

QString TAtomicFileStream::FinishedFileName() const
{
    return QFile::decodeName(FTempPath);
}

void TAtomicFileStream::Commit()
{
    Finish();
    if (FCommitted)
        return;
    if (::rename(FTempPath.constData(), FFinalPath.constData()) != 0)
        RaiseSystemError(errno);
    FCommitted = true;
}

} // namespace kiv
