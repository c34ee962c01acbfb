#pragma once
// A report built in code for run tests: a page at 96 pixels per inch on a Letter sheet
// with half-inch margins, bands with update levels and a test label each, and the
// pages of a headless run read back as the text they show.

#include "kiv/engine/KivRep.h"
#include "engine/support/TestLabel.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/forms/WindowFactories.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <ostream>
#include <vector>

/// Test failures show texts as text.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace kiv::test {

/// Records what a headless screen run delivers and what reaches HandleException, and
/// puts the process-wide hooks back afterwards.
class TRunCapture {
public:
    TRunCapture();
    ~TRunCapture();
    TRunCapture(const TRunCapture&) = delete;
    TRunCapture& operator=(const TRunCapture&) = delete;

    std::vector<std::unique_ptr<TZelZelFile>> Files;
    QStringList Errors;

private:
    TPreviewReceiver FSavedReceiver;
};

/// The text lines of every page of `File`: "page: x,y text", in drawing order.
QStringList PageTexts(TZelZelFile& File);

/// A report with one group page, owned by a form; Prompt off, 96 pixels per inch,
/// Letter with half-inch margins, destination screen.
class TRunReport {
public:
    TRunReport();

    /// A band of `Height` pixels on the page with its own update level (a header level
    /// when `Header`), carrying a TTestLabel with the caption `Text`; an attached band
    /// is attached to `AttachedTo`.
    template <class B = TKivBand>
    B* NewBand(int Height, const QString& Text, bool Header = false, TKivBand* AttachedTo = nullptr)
    {
        auto* Band = new B(&Form);
        if (AttachedTo)
            Band->SetBand(AttachedTo);
        InitBand(Band, Height, Text, Header);
        return Band;
    }
    /// A group over `Var` whose header and footer carry labels "<Name>H" (showing the
    /// variable) and "<Name>F".
    TKivGroup* NewGroup(TKivVar* Var, const QString& Name, int Height = 20);
    /// The label on `Band`.
    TTestLabel* LabelOf(TKivBand* Band) const;

    /// Runs the report and answers the texts of the page file it delivered.
    QStringList RunTexts();

    TForm Form;
    TKivReport* Report;
    TKivGrouppage* Page;
    TRunCapture Capture;

private:
    void InitBand(TKivBand* Band, int Height, const QString& Text, bool Header);
};

} // namespace kiv::test
