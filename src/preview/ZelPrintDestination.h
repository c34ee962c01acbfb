#pragma once

#include "kiv/preview/PrintRangeDialog.h"

namespace kiv {

class TZelPreview;
class TZelPrinterSetup;

/// The viewer's print prompt: all pages, the current one or a range, copies and
/// collation, edited into the preview's printer setup.
class TZelPrintDestination : public TPrintRangeDialog {
public:
    /// Edits Setup (the preview's own); Preview gives the current page and the count.
    TZelPrintDestination(QWidget* Parent, TZelPreview* Preview, TZelPrinterSetup& Setup);

    /// The pages chosen; 0 and 0 mean all.
    int StartPage() const { return FStartPage; }
    int EndPage() const { return FEndPage; }

protected:
    void Accept() override;
    void FillPageRange() override;

private:
    TZelPreview* FPreview;
    TZelPrinterSetup& FSetup;
    int FStartPage = 0;
    int FEndPage = 0;
};

} // namespace kiv
