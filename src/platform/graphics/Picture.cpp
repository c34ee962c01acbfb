/*
 * Keeps a private copy of one graphic and converts it to and from the stored Data value. Assign
 * and SetGraphic clone what they are given, whereas ReadData builds a new graphic through
 * CreateGraphic and fills it from the bytes after the class name. Both routes turn an empty
 * graphic into no graphic and end with Changed. DefineProperties ties ReadData and WriteData to
 * the filer.
 */
#include "kiv/platform/graphics/Picture.h"

#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/ImageGraphic.h"

namespace kiv {

KIV_PROPERTIES(TPicture, P)
{
}

TPicture::TPicture() = default;
TPicture::~TPicture() = default;

void TPicture::Assign(const TPersistent* Source)
{
    if (const auto* Picture = dynamic_cast<const TPicture*>(Source)) {
        // Assigning a picture to itself would only clone its own graphic and report a change, so
        // it is skipped.
        if (Picture != this)
            SetGraphic(Picture->Graphic());
    } else if (const auto* Graphic = dynamic_cast<const TGraphic*>(Source)) {
        SetGraphic(Graphic);
    } else if (!Source) {
        SetGraphic(nullptr);
    } else {
        TGraphicsObject::Assign(Source);
    }
}

void TPicture::SetGraphic(const TGraphic* Value)
{
    // The clone is made before the old graphic is released, so Value may be the very graphic this
    // picture holds.
    FGraphic = Value && !Value->Empty() ? Value->Clone() : nullptr;
    Changed();
}

int TPicture::Width() const
{
    return FGraphic ? FGraphic->Width() : 0;
}

int TPicture::Height() const
{
    return FGraphic ? FGraphic->Height() : 0;
}

std::unique_ptr<TGraphic> TPicture::CreateGraphic(const QString& ClassName)
{
    const auto Is = [&](const TClassInfo& Info) { return ClassName.compare(Info.Name(), Qt::CaseInsensitive) == 0; };
    if (Is(TBitmap::StaticClassInfo()))
        return std::make_unique<TBitmap>();
    if (Is(TPngImage::StaticClassInfo()))
        return std::make_unique<TPngImage>();
    if (Is(TJPEGImage::StaticClassInfo()))
        return std::make_unique<TJPEGImage>();
    if (Is(TGIFImage::StaticClassInfo()))
        return std::make_unique<TGIFImage>();
    if (Is(TSvgImage::StaticClassInfo()))
        return std::make_unique<TSvgImage>();
    return nullptr;
}

void TPicture::ReadData(const QByteArray& Data)
{
    if (Data.isEmpty())
        throw EInvalidGraphic(QStringLiteral("The picture data is empty; it starts with the graphic's class name"));
    // Read as unsigned, since a length byte from 128 up could otherwise turn negative. With 8
    // bytes holding 7 and "TBitmap", the length 7 equals the 7 bytes that follow and passes,
    // leaving no bytes for the graphic itself.
    const int NameLength = quint8(Data[0]);
    if (NameLength == 0 || NameLength > Data.size() - 1)
        throw EInvalidGraphic(QStringLiteral("The picture data gives a class name of %1 bytes at offset 0, "
                                             "but %2 bytes follow")
                                  .arg(NameLength)
                                  .arg(Data.size() - 1));
    const QString ClassName = QString::fromLatin1(Data.mid(1, NameLength));
    // The new graphic stays local until it has been read completely, so an exception on the way
    // leaves the picture as it was.
    std::unique_ptr<TGraphic> Graphic = CreateGraphic(ClassName);
    if (!Graphic)
        throw EInvalidGraphic(QStringLiteral("The picture data names the graphic class \"%1\", which is not known").arg(ClassName));
    TMemoryStream Stream;
    Stream.WriteBytes(Data.mid(1 + NameLength));
    Stream.SetPosition(0);
    try {
        Graphic->ReadData(Stream);
    } catch (const EInvalidGraphic& E) {
        // Raised again with the class name and the place where the graphic's bytes begin, for
        // TBitmap offset 1 + 7 = 8. Exceptions of other types pass through unchanged.
        throw EInvalidGraphic(QStringLiteral("The %1 in the picture data (from offset %2): %3")
                                  .arg(ClassName)
                                  .arg(1 + NameLength)
                                  .arg(E.Message()));
    }
    FGraphic = Graphic->Empty() ? nullptr : std::move(Graphic);
    Changed();
}

QByteArray TPicture::WriteData() const
{
    if (!FGraphic)
        return {};
    const QByteArray Name = FGraphic->ClassName().toLatin1();
    TMemoryStream Stream;
    const char Length = char(Name.size());
    Stream.WriteBuffer(&Length, 1);
    Stream.WriteBytes(Name);
    FGraphic->WriteData(Stream);
    return Stream.Bytes();
}

void TPicture::DefineProperties(TFiler& Filer)
{
    TGraphicsObject::DefineProperties(Filer);
    Filer.DefineBinaryProperty(
        QStringLiteral("Data"), [this](const QByteArray& Data) { ReadData(Data); }, [this] { return WriteData(); },
        FGraphic != nullptr);
}

} // namespace kiv
