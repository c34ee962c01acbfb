/*
 * Exercises the printing dialogs and status windows as a user would, with simulated clicks and
 * keys, and then checks the settings and print jobs they leave behind. A modal dialog blocks the
 * call that opens it, so a test first queues a script with OnNextDialog and then makes that call;
 * the script runs inside the dialog's event loop and has to close the dialog for the call to
 * return. Expected jobs are read back from a fake print backend, or from a private cupsd in one
 * test. The handlers set on Application() and the backend set on Printer() are reached through
 * global accessors, so whatever a test installs there it also takes out again.
 */
#include "kiv/preview/FormPrintStatus.h"
#include "kiv/preview/KivReportDestination.h"
#include "kiv/preview/ZelMeter.h"
#include "kiv/preview/ZelPreview.h"
#include "kiv/preview/ZelPreviewStatus.h"
#include "kiv/preview/ZelPrintDestination.h"
#include "kiv/preview/ZelViewer.h"

#include "kiv/platform/forms/Application.h"
#include "kiv/platform/printer/CupsPrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/widgets/PrinterSetupDialog.h"
#include "kiv/printing/PSetup.h"

#include "Fixtures.h"
#include "support/PrivateCupsd.h"

#include <QApplication>
#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using testing::LetterPages;
using testing::TScreenReport;

// The caption must match whole, with the ampersand that marks its shortcut key: "&Print" finds the
// button, "Print" would not.
QPushButton* ButtonNamed(QWidget* Dialog, const QString& Text)
{
    return testing::ChildWith<QPushButton>(Dialog, &QPushButton::text, Text);
}

// Runs Script on the modal dialog that opens next.
void OnNextDialog(std::function<void(QWidget* Dialog)> Script)
{
    // A zero timer fires at the next pass of an event loop, which is the dialog's own once the
    // caller blocks in it. Queue the script directly before the opening call: if events are
    // processed in between, it runs with no modal widget and fails the check below.
    QTimer::singleShot(0, [Script = std::move(Script)] {
        QWidget* Dialog = QApplication::activeModalWidget();
        ASSERT_NE(Dialog, nullptr);
        Script(Dialog);
    });
}

// Clicks a check or radio button on its box: a button stretched by its layout only
// takes clicks on its box and text.
void Click(QAbstractButton* Button)
{
    QTest::mouseClick(Button, Qt::LeftButton, {}, QPoint(6, Button->height() / 2));
}

// Replaces the text through key events, so the edit goes through the same input handling as a
// user's typing, which setText would bypass.
void Retype(QLineEdit* Edit, const QString& Text)
{
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
}

// One row of the meter test. Progress may lie outside 0 to 100; Text is what the meter reports for
// it.
struct TMeterCase {
    int Progress;
    int BarRight; // last column of the bar, -1 for none
    const char* Text;
};

TEST(ZelMeter, FillsItsFractionAndShowsThePercentage)
{
    TZelMeter Meter;
    Meter.resize(100, 20);
    // With the text hidden, no percentage is drawn over the pixels compared below; Text() still
    // returns it.
    Meter.SetShowText(false);
    Meter.SetMeterColor(Qt::red);
    // At 100 pixels wide, 50 gives a right edge of 100 x 0.5 - 1 = 49, which is excluded, so
    // column 48 is the last red one; 33 gives 32 and thus 31. 150 is held to the full bar, edge 99
    // and last column 98. 0 gives an edge left of the start, so no column is red.
    for (const TMeterCase& Case : {TMeterCase{50, 48, "50.0%"}, TMeterCase{0, -1, "0.0%"},
                                   TMeterCase{150, 98, "100.0%"}, TMeterCase{33, 31, "33.0%"}}) {
        Meter.SetProgress(Case.Progress);
        EXPECT_EQ(Meter.Text(), QString::fromLatin1(Case.Text));
        const QImage Image = Meter.grab().toImage();
        // The bar spans (1, 1) to width x fraction - 1, right excluded.
        for (int X = 1; X < 99; ++X)
            EXPECT_EQ(Image.pixelColor(X, 10) == QColor(Qt::red), X <= Case.BarRight) << Case.Progress << " at " << X;
    }
}

// Holds a dialog and the settings it edits, and collects in Errors the message of each exception
// that reaches the application's handler, so that a test can tell a reported error from a silent
// refusal.
struct TDestinationFixture : ::testing::Test {
    TDestinationFixture() { Application().SetOnException([this](const std::exception& E) { Errors << E.what(); }); }
    // The handler captures this fixture, so it has to be removed before the fixture is gone.
    ~TDestinationFixture() override { Application().SetOnException({}); }

    TKivPageSetup Setup;
    TKivReportDestination Dialog;
    QStringList Errors;
};

// The three runs share one Dialog and one Setup, each starting from what the run before stored, so
// their order matters.
TEST_F(TDestinationFixture, ShowsAndStoresTheRangeCopiesAndDestination)
{
    // A start of 3 with an end of 0 is an open range: the dialog selects the page range and leaves
    // the end field empty, and storing that empty field gives 0 again.
    Setup.SetRangeStart(3);
    Setup.SetRangeEnd(0);
    Setup.SetCopies(2);
    Setup.SetCollatedCopies(false);
    Setup.SetDestination(destScreen);
    OnNextDialog([&](QWidget* Shown) {
        EXPECT_TRUE(Dialog.RangePages()->isChecked());
        EXPECT_EQ(Dialog.StartRange()->text(), QStringLiteral("3"));
        EXPECT_EQ(Dialog.EndRange()->text(), QString());
        EXPECT_TRUE(Dialog.GoScreen()->isChecked());
        EXPECT_EQ(Dialog.Copies()->text(), QStringLiteral("2"));
        EXPECT_FALSE(Dialog.CollatedCopies()->isChecked());
        // The trailing blank is deliberate: "4 " must be stored as 4 without an error.
        Retype(Dialog.Copies(), QStringLiteral("4 "));
        Click(Dialog.CollatedCopies());
        QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Print")), Qt::LeftButton);
    });
    ASSERT_TRUE(Dialog.Execute(Setup));
    EXPECT_EQ(Setup.RangeStart(), 3);
    EXPECT_EQ(Setup.RangeEnd(), 0);
    EXPECT_EQ(Setup.Copies(), 4);
    EXPECT_TRUE(Setup.CollatedCopies());
    EXPECT_EQ(Setup.Destination(), destScreen);
    EXPECT_TRUE(Errors.isEmpty());

    // All pages clears the range; Cancel keeps everything.
    OnNextDialog([&](QWidget* Shown) {
        Click(Dialog.RangeAll());
        EXPECT_FALSE(Dialog.StartRange()->isEnabled());
        QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Print")), Qt::LeftButton);
    });
    ASSERT_TRUE(Dialog.Execute(Setup));
    EXPECT_EQ(Setup.RangeStart(), 0);
    // With a stored start of 0, choosing the page range fills in 1 and 0 as a proposal. Cancel
    // drops it, so the start is still 0 afterwards.
    OnNextDialog([&](QWidget* Shown) {
        Click(Dialog.RangePages());
        EXPECT_EQ(Dialog.StartRange()->text(), QStringLiteral("1"));
        EXPECT_EQ(Dialog.EndRange()->text(), QStringLiteral("0"));
        QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Cancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(Dialog.Execute(Setup));
    EXPECT_EQ(Setup.RangeStart(), 0);
}

// Print on "2a" raises one error and leaves the dialog open, so the script itself has to cancel,
// or Execute would not return. The single entry in Errors also shows that Cancel does not check
// the fields again.
TEST_F(TDestinationFixture, ANonNumberIsReportedAndChangesNothing)
{
    Setup.SetDestination(destFile);
    OnNextDialog([&](QWidget* Shown) {
        Click(Dialog.RangePages());
        Retype(Dialog.StartRange(), QStringLiteral("2a"));
        QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Print")), Qt::LeftButton);
        EXPECT_TRUE(Shown->isVisible()) << "the dialog stays open";
        QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Cancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(Dialog.Execute(Setup));
    ASSERT_EQ(Errors.size(), 1);
    EXPECT_EQ(Setup.RangeStart(), 0);
    EXPECT_EQ(Setup.Destination(), destFile);
}

TEST(ZelPrintDestination, PrintsTheChosenPagesAndCopiesThroughTheViewer)
{
    TFakePrinterScope Scope({testing::LetterQueue()});
    TZelViewer Viewer;
    Viewer.LeftPreview()->AdoptZelFile(LetterPages(6));
    Viewer.GotoPage(4);
    Viewer.show();
    // Takes the getter of a radio button rather than the button, because the dialog does not exist
    // until it opens. The inner script copies both arguments, since it runs after Choose has
    // returned. Empty Copies leaves the field as the dialog filled it.
    const auto Choose = [](QRadioButton* (TPrintRangeDialog::*Range)() const, QString Copies) {
        OnNextDialog([Range, Copies](QWidget* Shown) {
            auto* Dialog = dynamic_cast<TZelPrintDestination*>(Shown);
            ASSERT_NE(Dialog, nullptr);
            Click((Dialog->*Range)());
            if (!Copies.isEmpty())
                Retype(Dialog->Copies(), Copies);
            QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Print")), Qt::LeftButton);
        });
    };
    QToolButton* Printer = testing::ChildWith<QToolButton>(&Viewer, &QToolButton::toolTip,
                                                           QStringLiteral("Send To Printer, Right-Click to skip prompt"));
    ASSERT_NE(Printer, nullptr);
    Choose(&TPrintRangeDialog::RangeCurrent, {});
    QTest::mouseClick(Printer, Qt::LeftButton);
    // Copies changed in the dialog win over the settings recorded with the pages.
    Choose(&TPrintRangeDialog::RangePages, QStringLiteral("2"));
    QTest::mouseClick(Printer, Qt::LeftButton);
    // A right click prints everything without asking, with the recorded settings;
    // moving to another page has taken those in again in place of the dialog's.
    Viewer.GotoPage(1);
    // Sends the button the context menu event itself. sendEvent delivers it at once, so the
    // printing it starts is over when RightClick returns.
    const auto RightClick = [&] {
        QContextMenuEvent Event(QContextMenuEvent::Mouse, QPoint(5, 5), Printer->mapToGlobal(QPoint(5, 5)));
        QCoreApplication::sendEvent(Printer, &Event);
    };
    RightClick();
    // One job for each click: page 4 as the current page; the untouched page range, meaning all
    // six pages, twice over as collated copies; then all pages once, which shows that the 2 copies
    // typed before did not carry over.
    EXPECT_EQ(testing::PrintedPages(Scope.Backend()).toStdString(), "4|1,2,3,4,5,6,1,2,3,4,5,6|1,2,3,4,5,6");
    EXPECT_EQ(Viewer.ViewerMode(), 0);

    // The status window shows the page going out; its abort button asks, and No ends
    // the job after the pages printed so far.
    QString ShownPage;
    Application().SetMessageBoxHandler([](const QString&, const QString&, unsigned) { return IDNO; });
    // Fires while the RightClick below is printing, when events are handled with the first page
    // going out. The status window exists only during the run, so it is looked up here and not
    // beforehand.
    QTimer::singleShot(0, [&] {
        auto* Status = Viewer.findChild<TZelPreviewStatus*>();
        ASSERT_NE(Status, nullptr);
        EXPECT_TRUE(Status->isVisible());
        ShownPage = Status->PageNumber()->text();
        QTest::mouseClick(ButtonNamed(Status, QStringLiteral("Abort")), Qt::LeftButton);
    });
    RightClick();
    Application().SetMessageBoxHandler({});
    EXPECT_EQ(ShownPage, QStringLiteral("1"));
    // The last section is the job just run. It holds page 1 alone, and yet it counts as ended:
    // answering No closes the job with what it has.
    EXPECT_EQ(testing::PrintedPages(Scope.Backend()).section(QLatin1Char('|'), -1).toStdString(), "1");
    EXPECT_TRUE(Scope.Backend().Jobs().back()->Ended);
    EXPECT_EQ(Viewer.findChild<TZelPreviewStatus*>(), nullptr);
}

// Picks the item showing Text in Box as a user does.
void Pick(QComboBox* Box, const QString& Text)
{
    // findText gives -1 for a missing item, and setting that index would just clear the box, hence
    // the check. The ASSERT_ leaves only Pick; the calling script goes on.
    const int Index = Box->findText(Text);
    ASSERT_GE(Index, 0) << Text.toStdString();
    Box->setCurrentIndex(Index);
}

TEST(PrinterSetupDialog, ChoosesTheQueueAndItsSettingsForTheViewer)
{
    // The two queues differ in what they can do, so switching between them must turn the duplex
    // and paper source boxes on and off. The printer starts with office, the first in the list.
    TFakeQueue Office = testing::LetterQueue(QStringLiteral("office"));
    Office.Capabilities.Duplex = true;
    TFakeQueue Plain = testing::LetterQueue(QStringLiteral("plain"));
    Plain.Capabilities.Duplex = false;
    Plain.Capabilities.Bins.clear();
    TFakePrinterScope Scope({Office, Plain});
    TZelViewer Viewer;
    Viewer.LeftPreview()->AdoptZelFile(LetterPages(2));
    Viewer.show();
    QAction* Setup = testing::ChildWith<QAction>(&Viewer, &QAction::text, QStringLiteral("Printer Setup"));
    ASSERT_NE(Setup, nullptr);

    // Cancel changes nothing.
    OnNextDialog([](QWidget* Shown) {
        auto* Dialog = dynamic_cast<TPrinterSetupDialog*>(Shown);
        ASSERT_NE(Dialog, nullptr);
        Pick(Dialog->Orientation(), QStringLiteral("Landscape"));
        Dialog->reject();
    });
    Setup->trigger();
    EXPECT_EQ(Printer().PrinterName(), QStringLiteral("office"));
    EXPECT_EQ(Printer().DeviceMode().Orientation, DMORIENT_PORTRAIT);

    // A queue without two-sided printing or paper sources offers neither.
    OnNextDialog([](QWidget* Shown) {
        auto* Dialog = dynamic_cast<TPrinterSetupDialog*>(Shown);
        ASSERT_NE(Dialog, nullptr);
        EXPECT_EQ(Dialog->Queue()->currentText(), QStringLiteral("office"));
        EXPECT_EQ(Dialog->Paper()->currentText(), QStringLiteral("Letter"));
        // Goes to plain and back before choosing anything, so the choices below are made with
        // office selected and its boxes enabled again.
        Pick(Dialog->Queue(), QStringLiteral("plain"));
        EXPECT_FALSE(Dialog->Duplex()->isEnabled());
        EXPECT_FALSE(Dialog->Bin()->isEnabled());
        Pick(Dialog->Queue(), QStringLiteral("office"));
        EXPECT_TRUE(Dialog->Duplex()->isEnabled());
        Pick(Dialog->Paper(), QStringLiteral("A5"));
        Pick(Dialog->Bin(), QStringLiteral("Manual"));
        Pick(Dialog->Orientation(), QStringLiteral("Landscape"));
        Pick(Dialog->Duplex(), QStringLiteral("Two-sided, long edge"));
        Dialog->Copies()->setValue(2);
        QTest::mouseClick(Shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Setup->trigger();
    const TDeviceMode& Mode = Printer().DeviceMode();
    EXPECT_EQ(Mode.PaperSize, DMPAPER_A5);
    EXPECT_EQ(Mode.DefaultSource, DMBIN_MANUAL);
    EXPECT_EQ(Mode.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Mode.Duplex, DMDUP_VERTICAL);
    EXPECT_EQ(Mode.Copies, 2);
    // The preview takes over what the printer accepted.
    const TZelPrinterSetup& Shown = Viewer.LeftPreview()->ZelPrinterSetup();
    EXPECT_EQ(Shown.PaperSize(), DMPAPER_A5);
    EXPECT_EQ(Shown.Orientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(Shown.Duplex(), DMDUP_VERTICAL);

    // The settings now in force, two-sided and manual feed, are ones plain does not offer;
    // changing the queue must work all the same.
    OnNextDialog([](QWidget* Shown) {
        auto* Dialog = dynamic_cast<TPrinterSetupDialog*>(Shown);
        ASSERT_NE(Dialog, nullptr);
        Pick(Dialog->Queue(), QStringLiteral("plain"));
        QTest::mouseClick(Shown->findChild<QDialogButtonBox*>()->button(QDialogButtonBox::Ok), Qt::LeftButton);
    });
    Setup->trigger();
    EXPECT_EQ(Printer().PrinterName(), QStringLiteral("plain"));
}

// On a real print system: the queues and papers come from the server, and a page
// printed after the set-up carries the choices as job attributes.
TEST(PrinterSetupDialog, SetsUpAQueueOfAPrivateCupsd)
{
    testing::TPrivateCupsd Cupsd{{QStringLiteral("kivtest"), QStringLiteral("kivother")}};
    ASSERT_EQ(Cupsd.Error(), QString()) << "the test needs a private cupsd";
    // The earlier backend is kept and put back in the last line. Use EXPECT_ rather than ASSERT_
    // in the test body between the two, since a failed ASSERT_ would leave the test with the cupsd
    // backend still installed.
    std::unique_ptr<TPrinterBackend> Previous = Printer().SetBackend(std::make_unique<TCupsPrinterBackend>());
    OnNextDialog([](QWidget* Shown) {
        auto* Dialog = dynamic_cast<TPrinterSetupDialog*>(Shown);
        ASSERT_NE(Dialog, nullptr);
        EXPECT_EQ(Dialog->Queue()->count(), 2);
        Pick(Dialog->Queue(), QStringLiteral("kivtest"));
        Pick(Dialog->Paper(), QStringLiteral("A5"));
        Pick(Dialog->Bin(), QStringLiteral("bottom"));
        Pick(Dialog->Orientation(), QStringLiteral("Landscape"));
        Pick(Dialog->Duplex(), QStringLiteral("Two-sided, long edge"));
        Dialog->accept();
    });
    TPrinterSetupDialog(Printer()).Execute();
    EXPECT_EQ(Printer().PrinterName(), QStringLiteral("kivtest"));
    TZelPreview Preview;
    Preview.AdoptZelFile(LetterPages(1));
    // The printer's settings, not those the page recorded.
    Preview.SetIgnorePrinterSettings(true);
    // A range of 0 to 0 means all pages, here the single one.
    Preview.SendPagesToPrinter(0, 0);
    EXPECT_EQ(Cupsd.WaitForJobs(1).size(), 1);
    const std::string Attributes = Cupsd.JobAttributes(1).toStdString();
    // Looks for the attributes in the server's own listing of the job, which is printed in full
    // when one is not found.
    EXPECT_NE(Attributes.find("orientation-requested (enum) = landscape"), std::string::npos) << Attributes;
    EXPECT_NE(Attributes.find("sides (keyword) = two-sided-long-edge"), std::string::npos) << Attributes;
    Printer().SetBackend(std::move(Previous));
}

// The print dialog's set-up button edits the printer, and the pages print with what
// was chosen there rather than what they recorded.
TEST(ZelPrintDestination, SettingsChosenInPrinterSetupWinOverTheRecordedOnes)
{
    TFakePrinterScope Scope({testing::LetterQueue()});
    TZelViewer Viewer;
    Viewer.LeftPreview()->AdoptZelFile(LetterPages(2));
    Viewer.show();
    OnNextDialog([](QWidget* Shown) {
        auto* Dialog = dynamic_cast<TZelPrintDestination*>(Shown);
        ASSERT_NE(Dialog, nullptr);
        ASSERT_TRUE(Dialog->PrinterSetup()->isEnabled());
        // Queued from within the first script, for a second dialog on top of the first. The click
        // on the set-up button returns only when that dialog is accepted, so the Print click after
        // it already goes out with Landscape.
        OnNextDialog([](QWidget* SetupShown) {
            auto* Setup = dynamic_cast<TPrinterSetupDialog*>(SetupShown);
            ASSERT_NE(Setup, nullptr);
            Pick(Setup->Orientation(), QStringLiteral("Landscape"));
            Setup->accept();
        });
        QTest::mouseClick(Dialog->PrinterSetup(), Qt::LeftButton);
        QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Print")), Qt::LeftButton);
    });
    testing::ChildWith<QAction>(&Viewer, &QAction::text, QStringLiteral("Print"))->trigger();
    ASSERT_EQ(testing::PrintedPages(Scope.Backend()).toStdString(), "1,2");
    for (const TFakePrintedPage& Page : Scope.Backend().Jobs().front()->Pages)
        EXPECT_EQ(Page.Mode.Orientation, DMORIENT_LANDSCAPE);

    // Without printers the button is off.
    TFakePrinterScope None;
    // The same viewer now meets a printer without queues: the print dialog still opens, with its
    // set-up button disabled. None is declared after Scope and so is destroyed before it.
    OnNextDialog([](QWidget* Shown) {
        auto* Dialog = dynamic_cast<TZelPrintDestination*>(Shown);
        ASSERT_NE(Dialog, nullptr);
        EXPECT_FALSE(Dialog->PrinterSetup()->isEnabled());
        Dialog->reject();
    });
    testing::ChildWith<QAction>(&Viewer, &QAction::text, QStringLiteral("Print"))->trigger();
}

// An answer to the abort question and the flags it must leave: Cancelled on the report, Aborted on
// the page.
struct TAbortCase {
    int Answer;
    bool Cancelled;
    bool Aborted;
};

TEST(FormPrintStatus, ShowsTheRunAndAsksBeforeAborting)
{
    TScreenReport Screen(10);
    TFormPrintStatus Status(*Screen.Report);
    EXPECT_EQ(Status.windowTitle(), QStringLiteral("Print Status"));
    Status.UpdateStatus(*Screen.Page, ssGenerating);
    EXPECT_EQ(Status.WaitText()->text(), QStringLiteral("Generating, Please Wait ..."));
    Status.UpdateStatus(*Screen.Page, ssPrinting);
    EXPECT_EQ(Status.WaitText()->text(), QStringLiteral("Printing, Please Wait..."));

    // Cancel sets neither flag and the run goes on, No stops only the page's printing, and Yes
    // also cancels the report's job.
    for (const TAbortCase& Case : {TAbortCase{IDCANCEL, false, false}, TAbortCase{IDNO, false, true},
                                   TAbortCase{IDYES, true, true}}) {
        // Both flags are cleared for each case, since an answer only sets them and would otherwise
        // show through in the next case.
        Screen.Report->SetCancelPrintJob(false);
        Screen.Page->SetAbortPrinting(false);
        QString Asked;
        Application().SetMessageBoxHandler([&](const QString& Text, const QString& Caption, unsigned) {
            Asked = Caption + QLatin1Char('|') + Text;
            return Case.Answer;
        });
        // The window turns the close down whatever the answer, and so is still visible below; it
        // goes away when the status reaches ssEnd.
        Status.close(); // the user closing the window only asks
        EXPECT_TRUE(Asked.startsWith(QStringLiteral("Abort Report?|Yes      - Discard Report"))) << Asked.toStdString();
        EXPECT_EQ(Screen.Report->CancelPrintJob(), Case.Cancelled) << Case.Answer;
        EXPECT_EQ(Screen.Page->AbortPrinting(), Case.Aborted) << Case.Answer;
        EXPECT_TRUE(Status.isVisible());
    }
    Application().SetMessageBoxHandler({});
    Status.UpdateStatus(*Screen.Page, ssEnd);
    EXPECT_FALSE(Status.isVisible());
}

} // namespace
} // namespace kiv
