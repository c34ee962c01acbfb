#pragma once

#include <QDialog>

class QLabel;

namespace kiv {

class TZelPreview;

/// The status window while the viewer prints: the page going out and an abort
/// button that asks whether to abandon the job or end it after the pages printed.
class TZelPreviewStatus : public QDialog {
public:
    /// Follows the print runs of Preview.
    explicit TZelPreviewStatus(TZelPreview& Preview, QWidget* Parent = nullptr);

    /// Shows the page the preview's printer consumer is on; the preview's print
    /// status callback.
    void UpdateStatus();
    /// Asks whether to abort: Yes abandons the job, No ends it after the pages
    /// printed so far, Cancel prints on.
    void AskAbort();

    QLabel* PageNumber() const { return FPageNumber; }

private:
    TZelPreview& FPreview;
    QLabel* FPageNumber;
};

} // namespace kiv
