/*
 * Runs the preview window: two page views share one menu and tool bar, and commands act on the
 * current view, which a click selects. A page file arrives through OpenFile, or from a running
 * report through StartGenerating and FinishGenerating, between which a timer calls UpdatePage to
 * refresh progress, page number and caption. Both views may show one file but a single view owns
 * it, so the current view drops its file through ReleaseCurrentFile. The mode bits for generating
 * and printing decide which controls are enabled, and opening, saving and printing from the
 * interface run inside Reporting, which hands exceptions to the application.
 */
#include "kiv/preview/ZelViewer.h"

#include "kiv/export/ZelExportFilter.h"

#include "kiv/output/ZelFile.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/widgets/PrinterSetupDialog.h"
#include "kiv/preview/ZelGotoPage.h"
#include "kiv/preview/ZelMeter.h"
#include "kiv/preview/ZelPreviewStatus.h"
#include "kiv/preview/ZelPrintDestination.h"
#include "kiv/resources/KivStrings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QEventLoop>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <QDir>

#include <cmath>

namespace kiv {

QString ZelViewerDir;
TZelViewEvent ZelViewEvent;

namespace {

// Pixel sizes: a button of 25 placed at 6 ends at 31, which leaves 6 below it in a bar of 37.
constexpr int ToolBarHeight = 37;
constexpr int ButtonSize = 25;
constexpr int ButtonTop = 6;
// How often the window looks at the page file of a generating report.
constexpr int FollowIntervalMs = 25;

// Parent owns the new button, and the caller connects its signal. Left is a fixed offset chosen by
// the caller: buttons at 2 and 28 leave a gap of one pixel.
QToolButton* MakeButton(QWidget* Parent, int Left, const QString& Hint, QStyle::StandardPixmap Icon)
{
    auto* Button = new QToolButton(Parent);
    Button->setGeometry(Left, ButtonTop, ButtonSize, ButtonSize);
    Button->setToolTip(Hint);
    Button->setAutoRaise(true);
    Button->setIcon(Parent->style()->standardIcon(Icon));
    return Button;
}

// "Zel File (*.zel)|*.zel|All Files (*.*)|*.*" as a Qt file-dialog filter.
// The file types of the open dialog (page files), or of the save dialog: page files,
// then every registered export filter.
QString DialogFilter(bool ForOpening)
{
    QStringList Types{QStringLiteral("Zel File (*.zel)")};
    if (ForOpening)
        return Types.join(QStringLiteral(";;")) + QStringLiteral(";;All Files (*)");
    // Qt separates the patterns of one type by spaces and the types by two semicolons, so a
    // semicolon inside a filter's extension text has to become a space.
    for (const TZelExportFilter* Filter : ExportFiltersList())
        Types << Filter->DisplayName() + QStringLiteral(" (") + QString(Filter->FileExtension()).replace(QLatin1Char(';'), QLatin1Char(' ')) +
                     QLatin1Char(')');
    return Types.join(QStringLiteral(";;"));
}

} // namespace

// The order of the steps matters. The tool bar and menus come first, because SelectPreview, the
// preview handlers and the splitter signal use the zoom box, the page label and the synchronize
// action. ZelViewEvent comes last, so that its handler receives a finished window.
TZelViewer::TZelViewer(QWidget* Parent)
    : QMainWindow(Parent), FLeftPreview(new TZelPreview), FRightPreview(new TZelPreview),
      FSplitter(new QSplitter(Qt::Horizontal)), FFollow(new QTimer(this))
{
    setObjectName(QStringLiteral("ZelViewer"));
    QFont Font(QStringLiteral("Arial"));
    Font.setPixelSize(13);
    setFont(Font);
    resize(752, 486);
    if (const QScreen* Primary = QGuiApplication::primaryScreen()) {
        const QRect Area = Primary->geometry();
        // A screen of 1920 by 1080 gives a height of 972 and a width of 729, the smaller of 729
        // and 1728, placed at 96, 54. Without a screen the size set above stays.
        const int Height = Area.height() * 9 / 10;
        setGeometry(Area.width() / 20, Area.height() / 20, std::min(Height * 3 / 4, Area.width() * 9 / 10), Height);
    }
    CreateToolBar();
    CreateMenus();

    FLeftPreview->setObjectName(QStringLiteral("LeftPreview"));
    FRightPreview->setObjectName(QStringLiteral("RightPreview"));
    FSplitter->addWidget(FLeftPreview);
    FSplitter->addWidget(FRightPreview);
    FSplitter->setHandleWidth(4);
    // Hidden to match the two-page action, which starts unchecked.
    FRightPreview->hide();
    // The views have a new width after the move, so the zoom mode in the box is applied again.
    connect(FSplitter, &QSplitter::splitterMoved, this, [this] { ZoomValuesChange(); });

    auto* Central = new QWidget;
    FToolBar->setParent(Central);
    FToolBar->setFixedHeight(ToolBarHeight);
    auto* Layout = new QVBoxLayout(Central);
    Layout->setContentsMargins(0, 0, 0, 0);
    Layout->setSpacing(0);
    Layout->addWidget(FToolBar);
    Layout->addWidget(FSplitter, 1);
    setCentralWidget(Central);

    for (TZelPreview* Preview : {FLeftPreview, FRightPreview}) {
        Preview->SetOnClick([this](TZelPreview* P) { SelectPreview(P); });
        Preview->SetOnPageChange([this](TZelPreview*) { UpdatePage(); });
        // The box shows the current view's mode, so a zoom change in the other view must not alter
        // it.
        Preview->SetOnZoomChange([this](TZelPreview* P) {
            if (P == FCurrentPreview)
                FZoomValues->setCurrentIndex(P->ZelZoom());
        });
        Preview->SetOnVertScroll([this](TZelPreview* P) { FollowScroll(P); });
        Preview->SetOnHorzScroll([this](TZelPreview* P) { FollowScroll(P); });
    }
    // The timer is only prepared here; StartGenerating starts it and FinishGenerating stops it.
    connect(FFollow, &QTimer::timeout, this, &TZelViewer::UpdatePage);
    FFollow->setInterval(FollowIntervalMs);

    // Gives FCurrentPreview its first value, which UpdatePage and the commands use without a null
    // check.
    SelectPreview(FLeftPreview);
    if (ZelViewEvent)
        ZelViewEvent(this);
}

// A file shown by both previews is owned by one of them and freed once.
TZelViewer::~TZelViewer() = default;

// Places the controls at fixed positions, without a layout. The bar has no parent until the
// constructor moves it into the central widget. Controls that other methods update are kept in
// members; the other buttons are reached only through their connections.
void TZelViewer::CreateToolBar()
{
    FToolBar = new QWidget;
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    // Lets eventFilter see double clicks on the bar; the page label is hooked up in the same way.
    FToolBar->installEventFilter(this);

    QToolButton* Open = MakeButton(FToolBar, 2, QStringLiteral("Open Report"), QStyle::SP_DialogOpenButton);
    connect(Open, &QToolButton::clicked, this, &TZelViewer::AskOpen);
    FSave = MakeButton(FToolBar, 28, QStringLiteral("Save Report"), QStyle::SP_DialogSaveButton);
    connect(FSave, &QToolButton::clicked, this, &TZelViewer::AskSave);
    QToolButton* SendPrinter = MakeButton(FToolBar, 54, KivLoadStr(sZelPrintHint), QStyle::SP_FileIcon);
    connect(SendPrinter, &QToolButton::clicked, this, &TZelViewer::Print);
    // A right click prints every page at once, with the settings recorded in the file.
    SendPrinter->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(SendPrinter, &QToolButton::customContextMenuRequested, this, [this] { PrintPages(0, 0, false); });

    auto* Close = new QToolButton(FToolBar);
    Close->setGeometry(80, ButtonTop, 70, ButtonSize);
    Close->setText(KivLoadStr(sZelCloseButton));
    Close->setToolTip(KivLoadStr(sZelCloseHint));
    QFont Bold = Close->font();
    Bold.setBold(true);
    Close->setFont(Bold);
    connect(Close, &QToolButton::clicked, this, &QWidget::close);

    FZoomValues = new QComboBox(FToolBar);
    FZoomValues->setObjectName(QStringLiteral("ZoomValues"));
    FZoomValues->setGeometry(156, ButtonTop, 96, ButtonSize);
    FZoomValues->setToolTip(KivLoadStr(sZelZoomHint));
    FZoomValues->setMaxVisibleItems(15);
    // The order must match the values of TZelZoom, because ZoomValuesChange casts the index to
    // that type and SelectPreview uses the value as an index. An entry moved or inserted here
    // alone would make the box show one zoom and apply another.
    FZoomValues->addItems({QStringLiteral("200%"), QStringLiteral("150%"), QStringLiteral("100%"),
                           QStringLiteral("75%"), QStringLiteral("50%"), QStringLiteral("25%"), QStringLiteral("10%"),
                           QStringLiteral("Page Width"), QStringLiteral("Page Height"), QStringLiteral("Whole Page")});
    // The activated signal is sent for a choice by the user but not for setCurrentIndex, so code
    // can update the box without starting a zoom change.
    connect(FZoomValues, &QComboBox::activated, this, [this] { ZoomValuesChange(); });

    connect(MakeButton(FToolBar, 256, KivLoadStr(sZelFirstPage), QStyle::SP_MediaSkipBackward), &QToolButton::clicked,
            this, &TZelViewer::Navigate<&TZelPreview::FirstPage>);
    connect(MakeButton(FToolBar, 282, KivLoadStr(sZelPreviousPage), QStyle::SP_MediaSeekBackward),
            &QToolButton::clicked, this, &TZelViewer::Navigate<&TZelPreview::PriorPage>);
    FPageNum = new QLabel(FToolBar);
    FPageNum->setObjectName(QStringLiteral("PageNum"));
    FPageNum->setGeometry(310, 8, 94, 21);
    FPageNum->setAlignment(Qt::AlignCenter);
    FPageNum->setToolTip(KivLoadStr(sZelPageNumberHint));
    FPageNum->installEventFilter(this);
    connect(MakeButton(FToolBar, 408, KivLoadStr(sZelNextPage), QStyle::SP_MediaSeekForward), &QToolButton::clicked,
            this, &TZelViewer::Navigate<&TZelPreview::NextPage>);
    connect(MakeButton(FToolBar, 434, KivLoadStr(sZelLastPage), QStyle::SP_MediaSkipForward), &QToolButton::clicked,
            this, &TZelViewer::Navigate<&TZelPreview::LastPage>);

    FLoadMeter = new TZelMeter(FToolBar);
    FLoadMeter->setGeometry(472, ButtonTop, 97, ButtonSize);
    FLoadMeter->SetMeterColor(Qt::yellow);

    FStop = MakeButton(FToolBar, 580, KivLoadStr(sZelAbortReport), QStyle::SP_BrowserStop);
    FStop->setEnabled(false);
    connect(FStop, &QToolButton::clicked, this, &TZelViewer::Abort);
}

// Must follow CreateToolBar, because one of the actions is connected to FToolBar.
void TZelViewer::CreateMenus()
{
    FFileMenu = menuBar()->addMenu(KivLoadStr(sZelFileMenu));
    FFileMenu->addAction(KivLoadStr(sZelOpen), this, &TZelViewer::AskOpen);
    FFileMenu->addAction(KivLoadStr(sZelClose), this, &TZelViewer::CloseFile);
    FFileMenu->addSeparator();
    FFileMenu->addAction(KivLoadStr(sZelSave), this, &TZelViewer::AskSave);
    FFileMenu->addSeparator();
    FFileMenu->addAction(KivLoadStr(sZelPrinterSetup), this, &TZelViewer::PrinterSetup);
    FFileMenu->addAction(KivLoadStr(sZelPrint), this, &TZelViewer::Print);
    FFileMenu->addSeparator();
    FFileMenu->addAction(KivLoadStr(sZelExit), this, &QWidget::close);

    QMenu* Options = menuBar()->addMenu(KivLoadStr(sZelOptionsMenu));
    FSynchronized = Options->addAction(KivLoadStr(sZelSynchronize));
    FSynchronized->setCheckable(true);
    connect(FSynchronized, &QAction::toggled, this, &TZelViewer::SetSynchronized);
    FViewToolbar = Options->addAction(KivLoadStr(sZelToolbar));
    FViewToolbar->setCheckable(true);
    // Checked before the signal is connected: calling setVisible now would show the bar, still
    // without a parent, as a window of its own.
    FViewToolbar->setChecked(true);
    connect(FViewToolbar, &QAction::toggled, FToolBar, &QWidget::setVisible);
    FTwoPages = Options->addAction(KivLoadStr(sZelTwoPage));
    FTwoPages->setCheckable(true);
    connect(FTwoPages, &QAction::toggled, this, &TZelViewer::SetTwoPages);

    QMenu* NavigateMenu = menuBar()->addMenu(KivLoadStr(sZelNavigateMenu));
    // The page keys work wherever the focus is in the window.
    NavigateMenu->addAction(KivLoadStr(sZelNextPage), QKeySequence(Qt::Key_PageDown), this,
                            &TZelViewer::Navigate<&TZelPreview::NextPage>);
    NavigateMenu->addAction(KivLoadStr(sZelPreviousPage), QKeySequence(Qt::Key_PageUp), this,
                            &TZelViewer::Navigate<&TZelPreview::PriorPage>);
    NavigateMenu->addAction(KivLoadStr(sZelFirstPage), QKeySequence(Qt::CTRL | Qt::Key_PageUp), this,
                            &TZelViewer::Navigate<&TZelPreview::FirstPage>);
    NavigateMenu->addAction(KivLoadStr(sZelLastPage), QKeySequence(Qt::CTRL | Qt::Key_PageDown), this,
                            &TZelViewer::Navigate<&TZelPreview::LastPage>);
    NavigateMenu->addAction(KivLoadStr(sZelJumpToPage), this, &TZelViewer::AskGotoPage);

    QMenu* Help = menuBar()->addMenu(QStringLiteral("Help"));
    Help->addAction(QStringLiteral("Keyboard Help"), this, &TZelViewer::ShowKeyboardHelp);
}

// The view borrows File here; ownership arrives with FinishGenerating. The generating state is set
// before UpdatePage, which clears it again if the file is already fully loaded.
void TZelViewer::StartGenerating(TZelZelFile& File)
{
    FLoadMeter->SetProgress(0);
    FClosedEarly = false;
    SetGenerating(true);
    // Makes UpdatePage repaint the view once when the first page is complete.
    FShowFirst = true;
    FCurrentPreview->SetZelPrinterSetup(File.ZelPrinterSetup());
    FCurrentPreview->ShowZelFile(File);
    FFollow->start();
    UpdatePage();
}

// Ends the run; a null File means that it was discarded. The timer and the abort handler go first,
// so that nothing below polls or calls back into a finished run. With a file the window stays
// open, now as its owner; without one it closes.
void TZelViewer::FinishGenerating(std::unique_ptr<TZelZelFile> File)
{
    FFollow->stop();
    FOnAbort = nullptr;
    if (!File) {
        // The run was discarded: its page file is gone.
        FLeftPreview->TakeZelFile();
        // Both views are emptied, since in the two-page view each may show the lost file.
        FRightPreview->TakeZelFile();
        // Cleared before close(), so that closeEvent takes its plain path instead of aborting and
        // hiding the window.
        SetGenerating(false);
        if (!FClosedEarly)
            close();
        else if (testAttribute(Qt::WA_DeleteOnClose))
            deleteLater();
        return;
    }
    // The left view becomes the owner if it shows the file, otherwise the right one does, so there
    // is a single owner even when both show it.
    TZelPreview* Shower = FLeftPreview->ZelFile() == File.get() ? FLeftPreview : FRightPreview;
    Shower->AdoptZelFile(std::move(File));
    SetGenerating(false);
    UpdatePage();
    FCurrentPreview->Refresh();
    // closeEvent refused the user's close and hid the window, so Qt has not deleted it, and that
    // is made up for here. deleteLater waits for the event loop, which lets this call return
    // first.
    if (FClosedEarly && testAttribute(Qt::WA_DeleteOnClose))
        deleteLater();
}

// Keeps FGenerating, the stop button and the vmGenerating bit in step, so the state should be
// changed only through here. Masking leaves the printing bit alone: mode 3 with generating cleared
// becomes 2.
void TZelViewer::SetGenerating(bool Value)
{
    FGenerating = Value;
    FStop->setEnabled(Value);
    FViewerMode = Value ? (FViewerMode | vmGenerating) : (FViewerMode & ~vmGenerating);
    UpdateControls();
}

// The file menu and the save button need an idle window, mode 0. The tool bar is disabled by
// printing alone, because it carries the stop button, which must work in mode 1. Disabling the bar
// in mode 2 or 3 disables its children too.
void TZelViewer::UpdateControls()
{
    FFileMenu->setEnabled(FViewerMode == 0);
    FSave->setEnabled(FViewerMode == 0);
    FToolBar->setEnabled(!(FViewerMode & vmPrinting));
}

// Preview must be one of the two views and not null. FCurrentPreview is set first, because
// OtherPreview and UpdatePage work from it. The box frame marks the current view.
void TZelViewer::SelectPreview(TZelPreview* Preview)
{
    FCurrentPreview = Preview;
    Preview->setFocus();
    Preview->setFrameShape(QFrame::Box);
    OtherPreview()->setFrameShape(QFrame::NoFrame);
    UpdatePage();
    FZoomValues->setCurrentIndex(Preview->ZelZoom());
}

TZelPreview* TZelViewer::OtherPreview() const
{
    return FCurrentPreview == FLeftPreview ? FRightPreview : FLeftPreview;
}

// Reads everything anew from the current view and keeps no page state of its own, so it can be
// called after each change and on each tick of the timer.
void TZelViewer::UpdatePage()
{
    const double Percent = FCurrentPreview->LoadPercent();
    FLoadMeter->SetProgress(int(std::lround(Percent)));
    const int Count = FCurrentPreview->PageCount();
    FPageNum->setText(KivLoadStr(sKivPageLabel) + QLatin1Char(' ') + QString::number(FCurrentPreview->Page()) +
                      QLatin1Char('/') + QString::number(Count));
    // The first page is complete once the second has begun or the run has ended.
    if (FShowFirst && (Count > 1 || FLoadMeter->Progress() == 100)) {
        FShowFirst = false;
        FCurrentPreview->Refresh();
    }
    // The caption uses the description, else the bare file name, else a general title. A
    // description of Sales on page 2 of 7 gives "Sales - page 2 of 7", and a view without pages
    // gets no suffix. The numbers are filled in before the suffix is appended, so a percent sign
    // in the title is left alone.
    QString Title = FCurrentPreview->Description();
    if (Title.isEmpty() && FCurrentPreview->ZelFile())
        Title = QFileInfo(FCurrentPreview->ZelFile()->FileName()).fileName();
    if (Title.isEmpty())
        Title = KivLoadStr(sZelViewer);
    if (Count > 0)
        Title += QStringLiteral(" - page %1 of %2").arg(FCurrentPreview->Page()).arg(Count);
    setWindowTitle(Title);
    if (FGenerating && FLoadMeter->Progress() == 100)
        SetGenerating(false);
}

void TZelViewer::SetZoom(TZelZoom Zoom)
{
    FZoomValues->setCurrentIndex(Zoom);
    // Setting the index sends no activated signal, so the zoom has to be applied by a direct call.
    ZoomValuesChange();
}

void TZelViewer::ZoomValuesChange()
{
    // With nothing selected the index is -1, which is taken as 0, the first entry.
    const auto Mode = TZelZoom(std::max(0, FZoomValues->currentIndex()));
    FCurrentPreview->SetZelZoom(Mode);
    if (FSynchronized->isChecked())
        OtherPreview()->SetZelZoom(Mode);
}

// With 7 pages, 9 goes to page 7, 3 to page 3 and -1 to the first page. The upper bound is tested
// first, so with no pages a Number of 0 ends in LastPage.
void TZelViewer::GotoPage(int Number)
{
    const int Count = FCurrentPreview->PageCount();
    if (Number >= Count)
        FCurrentPreview->LastPage();
    else if (Number > 0)
        FCurrentPreview->SetPage(Number);
    else
        FCurrentPreview->FirstPage();
    UpdatePage();
}

void TZelViewer::AskGotoPage()
{
    TZelGotoPage Dialog(this);
    // If the conversion throws, GotoPage is not reached and the page stays as it was.
    if (Dialog.exec() == QDialog::Accepted)
        Reporting([&] { GotoPage(StrToInt(Dialog.PageText().trimmed())); });
}

// A file that the other view shows too is handed to it; otherwise the local pointer frees the file
// on return. When TakeZelFile gives back null there is nothing to hand over, and the other view is
// left alone.
void TZelViewer::ReleaseCurrentFile()
{
    TZelPreview* Other = OtherPreview();
    std::unique_ptr<TZelZelFile> File = FCurrentPreview->TakeZelFile();
    if (File && Other->ZelFile() == File.get())
        Other->AdoptZelFile(std::move(File));
}

void TZelViewer::OpenFile(const QString& FileName)
{
    // Loaded before the old file is released, so a load that throws leaves the view as it was.
    std::unique_ptr<TZelZelFile> File = LoadZelFile(FileName);
    ReleaseCurrentFile();
    FCurrentPreview->AdoptZelFile(std::move(File));
    // Sets the mode to its own value, so that it is applied with the new file in place.
    FCurrentPreview->SetZelZoom(FCurrentPreview->ZelZoom());
    UpdatePage();
}

void TZelViewer::SaveFile(const QString& FileName)
{
    if (!FCurrentPreview->ZelFile())
        return;
    const QFileInfo Info(FileName);
    // A name whose extension an export filter writes is exported; any other is saved
    // as a page file.
    if (TZelExportFilter* Filter = ZelFindExportFilter(Info.suffix())) {
        Filter->GenerateToFile(*FCurrentPreview->ZelFile(), FileName, FCurrentPreview->Page());
        return;
    }
    // Only the last extension is replaced: "out/a.b.xyz", if no filter writes xyz, is saved as
    // "out/a.b.zel".
    FCurrentPreview->SaveToFile(Info.path() + QLatin1Char('/') + Info.completeBaseName() + QStringLiteral(".zel"));
}

void TZelViewer::CloseFile()
{
    ReleaseCurrentFile();
    UpdatePage();
}

void TZelViewer::AskOpen()
{
    // The menu text serves as the dialog title, so its shortcut mark is removed. An empty name
    // comes back when the user cancels.
    const QString Name = QFileDialog::getOpenFileName(this, KivLoadStr(sZelOpen).remove(QLatin1Char('&')),
                                                      ZelViewerDir, DialogFilter(true));
    if (!Name.isEmpty())
        Reporting([&] { OpenFile(Name); });
}

void TZelViewer::AskSave()
{
    if (!FCurrentPreview->ZelFile())
        return;
    // A file that has no name yet is offered a default one in ZelViewerDir.
    QString Proposed = FCurrentPreview->ZelFile()->FileName();
    if (Proposed.isEmpty())
        Proposed = QDir(ZelViewerDir).filePath(QStringLiteral("ZelFile.zel"));
    const QString Name = QFileDialog::getSaveFileName(this, KivLoadStr(sZelSave).remove(QLatin1Char('&')), Proposed,
                                                      DialogFilter(false));
    if (!Name.isEmpty())
        Reporting([&] { SaveFile(Name); });
}

// The steps share one Reporting call, so an exception in one skips those after it. The result of
// Execute is not examined: GetData runs after a cancel too and reads back what the printer then
// holds.
void TZelViewer::PrinterSetup()
{
    TZelPrinterSetup& Setup = FCurrentPreview->ZelPrinterSetup();
    Reporting([&] {
        Setup.SetDataReset();
        TPrinterSetupDialog Dialog(Printer(), this);
        Dialog.Execute();
        Setup.GetData();
    });
}

void TZelViewer::Print()
{
    if (!FCurrentPreview->ZelFile())
        return;
    TZelPrinterSetup& Setup = FCurrentPreview->ZelPrinterSetup();
    // The dialog writes into Setup itself, so a copy from before is needed to tell whether
    // anything changed.
    const TZelPrinterSetup Snapshot = Setup;
    TZelPrintDestination Dialog(this, FCurrentPreview, Setup);
    // A failure here is reported, and the dialog still opens.
    Reporting([&] { Setup.SetDataReset(); });
    if (Dialog.exec() != QDialog::Accepted)
        return;
    // Settings changed in the dialog win over those recorded with each page.
    PrintPages(Dialog.StartPage(), Dialog.EndPage(), !Snapshot.IsEqual(Setup));
}

// A range of 0 and 0 prints every page. The printing bit is cleared after Reporting has returned,
// so the controls also come back when the run ends in a reported exception.
void TZelViewer::PrintPages(int StartPage, int EndPage, bool IgnorePrinterSettings)
{
    FViewerMode |= vmPrinting;
    UpdateControls();
    Reporting([&] {
        TZelPreviewStatus Status(*FCurrentPreview, this);
        Status.show();
        // This setting and the status callback are in place before the pages are sent, so that
        // they hold from the first page on.
        FCurrentPreview->SetIgnorePrinterSettings(IgnorePrinterSettings);
        FCurrentPreview->SetPrintStatus([&Status] { Status.UpdateStatus(); });
        FCurrentPreview->SendPagesToPrinter(StartPage, EndPage);
    });
    FViewerMode &= ~vmPrinting;
    UpdateControls();
}

// The menu action holds the state. A call that differs from it only flips the action, whose signal
// calls this method again with both equal, and that second call does the work. Menu and code thus
// take the same path.
void TZelViewer::SetTwoPages(bool Value)
{
    if (FTwoPages->isChecked() != Value) {
        FTwoPages->setChecked(Value); // comes back here through toggled
        return;
    }
    // An empty right view borrows the left one's file without owning it; a file it already has is
    // kept.
    if (Value && !FRightPreview->ZelFile() && FLeftPreview->ZelFile())
        FRightPreview->ShowZelFile(*FLeftPreview->ZelFile());
    // Commands act on the current view, so the left one takes over before the right one is hidden.
    if (!Value && FCurrentPreview == FRightPreview)
        SelectPreview(FLeftPreview);
    FRightPreview->setVisible(Value);
    if (Value) {
        // The left side gets the spare pixel of an odd width: 751 becomes 376 and 375.
        const int Half = FSplitter->width() / 2;
        FSplitter->setSizes({FSplitter->width() - Half, Half});
    }
}

bool TZelViewer::TwoPages() const
{
    return FTwoPages->isChecked();
}

// Goes through the action in the same way as SetTwoPages. Turning it on copies the current zoom
// across at once; later zoom choices follow in ZoomValuesChange and scrolling in FollowScroll.
void TZelViewer::SetSynchronized(bool Value)
{
    if (FSynchronized->isChecked() != Value) {
        FSynchronized->setChecked(Value);
        return;
    }
    if (Value)
        OtherPreview()->SetZoom(FCurrentPreview->Zoom());
}

// Moving the target's bars can raise its own scroll event, which would come back here with the
// roles swapped; FSyncing ends that loop. Positions are copied as plain values and Qt limits them
// to the target's range, so 800 becomes 500 on a bar whose maximum is 500.
void TZelViewer::FollowScroll(TZelPreview* Source)
{
    if (FSyncing || !FSynchronized->isChecked() || !FTwoPages->isChecked())
        return;
    FSyncing = true;
    TZelPreview* Target = Source == FLeftPreview ? FRightPreview : FLeftPreview;
    Target->horizontalScrollBar()->setValue(Source->horizontalScrollBar()->value());
    Target->verticalScrollBar()->setValue(Source->verticalScrollBar()->value());
    FSyncing = false;
}

// The handler is taken out of FOnAbort before it runs, so a second Abort, even one made from
// inside the handler, does not call it again. The generating state is cleared whether or not there
// was a handler.
void TZelViewer::Abort()
{
    if (std::function<void()> OnAbort = std::exchange(FOnAbort, nullptr))
        Reporting(OnAbort);
    SetGenerating(false);
}

void TZelViewer::ShowKeyboardHelp()
{
    // The four PGUP and PGDN entries describe the shortcuts set in CreateMenus and have to change
    // with them.
    const QStringList Lines = {
        QStringLiteral("Keyboard Navigation in the ZEL Previewer"),
        QString(),
        QStringLiteral("UP - scroll current page up one line"),
        QStringLiteral("CTRL-UP - scroll current page up one screenful within the page"),
        QStringLiteral("DOWN - scroll current page down one line"),
        QStringLiteral("CTRL-DOWN - scroll current page down one screenful within the page"),
        QStringLiteral("PGUP - move to previous page"),
        QStringLiteral("CTRL-PGUP - move to first page"),
        QStringLiteral("PGDN - move to next page"),
        QStringLiteral("CTRL-PGDN - move to last page"),
        QStringLiteral("RIGHT - incremental movement right"),
        QStringLiteral("CTRL-RIGHT - move one screenful to the right"),
        QStringLiteral("LEFT - incremental movement left"),
        QStringLiteral("CTRL-LEFT - move one screenful to the left"),
        QStringLiteral("HOME - move screen to left edge of page"),
        QStringLiteral("END - move screen to right edge of page"),
    };
    Application().MessageBox(Lines.join(QLatin1Char('\n')), KivLoadStr(sZelViewer), MB_OK);
}

// Exceptions must not escape from a slot into Qt's event loop, so commands that can fail are
// wrapped in this. It catches std::exception and types derived from it. The action ends at the
// throw, but the caller carries on after this call.
void TZelViewer::Reporting(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const std::exception& E) {
        Application().HandleException(E);
    }
}

void TZelViewer::closeEvent(QCloseEvent* Event)
{
    if (!FGenerating) {
        QMainWindow::closeEvent(Event);
        return;
    }
    // The run still writes into the page file shown: it is told to stop, and the
    // window waits hidden until the run lets go of it.
    Abort();
    // Abort has just cleared FGenerating, so an active timer is the sign that FinishGenerating has
    // not been called yet. If the handler ended the run before returning, the timer is stopped and
    // the close goes ahead.
    if (FGenerating || FFollow->isActive()) {
        // Tells FinishGenerating that the user has already closed the window.
        FClosedEarly = true;
        hide();
        // Accepting the event would let Qt delete a window marked WA_DeleteOnClose while the run
        // still needs it.
        Event->ignore();
        return;
    }
    QMainWindow::closeEvent(Event);
}

bool TZelViewer::eventFilter(QObject* Watched, QEvent* Event)
{
    // Returning true ends the handling of a double click here; other events go on to the base
    // class.
    if (Event->type() == QEvent::MouseButtonDblClick) {
        if (Watched == FPageNum) {
            AskGotoPage();
            return true;
        }
        if (Watched == FToolBar) {
            // Switches between whole page and 100%. From another zoom, such as 50%, the first
            // double click gives the whole page and the next 100%.
            SetZoom(FCurrentPreview->ZelZoom() == zzPage ? zz100 : zzPage);
            return true;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

// OpenFile is called outside Reporting, so a failed load throws to the caller before a window
// appears. The loop sleeps until events arrive and ends once the window is hidden. The viewer
// lives on the stack, so it must not be given WA_DeleteOnClose.
void ZelFileView(const QString& FileName)
{
    TZelViewer Viewer;
    Viewer.OpenFile(FileName);
    Viewer.showMaximized();
    while (Viewer.isVisible())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace kiv
