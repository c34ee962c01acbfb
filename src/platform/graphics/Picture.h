#pragma once

#include "kiv/platform/graphics/GraphicsObject.h"

#include <memory>

namespace kiv {

class TGraphic;

/// Holds one graphic of any kind, or none. Form files store it as the value Data: the
/// graphic's class name as a short string (a length byte and the name), then the
/// graphic's own data (for a bitmap a 32-bit length and the bitmap file).
class TPicture : public TGraphicsObject {
    KIV_PERSISTENT(TPicture, TGraphicsObject)
public:
    TPicture();
    ~TPicture() override;

    /// Copies the graphic of another picture, or a graphic itself.
    void Assign(const TPersistent* Source) override;
    void DefineProperties(TFiler& Filer) override;

    /// The graphic held; null when none.
    const TGraphic* Graphic() const { return FGraphic.get(); }
    /// Holds a copy of Value; null or an empty graphic leaves the picture empty.
    void SetGraphic(const TGraphic* Value);
    /// The graphic's size in pixels; 0 without one.
    int Width() const;
    int Height() const;

    /// Reads the stored value Data; raises EInvalidGraphic saying what is wrong.
    void ReadData(const QByteArray& Data);
    /// The stored value Data; empty without a graphic.
    QByteArray WriteData() const;

    /// A new empty graphic of the class named so (TBitmap, TPngImage, TJPEGImage,
    /// TGIFImage, TSvgImage), or null for a name no graphic class has.
    static std::unique_ptr<TGraphic> CreateGraphic(const QString& ClassName);

private:
    std::unique_ptr<TGraphic> FGraphic;
};

} // namespace kiv
