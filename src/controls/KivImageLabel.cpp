/*
 * Prints a picture taken from a graphic or blob variable, or else from the label's own picture.
 * UpdateImage copies the bytes into FImageStream and decodes them into either FZelBitmap or FData;
 * ImageSize and PrintLabel then work from whichever of the two is set. The picture is fetched
 * again in StartPrint, SpendHeight and PrintLabel, so a changed variable value is picked up.
 * ImageSize answers for the last fetch, so UpdateImage has to run before it.
 */
#include "kiv/controls/KivImageLabel.h"

#include "kiv/drawing/ZelBitmap.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/graphics/Graphic.h"
#include "kiv/platform/graphics/Picture.h"
#include "kiv/resources/KivStrings.h"
#include "kiv/values/KivVar.h"

namespace kiv {

KIV_PROPERTIES(TKivImageLabel, P)
{
    P.Object("Picture", &TKivImageLabel::Picture);
    P.Boolean("Center", &TKivImageLabel::Center, &TKivImageLabel::SetCenter, false);
    P.Boolean("KeepAspect", &TKivImageLabel::KeepAspect, &TKivImageLabel::SetKeepAspect, false);
    P.Boolean("KeepBorderAspect", &TKivImageLabel::KeepBorderAspect, &TKivImageLabel::SetKeepBorderAspect, false);
    P.Component("Variable", &TKivImageLabel::Variable, &TKivImageLabel::SetVariable);
    P.Boolean("Stretch", &TKivImageLabel::Stretch, &TKivImageLabel::SetStretch, false);
    P.Enum("BorderType", &TKivImageLabel::BorderType, &TKivImageLabel::SetBorderType, btNone);
}

TKivImageLabel::TKivImageLabel(TComponent* AOwner) : TKivLabel(AOwner), FPicture(std::make_unique<TPicture>())
{
}

TKivImageLabel::~TKivImageLabel() = default;

void TKivImageLabel::SetPicture(const TPicture* Value)
{
    FPicture->Assign(Value);
}

void TKivImageLabel::UpdateImage()
{
    FImageStream.Clear();
    FZelBitmap.reset();
    FData.reset();
    // A variable of another data type is passed over, and the label's own picture is used as if no
    // variable were set.
    const bool Stored = FVariable && (FVariable->DataType() == dtypeGraphic || FVariable->DataType() == dtypeBlob);
    if (!Stored) {
        if (const TGraphic* Graphic = FPicture->Graphic())
            Graphic->SaveToStream(FImageStream);
    } else {
        TStream& Value = FVariable->AsStream();
        Value.SetPosition(0);
        // ZelIsBlob leaves the stream just after an 8-byte blob header when there is one, else at
        // 0, so the copy below takes the picture alone: 108 bytes with a header give 100.
        ZelIsBlob(Value);
        FImageStream.CopyFrom(Value, Value.Size() - Value.Position());
    }
    FImageStream.SetPosition(0);
    if (FImageStream.Size() == 0)
        return;
    // A picture that cannot be read fails the label, and with it the run, with the
    // reason, as every error of a run does.
    if (ZelIsBitmap(FImageStream)) {
        // FZelBitmap is set after the load has succeeded; if LoadFromStream throws, it stays null
        // and ImageSize stays empty.
        auto Bitmap = std::make_unique<TZelBitmap>();
        Bitmap->LoadFromStream(FImageStream);
        FZelBitmap = std::move(Bitmap);
        return;
    }
    FData = ZelGetGraphic(FImageStream);
    if (!FData)
        throw EInvalidGraphic(QStringLiteral("The picture of %1 (%2 bytes) is not a bitmap, PNG, GIF, JPEG or SVG file")
                                  .arg(GetNamePath(), QString::number(FImageStream.Size())));
}

QSize TKivImageLabel::ImageSize() const
{
    if (FZelBitmap)
        return {FZelBitmap->Width(), FZelBitmap->Height()};
    if (FData)
        return {FData->Width(), FData->Height()};
    return {};
}

void TKivImageLabel::StartPrint()
{
    TKivLabel::StartPrint();
    if (!EndPrint())
        UpdateImage();
}

int TKivImageLabel::SpendHeight(TKivPage&, int)
{
    UpdateImage();
    if (!PrintOk())
        return 0;
    const QSize Size = ImageSize();
    // With Top 10, Height 30 and a picture 50 high this gives 60, or 40 when stretched.
    return Top() + (!Stretch() && !Size.isEmpty() ? Size.height() : Height());
}

int TKivImageLabel::PrintHeight(TKivPage& Page, int Space, int)
{
    int Reached = 0;
    if (PrintOk()) {
        Print(Page, Space);
        const QSize Size = ImageSize();
        Reached = Top() + (!Stretch() && !Size.isEmpty() ? Size.height() : Height());
    }
    // Set whether or not the label printed: a picture is not continued on a further page.
    SetEndPrint(true);
    return Reached;
}

// Needs a non-empty ImageSize when FKeepAspect is on, since it divides by the picture's height and
// width; PrintLabel returns earlier for an empty one. A 200 x 100 picture in a 100 x 100 rectangle
// compares 2000 with 1000, so GapY is 100 - 100 * 100 / 200 = 50: the result is 50 high, moved
// down by 25 when centred.
TRect TKivImageLabel::StretchedRect(const TRect& Rect) const
{
    if (!FKeepAspect)
        return Rect;
    const QSize Size = ImageSize();
    const qint64 W = Size.width();
    const qint64 H = Size.height();
    const qint64 Dw = Rect.Right - Rect.Left;
    const qint64 Dh = Rect.Bottom - Rect.Top;
    qint64 GapX = 0;
    qint64 GapY = 0;
    if (Dh <= 0 || Dw <= 0)
        return Rect;
    // The relatively wider picture fills the width and leaves a gap below, else a gap
    // at the right; Center shares the gap out on both sides.
    if (W * 1000 / H > Dw * 1000 / Dh)
        GapY = Dh - Dw * H / W;
    else
        GapX = Dw - Dh * W / H;
    TRect Dest = Rect;
    if (FCenter) {
        Dest.Left = int(Rect.Left + GapX / 2);
        Dest.Top = int(Rect.Top + GapY / 2);
    }
    Dest.Right = int(Dest.Left + Dw - GapX);
    Dest.Bottom = int(Dest.Top + Dh - GapY);
    return Dest;
}

void TKivImageLabel::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int)
{
    UpdateImage();
    InitPrint(ZelCanvas, Rect);
    const QSize Size = ImageSize();
    if (Size.isEmpty()) {
        PrintBorder(ZelCanvas, Rect);
        return;
    }
    if (Stretch()) {
        const TRect Dest = StretchedRect(Rect);
        // A bitmap's rectangle includes its right and bottom edges, a graphic's does not.
        if (FZelBitmap)
            ZelCanvas.StretchDrawBitmap(TRect{Dest.Left, Dest.Top, Dest.Right - 1, Dest.Bottom - 1}, FImageStream);
        else
            ZelCanvas.StretchDraw(Dest, *FData);
        PrintBorder(ZelCanvas, FKeepBorderAspect ? Dest : Rect);
        return;
    }
    int X = Rect.Left;
    int Y = Rect.Top;
    // A picture larger than the label gets a negative offset and overhangs both sides equally: 140
    // wide in a label of 100 starts 20 to the left.
    if (FCenter) {
        X += (Width() - Size.width()) / 2;
        Y += (Height() - Size.height()) / 2;
    }
    if (FZelBitmap)
        ZelCanvas.DrawBitmap(X, Y, FImageStream);
    else
        ZelCanvas.Draw(X, Y, *FData);
    PrintBorder(ZelCanvas, TRect{X, Y, X + Size.width() + 1, Y + Size.height() + 1});
}

void TKivImageLabel::PrintTab(TKivPage&, TKivRtfFile&, int) {}

void TKivImageLabel::PrintRtf(TKivPage&, TKivRtfFile&, int)
{
    SetEndPrint(true);
}

bool TKivImageLabel::UsesVariable(const TKivVar* Var) const
{
    return Var && Var == FVariable;
}

QString TKivImageLabel::GetDisplayText() const
{
    return FVariable ? FVariable->Name() : KivLoadStr(sKivFillInVariable);
}

} // namespace kiv
