/*
 * Shows how far a print run has got and lets the user stop it. UpdateStatus copies the printer's
 * page number into the label, while the abort button leads to AskAbort, which stops nothing itself
 * but sets flags on the same printer. Both fetch the printer from the preview on each call,
 * because the pointer can be null when no run is active.
 */
#include "kiv/preview/ZelPreviewStatus.h"

#include "kiv/output/ZelPrinter.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/preview/ZelPreview.h"
#include "kiv/resources/KivStrings.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace kiv {

TZelPreviewStatus::TZelPreviewStatus(TZelPreview& Preview, QWidget* Parent)
    : QDialog(Parent), FPreview(Preview), FPageNumber(new QLabel(QStringLiteral("1")))
{
    setWindowTitle(KivLoadStr(sKivPrintStatus));
    auto* Abort = new QPushButton(KivLoadStr(sKivAbort));
    Abort->setDefault(true);
    connect(Abort, &QPushButton::clicked, this, &TZelPreviewStatus::AskAbort);
    FPageNumber->setMinimumWidth(81);
    auto* Layout = new QGridLayout(this);
    Layout->addWidget(new QLabel(KivLoadStr(sKivPrintingWait)), 0, 0, 1, 3);
    Layout->addWidget(new QLabel(KivLoadStr(sKivPageLabel)), 1, 0, Qt::AlignRight);
    Layout->addWidget(FPageNumber, 1, 1);
    Layout->addWidget(Abort, 1, 2);
}

void TZelPreviewStatus::UpdateStatus()
{
    if (const TZelPrinter* Printer = FPreview.ZelPrinter())
        FPageNumber->setText(QString::number(Printer->PageNumber()));
}

void TZelPreviewStatus::AskAbort()
{
    const int Answer = ZelAskAbort();
    // The run may have ended while the question was open.
    TZelPrinter* Printer = FPreview.ZelPrinter();
    if (!Printer || (Answer != IDYES && Answer != IDNO))
        return;
    // Either answer sets the stop flag and Yes adds the abort flag; Cancel has returned above with
    // neither set.
    Printer->SetStopPrinting(true);
    if (Answer == IDYES)
        Printer->SetAbortPrinting(true);
}

} // namespace kiv
