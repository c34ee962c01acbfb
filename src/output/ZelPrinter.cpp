/*
 * Prints a range of pages from a page file as one or more printer jobs. LoadPage and LoadPages fit
 * the request to the existing pages and pass it to Print, whose loop loads each page's settings,
 * plays the page onto the output and picks the next page or copy. The settings object S, shared
 * with the page file, carries the state between these steps, so settings must be loaded before a
 * sheet starts. Handlers steer a run through the abort and stop flags, which the loop reads again
 * for each page.
 */
#include "kiv/output/ZelPrinter.h"

#include "kiv/output/ZelOut.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/printer/DeviceMode.h"
#include "kiv/platform/rtl/Rounding.h"

#include <algorithm>

namespace kiv {

void TZelPrinter::Status()
{
    if (FOnStatus)
        FOnStatus(*this);
}

// The event runs last, so its changes win. Print calls this several times for one page and
// compares the results of neighbouring pages, so a handler should give the same answer each time.
void TZelPrinter::LoadPageSettings(TZelZelFile& ZelFile, TZelPrinterSetup& Settings, int Page) const
{
    ZelFile.GetPagePrinterInfo(Settings, Page);
    if (FOnPageSettings)
        FOnPageSettings(Settings);
}

void TZelPrinter::LoadPage(TZelFile& ZelFile, int Page)
{
    if (auto* File = dynamic_cast<TZelZelFile*>(&ZelFile)) {
        Page = ClampPage(*File, Page);
        LoadPages(ZelFile, Page, Page);
    }
}

void TZelPrinter::LoadPages(TZelFile& ZelFile, int StartPage, int EndPage)
{
    // Flags left from an earlier run are dropped here, so a request to stop counts only once the
    // run has begun.
    FAbortPrinting = false;
    FStopPrinting = false;
    auto* File = dynamic_cast<TZelZelFile*>(&ZelFile);
    if (!File)
        return;
    const int Count = File->PageCount();
    // While the file is still running its last page is left out: with 5 pages so far, a request
    // for 1 to 9 prints 1 to 4, and once finished 1 to 5.
    if (!File->Running())
        EndPage = std::min(EndPage, Count);
    else if (EndPage >= Count)
        EndPage = Count - 1;
    StartPage = std::max(StartPage, 1);
    if (EndPage < StartPage)
        return;
    Print(*File, StartPage, EndPage);
}

void TZelPrinter::Print(TZelZelFile& F, int StartPage, int EndPage)
{
    // An error of an earlier run is not this run's.
    FExceptionText.clear();
    // A reference, not a copy: changes made here remain in F after the run.
    TZelPrinterSetup& S = F.ZelPrinterSetup();
    TZelPrinterSetup Previous; // the settings of the page before, compared with S
    TZelOutput O;
    if (const QString Recorded = F.ZelFileHeader().DescriptionText(); !Recorded.isEmpty())
        F.SetDescription(Recorded);
    O.SetDescription(F.Description());
    O.SetDestination(zdPrinter);

    LoadPageSettings(F, S, StartPage);
    int Copies = 1;
    bool Collate = true;
    if (!FIgnorePrinterSettings) {
        Copies = S.Copies();
        Collate = S.CollatedCopies();
        S.SetCopies(1);
        S.SetData();
    } else {
        S.GetData();
        Copies = S.Copies();
        Collate = S.CollatedCopies();
        if (Copies > 1) {
            S.SetCopies(1);
            S.SetData();
        }
    }
    O.SetZelPrinterSetup(S);
    Previous.Assign(S);

    // A job that has just begun has its first page open, with the settings of the
    // page printed next: that page goes there, not after a blank sheet.
    bool JobFresh = true;
    const auto NewJob = [&](int FirstPage) {
        O.EndDoc();
        if (FIgnorePrinterSettings)
            S.GetData();
        else
            LoadPageSettings(F, S, FirstPage);
        S.SetCopies(1);
        O.SetZelPrinterSetup(S);
        O.BeginDoc();
        JobFresh = true;
    };

    FPageNumber = StartPage;
    Status();
    try {
        O.BeginDoc();
        F.SetHorzScale(100);
        F.SetVertScale(100);
        F.SetSetOrigin(true);
        int PreviousDuplex = -1;
        int PrintedDuplex = S.Duplex();
        bool FirstPrinted = true;
        int CopyIndex = 0;
        int Page = StartPage;
        while (Page <= EndPage) {
            FPageNumber = Page;
            Status();
            // After a stop or abort the loop still walks the remaining pages, firing the status
            // event but printing nothing.
            if (!FAbortPrinting && !FStopPrinting) {
                if (DuplexNewJob && !FirstPrinted) {
                    LoadPageSettings(F, S, Page);
                    if (S.Duplex() != PreviousDuplex)
                        NewJob(Page);
                }
                if (!JobFresh) {
                    // Uncollated repeats of a page keep the settings loaded for its first copy.
                    if (!FIgnorePrinterSettings && (CopyIndex == 0 || Collate)) {
                        S.SetCopies(Copies);
                        LoadPageSettings(F, S, Page);
                        bool Changed = true;
                        // Back on StartPage for another collated copy, the page printed last was
                        // not Page - 1, so the settings count as changed.
                        if (Page > StartPage) {
                            LoadPageSettings(F, Previous, Page - 1);
                            Previous.SetCopies(1);
                            Changed = !Previous.IsRunningEqual(S);
                        }
                        if (Changed) {
                            if (!Collate)
                                Copies = S.Copies();
                            S.SetCopies(1);
                            S.SetData();
                        }
                    }
                    S.GetData();
                    // The margins of the page's paper place it on the sheet.
                    O.SetZelPrinterSetup(S);
                    O.StartPage();
                }
                JobFresh = false;
                FirstPrinted = false;
                // Taken before playing, which gives F the page's recorded settings:
                // this is the duplex the page prints with.
                PrintedDuplex = S.Duplex();
                // The negative origin makes page coordinates count from the paper's edge: a 0.25
                // inch margin at 300 pixels per inch gives -75.
                F.SetOrgX(-int(Round(S.LeftPrintArea() * F.PixelsPerInchX())));
                F.SetOrgY(-int(Round(S.TopPrintArea() * F.PixelsPerInchY())));
                F.PlayPage(*O.Handle(), Page);
                O.EndPage();
            }
            Application().ProcessMessages();

            const bool Printing = !FAbortPrinting && !FStopPrinting;
            // Three copies of pages 1 to 2 come out as 1 2 1 2 1 2 collated and 1 1 1 2 2 2
            // uncollated.
            if (Copies < 2) {
                ++Page;
            } else if (Collate) {
                if (++Page > EndPage && ++CopyIndex < Copies) {
                    Page = StartPage;
                    // Each copy of a two-sided run starts on a sheet of its own.
                    if (PrintedDuplex != DMDUP_SIMPLEX && Printing)
                        NewJob(StartPage);
                }
            } else if (++CopyIndex == Copies) {
                CopyIndex = 0;
                ++Page;
            }
            PreviousDuplex = PrintedDuplex;
        }
        F.SetSetOrigin(false);
        if (FAbortPrinting)
            O.Abort();
        else
            O.EndDoc();
        Status();
    } catch (...) {
        F.SetSetOrigin(false);
        // The text is copied before rethrowing, because O is destroyed as the exception leaves.
        if (!O.ExceptionText().isEmpty())
            FExceptionText = O.ExceptionText();
        throw;
    }
    if (!O.ExceptionText().isEmpty())
        FExceptionText = O.ExceptionText();
}

} // namespace kiv
