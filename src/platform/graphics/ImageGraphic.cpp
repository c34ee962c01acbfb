/*
 * Holds picture files as their raw bytes and decodes them only to check, measure or draw them.
 * Streams and form data all end in SetData, which takes the bytes only after Check and a full
 * decode have passed, so the stored bytes and size belong together. Form data of some kinds starts
 * with a length, which WriteData writes and ReadData checks. SVG pictures add a check of their own
 * and draw through the painter instead of as an image.
 */
#include "kiv/platform/graphics/ImageGraphic.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/classes/Streams.h"

#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/graphics/SvgApi.h"
#include "kiv/platform/rtl/LibraryModule.h"

#include <QBuffer>
#include <QPainter>
#include <QRegularExpression>
#include <QImageReader>
#include <QtEndian>

namespace kiv {

KIV_PROPERTIES(TImageGraphic, P)
{
}
KIV_PROPERTIES(TBitmap, P)
{
}
KIV_PROPERTIES(TPngImage, P)
{
}
KIV_PROPERTIES(TJPEGImage, P)
{
}
KIV_PROPERTIES(TGIFImage, P)
{
}
KIV_PROPERTIES(TSvgImage, P)
{
}

namespace {

QByteArray RestOf(TStream& Stream)
{
    // A position past the end gives no bytes instead of a negative count.
    return Stream.ReadBytes(std::max<qint64>(0, Stream.Size() - Stream.Position()));
}

template <class T>
std::unique_ptr<TGraphic> CopyOf(const T& Graphic)
{
    auto Copy = std::make_unique<T>();
    // Assign between equal formats takes the bytes over without decoding them again.
    Copy->Assign(&Graphic);
    return Copy;
}

} // namespace

TImageGraphic::TImageGraphic(const char* Format, bool LengthPrefixed) : FFormat(Format), FLengthPrefixed(LengthPrefixed)
{
}

TImageGraphic::~TImageGraphic() = default;

void TImageGraphic::Assign(const TPersistent* Source)
{
    const auto* Image = dynamic_cast<const TImageGraphic*>(Source);
    // The formats are compared as text, not as pointers. A null source or another kind goes to the
    // base class.
    if (!Image || std::string_view(Image->FFormat) != FFormat) {
        TGraphic::Assign(Source);
        return;
    }
    FData = Image->FData;
    FSize = Image->FSize;
}

void TImageGraphic::SetData(const QByteArray& Bytes)
{
    // No bytes means no picture: this clears the graphic and is not an error.
    if (Bytes.isEmpty()) {
        FData.clear();
        FSize = {};
        return;
    }
    // The members change only after every step that can throw, so a refused file leaves the
    // previous picture in place.
    Check(Bytes);
    QByteArray Copy = Bytes;
    QBuffer Buffer(&Copy);
    Buffer.open(QIODevice::ReadOnly);
    // Decoded whole, so that a picture that is taken also draws.
    QImageReader Reader(&Buffer, FFormat);
    const QSize Size = Reader.canRead() ? Reader.read().size() : QSize();
    if (!Size.isValid() || Size.isEmpty())
        throw EInvalidGraphic(QStringLiteral("%1 bytes are not a %2 picture that can be read%3")
                                  .arg(Bytes.size())
                                  .arg(QString::fromLatin1(FFormat).toUpper())
                                  .arg(Reader.errorString().isEmpty() ? QString()
                                                                      : QStringLiteral(": ") + Reader.errorString()));
    FData = Bytes;
    FSize = Size;
}

QImage TImageGraphic::ToImage() const
{
    // Decoded anew at each call, so hold on to the result when it is needed more than once.
    return FData.isEmpty() ? QImage() : QImage::fromData(FData, FFormat);
}

void TImageGraphic::Check(const QByteArray&) const {}

void TImageGraphic::Draw(TDeviceContext& DC, const TRect& Rect) const
{
    const QImage Image = ToImage();
    if (!Image.isNull())
        DC.StretchDIBits(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top, 0, 0, Image.width(),
                         Image.height(), Image);
}

void TImageGraphic::LoadFromStream(TStream& Stream)
{
    SetData(RestOf(Stream));
}

void TImageGraphic::SaveToStream(TStream& Stream) const
{
    Stream.WriteBytes(FData);
}

void TImageGraphic::ReadData(TStream& Stream)
{
    if (!FLengthPrefixed) {
        LoadFromStream(Stream);
        return;
    }
    const qint64 Remaining = Stream.Size() - Stream.Position();
    if (Remaining < 4)
        throw EInvalidGraphic(QStringLiteral("The %1 data needs a 4-byte length, %2 bytes remain")
                                  .arg(ClassName())
                                  .arg(Remaining));
    char Length[4];
    Stream.ReadBuffer(Length, 4);
    const qint64 Size = qFromLittleEndian<qint32>(Length);
    // The length must cover exactly what is left: with 10 bytes remaining it has to be 6. A length
    // of 0 with nothing after it gives an empty picture.
    if (Size < 0 || Size != Remaining - 4)
        throw EInvalidGraphic(QStringLiteral("The %1 data gives a length of %2 bytes, but %3 follow it")
                                  .arg(ClassName())
                                  .arg(Size)
                                  .arg(Remaining - 4));
    SetData(Stream.ReadBytes(Size));
}

void TImageGraphic::WriteData(TStream& Stream) const
{
    if (FLengthPrefixed) {
        char Length[4];
        qToLittleEndian<qint32>(qint32(FData.size()), Length);
        Stream.WriteBuffer(Length, 4);
    }
    SaveToStream(Stream);
}

std::unique_ptr<TGraphic> TBitmap::Clone() const { return CopyOf(*this); }
std::unique_ptr<TGraphic> TPngImage::Clone() const { return CopyOf(*this); }
std::unique_ptr<TGraphic> TJPEGImage::Clone() const { return CopyOf(*this); }
std::unique_ptr<TGraphic> TGIFImage::Clone() const { return CopyOf(*this); }
std::unique_ptr<TGraphic> TSvgImage::Clone() const { return CopyOf(*this); }

void TSvgImage::Check(const QByteArray& Bytes) const
{
    // An image element may name a file or a URL; only embedded data and references
    // inside the drawing are taken.
    static const QRegularExpression OutsideImage(
        QStringLiteral("<image\\b[^>]*\\bhref\\s*=\\s*[\"'](?!\\s*(data:|#))"),
        QRegularExpression::CaseInsensitiveOption);
    // Matches xlink:href as well, because a word starts after the colon. A reference to a.png is
    // refused, one to #shape is not.
    if (OutsideImage.match(QString::fromUtf8(Bytes)).hasMatch())
        throw EInvalidGraphic(QStringLiteral("The SVG picture refers to an outside file or address, which is not read"));
}

void TSvgImage::Draw(TDeviceContext& DC, const TRect& Rect) const
{
    if (Empty())
        return;
    const TSvgApi& Svg = LibraryModule<TSvgApi>("svg", "Drawing an SVG picture");
    // PaintWith sets up the mapping, so Rect is passed on in logical units.
    DC.PaintWith([&](QPainter& Painter) {
        Svg.Render(Data(), Painter, QRectF(Rect.Left, Rect.Top, Rect.Right - Rect.Left, Rect.Bottom - Rect.Top));
    });
}

} // namespace kiv
