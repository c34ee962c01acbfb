/*
 * Drives TZelOutput through whole documents and checks what reaches the chosen destination: a fake
 * printer, a page file, a preview or nowhere. A test picks the destination and settings, calls
 * BeginDoc, draws through ZelCanvas and finishes with EndDoc, Abort or plain destruction. Printed
 * output is read back from the fake backend's jobs as device calls in text form, recorded output
 * from the page file as record codes and objects. The fixture sets up the fake printer before the
 * test body and resets the global offsets, callbacks and preview hooks after it, so one test's
 * settings do not leak into the next.
 */
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelOut.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/printer/FakePrinterBackend.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

// Letter paper at 300 dpi with unprintable margins of half an inch at the left and one
// inch at the top: 150 and 300 pixels.
TFakeQueue LetterQueue()
{
    TFakeQueue Q;
    Q.Name = QStringLiteral("letter");
    // Paper sizes and margins are in tenths of a millimetre: Letter is 215.9 by 279.4 mm.
    Q.Capabilities.Papers = {{QStringLiteral("Letter"), DMPAPER_LETTER, 2159, 2794},
                             {QStringLiteral("A4"), DMPAPER_A4, 2100, 2970}};
    Q.Capabilities.Resolutions = {{300, 300}};
    Q.Defaults.Set(DM_ORIENTATION, DMORIENT_PORTRAIT);
    Q.Defaults.Set(DM_PAPERSIZE, DMPAPER_LETTER);
    Q.Defaults.SetFormName(QStringLiteral("Letter"));
    // 127 tenths of a millimetre are 12.7 mm, half an inch, so 150 pixels at 300 dpi; 254 are one
    // inch, so 300 pixels. The offset and print area tests rely on these values.
    Q.Margins = QMargins(127, 254, 0, 0);
    return Q;
}

class ZelOutTest : public ::testing::Test {
protected:
    // Runs after the locals of the test body are gone. The hooks are global and some hold lambdas
    // that capture those locals by reference, such as a counter or a window, so they must be
    // cleared before another test can call them. The offsets are global too and would shift the
    // next test's printed pages.
    ~ZelOutTest() override
    {
        PrintOffsetX = 0;
        PrintOffsetY = 0;
        OnPrintOffset = nullptr;
        SetPreviewWindowFactory(nullptr);
        SetPreviewReceiver(nullptr);
    }

    // The size check does not stop the test: with more than one job it records a failure and goes
    // on with the last one. Tests that print several documents read the backend's job list
    // directly instead.
    const TFakePrintJob& OnlyJob() const
    {
        EXPECT_EQ(Scope.Backend().Jobs().size(), 1u);
        return *Scope.Backend().Jobs().back();
    }

    TFakePrinterScope Scope{{LetterQueue()}};
    QTemporaryDir Dir;
};

// The codes of a page's records, each body read and checked by the page file's readers.
std::vector<quint16> PageCodes(TZelZelFile& File, int Page)
{
    // Page counts from 1 while Pages() is indexed from 0, and at() throws for a page that does not
    // exist. The stream position is shared with the file's other readers, so it is kept here and
    // put back at the end.
    TZelStream& Stream = *File.Stream();
    const qint64 Kept = Stream.Position();
    Stream.SetPosition(File.Pages().at(std::size_t(Page - 1)).Pos);
    std::vector<quint16> Codes;
    for (;;) {
        const quint16 Code = File.ReadType();
        // The code is stored before the test for the page end, so the result includes zrcPageEnd.
        // For other codes CheckRecord has to consume the body, otherwise the next ReadType would
        // take body bytes for a code.
        Codes.push_back(Code);
        if (Code == zrcPageEnd)
            break;
        File.CheckRecord(Code);
    }
    Stream.SetPosition(Kept);
    return Codes;
}

// A prefix is enough where the rest of the call, such as the details of a font or brush, does not
// matter to the test.
bool HasCallStartingWith(const QStringList& Calls, const QString& Start)
{
    return std::any_of(Calls.begin(), Calls.end(), [&](const QString& C) { return C.startsWith(Start); });
}

// --- destinations and the document's life cycle ---------------------------------------

TEST_F(ZelOutTest, PrinterDocumentIsOneJobWithItsPages)
{
    TZelOutput Output;
    Output.BeginDoc();
    EXPECT_TRUE(Printer().Printing());
    // One different shape on each page shows which page a call landed on. No destination is set,
    // so this also covers the printer as the default, and the missing description gives the
    // default title.
    Output.ZelCanvas().LineTo(10, 20);
    Output.NewPage();
    Output.ZelCanvas().Rectangle(1, 2, 3, 4);
    Output.EndDoc();

    const TFakePrintJob& Job = OnlyJob();
    EXPECT_EQ(Job.Title, QStringLiteral("Untitled Report"));
    EXPECT_TRUE(Job.Ended);
    EXPECT_FALSE(Job.Aborted);
    ASSERT_EQ(Job.Pages.size(), 2u);
    EXPECT_TRUE(Job.Pages[0].Calls.contains(QStringLiteral("LineTo(10, 20)")));
    EXPECT_FALSE(HasCallStartingWith(Job.Pages[0].Calls, QStringLiteral("Rectangle")));
    EXPECT_TRUE(Job.Pages[1].Calls.contains(QStringLiteral("Rectangle(1, 2, 3, 4)")));
    EXPECT_FALSE(Printer().Printing());
    EXPECT_EQ(Output.Handle(), nullptr);
    EXPECT_EQ(Output.LoadPercent(), 100);
    EXPECT_TRUE(Output.ExceptionText().isEmpty());
}

// Covers both directions: the A4 setting goes from the output to the job, while the resolution and
// the unprintable margin come back from the printer. The left margin of 127 tenths of a millimetre
// reads back as 127 / 254 = 0.5 inch.
TEST_F(ZelOutTest, PrinterDestinationAppliesTheSettingsAndTakesTheTitle)
{
    TZelOutput Output;
    Output.SetDescription(QStringLiteral("Invoices"));
    TZelPrinterSetup A4;
    A4.SetPaperSize(DMPAPER_A4);
    Output.SetZelPrinterSetup(A4);
    Output.BeginDoc();
    // The printer's resolution becomes the drawing resolution.
    EXPECT_EQ(Output.PixelsPerInchX(), 300);
    EXPECT_EQ(Output.ZelCanvas().PixelsPerInchY(), 300);
    Output.EndDoc();

    const TFakePrintJob& Job = OnlyJob();
    EXPECT_EQ(Job.Title, QStringLiteral("Invoices"));
    EXPECT_EQ(Job.Pages.at(0).Mode.PaperSize, DMPAPER_A4);
    EXPECT_NEAR(Output.ZelPrinterSetup().LeftPrintArea(), 0.5, 1e-9);
}

TEST_F(ZelOutTest, PageSettingsChangedBetweenPagesReachTheNextPage)
{
    TZelOutput Output;
    Output.BeginDoc();
    // EndPage and StartPage are called separately, instead of NewPage, to leave a gap in which no
    // page is open and the settings can change.
    Output.EndPage();
    TZelPrinterSetup Landscape = Output.ZelPrinterSetup();
    Landscape.SetOrientation(DMORIENT_LANDSCAPE);
    // The changed setup is a local copy that is not handed back to the output, so SetData is the
    // step that makes the new orientation take effect. The first page is already finished and
    // stays portrait.
    Landscape.SetData();
    Output.StartPage();
    Output.EndDoc();

    const TFakePrintJob& Job = OnlyJob();
    ASSERT_EQ(Job.Pages.size(), 2u);
    EXPECT_EQ(Job.Pages[0].Mode.Orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(Job.Pages[1].Mode.Orientation, DMORIENT_LANDSCAPE);
    EXPECT_GT(Job.Pages[1].Geometry.PhysicalWidth, Job.Pages[1].Geometry.PhysicalHeight);
}

TEST_F(ZelOutTest, ZelFileDestinationWritesTheFileAtTheEnd)
{
    const QString Name = Dir.filePath(QStringLiteral("report.zel"));
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.SetFileName(Name);
    Output.SetDescription(QStringLiteral("Orders"));
    // The two resolutions differ so that a mix-up of the axes would show when the file is loaded
    // again.
    Output.SetPixelsPerInchX(120);
    Output.SetPixelsPerInchY(100);
    Output.BeginDoc();
    ASSERT_NE(Output.ZelFile(), nullptr);
    EXPECT_TRUE(Output.ZelFile()->Running());
    EXPECT_EQ(Output.Handle(), nullptr);
    Output.ZelCanvas().Textout(1, 2, QStringLiteral("page 1"));
    // The percentage is set while page 1 is open and is read from the page file after NewPage.
    // EndDoc then raises it to 100 whatever was set before.
    Output.SetLoadPercent(40);
    Output.NewPage();
    EXPECT_EQ(Output.ZelFile()->PercentDone(), 40);
    EXPECT_FALSE(QFile::exists(Name));
    Output.EndDoc();
    EXPECT_TRUE(Output.ExceptionText().isEmpty());
    EXPECT_EQ(Output.ZelFile()->PercentDone(), 100);
    EXPECT_TRUE(Scope.Backend().Jobs().empty());

    TZelZelFile Loaded;
    Loaded.LoadFromFile(Name);
    EXPECT_EQ(Loaded.PageCount(), 2);
    EXPECT_EQ(Loaded.Description(), QStringLiteral("Orders"));
    EXPECT_EQ(Loaded.PixelsPerInchX(), 120);
    EXPECT_EQ(Loaded.PixelsPerInchY(), 100);
    // The printer setup record comes before the page start, so a page carries its own settings.
    EXPECT_EQ(PageCodes(Loaded, 1), (std::vector<quint16>{zrcPrinterSetup, zrcPageStart, zrcTextout, zrcPageEnd}));
}

// A file appears on disk only for zdZelFile with CreateFile on; a preview ignores the file name
// even when CreateFile is set. The name contains both the destination and the flag, so a file left
// by one case cannot satisfy the check of another.
TEST_F(ZelOutTest, PageFileIsWrittenOnlyWhenAskedAndNamed)
{
    struct Case {
        TZelDestination Destination;
        bool CreateFile;
        bool Written;
    };
    for (const Case& C : {Case{zdZelFile, true, true}, Case{zdZelFile, false, false},
                          Case{zdPreview, true, false}}) {
        const QString Name = Dir.filePath(QStringLiteral("case%1%2.zel").arg(C.Destination).arg(C.CreateFile));
        TZelOutput Output;
        Output.SetDestination(C.Destination);
        Output.SetFileName(Name);
        Output.SetCreateFile(C.CreateFile);
        Output.BeginDoc();
        Output.EndDoc();
        EXPECT_EQ(QFile::exists(Name), C.Written) << Name.toStdString();
    }
}

// The folder does not exist, so the write inside EndDoc fails. EndDoc does not throw: callers have
// to look at ExceptionText to learn that the file was not written. The document still counts as
// closed.
TEST_F(ZelOutTest, FailedWriteAtTheEndReachesExceptionText)
{
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.SetFileName(Dir.filePath(QStringLiteral("missing/folder/report.zel")));
    Output.BeginDoc();
    EXPECT_NO_THROW(Output.EndDoc());
    EXPECT_FALSE(Output.ExceptionText().isEmpty());
    EXPECT_FALSE(Output.Running());
}

// As with a failed file write, EndDoc swallows the error and leaves its message in ExceptionText.
// The same output then prints a second document, which shows that neither it nor the printer is
// stuck in the failed one.
TEST_F(ZelOutTest, FailedPrintJobAtTheEndReachesExceptionText)
{
    Scope.Backend().FailEndDoc(QStringLiteral("The queue is paused"));
    TZelOutput Output;
    Output.BeginDoc();
    EXPECT_NO_THROW(Output.EndDoc());
    EXPECT_EQ(Output.ExceptionText(), QStringLiteral("The queue is paused"));
    EXPECT_FALSE(Printer().Printing());
    // The printer is free for the next job.
    Scope.Backend().FailEndDoc(QString());
    Output.BeginDoc();
    Output.EndDoc();
    EXPECT_TRUE(Scope.Backend().Jobs().back()->Ended);
}

// Uses TEST and not the fixture, because the fixture would install the letter queue. Here the
// error does leave BeginDoc, unlike errors in EndDoc, and the document is not left running. That
// matters for the next step, since the destination cannot be changed while a document is open.
TEST(ZelOutNoPrinterTest, PrinterDestinationWithoutPrinterRaises)
{
    TFakePrinterScope NoQueues;
    TZelOutput Output;
    EXPECT_THROW(Output.BeginDoc(), EPrinter);
    EXPECT_FALSE(Output.Running());
    // The other destinations work without a printer.
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    Output.ZelCanvas().LineTo(1, 1);
    Output.EndDoc();
    EXPECT_EQ(Output.ZelFile()->PageCount(), 1);
}

// Stands in for a real preview window and notes the two calls it gets. StartGenerating receives a
// reference to a file the output still owns, so only the address is kept; FinishGenerating
// receives ownership.
class TTestPreviewWindow : public TPreviewWindow {
public:
    void StartGenerating(TZelZelFile& File) override
    {
        Growing = &File;
        Generating = File.Running();
    }
    void FinishGenerating(std::unique_ptr<TZelZelFile> File) override
    {
        // The comparison must come before the move, which leaves File empty.
        Finished = File.get() == Growing;
        Owned = std::move(File);
    }

    TZelZelFile* Growing = nullptr;
    bool Generating = false;
    bool Finished = false;
    std::unique_ptr<TZelZelFile> Owned;
};

// The window is declared outside the inner block, so it outlives the output. After EndDoc the
// output no longer holds the page file, and the records are read from the window's copy of the
// pointer once the output is destroyed.
TEST_F(ZelOutTest, PreviewWindowShowsTheGrowingFileAndKeepsItAfterwards)
{
    TTestPreviewWindow Window;
    SetPreviewWindowFactory([&] { return &Window; });
    {
        TZelOutput Output;
        Output.SetDestination(zdPreview);
        Output.BeginDoc();
        EXPECT_EQ(Output.ZelViewer(), &Window);
        EXPECT_EQ(Window.Growing, Output.ZelFile());
        EXPECT_TRUE(Window.Generating);
        Output.ZelCanvas().Ellipse(0, 0, 9, 9);
        Output.EndDoc();
        EXPECT_EQ(Output.ZelFile(), nullptr);
    }
    ASSERT_TRUE(Window.Finished);
    EXPECT_FALSE(Window.Owned->Running());
    EXPECT_EQ(PageCodes(*Window.Owned, 1),
              (std::vector<quint16>{zrcPrinterSetup, zrcPageStart, zrcEllipse, zrcPageEnd}));
}

// With no window factory there is no viewer, and EndDoc hands ownership of the finished file to
// the receiver instead.
TEST_F(ZelOutTest, HeadlessPreviewDeliversThePageFile)
{
    std::unique_ptr<TZelZelFile> Delivered;
    SetPreviewReceiver([&](std::unique_ptr<TZelZelFile> File) { Delivered = std::move(File); });
    TZelOutput Output;
    Output.SetDestination(zdPreview);
    Output.BeginDoc();
    EXPECT_EQ(Output.ZelViewer(), nullptr);
    Output.EndDoc();
    ASSERT_NE(Delivered, nullptr);
    EXPECT_EQ(Delivered->PageCount(), 1);
    EXPECT_EQ(Output.ZelFile(), nullptr);
}

// Font changes, text and page changes must all be accepted without a page file or a device behind
// the canvas. The progress still ends at 100.
TEST_F(ZelOutTest, NoWhereDrawsAndRecordsNothing)
{
    TZelOutput Output;
    Output.SetDestination(zdNoWhere);
    Output.BeginDoc();
    EXPECT_EQ(Output.ZelFile(), nullptr);
    Output.ZelCanvas().Font().SetSize(20);
    Output.ZelCanvas().Textout(1, 1, QStringLiteral("x"));
    Output.NewPage();
    Output.EndDoc();
    EXPECT_EQ(Output.ZelFile(), nullptr);
    EXPECT_EQ(Output.LoadPercent(), 100);
    EXPECT_TRUE(Scope.Backend().Jobs().empty());
}

// After the first Abort the document is closed, so a second Abort and a late EndDoc do nothing.
// This lets cleanup code call them without asking first. Drawing is stricter and raises.
TEST_F(ZelOutTest, AbortAbortsThePrintJobOnce)
{
    TZelOutput Output;
    Output.BeginDoc();
    Output.ZelCanvas().LineTo(5, 5);
    Output.Abort();
    EXPECT_FALSE(Printer().Printing());
    EXPECT_NO_THROW(Output.Abort());
    EXPECT_NO_THROW(Output.EndDoc());
    const TFakePrintJob& Job = OnlyJob();
    EXPECT_TRUE(Job.Aborted);
    EXPECT_FALSE(Job.Ended);
    EXPECT_THROW(Output.ZelCanvas().LineTo(6, 6), EInvalidOperation);
}

// Abort on a page file keeps what was recorded: the open page is closed and the file is written.
// The test then deletes the file and repeats the closing calls, so a second write would show as
// the file coming back, and a second page end as a larger stream.
TEST_F(ZelOutTest, AbortCompletesThePageFileOnce)
{
    const QString Name = Dir.filePath(QStringLiteral("partial.zel"));
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.SetFileName(Name);
    Output.BeginDoc();
    Output.ZelCanvas().MoveTo(1, 1);
    Output.NewPage();
    Output.Abort();
    ASSERT_TRUE(QFile::exists(Name));
    const qint64 Size = Output.ZelFile()->Stream()->Size();
    QFile::remove(Name);
    Output.Abort();
    Output.EndDoc();
    // Neither wrote the file again nor added a page end to the finished page file.
    EXPECT_FALSE(QFile::exists(Name));
    EXPECT_EQ(Output.ZelFile()->Stream()->Size(), Size);
    EXPECT_NO_THROW(Output.ZelFile()->CheckPage(2));
}

// Drawing and NewPage need an open document, while BeginDoc and SetDestination need a closed one.
TEST_F(ZelOutTest, DocumentStepsOutsideADocumentAreRefused)
{
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    EXPECT_THROW(Output.ZelCanvas().Rectangle(0, 0, 1, 1), EInvalidOperation);
    EXPECT_THROW(Output.NewPage(), EInvalidOperation);
    // Font changes before the document are kept and applied to nothing.
    EXPECT_NO_THROW(Output.ZelCanvas().Font().SetSize(14));
    Output.BeginDoc();
    EXPECT_THROW(Output.BeginDoc(), EInvalidOperation);
    EXPECT_THROW(Output.SetDestination(zdPrinter), EInvalidOperation);
    Output.EndDoc();
    // The output runs another document afterwards.
    Output.BeginDoc();
    Output.EndDoc();
    // One page and not two: the second document starts its own page count and does not add to the
    // first document's pages.
    EXPECT_EQ(Output.ZelFile()->PageCount(), 1);
}

// Destruction differs from Abort for page files: Abort writes the partial file, the destructor
// writes nothing. For the printer both end in an aborted job.
TEST_F(ZelOutTest, DestroyingAnOpenDocumentAbandonsIt)
{
    const QString Name = Dir.filePath(QStringLiteral("abandoned.zel"));
    {
        TZelOutput Printing;
        Printing.BeginDoc();
    }
    EXPECT_TRUE(OnlyJob().Aborted);
    EXPECT_FALSE(Printer().Printing());
    {
        TZelOutput Recording;
        Recording.SetDestination(zdZelFile);
        Recording.SetFileName(Name);
        Recording.BeginDoc();
    }
    EXPECT_FALSE(QFile::exists(Name));
}

// --- canvas operations on both destinations -----------------------------------------------

struct CanvasCase {
    const char* Name;
    // Called three times per row, each time with the canvas of a new output, so it must set up all
    // the state it needs, such as the brush.
    std::function<void(TZelCanvas&)> Draw;
    quint16 Code;          // the record a page file receives
    const char* Printed;   // the start of a call the printer's device context receives
};

// There is no terminating null, so the count passed with it decides the length: PTextOut with 2
// prints "ab".
const QChar Chars[] = {u'a', u'b', u'c'};

// The bar code rows show the first bar drawn. 3 of 9 starts at (4, 5) with a bar 1 wide and 10
// high, giving [4, 5, 5, 15]. The 2 of 5 row is turned: its bar is 20 wide and 2 high, giving [4,
// 5, 24, 7]. The QR code opens with the seven dark modules of its corner pattern, each 2 pixels,
// so the run ends at 4 + 14 = 18. RGB(1, 2, 3) prints as #030201 because a Windows colour value
// holds blue in the high byte.
const CanvasCase CanvasCases[] = {
    {"SetTextAlign", [](TZelCanvas& C) { C.SetTextAlign(TA_RIGHT); }, zrcSetTextAlign, "SetTextAlign(2)"},
    {"Textout", [](TZelCanvas& C) { C.Textout(10, 20, QStringLiteral("Hi")); }, zrcTextout,
     "TextOut(10, 20, \"Hi\")"},
    {"MoveTo", [](TZelCanvas& C) { C.MoveTo(1, 2); }, zrcMoveTo, "MoveToEx(1, 2)"},
    {"LineTo", [](TZelCanvas& C) { C.LineTo(3, 4); }, zrcLineTo, "LineTo(3, 4)"},
    {"PTextOut", [](TZelCanvas& C) { C.PTextOut(5, 6, Chars, 2); }, zrcPTextout, "TextOut(5, 6, \"ab\")"},
    {"ExtTextout", [](TZelCanvas& C) { C.ExtTextout(7, 8, ETO_CLIPPED, TRect{0, 0, 50, 10}, Chars, 3); },
     zrcExtTextout, "ExtTextOut(7, 8, 4, [0, 0, 50, 10], \"abc\")"},
    {"TextRect clear", [](TZelCanvas& C) { C.TextRect(TRect{0, 0, 40, 12}, 1, 2, QStringLiteral("T")); },
     zrcTextRect, "ExtTextOut(1, 2, 4, [0, 0, 40, 12], \"T\")"},
    {"TextRect opaque",
     [](TZelCanvas& C) {
         // A solid brush makes the text background opaque, so the flags become 6, ETO_CLIPPED (4)
         // plus ETO_OPAQUE (2). The row before leaves the brush alone and gets 4.
         C.Brush().SetStyle(bsSolid);
         C.TextRect(TRect{0, 0, 40, 12}, 1, 2, QStringLiteral("T"));
     },
     zrcTextRect, "ExtTextOut(1, 2, 6, [0, 0, 40, 12], \"T\")"},
    {"FillRect", [](TZelCanvas& C) { C.FillRect(TRect{0, 0, 5, 5}); }, zrcFillRect, "FillRect([0, 0, 5, 5], Brush("},
    {"Rectangle", [](TZelCanvas& C) { C.Rectangle(1, 2, 3, 4); }, zrcRectangle, "Rectangle(1, 2, 3, 4)"},
    {"RoundRect", [](TZelCanvas& C) { C.RoundRect(1, 2, 30, 40, 5, 6); }, zrcRoundRect,
     "RoundRect(1, 2, 30, 40, 5, 6)"},
    {"Ellipse", [](TZelCanvas& C) { C.Ellipse(1, 2, 3, 4); }, zrcEllipse, "Ellipse(1, 2, 3, 4)"},
    {"ShadeRect", [](TZelCanvas& C) { C.ShadeRect(TRect{0, 0, 8, 8}, spMedium); }, zrcShadeRect,
     "FillRect([0, 0, 8, 8], Brush(3, "},
    {"SetBkColor", [](TZelCanvas& C) { C.SetBkColor(RGB(1, 2, 3)); }, zrcSetBkColor, "SetBkColor(#030201)"},
    {"TextJustify",
     [](TZelCanvas& C) {
         C.TextJustify(TRect{0, 0, 200, 20}, 0, 0, QStringLiteral("a b"), false, TRect{0, 0, 200, 20});
     },
     zrcTextJustify, "TextOut(0, 0, \"b\")"},
    {"DrawCheckBox", [](TZelCanvas& C) { C.DrawCheckBox(TRect{0, 0, 20, 20}, zcsCross, clRed, 1); },
     zrcDrawCheckBox, "LineTo(19, 19)"},
    {"Arc", [](TZelCanvas& C) { C.Arc(0, 0, 10, 10, 0, 5, 10, 5); }, zrcDrawShapeType, "Arc(0, 0, 10, 10, 0, 5, 10, 5)"},
    {"Chord", [](TZelCanvas& C) { C.Chord(0, 0, 10, 10, 0, 5, 10, 5); }, zrcDrawShapeType, "Chord(0, 0, 10, 10"},
    {"Pie", [](TZelCanvas& C) { C.Pie(0, 0, 10, 10, 0, 5, 10, 5); }, zrcDrawShapeType, "Pie(0, 0, 10, 10"},
    {"Polygon", [](TZelCanvas& C) { C.Polygon({{0, 0}, {5, 0}, {0, 5}}); }, zrcPolyDrawType,
     "Polygon({(0, 0), (5, 0), (0, 5)})"},
    {"Polyline", [](TZelCanvas& C) { C.Polyline({{0, 0}, {5, 5}}); }, zrcPolyDrawType, "Polyline({(0, 0), (5, 5)})"},
    {"SetFontAngle", [](TZelCanvas& C) { C.SetFontAngle(90); }, zrcSelectObject, "SelectObject(Font(-"},
    {"Print3of9Barcode", [](TZelCanvas& C) { C.Print3of9Barcode(4, 5, 0, 10, 1, 3, false, false, "A"); },
     zrc3of9Barcode, "FillRect([4, 5, 5, 15], Brush("},
    {"Print2of5Barcode", [](TZelCanvas& C) { C.Print2of5Barcode(4, 5, 20, 0, 2, 5, false, true, "12"); },
     zrc2of5Barcode, "FillRect([4, 5, 24, 7], Brush("},
    {"PrintSymbol", [](TZelCanvas& C) { C.PrintSymbol(4, 5, 0, 0, 2, false, false, zsyQrCode, "Q"); }, zrcSymbol,
     "FillRect([4, 5, 18, 7], Brush("},
};

// Runs each row against a page file, the printer and nowhere. The printed jobs pile up in the
// backend, one per row, so the latest is taken with back().
TEST_F(ZelOutTest, EveryCanvasOperationIsRecordedAndPrinted)
{
    for (const CanvasCase& Case : CanvasCases) {
        SCOPED_TRACE(Case.Name);
        TZelOutput Recording;
        Recording.SetDestination(zdZelFile);
        Recording.BeginDoc();
        Case.Draw(Recording.ZelCanvas());
        Recording.EndDoc();
        std::vector<quint16> Codes = PageCodes(*Recording.ZelFile(), 1);
        // The opaque text changes the brush first, which records a selection.
        if (Case.Code != zrcSelectObject)
            std::erase(Codes, quint16(zrcSelectObject));
        // Compares the whole page, so an operation that wrote two records, or none, would fail.
        // The SetFontAngle row expects a selection as its own record, which is why selections are
        // not removed there.
        EXPECT_EQ(Codes, (std::vector<quint16>{zrcPrinterSetup, zrcPageStart, Case.Code, zrcPageEnd}));

        TZelOutput Printing;
        Printing.BeginDoc();
        Case.Draw(Printing.ZelCanvas());
        Printing.EndDoc();
        const QStringList& Calls = Scope.Backend().Jobs().back()->Pages.at(0).Calls;
        EXPECT_TRUE(HasCallStartingWith(Calls, QString::fromLatin1(Case.Printed))) << Calls.join('\n').toStdString();

        TZelOutput Nowhere;
        Nowhere.SetDestination(zdNoWhere);
        Nowhere.BeginDoc();
        EXPECT_NO_THROW(Case.Draw(Nowhere.ZelCanvas()));
        Nowhere.EndDoc();
    }
}

// The page file keeps the call as it was made, while the printer path drops it before it reaches
// the device context. Code that counts records must therefore expect text records with nothing in
// them.
TEST_F(ZelOutTest, EmptyTextIsRecordedButNotPrinted)
{
    TZelOutput Recording;
    Recording.SetDestination(zdZelFile);
    Recording.BeginDoc();
    Recording.ZelCanvas().Textout(3, 4, QString());
    Recording.EndDoc();
    TZelZelFile& File = *Recording.ZelFile();
    EXPECT_EQ(PageCodes(File, 1), (std::vector<quint16>{zrcPrinterSetup, zrcPageStart, zrcTextout, zrcPageEnd}));

    TZelOutput Printing;
    Printing.BeginDoc();
    Printing.ZelCanvas().Textout(3, 4, QString());
    Printing.EndDoc();
    EXPECT_FALSE(HasCallStartingWith(OnlyJob().Pages.at(0).Calls, QStringLiteral("TextOut")));
}

// The count is checked before anything is recorded: the page holds no trace of the refused call,
// and the document can still be finished normally.
TEST_F(ZelOutTest, ANegativeCharacterCountIsRefused)
{
    TZelOutput Recording;
    Recording.SetDestination(zdZelFile);
    Recording.BeginDoc();
    const QChar Chars[] = {u'a', u'b'};
    EXPECT_THROW(Recording.ZelCanvas().PTextOut(1, 2, Chars, -1), ERangeError);
    Recording.EndDoc();
    EXPECT_EQ(PageCodes(*Recording.ZelFile(), 1), (std::vector<quint16>{zrcPrinterSetup, zrcPageStart, zrcPageEnd}));
}

// --- font, pen and brush ---------------------------------------------------------------

TEST_F(ZelOutTest, FontChangesAreRecordedWithTheirPointSize)
{
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    TZelCanvas& Canvas = Output.ZelCanvas();
    // The properties are set on a separate font and handed over in one step, so a single object is
    // recorded. Changing them one at a time on the canvas font would notify the canvas at each
    // change.
    TFont Font;
    Font.SetName(QStringLiteral("Liberation Serif"));
    Font.SetSize(12);
    Font.SetStyle({fsBold});
    Canvas.SetFont(Font);
    Output.EndDoc();

    TZelZelFile& File = *Output.ZelFile();
    ASSERT_EQ(File.Objects().size(), 1u);
    const TZelLogFont& Recorded = File.Objects()[0].LogFont;
    EXPECT_EQ(Recorded.FaceName(), QStringLiteral("Liberation Serif"));
    EXPECT_EQ(Recorded.Size, 12);
    EXPECT_EQ(Recorded.Weight, FW_BOLD);
    EXPECT_EQ(File.CurrFont(), 0);
    // The canvas resolution decides the height of the logical font.
    EXPECT_EQ(Canvas.LogFont().lfHeight, -MulDiv(12, Canvas.PixelsPerInchY(), 72));
}

// Escapement is in tenths of a degree, so 90 becomes 900. Comparing the whole structure shows that
// no other field changes, lfOrientation included. The italic style and the angle are recorded as
// two objects, and the second still carries the italic.
TEST_F(ZelOutTest, SetFontAngleTurnsOnlyTheBaseline)
{
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    TZelCanvas& Canvas = Output.ZelCanvas();
    Canvas.Font().SetStyle({fsItalic});
    const LOGFONTW Before = Canvas.LogFont();
    Canvas.SetFontAngle(90);
    LOGFONTW Expected = Before;
    Expected.lfEscapement = 900;
    EXPECT_EQ(Canvas.LogFont(), Expected);
    Output.EndDoc();
    const auto& Objects = Output.ZelFile()->Objects();
    ASSERT_EQ(Objects.size(), 2u);
    EXPECT_EQ(Objects[1].LogFont.Escapement, 900);
    EXPECT_EQ(Objects[1].LogFont.Italic, 1);
}

// The canvas keeps its last conversion of the point size to a height: each of its
// inputs must still count, also the font's resolution, which notifies nobody.
TEST_F(ZelOutTest, LogFontHeightFollowsTheSizeAndBothResolutions)
{
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    TZelCanvas& Canvas = Output.ZelCanvas();
    const int Ppi = Canvas.PixelsPerInchY();
    Canvas.Font().SetSize(10);
    // MulDiv rounds to the nearest integer: at 300 pixels per inch, 10 points would be 41.67 and
    // give a height of -42.
    EXPECT_EQ(Canvas.LogFont().lfHeight, -MulDiv(10, Ppi, 72));
    Canvas.SetFontAngle(0);
    EXPECT_EQ(Canvas.LogFont().lfHeight, -MulDiv(10, Ppi, 72));
    Canvas.Font().SetSize(14);
    EXPECT_EQ(Canvas.LogFont().lfHeight, -MulDiv(14, Ppi, 72));
    Canvas.Font().SetPixelsPerInch(Canvas.Font().PixelsPerInch() * 3);
    const int Size = Canvas.Font().Size();
    // If the size were still 14, the height kept from the previous step would pass the check below
    // and prove nothing.
    ASSERT_NE(Size, 14);
    Canvas.SetFontAngle(0);
    EXPECT_EQ(Canvas.LogFont().lfHeight, -MulDiv(Size, Ppi, 72));
    Output.EndDoc();

    // The resolution changes between two documents of the same output. The canvas reference stays
    // in use across both, so a height kept from the first document must not survive into the
    // second.
    Output.SetPixelsPerInchY(Ppi * 2);
    Output.BeginDoc();
    Canvas.SetFont(Canvas.Font());
    Canvas.SetFontAngle(0);
    EXPECT_EQ(Canvas.LogFont().lfHeight, -MulDiv(Canvas.Font().Size(), Ppi * 2, 72));
    Output.EndDoc();
}

// SetLogPen and SetLogBrush change the canvas state only, while SetPen and SetBrush also add an
// object to the page file. The two objects found at the end come from the latter, in the order of
// the calls.
TEST_F(ZelOutTest, LogPenAndLogBrushRecordNothing)
{
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    TZelCanvas& Canvas = Output.ZelCanvas();
    Canvas.SetLogPen(LOGPEN{PS_DASH, {3, 0}, RGB(255, 0, 0)});
    Canvas.SetLogBrush(LOGBRUSH{BS_SOLID, RGB(0, 0, 255), 0});
    EXPECT_EQ(Canvas.LogPen().lopnStyle, unsigned(PS_DASH));
    EXPECT_EQ(Output.ZelFile()->Objects().size(), 0u);
    TPen Red;
    Red.SetColor(clRed);
    Canvas.SetPen(Red);
    TBrush Blue;
    Blue.SetColor(clBlue);
    Canvas.SetBrush(Blue);
    Output.EndDoc();
    const auto& Objects = Output.ZelFile()->Objects();
    ASSERT_EQ(Objects.size(), 2u);
    EXPECT_EQ(Objects[0].ObjectType, zotPen);
    EXPECT_EQ(Objects[0].LogPen.Color, clRed);
    EXPECT_EQ(Objects[1].ObjectType, zotBrush);
    EXPECT_EQ(Objects[1].LogBrush.Color, clBlue);
    EXPECT_EQ(Objects[1].LogBrush.Style, bsSolid);
}

TEST_F(ZelOutTest, SetHandleResetsToStockObjectsWithoutRecording)
{
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    TZelCanvas& Canvas = Output.ZelCanvas();
    Canvas.Font().SetSize(30);
    Canvas.Pen().SetWidth(4);
    Canvas.Brush().SetStyle(bsCross);
    // Counted after the font, pen and brush changes, which may record objects of their own, so
    // that the later comparison covers SetHandle alone.
    const std::size_t Recorded = Output.ZelFile()->Objects().size();
    Canvas.SetHandle(nullptr);

    LOGFONTW System;
    GetObject(GetStockObject(SYSTEM_FONT), System);
    EXPECT_EQ(Canvas.Font().Name(), FaceName(System));
    // The stock font may report a positive height, meaning cell height. The canvas turns it
    // negative, and the point size comes out positive.
    EXPECT_EQ(Canvas.Font().Height(), -std::abs(System.lfHeight));
    EXPECT_GT(Canvas.Font().Size(), 0);
    EXPECT_TRUE(Canvas.Font().Style().Contains(fsBold));
    EXPECT_EQ(Canvas.Pen().Color(), clBlack);
    EXPECT_EQ(Canvas.Pen().Width(), 1);
    EXPECT_EQ(Canvas.Brush().Style(), bsClear);
    EXPECT_EQ(Output.ZelFile()->Objects().size(), Recorded);
    Output.EndDoc();
}

// Colours print as blue, green, red, so clRed appears as #0000FF and clBlue as #FF0000. A solid
// brush also sets the background colour and the opaque background mode, which affect text drawn
// later.
TEST_F(ZelOutTest, PrinterGetsFontPenAndBrushSelected)
{
    TZelOutput Output;
    Output.BeginDoc();
    TZelCanvas& Canvas = Output.ZelCanvas();
    Canvas.Font().SetColor(clRed);
    Canvas.Pen().SetColor(clBlue);
    Canvas.Brush().SetStyle(bsSolid);
    Canvas.Brush().SetColor(clLime);
    Output.NewPage();
    Output.EndDoc();

    const auto& Pages = OnlyJob().Pages;
    const QStringList& First = Pages.at(0).Calls;
    EXPECT_TRUE(First.contains(QStringLiteral("SetTextColor(#0000FF)")));
    EXPECT_TRUE(HasCallStartingWith(First, QStringLiteral("SelectObject(Pen(0, 1, #FF0000)")));
    EXPECT_TRUE(HasCallStartingWith(First, QStringLiteral("SelectObject(Brush(0, #00FF00")));
    EXPECT_TRUE(First.contains(QStringLiteral("SetBkColor(#00FF00)")));
    EXPECT_TRUE(First.contains(QStringLiteral("SetBkMode(%1)").arg(OPAQUE)));
    // A new page selects the current font again.
    EXPECT_TRUE(HasCallStartingWith(Pages.at(1).Calls, QStringLiteral("SelectObject(Font(")));
}

// --- print offsets ------------------------------------------------------------------------

TEST_F(ZelOutTest, PrintOffsetAndMarginsPlaceTheSheetCorner)
{
    int Calls = 0;
    // The handler runs as each page starts and may change the offsets for that page: the vertical
    // offset is 150 on page 1 and 300 on page 2. The origins are therefore (150, -150) and (150,
    // 0). A negative origin is valid and moves the drawing up into the unprintable margin.
    OnPrintOffset = [&] {
        ++Calls;
        PrintOffsetX = 300; // one inch
        PrintOffsetY = 150 * Calls;
    };
    TZelOutput Output;
    Output.BeginDoc();
    TDeviceContext& DC = *Output.Handle();
    EXPECT_EQ(DC.GetMapMode(), MM_ANISOTROPIC);
    // 300 dpi: the offset of one inch less the unprintable margins of 150 and 300.
    EXPECT_EQ(DC.GetViewportOrg(), (TPoint{300 - 150, 150 - 300}));
    Output.NewPage();
    EXPECT_EQ(DC.GetViewportOrg(), (TPoint{300 - 150, 300 - 300}));
    Output.EndDoc();
    EXPECT_EQ(Calls, 2);
}

// The handler runs inside BeginDoc once the job is already open. The exception reaches the caller,
// but the job has to be aborted first, or the printer would stay busy.
TEST_F(ZelOutTest, RaisingPrintOffsetHandlerLeavesNoJob)
{
    OnPrintOffset = [] { throw EAbort(); };
    TZelOutput Output;
    EXPECT_THROW(Output.BeginDoc(), EAbort);
    EXPECT_FALSE(Output.Running());
    EXPECT_FALSE(Printer().Printing());
    EXPECT_TRUE(OnlyJob().Aborted);
}

// Offsets belong to the printed sheet, so recorded coordinates stay as drawn: MoveTo(7, 8) must
// not become 307.
TEST_F(ZelOutTest, PrintOffsetsDoNotShiftPageFiles)
{
    PrintOffsetX = 300;
    TZelOutput Output;
    Output.SetDestination(zdZelFile);
    Output.BeginDoc();
    Output.ZelCanvas().MoveTo(7, 8);
    Output.EndDoc();
    TZelZelFile& File = *Output.ZelFile();
    File.Stream()->SetPosition(File.Pages()[0].Pos);
    ASSERT_EQ(File.ReadType(), zrcPrinterSetup);
    // Skips the body of the setup record. The page start needs no such step, since the next code
    // follows it directly.
    File.CheckRecord(zrcPrinterSetup);
    ASSERT_EQ(File.ReadType(), zrcPageStart);
    ASSERT_EQ(File.ReadType(), zrcMoveTo);
    EXPECT_EQ(File.ReadSmallInt(), 7);
    EXPECT_EQ(File.ReadSmallInt(), 8);
}

} // namespace
} // namespace kiv
