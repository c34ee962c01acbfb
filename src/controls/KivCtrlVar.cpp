// Total and check-box labels of unit KivCtrl.
#include "kiv/controls/KivCtrl.h"

#include "kiv/output/ZelOut.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/resources/KivStrings.h"
#include "kiv/values/KivVar.h"

namespace kiv {

// --- TKivTotalvarLabel -----------------------------------------------------------------

TKivTotalvarLabel::TKivTotalvarLabel(TComponent* AOwner)
    : TKivLabel(AOwner), FDataFormat(std::make_unique<TKivFloatFormat>())
{
    SetAlignHorizontal(laRight);
    // There is no designer to repaint.
    FDataFormat->SetKivLabel(this, {});
}

TKivTotalvarLabel::~TKivTotalvarLabel() = default;

// An explicit FLevel counts only while FAutoLevel is off; otherwise the level comes from the band
// the label stands in. Without a band the result is null, and GetDataNow hands that on to
// Getlevel.
TKivLevel* TKivTotalvarLabel::PrintLevel() const
{
    if (FAutoLevel || !FLevel)
        return Band() ? Band()->Updatelevel() : nullptr;
    return FLevel;
}

QString TKivTotalvarLabel::GetDataNow()
{
    TKivLevel* AtLevel = PrintLevel();
    if (!FTotalVariable)
        return DisplayText();
    // While designing, or before the variable's first use, it is initialized on demand, and the
    // label shows its display text if the variable is still inactive. In a run, a variable that is
    // already initialized skips this block and is formatted without the Active test.
    if (ComponentState().Contains(csDesigning) || !FTotalVariable->Initialized()) {
        if (!FTotalVariable->Initialized())
            FTotalVariable->Initialize();
        if (!FTotalVariable->Active())
            return DisplayText();
    }
    return FDataFormat->FormatAsString(FTotalVariable->Getlevel(AtLevel, FTotalType));
}

QString TKivTotalvarLabel::GetDisplayText() const
{
    return FTotalVariable ? FTotalVariable->Name() : KivLoadStr(sKivFillInVariable);
}

bool TKivTotalvarLabel::UsesVariable(const TKivVar* Var) const
{
    // A null Var answers false even when no variable is set; a bare comparison would call the two
    // equal.
    return Var && Var == FTotalVariable;
}

void TKivTotalvarLabel::StartPass()
{
    TKivLabel::StartPass();
    // Without one the finished report would show the placeholder "Fill in variable.".
    if (!FTotalVariable)
        throw EInvalidOperation(QStringLiteral("The total label %1 has no TotalVariable: set it to the total variable it prints")
                                    .arg(Name().isEmpty() ? ClassName() : Name()));
}

// --- TKivCheckLabel ----------------------------------------------------------------------

TKivCheckLabel::TKivCheckLabel(TComponent* AOwner) : TKivLabel(AOwner)
{
    SetBounds(Left(), Top(), 12, 12);
}

bool TKivCheckLabel::Marked()
{
    // A label without a variable counts as marked, so it prints its mark and GetDataNow gives Y.
    return !FVariable || FVariable->AsBoolean();
}

QString TKivCheckLabel::GetDataNow()
{
    return Marked() ? QStringLiteral("Y") : QStringLiteral("N");
}

QString TKivCheckLabel::GetDisplayText() const
{
    return FVariable ? FVariable->Name() : KivLoadStr(sKivFillInVariable);
}

void TKivCheckLabel::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int)
{
    const bool IsMarked = Marked();
    // The order sets the layers: InitPrint prepares the rectangle, the mark goes over it, and the
    // border comes last so that the mark cannot cover it.
    InitPrint(ZelCanvas, Rect);
    if (IsMarked)
        ZelCanvas.DrawCheckBox(Rect, FCheckStyle == csCheck ? zcsCheck : zcsCross, Pen()->Color(), Pen()->Width());
    PrintBorder(ZelCanvas, Rect);
}

// Empty because PrintRtf defines the tab stop itself, just before the text.
void TKivCheckLabel::PrintTab(TKivPage&, TKivRtfFile&, int) {}

void TKivCheckLabel::PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow)
{
    // The check label's tab stop comes with its text.
    if (PrintRow == Row() && RtfPrint() && PrintOk())
        DefineOwnTab(Rtf);
    TKivLabel::PrintRtf(Page, Rtf, PrintRow);
}

bool TKivCheckLabel::UsesVariable(const TKivVar* Var) const
{
    return Var && Var == FVariable;
}

} // namespace kiv
