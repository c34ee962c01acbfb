#include "kiv/drawing/ZelWordWrap.h"

#include "kiv/drawing/ZelTextMeasurer.h"

#include <QTextBoundaryFinder>

#include <algorithm>
#include <climits>

namespace kiv {

int ZelTabLayout(TZelTextMeasurer& Measurer, QStringView Line, int TabStep,
                 std::vector<TZelTabStringPos>* Parts)
{
    const qint64 Step = std::max(TabStep, 1);
    // Saturated, so that a line of millions of tabs cannot wrap around.
    auto Clamped = [](qint64 X) { return int(std::min<qint64>(X, INT_MAX)); };
    qint64 Pos = 0;
    qint64 Extent = 0;
    qsizetype PartStart = 0;
    auto ClosePart = [&](qsizetype End) {
        const QString Text = Line.sliced(PartStart, End - PartStart).toString();
        const int Width = Text.isEmpty() ? 0 : Measurer.TextWidth(Text);
        Extent = Pos + Width;
        if (Parts)
            Parts->push_back({Clamped(Pos), Text, Width});
        return Width;
    };
    for (qsizetype I = 0; I < Line.size(); ++I) {
        if (Line[I] != u'\t')
            continue;
        const int Width = ClosePart(I);
        Pos = (Pos + Width) / Step * Step + Step;
        PartStart = I + 1;
    }
    if (PartStart < Line.size())
        ClosePart(Line.size());
    return Clamped(Extent);
}

namespace {

bool IsBlank(QChar C)
{
    return C == u' ' || C == u'\t';
}

bool IsLineBreak(QChar C)
{
    return C == u'\r' || C == u'\n';
}

/// Wraps the paragraphs of one text, one after the other.
class TParagraphWrapper {
public:
    TParagraphWrapper(TZelTextMeasurer& Measurer, int Width, int TabStep)
        : FMeasurer(Measurer), FWidth(Width), FTabStep(TabStep)
    {
    }

    /// Appends the lines of P, which holds no line break.
    void Wrap(QStringView P, QStringList& Lines);

private:
    bool Fits(QStringView P, qsizetype Start, qsizetype End)
    {
        return ZelTabLayout(FMeasurer, P.sliced(Start, End - Start), FTabStep) <= FWidth;
    }
    qsizetype FitEnd(QStringView P, qsizetype Start);
    static qsizetype CharacterBreak(QStringView P, qsizetype Start, qsizetype Overflow);

    TZelTextMeasurer& FMeasurer;
    int FWidth;
    int FTabStep;
    qsizetype FGuess = 16; // characters tried first: about the length of the line before
};

// The end of the longest piece of P from Start that fits the width; Start itself when
// not one character fits.
qsizetype TParagraphWrapper::FitEnd(QStringView P, qsizetype Start)
{
    // Lines are short against long paragraphs: measure growing pieces instead of the
    // whole rest, then bisect between the last piece that fit and the first that did not.
    qsizetype Fit = Start;
    qsizetype Step = FGuess;
    qsizetype Over = 0;
    for (;;) {
        const qsizetype Probe = std::min(P.size(), Fit + Step);
        if (!Fits(P, Start, Probe)) {
            Over = Probe;
            break;
        }
        Fit = Probe;
        if (Fit == P.size())
            return Fit;
        Step *= 2;
    }
    while (Over - Fit > 1) {
        const qsizetype Middle = Fit + (Over - Fit) / 2;
        if (Fits(P, Start, Middle))
            Fit = Middle;
        else
            Over = Middle;
    }
    return Fit;
}

// Where a word that fills the line alone is broken: before the character that no
// longer fits, never inside a character (surrogate pair, combining sequence), and
// after at least one character.
qsizetype TParagraphWrapper::CharacterBreak(QStringView P, qsizetype Start, qsizetype Overflow)
{
    // The boundaries near the break depend on a few characters only; looking at the
    // whole paragraph would make a long word cost its length at every line.
    constexpr qsizetype Context = 32;
    const qsizetype End = std::min(P.size(), Overflow + Context);
    const QStringView Window = P.sliced(Start, End - Start);
    QTextBoundaryFinder Finder(QTextBoundaryFinder::Grapheme, Window.data(), Window.size());
    Finder.setPosition(Overflow - Start);
    qsizetype Cut = Finder.isAtBoundary() ? Overflow - Start : Finder.toPreviousBoundary();
    if (Cut <= 0) {
        Finder.setPosition(0);
        Cut = Finder.toNextBoundary();
    }
    return Start + (Cut > 0 ? Cut : 1);
}

void TParagraphWrapper::Wrap(QStringView P, QStringList& Lines)
{
    if (P.isEmpty()) {
        Lines << QString();
        return;
    }
    qsizetype Start = 0;
    while (Start < P.size()) {
        const qsizetype Fit = FitEnd(P, Start);
        if (Fit == P.size()) {
            Lines << P.sliced(Start).toString();
            return;
        }
        qsizetype End;  // end of the line's text
        qsizetype Next; // start of the next line
        if (IsBlank(P[Fit])) {
            // Blanks never overflow: they hang, and the line breaks at their run.
            qsizetype RunStart = Fit;
            while (RunStart > Start && IsBlank(P[RunStart - 1]))
                --RunStart;
            qsizetype RunEnd = Fit;
            while (RunEnd < P.size() && IsBlank(P[RunEnd]))
                ++RunEnd;
            if (RunEnd == P.size()) {
                // Blanks that end the paragraph stay as the text has them.
                Lines << P.sliced(Start).toString();
                return;
            }
            // Blanks that open the paragraph are kept as far as they fit; when not
            // one fits, they hang like the others and make no line of their own.
            End = RunStart > Start ? RunStart : Fit;
            Next = RunEnd;
            if (End == Start) {
                Start = Next;
                continue;
            }
        } else {
            // A word overflows: break before it, at the run of blanks in front of it,
            // unless nothing but blanks precedes that run on the line.
            qsizetype WordStart = Fit;
            while (WordStart > Start && !IsBlank(P[WordStart - 1]))
                --WordStart;
            qsizetype RunStart = WordStart;
            while (RunStart > Start && IsBlank(P[RunStart - 1]))
                --RunStart;
            if (RunStart > Start) {
                End = RunStart;
                Next = WordStart;
            } else {
                End = Next = CharacterBreak(P, Start, Fit);
            }
        }
        Lines << P.sliced(Start, End - Start).toString();
        FGuess = std::max<qsizetype>(Next - Start, 1);
        Start = Next;
    }
}

} // namespace

TZelWrappedText ZelWrapText(TZelTextMeasurer& Measurer, const QString& Text, int Width, int TabStep)
{
    TZelWrappedText Result;
    TParagraphWrapper Wrapper(Measurer, Width, TabStep);
    const QStringView All(Text);
    qsizetype Start = 0;
    while (Start < All.size()) {
        qsizetype End = Start;
        while (End < All.size() && !IsLineBreak(All[End]))
            ++End;
        Wrapper.Wrap(All.sliced(Start, End - Start), Result.Lines);
        Result.ParagraphEnds.push_back(int(Result.Lines.size()) - 1);
        if (End + 1 < All.size() && All[End] == u'\r' && All[End + 1] == u'\n')
            ++End;
        Start = End + 1;
    }
    return Result;
}

} // namespace kiv
