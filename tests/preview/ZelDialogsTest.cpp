#include "preview/FormPrintStatus.h"
#include "preview/KivReportDestination.h"
#include "preview/ZelMeter.h"
#include "preview/ZelPreview.h"
#include "preview/ZelPrintDestination.h"
#include "preview/ZelViewer.h"

#include "platform/forms/Application.h"
#include "printing/PSetup.h"

#include "Fixtures.h"

#include <QApplication>
#include <QCheckBox>
#include <QContextMenuEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using testing::LetterPages;
using testing::TScreenReport;

QPushButton* ButtonNamed(QWidget* Dialog, const QString& Text)
{
    return testing::ChildWith<QPushButton>(Dialog, &QPushButton::text, Text);
}

// Runs Script on the modal dialog that opens next.
void OnNextDialog(std::function<void(QWidget* Dialog)> Script)
{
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

void Retype(QLineEdit* Edit, const QString& Text)
{
    Edit->selectAll();
    QTest::keyClick(Edit, Qt::Key_Delete);
    QTest::keyClicks(Edit, Text);
}

struct TMeterCase {
    int Progress;
    int BarRight; // last column of the bar, -1 for none
    const char* Text;
};

TEST(ZelMeter, FillsItsFractionAndShowsThePercentage)
{
    TZelMeter Meter;
    Meter.resize(100, 20);
    Meter.SetShowText(false);
    Meter.SetMeterColor(Qt::red);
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

struct TDestinationFixture : ::testing::Test {
    TDestinationFixture() { Application().SetOnException([this](const std::exception& E) { Errors << E.what(); }); }
    ~TDestinationFixture() override { Application().SetOnException({}); }

    TKivPageSetup Setup;
    TKivReportDestination Dialog;
    QStringList Errors;
};

TEST_F(TDestinationFixture, ShowsAndStoresTheRangeCopiesAndDestination)
{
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
    OnNextDialog([&](QWidget* Shown) {
        Click(Dialog.RangePages());
        EXPECT_EQ(Dialog.StartRange()->text(), QStringLiteral("1"));
        EXPECT_EQ(Dialog.EndRange()->text(), QStringLiteral("0"));
        QTest::mouseClick(ButtonNamed(Shown, QStringLiteral("&Cancel")), Qt::LeftButton);
    });
    EXPECT_FALSE(Dialog.Execute(Setup));
    EXPECT_EQ(Setup.RangeStart(), 0);
}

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

TEST(ZelPrintDestination, CurrentPagePrintsThatPageThroughTheViewer)
{
    std::vector<std::pair<int, int>> Runs;
    std::vector<bool> Ignored;
    const TZelPrintPages Previous =
        SetZelPrintPages([&](TZelZelFile&, int First, int Last, bool Ignore, const std::function<void()>&) {
            Runs.emplace_back(First, Last);
            Ignored.push_back(Ignore);
        });
    TZelViewer Viewer;
    Viewer.LeftPreview()->AdoptZelFile(LetterPages(6));
    Viewer.GotoPage(4);
    Viewer.show();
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
    Choose(&TPrintRangeDialog::RangePages, QStringLiteral("3"));
    QTest::mouseClick(Printer, Qt::LeftButton);
    // A right click prints everything without asking.
    QContextMenuEvent RightClick(QContextMenuEvent::Mouse, QPoint(5, 5), Printer->mapToGlobal(QPoint(5, 5)));
    QCoreApplication::sendEvent(Printer, &RightClick);
    EXPECT_EQ(Runs, (std::vector<std::pair<int, int>>{{4, 4}, {1, 6}, {1, 6}}));
    // Copies changed in the dialog win over the settings recorded with the pages.
    EXPECT_EQ(Ignored, (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Viewer.ViewerMode(), 0);
    SetZelPrintPages(Previous);
}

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

    for (const TAbortCase& Case : {TAbortCase{IDCANCEL, false, false}, TAbortCase{IDNO, false, true},
                                   TAbortCase{IDYES, true, true}}) {
        Screen.Report->SetCancelPrintJob(false);
        Screen.Page->SetAbortPrinting(false);
        QString Asked;
        Application().SetMessageBoxHandler([&](const QString& Text, const QString& Caption, unsigned) {
            Asked = Caption + QLatin1Char('|') + Text;
            return Case.Answer;
        });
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
