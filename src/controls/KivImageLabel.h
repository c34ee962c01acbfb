#pragma once

#include "kiv/controls/KivCtrl.h"
#include "kiv/platform/classes/Streams.h"

#include <QByteArray>
#include <QSize>
#include <memory>

namespace kiv {

class TGraphic;
class TPicture;
class TZelBitmap;

/// A picture: the design-time Picture, or the value of a graphic or blob variable
/// (a database picture field), printed at its natural size or stretched into the
/// label, keeping its aspect and centred when asked. Bitmap files go to the page file
/// as bitmaps, other pictures (PNG, JPEG, GIF, SVG) as graphics; a picture that cannot be
/// read prints nothing but the label's background and border, and its error goes to
/// the application.
class TKivImageLabel : public TKivLabel {
    KIV_PERSISTENT(TKivImageLabel, TKivLabel)
public:
    explicit TKivImageLabel(TComponent* AOwner = nullptr);
    ~TKivImageLabel() override;

    TPicture* Picture() const { return FPicture.get(); }
    void SetPicture(const TPicture* Value);
    TKivVar* Variable() const { return FVariable; }
    void SetVariable(TKivVar* Value) { SetReference(FVariable, Value); }
    bool Center() const { return FCenter; }
    void SetCenter(bool Value) { FCenter = Value; }
    bool KeepAspect() const { return FKeepAspect; }
    void SetKeepAspect(bool Value) { FKeepAspect = Value; }
    /// A stretched picture's border follows the aspect-kept picture, not the label.
    bool KeepBorderAspect() const { return FKeepBorderAspect; }
    void SetKeepBorderAspect(bool Value) { FKeepBorderAspect = Value; }

    /// Finds the picture to print: the variable's value when it is a graphic or blob,
    /// else the design-time picture.
    void UpdateImage();
    /// The size in pixels of the picture found by UpdateImage; empty without one.
    QSize ImageSize() const;

    void StartPrint() override;
    /// Top + the picture's height when it is not stretched, else Top + Height.
    int SpendHeight(TKivPage& Page, int Space) override;
    int PrintHeight(TKivPage& Page, int Space, int Taking) override;
    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;
    /// Nothing is written in rich-text output.
    void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    bool UsesVariable(const TKivVar* Var) const override;

protected:
    /// The variable's name, or "Fill in variable.".
    QString GetDisplayText() const override;

private:
    /// Where a stretched picture goes in Rect, its aspect kept when asked.
    TRect StretchedRect(const TRect& Rect) const;

    TKivVar* FVariable = nullptr;
    std::unique_ptr<TPicture> FPicture;
    std::unique_ptr<TGraphic> FData; // the picture to print when it is not a bitmap
    bool FCenter = false;
    bool FKeepAspect = false;
    bool FKeepBorderAspect = false;
    TMemoryStream FImageStream; // the bytes of the picture to print
    std::unique_ptr<TZelBitmap> FZelBitmap;
};

} // namespace kiv
