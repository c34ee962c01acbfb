// Bands, reserve space and groups of unit KivRep.
#include "kiv/engine/KivRep.h"

#include "kiv/export/KivRtf.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/util/KivUtil.h"

#include <algorithm>

namespace kiv {

// Both ways out leave the brush clear, so whatever is drawn next gets no filled background from
// the border. Painting adds a one-pixel pen outline around types that would otherwise show little
// or nothing of their frame; DrawBackground passes false and gets only the filled strips.
void KivDrawBorder(TZelCanvas& Canvas, const TRect& Rect, TKivBorderType BorderType, bool Painting)
{
    TBrush& Brush = Canvas.Brush();
    // Most bands and labels have no border: they only leave the brush clear.
    if (BorderType == btNone && !Painting) {
        Brush.SetStyle(bsClear);
        return;
    }
    const int L = Rect.Left, T = Rect.Top, R = Rect.Right, B = Rect.Bottom;
    // btSingle is left out because its four strips already form a full frame. btNone and
    // btUnderLine get a dotted outline, its fifth point repeating the first to close the
    // rectangle; btSmall only has its pen set here.
    if (Painting && BorderType != btSingle) {
        TPen& Pen = Canvas.Pen();
        Pen.SetWidth(1);
        Pen.SetMode(pmBlack);
        Pen.SetStyle(BorderType == btSmall ? psSolid : psDot);
        if (BorderType != btSmall) {
            Brush.SetStyle(bsClear);
            Canvas.Polyline({{L, T}, {R, T}, {R, B}, {L, B}, {L, T}});
        }
    }
    switch (BorderType) {
    case btSingle:
    case btUnderLine:
        Brush.SetColor(clBlack);
        Brush.SetStyle(bsSolid);
        if (BorderType == btSingle) {
            // Edges are filled strips one pixel thick. Right and Bottom count as the last pixel
            // inside the frame, hence the + 1: with L = 0 and R = 99 the top strip is 100 wide.
            // The sides are B - T high and stop one row short of B, where the bottom strip takes
            // over.
            Canvas.FillRect(Bounds(L, T, R - L + 1, 1));
            Canvas.FillRect(Bounds(R, T, 1, B - T));
            Canvas.FillRect(Bounds(L, T, 1, B - T));
        }
        Canvas.FillRect(Bounds(L, B, R - L + 1, 1));
        break;
    case btSmall:
        Canvas.Pen().SetStyle(psSolid);
        Brush.SetColor(clSilver);
        Brush.SetStyle(bsSolid);
        // Unlike btSingle, this frame ends at column R - 1: with L = 0 and R = 99 the horizontal
        // strips cover columns 0 to 98 and the right side stands at 98.
        Canvas.FillRect(Bounds(L, T, R - L, 1));
        Canvas.FillRect(Bounds(R - 1, T, 1, B - T));
        Canvas.FillRect(Bounds(L, B, R - L, 1));
        Canvas.FillRect(Bounds(L, T, 1, B - T));
        break;
    case btNone:
        break;
    }
    Brush.SetStyle(bsClear);
}

// Refuses only when all four conditions meet: the control is being designed, nobody allowed the
// deletion, it is not already being destroyed, and it still has a parent. Taking the parent away
// or setting the allow flag is therefore enough to let a deletion through.
bool KivOkDelete(const TControl& Control, bool AllowDelete)
{
    const TComponentState State = Control.ComponentState();
    return !State.Contains(csDesigning) || AllowDelete || State.Contains(csDestroying) || !Control.Parent();
}

void KivKeepFontPixels(TControl& Control, int PixelsPerInch)
{
    // A control that uses its parent's font is left alone, since the resolution belongs to the
    // parent's font there. The comparison avoids touching a font that already has the right value.
    if (!Control.ParentFont() && Control.Font()->PixelsPerInch() != PixelsPerInch)
        Control.Font()->SetPixelsPerInch(PixelsPerInch);
}

// --- TKivReserveSpace ----------------------------------------------------------------

KIV_PROPERTIES(TKivReserveSpace, P)
{
    P.Component("Band", &TKivReserveSpace::Band, &TKivReserveSpace::SetBand);
    P.Integer("BandCount", &TKivReserveSpace::BandCount, &TKivReserveSpace::SetBandCount, 1)
        .Range(MinCoordinate, MaxCoordinate);
    P.Integer("Space", &TKivReserveSpace::Space, &TKivReserveSpace::SetSpace, 0)
        .Range(MinCoordinate, MaxCoordinate);
}

TKivReserveSpace::TKivReserveSpace(TKivBand* AOwner) : FOwner(AOwner) {}

void TKivReserveSpace::Assign(const TPersistent* Source)
{
    const auto* Other = dynamic_cast<const TKivReserveSpace*>(Source);
    if (!Other) {
        TPersistent::Assign(Source);
        return;
    }
    // The band goes through SetBand, not straight into the field, so that this object's own owner
    // asks for the new band's free notification. The two numbers need no such step.
    SetBand(Other->FBand);
    FBandCount = Other->FBandCount;
    FSpace = Other->FSpace;
}

TPersistent* TKivReserveSpace::GetOwner() const
{
    return FOwner;
}

void TKivReserveSpace::SetBand(TKivBand* Value)
{
    FBand = Value;
    // The owning band hears of the reserved band's removal and clears it.
    if (Value && FOwner)
        FOwner->FreeNotification(Value);
}

int TKivReserveSpace::Reserve() const
{
    // With a band 20 high, BandCount 2 and Space 5 the result is 20 * 2 + 5 = 45. Without a band
    // BandCount has no effect and only Space counts.
    return FBand ? FBand->Height() * FBandCount + FSpace : FSpace;
}

// --- TKivBand ------------------------------------------------------------------------

KIV_PROPERTIES(TKivBand, P)
{
    P.Color("Color", ColorIdents(), &TKivBand::Color, &TKivBand::SetColor, clBtnFace).Stored(&TKivBand::IsColorStored);
    P.Object("Font", &TKivBand::Font).Stored(&TKivBand::IsFontStored);
    P.Boolean("ParentColor", &TKivBand::ParentColor, &TKivBand::SetParentColor, false);
    P.Boolean("ParentFont", &TKivBand::ParentFont, &TKivBand::SetParentFont, true);
    P.String("BandName", &TKivBand::BandName, &TKivBand::SetBandName);
    P.Event("OnPrintWhen", &TKivBand::OnPrintWhen, &TKivBand::SetOnPrintWhen);
    P.Component("Updatelevel", &TKivBand::Updatelevel, &TKivBand::SetUpdatelevel);
    P.Boolean("Visible", &TKivBand::Visible, &TKivBand::SetVisible, true);
    P.Boolean("Stretch", &TKivBand::Stretch, &TKivBand::SetStretch, false);
    P.Boolean("NewPage", &TKivBand::NewPage, &TKivBand::SetNewPage, false);
    P.Boolean("NewPageRepeat", &TKivBand::NewPageRepeat, &TKivBand::SetNewPageRepeat, false);
    P.Enum("BorderType", &TKivBand::BorderType, &TKivBand::SetBorderType, btNone);
    P.Object("ReserveSpace", &TKivBand::ReserveSpace);
    P.Boolean("KeepTogether", &TKivBand::KeepTogether, &TKivBand::SetKeepTogether, false);
    P.Event("OnBeforePrint", &TKivBand::OnBeforePrint, &TKivBand::SetOnBeforePrint);
    P.Event("OnAfterPrint", &TKivBand::OnAfterPrint, &TKivBand::SetOnAfterPrint);
    P.Enum("Shade", &TKivBand::Shade, &TKivBand::SetShade, spNone);
    P.Integer("Columns", &TKivBand::Columns, &TKivBand::SetColumns, 1);
    P.Enum("ColumnOrder", &TKivBand::ColumnOrder, &TKivBand::SetColumnOrder, coAcrossThenDown);
}

TKivBand::TKivBand(TComponent* AOwner) : TKivBand(AOwner, bkMain) {}

// The kind is fixed here for the band's lifetime as far as construction goes; derived bands hand
// theirs up the chain. The reserve space gets a plain pointer back to this band, which is valid
// because the band owns it.
TKivBand::TKivBand(TComponent* AOwner, TKivBandKind Kind)
    : TCustomPanel(AOwner), FKind(Kind), FBrush(std::make_unique<TBrush>()), FPen(std::make_unique<TPen>()),
      FReserveSpace(std::make_unique<TKivReserveSpace>(this))
{
    SetText(QStringLiteral(" "));
    SetParentColor(true);
}

TKivBand::~TKivBand() = default;

bool TKivBand::AcceptsPage(const TKivPage&) const
{
    return true;
}

void TKivBand::InsertInto(TKivPage& APage)
{
    APage.InsertBand(this);
}

void TKivBand::RemoveFrom(TKivPage& APage)
{
    APage.RemoveBand(this);
}

// The new parent is checked before anything changes, so a refused one leaves the band on its old
// page. A null parent is accepted and takes the band off its page. InsertInto and RemoveFrom are
// virtual, which lets each derived kind add its own registration with the page.
void TKivBand::SetParent(TWinControl* AParent)
{
    if (AParent == Parent())
        return;
    auto* const NewPage = dynamic_cast<TKivPage*>(AParent);
    if (AParent && (!NewPage || !AcceptsPage(*NewPage)))
        Abort();
    TCustomPanel::SetParent(AParent);
    // FPage still holds the old page at this point. It must be left before FPage is overwritten,
    // or the old page would keep the band in its lists.
    if (FPage)
        RemoveFrom(*FPage);
    FPage = NewPage;
    if (FPage) {
        // The page must hear of the band's deletion whoever owns the two.
        FreeNotification(FPage);
        InsertInto(*FPage);
    }
}

TKivReport* TKivBand::Report() const
{
    return FPage ? FPage->Report() : nullptr;
}

// A plain band is its own main band. Attached kinds override this and follow their chain of bands
// instead; the cast is needed because the method is const but hands out a band that can be
// changed.
TKivBand* TKivBand::MainBand() const
{
    return const_cast<TKivBand*>(this);
}

void TKivBand::SetBand(TKivBand* Value)
{
    SetReference(FBand, Value);
}

int TKivBand::PixelsPerInch() const
{
    // A band without a page has no report resolution to follow and falls back to the screen's.
    return FPage ? FPage->PixelsPerInch() : Screen().PixelsPerInch();
}

bool TKivBand::OkDelete() const
{
    return KivOkDelete(*this, FAllowDelete);
}

void TKivBand::Notification(TComponent* AComponent, TOperation Operation)
{
    TCustomPanel::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    if (AComponent == FPage)
        FPage = nullptr;
    if (AComponent == FBand)
        FBand = nullptr;
    if (AComponent == FUpdateLevel)
        FUpdateLevel = nullptr;
    // A control being destroyed is no TKivBandControl any more: compare addresses.
    std::erase_if(FLabels, [AComponent](TKivBandControl* Label) { return static_cast<TComponent*>(Label) == AComponent; });
}

void TKivBand::InsertLabel(TKivBandControl* Label)
{
    // Inserting a label twice has no effect, so it cannot print twice. The order of insertion is
    // kept and is the order in which Print and PrintHeight go through the labels.
    if (std::find(FLabels.begin(), FLabels.end(), Label) == FLabels.end())
        FLabels.push_back(Label);
}

void TKivBand::RemoveLabel(TKivBandControl* Label)
{
    std::erase(FLabels, Label);
}

void TKivBand::Loaded()
{
    TCustomPanel::Loaded();
    // The font is adjusted only at run time; while designing it stays as loaded. The resolution
    // comes from the page if the band has one by now, otherwise from the screen.
    if (!ComponentState().Contains(csDesigning))
        KivKeepFontPixels(*this, PixelsPerInch());
}

// --- Band printing -------------------------------------------------------------------

namespace {

constexpr std::uint32_t White = 0xFFFFFF;

/// The band area at the page's position: to the right edge of the printable width,
/// or of the band's column.
TRect BandArea(const TKivPage& Page, const TKivBand& Band, int Height)
{
    // In columns the width is a whole-number share: a page width of 1000 with 3 columns gives 333.
    // Otherwise it runs from the current position to the right edge: width 700, left margin 50 and
    // XPos 150 leave 600.
    const int Width = Band.InColumns() ? Page.PageWidth() / Band.Columns()
                                       : Page.PageWidth() + Page.LeftMarginPixels() - Page.XPos();
    // One less than the width, because KivDrawBorder draws its single frame on column Right
    // itself; the last strip then still lies inside the area.
    return Bounds(Page.XPos(), Page.YPos(), Width - 1, Height);
}

} // namespace

bool TKivBand::GetPrintOk()
{
    // A continued band prints again only with NewPageRepeat. This test comes before the event, so
    // OnPrintWhen is not asked about a hidden band or an unwanted repeat.
    if (!Visible() || (FContinued && !FNewPageRepeat))
        return false;
    if (!FOnPrintWhen)
        return true;
    // The handler starts from false: one that leaves Result untouched suppresses the band.
    bool Result = false;
    FOnPrintWhen(this, Result);
    return Result;
}

int TKivBand::PHeight()
{
    // Goes through GetPrintOk, so asking for the height can fire OnPrintWhen.
    return GetPrintOk() ? Height() : 0;
}

void TKivBand::BeforePrint()
{
    if (FOnBeforePrint)
        FOnBeforePrint(this);
}

void TKivBand::AfterPrint()
{
    if (FOnAfterPrint)
        FOnAfterPrint(this);
}

void TKivBand::DrawBackground(TKivPage& APage, int AHeight)
{
    TZelCanvas* const Canvas = APage.Canvas();
    if (!Canvas)
        return;
    // White counts as the colour of the paper, so a white band is not filled. ColorToRGB comes
    // first because a colour may be a system colour whose RGB value is only known after
    // conversion.
    const bool Filled = ColorToRGB(Color()) != White;
    // The area takes the page's geometry; a band without shade, fill and border, as
    // most are, draws nothing with it.
    const TRect Area =
        FShade != spNone || Filled || FBorderType != btNone ? BandArea(APage, *this, AHeight) : TRect{};
    if (FShade != spNone) {
        Canvas->SetFont(*Font());
        Canvas->Brush().SetColor(TColor(White));
        Canvas->Brush().SetStyle(bsSolid);
        // The shade is set in by one pixel on each side, which keeps it off the top and left lines
        // of a border.
        Canvas->ShadeRect(TRect{Area.Left + 1, Area.Top + 1, Area.Right - 1, Area.Bottom - 1}, FShade);
        Canvas->Brush().SetStyle(bsClear);
    }
    FPen->SetWidth(1);
    FPen->SetColor(clBlack);
    Canvas->SetPen(*FPen);
    FBrush->SetColor(Color());
    Canvas->SetBrush(*FBrush);
    if (Filled)
        APage.FillRect(Bounds(0, 1, Area.Right - Area.Left, AHeight));
    // The border comes last so that neither shade nor fill covers it, and its call leaves the
    // brush clear for the labels that follow.
    KivDrawBorder(*Canvas, Area, FBorderType, false);
}

// Prints the band in one go at its fixed height, without the slices of StartPrint and PrintHeight.
// When the page does not want output, only the drawing is left out: both events still fire, so
// handlers that keep totals or counters see the band either way.
void TKivBand::Print(TKivPage& APage)
{
    if (!PrintOk())
        return;
    BeforePrint();
    FBandState.Include(bsPrinting);
    if (APage.PrintOk()) {
        DrawBackground(APage, Height());
        for (TKivBandControl* Label : FLabels)
            Label->Print(APage, Height());
    }
    FBandState.Exclude(bsPrinting);
    AfterPrint();
}

// Opens a print in slices: PrintHeight then produces one slice per call until FEndPrint is set,
// and FinishedPrint takes bsPrinting out again. A band that is not to print is marked as ended at
// once and fires no event.
void TKivBand::StartPrint()
{
    if (!PrintOk()) {
        FEndPrint = true;
        return;
    }
    // The handler runs before the labels start, so that changes it makes to them count from the
    // first slice.
    BeforePrint();
    FBandState.Include(bsPrinting);
    for (TKivBandControl* Label : FLabels)
        Label->StartPrint();
    FEndPrint = false;
    FFirstPass = true;
}

// The tallest demand among labels that still have something to print. Finished labels are left
// out, so the result is 0 once all have ended, and also for a band without labels.
int TKivBand::LabelSpendHeight(TKivPage& APage, int Space)
{
    int Result = 0;
    for (TKivBandControl* Label : FLabels)
        if (!Label->EndPrint())
            Result = std::max(Result, Label->SpendHeight(APage, Space));
    return Result;
}

// Measures what PrintHeight would use, without drawing. A band that does not stretch is all or
// nothing: with a height of 30, a Space of 30 gives 30 and a Space of 29 gives 0.
int TKivBand::SpendHeight(TKivPage& APage, int Space)
{
    if (!PrintOk())
        return 0;
    if (!Stretch())
        return Space >= Height() ? Height() : 0;
    // A stretching band is measured when its own height fits. Two cases skip that test: a Space of
    // -1, and a position equal to LastPagePos, where moving on to a new page would gain no room.
    if (Space >= Height() || Space == -1 || APage.LastPagePos() == APage.YPos())
        return LabelSpendHeight(APage, Space);
    return 0;
}

int TKivBand::PrintHeight(TKivPage& APage, int Space)
{
    // Cleared before the early returns, so a call that only gives up the rest of a page does not
    // count as progress.
    FSliceProgress = false;
    if (!PrintOk()) {
        FEndPrint = true;
        return 0;
    }
    // Example: with a height of 40, a Space of 25 and content above, 25 is returned and nothing is
    // drawn. FEndPrint and FFirstPass stay as they were, so the next call still prints the first
    // slice.
    if (Space < Height() && APage.LastPagePos() != APage.YPos()) {
        // The band does not start below other content: it takes the rest of the page,
        // and its first slice (at least its own height) comes on the next.
        return Space;
    }
    int Result = LabelSpendHeight(APage, Space);
    if (Result > 0 && APage.PrintOk()) {
        // The first slice is raised to the band's height before the background is drawn, so that
        // the two match: labels needing 12 in a band of 40 give 40. A later slice that needs 12
        // stays at 12.
        if (Result < Height() && FFirstPass)
            Result = Height();
        DrawBackground(APage, Result);
    }
    // The labels must run even when the page wants no output, since only their PrintHeight moves
    // them towards their end. PushDest sends the drawing nowhere in that case, and PopDest has to
    // follow to restore the destination.
    PushDest(APage);
    int Reached = 0;
    for (TKivBandControl* Label : FLabels)
        Reached = std::max(Reached, Label->PrintHeight(APage, Space, Result));
    PopDest(APage);
    // Progress is taken from the labels alone, before the minimum height is applied; otherwise a
    // padded slice in which no label printed would look like an advance.
    FSliceProgress = Reached > 0;
    Result = std::max(Result, Reached);
    // This also holds for a band without labels, which therefore ends with its first slice.
    if (std::all_of(FLabels.begin(), FLabels.end(), [](const TKivBandControl* L) { return L->EndPrint(); }))
        FEndPrint = true;
    // Needed again because the earlier raise is skipped when the labels asked for nothing or the
    // page wants no output. The height used must be the same whether or not the page is drawn, or
    // positions would shift.
    if (Result < Height() && FFirstPass)
        Result = Height();
    FFirstPass = false;
    // AfterPrint belongs to the whole band, not to a slice, so it waits for the slice that ends
    // it.
    if (FEndPrint)
        AfterPrint();
    return Result;
}

void TKivBand::FinishedPrint()
{
    FBandState.Exclude(bsPrinting);
}

void TKivBand::PushDest(TKivPage& APage)
{
    TZelOutput* const Output = APage.PrintTo();
    if (!Output)
        return;
    // There is one place for the saved destination, so PushDest and PopDest must come in pairs and
    // must not be nested on the same band.
    FSaveDest = Output->ZelCanvas().Destination();
    if (!APage.PrintOk())
        Output->SetDrawingDestination(zdNoWhere);
}

void TKivBand::PopDest(TKivPage& APage)
{
    if (TZelOutput* const Output = APage.PrintTo())
        Output->SetDrawingDestination(FSaveDest);
}

void TKivBand::PrintRtf(TKivPage& APage, TKivRtfFile& Rtf)
{
    if (PrintOk()) {
        for (TKivBandControl* Label : FLabels)
            Label->StartPrint();
        // Columns left to right by their anchor; equal anchors keep the band's order.
        const auto Anchor = [](const TKivBandControl* L) {
            switch (L->AlignHorizontal()) {
            case laCenter:
                return L->Left() + L->Width() / 2;
            case laRight:
                return L->Left() + L->Width();
            case laLeft:
                break;
            }
            return L->Left();
        };
        // A copy is sorted, because the order in FLabels is the one the other print methods use.
        // Example: a left label at 50 has anchor 50, a centred one at 20 with width 100 has 70,
        // and a right one at 0 with width 60 has 60, so the order is left, right, centre.
        std::vector<TKivBandControl*> Ordered = FLabels;
        std::stable_sort(Ordered.begin(), Ordered.end(),
                         [&](const TKivBandControl* A, const TKivBandControl* B) { return Anchor(A) < Anchor(B); });
        BeforePrint();
        FBandState.Include(bsPrinting);
        Rtf.SetBorderType(FBorderType == btUnderLine ? rbtBottom : rbtBox);
        if (FBorderType != btNone)
            Rtf.StartBorder();
        // Only the band's first paragraph starts a new page: its further rows, and the
        // paragraph that closes its border, belong on the same page.
        Rtf.SetPageBreak(NewPage() && !APage.FirstNewPage());
        for (int Row = 0;; ++Row) {
            Rtf.ParagraphDefault();
            Rtf.SetPageBreak(false);
            // All tab stops of a row are given before the first label writes its text, since that
            // text is placed by the stops of the whole paragraph.
            for (TKivBandControl* Label : Ordered)
                Label->PrintTab(APage, Rtf, Row);
            for (TKivBandControl* Label : Ordered)
                Label->PrintRtf(APage, Rtf, Row);
            // A band of height 0 adds no paragraph of its own.
            if (Height() > 0)
                Rtf.NewParagraph();
            // The test stands at the end, so even a band without labels goes through one row. Each
            // label has to reach its end through PrintRtf, as nothing else stops the loop.
            if (std::all_of(Ordered.begin(), Ordered.end(), [](const TKivBandControl* L) { return L->EndPrint(); }))
                break;
        }
        if (FBorderType != btNone)
            Rtf.EndBorder();
        FBandState.Exclude(bsPrinting);
        AfterPrint();
    }
    // Set outside the condition, so that a band that was not to print counts as ended too.
    FEndPrint = true;
}

// --- Attached bands ------------------------------------------------------------------

KIV_PROPERTIES(TKivAttachedBand, P) {}

TKivAttachedBand::TKivAttachedBand(TComponent* AOwner) : TKivAttachedBand(AOwner, bkAttached) {}

TKivAttachedBand::TKivAttachedBand(TComponent* AOwner, TKivBandKind Kind) : TKivBand(AOwner, Kind) {}

// Attached bands live only on a TKivGrouppage. SetParent asks this before it changes anything and
// aborts for other pages.
bool TKivAttachedBand::AcceptsPage(const TKivPage& APage) const
{
    return dynamic_cast<const TKivGrouppage*>(&APage) != nullptr;
}

namespace {

/// The main band of an attached band: the end of the chain of bands it is attached
/// to, when that is a main or overlay band. nullptr while the chain ends at an
/// attached band on no band, or loops back on itself.
TKivBand* MainBandOf(const TKivBand* Attached)
{
    const TKivBand* Band = Attached;
    // A sub band on a sub band on a main band takes two steps. The limit is there for bands
    // attached in a circle, which would otherwise never end; such a walk stops with Band->Band()
    // still set, and the test below turns that into nullptr.
    for (int Step = 0; Band->Band() && Step < 1000; ++Step)
        Band = Band->Band();
    const bool EndsAtMainBand = Band->Kind() == bkMain || Band->Kind() == bkOverlay;
    if (Band->Band() || !EndsAtMainBand)
        return nullptr;
    return const_cast<TKivBand*>(Band);
}

} // namespace

KIV_PROPERTIES(TKivSubBand, P)
{
    P.Component("Band", &TKivSubBand::Band, &TKivSubBand::SetBand);
    P.Integer("Order", &TKivSubBand::Order, &TKivSubBand::SetOrder, 0);
    P.Boolean("Above", &TKivSubBand::Above, &TKivSubBand::SetAbove);
}

TKivSubBand::TKivSubBand(TComponent* AOwner) : TKivAttachedBand(AOwner, bkSub) {}

TKivBand* TKivSubBand::MainBand() const
{
    return MainBandOf(this);
}

// Called by SetParent through the virtual InsertInto. The band enters the page's list for its kind
// and, through the base, the general one. RemoveFrom has to undo both, or the page would keep a
// pointer to a band that has left.
void TKivSubBand::InsertInto(TKivPage& APage)
{
    APage.InsertSubBand(this);
    TKivAttachedBand::InsertInto(APage);
}

void TKivSubBand::RemoveFrom(TKivPage& APage)
{
    APage.RemoveSubBand(this);
    TKivAttachedBand::RemoveFrom(APage);
}

KIV_PROPERTIES(TKivOverlayBand, P)
{
    P.Boolean("First", &TKivOverlayBand::First, &TKivOverlayBand::SetFirst, true);
    P.Integer("Order", &TKivOverlayBand::Order, &TKivOverlayBand::SetOrder, 0);
    P.Integer("TopOffset", &TKivOverlayBand::TopOffset, &TKivOverlayBand::SetTopOffset, 0)
        .Range(MinCoordinate, MaxCoordinate);
    P.Integer("LeftOffset", &TKivOverlayBand::LeftOffset, &TKivOverlayBand::SetLeftOffset, 0)
        .Range(MinCoordinate, MaxCoordinate);
    P.Boolean("UseMargins", &TKivOverlayBand::UseMargins, &TKivOverlayBand::SetUseMargins, true);
}

TKivOverlayBand::TKivOverlayBand(TComponent* AOwner) : TKivAttachedBand(AOwner, bkOverlay) {}

void TKivOverlayBand::InsertInto(TKivPage& APage)
{
    APage.InsertOverLayBand(this);
    TKivAttachedBand::InsertInto(APage);
}

void TKivOverlayBand::RemoveFrom(TKivPage& APage)
{
    APage.RemoveOverLayBand(this);
    TKivAttachedBand::RemoveFrom(APage);
}

KIV_PROPERTIES(TKivSubDataBand, P)
{
    P.Component("Band", &TKivSubDataBand::Band, &TKivSubDataBand::SetBand);
    P.Integer("Order", &TKivSubDataBand::Order, &TKivSubDataBand::SetOrder, 0);
    P.Boolean("CloseDataSet", &TKivSubDataBand::CloseDataSet, &TKivSubDataBand::SetCloseDataSet);
    P.Enum("DataRange", &TKivSubDataBand::DataRange, &TKivSubDataBand::SetDataRange);
    P.Component("DataSource", &TKivSubDataBand::DataSource, &TKivSubDataBand::SetDataSource);
    P.Event("OnDataStart", &TKivSubDataBand::OnDataStart, &TKivSubDataBand::SetOnDataStart);
    P.Event("OnDataSkip", &TKivSubDataBand::OnDataSkip, &TKivSubDataBand::SetOnDataSkip);
    P.Event("OnDataFinish", &TKivSubDataBand::OnDataFinish, &TKivSubDataBand::SetOnDataFinish);
    P.Event("OnAfterDataSkip", &TKivSubDataBand::OnAfterDataSkip, &TKivSubDataBand::SetOnAfterDataSkip);
    P.Event("OnDataFilter", &TKivSubDataBand::OnDataFilter, &TKivSubDataBand::SetOnDataFilter);
}

TKivSubDataBand::TKivSubDataBand(TComponent* AOwner)
    : TKivAttachedBand(AOwner, bkSubData), FDataLink(std::make_unique<TDataLink>())
{
}

TKivSubDataBand::~TKivSubDataBand() = default;

TKivBand* TKivSubDataBand::MainBand() const
{
    return MainBandOf(this);
}

void TKivSubDataBand::DefineProperties(TFiler& Filer)
{
    TKivAttachedBand::DefineProperties(Filer);
    // Reads an identifier and drops it, so a stream that holds a DataSet entry still loads. With
    // no writer and the last argument false, nothing is written back.
    Filer.DefineProperty(
        QStringLiteral("DataSet"), [](TReader& Reader) { Reader.ReadIdent(); }, nullptr, false);
}

// The free notification pairs with Notification below, which empties the link when the source is
// destroyed. A null source simply detaches the band.
void TKivSubDataBand::SetDataSource(TDataSource* Value)
{
    FDataLink->SetDataSource(Value);
    if (Value)
        FreeNotification(Value);
}

TDataSet* TKivSubDataBand::DataSet() const
{
    return FDataLink->DataSet();
}

void TKivSubDataBand::Notification(TComponent* AComponent, TOperation Operation)
{
    TKivAttachedBand::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FDataLink->DataSource())
        FDataLink->SetDataSource(nullptr);
}

// Puts the band on its first record or sets FDataIsFinished. With an OnDataStart handler the
// dataset is not opened or moved here: the handler does that and reports an empty range by setting
// the flag, which is why the flag is reset before the call.
void TKivSubDataBand::DataStart()
{
    FDataIsFinished = false;
    if (FOnDataStart) {
        FOnDataStart(this);
        if (!FDataIsFinished)
            CheckFirstRecord();
        return;
    }
    TDataSet* const Data = DataSet();
    if (!Data) {
        FDataIsFinished = true;
        return;
    }
    // A dataset that fails to open raises; one that CloseDataSet closed after the
    // band's previous records opens again, else every later master would have none.
    if (!(Page() ? Page()->ActivateDataSource(DataSource()) : Data->Active())) {
        if (!FCloseDataSet || Data->Active()) {
            FDataIsFinished = true;
            return;
        }
        Data->Open();
    }
    // A single record means the one the dataset already stands on, so there is no move to the
    // first. If the filter rejects it the band is finished; no other record is tried.
    if (FDataRange == drSingleRecord) {
        FDataIsFinished = Data->Eof() || (FOnDataFilter && !DoOnDataFilter());
        if (!FDataIsFinished)
            AfterDataSkip();
        return;
    }
    Data->First();
    FDataIsFinished = Data->Eof();
    if (!FDataIsFinished)
        CheckFirstRecord();
}

// A rejected first record is treated like a used one: DataSkip moves on to the next accepted
// record or finishes. OnAfterDataSkip fires in both cases only when a record was found.
void TKivSubDataBand::CheckFirstRecord()
{
    if (!FOnDataFilter || DoOnDataFilter())
        AfterDataSkip();
    else
        DataSkip();
}

// The end is tested before the filter, so the filter is not asked about a position past the last
// record. If it accepts only records 2 and 4 of 4, a move from 2 passes 3 and stops at 4; the next
// move finishes.
void TKivSubDataBand::MoveNext(TDataSet& Data)
{
    do {
        Data.Next();
        FDataIsFinished = Data.Eof();
    } while (!FDataIsFinished && FOnDataFilter && !DoOnDataFilter());
}

void TKivSubDataBand::DataSkip()
{
    if (FOnDataSkip) {
        // The handler moves and sets DataIsFinished at the end.
        do
            FOnDataSkip(this);
        while (!FDataIsFinished && FOnDataFilter && !DoOnDataFilter());
        if (!FDataIsFinished)
            AfterDataSkip();
    } else if (TDataSet* const Data = DataSet(); Data && FDataRange == drAllRecords) {
        MoveNext(*Data);
        if (!FDataIsFinished)
            AfterDataSkip();
    } else {
        // One record (drSingleRecord), or records that only OnDataStart gave: nothing
        // moves, so there is no next one.
        FDataIsFinished = true;
    }
    // Runs once per call, not once per filtered record, and also when the data has ended.
    if (Page())
        Page()->PumpMessages();
}

// An OnDataFinish handler replaces the closing: with one assigned, CloseDataSet has no effect
// here. A dataset closed here is opened again by DataStart.
void TKivSubDataBand::DataFinish()
{
    if (FOnDataFinish)
        FOnDataFinish(this);
    else if (TDataSet* const Data = DataSet(); Data && FCloseDataSet)
        Data->Close();
}

void TKivSubDataBand::AfterDataSkip()
{
    if (FOnAfterDataSkip)
        FOnAfterDataSkip(this);
}

// Gives false without a handler, the same as a rejection, so callers test FOnDataFilter first. A
// handler must set the result to true for each record it wants to keep.
bool TKivSubDataBand::DoOnDataFilter()
{
    bool Result = false;
    if (FOnDataFilter)
        FOnDataFilter(this, Result);
    return Result;
}

void TKivSubDataBand::InsertInto(TKivPage& APage)
{
    APage.InsertSubDataBand(this);
    TKivAttachedBand::InsertInto(APage);
}

void TKivSubDataBand::RemoveFrom(TKivPage& APage)
{
    APage.RemoveSubDataBand(this);
    TKivAttachedBand::RemoveFrom(APage);
}

KIV_PROPERTIES(TKivDataHeadBand, P)
{
    P.Component("Band", &TKivDataHeadBand::Band, &TKivDataHeadBand::SetBand);
}

TKivDataHeadBand::TKivDataHeadBand(TComponent* AOwner) : TKivDataHeadBand(AOwner, bkDataHead) {}

TKivDataHeadBand::TKivDataHeadBand(TComponent* AOwner, TKivBandKind Kind) : TKivAttachedBand(AOwner, Kind) {}

TKivBand* TKivDataHeadBand::MainBand() const
{
    return MainBandOf(this);
}

void TKivDataHeadBand::InsertInto(TKivPage& APage)
{
    APage.InsertDataHFBand(this);
    TKivAttachedBand::InsertInto(APage);
}

void TKivDataHeadBand::RemoveFrom(TKivPage& APage)
{
    APage.RemoveDataHFBand(this);
    TKivAttachedBand::RemoveFrom(APage);
}

KIV_PROPERTIES(TKivDataFootBand, P) {}

// A foot band shares the page registration and main band lookup of the head band; the kind passed
// here is what tells the two apart.
TKivDataFootBand::TKivDataFootBand(TComponent* AOwner) : TKivDataHeadBand(AOwner, bkDataFoot) {}

// --- TKivGroup -----------------------------------------------------------------------

KIV_PROPERTIES(TKivGroup, P)
{
    P.Event("OnCheckBroken", &TKivGroup::OnCheckBroken, &TKivGroup::SetOnCheckBroken);
    P.Component("Header", &TKivGroup::Header, &TKivGroup::SetHeader);
    P.Component("Footer", &TKivGroup::Footer, &TKivGroup::SetFooter);
    P.Component("Variable", &TKivGroup::Variable, &TKivGroup::SetVariable);
    P.Boolean("KeepWithFirstDetail", &TKivGroup::KeepWithFirstDetail, &TKivGroup::SetKeepWithFirstDetail, false);
    P.Boolean("RestartPageNumbers", &TKivGroup::RestartPageNumbers, &TKivGroup::SetRestartPageNumbers, false);
    P.Boolean("KeepTogether", &TKivGroup::KeepTogether, &TKivGroup::SetKeepTogether, false);
}

TKivGroup::TKivGroup(TComponent* AOwner) : TControl(AOwner)
{
    TControl::SetVisible(false);
}

TKivGroup::~TKivGroup() = default;

void TKivGroup::SetParent(TWinControl* AParent)
{
    KivSetGrouppageParent(this, AParent, FPage, &TKivPage::RemoveGroup, &TKivPage::InsertGroup);
}

// The arguments are ignored: a group takes no room on the page, whatever position or size is asked
// for.
void TKivGroup::SetBounds(int, int, int, int)
{
    TControl::SetBounds(0, 0, 0, 0);
}

// The bands' display names follow the group: naming it G1 gives "G1 Header" and "G1 Footer". Their
// component names are not changed.
void TKivGroup::SetName(const QString& NewName)
{
    TControl::SetName(NewName);
    if (FHeader)
        FHeader->SetBandName(NewName + QStringLiteral(" Header"));
    if (FFooter)
        FFooter->SetBandName(NewName + QStringLiteral(" Footer"));
}

void TKivGroup::DefineProperties(TFiler& Filer)
{
    TControl::DefineProperties(Filer);
    // Level is stored through its own reader and writer and is always written. Reading sets the
    // field directly, so loading does not go through SetLevel and leaves the group name alone.
    Filer.DefineProperty(
        QStringLiteral("Level"), [this](TReader& Reader) { FLevel = Reader.ReadInteger(); },
        [this](TWriter& Writer) { Writer.WriteInteger(FLevel); }, true);
}

void TKivGroup::SetLevel(int Value)
{
    FLevel = Value;
    SetGroupName(QStringLiteral("Group: ") + QString::number(Value));
}

// The group breaks when the variable's current text differs from its last one. The handler runs
// after that comparison, so it has the final say; without a variable the group stays unbroken
// unless the handler decides otherwise.
bool TKivGroup::CheckBroken()
{
    FBroken = false;
    if (FVariable)
        FBroken = !KivSameText(FVariable->DataNow(), FVariable->DataLast());
    if (FOnCheckBroken)
        FOnCheckBroken(this);
    return FBroken;
}

bool TKivGroup::OkDelete() const
{
    return KivOkDelete(*this, FAllowDelete);
}

// Creates a band together with its level, both owned by the group's owner. For a group G1 the
// suffix Header gives the base names G1Header and G1HeaderLevel; the band must be named first
// because the level's name is built from it. A failure deletes what was created before the
// exception goes on.
TKivBand* TKivGroup::AddBand(TWinControl* AParent, const QString& Suffix, bool IsHeader)
{
    auto* Band = new TKivBand(Owner());
    try {
        Band->SetParent(AParent);
        Band->SetHeight(20);
        KivAutoSetComponentName(Band, Name() + Suffix, false);
        auto* Level = new TKivLevel(Owner());
        try {
            Level->SetParent(AParent);
            KivAutoSetComponentName(Level, Band->Name() + QStringLiteral("Level"), false);
            Level->SetIsHeader(IsHeader);
        } catch (...) {
            delete Level;
            throw;
        }
        Band->SetUpdatelevel(Level);
    } catch (...) {
        delete Band;
        throw;
    }
    return Band;
}

void TKivGroup::AddBands(TWinControl* AParent)
{
    SetHeader(AddBand(AParent, QStringLiteral("Header"), true));
    SetFooter(AddBand(AParent, QStringLiteral("Footer"), false));
    // Setting the unchanged name again is what gives the new bands their display names, since
    // SetName passes them on only to a header and footer that are already in place.
    SetName(Name());
}

void TKivGroup::DeleteBands()
{
    for (TKivBand** Field : {&FHeader, &FFooter}) {
        // The field is emptied before the band is destroyed, so that nothing reached during the
        // deletion finds it through the group.
        TKivBand* const Band = *Field;
        if (!Band)
            continue;
        *Field = nullptr;
        // The level has to go first, as it is only reachable through the band.
        if (TKivLevel* const Level = Band->Updatelevel()) {
            Level->SetParent(nullptr);
            delete Level;
        }
        // The band leaves its page before it is deleted, and the allow flag makes OkDelete agree
        // even while designing.
        Band->SetParent(nullptr);
        Band->SetAllowDelete(true);
        delete Band;
    }
}

void TKivGroup::Notification(TComponent* AComponent, TOperation Operation)
{
    TControl::Notification(AComponent, Operation);
    if (Operation == opRemove && AComponent == FPage)
        FPage = nullptr;
}

} // namespace kiv
