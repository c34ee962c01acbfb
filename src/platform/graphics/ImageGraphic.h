#pragma once

#include "kiv/platform/graphics/Graphic.h"

#include <QByteArray>
#include <QImage>
#include <QSize>

namespace kiv {

/// A graphic whose file Qt's image readers decode: the file's bytes are kept as they
/// are, and checked and measured when they are taken. Subclasses name the kinds.
class TImageGraphic : public TGraphic {
    KIV_PERSISTENT(TImageGraphic, TGraphic)
public:
    ~TImageGraphic() override;

    void Assign(const TPersistent* Source) override;
    bool Empty() const override { return FData.isEmpty(); }
    int Width() const override { return FSize.width(); }
    int Height() const override { return FSize.height(); }
    void Draw(TDeviceContext& DC, const TRect& Rect) const override;
    /// The picture's pixels; a null image when empty.
    QImage ToImage() const;
    void LoadFromStream(TStream& Stream) override;
    void SaveToStream(TStream& Stream) const override;
    void ReadData(TStream& Stream) override;
    void WriteData(TStream& Stream) const override;

    /// The file's bytes; empty when no picture is held.
    const QByteArray& Data() const { return FData; }
    /// Takes a file's bytes; raises EInvalidGraphic, keeping the previous picture,
    /// when Qt cannot read them as this kind.
    void SetData(const QByteArray& Bytes);

protected:
    /// Refuses bytes that Qt reads but that must not be taken; nothing by default.
    virtual void Check(const QByteArray& Bytes) const;

    /// Format: the Qt image format name. LengthPrefixed: in form files the data is a
    /// 32-bit length and the file rather than the file alone.
    TImageGraphic(const char* Format, bool LengthPrefixed);

private:
    const char* FFormat;
    bool FLengthPrefixed;
    QByteArray FData;
    QSize FSize;
};

/// A device-independent bitmap file (BMP).
class TBitmap final : public TImageGraphic {
    KIV_PERSISTENT(TBitmap, TImageGraphic)
public:
    TBitmap() : TImageGraphic("bmp", true) {}
    std::unique_ptr<TGraphic> Clone() const override;
};

/// A PNG file.
class TPngImage final : public TImageGraphic {
    KIV_PERSISTENT(TPngImage, TImageGraphic)
public:
    TPngImage() : TImageGraphic("png", false) {}
    std::unique_ptr<TGraphic> Clone() const override;
};

/// A JPEG file.
class TJPEGImage final : public TImageGraphic {
    KIV_PERSISTENT(TJPEGImage, TImageGraphic)
public:
    TJPEGImage() : TImageGraphic("jpeg", true) {}
    std::unique_ptr<TGraphic> Clone() const override;
};

/// A GIF file; its first frame is the picture.
class TGIFImage final : public TImageGraphic {
    KIV_PERSISTENT(TGIFImage, TImageGraphic)
public:
    TGIFImage() : TImageGraphic("gif", false) {}
    std::unique_ptr<TGraphic> Clone() const override;
};

/// An SVG drawing, drawn as vectors where the device keeps them (PDF). Drawings that
/// refer to outside files are refused, so that a picture never reads a file.
class TSvgImage final : public TImageGraphic {
    KIV_PERSISTENT(TSvgImage, TImageGraphic)
public:
    TSvgImage() : TImageGraphic("svg", false) {}
    std::unique_ptr<TGraphic> Clone() const override;
    void Draw(TDeviceContext& DC, const TRect& Rect) const override;

protected:
    void Check(const QByteArray& Bytes) const override;
};

} // namespace kiv
