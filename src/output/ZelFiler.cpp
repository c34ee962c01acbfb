/*
 * Holds one page file and forwards saves and sends to it, doing nothing while none is held; a load
 * first checks the header key, then fills a new page file and takes it over only once it has
 * loaded whole.
 */
#include "kiv/output/ZelFiler.h"

#include "kiv/output/ZelTypes.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"


namespace kiv {

TZelFiler::TZelFiler() = default;

TZelFiler::~TZelFiler() = default;

void TZelFiler::SetZelFile(TZelFile* Value)
{
    if (!Value) {
        // The caller owns the file it takes away this way.
        (void)FZelFile.release();
        return;
    }
    // Resetting to the pointer already held would free the file and keep a dangling pointer to it.
    if (Value != FZelFile.get())
        FZelFile.reset(Value);
}

void TZelFiler::LoadFromFile(const QString& FileName)
{
    TFileStream File(FileName, fmOpenRead);
    LoadFromStream(File);
}

void TZelFiler::LoadFromStream(TStream& Stream)
{
    // A page file starts at position 0, where the page file's loader reads it too.
    Stream.SetPosition(0);
    char Header[TZelFileHeader::ByteSize] = {};
    const qint64 Read = Stream.Read(Header, sizeof Header);
    // Name (3 bytes), then the key, little-endian.
    qint32 Key = 0;
    if (Read >= 7) {
        const auto* Bytes = reinterpret_cast<const unsigned char*>(Header + 3);
        // Put together byte by byte, so the result does not depend on the byte order of the host:
        // the bytes 01 02 00 00 give 0x0201, which is 513.
        Key = qint32(quint32(Bytes[0]) | quint32(Bytes[1]) << 8 | quint32(Bytes[2]) << 16 | quint32(Bytes[3]) << 24);
    }
    if (Key != ZelFileKey)
        throw EReadError(QStringLiteral("ERROR: not an ZEL file"));
    auto File = std::make_unique<TZelZelFile>();
    // The old file goes before the new one is read, so the records of both are not held at once.
    FZelFile.reset();
    File->LoadFromStream(Stream);
    FZelFile = std::move(File);
}

void TZelFiler::SaveToFile(const QString& FileName)
{
    if (FZelFile)
        FZelFile->SaveToFile(FileName);
}

void TZelFiler::SaveToStream(TStream& Stream)
{
    if (FZelFile)
        FZelFile->SaveToStream(Stream);
}

void TZelFiler::Send(TZelFile& Target)
{
    if (FZelFile)
        FZelFile->Send(Target);
}

void TZelFiler::SendPage(TZelFile& Target, int Page)
{
    if (FZelFile)
        FZelFile->SendPage(Target, Page);
}

void TZelFiler::SendPages(TZelFile& Target, int StartPage, int EndPage)
{
    if (FZelFile)
        FZelFile->SendPages(Target, StartPage, EndPage);
}

} // namespace kiv
