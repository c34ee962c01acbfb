#pragma once

#include "kiv/platform/classes/Persistent.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <memory>

namespace kiv {

class TDeviceContext;
class TStream;
struct TRect;

/// Bytes that do not hold a picture of the kind asked for.
KIV_DECLARE_EXCEPTION(EInvalidGraphic, Exception)

/// A picture of some kind (bitmap, PNG ...) held as the bytes of its file. The class
/// name says the kind; form files store a graphic as that name and its own data.
class TGraphic : public TPersistent {
    KIV_PERSISTENT(TGraphic, TPersistent)
public:
    ~TGraphic() override;

    /// No picture held.
    virtual bool Empty() const = 0;
    /// The picture's size in pixels; 0 when empty.
    virtual int Width() const = 0;
    virtual int Height() const = 0;
    /// Draws the picture stretched into Rect (right and bottom excluded); nothing when
    /// empty.
    virtual void Draw(TDeviceContext& DC, const TRect& Rect) const = 0;
    /// Takes the file that runs from the stream's position to its end; raises
    /// EInvalidGraphic, keeping the previous picture, when it is not of this kind.
    virtual void LoadFromStream(TStream& Stream) = 0;
    /// Writes the file at the stream's position.
    virtual void SaveToStream(TStream& Stream) const = 0;
    /// The graphic's own data in a form file, up to the stream's end: by default the
    /// file itself.
    virtual void ReadData(TStream& Stream);
    virtual void WriteData(TStream& Stream) const;
    /// A graphic of the same class holding the same picture.
    virtual std::unique_ptr<TGraphic> Clone() const = 0;

protected:
    TGraphic() = default;
};

} // namespace kiv
