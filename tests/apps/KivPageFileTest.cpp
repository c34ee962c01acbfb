// kiv info and kiv convert on a page file recorded here, checked with the PDF tools.

#include "KivProcess.h"
#include "RecordedPageFile.h"

#include "output/ZelFile.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiv::testing {
namespace {

// Letter portrait, A4 landscape and A4 portrait, at 96 pixels per inch.
const std::vector<TSheet> Sheets = {{1, false, 8.5, 11}, {9, true, 11.69, 8.27}, {9, false, 8.27, 11.69}};

class KivPageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(RecordPageFile(Path("doc.zel"), Sheets));
    }

    QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files, QDir::Name); }

    QTemporaryDir Dir;
};

TEST_F(KivPageFile, InfoAgreesWithPdfinfoOnPagesSizesAndOrientation)
{
    const TProcessResult Json = RunKiv({"info", Path("doc.zel"), "--json"});
    ASSERT_EQ(Json.ExitCode, 0) << Json.Err.toStdString();
    const QJsonObject Info = QJsonDocument::fromJson(Json.Out.toUtf8()).object();
    EXPECT_EQ(Info["version"].toDouble(), 5.0);
    EXPECT_EQ(Info["description"].toString(), "Three sheets");
    EXPECT_EQ(Info["resolution"].toObject()["x"].toInt(), 96);
    const QJsonArray Pages = Info["pageSizes"].toArray();
    ASSERT_EQ(Info["pages"].toInt(), 3);
    ASSERT_EQ(Pages.size(), 3);

    ASSERT_EQ(RunKiv({"convert", Path("doc.zel"), "-o", Path("doc.pdf")}).ExitCode, 0);
    const TPdfInfo Pdf = PdfInfo(Path("doc.pdf"));
    ASSERT_EQ(Pdf.Pages, 3);
    ASSERT_EQ(Pdf.PageSizes.size(), 3u);
    for (int I = 0; I < 3; ++I) {
        const QJsonObject Page = Pages[I].toObject();
        EXPECT_NEAR(Page["width"].toDouble(), Sheets[I].Width, 0.01) << I;
        EXPECT_NEAR(Page["width"].toDouble() * 72, Pdf.PageSizes[I].first, 1.0) << I;
        EXPECT_NEAR(Page["height"].toDouble() * 72, Pdf.PageSizes[I].second, 1.0) << I;
        EXPECT_EQ(Page["orientation"].toString(), Sheets[I].Landscape ? "landscape" : "portrait") << I;
    }
    EXPECT_EQ(Pages[1].toObject()["paper"].toString(), "A4");

    const TProcessResult Text = RunKiv({"info", Path("doc.zel")});
    EXPECT_EQ(Text.ExitCode, 0);
    for (const char* Line : {"version:      5.0\n", "description:  Three sheets\n", "pages:        3\n",
                             "resolution:   96 x 96 pixels per inch\n", "page 2:       11.69 x 8.27 in (A4), landscape\n"})
        EXPECT_TRUE(Text.Out.contains(QLatin1String(Line))) << Line << Text.Out.toStdString();
}

TEST_F(KivPageFile, ConvertWritesTheChosenPagesOnly)
{
    const TProcessResult Pdf = RunKiv({"convert", Path("doc.zel"), "-o", Path("part.pdf"), "--pages", "2-3"});
    ASSERT_EQ(Pdf.ExitCode, 0) << Pdf.Err.toStdString();
    EXPECT_EQ(PdfInfo(Path("part.pdf")).Pages, 2);
    const QString Text = PdfText(Path("part.pdf"));
    EXPECT_FALSE(Text.contains("Sheet1Text"));
    EXPECT_LT(Text.indexOf("Sheet2Text"), Text.indexOf("Sheet3Text"));
    EXPECT_GE(Text.indexOf("Sheet2Text"), 0);

    const TProcessResult Png = RunKiv({"convert", Path("doc.zel"), "-o", Path("img.png"), "--pages=2-", "--dpi", "40"});
    ASSERT_EQ(Png.ExitCode, 0) << Png.Err.toStdString();
    EXPECT_EQ(Png.Out, Path("img-2.png") + "\n" + Path("img-3.png") + "\n");
    const QImage Landscape(Path("img-2.png"));
    EXPECT_EQ(Landscape.size(), QSize(468, 331)); // 11.69 x 8.27 inches at 40 dpi
    EXPECT_FALSE(QFile::exists(Path("img-1.png")));
}

TEST_F(KivPageFile, MisuseAndFailuresExitWithOneLineAndWriteNothing)
{
    QFile Corrupt(Path("corrupt.zel"));
    ASSERT_TRUE(Corrupt.open(QIODevice::WriteOnly));
    Corrupt.write("ZEL not really a page file");
    Corrupt.close();
    const QStringList Before = Files();

    const struct {
        QStringList Args;
        int Exit;
        const char* Says;
    } Cases[] = {
        {{"info", Path("missing.zel")}, 1, "missing.zel"},
        {{"info", Path("corrupt.zel")}, 1, "corrupt.zel"},
        {{"convert", Path("doc.zel"), "-o", Path("out.pdf"), "--pages", "3-5"}, 1, "page file has 3 page"},
        {{"convert", Path("doc.zel"), "-o", Path("no/such/dir/out.pdf")}, 1, "does not exist"},
        {{"convert", Path("doc.zel"), "-o", Path("out.pdf"), "--pages", "x"}, 2, "--pages wants"},
        {{"convert", Path("doc.zel"), "-o", Path("out.txt")}, 2, "use .zel, .pdf, .png or .rtf"},
        {{"convert", Path("doc.zel"), "-o", Path("out.zel")}, 2, "convert writes .pdf or .png"},
        {{"convert", Path("doc.zel")}, 2, "needs -o"},
        {{"convert", Path("doc.zel"), "-o", Path("out.pdf"), "--dpi", "300"}, 2, "--dpi applies to .png"},
        {{"convert", Path("doc.zel"), "-o", Path("out.png"), "--dpi", "0"}, 2, "--dpi wants"},
        {{"info", Path("doc.zel"), "--colour"}, 2, "unknown option '--colour'"},
        {{"info"}, 2, "no page file given"},
        {{"frobnicate"}, 2, "unknown command 'frobnicate'"},
        {{}, 2, "no command given"},
    };
    for (const auto& Case : Cases) {
        const std::string Call = Case.Args.join(' ').toStdString();
        const TProcessResult Result = RunKiv(Case.Args);
        EXPECT_EQ(Result.ExitCode, Case.Exit) << Call;
        EXPECT_TRUE(Result.Err.startsWith("kiv: ")) << Call << ": " << Result.Err.toStdString();
        const QString FirstLine = Result.Err.section('\n', 0, 0);
        EXPECT_TRUE(FirstLine.contains(QLatin1String(Case.Says))) << Call << ": " << Result.Err.toStdString();
        if (Case.Exit == 1) {
            EXPECT_EQ(Result.Err.count('\n'), 1) << Call << ": " << Result.Err.toStdString();
        } else {
            EXPECT_TRUE(Result.Err.contains("usage: kiv run FORM")) << Call;
        }
        EXPECT_TRUE(Result.Out.isEmpty()) << Call;
    }
    EXPECT_EQ(Files(), Before);
}

TEST(KivCommandLine, HelpAndVersionGoToStdout)
{
    const TProcessResult Help = RunKiv({"convert", "--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_TRUE(Help.Out.startsWith("usage: kiv run FORM"));
    const TProcessResult Version = RunKiv({"--version"});
    EXPECT_EQ(Version.ExitCode, 0);
    EXPECT_TRUE(Version.Out.startsWith("kiv ")) << Version.Out.toStdString();
    EXPECT_TRUE(Version.Err.isEmpty());
}

TEST_F(KivPageFile, ProgressIsDrawnOnATerminalOnlyAndClearedAtTheEnd)
{
    const TProcessResult Terminal = RunKivOnTerminal({"convert", Path("doc.zel"), "-o", Path("t.png"), "--dpi", "10"});
    ASSERT_EQ(Terminal.ExitCode, 0) << Terminal.Out.toStdString();
    const qsizetype Bar = Terminal.Out.indexOf("\r\033[Kconverting [");
    const qsizetype Cleared = Terminal.Out.lastIndexOf("\r\033[K");
    const qsizetype Listed = Terminal.Out.indexOf(Path("t-1.png"));
    EXPECT_GE(Bar, 0) << Terminal.Out.toStdString();
    EXPECT_TRUE(Terminal.Out.contains("page 1 of 3"));
    // The bar is gone before the names of the files are listed.
    EXPECT_GT(Cleared, Bar);
    EXPECT_GT(Listed, Cleared);

    const TProcessResult Piped = RunKiv({"convert", Path("doc.zel"), "-o", Path("p.png"), "--dpi", "10"});
    EXPECT_EQ(Piped.ExitCode, 0);
    EXPECT_TRUE(Piped.Err.isEmpty()) << Piped.Err.toStdString();
}

} // namespace
} // namespace kiv::testing
