// kiv info and kiv convert on a page file recorded here, checked with the PDF tools.

#include "KivProcess.h"
#include "RecordedPageFile.h"

#include "kiv/output/ZelFile.h"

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

// Pages sheets, the sheets of Sheets in turn, each with the text "Sheet<n>Text".
void SavePageFile(const QString& FileName, int Pages)
{
    std::vector<TSheet> InTurn;
    // The remainder picks the sheet: pages 0, 1 and 2 take Letter portrait, A4 landscape and A4
    // portrait, and page 3 starts again at Letter. With 60 pages each sheet comes up twenty times.
    for (int Page = 0; Page < Pages; ++Page)
        InTurn.push_back(Sheets[std::size_t(Page) % Sheets.size()]);
    // A failed ASSERT records the failure and returns from this helper alone; the macro needs a
    // function that returns void.
    ASSERT_TRUE(RecordPageFile(FileName, InTurn));
}

// The whole content of a file. The check is an EXPECT because ASSERT cannot be used in a function
// that returns a value; if the file does not open, the failure is recorded and the result is
// empty.
QByteArray FileBytes(const QString& Name)
{
    QFile File(Name);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << Name.toStdString();
    return File.readAll();
}

// Replaces the file's content as a whole, since Truncate drops what was there. The QFile closes at
// the end of the function, so a kiv process started afterwards reads all the bytes.
void WriteFile(const QString& Name, const QByteArray& Bytes)
{
    QFile File(Name);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate)) << Name.toStdString();
    ASSERT_EQ(File.write(Bytes), Bytes.size());
}

// Each test gets a fresh object of this class, and so a directory of its own with doc.zel, a
// recording of the three sheets. Tests may therefore add, damage or overwrite files without regard
// to each other.
class KivPageFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The directory has to be there before Path is used to write into it. A fatal failure in
        // SetUp makes the framework skip the test's body.
        ASSERT_TRUE(Dir.isValid());
        ASSERT_TRUE(RecordPageFile(Path("doc.zel"), Sheets));
    }

    // Builds the name without looking at the disk, so tests also use it for files that are missing
    // or still to be written. A '%' in Name stays as it is.
    QString Path(const char* Name) const { return Dir.filePath(QString::fromLatin1(Name)); }
    // Bare names of the plain files, sorted, so that a list taken before a run can be compared
    // with one taken after it by ==. Subdirectories are left out, and so are changes to a file's
    // content.
    QStringList Files() const { return QDir(Dir.path()).entryList(QDir::Files, QDir::Name); }

    // Its destructor removes the directory with all that the test left there.
    QTemporaryDir Dir;
};

TEST_F(KivPageFile, InfoAgreesWithPdfinfoOnPagesSizesAndOrientation)
{
    const TProcessResult Json = RunKiv({"info", Path("doc.zel"), "--json"});
    ASSERT_EQ(Json.ExitCode, 0) << Json.Err.toStdString();
    // Output that is not JSON gives an empty object, whose fields read as 0 or "", so the checks
    // below fail instead of crashing.
    const QJsonObject Info = QJsonDocument::fromJson(Json.Out.toUtf8()).object();
    EXPECT_EQ(Info["version"].toDouble(), 5.0);
    EXPECT_EQ(Info["description"].toString(), "Three sheets");
    EXPECT_EQ(Info["resolution"].toObject()["x"].toInt(), 96);
    const QJsonArray Pages = Info["pageSizes"].toArray();
    // Both counts are asserted, not just expected, because the loop below indexes Pages with 0 to
    // 2.
    ASSERT_EQ(Info["pages"].toInt(), 3);
    ASSERT_EQ(Pages.size(), 3);

    // The same page file goes through the PDF conversion, so that the sizes kiv reports can be
    // held against those another program measures.
    ASSERT_EQ(RunKiv({"convert", Path("doc.zel"), "-o", Path("doc.pdf")}).ExitCode, 0);
    const TPdfInfo Pdf = PdfInfo(Path("doc.pdf"));
    ASSERT_EQ(Pdf.Pages, 3);
    ASSERT_EQ(Pdf.PageSizes.size(), 3u);
    for (int I = 0; I < 3; ++I) {
        const QJsonObject Page = Pages[I].toObject();
        // The report is in inches and a PDF in points, 72 to the inch: 8.5 inches are 612 points,
        // and 11.69 inches are 841.68. The tolerance of one point allows for such fractions being
        // rounded.
        EXPECT_NEAR(Page["width"].toDouble(), Sheets[I].Width, 0.01) << I;
        EXPECT_NEAR(Page["width"].toDouble() * 72, Pdf.PageSizes[I].first, 1.0) << I;
        EXPECT_NEAR(Page["height"].toDouble() * 72, Pdf.PageSizes[I].second, 1.0) << I;
        EXPECT_EQ(Page["orientation"].toString(), Sheets[I].Landscape ? "landscape" : "portrait") << I;
    }
    // Page 2 lies in landscape, 11.69 x 8.27, and must still be recognised as A4 although its
    // sides are swapped.
    EXPECT_EQ(Pages[1].toObject()["paper"].toString(), "A4");

    const TProcessResult Text = RunKiv({"info", Path("doc.zel")});
    EXPECT_EQ(Text.ExitCode, 0);
    // The lines are compared with their padding and line end, so a change to the column layout of
    // the report fails here. Pages are numbered from 1: "page 2" is Sheets[1].
    for (const char* Line : {"version:      5.0\n", "description:  Three sheets\n", "pages:        3\n",
                             "resolution:   96 x 96 pixels per inch\n", "page 2:       11.69 x 8.27 in (A4), landscape\n"})
        EXPECT_TRUE(Text.Out.contains(QLatin1String(Line))) << Line << Text.Out.toStdString();
}

TEST_F(KivPageFile, ConvertWritesTheChosenPagesOnly)
{
    // Both ends of the range count: 2-3 gives two pages.
    const TProcessResult Pdf = RunKiv({"convert", Path("doc.zel"), "-o", Path("part.pdf"), "--pages", "2-3"});
    ASSERT_EQ(Pdf.ExitCode, 0) << Pdf.Err.toStdString();
    EXPECT_EQ(PdfInfo(Path("part.pdf")).Pages, 2);
    const QString Text = PdfText(Path("part.pdf"));
    EXPECT_FALSE(Text.contains("Sheet1Text"));
    // indexOf returns -1 for a text that is missing, which would also pass as "before Sheet3Text";
    // the next check rules that out. Together they prove that both texts are there and in page
    // order.
    EXPECT_LT(Text.indexOf("Sheet2Text"), Text.indexOf("Sheet3Text"));
    EXPECT_GE(Text.indexOf("Sheet2Text"), 0);

    // Here the option's value is joined with '=' and the range has no end, which means up to the
    // last page, 3.
    const TProcessResult Png = RunKiv({"convert", Path("doc.zel"), "-o", Path("img.png"), "--pages=2-", "--dpi", "40"});
    ASSERT_EQ(Png.ExitCode, 0) << Png.Err.toStdString();
    // The images carry the page's number in the document, not its place in the range: the first
    // one written is img-2. Their names go to stdout, one on each line in page order.
    EXPECT_EQ(Png.Out, Path("img-2.png") + "\n" + Path("img-3.png") + "\n");
    // An image that cannot be loaded has the size 0 x 0 and fails the check below. The expected
    // pixels are rounded: 11.69 * 40 = 467.6 gives 468, and 8.27 * 40 = 330.8 gives 331.
    const QImage Landscape(Path("img-2.png"));
    EXPECT_EQ(Landscape.size(), QSize(468, 331)); // 11.69 x 8.27 inches at 40 dpi
    EXPECT_FALSE(QFile::exists(Path("img-1.png")));

    // The filters export the range too: a web page and SVG as one file per page.
    for (const char* Extension : {"html", "svg"}) {
        SCOPED_TRACE(Extension);
        const QString Out = Path("part.") + QLatin1String(Extension);
        const TProcessResult Pages = RunKiv({"convert", Path("doc.zel"), "-o", Out, "--pages", "2-3"});
        ASSERT_EQ(Pages.ExitCode, 0) << Pages.Err.toStdString();
        // The pattern for the names of the pages: arg(2) turns "part-%1.svg" into "part-2.svg".
        const QString Stem = Path("part-") + QStringLiteral("%1.") + QLatin1String(Extension);
        EXPECT_EQ(Pages.Out, Stem.arg(2) + "\n" + Stem.arg(3) + "\n");
        EXPECT_FALSE(QFile::exists(Stem.arg(1)));
        for (const int Page : {2, 3}) {
            QFile File(Stem.arg(Page));
            ASSERT_TRUE(File.open(QIODevice::ReadOnly));
            const QByteArray Bytes = File.readAll();
            // One drawing in each file, in the web page too, where the SVG stands inside the HTML.
            // A count of 2 would mean that both pages had gone into one file.
            EXPECT_EQ(Bytes.count("<svg "), 1);
            EXPECT_TRUE(Bytes.contains(QStringLiteral("Sheet%1Text").arg(Page).toUtf8()));
        }
    }
    // A table goes into one file under the very name given, with no page number added, so the
    // range has to show in its rows.
    const TProcessResult Csv = RunKiv({"convert", Path("doc.zel"), "-o", Path("part.csv"), "--pages", "3"});
    ASSERT_EQ(Csv.ExitCode, 0) << Csv.Err.toStdString();
    QFile Table(Path("part.csv"));
    ASSERT_TRUE(Table.open(QIODevice::ReadOnly));
    const QByteArray Rows = Table.readAll();
    EXPECT_TRUE(Rows.contains("Sheet3Text") && !Rows.contains("Sheet2Text")) << Rows.toStdString();
}

TEST_F(KivPageFile, MisuseAndFailuresExitWithOneLineAndWriteNothing)
{
    QFile Corrupt(Path("corrupt.zel"));
    ASSERT_TRUE(Corrupt.open(QIODevice::WriteOnly));
    Corrupt.write("ZEL not really a page file");
    // Closing writes out the buffered bytes; without it the copy on the next line could be taken
    // from an empty file. The copy's name holds '%1%2' to show that kiv does not fill in place
    // markers found in a file name.
    Corrupt.close();
    ASSERT_TRUE(QFile::copy(Path("corrupt.zel"), Path("corrupt%1%2.zel")));
    // Taken after both corrupt files are written, so that they belong to the expected state at the
    // end.
    const QStringList Before = Files();

    // Exit is 1 where the command is well formed but a file, page or directory fails it, and 2
    // where the command line itself is wrong. Says has to stand in the first line of stderr. The
    // range "3-5" is refused as a whole although page 3 exists, and the last row runs kiv with no
    // arguments.
    const struct {
        QStringList Args;
        int Exit;
        const char* Says;
    } Cases[] = {
        {{"info", Path("missing.zel")}, 1, "missing.zel"},
        {{"info", Path("corrupt.zel")}, 1, "corrupt.zel"},
        {{"info", Path("corrupt%1%2.zel")}, 1, "corrupt%1%2.zel: "},
        {{"convert", Path("doc.zel"), "-o", Path("out.pdf"), "--pages", "3-5"}, 1, "page file has 3 page"},
        {{"convert", Path("doc.zel"), "-o", Path("no/such/dir/out.pdf")}, 1, "does not exist"},
        {{"convert", Path("doc.zel"), "-o", Path("out.pdf"), "--pages", "x"}, 2, "--pages wants"},
        {{"convert", Path("doc.zel"), "-o", Path("out.pdf"), "--pages", "-0"}, 2, "--pages wants"},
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
        // The command line is added to the failure messages, since one loop serves all the rows.
        const std::string Call = Case.Args.join(' ').toStdString();
        const TProcessResult Result = RunKiv(Case.Args);
        EXPECT_EQ(Result.ExitCode, Case.Exit) << Call;
        EXPECT_TRUE(Result.Err.startsWith("kiv: ")) << Call << ": " << Result.Err.toStdString();
        const QString FirstLine = Result.Err.section('\n', 0, 0);
        EXPECT_TRUE(FirstLine.contains(QLatin1String(Case.Says))) << Call << ": " << Result.Err.toStdString();
        // A failure says one line and no more, while a usage error is followed by the usage text.
        // In both cases stdout stays empty, so a script that reads it gets nothing.
        if (Case.Exit == 1) {
            EXPECT_EQ(Result.Err.count('\n'), 1) << Call << ": " << Result.Err.toStdString();
        } else {
            EXPECT_TRUE(Result.Err.contains("usage: kiv run FORM")) << Call;
        }
        EXPECT_TRUE(Result.Out.isEmpty()) << Call;
    }
    // Checked once after all the rows: an out.pdf or out.png left by one of them would show as an
    // extra name.
    EXPECT_EQ(Files(), Before);
}

// A text record of page 2 whose length runs past the end: the message names the file
// (a name with '%' signs, quoted as it is) and the page besides the offset.
TEST_F(KivPageFile, AnErrorInsideAPageNamesTheFileAndThePage)
{
    QFile Good(Path("doc.zel"));
    ASSERT_TRUE(Good.open(QIODevice::ReadOnly));
    QByteArray Bytes = Good.readAll();
    const QString Text = QStringLiteral("Sheet2Text");
    // The text is searched for as the bytes of its UTF-16 code units, two for each of its ten
    // characters.
    const qsizetype At = Bytes.indexOf(QByteArray(reinterpret_cast<const char*>(Text.utf16()), Text.size() * 2));
    // At is -1 if the text was not found. At least 4 is needed because the four bytes before the
    // text, its length, are read and replaced next.
    ASSERT_GE(At, 4);
    ASSERT_EQ(Bytes.mid(At - 4, 4), QByteArray("\x14\0\0\0", 4)); // 20 bytes of UTF-16
    // The lowest byte comes first, so these four bytes read as 0x10000000, the 268435456 of the
    // message below. The size 4 has to be given: without it the literal would end at its first
    // zero byte. Four bytes replace four, so nothing behind them moves.
    Bytes.replace(At - 4, 4, QByteArray("\0\0\0\x10", 4));
    QFile Bad(Path("bad%1x%2.zel"));
    ASSERT_TRUE(Bad.open(QIODevice::WriteOnly));
    Bad.write(Bytes);
    Bad.close();
    const QStringList Before = Files();

    // A document and a set of images are both tried, and they must report the fault in the same
    // words.
    for (const char* Output : {"out.pdf", "out.png"}) {
        const TProcessResult Result = RunKiv({"convert", Path("bad%1x%2.zel"), "-o", Path(Output)});
        EXPECT_EQ(Result.ExitCode, 1) << Output;
        // Joined with + and not with arg(), which would take the '%1' and '%2' of the file name
        // for places to fill. The offset itself is left open, as startsWith stops before it.
        const QString Expected = QStringLiteral("kiv: ") + Path("bad%1x%2.zel") +
                                 QStringLiteral(": Page 2: Bad length 268435456 of a text at offset ");
        EXPECT_TRUE(Result.Err.startsWith(Expected)) << Result.Err.toStdString();
        EXPECT_EQ(Result.Err.count('\n'), 1) << Result.Err.toStdString();
    }
    EXPECT_EQ(Files(), Before);
}

// Under a file size limit a conversion fails as on a full disk: one line naming the
// file and the system's reason, and the files of an earlier conversion as they were.
TEST_F(KivPageFile, ConversionOnAFullDiskSaysWhyAndKeepsTheEarlierFiles)
{
    SavePageFile(Path("long.zel"), 60); // drawn in parts on several threads
    // The outputs go to a directory of their own, so that its listing holds nothing but the
    // conversion's files.
    ASSERT_TRUE(QDir(Dir.path()).mkpath("out"));
    const struct {
        QStringList Args;
        QStringList Earlier; // in out/, the first is the one that fails
    } Cases[] = {
        {{"convert", Path("doc.zel"), "-o", Path("out/c.pdf")}, {"c.pdf"}},
        {{"convert", Path("long.zel"), "-o", Path("out/c.pdf")}, {"c.pdf"}},
        {{"convert", Path("doc.zel"), "-o", Path("out/c.png")}, {"c-1.png", "c-2.png"}},
    };
    const QByteArray Earlier("an earlier conversion");
    for (const auto& Case : Cases) {
        const std::string Call = Case.Args.join(' ').toStdString();
        QDir Out(Path("out"));
        // The cases share the directory and partly the names, so each starts by clearing it and
        // then puts down exactly its own earlier files.
        for (const QString& Name : Out.entryList(QDir::Files))
            Out.remove(Name);
        for (const QString& Name : Case.Earlier)
            WriteFile(Out.filePath(Name), Earlier);
        // The limit holds for the run of kiv; the earlier files are written before it, by the test
        // itself.
        const TProcessResult Result = RunKivWithFileSizeLimit(Case.Args, 1024);
        EXPECT_EQ(Result.ExitCode, 1) << Call;
        // A document drawn in parts fails at the first part that fills its temporary
        // file: the message names the document, then that file.
        const QString Named = QStringLiteral("kiv: Cannot write file \"%1\": ").arg(Out.filePath(Case.Earlier.front()));
        // The ending is the system's text for a file that grew past its limit. Start, end and a
        // single line break together pin the message to one line, with only the part between them
        // left open.
        EXPECT_TRUE(Result.Err.startsWith(Named) && Result.Err.endsWith(QLatin1String("File too large\n")) &&
                    Result.Err.count('\n') == 1)
            << Call << ": " << Result.Err.toStdString();
        EXPECT_TRUE(Result.Out.isEmpty()) << Call;
        // For the images this also covers page 3: c-3.png was not there before, so it must not be
        // there after the failure either.
        EXPECT_EQ(Out.entryList(QDir::Files, QDir::Name), Case.Earlier) << Call;
        for (const QString& Name : Case.Earlier)
            EXPECT_EQ(FileBytes(Out.filePath(Name)), Earlier) << Call << ' ' << Name.toStdString();
    }
}

// Page 2 cannot be played: its text's length runs past the end of the file.
TEST_F(KivPageFile, FailedPngConversionLeavesTheEarlierImagesAsTheyWere)
{
    QByteArray Bytes = FileBytes(Path("doc.zel"));
    const QString Marker = QStringLiteral("Sheet2Text");
    const qsizetype At = Bytes.indexOf(QByteArray(reinterpret_cast<const char*>(Marker.utf16()), Marker.size() * 2));
    ASSERT_GE(At, 4);
    // Lowest byte first this is 0x7FFFFFFF, or 2147483647, the largest positive 32-bit number, so
    // a reader that adds it to an offset in 32 bits would overflow.
    Bytes.replace(At - 4, 4, QByteArray("\xff\xff\xff\x7f", 4));
    WriteFile(Path("bad.zel"), Bytes);
    const QByteArray Earlier("an earlier image");
    // Page 1 can be played, so its image is the one that a conversion writing straight to the
    // final names would already have replaced when page 2 fails.
    for (const char* Name : {"c-1.png", "c-2.png", "c-3.png"})
        WriteFile(Path(Name), Earlier);

    const TProcessResult Result = RunKiv({"convert", Path("bad.zel"), "-o", Path("c.png")});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_TRUE(Result.Err.startsWith("kiv: ")) << Result.Err.toStdString();
    // The list is in name order. The failed run may neither remove one of these files nor leave
    // another beside them.
    EXPECT_EQ(Files(), (QStringList{"bad.zel", "c-1.png", "c-2.png", "c-3.png", "doc.zel"}));
    for (const char* Name : {"c-1.png", "c-2.png", "c-3.png"})
        EXPECT_EQ(FileBytes(Path(Name)), Earlier) << Name;

    // When every page is written, all of them are replaced.
    const TProcessResult Good = RunKiv({"convert", Path("doc.zel"), "-o", Path("c.png"), "--dpi", "20"});
    ASSERT_EQ(Good.ExitCode, 0) << Good.Err.toStdString();
    // The earlier content is plain text and loads as a null image, so an image that loads proves
    // the file was replaced.
    for (const char* Name : {"c-1.png", "c-2.png", "c-3.png"})
        EXPECT_FALSE(QImage(Path(Name)).isNull()) << Name;
}

// Pages 2 and 3 hold a record of a code kiv does not know, after which nothing of the
// page can be read: kiv names them and fails, or with --lenient warns and goes on.
TEST_F(KivPageFile, PagesThatEndEarlyFailUnlessLenient)
{
    // This file is built call by call because it needs a record that the drawing methods do not
    // write. The resolution of 96 makes the text position 96, 96 one inch from the left and the
    // top.
    TZelZelFile File;
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.BeginDoc();
    File.SetLogFont(TextFont());
    // BeginDoc has already opened page 1, so NewPage is called from the second page on; calling it
    // for page 1 too would give four pages.
    for (int Page = 1; Page <= 3; ++Page) {
        if (Page > 1)
            File.NewPage();
        File.Textout(96, 96, QStringLiteral("Before%1").arg(Page));
        // Code 200 is followed by one word of data. A reader that does not know the code cannot
        // tell how long the record is, and so cannot find where the "After" text begins.
        if (Page > 1) {
            File.WriteType(200);
            File.WriteWord(7);
        }
        File.Textout(96, 192, QStringLiteral("After%1").arg(Page));
    }
    File.EndDoc();
    File.SaveToFile(Path("early.zel"));
    const QStringList Before = Files();

    // The document, the images of a range that starts at the bad page, and the plain report must
    // all fail alike and name page 2. Page 3 has the same fault, but a strict run stops with one
    // line.
    for (const QStringList& Args : {QStringList{"convert", Path("early.zel"), "-o", Path("early.pdf")},
                                    QStringList{"convert", Path("early.zel"), "-o", Path("early.png"), "--pages", "2-"},
                                    QStringList{"info", Path("early.zel")}}) {
        const std::string Call = Args.join(' ').toStdString();
        const TProcessResult Strict = RunKiv(Args);
        EXPECT_EQ(Strict.ExitCode, 1) << Call;
        EXPECT_EQ(Strict.Err.count('\n'), 1) << Call << ": " << Strict.Err.toStdString();
        EXPECT_TRUE(Strict.Err.startsWith("kiv: " + Path("early.zel") + ": Page 2 ")) << Strict.Err.toStdString();
        EXPECT_TRUE(Strict.Err.contains("record code 200")) << Strict.Err.toStdString();
        EXPECT_TRUE(Strict.Out.isEmpty()) << Call;
    }
    EXPECT_EQ(Files(), Before);
    // Page 1 is whole, so it converts as ever.
    EXPECT_EQ(RunKiv({"convert", Path("early.zel"), "-o", Path("first.pdf"), "--pages", "1"}).ExitCode, 0);

    // With --lenient the same document converts with exit status 0, and the faults become warnings
    // on stderr, one for page 2 and one for page 3.
    const TProcessResult Lenient = RunKiv({"convert", Path("early.zel"), "-o", Path("early.pdf"), "--lenient"});
    ASSERT_EQ(Lenient.ExitCode, 0) << Lenient.Err.toStdString();
    const QStringList Warnings = Lenient.Err.split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(Warnings.size(), 2) << Lenient.Err.toStdString();
    // I + 2 turns the index of the warning into its page number. The arg() applies to the last
    // literal only, so the path before it is not searched for markers.
    for (int I = 0; I < 2; ++I) {
        EXPECT_TRUE(Warnings[I].startsWith("kiv: warning: " + Path("early.zel") + QStringLiteral(": Page %1 ").arg(I + 2)))
            << Warnings[I].toStdString();
        EXPECT_TRUE(Warnings[I].contains("record code 200")) << Warnings[I].toStdString();
    }
    EXPECT_EQ(PdfInfo(Path("early.pdf")).Pages, 3);
    const QString Text = PdfText(Path("early.pdf"));
    // What stands before the unknown record is kept on both damaged pages, and page 1 keeps both
    // of its texts.
    for (const char* Drawn : {"Before1", "After1", "Before2", "Before3"})
        EXPECT_TRUE(Text.contains(QLatin1String(Drawn))) << Drawn;
    EXPECT_FALSE(Text.contains("After2"));

    // The report still counts all three pages; the warnings go to stderr, which keeps stdout fit
    // for reading by a program.
    const TProcessResult Info = RunKiv({"info", Path("early.zel"), "--lenient"});
    EXPECT_EQ(Info.ExitCode, 0);
    EXPECT_EQ(Info.Err.count("kiv: warning: "), 2) << Info.Err.toStdString();
    EXPECT_TRUE(Info.Out.contains("pages:        3\n")) << Info.Out.toStdString();

    // A malformed record is no early end: even --lenient fails, naming the page.
    TZelZelFile Bad;
    Bad.BeginDoc();
    // A text record put together by hand: its code, two small numbers and the length, with none of
    // the announced bytes behind it. The code is known here, so the fault lies in the record's
    // content.
    Bad.WriteType(zrcTextout);
    Bad.WriteSmallInt(1);
    Bad.WriteSmallInt(2);
    Bad.WriteLongInt(1000); // a text of 1000 bytes that is not there
    Bad.EndDoc();
    Bad.SaveToFile(Path("bad.zel"));
    const TProcessResult Malformed = RunKiv({"info", Path("bad.zel"), "--lenient"});
    EXPECT_EQ(Malformed.ExitCode, 1);
    EXPECT_TRUE(Malformed.Err.startsWith("kiv: " + Path("bad.zel") + ": Page 1: Bad length 1000"))
        << Malformed.Err.toStdString();
    // Nothing of the report may appear before the fault is found.
    EXPECT_TRUE(Malformed.Out.isEmpty());
}

TEST(KivCommandLine, HelpAndVersionGoToStdout)
{
    // Help is given although convert lacks its page file and -o, which would otherwise be a usage
    // error.
    const TProcessResult Help = RunKiv({"convert", "--help"});
    EXPECT_EQ(Help.ExitCode, 0);
    EXPECT_TRUE(Help.Out.startsWith("usage: kiv run FORM"));
    EXPECT_TRUE(Help.Out.contains("--lenient"));
    const TProcessResult Version = RunKiv({"--version"});
    EXPECT_EQ(Version.ExitCode, 0);
    EXPECT_TRUE(Version.Out.startsWith("kiv ")) << Version.Out.toStdString();
    EXPECT_TRUE(Version.Err.isEmpty());
}

TEST_F(KivPageFile, ProgressIsDrawnOnATerminalOnlyAndClearedAtTheEnd)
{
    // On a terminal the bar and the list of files arrive in one stream, Terminal.Out, so their
    // order can be told from their positions.
    const TProcessResult Terminal = RunKivOnTerminal({"convert", Path("doc.zel"), "-o", Path("t.png"), "--dpi", "10"});
    ASSERT_EQ(Terminal.ExitCode, 0) << Terminal.Out.toStdString();
    // The carriage return goes back to the start of the line and the escape sequence clears it to
    // its end, so each drawing of the bar takes the place of the one before.
    const qsizetype Bar = Terminal.Out.indexOf("\r\033[Kconverting [");
    const qsizetype Cleared = Terminal.Out.lastIndexOf("\r\033[K");
    const qsizetype Listed = Terminal.Out.indexOf(Path("t-1.png"));
    EXPECT_GE(Bar, 0) << Terminal.Out.toStdString();
    EXPECT_TRUE(Terminal.Out.contains("page 1 of 3"));
    // The bar is gone before the names of the files are listed.
    EXPECT_GT(Cleared, Bar);
    // If the last clearing came after the list, it could wipe a file name, or the bar could still
    // stand in front of one.
    EXPECT_GT(Listed, Cleared);

    // Without a terminal stderr must be wholly empty, so that logs and scripts see no control
    // characters.
    const TProcessResult Piped = RunKiv({"convert", Path("doc.zel"), "-o", Path("p.png"), "--dpi", "10"});
    EXPECT_EQ(Piped.ExitCode, 0);
    EXPECT_TRUE(Piped.Err.isEmpty()) << Piped.Err.toStdString();
}

} // namespace
} // namespace kiv::testing
