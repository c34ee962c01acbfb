/*
 * Prints a caption line by line, so that a page's playback shows which slice landed where.
 * StartPrint rewinds FNextLine; SpendHeight and PrintHeight then both ask NextSlice, so for the
 * same space the height announced is the height used, and only PrintHeight moves on. Print and
 * PrintRtf work from their own line numbers and leave FNextLine alone.
 */
#include "engine/support/TestLabel.h"

#include "kiv/engine/KivRep.h"
#include "kiv/export/KivRtf.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/rtl/Rounding.h"
#include "kiv/values/KivVar.h"

#include <algorithm>

namespace kiv {

TTestLabel::TTestLabel(TComponent* AOwner, TKivBand* Band, const QString& Caption)
    : TKivBandControl(AOwner), FCaption(Caption), FLineHeight(Band->Height())
{
    SetBounds(0, 0, 100, FLineHeight);
    SetParent(Band);
}

void TTestLabel::SetLines(int Count, int Height)
{
    FLines = Count;
    FLineHeight = Height;
    SetHeight(Count * Height);
}

void TTestLabel::SetTotal(TKivTotalvar* Total, TKivLevel* Level)
{
    FTotal = Total;
    FTotalLevel = Level;
}

QString TTestLabel::LineText(int Line)
{
    QString Text = FCaption;
    if (FVariable)
        Text += QLatin1Char('=') + FVariable->AsString();
    else if (FTotal)
        Text += QLatin1Char('=') + FTotal->GetLevelNow(FTotalLevel, ttSum).AsString();
    if (FLines > 1)
        Text += QLatin1Char('.') + QString::number(Line + 1);
    return Text;
}

void TTestLabel::StartPrint()
{
    FNextLine = 0;
    SetEndPrint(false);
}

TTestLabel::TSlice TTestLabel::NextSlice(int Space) const
{
    const int Start = FNextLine == 0 ? Top() : 0;
    const int Remaining = FLines - FNextLine;
    // A negative space means no limit: all remaining lines go into this slice.
    if (Space < 0)
        return {Start, Remaining};
    // At least one line, so that a line taller than the space still makes progress.
    const int Fit = std::max(1, (Space - Start) / FLineHeight);
    // With Top 5, lines of 10 and a space of 38, the first slice gets (38 - 5) / 10 = 3 lines and
    // reaches down to 35.
    return {Start, std::min(Remaining, Fit)};
}

int TTestLabel::SpendHeight(TKivPage&, int Space)
{
    if (EndPrint())
        return 0;
    const TSlice Slice = NextSlice(Space);
    return Slice.Start + Slice.Count * FLineHeight;
}

int TTestLabel::PrintHeight(TKivPage& Page, int Space, int)
{
    if (EndPrint())
        return 0;
    const TSlice Slice = NextSlice(Space);
    for (int I = 0; I < Slice.Count; ++I)
        DrawLine(Page, FNextLine + I, Slice.Start + I * FLineHeight);
    FNextLine += Slice.Count;
    SetEndPrint(FNextLine >= FLines);
    return Slice.Start + Slice.Count * FLineHeight;
}

void TTestLabel::Print(TKivPage& Page, int)
{
    for (int Line = 0; Line < FLines; ++Line)
        DrawLine(Page, Line, Top() + Line * FLineHeight);
}

void TTestLabel::DrawLine(TKivPage& Page, int Line, int Y)
{
    if (TZelCanvas* Canvas = Page.Canvas())
        Canvas->Textout(Page.XPos() + Left(), Page.YPos() + Y, LineText(Line));
}

void TTestLabel::PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int)
{
    // RTF measures in twips, 1440 to the inch: a Left of 48 at 96 pixels per inch gives 720.
    Rtf.DefineTab(MulDiv(Left(), 1440, Page.PixelsPerInch()), taLeft);
}

void TTestLabel::PrintRtf(TKivPage&, TKivRtfFile& Rtf, int PrintRow)
{
    // A row past the last line writes neither tab nor text.
    if (PrintRow < FLines) {
        Rtf.Tab();
        Rtf.TextOut(LineText(PrintRow));
    }
    SetEndPrint(PrintRow + 1 >= FLines);
}

bool TTestLabel::UsesVariable(const TKivVar* Var) const
{
    // Without the null check a null Var would match a label whose variable or total is unset.
    return Var && (Var == FVariable || Var == FTotal);
}

} // namespace kiv
