/*
 * Runs a report without windows and reads its pages back as text. TRunCapture takes over
 * process-wide hooks while it lives, so a second one living beside it would take them from the
 * first. RunTexts runs the report, the receiver gathers the delivered files, and PageTexts plays
 * the last of them on a logging device and keeps its text calls.
 */
#include "RunFixture.h"

#include "kiv/platform/forms/Application.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/KivVar.h"

#include <QRegularExpression>

namespace kiv::test {

// The lambda keeps this, so the object must stay where it is. Files is declared before
// FSavedReceiver and so exists before the receiver can be called.
TRunCapture::TRunCapture()
    : FSavedReceiver(SetPreviewReceiver([this](std::unique_ptr<TZelZelFile> File) { Files.push_back(std::move(File)); }))
{
    Application().SetOnException([this](const std::exception& E) {
        const auto* K = dynamic_cast<const Exception*>(&E);
        Errors << (K ? K->Message() : QString::fromUtf8(E.what()));
    });
}

TRunCapture::~TRunCapture()
{
    SetPreviewReceiver(std::move(FSavedReceiver));
    Application().SetOnException(nullptr);
    Application().SetProcessMessagesHandler(nullptr);
    CustomPrompt = nullptr;
    CustomStatus = nullptr;
    CustomPreview = nullptr;
    SetReportStatusWindowFactory(nullptr);
    SetReportDestinationDialogFactory(nullptr);
}

QStringList PageTexts(TZelZelFile& File)
{
    static const QRegularExpression Text(QString::fromLatin1(R"re(^TextOut\((-?\d+), (-?\d+), "(.*)"\)$)re"));
    QStringList Result;
    for (int Page = 1; Page <= File.PageCount(); ++Page) {
        // 816 by 1056 pixels is 8.5 by 11 inches at 96 pixels per inch.
        TLoggingDeviceContext DC(TDeviceCaps::Display(816, 1056, 96, 96));
        File.PlayPage(DC, Page);
        // One arg call fills in all three captures, so a text holding %2 is not taken for a place
        // to fill.
        for (const QString& Call : DC.Calls())
            if (const QRegularExpressionMatch M = Text.match(Call); M.hasMatch())
                Result << QStringLiteral("%1: %2,%3 %4").arg(Page).arg(M.captured(1), M.captured(2), M.captured(3));
    }
    return Result;
}

TRunReport::TRunReport() : Report(new TKivReport(&Form)), Page(Report->ToolAddPage())
{
    Report->SetPixelsPerInch(96);
    Report->SetPrompt(false);
    TKivPageSetup& Setup = *Page->PageSetup();
    Setup.SetUnits(unitInches);
    Setup.SetSize(psLetter);
    Setup.SetOrientation(poPortrait);
    Setup.SetLeftMargin(0.5);
    Setup.SetRightMargin(0.5);
    Setup.SetTopMargin(0.5);
    Setup.SetBottomMargin(0.5);
    Setup.SetDestination(destScreen);
    Setup.PreviewSettings()->SetModalPreview(mpNonModal);
}

void TRunReport::InitBand(TKivBand* Band, int Height, const QString& Text, bool Header)
{
    auto* Level = new TKivLevel(&Form);
    Level->SetIsHeader(Header);
    Level->SetParent(Page);
    Band->SetParent(Page);
    Band->SetUpdatelevel(Level);
    // The height must be set before the label is made, which takes its line height from the band.
    Band->SetHeight(Height);
    new TTestLabel(&Form, Band, Text);
}

TKivGroup* TRunReport::NewGroup(TKivVar* Var, const QString& Name, int Height)
{
    auto* Group = new TKivGroup(&Form);
    Group->SetName(Name);
    Group->SetParent(Page);
    Group->SetVariable(Var);
    Group->SetHeader(NewBand(Height, Name + QStringLiteral("H"), true));
    Group->SetFooter(NewBand(Height, Name + QStringLiteral("F")));
    LabelOf(Group->Header())->SetVariable(Var);
    return Group;
}

TTestLabel* TRunReport::LabelOf(TKivBand* Band) const
{
    return dynamic_cast<TTestLabel*>(Band->Labels().front());
}

QStringList TRunReport::RunTexts()
{
    // Files of an earlier run must go, or a run that delivers nothing would answer the old texts.
    Capture.Files.clear();
    Report->Run();
    return Capture.Files.empty() ? QStringList() : PageTexts(*Capture.Files.back());
}

} // namespace kiv::test
