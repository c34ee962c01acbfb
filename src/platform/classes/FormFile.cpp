/*
 * Moves components between form text and live objects. Reading decodes the bytes, parses the text
 * into a TFormObject tree and lets a TReader either apply that tree to a given root or create a
 * new one. Writing runs the other way, from the tree TWriter builds through TFormWriter to UTF-8
 * bytes.
 */
#include "kiv/platform/classes/FormFile.h"

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/classes/FormParser.h"
#include "kiv/platform/classes/FormWriter.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QFile>

namespace kiv {

namespace {

// A form file is text written by people or by this library; anything this large is
// not one, and reading it would only exhaust memory.
constexpr qint64 MaxFormFileSize = 64 * 1024 * 1024;

QByteArray ReadWholeFile(const QString& FileName)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot open file \"%1\": %2").arg(FileName, File.errorString()));
    // Tested before reading, so that an oversized file is refused without allocating memory for
    // it.
    if (File.size() > MaxFormFileSize)
        throw EReadError(QStringLiteral("%1: the file is too large for a form file (%2 bytes)")
                             .arg(FileName, QString::number(File.size())));
    QByteArray Bytes = File.read(MaxFormFileSize + 1);
    // read() returns just the bytes it got, so only error() tells a failed read from a short or
    // empty file.
    if (File.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read file \"%1\": %2").arg(FileName, File.errorString()));
    return Bytes;
}

} // namespace

QStringList ReadComponentFile(const QString& FileName, TComponent& Root, const TReadOptions& Options)
{
    return ReadComponentBytes(ReadWholeFile(FileName), FileName, Root, Options);
}

QStringList ReadComponentBytes(const QByteArray& Bytes, const QString& FileName, TComponent& Root,
                               const TReadOptions& Options)
{
    // The whole text is parsed before Root is touched: a syntax error throws here and leaves Root
    // as it was.
    const TFormObject Tree = TFormParser::Parse(DecodeText(Bytes), FileName);
    TReader Reader(FileName, Options);
    Reader.ReadRootComponent(Tree, Root);
    return Reader.Warnings();
}

std::unique_ptr<TComponent> CreateComponentFromBytes(const QByteArray& Bytes, const QString& FileName,
                                                     const TReadOptions& Options)
{
    const TFormObject Tree = TFormParser::Parse(DecodeText(Bytes), FileName);
    TReader Reader(FileName, Options);
    return Reader.ReadComponent(Tree);
}

QString WriteComponentText(TComponent& Root)
{
    return TFormWriter::Format(TWriter().WriteRootComponent(Root));
}

void WriteComponentFile(const QString& FileName, TComponent& Root)
{
    // The text is complete before the stream is opened, so a failure while building it does not
    // reach the file.
    const QByteArray Bytes = WriteComponentText(Root).toUtf8();
    TAtomicFileStream File(FileName);
    File.WriteBuffer(Bytes.constData(), Bytes.size());
    File.Commit();
}

} // namespace kiv
