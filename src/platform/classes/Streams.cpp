#include "platform/classes/Streams.h"

#include "platform/rtl/Exceptions.h"

#include <QFile>
#include <QSaveFile>

#include <algorithm>
#include <cstring>
#include <limits>
#include <utility>

namespace kiv {

namespace {

void CheckCount(qint64 Count, const char* Operation)
{
    if (Count < 0)
        throw EStreamError(QStringLiteral("Negative byte count %1 in a stream %2")
                               .arg(Count)
                               .arg(QLatin1String(Operation)));
}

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
    const qint64 Start = Position();
    const qint64 Done = Count == 0 ? 0 : Read(Buffer, Count);
    if (Done != Count)
        RaiseShortTransfer<EReadError>("read", Start, Count, Done);
}

void TStream::RaiseShortWrite(qint64 Start, qint64 Count, qint64 Done)
{
    CheckCount(Count, "write");
    RaiseShortTransfer<EWriteError>("write", Start, Count, Done);
}

QByteArray TStream::ReadBytes(qint64 Count)
{
    CheckCount(Count, "read");
    const qint64 Start = Position();
    // The caller's count comes from outside bytes often enough: never allocate more
    // than the stream can still deliver.
    if (Count > Size() - Start)
        RaiseShortTransfer<EReadError>("read", Start, Count, std::max<qint64>(0, Size() - Start));
    QByteArray Bytes(Count, Qt::Uninitialized);
    ReadBuffer(Bytes.data(), Count);
    return Bytes;
}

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
    const qint64 Done = std::clamp<qint64>(FSize - FPosition, 0, Count);
    if (Done > 0)
        std::memcpy(Buffer, FData.constData() + FPosition, size_t(Done));
    FPosition += Done;
    return Done;
}

qint64 TMemoryStream::Write(const void* Buffer, qint64 Count)
{
    CheckCount(Count, "write");
    if (Count == 0)
        return 0;
    qint64 End = 0;
    if (__builtin_add_overflow(FPosition, Count, &End))
        throw EWriteError(QStringLiteral("Stream write error at position %1: the stream "
                                         "would exceed its largest size")
                              .arg(FPosition));
    if (End > FSize) {
        Reserve(End);
        if (FPosition > FSize)
            std::memset(FData.data() + FSize, 0, size_t(FPosition - FSize));
        FSize = End;
    }
    std::memcpy(FData.data() + FPosition, Buffer, size_t(Count));
    FPosition = End;
    return Count;
}

qint64 TMemoryStream::Seek(qint64 Offset, TSeekOrigin Origin)
{
    FPosition = SeekTarget(Offset, Origin, FPosition, FSize);
    return FPosition;
}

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

void TMemoryStream::SetSize(qint64 NewSize)
{
    CheckCount(NewSize, "resize");
    Reserve(NewSize);
    if (NewSize > FSize)
        std::memset(FData.data() + FSize, 0, size_t(NewSize - FSize));
    FSize = NewSize;
    FPosition = std::min(FPosition, FSize);
}

void TMemoryStream::Clear()
{
    FData.clear();
    FSize = 0;
    FPosition = 0;
}

void TMemoryStream::LoadFromStream(TStream& Stream)
{
    Stream.SetPosition(0);
    const qint64 Count = Stream.Size();
    SetSize(Count);
    Stream.ReadBuffer(FData.data(), Count);
    FPosition = 0;
}

void TMemoryStream::SaveToStream(TStream& Stream) const
{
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
    const qint64 Start = FFile->pos();
    const qint64 Done = FFile->write(static_cast<const char*>(Buffer), Count);
    if (Done < 0)
        throw EWriteError(QStringLiteral("Cannot write file \"%1\" at position %2: %3")
                              .arg(FileName(), QString::number(Start), FFile->errorString()));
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

// TAtomicFileStream

namespace {

std::unique_ptr<QFileDevice> OpenSaveFile(const QString& FileName)
{
    auto File = std::make_unique<QSaveFile>(FileName);
    // Never fall back to writing the target in place: a failed write must leave it.
    File->setDirectWriteFallback(false);
    if (!File->open(QIODevice::WriteOnly))
        throw EFCreateError(QStringLiteral("Cannot create file \"%1\": %2")
                                .arg(FileName, File->errorString()));
    return File;
}

} // namespace

TAtomicFileStream::TAtomicFileStream(const QString& FileName)
    : TFileStream(OpenSaveFile(FileName)), FTarget(FileName)
{
}

// QSaveFile removes its temporary file when destroyed uncommitted.
TAtomicFileStream::~TAtomicFileStream() = default;

qint64 TAtomicFileStream::Read(void*, qint64 Count)
{
    CheckCount(Count, "read");
    return 0;
}

QSaveFile& TAtomicFileStream::SaveFile() const
{
    return static_cast<QSaveFile&>(File());
}

void TAtomicFileStream::Commit()
{
    QSaveFile& File = SaveFile();
    if (!File.commit())
        throw EWriteError(QStringLiteral("Cannot write file \"%1\": %2")
                              .arg(FTarget, File.errorString()));
}

} // namespace kiv
