/*
 * Prints a rich-text document from a variable in slices that fit the space given or the label's
 * own height. StartPrint loads the document into FRtfDraw, SpendHeight measures the next slice
 * without moving on, and PrintHeight has PrintMemo draw it and advance the engine's position.
 * FirstTime and EndPrint carry the state from slice to slice, so StartPrint has to come before the
 * other two. Print is the one-call route and loads the document itself.
 */
#include "kiv/controls/ZelRtfC.h"

#include "kiv/drawing/ZelRtfP.h"
#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/resources/KivStrings.h"
#include "kiv/values/KivVar.h"

#include <algorithm>

namespace kiv {

namespace {

// Measuring starts in a rectangle this high; only its size matters.
constexpr int MeasuringHeight = 2000;
constexpr int MeasuringOrigin = 100;

} // namespace

TKivRichTextLabel::TKivRichTextLabel(TComponent* AOwner)
    : TKivLabel(AOwner), FRtfDraw(std::make_unique<TZelRtfDraw>())
{
}

TKivRichTextLabel::~TKivRichTextLabel() = default;

void TKivRichTextLabel::SetVariable(TKivVar* Value)
{
    SetReference(FVariable, Value);
    SetCaption(GetDisplayText());
}

bool TKivRichTextLabel::VariableActive() const
{
    return FVariable && FVariable->Active();
}

// Replacing the engine drops the position that an earlier printing reached. Font and resolution
// are set before the document is loaded.
void TKivRichTextLabel::PrepareEngine()
{
    FRtfDraw = std::make_unique<TZelRtfDraw>();
    FRtfDraw->SetFont(*Font());
    FRtfDraw->SetSetDefaultFont(FSetDefaultFont);
    FRtfDraw->SetPixelsPerInchX(PixelsPerInch());
    FRtfDraw->SetPixelsPerInchY(PixelsPerInch());
    if (VariableActive())
        FRtfDraw->LoadFromStream(FVariable->AsStream());
}

void TKivRichTextLabel::PrepareMeasure()
{
    // Clears the count of the previous measurement; the position is left alone, so measuring goes
    // on from the slice that is due.
    FRtfDraw->SetPrintCount(0);
    FRtfDraw->SetPixelsPerInchX(PixelsPerInch());
    FRtfDraw->SetPixelsPerInchY(PixelsPerInch());
    FRtfDraw->SetFont(*Font());
    FRtfDraw->SetSetDefaultFont(FSetDefaultFont);
    // A later slice has a whole page: its first line goes there even when it is taller,
    // or the label would never end.
    FRtfDraw->SetFitFirstLine(!FirstTime());
}

void TKivRichTextLabel::StartPrint()
{
    SetEndPrint(false);
    const TKivPage* LabelPage = Page();
    if (!PrintOk() || (!RtfPrint() && LabelPage && LabelPage->OutputType() == otRichText)) {
        SetEndPrint(true);
        return;
    }
    SetFirstTime(true);
    // EndPrint stays false here; PrintHeight sets it when it finds no variable.
    if (!FVariable)
        return;
    PrepareEngine();
    FRtfDraw->SetOutRect(Bounds(MeasuringOrigin, MeasuringOrigin, Width() - 2 * BorderMargin(), MeasuringHeight));
}

int TKivRichTextLabel::PrintMemo(TZelCanvas& ZelCanvas, const TRect& Rect, int Space)
{
    const int Margin = BorderMargin();
    PrepareMeasure();
    TRect Out = Bounds(Rect.Left + Margin, Rect.Top + Margin, (Rect.Right - Rect.Left) - 2 * Margin, 0);
    int Taken = 0;
    int Count = 0;
    if (Stretch()) {
        // With Space 500, Margin 2 and FBottomMargin 20 the text gets 500 - 4 - 20 = 476 pixels;
        // Taken adds the same 24 back to the height used.
        Out.Bottom = Out.Top + Space - 2 * Margin - FBottomMargin;
        FRtfDraw->SetOutRect(Out);
        Count = FRtfDraw->PrintCount();
        Taken = FBottomMargin + 2 * Margin + FRtfDraw->Height();
        // The label ends once a slice reaches the last character; until then EndPrint stays as it
        // was and a further call continues.
        if (FRtfDraw->Position() + Count >= FRtfDraw->TextLength())
            SetEndPrint(true);
        if (FirstTime())
            Taken = std::max(Taken, Height());
    } else {
        Out.Bottom = Out.Top + Height() - 2 * Margin - FBottomMargin;
        FRtfDraw->SetOutRect(Out);
        // Without Stretch one slice is all: text that does not fit the label's height is left out.
        SetEndPrint(true);
        Taken = Height();
        Count = FRtfDraw->PrintCount();
    }
    InitPrint(ZelCanvas, Bounds(Rect.Left, Rect.Top, Width(), Taken - 1));
    if (VariableActive() && Count > 0) {
        ZelCanvas.SetFont(*Font());
        const int Start = FRtfDraw->Position();
        ZelCanvas.RtfDraw(Out, FVariable->AsStream(), Start, Start + Count, FSetDefaultFont);
        // The next slice starts where this one ended; without this step the same range would be
        // drawn again.
        FRtfDraw->SetPosition(Start + Count);
    }
    PrintBorder(ZelCanvas, Bounds(Rect.Left, Rect.Top, Width(), Taken));
    return Taken;
}

void TKivRichTextLabel::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space)
{
    PrintMemo(ZelCanvas, Rect, Space);
}

void TKivRichTextLabel::Print(TKivPage& Page, int Space)
{
    SetEndPrint(false);
    if (PrintOk()) {
        BeforePrint();
        SetFirstTime(true);
        PrepareEngine();
        PrintLabel(CanvasOf(Page), PageRect(Page, Top()), Space - Top());
        AfterPrint();
    }
    SetEndPrint(true);
}

int TKivRichTextLabel::PrintHeight(TKivPage& Page, int Space, int)
{
    if (!PrintOk() || !FVariable) {
        SetEndPrint(true);
        return 0;
    }
    const bool First = FirstTime();
    int TopOffset = 1; // a continuation starts just below the band's top
    if (First) {
        BeforePrint();
        Space -= Top();
        TopOffset = Top();
    }
    int Taken = PrintMemo(CanvasOf(Page), PageRect(Page, TopOffset), Space);
    if (First)
        Taken += Top();
    // BeforePrint ran with the first slice and AfterPrint runs with the last, so a document spread
    // over three pages gets one call of each.
    if (EndPrint())
        AfterPrint();
    SetFirstTime(false);
    return Taken;
}

int TKivRichTextLabel::SpendHeight(TKivPage&, int Space)
{
    if (!PrintOk() || !FVariable)
        return 0;
    PrepareMeasure();
    if (!Stretch())
        return Top() + Height();
    const int Margin = BorderMargin();
    const int TextWidth = Width() - 2 * Margin;
    if (!FirstTime()) {
        FRtfDraw->SetOutRect(Bounds(0, 0, TextWidth, Space - 2 * Margin - FBottomMargin));
        // The extra 1 matches the offset at which PrintHeight starts a continuation.
        return 2 * Margin + FRtfDraw->Height() + FBottomMargin + 1;
    }
    if (Space - Top() >= Height()) {
        FRtfDraw->SetOutRect(Bounds(0, 0, TextWidth, Space - Top() - 2 * Margin - FBottomMargin));
        const int Reached = Top() + FRtfDraw->Height() + 2 * Margin + FBottomMargin;
        if (Reached >= Top() + Height())
            return Reached;
    }
    // When the space left is smaller than the label, this result exceeds Space: Top 10, Height 40
    // and Space 45 give 50.
    return Top() + Height();
}

void TKivRichTextLabel::PrintTab(TKivPage&, TKivRtfFile&, int) {}

void TKivRichTextLabel::PrintRtf(TKivPage&, TKivRtfFile&, int)
{
    SetEndPrint(true);
}

bool TKivRichTextLabel::UsesVariable(const TKivVar* Var) const
{
    return Var && Var == FVariable;
}

QString TKivRichTextLabel::GetDataNow()
{
    return GetDisplayText();
}

QString TKivRichTextLabel::GetDisplayText() const
{
    return FVariable ? FVariable->Name() : KivLoadStr(sKivFillInVariable);
}

} // namespace kiv
