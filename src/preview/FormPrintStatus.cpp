/*
 * Shows the progress of a report run and lets the user stop it. The window shows itself on
 * construction, and UpdateStatus then refreshes it until ssEnd closes it. The abort button and an
 * attempt to close the window both lead to AskAbort, which sets flags on the report and on the
 * page last passed to UpdateStatus.
 */
#include "kiv/preview/FormPrintStatus.h"

#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/preview/ZelMeter.h"
#include "kiv/resources/KivStrings.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include <cmath>

namespace kiv {

TFormPrintStatus::TFormPrintStatus(TKivReport& Report, QWidget* Parent)
    : QDialog(Parent), FReport(Report), FWait(new QLabel), FPageNumber(new QLabel), FLoadMeter(new TZelMeter)
{
    setObjectName(QStringLiteral("formPrintStatus"));
    setWindowTitle(KivLoadStr(sKivPrintStatus));
    auto* Abort = new QPushButton(KivLoadStr(sKivAbort));
    Abort->setDefault(true);
    connect(Abort, &QPushButton::clicked, this, &TFormPrintStatus::AskAbort);
    FLoadMeter->setMinimumSize(271, 29);
    auto* Layout = new QGridLayout(this);
    Layout->addWidget(FWait, 0, 0, 1, 3);
    Layout->addWidget(new QLabel(KivLoadStr(sKivPageLabel)), 1, 0, Qt::AlignRight);
    Layout->addWidget(FPageNumber, 1, 1);
    Layout->addWidget(Abort, 1, 2);
    Layout->addWidget(FLoadMeter, 2, 0, 1, 3);
    // show returns at once, unlike exec, so the run can go on behind the window.
    show();
}

void TFormPrintStatus::UpdateStatus(TKivPage& Page, TKivStatus Stat)
{
    // Kept for AskAbort, which may be called between updates; dropped at ssEnd so that the page is
    // not touched after the run.
    FPage = &Page;
    if (Stat == ssPrinting)
        FWait->setText(KivLoadStr(sKivPrintingWait));
    else if (Stat == ssGenerating)
        FWait->setText(KivLoadStr(sKivGeneratingWait));
    FPageNumber->setText(QString::number(Page.PgNum()));
    // Rounded to the nearest whole percent: 49.5 shows as 50.
    FLoadMeter->SetProgress(int(std::lround(Page.PercentDone())));
    if (Stat == ssEnd) {
        FPage = nullptr;
        // Set before close, which calls closeEvent directly and would otherwise ask the user.
        FClosing = true;
        close();
    }
}

void TFormPrintStatus::AskAbort()
{
    const int Answer = ZelAskAbort();
    if (Answer == IDYES)
        FReport.SetCancelPrintJob(true);
    // Yes and No both stop the page; only Yes also cancels the job. Any other answer lets the run
    // go on. Before the first update there is no page, and Yes sets the report's flag alone.
    if ((Answer == IDYES || Answer == IDNO) && FPage)
        FPage->SetAbortPrinting(true);
}

void TFormPrintStatus::closeEvent(QCloseEvent* Event)
{
    // The report owns the window and frees it after the run; a user who closes it
    // is asked whether to abort, and the window stays.
    if (FClosing) {
        QDialog::closeEvent(Event);
        return;
    }
    Event->ignore();
    AskAbort();
}

} // namespace kiv
