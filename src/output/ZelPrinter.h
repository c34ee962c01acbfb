#pragma once

#include "kiv/output/ZelConsumer.h"

#include <functional>

namespace kiv {

/// When set, printing starts a new job wherever the duplex setting changes from one
/// page to the next, so that a duplex run never shares a sheet with a simplex one.
inline bool DuplexNewJob = false;

/// Prints the pages a page file sends to it on the selected printer: a range of pages,
/// copies (made by repeating pages, the printer always making one), collated or not,
/// each page with the printer settings recorded for it or, with
/// IgnorePrinterSettings, all with the printer's current ones. The status event fires
/// before each page and at the end; from it (or from any handler that runs while
/// messages are processed after each page) printing can be stopped, which ends the
/// job normally after the pages printed so far, or aborted, which abandons it.
class TZelPrinter : public TZelConsumer {
public:
    using TStatusEvent = std::function<void(TZelPrinter& Sender)>;
    /// Changes the settings recorded for a page before they are used, e.g. to print
    /// every page two-sided or in three copies.
    using TPageSettingsEvent = std::function<void(TZelPrinterSetup& Settings)>;

    bool AbortPrinting() const { return FAbortPrinting; }
    void SetAbortPrinting(bool Value) { FAbortPrinting = Value; }
    bool StopPrinting() const { return FStopPrinting; }
    void SetStopPrinting(bool Value) { FStopPrinting = Value; }
    const TStatusEvent& OnStatus() const { return FOnStatus; }
    void SetOnStatus(TStatusEvent Value) { FOnStatus = std::move(Value); }
    const TPageSettingsEvent& OnPageSettings() const { return FOnPageSettings; }
    void SetOnPageSettings(TPageSettingsEvent Value) { FOnPageSettings = std::move(Value); }
    /// The page being printed.
    int PageNumber() const { return FPageNumber; }

    /// Prints one page (clamped to the page file's pages).
    void LoadPage(TZelFile& ZelFile, int Page) override;
    /// Prints the pages StartPage .. EndPage of a page file (clamped to its pages;
    /// nothing at all when none remain). An error ending the job lands in
    /// ExceptionText; other errors propagate, the job abandoned.
    void LoadPages(TZelFile& ZelFile, int StartPage, int EndPage) override;

private:
    void Status();
    void Print(TZelZelFile& ZelFile, int StartPage, int EndPage);
    /// The settings recorded for Page, as OnPageSettings changes them, into Settings.
    void LoadPageSettings(TZelZelFile& ZelFile, TZelPrinterSetup& Settings, int Page) const;

    bool FAbortPrinting = false;
    bool FStopPrinting = false;
    TStatusEvent FOnStatus;
    TPageSettingsEvent FOnPageSettings;
    int FPageNumber = 0;
};

} // namespace kiv
