#include "kiv/output/ZelStr.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

// A file opened on a descriptor has no name; errors of the stream's file quote this
// one, so that a full disk says which folder filled up.
class TSpillFile final : public QFile {
public:
    explicit TSpillFile(const QString& Folder)
        : FName(QDir::toNativeSeparators(Folder) + QStringLiteral("/(temporary file of a page file)"))
    {
    }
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

std::unique_ptr<QFile> OpenSpillFile()
{
    const QString Folder = SpillFolder();
    const int Fd = OpenUnlinkedFile(QFile::encodeName(Folder));
    const int Error = errno;
    auto File = std::make_unique<TSpillFile>(Folder);
    // The stream keeps its own read window, so the file needs no buffer of its own.
    if (Fd < 0 || !File->open(Fd, QIODevice::ReadWrite | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const QString Reason = Fd < 0 ? QString::fromLocal8Bit(std::strerror(Error)) : File->errorString();
        if (Fd >= 0)
            ::close(Fd);
        throw EFCreateError(QStringLiteral("Cannot create a temporary file for the page file in \"%1\": %2")
                                .arg(QDir::toNativeSeparators(Folder), Reason));
    }
    return File;
}

} // namespace

TZelStream::TZelStream() : FMaxMemUsage(ZelMaximumMemoryUsage) {}

TZelStream::~TZelStream()
{
    Clear();
}

void TZelStream::Clear()
{
    FStreamPos = 0;
    FStreamSize = 0;
    FMemoryStream.Clear();
    FBuffer.clear();
    FBufferStart = 0;
    FBufferEnd = 0;
    // The spill file has no name: closing it frees it.
    FFileStream.reset();
    FTempFileName.clear();
    FFileStreamSize = 0;
}

std::unique_ptr<TZelStream> TZelStream::OpenReader()
{
    auto Reader = std::make_unique<TZelStream>();
    if (FStreamSize == 0)
        return Reader;
    DumpToFile();
    // A descriptor of its own (not a dup): the reader's seeks must not move this one's.
    const int Fd = ::open(QFile::encodeName(FTempFileName).constData(), O_RDONLY | O_CLOEXEC);
    const int Error = errno;
    auto File = std::make_unique<TSpillFile>(SpillFolder());
    if (Fd < 0 || !File->open(Fd, QIODevice::ReadOnly | QIODevice::Unbuffered, QFileDevice::AutoCloseHandle)) {
        const QString Reason = Fd < 0 ? QString::fromLocal8Bit(std::strerror(Error)) : File->errorString();
        if (Fd >= 0)
            ::close(Fd);
        throw EFOpenError(QStringLiteral("Cannot open the temporary file of a page file in \"%1\" once more: %2")
                              .arg(QDir::toNativeSeparators(SpillFolder()), Reason));
    }
    Reader->FTempFileName = QStringLiteral("/proc/self/fd/%1").arg(Fd);
    Reader->FFileStream = std::make_unique<TFileStream>(std::move(File));
    Reader->FFileStreamSize = Reader->FStreamSize = FStreamSize;
    return Reader;
}

TFileStream& TZelStream::GetFileStream()
{
    if (!FFileStream) {
        std::unique_ptr<QFile> File = OpenSpillFile();
        FTempFileName = QStringLiteral("/proc/self/fd/%1").arg(File->handle());
        FFileStream = std::make_unique<TFileStream>(std::move(File));
    }
    return *FFileStream;
}

void TZelStream::DumpToFile()
{
    if (FMemoryStream.Size() == 0)
        return;
    TFileStream& File = GetFileStream();
    // Append after the bytes already spilled; a spill that failed half way is cut off.
    if (File.Size() != FFileStreamSize)
        File.SetSize(FFileStreamSize);
    File.SetPosition(FFileStreamSize);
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

qint64 TZelStream::WriteAnywhere(const void* Buffer, qint64 Count)
{
    if (Count <= 0)
        return 0;
    Update();
    if (FFileStream && FStreamPos < FFileStreamSize)
        return WriteToFilePart(Buffer, Count);
    // Records are appended one after another: the memory part is mostly where it
    // should be already.
    if (const qint64 MemoryPos = FStreamPos - FFileStreamSize; FMemoryStream.Position() != MemoryPos)
        FMemoryStream.SetPosition(MemoryPos);
    const qint64 Done = FMemoryStream.Write(Buffer, Count);
    FStreamPos = FMemoryStream.Position() + FFileStreamSize;
    FStreamSize = FMemoryStream.Size() + FFileStreamSize;
    return Done;
}

qint64 TZelStream::WriteToFilePart(const void* Buffer, qint64 Count)
{
    // With every byte in the file, a write that runs past the old end simply grows
    // the file part.
    DumpToFile();
    TFileStream& File = *FFileStream;
    File.SetPosition(FStreamPos);
    const qint64 Start = FStreamPos;
    const qint64 Done = File.Write(Buffer, Count);
    FStreamPos = File.Position();
    FFileStreamSize = File.Size();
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
        FFileStream->SetPosition(FStreamPos);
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
