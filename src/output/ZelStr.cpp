#include "kiv/output/ZelStr.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kiv {

int ZelMaximumMemoryUsage = 512000;

namespace {

// Reads from the file part go through a window of at least this many bytes.
constexpr qint64 ReadWindowSize = 10000;

// A spill file that has no name in the temporary folder from the start (O_TMPFILE),
// or loses it right after it is made where the file system cannot do that: whatever
// ends the process, even SIGKILL, the system frees it with the last descriptor.
// Answers the open descriptor, or -1 with errno set.
int OpenUnlinkedFile(const QByteArray& Folder)
{
    const int Fd = ::open(Folder.constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (Fd >= 0 || (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL))
        return Fd;
    QByteArray Template = Folder + "/ZelXXXXXX";
    const int Named = ::mkostemp(Template.data(), O_CLOEXEC);
    if (Named >= 0 && ::unlink(Template.constData()) != 0) {
        const int Error = errno;
        ::close(Named);
        errno = Error;
        return -1;
    }
    return Named;
}

// A file opened on a descriptor has no name; errors of the stream's file quote the one
// given, so that a full disk says which folder filled up or which file it was.
class TSpillFile final : public QFile {
public:
    explicit TSpillFile(QString Name) : FName(std::move(Name)) {}
    QString fileName() const override { return FName; }

private:
    QString FName;
};

// The stream's errors quote the folder of the spill file, so that a full disk says
// which folder filled up.
QString SpillFolder()
{
    const QString Folder = QDir::tempPath();
    // Qt answers no path for a TMPDIR that does not exist: the error names it.
    return Folder.isEmpty() ? qEnvironmentVariable("TMPDIR") : Folder;
}

// The file open on Fd, taken over, as a file that errors call Name. Fd -1 stands for
// a failed open whose errno is still set; then, or when Qt cannot take the descriptor,
// raises what MakeError makes of the reason.
template <typename TMakeError>
std::unique_ptr<QFile> AdoptHandle(int Fd, QIODevice::OpenMode Mode, const QString& Name, TMakeError&& MakeError)
{
    const int Error = errno;
    auto File = std::make_unique<TSpillFile>(Name);
    // The stream keeps its own read window, so the file needs no buffer of its own.
    if (Fd < 0 || !File->open(Fd, Mode | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const QString Reason = Fd < 0 ? QString::fromLocal8Bit(std::strerror(Error)) : File->errorString();
        if (Fd >= 0)
            ::close(Fd);
        throw MakeError(Reason);
    }
    return File;
}

// A name through which this process opens the file on Fd once more.
QString ProcessPath(int Fd)
{
    return QStringLiteral("/proc/self/fd/%1").arg(Fd);
}

// Bytes that move up inside the file part at a time.
constexpr qint64 MoveChunkSize = 1 << 20;

} // namespace

TZelStream::TZelStream() : FMaxMemUsage(ZelMaximumMemoryUsage) {}

TZelStream::~TZelStream()
{
    Clear();
}

void TZelStream::Clear()
{
    FAppendAt = FAppendEnd = nullptr; // the buffer goes
    FStreamPos = 0;
    FStreamSize = 0;
    FMemoryStream.Clear();
    FBuffer.clear();
    FBufferStart = 0;
    FBufferEnd = 0;
    // The spill file has no name: closing it frees it. An uncommitted destination goes
    // with it, its target untouched.
    FFileStream.reset();
    FDestination.reset();
    FFileOffset = 0;
    FCommitted = false;
    FSpillName.clear();
    FTempFileName.clear();
    FFileStreamSize = 0;
}

std::unique_ptr<TZelStream> TZelStream::OpenReader()
{
    CloseAppendRoom();
    auto Reader = std::make_unique<TZelStream>();
    if (FStreamSize == 0)
        return Reader;
    DumpToFile();
    // A descriptor of its own (not a dup): the reader's seeks must not move this one's.
    const int Fd = ::open(QFile::encodeName(FTempFileName).constData(), O_RDONLY | O_CLOEXEC);
    Reader->SetFilePart(AdoptHandle(Fd, QIODevice::ReadOnly, FSpillName,
                                    [this](const QString& Reason) {
                                        return EFOpenError(QStringLiteral("Cannot open \"%1\" once more: %2")
                                                               .arg(QDir::toNativeSeparators(FSpillName), Reason));
                                    }),
                        FSpillName);
    Reader->FFileOffset = FFileOffset;
    Reader->FFileStreamSize = Reader->FStreamSize = FStreamSize;
    return Reader;
}

void TZelStream::SetFilePart(std::unique_ptr<QFile> File, const QString& Name)
{
    FTempFileName = ProcessPath(File->handle());
    FSpillName = Name;
    FFileStream = std::make_unique<TFileStream>(std::move(File));
}

TFileStream& TZelStream::GetFileStream()
{
    if (!FFileStream) {
        const QString Folder = SpillFolder();
        const QString Name = QDir::toNativeSeparators(Folder) + QStringLiteral("/(temporary file of a page file)");
        SetFilePart(AdoptHandle(OpenUnlinkedFile(QFile::encodeName(Folder)), QIODevice::ReadWrite, Name,
                                [&Folder](const QString& Reason) {
                                    return EFCreateError(
                                        QStringLiteral("Cannot create a temporary file for the page file in \"%1\": %2")
                                            .arg(QDir::toNativeSeparators(Folder), Reason));
                                }),
                    Name);
    }
    return *FFileStream;
}

void TZelStream::SpillInto(std::unique_ptr<TAtomicFileStream> Destination)
{
    if (FFileStream || !Destination || Destination->Handle() < 0)
        throw EInvalidOperation(QStringLiteral("The page stream can spill into an open destination only before "
                                               "it has spilled"));
    // A descriptor of the stream's own, so that its reads and writes need not pass the
    // destination's write buffer; the destination writes with positions, so the shared
    // file offset is the stream's alone.
    const QString Name = Destination->FileName();
    SetFilePart(AdoptHandle(::fcntl(Destination->Handle(), F_DUPFD_CLOEXEC, 0), QIODevice::ReadWrite, Name,
                            [&Name](const QString& Reason) {
                                return EFCreateError(QStringLiteral("Cannot create file \"%1\": %2").arg(Name, Reason));
                            }),
                Name);
    FDestination = std::move(Destination);
}

bool TZelStream::SpillsInto(const QString& FileName) const
{
    return FDestination && FDestination->FileName() == FileName;
}

void TZelStream::CommitWithHead(const QByteArray& Head)
{
    if (!FDestination)
        throw EInvalidOperation(QStringLiteral("The page stream spills into no destination to commit"));
    CloseAppendRoom();
    // Used once, whatever happens: after a failure the destination takes no more bytes.
    const std::unique_ptr<TAtomicFileStream> Destination = std::move(FDestination);
    if (FFileStreamSize == 0) {
        // Nothing has spilled: the bytes go to the file in one piece behind the head,
        // and the stream keeps them in memory.
        Destination->WriteBytes(Head);
        FMemoryStream.SaveToStream(*Destination);
        FFileStream.reset();
        FSpillName.clear();
        FTempFileName.clear();
        Destination->Commit();
        return;
    }
    DumpToFile();
    MoveFilePartUp(Head.size());
    Destination->WriteBytes(Head);
    Destination->Commit();
    // The committed file is the target now: nothing may write into it. Without memory
    // of its own, every write reaches the check in WriteAnywhere.
    FMemoryStream.Clear();
    FCommitted = true;
}

// Moves the file part's bytes up by Distance inside their file, from the end down, so
// that no byte is overwritten before it has moved. The room at the end is allocated
// first: a full disk or the file size limit fail before anything moves, and the moves
// themselves only overwrite bytes the file holds already.
void TZelStream::MoveFilePartUp(qint64 Distance)
{
    if (Distance == 0)
        return;
    TFileStream& File = *FFileStream;
    const qint64 End = FFileOffset + FFileStreamSize;
    if (const int Error = ::posix_fallocate(File.Handle(), End, Distance); Error != 0)
        throw EWriteError(QStringLiteral("Cannot write file \"%1\": %2")
                              .arg(QDir::toNativeSeparators(FSpillName), QString::fromLocal8Bit(std::strerror(Error))));
    QByteArray Chunk(std::min(FFileStreamSize, MoveChunkSize), Qt::Uninitialized);
    for (qint64 Left = FFileStreamSize; Left > 0;) {
        const qint64 Part = std::min(Left, MoveChunkSize);
        Left -= Part;
        File.SetPosition(FFileOffset + Left);
        File.ReadBuffer(Chunk.data(), Part);
        File.SetPosition(FFileOffset + Left + Distance);
        File.WriteBuffer(Chunk.constData(), Part);
    }
    FFileOffset += Distance;
    // The window holds positions of the stream, which have not changed.
}

void TZelStream::DumpToFile()
{
    if (FMemoryStream.Size() == 0)
        return;
    TFileStream& File = GetFileStream();
    // Append after the bytes already spilled; a spill that failed half way is cut off.
    if (File.Size() != FFileOffset + FFileStreamSize)
        File.SetSize(FFileOffset + FFileStreamSize);
    File.SetPosition(FFileOffset + FFileStreamSize);
    FMemoryStream.SaveToStream(File);
    // Keep the buffer: the memory part fills up to the same size again.
    FMemoryStream.SetSize(0);
    FFileStreamSize = FStreamSize;
}

void TZelStream::Update()
{
    if (FMemoryStream.Size() > FMaxMemUsage)
        DumpToFile();
}

void TZelStream::SetMaxMemUsage(int Value)
{
    CloseAppendRoom(); // its end depends on the limit
    FMaxMemUsage = Value;
}

void TZelStream::OpenAppendRoom()
{
    const qint64 MemorySize = FMemoryStream.Size();
    if (FCommitted || FStreamPos != FStreamSize || MemorySize > FMaxMemUsage)
        return;
    // A write that starts below the limit and ends past it goes into memory through
    // WriteAnywhere, and the next write spills, as if the room reached to the buffer's end.
    FAppendAt = FMemoryStream.Tail();
    FAppendEnd = FAppendAt + std::min(FMemoryStream.TailRoom(), FMaxMemUsage - MemorySize);
}

void TZelStream::CloseAppendRoom()
{
    if (!FAppendAt)
        return;
    FMemoryStream.Extend(FStreamSize - FFileStreamSize - FMemoryStream.Size());
    FAppendAt = FAppendEnd = nullptr;
}

qint64 TZelStream::WriteAnywhere(const void* Buffer, qint64 Count)
{
    if (Count <= 0)
        return 0;
    CloseAppendRoom();
    if (FCommitted)
        throw EWriteError(QStringLiteral("The page stream is saved in \"%1\" and takes no more writes")
                              .arg(QDir::toNativeSeparators(FSpillName)));
    Update();
    if (FFileStream && FStreamPos < FFileStreamSize) {
        const qint64 Done = WriteToFilePart(Buffer, Count);
        OpenAppendRoom();
        return Done;
    }
    // Records are appended one after another: the memory part is mostly where it
    // should be already.
    if (const qint64 MemoryPos = FStreamPos - FFileStreamSize; FMemoryStream.Position() != MemoryPos)
        FMemoryStream.SetPosition(MemoryPos);
    const qint64 Done = FMemoryStream.Write(Buffer, Count);
    FStreamPos = FMemoryStream.Position() + FFileStreamSize;
    FStreamSize = FMemoryStream.Size() + FFileStreamSize;
    OpenAppendRoom();
    return Done;
}

qint64 TZelStream::WriteToFilePart(const void* Buffer, qint64 Count)
{
    // With every byte in the file, a write that runs past the old end simply grows
    // the file part.
    DumpToFile();
    TFileStream& File = *FFileStream;
    File.SetPosition(FFileOffset + FStreamPos);
    const qint64 Start = FStreamPos;
    const qint64 Done = File.Write(Buffer, Count);
    FStreamPos = File.Position() - FFileOffset;
    FFileStreamSize = File.Size() - FFileOffset;
    FStreamSize = FFileStreamSize;
    // Keep the read window in step with the bytes it copies.
    const qint64 Lo = std::max(Start, FBufferStart);
    const qint64 Hi = std::min(Start + Done, FBufferEnd);
    if (Lo < Hi)
        std::memcpy(FBuffer.data() + (Lo - FBufferStart),
                    static_cast<const char*>(Buffer) + (Lo - Start), size_t(Hi - Lo));
    return Done;
}

qint64 TZelStream::Read(void* Buffer, qint64 Count)
{
    if (Count <= 0)
        return 0;
    CloseAppendRoom();
    if (FFileStream && FStreamPos < FFileStreamSize)
        return ReadFromFilePart(Buffer, Count);
    FMemoryStream.SetPosition(FStreamPos - FFileStreamSize);
    const qint64 Done = FMemoryStream.Read(Buffer, Count);
    FStreamPos += Done;
    return Done;
}

qint64 TZelStream::ReadFromFilePart(void* Buffer, qint64 Count)
{
    // A read that runs on into the memory part must see those bytes too.
    DumpToFile();
    const qint64 Available = FFileStreamSize - FStreamPos;
    const qint64 Wanted = std::min(Count, Available);
    if (FBufferEnd == FBufferStart || FBufferStart > FStreamPos ||
        FBufferEnd < FStreamPos + Wanted) {
        const qint64 Length = std::min(std::max(Wanted, ReadWindowSize), Available);
        // An empty window until the reload succeeded: a failed read leaves no stale bounds.
        FBufferStart = FBufferEnd = 0;
        FBuffer.resize(Length);
        FFileStream->SetPosition(FFileOffset + FStreamPos);
        FFileStream->ReadBuffer(FBuffer.data(), Length);
        FBufferStart = FStreamPos;
        FBufferEnd = FStreamPos + Length;
    }
    std::memcpy(Buffer, FBuffer.constData() + (FStreamPos - FBufferStart), size_t(Wanted));
    FStreamPos += Wanted;
    return Wanted;
}

qint64 TZelStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    CloseAppendRoom(); // the room is for writes at the end
    const qint64 Target = SeekTarget(Offset, Origin, FStreamPos, FStreamSize);
    if (Target > FStreamSize)
        throw EStreamError(QStringLiteral("Cannot seek the page stream to position %1: it "
                                          "holds %2 bytes")
                               .arg(Target)
                               .arg(FStreamSize));
    FStreamPos = Target;
    return FStreamPos;
}

} // namespace kiv
