#include "output/ZelStr.h"

#include "platform/rtl/Exceptions.h"

#include <QDir>
#include <QTemporaryFile>

#include <algorithm>
#include <cstring>

namespace kiv {

int ZelMaximumMemoryUsage = 512000;

namespace {

// Reads from the file part go through a window of at least this many bytes.
constexpr qint64 ReadWindowSize = 10000;

// The stream keeps its own read window, so the file needs no buffer of its own;
// QTemporaryFile opens buffered unless asked through its protected open().
class TSpillFile : public QTemporaryFile {
public:
    using QTemporaryFile::QTemporaryFile;
    bool OpenUnbuffered() { return open(QIODevice::ReadWrite | QIODevice::Unbuffered); }
};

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
    // The temporary file removes itself when closed.
    FFileStream.reset();
    FTempFileName.clear();
    FFileStreamSize = 0;
}

TFileStream& TZelStream::GetFileStream()
{
    if (!FFileStream) {
        // QTemporaryFile makes a unique name atomically and creates the file for the
        // owner only.
        auto File = std::make_unique<TSpillFile>(QDir::tempPath() + QStringLiteral("/ZelXXXXXX"));
        if (!File->OpenUnbuffered())
            throw EFCreateError(
                QStringLiteral("Cannot create a temporary file for the page file in \"%1\": %2")
                    .arg(QDir::toNativeSeparators(QDir::tempPath()), File->errorString()));
        FTempFileName = File->fileName();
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
