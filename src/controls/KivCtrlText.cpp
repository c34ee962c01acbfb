// Text and variable labels of unit KivCtrl: one line, or a wrapped block that may
// stretch its band over several pages.
#include "kiv/controls/KivCtrl.h"

#include "kiv/drawing/ZelMemoU.h"
#include "kiv/export/KivRtf.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/KivVar.h"

#include <QtEndian>

#include <algorithm>
#include <limits>
#include <utility>

namespace kiv {

namespace {

// Memo and blob variables reach the label as streams. The answer sends a label through the memo,
// selects the variable's stream in UpdateMemo, and keeps GetDataNow from formatting such a value
// after it has initialized the variable.
bool IsStreamType(TKivDataTypes Type)
{
    return Type == dtypeMemo || Type == dtypeBlob;
}

TZelMemoAlignment MemoAlignmentOf(TKivHorizontalAlign Align, bool Justify)
{
    // Justify is tested first because it overrides the horizontal alignment: a right-aligned label
    // with JustifyMemo set still gives maJustify.
    if (Justify)
        return maJustify;
    switch (Align) {
    case laCenter: return maCenter;
    case laRight: return maRight;
    case laLeft: break;
    }
    return maLeft;
}

} // namespace

TKivTVLabel::TKivTVLabel(TComponent* AOwner)
    : TKivLabel(AOwner), FZelMemo(std::make_unique<TZelMemo>()), FDataFormat(std::make_unique<TKivFormat>())
{
    // There is no designer to repaint.
    FDataFormat->SetKivLabel(this, {});
}

// Defined here because the header only forward-declares TZelMemo, and unique_ptr needs the
// complete type to delete it.
TKivTVLabel::~TKivTVLabel() = default;

void TKivTVLabel::SetVariable(TKivVar* Value)
{
    SetReference(FVariable, Value);
}

void TKivTVLabel::SetWrapHeightPercent(TKivWrapHeightPercent Value)
{
    if (Value < 25 || Value > 300)
        throw ERangeError(QStringLiteral("%1: WrapHeightPercent %2 is not from 25 to 300")
                              .arg(Name(), QString::number(Value)));
    FWrapHeightPercent = Value;
}

bool TKivTVLabel::IsMemo() const
{
    // The variable's type counts even while it is inactive. Such a label still runs through the
    // memo, where UpdateMemo falls back to the caption, the lines or the display text.
    return (FVariable && IsStreamType(FVariable->DataType())) || WrapText();
}

TKivVar* TKivTVLabel::ActiveVariable() const
{
    return FVariable && FVariable->Active() ? FVariable : nullptr;
}

TKivDBVar* TKivTVLabel::DisplayTextVariable() const
{
    // A dynamic_cast of nullptr gives nullptr, so an unset, an inactive and a non-database
    // variable all end up the same way here.
    return FUseDisplayText ? dynamic_cast<TKivDBVar*>(ActiveVariable()) : nullptr;
}

QString TKivTVLabel::LineText()
{
    if (TKivDBVar* Var = DisplayTextVariable()) {
        Var->DataNow(); // a pending update refreshes the display text
        return Var->DisplayText();
    }
    return DataNow();
}

QString TKivTVLabel::HandOutFormatted()
{
    // A number or date was written into the label's own buffer, which stays for the
    // next value; a text shared with its cell goes out whole, with no reference
    // count change, since no later value could be written into it anyway.
    if (FFormatted.isDetached())
        return FFormatted;
    return std::move(FFormatted);
}

QString TKivTVLabel::GetDataNow()
{
    if (FVariable) {
        if (!ComponentState().Contains(csDesigning) && FVariable->Initialized()) {
            FDataFormat->FormatAsString(FVariable->Data(), FFormatted);
            return HandOutFormatted();
        }
        if (!FVariable->Initialized())
            FVariable->Initialize();
        const TKivDataTypes Type = FVariable->DataType();
        if (FVariable->Active() && !IsStreamType(Type) && Type != dtypeGraphic) {
            FDataFormat->FormatAsString(FVariable->DataNow(), FFormatted);
            return HandOutFormatted();
        }
    }
    if (!Caption().isEmpty())
        return Caption();
    return FLines.isEmpty() ? DisplayText() : FLines.first();
}

void TKivTVLabel::SetMemoText(const QString& Text)
{
    // Two bytes of mark plus two per UTF-16 unit: "Ab" takes 6 bytes, FF FE 41 00 62 00, and an
    // empty text just the 2 of the mark. The array may start uninitialized because every byte is
    // written below.
    QByteArray Bytes(2 + 2 * Text.size(), Qt::Uninitialized);
    Bytes[0] = char(0xFF);
    Bytes[1] = char(0xFE);
    qToLittleEndian<char16_t>(Text.utf16(), Text.size(), Bytes.data() + 2);
    TMemoryStream& Stream = FZelMemo->MemoStream();
    // Clearing first keeps the tail of a longer earlier text out of the stream, and the rewind
    // puts a reader back at the byte-order mark.
    Stream.Clear();
    Stream.WriteBytes(Bytes);
    Stream.SetPosition(0);
}

// Settings and text go in first, and the closing Memo.UpdateMemo lays them out, so line counts and
// strings are current only after this call. FDataRow is left alone, which lets a continuation
// slice refresh the memo without losing its place.
void TKivTVLabel::UpdateMemo()
{
    TZelMemo& Memo = *FZelMemo;
    const TKivPage* LabelPage = Page();
    Memo.SetTextDriverCompatibility(LabelPage && LabelPage->PageSetup()->TextDriverCompatibility());
    Memo.SetPixelsPerInch(PixelsPerInch());
    Memo.SetFont(*Font());
    Memo.SetWidth(Width() - 2 * BorderMargin());
    Memo.SetWrapText(WrapText());
    Memo.SetWrapHeightPercent(FWrapHeightPercent);
    Memo.SetSuppressBlankLines(FSuppressBlankLines);
    Memo.SetSuppressWhiteSpace(FSuppressWhiteSpace);
    Memo.SetMemoAlignment(MemoAlignmentOf(AlignHorizontal(), FJustifyMemo));

    // The display text is tested before the stream types, so a memo field with UseDisplayText
    // prints its display text and not its stream.
    if (TKivVar* Var = ActiveVariable()) {
        if (DisplayTextVariable())
            SetMemoText(LineText());
        else if (IsStreamType(Var->DataType()))
            Memo.SetMemoStream(Var->AsStream());
        else
            Memo.SetMemoStream(FDataFormat->FormatAsStream(Var->DataNow()));
    } else if (!Caption().isEmpty()) {
        SetMemoText(Caption());
    } else if (!FLines.isEmpty()) {
        // As text, not in a code page: every character of the lines survives.
        SetMemoText(FLines.join(QStringLiteral("\r\n")));
    } else {
        SetMemoText(DisplayText());
    }
    Memo.UpdateMemo();
}

int TKivTVLabel::LineHeight() const
{
    // A zero pitch (a tiny font at a low percentage) would divide by zero below.
    return std::max(1, FZelMemo->LineHeight());
}

int TKivTVLabel::LinesThatFit(int Space) const
{
    // With Space 50, margin 2 and a pitch of 15 this gives 46 / 15 = 3 lines. The last line of the
    // method caps it at what is left, so a forced single line still becomes 0 when the block is
    // used up.
    int Lines = std::max(0, (Space - 2 * BorderMargin()) / LineHeight());
    // No page gives more room than this one (no slice before had more), or the slice
    // before fitted no line so that this one starts a page: the line is taller than a
    // page and prints alone, instead of the block asking for new pages for ever.
    if (Lines == 0 && (FStarved || Space >= FMostSpace))
        Lines = 1;
    return std::min(Lines, std::max(0, FZelMemo->MemoLines() - FDataRow));
}

int TKivTVLabel::PrintMemo(TZelCanvas& ZelCanvas, const TRect& Rect, int Space)
{
    ZelCanvas.SetFontAngle(0); // wrapped text is never rotated
    UpdateMemo();
    const int LH = LineHeight();
    const int M = FZelMemo->MemoLines();
    const int BM = BorderMargin();
    const bool First = FirstTime();
    int N = 0;
    int H = 0;
    if (Stretch()) {
        // Example with margin 2, pitch 15 and 10 lines: a first slice given 100 pixels takes 96 /
        // 15 = 6 lines and is 94 high. The next slice with 100 pixels takes the remaining 4, is 64
        // high, and ends the label because 6 + 4 reaches 10.
        const int Remaining = std::max(0, M - FDataRow);
        N = First ? std::min(std::max(1, (Space - 2 * BM) / LH), Remaining) : LinesThatFit(Space);
        H = 2 * BM + N * LH;
        if (M <= 0 || FDataRow + N >= M)
            SetEndPrint(true);
        FStarved = N == 0 && M > 0;
        if (FStarved)
            H = Space; // the rest of the page, so that the band breaks
        if (First)
            H = std::max(H, Height());
    } else {
        H = Height();
        // Without Stretch there is no later slice, so lines beyond those that fit Height are not
        // printed. An empty memo gives N = 0, and only background and border are drawn.
        N = std::min(std::max(1, (Height() - 2 * BM) / LH), M);
        SetEndPrint(true);
    }
    // The background must come before the text, or an opaque label would paint over its own lines.
    InitPrint(ZelCanvas, Bounds(Rect.Left, Rect.Top, Width(), H - 1));
    if (N > 0) {
        FZelMemo->SetRangeBegin(FDataRow);
        // The range end is inclusive: row 6 with 4 lines prints 6 to 9. With N = 0 the end would
        // lie before the beginning, hence the test above.
        FZelMemo->SetRangeEnd(FDataRow + N - 1);
        FZelMemo->Print(ZelCanvas, Rect.Left + BM, Rect.Top + BM);
    }
    PrintBorder(ZelCanvas, Bounds(Rect.Left, Rect.Top, Width(), H));
    FDataRow += N;
    return H;
}

int TKivTVLabel::SpendMemo(TKivPage&, int Space)
{
    UpdateMemo();
    // -1 asks for the whole rest of the block.
    if (Space < 0)
        Space = std::numeric_limits<int>::max() / 2;
    const int M = FZelMemo->MemoLines();
    const QStringList& Strings = FZelMemo->MemoStrings();
    // This moves FDataRow although only a height is asked for; PrintMemo then starts at the first
    // line that is not empty.
    if (FSuppressWhiteSpace && !FirstTime())
        while (FDataRow < M && FDataRow < Strings.size() && Strings[FDataRow].isEmpty())
            ++FDataRow;
    if (!Stretch())
        return Top() + Height();
    const int LH = LineHeight();
    const int BM = BorderMargin();
    // The extra pixel matches the offset at which PrintHeight starts a continuation.
    if (!FirstTime())
        return LinesThatFit(Space) * LH + 2 * BM + 1;
    // The answer is larger than Space here, which shows the caller that the label does not fit.
    if (Space - Top() < Height())
        return Top() + Height();
    // With Top 10, Space 100, margin 2 and pitch 15, 86 / 15 gives 5 lines and a height of 89.
    // PrintHeight must arrive at the same figure: it passes on 90, PrintMemo uses 79, and Top is
    // added back.
    const int N = std::min(std::max(0, (Space - Top() - 2 * BM) / LH), std::max(0, M - FDataRow));
    return std::max(Top() + 2 * BM + N * LH, Top() + Height());
}

void TKivTVLabel::StartPass()
{
    TKivLabel::StartPass();
    FRepeatsStarted = false;
    if (auto* Var = dynamic_cast<TKivDBVar*>(FVariable); Var && FUseDisplayText)
        Var->KeepDisplayText();
}

void TKivTVLabel::StartPrint()
{
    // The end flag must be cleared before PrintOk, which refuses a label that has ended; otherwise
    // a label would print once and never again.
    SetEndPrint(false);
    const TKivPage* LabelPage = Page();
    if (!PrintOk() || (!RtfPrint() && LabelPage && LabelPage->OutputType() == otRichText)) {
        SetEndPrint(true);
        return;
    }
    // Called for its resets only; the returned space is not used.
    BeginPrint(0);
    UpdateMemo();
}

int TKivTVLabel::BeginPrint(int Space)
{
    FDataRow = 0;
    FStarved = false;
    FMostSpace = 0;
    SetFirstTime(true);
    return IsMemo() ? Space - Top() : Space;
}

int TKivTVLabel::SpendHeight(TKivPage& Page, int Space)
{
    if (!PrintOk())
        return 0;
    return IsMemo() ? SpendMemo(Page, Space) : Top() + Height();
}

int TKivTVLabel::PrintHeight(TKivPage& Page, int Space, int)
{
    if (!PrintOk()) {
        SetEndPrint(true);
        return 0;
    }
    int Reached = 0;
    if (IsMemo()) {
        const bool First = FirstTime();
        int TopOffset = 1; // a continuation starts just below the band's top
        // The print events frame the whole block, not each slice: over three pages OnBeforePrint
        // runs on the first and OnAfterPrint on the last.
        if (First) {
            BeforePrint();
            TopOffset = Top();
            Space -= Top();
        }
        // Top is added back so that FMostSpace holds what the page really offered. With Top 10 and
        // 100 pixels, recording 90 would make a later slice of 95 look like the roomiest one and
        // force a line into it.
        const int SliceSpace = First ? Space + Top() : Space;
        Reached = PrintMemo(CanvasOf(Page), PageRect(Page, TopOffset), Space);
        FMostSpace = std::max(FMostSpace, SliceSpace);
        if (First)
            Reached += Top();
        if (EndPrint())
            AfterPrint();
    } else {
        // Print runs the print events itself, so they are not called in this branch.
        Print(Page, Space);
        SetEndPrint(true);
        Reached = Top() + Height();
    }
    SetFirstTime(false);
    return Reached;
}

bool TKivTVLabel::IsRepeated(TKivVar& Var)
{
    // The first value of a pass has nothing before it to repeat, whatever the
    // variable's saved value says.
    const bool Started = std::exchange(FRepeatsStarted, true);
    return Started && KivSameText(Var.DataNow(), Var.DataLast());
}

void TKivTVLabel::PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space)
{
    if (IsMemo()) {
        PrintMemo(ZelCanvas, Rect, Space);
        return;
    }
    TKivVar* Var = ActiveVariable();
    // A repeated value leaves out background and border as well, since PrintText draws those too.
    if (Var && FSuppressRepeats && IsRepeated(*Var))
        return;
    PrintText(ZelCanvas, Rect, Var ? LineText() : DataNow());
}

void TKivTVLabel::DefineWrappedTabs(TKivRtfFile& Rtf, int Line)
{
    FZelMemo->ParseString(FZelMemo->MemoStrings()[Line]);
    const std::vector<TZelTabStringPos>& Parts = FZelMemo->Parts();
    const int BM = BorderMargin();
    for (std::size_t I = 0; I < Parts.size(); ++I) {
        const TZelTabStringPos& Part = Parts[I];
        int P = XPos() + BM + Part.Pos;
        // A single part is centred on the label: Left 100 and Width 60 put its stop at 130. With
        // several parts each stop is the middle of its own part.
        if (AlignHorizontal() == laCenter)
            P = Parts.size() == 1 ? Left() + Width() / 2 : Left() + BM + Part.Pos + Part.Width / 2;
        else if (AlignHorizontal() == laRight)
            P = I + 1 == Parts.size() ? XPos() - BM : XPos() + Part.Pos + Part.Width - BM - Width();
        Rtf.DefineTab(Twips(P), TabAlignment());
    }
}

void TKivTVLabel::PrintTab(TKivPage&, TKivRtfFile& Rtf, int PrintRow)
{
    // Rows above the label's own are turned away here, so Line below cannot be negative.
    if (!RtfPrint() || !PrintOk() || PrintRow < Row())
        return;
    if (!IsMemo()) {
        if (PrintRow == Row())
            DefineOwnTab(Rtf);
        return;
    }
    UpdateMemo();
    const int Line = PrintRow - Row();
    if (Line < FZelMemo->MemoLines())
        DefineWrappedTabs(Rtf, Line);
}

void TKivTVLabel::PrintRtf(TKivPage&, TKivRtfFile& Rtf, int PrintRow)
{
    if (!RtfPrint() || !PrintOk())
        return;
    if (!IsMemo()) {
        if (PrintRow == Row())
            WriteRtfCell(Rtf, LineText());
        if (PrintRow >= Row())
            SetEndPrint(true);
        return;
    }
    // One wrapped line per row, from row Row on; PrintTab laid out its parts.
    UpdateMemo();
    const int M = FZelMemo->MemoLines();
    const int Line = PrintRow - Row();
    // In rich text the print events run once for every wrapped line, unlike in PrintHeight.
    if (Line >= 0 && Line < M) {
        BeforePrint();
        FZelMemo->ParseString(FZelMemo->MemoStrings()[Line]);
        for (const TZelTabStringPos& Part : FZelMemo->Parts())
            WriteTabbedText(Rtf, Part.Text);
        AfterPrint();
    }
    // With Row 2 and 3 lines, the label ends at PrintRow 4. An empty memo ends at the first call,
    // even before its row.
    if (M == 0 || Line >= M - 1)
        SetEndPrint(true);
}

bool TKivTVLabel::UsesVariable(const TKivVar* Var) const
{
    // The null test keeps a label without a variable from claiming that it uses nullptr.
    return Var && Var == FVariable;
}

void TKivTVLabel::Notification(TComponent* AComponent, TOperation Operation)
{
    TKivLabel::Notification(AComponent, Operation);
    // A text label does not publish Variable, so the base does not clear it.
    if (Operation == opRemove && AComponent == FVariable)
        FVariable = nullptr;
}

// --- TKivTextLabel, TKivvarlabel ------------------------------------------------------

TKivTextLabel::TKivTextLabel(TComponent* AOwner) : TKivTVLabel(AOwner) {}

TKivvarlabel::TKivvarlabel(TComponent* AOwner) : TKivTVLabel(AOwner) {}

QString TKivvarlabel::GetDisplayText() const
{
    // This is the last fallback of GetDataNow and UpdateMemo, so a label with an inactive
    // variable, no caption and no lines prints the variable's name.
    return Variable() ? Variable()->Name() : QString();
}

} // namespace kiv
