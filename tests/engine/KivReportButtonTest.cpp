// The report button: its overrides, its run, its refusals and its form text.

#include "kiv/engine/KivReportButton.h"

#include "RunFixture.h"
#include "kiv/engine/KivRep.h"
#include "kiv/library/KivLibrary.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Sets up a report with one detail band and a button that runs it. OnClick notes how many files
// had been captured by then, which shows whether a run came before the click or did not happen.
struct TButtonFixture : ::testing::Test {
    TButtonFixture()
    {
        Band = Run.NewBand(20, QStringLiteral("Detail"));
        // Starts as true so that the tests can tell a button that leaves the prompt alone from one
        // that turns it off.
        Run.Report->SetPrompt(true);
        Button->SetReport(Run.Report);
        Button->SetOnClick([this](TObject*) { Clicks.push_back(int(Run.Capture.Files.size())); });
    }

    // Declared before Button, whose initialiser needs the form in it.
    test::TRunReport Run;
    TKivBand* Band = nullptr;
    TKivReportButton* Button = new TKivReportButton(&Run.Form);
    // The number of runs delivered when OnClick came.
    std::vector<int> Clicks;
};

TEST_F(TButtonFixture, OverridesTheRunThenClicks)
{
    TKivPageSetup& Setup = *Run.Page->PageSetup();
    Setup.SetDestination(destFile);
    Run.Page->SetDataRange(drAllRecords);
    // Defaults leave everything as it is; OnBeforeRun raising cancels the run quietly.
    TKivPageSetup* Seen = nullptr;
    // The handler receives the page's own setup, not a copy, as the comparison of addresses below
    // shows.
    Button->SetOnBeforeRun([&](TKivPageSetup* PageSetup) {
        Seen = PageSetup;
        throw EAbort(QStringLiteral("not now"));
    });
    Button->Click();
    EXPECT_EQ(Seen, &Setup);
    EXPECT_EQ(Setup.Destination(), destFile);
    EXPECT_TRUE(Run.Report->Prompt());
    EXPECT_EQ(Run.Page->DataRange(), drAllRecords);
    EXPECT_TRUE(Run.Capture.Errors.isEmpty());
    // The cancelled run delivered no file, yet OnClick still came.
    EXPECT_EQ(Clicks, std::vector<int>{0});

    Button->SetDestination(bdScreen);
    Button->SetPrompt(bpNoPrompt);
    Button->SetDataRange(brSingleRecord);
    // By the time the handler runs, the button's settings have already been applied to the setup,
    // the report and the page.
    Button->SetOnBeforeRun([&](TKivPageSetup*) {
        EXPECT_EQ(Setup.Destination(), destScreen);
        EXPECT_FALSE(Run.Report->Prompt());
        EXPECT_EQ(Run.Page->DataRange(), drSingleRecord);
    });
    Button->Click();
    EXPECT_EQ(Run.Capture.Files.size(), 1u);
    // The second entry is 1 because the run had delivered its file before OnClick was called.
    EXPECT_EQ(Clicks, (std::vector<int>{0, 1}));

    Button->SetDestination(bdPrinter);
    Button->SetPrompt(bpPrompt);
    Button->SetDataRange(brAllRecords);
    // The overrides are applied before the handler throws and are not taken back, so the checks
    // below still find them.
    Button->SetOnBeforeRun([](TKivPageSetup*) { throw std::runtime_error("no"); });
    Button->Click();
    EXPECT_EQ(Setup.Destination(), destPrinter);
    EXPECT_TRUE(Run.Report->Prompt());
    EXPECT_EQ(Run.Page->DataRange(), drAllRecords);

    // Without a report only OnClick runs; a report going away is forgotten.
    delete Run.Report;
    // This plain pointer is not cleared by the deletion, unlike the one held by the button.
    Run.Report = nullptr;
    EXPECT_EQ(Button->Report(), nullptr);
    Button->Click();
    // One entry for each click: cancelled, run, failed handler and no report.
    EXPECT_EQ(Clicks.size(), 4u);
}

TEST_F(TButtonFixture, BelongsOnAFormNotOnAReportPart)
{
    TWinControl* Refused[] = {Run.Report, Run.Page, Band};
    for (TWinControl* Parent : Refused) {
        ASSERT_NE(Parent, nullptr);
        EXPECT_THROW(Button->SetParent(Parent), EAbort) << Parent->ClassName().toStdString();
        // The button had no parent before, and a refusal leaves it that way.
        EXPECT_EQ(Button->Parent(), nullptr);
    }
    auto* Panel = new TCustomPanel(&Run.Form);
    Button->SetParent(Panel);
    EXPECT_EQ(Button->Parent(), Panel);
}

TEST(KivReportButton, ReadsAndWritesItsSettingsInAFormFile)
{
    KivInitialize();
    const QByteArray Text = "object Numbers: TForm\n"
                            "  object Report: TKivReport\n"
                            "  end\n"
                            "  object RunIt: TKivReportButton\n"
                            "    Left = 8\n"
                            "    Top = 8\n"
                            "    Width = 75\n"
                            "    Height = 25\n"
                            "    Caption = 'Run'\n"
                            "    Report = Report\n"
                            "    Destination = bdPrinter\n"
                            "    DataRange = brSingleRecord\n"
                            "  end\n"
                            "end\n";
    TForm Form;
    ReadComponentBytes(Text, QStringLiteral("button.kfm"), Form);
    auto* Button = dynamic_cast<TKivReportButton*>(Form.FindComponent(QStringLiteral("RunIt")));
    ASSERT_NE(Button, nullptr);
    // The text gives just a name, which reading must resolve to the component on the form.
    EXPECT_EQ(Button->Report(), Form.FindComponent(QStringLiteral("Report")));
    EXPECT_EQ(Button->Destination(), bdPrinter);
    // Prompt is missing from the text, so it keeps its default, and writing must leave it out
    // again for the texts to match.
    EXPECT_EQ(Button->Prompt(), bpDefault);
    EXPECT_EQ(Button->DataRange(), brSingleRecord);
    EXPECT_EQ(Button->Caption(), QStringLiteral("Run"));
    // Keeps what follows the button's opening words, so the report's own properties do not affect
    // the comparison. Order and indentation of the button's lines do count.
    const QString Written = QString::fromUtf8(Text).section(QStringLiteral("  object RunIt"), 1);
    EXPECT_EQ(WriteComponentText(Form).section(QStringLiteral("  object RunIt"), 1).toStdString(), Written.toStdString());
}

} // namespace
} // namespace kiv
