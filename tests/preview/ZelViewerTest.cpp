/*
 * Drives the page viewer through synthetic clicks, key presses and menu triggers, then reads its
 * labels, title and previews to see what happened. Tests on the fixture start from a window on
 * screen whose left preview has adopted a five-page file. The generating tests instead hand their
 * own window to a report run through SetPreviewWindowFactory and act from the page's status
 * callback, while Run is still on the stack. ZelViewEvent and the exception and message box
 * handlers are shared by the whole process and capture test locals, so they are reset after use.
 */
#include "kiv/preview/ZelViewer.h"

#include "kiv/engine/KivRep.h"
#include "kiv/library/KivLibrary.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/preview/ZelGotoPage.h"

#include "Fixtures.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include "kiv/preview/ZelMeter.h"
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using testing::LetterPages;
using testing::TScreenReport;

// The lookup goes by tool tip, so the wording of a hint is part of what these tests depend on.
QToolButton* ButtonWithHint(TZelViewer& Viewer, const QString& Hint)
{
    return testing::ChildWith<QToolButton>(&Viewer, &QToolButton::toolTip, Hint);
}

// The text is compared with its mnemonic ampersand in place, which is why callers pass "Two Pa&ge"
// and "&Synchronize".
QAction* MenuItem(TZelViewer& Viewer, const QString& Text)
{
    return testing::ChildWith<QAction>(&Viewer, &QAction::text, Text);
}

// Answers the modal dialog that opens next by typing Text and pressing Enter.
void AnswerNextDialog(const QString& Text)
{
    // The zero timer fires only once an event loop runs, and that is the dialog's own modal loop.
    // So this must be queued before the action that opens the dialog, and Text is captured by
    // value because the function has returned by then.
    QTimer::singleShot(0, [Text] {
        QWidget* Dialog = QApplication::activeModalWidget();
        // A failure here leaves only the lambda, not the test that queued it.
        ASSERT_NE(Dialog, nullptr);
        QLineEdit* Edit = Dialog->findChild<QLineEdit*>();
        QTest::keyClicks(Edit, Text);
        QTest::keyClick(Edit, Qt::Key_Return);
    });
}

struct TViewerFixture : ::testing::Test {
    void SetUp() override
    {
        // Saving exports through the registered filters, whichever test runs first.
        KivInitialize();
        Viewer.LeftPreview()->AdoptZelFile(LetterPages(5));
        Viewer.UpdatePage();
        Viewer.show();
        // A fatal failure in SetUp makes the framework skip the test body, so no test sends input
        // to a window that is not on screen.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Viewer));
    }
    // Runs even when a test body returns early on a failed assertion, so a handler that refers to
    // the body's locals is not called by a later test.
    void TearDown() override { Application().SetOnException({}); }

    TZelViewer Viewer;
};

TEST(ZelViewer, StartsAtTheScreensFractions)
{
    // On a 1920 by 1080 screen this gives left 96, top 54, height 972 and width 972 * 3 / 4 = 729.
    // The cap on the width matters on an upright screen: at 1080 by 1920 three quarters of the
    // height is 1296, so the width stops at 972.
    const QRect Screen = QGuiApplication::primaryScreen()->geometry();
    TZelViewer* Created = nullptr;
    // Set before the viewer exists and cleared right after it, so the check holds only if the
    // constructor itself raises the event.
    ZelViewEvent = [&](TZelViewer* New) { Created = New; };
    TZelViewer Viewer;
    ZelViewEvent = nullptr;
    EXPECT_EQ(Created, &Viewer) << "an application adjusts every new viewer";
    // Left and top a twentieth of the screen, nine tenths high, three quarters of that wide.
    EXPECT_EQ(Viewer.geometry(), QRect(Screen.width() / 20, Screen.height() / 20,
                                       std::min(Screen.height() * 9 / 10 * 3 / 4, Screen.width() * 9 / 10),
                                       Screen.height() * 9 / 10));
    EXPECT_EQ(Viewer.windowTitle(), QStringLiteral("Zel Viewer"));
    // Without a file the page number stays at 1 while the count is 0.
    EXPECT_EQ(Viewer.PageNum()->text(), QStringLiteral("Page: 1/0"));
}

TEST_F(TViewerFixture, ButtonsAndKeysNavigateAndTheTitleFollows)
{
    QTest::mouseClick(ButtonWithHint(Viewer, QStringLiteral("Next Page")), Qt::LeftButton);
    EXPECT_EQ(Viewer.PageNum()->text(), QStringLiteral("Page: 2/5"));
    QTest::mouseClick(ButtonWithHint(Viewer, QStringLiteral("Last Page")), Qt::LeftButton);
    EXPECT_EQ(Viewer.CurrentPreview()->Page(), 5);
    QTest::mouseClick(ButtonWithHint(Viewer, QStringLiteral("Previous Page")), Qt::LeftButton);
    EXPECT_EQ(Viewer.CurrentPreview()->Page(), 4);
    // Adopted pages have no file name, so the title starts with the viewer's own name. After
    // OpenFile the file name takes that place.
    EXPECT_EQ(Viewer.windowTitle(), QStringLiteral("Zel Viewer - page 4 of 5"));
    QTest::mouseClick(ButtonWithHint(Viewer, QStringLiteral("First Page")), Qt::LeftButton);
    EXPECT_EQ(Viewer.CurrentPreview()->Page(), 1);
    QTest::keyClick(Viewer.CurrentPreview(), Qt::Key_PageDown, Qt::ControlModifier);
    EXPECT_EQ(Viewer.PageNum()->text(), QStringLiteral("Page: 5/5"));
    // The page keys work wherever the focus is.
    Viewer.ZoomValues()->setFocus();
    // A combo box uses the page keys itself to change its selection, so the viewer has to get them
    // first for the page to move from 5 to 4.
    QTest::keyClick(Viewer.ZoomValues(), Qt::Key_PageUp);
    EXPECT_EQ(Viewer.PageNum()->text(), QStringLiteral("Page: 4/5"));
    QTest::keyClick(Viewer.ZoomValues(), Qt::Key_PageUp, Qt::ControlModifier);
    EXPECT_EQ(Viewer.CurrentPreview()->Page(), 1);
    // Leaves page 1 first, since the menu item could not be seen to work from there.
    QTest::keyClick(Viewer.ZoomValues(), Qt::Key_PageDown, Qt::ControlModifier);
    MenuItem(Viewer, QStringLiteral("First Page"))->trigger();
    EXPECT_EQ(Viewer.CurrentPreview()->Page(), 1);
}

struct TGotoCase {
    const char* Entry;
    int Page;
};

// The cases run in order on one viewer. Entries below 1 end at page 1 and 999999 ends at page 5,
// the last one. "two" is refused and leaves the page where the case before it put it, at 2.
TEST_F(TViewerFixture, GoToPageDialogClampsAndRefusesNonNumbers)
{
    QString Error;
    // The refusal is raised while the viewer handles a mouse event, so it arrives at the
    // application's handler and not as an exception in this test.
    Application().SetOnException([&](const std::exception& E) { Error = QString::fromUtf8(E.what()); });
    for (const TGotoCase& Case : {TGotoCase{"3", 3}, TGotoCase{"0", 1}, TGotoCase{"999999", 5}, TGotoCase{"-4", 1},
                                  TGotoCase{"2", 2}, TGotoCase{"two", 2}}) {
        // Has to come before the double click, which does not return until the dialog is closed.
        AnswerNextDialog(QString::fromLatin1(Case.Entry));
        QTest::mouseDClick(Viewer.PageNum(), Qt::LeftButton);
        EXPECT_EQ(Viewer.CurrentPreview()->Page(), Case.Page) << Case.Entry;
    }
    EXPECT_FALSE(Error.isEmpty()) << "a non-number is reported";
}

TEST_F(TViewerFixture, ZoomBoxAndToolBarDoubleClick)
{
    Viewer.SetZoom(zz50);
    EXPECT_EQ(Viewer.CurrentPreview()->Zoom(), 50);
    QWidget* ToolBar = Viewer.findChild<QWidget*>(QStringLiteral("ToolBar"));
    QTest::mouseDClick(ToolBar, Qt::LeftButton, {}, QPoint(700, 20));
    EXPECT_EQ(Viewer.CurrentPreview()->ZelZoom(), zzPage);
    EXPECT_EQ(Viewer.ZoomValues()->currentIndex(), int(zzPage));
    // From the page zoom the double click goes to 100 percent, not back to the 50 that was set
    // before the first one.
    QTest::mouseDClick(ToolBar, Qt::LeftButton, {}, QPoint(700, 20));
    EXPECT_EQ(Viewer.CurrentPreview()->ZelZoom(), zz100);
    EXPECT_EQ(Viewer.CurrentPreview()->Zoom(), 100);
}

TEST_F(TViewerFixture, TwoPagesShareOneFileWithTheirOwnPagesAndZooms)
{
    MenuItem(Viewer, QStringLiteral("Two Pa&ge"))->trigger();
    TZelPreview* Right = Viewer.RightPreview();
    ASSERT_TRUE(Right->isVisible());
    EXPECT_EQ(Right->ZelFile(), Viewer.LeftPreview()->ZelFile());
    // The click goes to the viewport because that is the widget of a scroll area that receives the
    // mouse. It makes the right preview the current one, and from then on the buttons and SetZoom
    // act on that preview alone.
    QTest::mouseClick(Right->viewport(), Qt::LeftButton);
    EXPECT_EQ(Viewer.CurrentPreview(), Right);
    QTest::mouseClick(ButtonWithHint(Viewer, QStringLiteral("Last Page")), Qt::LeftButton);
    Viewer.SetZoom(zz25);
    EXPECT_EQ(Right->Page(), 5);
    EXPECT_EQ(Viewer.LeftPreview()->Page(), 1);
    EXPECT_EQ(Viewer.LeftPreview()->Zoom(), 100);

    // The divider: the right page gets wider, a fitting zoom follows.
    Viewer.SetZoom(zzWidth);
    const int Before = Right->Zoom();
    Viewer.Splitter()->setSizes({200, Viewer.Splitter()->width() - 200});
    // Delivers the pending layout events, so the previews have their new widths before the signal
    // asks for a new zoom.
    QCoreApplication::sendPostedEvents();
    // QSplitter emits this signal when the user drags the handle, not from setSizes, so the test
    // emits it.
    emit Viewer.Splitter()->splitterMoved(200, 1);
    EXPECT_GT(Right->Zoom(), Before);

    // Synchronized: the zoom and the scrolling of one preview go to the other.
    MenuItem(Viewer, QStringLiteral("&Synchronize"))->trigger();
    // Switching synchronization on matches the zooms at once, before anything else is changed.
    EXPECT_EQ(Viewer.LeftPreview()->Zoom(), Right->Zoom());
    Viewer.SetZoom(zz200);
    EXPECT_EQ(Viewer.LeftPreview()->Zoom(), 200);
    // A scroll bar clamps its value to its range, so 300 can be reached only because the page was
    // just zoomed to 200 percent in both previews.
    Right->verticalScrollBar()->setValue(300);
    EXPECT_EQ(Viewer.LeftPreview()->verticalScrollBar()->value(), 300);
    MenuItem(Viewer, QStringLiteral("&Synchronize"))->trigger();
    Right->verticalScrollBar()->setValue(100);
    EXPECT_EQ(Viewer.LeftPreview()->verticalScrollBar()->value(), 300);

    // Closing the file in one preview leaves it with the other.
    Viewer.CloseFile();
    // Only the current preview lets go of the file. The left one must still hold it and be its
    // owner, or the file would be lost or never freed.
    EXPECT_EQ(Right->ZelFile(), nullptr);
    ASSERT_NE(Viewer.LeftPreview()->ZelFile(), nullptr);
    EXPECT_TRUE(Viewer.LeftPreview()->OwnsZelFile());
    MenuItem(Viewer, QStringLiteral("Two Pa&ge"))->trigger();
    EXPECT_FALSE(Right->isVisible());
    EXPECT_EQ(Viewer.CurrentPreview(), Viewer.LeftPreview());
}

TEST_F(TViewerFixture, SaveAndOpenRoundTrip)
{
    QTemporaryDir Dir;
    Viewer.SaveFile(Dir.filePath(QStringLiteral("copy.txt"))); // no export format: a page file, named so
    const QString Saved = Dir.filePath(QStringLiteral("copy.zel"));
    ASSERT_TRUE(QFile::exists(Saved));
    // The extension of an export format exports the pages in it.
    Viewer.SaveFile(Dir.filePath(QStringLiteral("copy.pdf")));
    QFile Pdf(Dir.filePath(QStringLiteral("copy.pdf")));
    // The file has to open before its first bytes can be checked; a PDF file begins with its
    // version header.
    ASSERT_TRUE(Pdf.open(QIODevice::ReadOnly));
    EXPECT_TRUE(Pdf.readAll().startsWith("%PDF-"));
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("copy.txt"))));
    Viewer.CloseFile();
    EXPECT_EQ(Viewer.PageNum()->text(), QStringLiteral("Page: 1/0"));
    Viewer.OpenFile(Saved);
    EXPECT_EQ(Viewer.CurrentPreview()->PageCount(), 5);
    EXPECT_EQ(Viewer.windowTitle(), QStringLiteral("copy.zel - page 1 of 5"));
    Viewer.SaveFile(Dir.filePath(QStringLiteral("again.zel")));
    QFile A(Saved), B(Dir.filePath(QStringLiteral("again.zel")));
    ASSERT_TRUE(A.open(QIODevice::ReadOnly) && B.open(QIODevice::ReadOnly));
    // Equal bytes show that opening loses nothing that saving writes, and that the file holds
    // nothing that differs from one save to the next.
    EXPECT_EQ(A.readAll(), B.readAll());

    // A file that is not a page file changes nothing.
    QFile Text(Dir.filePath(QStringLiteral("text.zel")));
    ASSERT_TRUE(Text.open(QIODevice::WriteOnly));
    Text.write("not a page file");
    Text.close();
    // Page 3 rather than 1, so that a failed open that resets the page would be noticed.
    Viewer.CurrentPreview()->SetPage(3);
    EXPECT_THROW(Viewer.OpenFile(Text.fileName()), Exception);
    EXPECT_EQ(Viewer.CurrentPreview()->PageCount(), 5);
    EXPECT_EQ(Viewer.CurrentPreview()->Page(), 3);
}

TEST(ZelViewerGenerating, ShowsPagesAsTheyComeAndStopAbortsTheRun)
{
    TScreenReport Screen(20000);
    auto Viewer = std::make_unique<TZelViewer>();
    // The factory hands out a bare pointer while the unique_ptr keeps ownership, so the run must
    // not free this window.
    SetPreviewWindowFactory([&] { return Viewer.get(); });
    Viewer->show();
    bool Stopped = false;
    QString SeenWhileGenerating;
    Screen.Page->SetOnUpdateStatus([&](TKivPage* Page, TKivStatus) {
        // Waits until a few pages exist, and acts only once although the status keeps being
        // reported.
        if (Stopped || Page->PgNum() < 4)
            return;
        // The window follows the growing file by itself while the run pumps events.
        QTest::qWait(60);
        SeenWhileGenerating = Viewer->PageNum()->text();
        EXPECT_TRUE(Viewer->Generating());
        EXPECT_TRUE(Viewer->StopButton()->isEnabled());
        EXPECT_FALSE(Viewer->menuBar()->actions().front()->isEnabled()) << "no File menu while generating";
        Stopped = true;
        QTest::mouseClick(Viewer->StopButton(), Qt::LeftButton);
    });
    Screen.Report->Run();
    // Without this the test could pass with the expectations inside the callback never having run.
    EXPECT_TRUE(Stopped);
    EXPECT_TRUE(SeenWhileGenerating.startsWith(QStringLiteral("Page: 1/"))) << SeenWhileGenerating.toStdString();
    // "Page: 1/" is eight characters long, so the rest is the page count: "Page: 1/7" gives 7. The
    // viewer stays on page 1 while the count grows.
    EXPECT_GE(SeenWhileGenerating.mid(8).toInt(), 4) << SeenWhileGenerating.toStdString();
    EXPECT_FALSE(Viewer->Generating());
    EXPECT_FALSE(Viewer->StopButton()->isEnabled());
    // The abort takes effect soon after the click; the complete run below makes more than 300
    // pages.
    EXPECT_LT(Viewer->LeftPreview()->PageCount(), 20);

    // The report is ready for the next run, which goes to the end.
    Screen.Page->SetOnUpdateStatus({});
    auto Next = std::make_unique<TZelViewer>();
    SetPreviewWindowFactory([&] { return Next.get(); });
    Screen.Report->Run();
    EXPECT_FALSE(Next->Generating());
    EXPECT_GT(Next->LeftPreview()->PageCount(), 300);
    EXPECT_TRUE(Next->LeftPreview()->OwnsZelFile());
    EXPECT_EQ(Next->LoadMeter()->Progress(), 100);
    EXPECT_EQ(Next->PageNum()->text(), QStringLiteral("Page: 1/%1").arg(Next->LeftPreview()->PageCount()));
}

TEST(ZelViewerGenerating, ClosingTheWindowAbortsAndTheWindowWaitsForTheRun)
{
    TScreenReport Screen(20000);
    auto* Viewer = new TZelViewer;
    Viewer->setAttribute(Qt::WA_DeleteOnClose);
    // The viewer is freed by its own close, so the bare pointer may dangle afterwards. QPointer
    // turns null instead and can be asked.
    QPointer<TZelViewer> Watch(Viewer);
    SetPreviewWindowFactory([&] { return Viewer; });
    Viewer->show();
    bool Closed = false;
    Screen.Page->SetOnUpdateStatus([&](TKivPage* Page, TKivStatus) {
        if (!Closed && Page->PgNum() >= 2) {
            Closed = true;
            Viewer->close();
            // The window hides at once, but the object has to outlive the rest of Run, which is
            // still on the stack.
            EXPECT_FALSE(Viewer->isVisible());
        }
    });
    Screen.Report->Run();
    EXPECT_TRUE(Closed);
    // Deferred deletions wait for an event loop, and the test has none running here, so they are
    // delivered by hand.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Watch.isNull()) << "the window frees itself once the run has let go of it";
}

} // namespace
} // namespace kiv

namespace kiv {
namespace {

TEST(ZelViewer, ASharedFileIsFreedOnceAndKeyboardHelpListsTheKeys)
{
    {
        TZelViewer Viewer;
        Viewer.LeftPreview()->AdoptZelFile(testing::LetterPages(3));
        Viewer.SetTwoPages(true);
        ASSERT_EQ(Viewer.RightPreview()->ZelFile(), Viewer.LeftPreview()->ZelFile());
        Viewer.SelectPreview(Viewer.RightPreview());
        Viewer.CloseFile(); // the right preview lets go, the left keeps it
        Viewer.SetTwoPages(false);
        Viewer.SetTwoPages(true); // and shares it again
        EXPECT_EQ(Viewer.RightPreview()->ZelFile(), Viewer.LeftPreview()->ZelFile());
    } // destroyed with the file shared: freed once

    TZelViewer Viewer;
    QStringList Shown;
    // Answers in place of a real message box, which would block the test, and keeps the text as
    // lines.
    Application().SetMessageBoxHandler([&](const QString& Text, const QString&, unsigned) {
        Shown = Text.split(QLatin1Char('\n'));
        return IDOK;
    });
    MenuItem(Viewer, QStringLiteral("Keyboard Help"))->trigger();
    Application().SetMessageBoxHandler({});
    // Fatal, because front and back need a list that is not empty.
    ASSERT_EQ(Shown.size(), 16);
    EXPECT_EQ(Shown.front(), QStringLiteral("Keyboard Navigation in the ZEL Previewer"));
    EXPECT_EQ(Shown.back(), QStringLiteral("END - move screen to right edge of page"));
}

} // namespace
} // namespace kiv
