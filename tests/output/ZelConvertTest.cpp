/*
 * Converts recorded pages to PDF and PNG and checks the results from outside: the PDF with the
 * command line tools pdfinfo and pdftotext, the PNG by reading pixels back. RecordPages builds the
 * input, with texts that name their page and line so that order and completeness can be read from
 * the output. The PDF test runs for a short and a long document, as the two are written
 * differently. Failed conversions are also checked for files left in the temporary directory, and
 * the last test covers how the sheet size is chosen.
 */
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/rtl/Exceptions.h"

#include "ZelFileFixtures.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiv {
namespace {

using testing::SampleFont;

constexpr int Portrait = 1;
constexpr int Landscape = 2;

// Letter pages at 96 pixels per inch, turned as Orientations says, each with three
// lines of text and a black box at (96, 96)-(192, 192).
void RecordPages(TZelZelFile& File, const std::vector<int>& Orientations)
{
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    for (std::size_t I = 0; I < Orientations.size(); ++I) {
        // The settings are changed before BeginDoc or NewPage because the page that is started
        // takes them over.
        TZelPrinterSetup& Settings = File.ZelPrinterSetup();
        const bool Turned = Orientations[I] == Landscape;
        Settings.SetPaperSize(1);
        Settings.SetOrientation(Orientations[I]);
        // Width and length are given as the turned sheet has them, so landscape swaps 8.5 by 11
        // inches itself.
        Settings.SetWidth(Turned ? 11 : 8.5);
        Settings.SetLength(Turned ? 8.5 : 11);
        if (I == 0)
            File.BeginDoc();
        else
            File.NewPage();
        File.SetLogFont(SampleFont(QStringLiteral("Liberation Sans")));
        File.SetBrush(TZelLogBrush{clBlack, bsSolid});
        File.FillRect({96, 96, 192, 192});
        // The lines lie at y 130, 160 and 190. Their texts have no spaces, so pdftotext returns
        // each as one word that can be searched for.
        for (int Line = 1; Line <= 3; ++Line)
            File.Textout(200, 100 + 30 * Line, QStringLiteral("Page%1Line%2").arg(I + 1).arg(Line));
    }
    File.EndDoc();
}

// The tool's output; the tool must neither fail nor complain about the file.
QString RunTool(const QString& Program, const QStringList& Arguments)
{
    QProcess P;
    P.start(Program, Arguments);
    // These checks do not stop the test, so a tool that is not installed shows up here and again
    // in the checks on its empty output.
    EXPECT_TRUE(P.waitForFinished(30000)) << Program.toStdString();
    EXPECT_EQ(P.exitCode(), 0);
    EXPECT_EQ(P.readAllStandardError(), QByteArray()) << Program.toStdString();
    return QString::fromUtf8(P.readAllStandardOutput());
}

// Short documents are written by one PDF writer; long ones in parts on several
// threads, joined into one file, which must read the same.
class PdfConversion : public ::testing::TestWithParam<int> {};

TEST_P(PdfConversion, HasEveryPageOnItsSheetWithSelectableTextInOrder)
{
    const int Pages = GetParam();
    QTemporaryDir Dir;
    TZelZelFile File;
    std::vector<int> Orientations;
    // Even pages and multiples of 7 are landscape, so pages 6, 7 and 8 are turned in a row and a
    // plain alternation would not pass.
    for (int Page = 1; Page <= Pages; ++Page)
        Orientations.push_back(Page % 2 == 0 || Page % 7 == 0 ? Landscape : Portrait);
    RecordPages(File, Orientations);
    const QString Pdf = Dir.filePath(QStringLiteral("report.pdf"));
    ZelConvertToPdf(File, Pdf, 1, Pages);

    const QString Info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                                         QString::number(Pages), Pdf});
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(Pages)))) << Info.toStdString();
    for (int Page = 1; Page <= Pages; ++Page) {
        // PDF sizes are in points, 72 to the inch: 8.5 * 72 = 612 and 11 * 72 = 792.
        const QString Size = Orientations[std::size_t(Page - 1)] == Landscape ? QStringLiteral("792 x 612") : QStringLiteral("612 x 792");
        EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+%2 pts").arg(Page).arg(Size))))
            << "page " << Page;
    }

    const QString Text = RunTool(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")});
    qsizetype At = 0;
    for (int Page = 1; Page <= Pages; ++Page) {
        for (int Line = 1; Line <= 3; ++Line) {
            const QString Expected = QStringLiteral("Page%1Line%2").arg(Page).arg(Line);
            // Searching on from the last hit enforces the order. A missing text gives -1 and fails
            // the check, and the maximum below then keeps the search position where it was, so the
            // following texts are still looked for properly.
            const qsizetype Found = Text.indexOf(Expected, At);
            EXPECT_GE(Found, At) << Expected.toStdString() << " in\n" << Text.toStdString();
            At = std::max(At, Found);
        }
    }
    // Only what was asked for is written, and nothing is left beside the file.
    ZelConvertToPdf(File, Pdf, 2, Pages - 1);
    // Leaving out the first and last page gives 1 page for a document of 3 and 88 for one of 90.
    // The earlier report.pdf is replaced.
    EXPECT_TRUE(RunTool(QStringLiteral("pdfinfo"), {Pdf}).contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(Pages - 2))));
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")}).contains(QStringLiteral("Page2Line1")));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});

    // A broken record on a late page fails the whole conversion, wherever it is
    // drawn, and writes nothing.
    QByteArray Saved = testing::SaveBytes(File);
    const QString Broken = QStringLiteral("Page%1Line2").arg(Pages - 1);
    // The saved file holds the text as UTF-16, two bytes per character, so the raw bytes of the
    // string can be searched for.
    const qsizetype Record = Saved.indexOf(QByteArray(reinterpret_cast<const char*>(Broken.utf16()), Broken.size() * 2));
    // Covers a text that was not found, which gives -1, and makes sure that there are four bytes
    // in front of it to patch.
    ASSERT_GT(Record, 4);
    // Puts 2147483632 into the four bytes before the text, on page 2 of 3 or page 89 of 90, which
    // makes reading that record fail.
    testing::PatchLongInt(Saved, int(Record - 4), 0x7FFFFFF0);
    TZelZelFile Damaged;
    testing::LoadBytes(Damaged, Saved);
    const QString Other = Dir.filePath(QStringLiteral("damaged.pdf"));
    EXPECT_THROW(ZelConvertToPdf(Damaged, Other, 1, Pages), EReadError);
    EXPECT_THROW(ZelConvertToPdf(File, Dir.filePath(QStringLiteral("missing/x.pdf")), 1, Pages), EFCreateError);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.pdf")});
}

INSTANTIATE_TEST_SUITE_P(Pages, PdfConversion, ::testing::Values(3, 90));

TEST(ZelConvert, PngFilesHoldEachPageAtTheResolutionAsked)
{
    QTemporaryDir Dir;
    TZelZelFile File;
    RecordPages(File, {Portrait, Landscape});
    // A viewer's zoom does not change what is converted.
    File.SetHorzScale(50);
    File.SetVertScale(50);
    // The page number goes between the name and the extension, so page.png becomes page-1.png and
    // page-2.png.
    const QStringList Written = ZelConvertToPng(File, Dir.filePath(QStringLiteral("page.png")), 192, 1, 2);
    ASSERT_EQ(Written, (QStringList{Dir.filePath(QStringLiteral("page-1.png")), Dir.filePath(QStringLiteral("page-2.png"))}));
    const QImage First(Written[0]);
    const QImage Second(Written[1]);
    // Letter at 192 pixels per inch: 8.5 * 192 = 1632 and 11 * 192 = 2112. The zoom of 50 would
    // have halved both.
    EXPECT_EQ(First.size(), QSize(1632, 2112));
    EXPECT_EQ(Second.size(), QSize(2112, 1632));
    // The box of 96 page-file pixels is 192 image pixels, right and bottom excluded.
    EXPECT_EQ(First.pixelColor(192, 192), QColor(Qt::black));
    EXPECT_EQ(First.pixelColor(383, 383), QColor(Qt::black));
    EXPECT_EQ(First.pixelColor(384, 384), QColor(Qt::white));
    EXPECT_EQ(First.pixelColor(191, 191), QColor(Qt::white));
    EXPECT_EQ(File.HorzScale(), 50);
}

TEST(ZelConvert, BadRequestsRaiseAndWriteNothing)
{
    QTemporaryDir Dir;
    TZelZelFile File;
    RecordPages(File, {Portrait});
    const QString Pdf = Dir.filePath(QStringLiteral("x.pdf"));
    // The file has one page and pages count from 1, so both 2 as the last page and 0 as the first
    // are out of range; so is a resolution of 0.
    EXPECT_THROW(ZelConvertToPdf(File, Pdf, 1, 2), ERangeError);
    EXPECT_THROW(ZelConvertToPdf(File, Pdf, 0, 1), ERangeError);
    EXPECT_THROW(ZelPageToImage(File, 1, 0), ERangeError);
    EXPECT_THROW(ZelConvertToPdf(File, Dir.filePath(QStringLiteral("missing/x.pdf")), 1, 1), EFCreateError);
    EXPECT_THROW(ZelSavePageImage(File, 1, 96, Dir.filePath(QStringLiteral("missing/x.png"))), EFCreateError);
    // Directories are listed as well, so a conversion that created the folder "missing" would also
    // fail.
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot).isEmpty());
}

TEST(ZelConvert, SheetComesFromTheSizeElseThePaperNumber)
{
    TZelPrinterSetup Settings;
    Settings.SetWidth(11.69);
    Settings.SetLength(8.27);
    EXPECT_EQ(ZelPageSheet(Settings), QSizeF(11.69, 8.27));
    // A width of 0 is enough to turn to the paper number, although the length still holds 8.27.
    Settings.SetWidth(0);
    Settings.SetPaperSize(9); // A4
    Settings.SetOrientation(Landscape);
    const QSizeF A4 = ZelPageSheet(Settings);
    // A4 is 210 by 297 mm; landscape swaps the sides, and 25.4 mm make an inch. The division is
    // not exact, hence the tolerance.
    EXPECT_NEAR(A4.width(), 297 / 25.4, 1e-6);
    EXPECT_NEAR(A4.height(), 210 / 25.4, 1e-6);
    Settings.SetPaperSize(9999);
    // An unknown paper number falls back to Letter, still turned to landscape.
    EXPECT_EQ(ZelPageSheet(Settings), QSizeF(11, 8.5));
}

} // namespace
} // namespace kiv
