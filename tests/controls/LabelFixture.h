#pragma once

#include "kiv/controls/KivCtrl.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/forms/Form.h"

#include <QImage>
#include <QRegularExpression>
#include <QStringList>

#include <gtest/gtest.h>

#include <ostream>

inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}

namespace kiv {

class TKivExprVar;

/// A report page at 96 pixels per inch with one band at page position (0, 0), whose
/// output records a page file, so that labels are driven as a band drives them and
/// what they drew is played back onto a logging or a raster device.
class LabelFixture : public ::testing::Test {
protected:
    LabelFixture();
    ~LabelFixture() override;

    /// A label of class L on the band, owned by the form.
    template <class L>
    L* Add(int Left, int Top, int Width, int Height)
    {
        auto* Label = new L(&Form);
        Label->SetParent(Band);
        Label->SetBounds(Left, Top, Width, Height);
        return Label;
    }
    /// An initialised expression variable of the type on the page, owned by the form.
    TKivExprVar* NewVar(TKivDataTypes Type);
    /// Gives a label's memo fixed metrics: CharWidth pixels a character, lines Cell high.
    static void FixMetrics(TKivTVLabel& Label, int CharWidth = 10, int Cell = 20);

    /// Ends the page and starts the next one.
    void NewPage() { Output.NewPage(); }
    /// The device calls of playing page `PageNo` (ends the recording first).
    QStringList Calls(int PageNo = 1);
    /// The text outputs among them ("TextOut(...)" and "ExtTextOut(...)").
    QStringList Texts(int PageNo = 1);
    /// The fills among them.
    QStringList Fills(int PageNo = 1);
    /// Page `PageNo` played onto a white raster of Width x Height pixels.
    QImage Image(int Width, int Height, int PageNo = 1);
    /// Rows of an image region: '#' black, '+' light grey, '.' white, '?' other.
    static QStringList Art(const QImage& Image, int Width, int Height);

    TForm Form;
    TKivReport* Report;
    TKivGrouppage* Page;
    TKivBand* Band;
    TZelOutput Output;

private:
    void Finish();
};

/// Counts the calls of a label's print events.
struct TEventCounter {
    int Before = 0;
    int After = 0;
    void Attach(TKivLabel& Label)
    {
        Label.SetOnBeforePrint([this](TKivLabel*) { ++Before; });
        Label.SetOnAfterPrint([this](TKivLabel*) { ++After; });
    }
};

} // namespace kiv
