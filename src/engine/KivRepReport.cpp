// The report component of unit KivRep: its pages and its stored values.
#include "kiv/engine/KivRep.h"

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/printing/ZelPSet.h"
#include "kiv/resources/KivStrings.h"
#include "kiv/util/KivUtil.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace kiv {

// Drives the first page of a report through one or two passes and stores the report's own values.
// Run calls InitReport, which saves the page's setup and handlers and prepares the output, and
// then ProcessReport until FPrinting falls; each call is one step of the page or a change of pass.
// EndReport puts the saved values back, on failure as well. FGroupPage is the page being run and
// is null between runs. NoteException keeps the first error, which Run throws once the run has
// been closed.
KIV_PROPERTIES(TKivReport, P)
{
    P.Boolean("Minimized", &TKivReport::Minimized, &TKivReport::SetMinimized);
    P.Boolean("Prompt", &TKivReport::Prompt, &TKivReport::SetPrompt);
    P.Boolean("AutoRun", &TKivReport::AutoRun, &TKivReport::SetAutoRun);
    P.Event("OnPromptPrint", &TKivReport::OnPromptPrint, &TKivReport::SetOnPromptPrint);
    P.Event("OnBeforePrint", &TKivReport::OnBeforePrint, &TKivReport::SetOnBeforePrint);
    P.Event("OnAfterPrint", &TKivReport::OnAfterPrint, &TKivReport::SetOnAfterPrint);
    P.Boolean("SuppressStatus", &TKivReport::SuppressStatus, &TKivReport::SetSuppressStatus);
}

TKivReport::TKivReport(TComponent* AOwner) : TScrollBox(AOwner), FPixelsPerInch(Screen().PixelsPerInch())
{
    SetBounds(Left(), Top(), 400, 200);
    TScrollBox::SetVisible(false);
}

TKivReport::~TKivReport() = default;

void TKivReport::SetVisible(bool)
{
    // The argument is ignored on purpose of the rule set in the constructor: the report control
    // itself stays hidden.
    TScrollBox::SetVisible(false);
}

void TKivReport::DefineProperties(TFiler& Filer)
{
    TScrollBox::DefineProperties(Filer);
    const auto DefineInteger = [&Filer](const char* Name, int& Field,
                                        std::pair<int, int> Range = {std::numeric_limits<int>::min(),
                                                                     std::numeric_limits<int>::max()}) {
        Filer.DefineProperty(
            QString::fromLatin1(Name),
            [&Field, Name, Range](TReader& Reader) {
                const int Value = Reader.ReadInteger();
                PropertyCodec::CheckRange(QString::fromLatin1(Name), Value, Range.first, Range.second);
                Field = Value;
            },
            [&Field](TWriter& Writer) { Writer.WriteInteger(Field); }, true);
    };
    // The resolution scales every position and size of the layout; 0 would divide by it.
    DefineInteger("PixelsPerInch", FPixelsPerInch, {1, MaxCoordinate});
    DefineInteger("STop", FSTop);
    DefineInteger("SLeft", FSLeft);
    DefineInteger("SWidth", FSWidth);
    DefineInteger("SHeight", FSHeight);
    DefineInteger("MTop", FMTop);
    DefineInteger("MLeft", FMLeft);
    // Identifiers are compared without case; an unknown one leaves the value as it is.
    const auto DefineIdent = [&Filer](const char* Name, const TEnumInfo& Info, auto& Field,
                                      const auto& IdentOf) {
        using TValue = std::remove_reference_t<decltype(Field)>;
        Filer.DefineProperty(
            QString::fromLatin1(Name),
            [&Field, &Info](TReader& Reader) {
                const QString Ident = Reader.ReadIdent();
                for (int Ordinal = 0; Ordinal < Info.Count(); ++Ordinal)
                    if (Ident.compare(Info.Name(Ordinal), Qt::CaseInsensitive) == 0)
                        Field = TValue(Ordinal);
            },
            [&Field, IdentOf](TWriter& Writer) { Writer.WriteIdent(IdentOf(Field)); }, true);
    };
    const TEnumInfo& AlignInfo = KivEnumInfo(TAlign{});
    DefineIdent("SAlign", AlignInfo, FSAlign, [&AlignInfo](TAlign Value) { return AlignInfo.Name(int(Value)); });
    // The one version is written as the stored definitions have always spelled it.
    DefineIdent("Version", KivEnumInfo(TKivVersion{}), FVersion,
                [](TKivVersion) { return QStringLiteral("vZel1_0"); });
}

void TKivReport::Loaded()
{
    TScrollBox::Loaded();
    if (!ComponentState().Contains(csDesigning))
        KivKeepFontPixels(*this, FPixelsPerInch);
}

void TKivReport::InsertPage(TKivPage* APage)
{
    if (std::find(FPages.begin(), FPages.end(), APage) == FPages.end())
        FPages.push_back(APage);
    // SetParent of the page relies on this: it clears FReport and leaves it to this method to set
    // it again.
    APage->FReport = this;
    // The page inserted last becomes FPage, even if it was listed before. A run does not use it
    // but takes FPages.front().
    FPage = APage;
}

void TKivReport::RemovePage(TKivPage* APage)
{
    // The page's own FReport is left to the caller.
    std::erase(FPages, APage);
    if (FPage == APage)
        FPage = nullptr;
}

TKivGrouppage* TKivReport::ToolAddPage()
{
    auto* NewPage = new TKivGrouppage(Owner());
    try {
        // The parent comes before the order, because this call puts the page into FPages. The
        // count below then includes it, and the first page gets order 1.
        NewPage->SetParent(this);
        KivAutoSetComponentName(NewPage, QStringLiteral("ReportPage"), false);
        NewPage->SetText(QStringLiteral(" "));
        NewPage->SetOrder(int(FPages.size()));
    } catch (...) {
        delete NewPage;
        throw;
    }
    return NewPage;
}

bool TKivReport::OkDelete() const
{
    // A report has no allow-delete switch of its own.
    return KivOkDelete(*this, false);
}

void TKivReport::Notification(TComponent* AComponent, TOperation Operation)
{
    TScrollBox::Notification(AComponent, Operation);
    if (Operation != opRemove)
        return;
    std::erase_if(FPages, [AComponent](TKivPage* Page) { return static_cast<TComponent*>(Page) == AComponent; });
    if (static_cast<TComponent*>(FPage) == AComponent)
        FPage = nullptr;
    // The next step of a run whose page went away ends the run.
    if (static_cast<TComponent*>(FGroupPage) == AComponent)
        FGroupPage = nullptr;
}

} // namespace kiv

// --- The run ---------------------------------------------------------------------------

namespace kiv {

namespace {

QString MessageOf(const std::exception& E)
{
    // Exception carries its text as a QString; for other types what() is read as UTF-8.
    if (const auto* K = dynamic_cast<const Exception*>(&E))
        return K->Message();
    return QString::fromUtf8(E.what());
}

} // namespace

void TKivReport::LoadCompleted()
{
    TScrollBox::LoadCompleted();
    // A report open in the designer does not start by itself. An error thrown by Run leaves
    // through this method.
    if (FAutoRun && !ComponentState().Contains(csDesigning))
        Run();
}

void TKivReport::Run()
{
    // A run in progress keeps the error it has to raise.
    if (FPrinting)
        return;
    FExceptionText.clear();
    FRunError = nullptr;
    if (InitReport()) {
        while (FPrinting) {
            ProcessReport();
            if (!FExceptionText.isEmpty())
                Application().ProcessMessages();
        }
    }
    if (const std::exception_ptr Error = std::exchange(FRunError, nullptr))
        std::rethrow_exception(Error);
    if (!FExceptionText.isEmpty())
        throw Exception(FExceptionText);
}

void TKivReport::AbortReport()
{
    // This only sets a flag on the page that InitReport picks for the run; the page stops at its
    // next check of it.
    if (FPrinting && !FPages.empty())
        FPages.front()->SetAbortPrinting(true);
}

void TKivReport::NoteException(const QString& Text)
{
    // Later errors are often consequences of the first, so they do not replace it.
    if (FExceptionText.isEmpty())
        FExceptionText = Text;
}

void TKivReport::NoteException(std::exception_ptr Error)
{
    if (FRunError || !FExceptionText.isEmpty())
        return;
    FRunError = Error;
    try {
        std::rethrow_exception(Error);
    } catch (const std::exception& E) {
        FExceptionText = MessageOf(E);
    } catch (...) {
        FExceptionText = QStringLiteral("Unknown error");
    }
}

void TKivReport::FailRun()
{
    NoteException(std::current_exception());
    // Nothing of a failed run is delivered: no file, no print job, no preview.
    try {
        if (FPrintTo)
            FPrintTo->Discard();
    } catch (const std::exception&) {
    }
    if (FGroupPage) {
        try {
            FGroupPage->PageEnd();
        } catch (const std::exception&) {
        }
    }
    CloseStatus();
    EndReport();
}

bool TKivReport::InitReport()
{
    if (FPrinting || FPages.empty())
        return false;
    bool Answer = true;
    FPrinting = true;
    try {
        FGroupPage = FPages.front();
        TKivPage& Page = *FGroupPage;
        FPrintTo.reset();
        FStatusWin.reset();
        FPass = 0;
        FCancelPrintJob = false;
        FSaveSetup = std::make_unique<TKivPageSetup>(nullptr);
        FSaveSetup->Assign(Page.PageSetup());
        FSavedOnUpdateStatus = Page.OnUpdateStatus();
        FSavedOnUpdate = Page.OnUpdate();
        FPassCount = Page.PassesNeeded();
        if (ComponentState().Contains(csDesigning)) {
            FSavePrompt = FPrompt;
            FPrompt = !FDesignPreview;
            if (FDesignPreview)
                Page.PageSetup()->SetDestination(destScreen);
        }
        if (kiv::Printer().Printing())
            throw Exception(KivLoadStr(sKivPrinterBusy));
        if (Page.OutputType() == otNormal) {
            try {
                FPrintTo = std::make_unique<TZelOutput>();
            } catch (const std::exception&) {
                throw Exception(KivLoadStr(sKivRunError));
            }
            FPrintTo->SetPixelsPerInchX(FPixelsPerInch);
            FPrintTo->SetPixelsPerInchY(FPixelsPerInch);
        }
        ZelResetPrinter();
        TKivPageSetup& Setup = *Page.PageSetup();
        Setup.LoadSettings();
        if (FPrompt)
            Answer = PromptPrint(&Page);
        if (Setup.Size() == psCustom) {
            const double Height = Setup.Height();
            const double Width = Setup.Width();
            Setup.CopySettings();
            Setup.SetSize(psCustom);
            Setup.SetHeight(Height);
            Setup.SetWidth(Width);
        } else {
            Setup.CopySettings();
        }
        ApplyPrinterSettings();
        if (Page.OutputType() == otRichText)
            FPassCount = 1;
    } catch (const EAbort&) {
        Answer = false;
    } catch (const std::exception&) {
        // A run that cannot be prepared does not start, and Run tells its caller why
        // (a busy printer, an output that cannot be made): returning quietly would
        // report a report that was never made as done.
        NoteException(std::current_exception());
        Answer = false;
    }
    if (!Answer)
        EndReport();
    return Answer;
}

bool TKivReport::PromptPrint(TKivPage* APage)
{
    // A handler that leaves the result untouched declines the run.
    bool Result = false;
    try {
        if (FOnPromptPrint)
            FOnPromptPrint(APage, Result);
        else if (CustomPrompt)
            CustomPrompt(APage, Result);
        else if (std::unique_ptr<TReportDestinationDialog> Dialog = CreateReportDestinationDialog())
            Result = Dialog->Execute(*APage->PageSetup());
        else
            Result = true; // nobody to ask: the page setup's destination holds
    } catch (const std::exception&) {
        // An error while asking counts as a refusal; it is not passed on to Run.
        Result = false;
    }
    return Result;
}

void TKivReport::ProcessReport()
{
    if (!FPrinting)
        return;
    if (!FGroupPage) {
        EndReport();
        return;
    }
    TKivPage& Page = *FGroupPage;
    if (Page.Printing()) {
        try {
            Page.Process();
        } catch (...) {
            FailRun();
        }
        return;
    }
    try {
        if (FPass > 0) {
            Page.EndReport();
            if (FCancelPrintJob && FPrintTo)
                FPrintTo->Discard();
            else
                Page.EndDoc();
            Page.PageEnd();
            CloseStatus();
            if (FCancelPrintJob)
                FPass = FPassCount;
            AfterPrint();
        }
        if (FPass < FPassCount)
            Process();
        else
            EndReport();
    } catch (...) {
        // A pass that fails to start or end takes the run down with it.
        FailRun();
    }
}

void TKivReport::ApplyPrinterSettings()
{
    if (!FPrintTo)
        return;
    FGroupPage->PageSetup()->GetZelPrinterSetup(FPrintTo->ZelPrinterSetup());
    FPrintTo->ZelPrinterSetup().SetData();
}

TZelDestination TKivReport::PassDestination() const
{
    const TKivPage& Page = *FGroupPage;
    // The passes before the last measure and count; only the last is delivered.
    if (FPass < FPassCount)
        return zdNoWhere;
    switch (Page.PageSetup()->Destination()) {
    case destPrinter:
        return zdPrinter;
    case destFile:
        return zdZelFile;
    case destScreen:
        break;
    }
    // A preview of the application's own (OnPreview, CustomPreview) takes the page
    // file from the output; otherwise the output shows it in a preview window.
    return Page.OnPreview() || CustomPreview ? zdZelFile : zdPreview;
}

void TKivReport::Process()
{
    ++FPass;
    BeforePrint();
    TKivPage& Page = *FGroupPage;
    ShowStatus();
    // Every new page of the previous pass cleared the output's printer settings: the
    // second pass would come out on the printer's default paper.
    if (FPass > 1)
        ApplyPrinterSettings();
    Page.SetPrintTo(FPrintTo.get());
    Page.PageStart();
    FCancelPrintJob = false;
    if (FPrintTo)
        FPrintTo->SetDestination(PassDestination());
    if (Page.InitReport()) {
        Page.BeginDoc();
        Page.StartReport();
    } else {
        Page.PageEnd();
        CloseStatus();
        AfterPrint();
        EndReport();
    }
}

void TKivReport::ShowStatus()
{
    if (FSuppressStatus)
        return;
    TKivPage& Page = *FGroupPage;
    const TKivPageSetup& Setup = *Page.PageSetup();
    const TKivDestination Destination = Setup.Destination();
    const bool Wanted = Page.OutputType() == otRichText || Destination == destPrinter ||
                        (Destination == destScreen && Setup.PreviewSettings()->ModalPreview() == mpModal) ||
                        FPass < FPassCount || Destination == destFile;
    if (!Wanted)
        return;
    if (CustomStatus) {
        CustomStatus(&Page);
        return;
    }
    FStatusWin = CreateReportStatusWindow(*this);
    if (!FStatusWin)
        return;
    Page.SetOnUpdateStatus(
        [Window = FStatusWin.get()](TKivPage* StatusPage, TKivStatus Stat) { Window->UpdateStatus(*StatusPage, Stat); });
    Application().ProcessMessages();
}

void TKivReport::CloseStatus()
{
    if (!FStatusWin)
        return;
    // The saved handler goes back before the window is released, as the current one still points
    // to it.
    if (FGroupPage)
        FGroupPage->SetOnUpdateStatus(FSavedOnUpdateStatus);
    FStatusWin.reset();
}

void TKivReport::EndReport()
{
    TKivPage* const Page = FGroupPage;
    try {
        if (FSaveSetup && Page)
            Page->PageSetup()->Assign(FSaveSetup.get());
        FSaveSetup.reset();
        if (ComponentState().Contains(csDesigning))
            FPrompt = FSavePrompt;
        if (Page) {
            Page->UnInitReport();
            Page->SetPrintTo(nullptr);
        }
    } catch (...) {
        NoteException(std::current_exception());
    }
    CloseStatus();
    if (Page) {
        // The application's own handlers, whatever the run pointed them at.
        Page->SetOnUpdateStatus(FSavedOnUpdateStatus);
        Page->SetOnUpdate(FSavedOnUpdate);
    }
    FSavedOnUpdateStatus = nullptr;
    FSavedOnUpdate = nullptr;
    FPrintTo.reset();
    FGroupPage = nullptr;
    FPrinting = false;
}

void TKivReport::BeforePrint()
{
    if (FOnBeforePrint)
        FOnBeforePrint(this);
}

void TKivReport::AfterPrint()
{
    if (FOnAfterPrint)
        FOnAfterPrint(this);
}

void TKivReport::UpdateStatus(int)
{
    // Pumping messages here lets the application respond during a pass, for example to call
    // AbortReport. The page number passed in is not used.
    if (!FSuppressStatus)
        Application().ProcessMessages();
}

} // namespace kiv
