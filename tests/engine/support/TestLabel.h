#pragma once
// A printable control for engine tests: it writes its text with one TextOut per line,
// so that the playback of a page tells which band printed where.

#include "kiv/engine/KivBandControl.h"

#include <QString>

namespace kiv {

class TKivLevel;
class TKivTotalvar;

/// Prints `Lines` lines of `LineHeight` pixels, one TextOut each at page position
/// (XPos + Left, YPos + Top + line offset). The text of a line is the caption, then
/// "=" and the variable's value (or the total's sum at TotalLevel) when one is set, then
/// "." and the line number (from 1) when there is more than one line.
///
/// On a stretching band the lines flow over slices: a slice prints as many of the
/// remaining lines as fit into its space (at least one, so that a line taller than the
/// space still makes progress) and answers how far down the band it reached. The first
/// slice starts at Top, later slices at the top of the band.
class TTestLabel : public TKivBandControl {
public:
    /// A label of one line as high as the band, on `Band`.
    TTestLabel(TComponent* AOwner, TKivBand* Band, const QString& Caption);

    const QString& Caption() const { return FCaption; }
    int Lines() const { return FLines; }
    int LineHeight() const { return FLineHeight; }
    /// `Count` lines of `Height` pixels each; the label is as high as all of them.
    void SetLines(int Count, int Height);
    void SetVariable(TKivVar* Value) { FVariable = Value; }
    void SetTotal(TKivTotalvar* Total, TKivLevel* Level);

    /// The text of line `Line` (from 0).
    QString LineText(int Line);

    void StartPrint() override;
    int SpendHeight(TKivPage& Page, int Space) override;
    int PrintHeight(TKivPage& Page, int Space, int Taking) override;
    void Print(TKivPage& Page, int Space) override;
    void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    bool UsesVariable(const TKivVar* Var) const override;

private:
    /// The lines of the coming slice and where the first of them goes (band pixels).
    struct TSlice {
        int Start;
        int Count;
    };
    TSlice NextSlice(int Space) const;
    void DrawLine(TKivPage& Page, int Line, int Y);

    QString FCaption;
    int FLines = 1;
    int FLineHeight;
    TKivVar* FVariable = nullptr;
    TKivTotalvar* FTotal = nullptr;
    TKivLevel* FTotalLevel = nullptr;
    int FNextLine = 0;
};

} // namespace kiv
