// kiv run on the example reports over a sample database made by the generator; what
// it writes is read back by pdfinfo, pdftotext and unrtf and compared with figures
// the test computes from the database with its own SQL.

#include "KivProcess.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QUrl>
#include <QImage>
#include <QXmlStreamReader>

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csignal>
#include <memory>
#include <utility>
#include <vector>

namespace kiv::testing {
namespace {

// A copy of the examples in a temporary folder: forms/ (the example forms and the
// rich-text fixture) beside data/sample.sqlite, as the forms expect, and out/ for
// what the runs write.
class KivRun : public ::testing::Test {
protected:
    // Runs once for the whole suite, so the tests share the forms and the database and must leave
    // both as they are. The forms look for their database at ../data/sample.sqlite, which is why
    // forms/ and data/ lie side by side. The data file of customers-csv.kfm is not copied; tests
    // that use that form run it from the examples folder.
    static void SetUpTestSuite()
    {
        Root = std::make_unique<QTemporaryDir>();
        QDir Dir(Root->path());
        ASSERT_TRUE(Dir.mkpath("forms") && Dir.mkpath("data") && Dir.mkpath("out"));
        const QDir Examples(QStringLiteral(KIV_EXAMPLES_DIR "/forms"));
        for (const QString& Name : Examples.entryList({"*.kfm"}, QDir::Files))
            ASSERT_TRUE(QFile::copy(Examples.filePath(Name), Dir.filePath("forms/" + Name)));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KIV_TEST_DATA_DIR "/customers-rtf.kfm"),
                                Dir.filePath("forms/customers-rtf.kfm")));
        // Makes the default 3000 orders. Tests count on that, for instance when one looks for the
        // orders 1, 1500 and 3000.
        ASSERT_TRUE(MakeSampleDatabase(Dir.filePath("data/sample.sqlite")));
    }
    static void TearDownTestSuite() { Root.reset(); }

    void SetUp() override
    {
        // Every test starts with an empty output folder.
        QDir Out(Path("out"));
        Out.removeRecursively();
        ASSERT_TRUE(QDir(Root->path()).mkpath("out"));
    }

    static QString Path(const QString& Name) { return QDir(Root->path()).filePath(Name); }
    // Name comes without the extension. Text put in by arg is not searched for placeholders again,
    // so a name such as bad%1x%2 arrives unchanged.
    static QString Form(const char* Name) { return Path(QStringLiteral("forms/%1.kfm").arg(QLatin1String(Name))); }
    static QString Out(const QString& Name) { return Path("out/" + Name); }
    // Sorted by name, so that a test can compare the whole list with the files it expects and
    // notice one too many as well as one missing.
    static QStringList OutFiles() { return QDir(Path("out")).entryList(QDir::Files, QDir::Name); }

    // A variant of an example form with one text replaced, written beside it.
    static QString Variant(const char* Example, const char* Name, const QString& From, const QString& To)
    {
        QFile Source(Form(Example));
        EXPECT_TRUE(Source.open(QIODevice::ReadOnly));
        QString Text = QString::fromUtf8(Source.readAll());
        // Were the example reworded, replace would change nothing and the test would run the plain
        // example without noticing. Note that replace changes each occurrence of From, so From has
        // to be long enough to hit just the wanted place.
        EXPECT_TRUE(Text.contains(From)) << From.toStdString();
        Text.replace(From, To);
        const QString Target = Form(Name);
        QFile Written(Target);
        EXPECT_TRUE(Written.open(QIODevice::WriteOnly | QIODevice::Truncate));
        Written.write(Text.toUtf8());
        // Written is closed, and so flushed, as the function returns, before a caller can hand the
        // path to kiv. The variant stays in forms/ for the rest of the suite, since SetUp empties
        // out/ alone, so each variant needs a name of its own.
        return Target;
    }

    // Rows of a query on the sample database, each row's columns as text.
    static std::vector<QStringList> Query(const char* Sql)
    {
        // Opened read-only, so a wrong path is an error and not a new empty database. Values come
        // back as text, whatever their type, and a NULL as an empty string; queries for amounts
        // therefore fix the decimals with printf before the comparison.
        sqlite3* Db = nullptr;
        std::vector<QStringList> Rows;
        EXPECT_EQ(sqlite3_open_v2(Path("data/sample.sqlite").toUtf8().constData(), &Db, SQLITE_OPEN_READONLY, nullptr),
                  SQLITE_OK);
        sqlite3_stmt* Statement = nullptr;
        EXPECT_EQ(sqlite3_prepare_v2(Db, Sql, -1, &Statement, nullptr), SQLITE_OK) << sqlite3_errmsg(Db);
        // An error ends the loop just as the last row does. Callers that loop over the rows
        // therefore check their number first, or an empty result would pass unnoticed.
        while (sqlite3_step(Statement) == SQLITE_ROW) {
            QStringList Row;
            // SQLite's text pointer holds only until the next step, so the column is copied into a
            // QString at once.
            for (int Column = 0; Column < sqlite3_column_count(Statement); ++Column)
                Row << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(Statement, Column)));
            Rows.push_back(Row);
        }
        // The statement goes first: sqlite3_close refuses to close a connection that still has
        // one.
        sqlite3_finalize(Statement);
        sqlite3_close(Db);
        return Rows;
    }

    // Null before SetUpTestSuite and after TearDownTestSuite, so Path and the helpers built on it
    // work only while the suite runs. Resetting it deletes the folder.
    static std::unique_ptr<QTemporaryDir> Root;
};

std::unique_ptr<QTemporaryDir> KivRun::Root;

// "123456.70" as the report's '#,##0.00' prints it: "123,456.70", or in German
// "123.456,70".
QString Grouped(const QString& Fixed, QChar Thousands = u',', QChar Decimal = u'.')
{
    // Fixed is a number without a sign and with a point, as printf('%.2f') gives it for a positive
    // sum.
    QString Whole = Fixed.section('.', 0, 0);
    const QString Fraction = Fixed.section('.', 1, 1);
    // Goes from right to left, so an insertion does not move the places still to come. "1234567"
    // gets separators at 4 and 1 and becomes "1,234,567"; "123456" gets one at 3, and the loop
    // stops at 0 before it could put one in front.
    for (qsizetype At = Whole.size() - 3; At > 0; At -= 3)
        Whole.insert(At, Thousands);
    return Whole + Decimal + Fraction;
}

// Args start right after the word run. The program runs in the test's own current folder, which is
// why the calls name forms and outputs by full path; tests that need another folder call RunKiv
// themselves.
TProcessResult KivRunCommand(const QStringList& Args)
{
    return RunKiv(QStringList{"run"} + Args);
}

// Each of the numbers 1 .. Pages once as a page number in Text, as "Page N" or, with
// OfPages, "Page N of Pages".
void ExpectPageNumbers(const QString& Text, int Pages, bool OfPages = false)
{
    // The pattern ends with the line break, so "Page 1" is not also found in "Page 10". With 12
    // pages and OfPages, page 3 has to appear as "Page 3 of 12", exactly once.
    const QString Of = OfPages ? QStringLiteral(" +of +%1").arg(Pages) : QString();
    for (int Page = 1; Page <= Pages; ++Page)
        EXPECT_EQ(Text.count(QRegularExpression(QStringLiteral("Page +%1%2\\n").arg(Page).arg(Of))), 1) << "page " << Page;
}

// Makes the report both as a page file and as a PDF, reads the order of the regions and their
// totals from the PDF's text, and then holds the page file's own description against the PDF's
// page count.
TEST_F(KivRun, GroupedReportShowsEachRegionInOrderWithTotalsFromTheDatabase)
{
    const TProcessResult Zel = KivRunCommand({Form("orders-by-region"), "-o", Out("report.zel"), "--locale", "en_US"});
    ASSERT_EQ(Zel.ExitCode, 0) << Zel.Err.toStdString();
    // On success standard output is the path as it was given and nothing else.
    EXPECT_EQ(Zel.Out, Out("report.zel") + "\n");
    const TProcessResult Pdf = KivRunCommand({Form("orders-by-region"), "-o", Out("report.pdf"), "--locale", "en_US"});
    ASSERT_EQ(Pdf.ExitCode, 0) << Pdf.Err.toStdString();

    const QString Text = PdfText(Out("report.pdf"));
    const auto Regions = Query("SELECT r.name, COUNT(*), printf('%.2f', SUM(o.amount)) FROM orders o"
                               " JOIN customers c ON c.id = o.customer_id JOIN regions r ON r.id = c.region_id"
                               " GROUP BY r.name ORDER BY r.name");
    // A fixed number of regions keeps the loop below from passing on an empty result.
    ASSERT_EQ(Regions.size(), 5u);
    // At moves on from total to total. Each region's header has to come after the total before it
    // and its own total after that header, which proves the order as well as the presence; a text
    // that is missing gives -1 and fails.
    qsizetype At = 0;
    for (const QStringList& Region : Regions) {
        const QRegularExpression Header(QStringLiteral("Region +%1\\n").arg(Region[0]));
        // The amount is escaped because its decimal point would otherwise match any character.
        const QRegularExpression Total(QStringLiteral("Total +%1 +%2\\n").arg(Region[1], QRegularExpression::escape(Grouped(Region[2]))));
        EXPECT_EQ(Text.count(Header), 1) << Region[0].toStdString();
        const qsizetype HeaderAt = Text.indexOf(Header, At);
        const qsizetype TotalAt = Text.indexOf(Total, HeaderAt);
        EXPECT_GT(HeaderAt, At) << Region[0].toStdString();
        EXPECT_GT(TotalAt, HeaderAt) << Region.join(' ').toStdString();
        At = TotalAt;
    }
    // An aggregate without GROUP BY gives one row even over an empty table, so front is there.
    const auto Grand = Query("SELECT COUNT(*), printf('%.2f', SUM(amount)) FROM orders").front();
    EXPECT_GT(Text.indexOf(QRegularExpression(
                  QStringLiteral("Grand total +%1 +%2\\n").arg(Grand[0], QRegularExpression::escape(Grouped(Grand[1]))))),
              At);

    const TPdfInfo Info = PdfInfo(Out("report.pdf"));
    // The page count and the title come from variables of the form; the count makes
    // the run take two passes, the second on the same paper as the first.
    EXPECT_GT(Info.Pages, 10);
    ExpectPageNumbers(Text, Info.Pages, true);
    EXPECT_EQ(Text.count("Orders by region"), Info.Pages);
    const TProcessResult ZelInfo = RunKiv({"info", Out("report.zel")});
    // The page file and the PDF come from two separate runs and must agree on the number of pages.
    EXPECT_TRUE(ZelInfo.Out.contains(QStringLiteral("pages:        %1\n").arg(Info.Pages))) << ZelInfo.Out.toStdString();
    EXPECT_TRUE(ZelInfo.Out.contains(
        QRegularExpression(QStringLiteral("\\npages 1-%1: +8\\.27 x 11\\.69 in \\(A4\\), portrait\\n").arg(Info.Pages))))
        << ZelInfo.Out.toStdString();
    EXPECT_TRUE(ZelInfo.Out.contains("description:  Orders by region\n"));
    // A4 is 210 x 297 mm; divided by 25.4 and multiplied by 72 that is 595.3 x 841.9 points. The
    // tolerance of one point takes up rounding in the PDF.
    for (const auto& [Width, Height] : Info.PageSizes) {
        EXPECT_NEAR(Width, 595.3, 1.0);
        EXPECT_NEAR(Height, 841.9, 1.0);
    }
}

namespace {

// The fields of RFC 4180 lines (CRLF ends, quoted fields with doubled quotes).
std::vector<QStringList> CsvRows(const QByteArray& Bytes)
{
    // Walks the text once, with Quoted telling whether a comma or line break is data or a
    // separator. The line "a ""b""",c with its CRLF gives the two fields a "b" and c.
    std::vector<QStringList> Rows;
    QStringList Row;
    QString Field;
    bool Quoted = false;
    const QString Text = QString::fromUtf8(Bytes);
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text[I];
        if (Quoted) {
            // Inside quotes a doubled quote is one quote of data, and the index skips its second
            // half. A single one ends the quoted part and is dropped.
            if (C == u'"' && I + 1 < Text.size() && Text[I + 1] == u'"')
                Field += Text[++I];
            else if (C == u'"')
                Quoted = false;
            else
                Field += C;
        } else if (C == u'"') {
            Quoted = true;
        } else if (C == u',') {
            Row << std::exchange(Field, {});
        } else if (C == u'\r' && I + 1 < Text.size() && Text[I + 1] == u'\n') {
            // The line end closes the last field before it closes the row. exchange hands the
            // value over and leaves an empty one for the next field or row; a lone CR or LF falls
            // through to the last branch and counts as data.
            Row << std::exchange(Field, {});
            Rows.push_back(std::exchange(Row, {}));
            ++I;
        } else {
            Field += C;
        }
    }
    // A row is stored only at its CRLF, so anything left over here is a line that was not ended.
    EXPECT_TRUE(Field.isEmpty() && Row.isEmpty()) << "the last line has no CRLF";
    return Rows;
}

} // namespace

// Counts the orders and adds up their amounts in three forms of the same report, CSV, one
// worksheet and a sheet per page, and compares each with the database.
TEST_F(KivRun, GroupedReportAsCsvAndXlsxHoldsEveryOrderWithItsAmountAsANumber)
{
    const TProcessResult Csv = KivRunCommand({Form("orders-by-region"), "-o", Out("report.csv"), "--locale", "en_US"});
    ASSERT_EQ(Csv.ExitCode, 0) << Csv.Err.toStdString();
    QFile File(Out("report.csv"));
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Bytes = File.readAll();
    const std::vector<QStringList> Rows = CsvRows(Bytes);
    ASSERT_FALSE(Rows.empty());
    // The line with the headings is searched for, as it need not be the first; its place of
    // "Amount" gives the column for the rows below.
    const auto Header = std::find_if(Rows.begin(), Rows.end(), [](const QStringList& R) { return R.contains("Amount"); });
    ASSERT_NE(Header, Rows.end());
    const qsizetype AmountColumn = Header->indexOf("Amount");
    const QRegularExpression IsoDate(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QRegularExpression PlainNumber(QStringLiteral("^-?\\d+(\\.\\d+)?$"));
    long long Cents = 0;
    int Orders = 0;
    for (const QStringList& Row : Rows) {
        // Every line has as many fields as the heading line, titles and totals included. It also
        // makes the two indexed reads below valid.
        ASSERT_EQ(Row.size(), Header->size()) << Row.join(',').toStdString();
        // A row counts as an order when its first field is an ISO date; headings, region lines and
        // totals are passed over.
        if (!IsoDate.match(Row[0]).hasMatch())
            continue;
        ++Orders;
        // The amount must be a bare number: 1234.50 passes, while 1,234.50, which the en_US pages
        // show, does not.
        ASSERT_TRUE(PlainNumber.match(Row[AmountColumn]).hasMatch()) << Row.join(',').toStdString();
        // Adds whole cents, so that no binary fraction builds up over thousands of rows. Rounding
        // is needed and not a plain cast: 0.29 * 100 is 28.999999999999996, which a cast would
        // make 28.
        Cents += llround(Row[AmountColumn].toDouble() * 100);
    }
    const auto Grand = Query("SELECT COUNT(*), CAST(ROUND(SUM(amount) * 100) AS INTEGER) FROM orders").front();
    EXPECT_EQ(Orders, Grand[0].toInt());
    EXPECT_EQ(Cents, Grand[1].toLongLong());

    // The page file converts to the same text, and the format is listed.
    ASSERT_EQ(KivRunCommand({Form("orders-by-region"), "-o", Out("report.zel"), "--locale", "en_US"}).ExitCode, 0);
    ASSERT_EQ(RunKiv({"convert", Out("report.zel"), "-o", Out("again.csv")}).ExitCode, 0);
    QFile Again(Out("again.csv"));
    ASSERT_TRUE(Again.open(QIODevice::ReadOnly));
    // Byte for byte the same, so the CSV made from the stored page file loses nothing against the
    // one made straight from the run.
    EXPECT_EQ(Again.readAll(), Bytes);
    const TProcessResult Formats = RunKiv({"convert", "--list-formats"});
    EXPECT_EQ(Formats.ExitCode, 0);
    EXPECT_TRUE(Formats.Out.contains("csv\tComma-separated values\n")) << Formats.Out.toStdString();
    EXPECT_TRUE(Formats.Out.contains("pdf\tPDF document\n")) << Formats.Out.toStdString();
    EXPECT_TRUE(Formats.Out.contains("xlsx\tExcel workbook\n")) << Formats.Out.toStdString();

    // The workbook, read by a spreadsheet library: order rows start with a date cell
    // and hold their amount as a number cell, in the column headed "Amount".
    const TProcessResult Xlsx = KivRunCommand({Form("orders-by-region"), "-o", Out("report.xlsx"), "--locale", "en_US"});
    ASSERT_EQ(Xlsx.ExitCode, 0) << Xlsx.Err.toStdString();
    // The script starts at the left margin because Python would reject indented top-level lines.
    // It prints the number of orders and their sum in cents on one line, the same shape as the two
    // columns of Grand joined by a blank. A failed assert ends it with a nonzero exit code and its
    // text on stderr.
    const char* Reader = R"(
import datetime, sys, openpyxl
rows = list(openpyxl.load_workbook(sys.argv[1]).active.iter_rows(values_only=True))
column = next(r for r in rows if 'Amount' in r).index('Amount')
orders = [r for r in rows if isinstance(r[0], datetime.datetime)]
assert all(isinstance(r[column], (int, float)) for r in orders), 'an amount is not a number'
print(len(orders), round(sum(r[column] for r in orders) * 100))
)";
    // The full path keeps another python3 that comes earlier on the PATH from being used; the
    // interpreter needs the openpyxl module.
    const TProcessResult Read = RunTool(QStringLiteral("/usr/bin/python3"), {"-c", Reader, Out("report.xlsx")});
    ASSERT_EQ(Read.ExitCode, 0) << Read.Err.toStdString();
    EXPECT_EQ(Read.Out.trimmed(), Grand[0] + " " + Grand[1]);

    // With a sheet per page, each page's orders are on its sheet, together all of them.
    const TProcessResult Sheets =
        RunKiv({"convert", Out("report.zel"), "-o", Out("pages.xlsx"), "--sheet-per-page"});
    ASSERT_EQ(Sheets.ExitCode, 0) << Sheets.Err.toStdString();
    // Every sheet must hold a cell with the word Page, so each one carries its own footer. The
    // script prints the number of sheets and the orders on all of them together.
    const char* SheetReader = R"(
import datetime, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
orders = 0
for sheet in book.worksheets:
    rows = list(sheet.iter_rows(values_only=True))
    assert any('Page' in str(cell) for row in rows for cell in row if cell), 'a sheet without its page footer'
    orders += sum(1 for r in rows if isinstance(r[0], datetime.datetime))
print(len(book.worksheets), orders)
)";
    const TProcessResult SheetRead = RunTool(QStringLiteral("/usr/bin/python3"), {"-c", SheetReader, Out("pages.xlsx")});
    ASSERT_EQ(SheetRead.ExitCode, 0) << SheetRead.Err.toStdString();
    const TProcessResult Info = RunKiv({"info", Out("report.zel")});
    // The page count of the page file is what the number of sheets is measured by.
    const QRegularExpressionMatch PageCount = QRegularExpression(QStringLiteral("pages: +(\\d+)")).match(Info.Out);
    ASSERT_TRUE(PageCount.hasMatch()) << Info.Out.toStdString();
    EXPECT_EQ(SheetRead.Out.trimmed(), PageCount.captured(1) + " " + Grand[0]);
    // CSV has no sheets, so the option is a usage error there, which has exit code 2 and not 1.
    EXPECT_EQ(RunKiv({"convert", Out("report.zel"), "-o", Out("pages.csv"), "--sheet-per-page"}).ExitCode, 2);
}

namespace {

// The words of a page, sorted: the text elements of an SVG document, or a page of a PDF.
QStringList SortedWords(const QString& Text)
{
    // Two formats may store the same text in a different order and with other spacing. Sorting the
    // words leaves a comparison that finds a lost, extra or changed word, but says nothing about
    // where it stands.
    QStringList Words = Text.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
    Words.sort();
    return Words;
}

QStringList SvgWords(const QString& SvgFile)
{
    QFile File(SvgFile);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << SvgFile.toStdString();
    QXmlStreamReader Xml(&File);
    QString Text;
    while (!Xml.atEnd()) {
        // The blank keeps the words of neighbouring text elements apart. readElementText raises an
        // error at a nested element, which ends the loop and is reported by the check after it.
        if (Xml.readNext() == QXmlStreamReader::StartElement && Xml.name() == QLatin1String("text"))
            Text += Xml.readElementText() + u' ';
    }
    EXPECT_FALSE(Xml.hasError()) << Xml.errorString().toStdString();
    return SortedWords(Text);
}

} // namespace

// The SVG run prints one path for each page, so its output is both the page count and the list of
// files to open. The words are compared with those of the same page in a PDF of the same report.
TEST_F(KivRun, GroupedReportAsSvgHasOnePagePerFileWithThePdfsText)
{
    const TProcessResult Svg = KivRunCommand({Form("orders-by-region"), "-o", Out("report.svg"), "--locale", "en_US"});
    ASSERT_EQ(Svg.ExitCode, 0) << Svg.Err.toStdString();
    ASSERT_EQ(KivRunCommand({Form("orders-by-region"), "-o", Out("report.pdf"), "--locale", "en_US"}).ExitCode, 0);
    const int Pages = PdfInfo(Out("report.pdf")).Pages;
    const QStringList Written = Svg.Out.split(u'\n', Qt::SkipEmptyParts);
    // Has to stop the test when it fails, since the loop uses page numbers as indexes into
    // Written.
    ASSERT_EQ(Written.size(), Pages);
    // The first two pages and the last stand for the rest. The expected names also show that the
    // page number is not padded with zeros: report-1.svg.
    for (const int Page : {1, 2, Pages}) {
        SCOPED_TRACE(Page);
        EXPECT_EQ(Written[Page - 1], Out(QStringLiteral("report-%1.svg").arg(Page)));
        const TProcessResult PdfPage =
            RunTool(QStringLiteral("pdftotext"), {"-f", QString::number(Page), "-l", QString::number(Page), Out("report.pdf"), "-"});
        ASSERT_EQ(PdfPage.ExitCode, 0);
        EXPECT_EQ(SvgWords(Written[Page - 1]), SortedWords(PdfPage.Out));
    }
}

namespace {

// How far two pictures of a page differ: the share of 8 x 8 pixel blocks whose mean
// grey differs by more than 24 of 255. Blocks look past the antialiasing and the
// pixel or two that text may sit apart in two renderers, not past a missing or
// misplaced label.
double DifferentBlocks(const QImage& A, const QImage& B)
{
    const QImage GreyA = A.convertToFormat(QImage::Format_Grayscale8);
    const QImage GreyB = B.convertToFormat(QImage::Format_Grayscale8);
    // Works on the area the two pictures share and drops blocks cut off at the edge: a width of
    // 794 pixels gives 99 blocks, or 792 pixels.
    const int Width = std::min(GreyA.width(), GreyB.width()) / 8;
    const int Height = std::min(GreyA.height(), GreyB.height()) / 8;
    int Different = 0;
    for (int BlockY = 0; BlockY < Height; ++BlockY) {
        for (int BlockX = 0; BlockX < Width; ++BlockX) {
            // The differences keep their sign, so a stroke that sits a pixel further within the
            // same block cancels out. What remains is the difference in the amount of ink.
            int Sum = 0;
            for (int Y = BlockY * 8; Y < BlockY * 8 + 8; ++Y)
                for (int X = BlockX * 8; X < BlockX * 8 + 8; ++X)
                    Sum += int(GreyA.constScanLine(Y)[X]) - int(GreyB.constScanLine(Y)[X]);
            // Compares sums in place of means: a mean difference above 24 over 64 pixels is a sum
            // above 1536. A black block against a white one gives 64 * 255 = 16320.
            if (std::abs(Sum) > 24 * 64)
                ++Different;
        }
    }
    // Pictures too small for a single block count as wholly different, so an empty picture fails
    // the limit and does not pass as equal.
    return Width > 0 && Height > 0 ? double(Different) / (Width * Height) : 1;
}

} // namespace

// Page 1 of every example report: text, rules, shapes, pictures, symbols and barcodes.
TEST_F(KivRun, ReportsAsHtmlLookInABrowserAsTheirPagesDo)
{
    // MinPages is a lower bound for the pages in the HTML file, not the exact number. Parameters
    // go to the command line after the common options.
    struct TReport {
        const char* Name;
        QString FormFile;
        QStringList Parameters;
        int MinPages;
    };
    const TReport Reports[] = {
        {"orders-by-region", Form("orders-by-region"), {}, 11},
        {"invoice", Form("invoice"), {}, 11},
        {"customer-invoice", Form("customer-invoice"), {"-p", "customer=3", "-p", "date:date=2026-03-01"}, 1},
        {"open-orders", Form("open-orders"), {"-p", "asof:date=2027-01-15"}, 1},
        // It reads its data file beside the example.
        {"customers-csv", QStringLiteral(KIV_EXAMPLES_DIR "/forms/customers-csv.kfm"), {}, 1},
        {"minimal", Form("minimal"), {"-p", "city=%"}, 1},
        {"order-lines", Form("order-lines"), {}, 1},
        {"orders-list", Form("orders-list"), {}, 1},
        {"product-sheets", Form("product-sheets"), {}, 1},
    };
    for (const TReport& Report : Reports) {
        SCOPED_TRACE(Report.Name);
        const QString Name = QLatin1String(Report.Name);
        // The page file is made once and then converted twice, so the HTML and the PNG show the
        // same recorded pages and cannot differ through a second run over the data.
        const TProcessResult Run =
            KivRunCommand(QStringList{Report.FormFile, "-o", Out(Name + ".zel"), "--locale", "en_US"} + Report.Parameters);
        ASSERT_EQ(Run.ExitCode, 0) << Run.Err.toStdString();
        ASSERT_EQ(RunKiv({"convert", Out(Name + ".zel"), "-o", Out(Name + ".html")}).ExitCode, 0);
        // 96 dpi is the browser's own scale, where a CSS inch has 96 pixels, so the screenshot and
        // the picture match without resizing. The page number is part of the file name even for a
        // single page, hence the "-1.png" read next.
        ASSERT_EQ(RunKiv({"convert", Out(Name + ".zel"), "-o", Out(Name + ".png"), "--pages", "1", "--dpi", "96"}).ExitCode, 0);
        const QImage Png(Out(Name + "-1.png"));
        ASSERT_FALSE(Png.isNull());

        // Each browser run gets a new profile folder, so no settings, lock or cached state passes
        // from one report to the next. It is deleted at the end of the loop's round.
        QTemporaryDir Profile;
        ASSERT_TRUE(Profile.isValid());
        // The window is exactly as large as the PNG, so the screenshot holds the first page at the
        // same place. A visible scroll bar would take some of that width and shift or cover the
        // page.
        QStringList Args = {"--headless", "--disable-gpu", "--no-first-run", "--disable-background-networking",
                            "--disable-component-update", "--disable-sync", "--user-data-dir=" + Profile.path(),
                            "--hide-scrollbars", QStringLiteral("--window-size=%1,%2").arg(Png.width()).arg(Png.height()),
                            "--screenshot=" + Out(Name + "-shot.png"), QUrl::fromLocalFile(Out(Name + ".html")).toString()};
        // Chromium does not start as root with its sandbox on, as in many containers.
        if (geteuid() == 0)
            Args.prepend("--no-sandbox");
        const TProcessResult Browser = RunTool(QStringLiteral("chromium"), Args);
        ASSERT_EQ(Browser.ExitCode, 0) << "chromium (Debian package chromium) is needed: " << Browser.Err.toStdString();
        const QImage Shot(Out(Name + "-shot.png"));
        ASSERT_FALSE(Shot.isNull()) << Browser.Err.toStdString();
        // The two renderers shape and smooth glyphs their own ways: up to about 2 % of
        // the blocks differ on these pages. A page shifted by one line of text differs
        // in about 9 % (5 % on the sparse page of the smallest report), several times
        // as many.
        const double Different = DifferentBlocks(Shot, Png);
        EXPECT_LT(Different, 0.04);
        // The counter-check for the measure itself: against a picture moved by 18 pixels the
        // difference has to be clearly larger. With 0.02 for the real pair the moved one must
        // exceed 0.06; with 0.005 the floor of 0.03 applies.
        EXPECT_GT(DifferentBlocks(Shot, Png.copy(0, 18, Png.width(), Png.height())), std::max(0.03, 3 * Different));
        // A page's head holds the invoice's logo, Code 128 and QR Code: without them,
        // about 8 % of its blocks would differ.
        const QRect Head(0, 40, Png.width(), 128);
        // Checked apart from the whole page because the band is small. On a page 1123 pixels high,
        // 8 % of these 128 rows is about 0.9 % of all blocks, far below the page's limit of 4 %.
        EXPECT_LT(DifferentBlocks(Shot.copy(Head), Png.copy(Head)), 0.04);

        QFile Html(Out(Name + ".html"));
        ASSERT_TRUE(Html.open(QIODevice::ReadOnly));
        const QByteArray Text = Html.readAll();
        // Every page is a printed page of its own size.
        EXPECT_GE(Text.count("<div class=\"page "), Report.MinPages);
        // The number of page elements equals the number of @page rules, so none lacks its paper
        // size.
        EXPECT_EQ(Text.count("<div class=\"page "), Text.count("@page p"));
    }
}

// Rebuilds each paragraph from the product name and its number and looks for it in the flattened
// text of the PDF. A count of exactly one finds a paragraph lost at a page break as well as one
// printed on both sides of it.
TEST_F(KivRun, ProductSheetsPrintEveryParagraphOfTheirRichTextOnce)
{
    const TProcessResult Result = KivRunCommand({Form("product-sheets"), "-o", Out("sheets.pdf")});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err.toStdString();
    // Lines wrap inside paragraphs and paragraphs go on over pages: white space is made
    // single blanks, and the page footer and header between two pages are taken out.
    QString Text = PdfText(Out("sheets.pdf")).simplified();
    // "the marked Kiv Report sample: product sheets Page 2 Product sheets line" becomes "the
    // marked line". The heading is optional in the pattern, since no page follows the last footer.
    Text.replace(QRegularExpression(QStringLiteral(" ?Kiv Report sample: product sheets Page \\d+( Product sheets)? ?")),
                 QStringLiteral(" "));
    const auto Sheets = Query("SELECT product, sheet FROM product_sheets ORDER BY id");
    ASSERT_EQ(Sheets.size(), 8u);
    qsizetype At = 0;
    for (const QStringList& Sheet : Sheets) {
        const QString Title = "Product sheet: " + Sheet[0];
        EXPECT_EQ(Text.count(Title), 1) << Title.toStdString();
        // The title has to be found at At or later. Comparing with At - 1 lets the first title
        // stand at position 0, while a missing one gives -1 and fails.
        EXPECT_GT(Text.indexOf(Title, At), At - 1) << Title.toStdString();
        // Keeps the old position when the title is missing, so one failure does not upset the
        // search for the next sheet.
        At = std::max(At, Text.indexOf(Title, At));
        // The number of sections comes from the bold headings in the stored RTF, so the test
        // follows the data. The lower bound below makes sure there is something to loop over.
        const int Sections = int(Sheet[1].count(QStringLiteral("\\b Section ")));
        ASSERT_GE(Sections, 4);
        for (int Section = 1; Section <= Sections; ++Section) {
            const QString Paragraph = QStringLiteral("%1 section %2: handling notes for the warehouse and the customer "
                                                     "service. Store dry, stack no higher than the marked line, and check "
                                                     "the delivery against the order before it is signed. Returns need the "
                                                     "order number and the reason.")
                                          .arg(Sheet[0])
                                          .arg(Section);
            EXPECT_EQ(Text.count(Paragraph), 1) << Paragraph.toStdString();
        }
    }
    EXPECT_EQ(Text.count("End of sheet."), 8);
    EXPECT_GE(PdfInfo(Out("sheets.pdf")).Pages, 3);
}

// The same list is read back from the PDF and counted as PNG files; the page count of the PDF is
// the measure for both.
TEST_F(KivRun, ListHasEveryOrderAndNumberedPagesAsZelPdfAndPng)
{
    ASSERT_EQ(KivRunCommand({Form("orders-list"), "-o", Out("list.pdf"), "--locale", "en_US"}).ExitCode, 0);
    const QString Text = PdfText(Out("list.pdf"));
    const TPdfInfo Info = PdfInfo(Out("list.pdf"));
    EXPECT_EQ(Text.count("Order list"), Info.Pages);
    EXPECT_EQ(Text.count("Kiv Report sample: all orders"), Info.Pages);
    ExpectPageNumbers(Text, Info.Pages);
    // US Letter, 8.5 x 11 inches, is 612 x 792 points.
    for (const auto& [Width, Height] : Info.PageSizes) {
        EXPECT_NEAR(Width, 612, 1.0);
        EXPECT_NEAR(Height, 792, 1.0);
    }
    // Every order in number order: the first, one in the middle and the last.
    qsizetype At = 0;
    for (const QStringList& Order :
         Query("SELECT id, order_date, printf('%.2f', amount) FROM orders WHERE id IN (1, 1500, 3000) ORDER BY id")) {
        // Tied to a line break on both sides, so the id is the first thing on the line and the
        // amount the last. Otherwise order 1 could be found within the number of another order.
        const QRegularExpression Line(QStringLiteral("\\n *%1 +%2 .* %3\\n")
                                          .arg(Order[0], Order[1], QRegularExpression::escape(Grouped(Order[2]))));
        const qsizetype Found = Text.indexOf(Line, At);
        EXPECT_GE(Found, At) << Order.join(' ').toStdString();
        At = Found;
    }

    // The pictures are only counted, not looked at, so a very low resolution is enough. Each file
    // is one line of output, and the file after the last page must not exist.
    const TProcessResult Png = KivRunCommand({Form("orders-list"), "-o", Out("list.png"), "--dpi", "20"});
    ASSERT_EQ(Png.ExitCode, 0) << Png.Err.toStdString();
    EXPECT_EQ(Png.Out.count('\n'), Info.Pages);
    EXPECT_TRUE(QFile::exists(Out(QStringLiteral("list-%1.png").arg(Info.Pages))));
    EXPECT_FALSE(QFile::exists(Out(QStringLiteral("list-%1.png").arg(Info.Pages + 1))));
}

// Cuts the PDF's text into one section for each order and compares the lines and the total in it
// with the database. Afterwards it goes through the same text page by page for the headings
// repeated after a break.
TEST_F(KivRun, OrderLinesPrintUnderTheirOrderWithTotalsFromTheDatabase)
{
    const TProcessResult Result = KivRunCommand({Form("order-lines"), "-o", Out("lines.pdf"), "--locale", "en_US"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err.toStdString();
    const QString Text = PdfText(Out("lines.pdf"));
    static const QRegularExpression OrderHeading(QStringLiteral("^Order +(\\d+) "), QRegularExpression::MultilineOption);
    // Captures line number, product and quantity; the price has to be there but is not compared.
    // The lower-case product and the blanks in front set these rows apart from headings.
    static const QRegularExpression LineRow(QStringLiteral("^ +(\\d+) +([a-z]+) +(\\d+) +\\d+\\.\\d\\d$"),
                                            QRegularExpression::MultilineOption);
    static const QRegularExpression LineHeading(QStringLiteral("Line +Product +Quantity +Price"));
    static const QRegularExpression OrderTotal(QStringLiteral("Total quantity +(\\d+)\\n"));

    // The text of each order: from its heading to the next one (or the report's end).
    const auto Orders = Query("SELECT id FROM orders WHERE id <= 60 ORDER BY id");
    ASSERT_EQ(Orders.size(), 60u);
    std::vector<qsizetype> Starts;
    for (auto It = OrderHeading.globalMatch(Text); It.hasNext();)
        Starts.push_back(It.next().capturedStart());
    // Stops the test unless there is one heading for each order, because Starts and Orders are
    // read with the same index from here on.
    ASSERT_EQ(Starts.size(), Orders.size());
    int WithoutLines = 0;
    for (std::size_t I = 0; I < Orders.size(); ++I) {
        // A section goes up to the next order's heading, and for the last order up to the end of
        // the text, so that one also includes the grand total.
        const QString Section = Text.mid(Starts[I], (I + 1 < Starts.size() ? Starts[I + 1] : Text.size()) - Starts[I]);
        const QString Id = Orders[I][0];
        ASSERT_EQ(OrderHeading.match(Section).captured(1), Id);
        QStringList Printed;
        for (auto It = LineRow.globalMatch(Section); It.hasNext();) {
            const auto M = It.next();
            // Brings a printed row into the shape of a joined query row, for example "1 widget 5",
            // so that one list comparison covers content, order and number of lines.
            Printed << M.captured(1) + ' ' + M.captured(2) + ' ' + M.captured(3);
        }
        QStringList Expected;
        for (const QStringList& Line :
             Query(("SELECT line_no, product, quantity FROM order_lines WHERE order_id = " + Id + " ORDER BY line_no")
                       .toUtf8()
                       .constData()))
            Expected << Line.join(' ');
        EXPECT_EQ(Printed, Expected) << "order " << Id.toStdString();
        const auto Total = OrderTotal.match(Section);
        // An order without lines prints neither the heading of the lines nor a total. The count of
        // such orders is checked after the loop, so this branch is known to have run.
        if (Expected.isEmpty()) {
            ++WithoutLines;
            EXPECT_FALSE(Total.hasMatch()) << "order " << Id.toStdString();
            EXPECT_FALSE(Section.contains(LineHeading)) << "order " << Id.toStdString();
        } else {
            const auto Sum = Query(("SELECT SUM(quantity) FROM order_lines WHERE order_id = " + Id).toUtf8().constData());
            EXPECT_EQ(Total.captured(1), Sum.front()[0]) << "order " << Id.toStdString();
        }
    }
    EXPECT_GT(WithoutLines, 0);
    // Limited to the ids up to 60, the same orders that were expected in the report above.
    const auto Grand = Query("SELECT SUM(quantity) FROM order_lines WHERE order_id <= 60").front()[0];
    EXPECT_TRUE(Text.contains(QRegularExpression(QStringLiteral("Grand total quantity +%1\\n").arg(Grand))));

    // A page that goes on with the lines of an order starts with their heading again.
    const QStringList Pages = Text.split(u'\f');
    int Continued = 0;
    // Starts with the second page, as the first cannot continue anything. The empty piece that
    // follows the last form feed has no line row and is passed over.
    for (qsizetype Page = 1; Page < Pages.size(); ++Page) {
        const qsizetype FirstLine = Pages[Page].indexOf(LineRow);
        const qsizetype FirstOrder = Pages[Page].indexOf(OrderHeading);
        // A page continues an order only if a line row comes before any order heading. Pages
        // without line rows, or with an order heading first, need no repeated heading.
        if (FirstLine < 0 || (FirstOrder >= 0 && FirstOrder < FirstLine))
            continue;
        ++Continued;
        const qsizetype Heading = Pages[Page].indexOf(LineHeading);
        EXPECT_TRUE(Heading >= 0 && Heading < FirstLine) << "page " << Page + 1;
    }
    // Without a single order running over a page break the loop above would have checked nothing.
    EXPECT_GT(Continued, 0);
}

// Feeds the same two orders to the list once from CSV and once from JSON, in place of its SQLite
// query, and expects the same text from both. Wrong --data arguments then have to fail with their
// own message and without an output.
TEST_F(KivRun, CsvExampleAndDataFromCsvAndJsonFilesInPlaceOfAnyDataset)
{
    // The example reads its CSV file from beside the form, wherever kiv runs.
    const QString Example = QStringLiteral(KIV_EXAMPLES_DIR "/forms/customers-csv.kfm");
    const TProcessResult Csv = KivRunCommand({Example, "-o", Out("csv.pdf"), "--locale", "en_US"});
    ASSERT_EQ(Csv.ExitCode, 0) << Csv.Err.toStdString();
    const QString CsvText = PdfText(Out("csv.pdf"));
    EXPECT_TRUE(CsvText.contains(QRegularExpression(QStringLiteral("\\n *5 +Eve \"Evie\" Easton +North Haverbrook +2018-05-22 +980.00\\n"))))
        << CsvText.toStdString();
    EXPECT_TRUE(CsvText.contains(QRegularExpression(QStringLiteral("Total credit +2,560.25")))) << CsvText.toStdString();

    // The list's SQLite query gives way to a CSV file with the fields it shows.
    const QString Orders = Out("orders.csv");
    QFile File(Orders);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly));
    // The first row has a comma inside quotes, the second an empty amount. Both have to survive
    // the way through the report: the name stays in one piece, and the row is printed although it
    // has no amount.
    File.write("id,customer,order_date,product,quantity,amount\n"
               "7,\"Smith, Jo\",2026-02-03,Widget,2,19.5\n"
               "8,Lee,2026-02-04,Gadget,1,\n");
    // Closing flushes the text; until then kiv could read an incomplete file.
    File.close();
    const TProcessResult Run = KivRunCommand({Form("orders-list"), "-o", Out("list.pdf"), "--data", "OrderQuery=" + Orders});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err.toStdString();
    const QString Text = PdfText(Out("list.pdf"));
    EXPECT_TRUE(Text.contains(QRegularExpression(QStringLiteral("\\n *7 +2026-02-03 +Smith, Jo +Widget +2 +19.50\\n"))))
        << Text.toStdString();
    EXPECT_TRUE(Text.contains(QRegularExpression(QStringLiteral("\\n *8 +2026-02-04 +Lee +Gadget +1"))));
    // The database has an order 9, so a line for it would mean that the query was still used.
    EXPECT_FALSE(Text.contains(QRegularExpression(QStringLiteral("\\n *9 "))));

    // The same rows as the array at a pointer in a JSON file.
    const QString Json = Out("orders.json");
    QFile JsonFile(Json);
    ASSERT_TRUE(JsonFile.open(QIODevice::WriteOnly));
    // The null amount stands for the empty field of the CSV file, and the array lies two levels
    // down, so the argument has to name it with the pointer /export/orders.
    JsonFile.write(R"({"export": {"orders": [
        {"id": 7, "customer": "Smith, Jo", "order_date": "2026-02-03", "product": "Widget", "quantity": 2, "amount": 19.5},
        {"id": 8, "customer": "Lee", "order_date": "2026-02-04", "product": "Gadget", "quantity": 1, "amount": null}]}})");
    JsonFile.close();
    const TProcessResult FromJson =
        KivRunCommand({Form("orders-list"), "-o", Out("json.pdf"), "--data", "OrderQuery=" + Json + "#/export/orders"});
    ASSERT_EQ(FromJson.ExitCode, 0) << FromJson.Err.toStdString();
    // Equal text shows that dates, numbers and the missing amount come out alike from both
    // formats.
    EXPECT_EQ(PdfText(Out("json.pdf")), Text);

    for (const auto& [Argument, Message] :
         {std::pair{"Nope=" + Orders, QStringLiteral("the form has no dataset 'Nope'; it has OrderQuery")},
          {"OrderQuery", QStringLiteral("write NAME=FILE.csv")},
          {"OrderQuery=" + Orders + ".txt", QStringLiteral("kiv reads data from .csv and .json files")},
          {"OrderQuery=" + Json + "#/export/nothing", QStringLiteral("names nothing here")},
          {"OrderQuery=" + Out("missing.csv"), QStringLiteral("missing.csv")}}) {
        // Any nonzero code will do here; what tells the cases apart is the message. Each run names
        // the same output, which must not appear.
        const TProcessResult Bad = KivRunCommand({Form("orders-list"), "-o", Out("bad.pdf"), "--data", Argument});
        EXPECT_NE(Bad.ExitCode, 0);
        EXPECT_TRUE(Bad.Err.contains(Message)) << Bad.Err.toStdString();
        EXPECT_FALSE(QFile::exists(Out("bad.pdf")));
    }
}

// Finds the page on which each customer's invoice starts, derives from that how many pages each
// invoice has, and checks the page numbers printed on them.
TEST_F(KivRun, InvoicesStartOnTheirOwnPagesWithWrappedNotesAndTotalsDue)
{
    const TProcessResult Result = KivRunCommand({Form("invoice"), "-o", Out("invoice.pdf"), "--locale", "en_US"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err.toStdString();
    const TPdfInfo Info = PdfInfo(Out("invoice.pdf"));
    const auto Customers = Query("SELECT c.id, c.name, printf('%.2f', SUM(o.amount)) FROM orders o"
                                 " JOIN customers c ON c.id = o.customer_id WHERE c.id <= 6"
                                 " GROUP BY c.id ORDER BY c.id");
    ASSERT_EQ(Customers.size(), 6u);
    ASSERT_GE(Info.Pages, 6);
    QStringList PageTexts;
    // Reads the pages one at a time, because the checks need to know which page a text is on.
    // PageTexts counts from 0, pdftotext from 1.
    for (int Page = 1; Page <= Info.Pages; ++Page)
        PageTexts << RunTool("pdftotext", {"-layout", "-f", QString::number(Page), "-l", QString::number(Page),
                                           Out("invoice.pdf"), "-"})
                         .Out;
    // Page by page: each invoice begins at the top of a page.
    std::vector<int> Starts;
    int Page = 0;
    for (const QStringList& Customer : Customers) {
        // Page is not set back between customers, so the starts can only go up and an invoice out
        // of order is reported as missing. The line break in the pattern keeps customer 1 from
        // matching 11.
        for (; Page < Info.Pages; ++Page)
            if (PageTexts[Page].contains(QRegularExpression(QStringLiteral("Customer no\\. +%1\\n").arg(Customer[0]))))
                break;
        // For a missing invoice Page equals Info.Pages. The test goes on, and the later
        // differences become 0, so no index leaves PageTexts.
        EXPECT_LT(Page, Info.Pages) << "no invoice for customer " << Customer[0].toStdString();
        Starts.push_back(Page);
    }
    // Each invoice counts its own pages: "Page 1 of 2", "Page 2 of 2", "Page 1 of 1" ...
    Starts.push_back(Info.Pages);
    // The page count added at the end serves as the start after the last invoice. Starts of 0 and
    // 2 with an end of 3 mean invoices of two pages and one page.
    for (std::size_t Invoice = 0; Invoice + 1 < Starts.size(); ++Invoice) {
        const int Count = Starts[Invoice + 1] - Starts[Invoice];
        for (int Number = 1; Number <= Count; ++Number)
            EXPECT_TRUE(PageTexts[Starts[Invoice] + Number - 1].contains(
                QRegularExpression(QStringLiteral("Page +%1 of %2\\n").arg(Number).arg(Count))))
                << "invoice " << Invoice + 1 << ", its page " << Number << " of " << Count;
    }
    EXPECT_GT(Info.Pages, int(Customers.size())) << "no invoice takes more than a page";
    const QString Text = PdfText(Out("invoice.pdf"));
    // Six times for six customers, although there are more pages than that: the heading is printed
    // when an invoice starts and not on the pages that continue it.
    EXPECT_EQ(Text.count(QRegularExpression("\\nInvoice +Customer no\\.")), 6);
    for (const QStringList& Customer : Customers)
        EXPECT_TRUE(Text.contains(QRegularExpression(
            QStringLiteral("Total due +%1\\n").arg(QRegularExpression::escape(Grouped(Customer[2]))))))
            << Customer.join(' ').toStdString();

    // A long note is printed whole, over several lines.
    const auto Long = Query("SELECT notes FROM orders WHERE customer_id <= 6 AND length(notes) > 120 LIMIT 1");
    // The query asks for a note longer than 120 characters; without one the wrapping could not be
    // tested.
    ASSERT_FALSE(Long.empty());
    const QString Note = Long.front()[0];
    // Simplifying turns the line breaks of the wrapped note into single blanks, so the note can be
    // found as one string.
    EXPECT_TRUE(Text.simplified().contains(Note)) << Note.toStdString();
    const QString Start = Note.section(' ', 0, 3);
    const QString End = Note.section(' ', -3);
    // Takes the printed line from the note's first four words up to its end. If the last three
    // words were on it too, the note would not have been wrapped.
    const QString StartLine = Text.mid(Text.indexOf(Start)).section('\n', 0, 0);
    EXPECT_FALSE(StartLine.contains(End)) << StartLine.toStdString();
}

TEST_F(KivRun, AnInvoiceCarriesItsNumberAsCode128AndItsCustomerAsQrCode)
{
    // At 300 dpi the narrow bars and the small squares are several pixels wide, which a decoder
    // needs to tell them apart.
    const TProcessResult Result = KivRunCommand({Form("invoice"), "-o", Out("invoice.png"), "--dpi", "300"});
    ASSERT_EQ(Result.ExitCode, 0) << Result.Err.toStdString();
    const auto First = Query("SELECT id, name FROM customers ORDER BY id LIMIT 1");
    ASSERT_EQ(First.size(), 1u);
    // zbarimg prints a line for each symbol, its kind and its content with a colon between them.
    // The comparison of the whole list fails on a missing symbol and on an extra one.
    const TProcessResult Decoded = RunTool("zbarimg", {"-q", Out("invoice-1.png")});
    ASSERT_EQ(Decoded.ExitCode, 0) << Decoded.Err.toStdString();
    QStringList Symbols = Decoded.Out.split('\n', Qt::SkipEmptyParts);
    // The order in which the symbols are found is not fixed, so both sides are compared sorted.
    Symbols.sort();
    EXPECT_EQ(Symbols, (QStringList{"CODE-128:" + First[0][0], "QR-Code:" + First[0][1]}));
}

// Reads the RTF back with unrtf and looks for the customers in the order of their ids. Then a
// paged form is asked for RTF and the rich-text form for PDF; both must fail with exit code 1 and
// leave no file.
TEST_F(KivRun, RichTextPageWritesRtfAndEachKindOfPageRefusesTheOther)
{
    const TProcessResult Rtf = KivRunCommand({Form("customers-rtf"), "-o", Out("customers.rtf")});
    ASSERT_EQ(Rtf.ExitCode, 0) << Rtf.Err.toStdString();
    EXPECT_EQ(Rtf.Out, Out("customers.rtf") + "\n");
    const QString Text = RunTool("unrtf", {"--text", Out("customers.rtf")}).Out;
    qsizetype At = Text.indexOf("Customer directory");
    EXPECT_GE(At, 0) << Text.toStdString();
    for (const QStringList& Customer : Query("SELECT name, city FROM customers WHERE id <= 12 ORDER BY id")) {
        // Any white space may stand between name and city, a line break included, since unrtf lays
        // the text out in its own way.
        const qsizetype Found = Text.indexOf(QRegularExpression(QRegularExpression::escape(Customer[0]) + "\\s+" + Customer[1]), At);
        EXPECT_GT(Found, At) << Customer.join(' ').toStdString();
        At = Found;
    }

    const TProcessResult PagesAsRtf = KivRunCommand({Form("orders-list"), "-o", Out("list.rtf")});
    EXPECT_EQ(PagesAsRtf.ExitCode, 1);
    EXPECT_TRUE(PagesAsRtf.Err.contains("cannot be written as rich text")) << PagesAsRtf.Err.toStdString();
    const TProcessResult RtfAsPdf = KivRunCommand({Form("customers-rtf"), "-o", Out("customers.pdf")});
    EXPECT_EQ(RtfAsPdf.ExitCode, 1);
    EXPECT_TRUE(RtfAsPdf.Err.contains("use .rtf")) << RtfAsPdf.Err.toStdString();
    EXPECT_EQ(OutFiles(), QStringList{"customers.rtf"});
}

// Runs inside out/ because the file name in the page setup is relative, so the report lands where
// the test can list it and the printed path is the bare name. With the destination changed to the
// screen there is nowhere to write, and kiv asks for -o.
TEST_F(KivRun, WithoutOutputThePageSetupsDestinationDecides)
{
    const TProcessResult File = RunKiv({"run", Form("orders-list")}, Path("out"));
    ASSERT_EQ(File.ExitCode, 0) << File.Err.toStdString();
    EXPECT_EQ(File.Out, "orders-list.zel\n");
    EXPECT_EQ(RunKiv({"info", Out("orders-list.zel")}).ExitCode, 0);

    const QString Screen = Variant("orders-list", "orders-screen", "destFile", "destScreen");
    const TProcessResult ToScreen = RunKiv({"run", Screen}, Path("out"));
    EXPECT_EQ(ToScreen.ExitCode, 1);
    EXPECT_TRUE(ToScreen.Err.contains("give -o")) << ToScreen.Err.toStdString();
    EXPECT_EQ(OutFiles(), QStringList{"orders-list.zel"});
}

// A report that quits for want of data makes no page file: with -o and through the
// page setup's file destination kiv says so and keeps the earlier file, instead of
// reporting that file as written.
TEST_F(KivRun, AReportThatMakesNoPagesIsNotReportedAsWritten)
{
    // From takes in the line breaks and the indentation, so just that whole property line is
    // extended.
    const QString NoData = Variant("minimal", "minimal-nodata", "\n      DataSource = CustomerSource\n",
                                   "\n      DataSource = CustomerSource\n      NoDataQuit = True\n");
    // The first case names its output with -o, the second leaves it to the page setup. File is the
    // one that must stay untouched in either case.
    const struct {
        QStringList Output;
        const char* File;
        const char* Says;
    } Cases[] = {
        {{"-o", Out("list.zel")}, "list.zel", "kiv: The report made no pages\n"},
        {{}, "customers.zel", "kiv: The report did not write \"customers.zel\"\n"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.File);
        QFile Earlier(Out(QLatin1String(Case.File)));
        ASSERT_TRUE(Earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A known content that is no page file: if it is still there after the run, nothing was
        // written over it.
        Earlier.write("earlier");
        Earlier.close();
        const TProcessResult Result =
            RunKiv(QStringList{"run", NoData, "-p", "city=nowhere"} + Case.Output, Path("out"));
        EXPECT_EQ(Result.ExitCode, 1);
        EXPECT_EQ(Result.Err, QLatin1String(Case.Says));
        EXPECT_TRUE(Result.Out.isEmpty()) << Result.Out.toStdString();
        ASSERT_TRUE(Earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(Earlier.readAll(), QByteArray("earlier"));
        Earlier.close();
        // With data the same run writes the file.
        const TProcessResult Written = RunKiv(QStringList{"run", NoData, "-p", "city=%"} + Case.Output, Path("out"));
        EXPECT_EQ(Written.ExitCode, 0) << Written.Err.toStdString();
        // info accepts the file, so the text "earlier" has really been replaced by a page file.
        EXPECT_EQ(RunKiv({"info", Out(QLatin1String(Case.File))}).ExitCode, 0);
    }
}

// In German the separators change places, so 123456.70 is expected as 123.456,70. A run that
// ignored the option would print the en_US form and fail.
TEST_F(KivRun, LocaleChoosesTheFormatSettings)
{
    ASSERT_EQ(KivRunCommand({Form("orders-by-region"), "-o", Out("de.pdf"), "--locale", "de_DE"}).ExitCode, 0);
    const auto Grand = Query("SELECT printf('%.2f', SUM(amount)) FROM orders").front();
    EXPECT_TRUE(PdfText(Out("de.pdf")).contains(Grouped(Grand[0], u'.', u','))) << Grouped(Grand[0], u'.', u',').toStdString();
}

TEST_F(KivRun, BadInputFailsWithOneLineAndNoOutputFile)
{
    // A form whose "../data/sample.sqlite" is not there.
    ASSERT_TRUE(QDir(Root->path()).mkpath("elsewhere/forms"));
    // Copied into a folder without a data folder beside it, so the relative path in the form leads
    // nowhere.
    QFile::copy(Form("orders-list"), Path("elsewhere/forms/no-database.kfm"));
    // Exit 1 stands for a form or report that fails, 2 for a wrong command line. The variant named
    // bad%1x%2 checks that such signs in a file name come through the building of the message
    // unchanged.
    const struct {
        QStringList Args;
        int Exit;
        QString Says;
    } Cases[] = {
        {{Form("no-such")}, 1, "no-such.kfm"},
        {{Variant("orders-list", "syntax", "    Height = 18\n", "    Height = = 18\n")}, 1, "syntax.kfm"},
        {{Variant("orders-list", "bad%1x%2", "    Height = 18\n", "    Height = = 18\n")}, 1, "/bad%1x%2.kfm:"},
        {{Variant("orders-list", "unknown-class", "TKivTextLabel", "TKivNoSuchLabel")}, 1, "TKivNoSuchLabel"},
        {{Path("elsewhere/forms/no-database.kfm")}, 1, "sample.sqlite"},
        {{Variant("orders-list", "bad-sql", "ORDER BY o.id", "ORDER BY o.no_such_column")}, 1, "no_such_column"},
        // Not one blank page for a range that starts after the last page.
        {{Variant("orders-list", "late-range", "      PageSetup.Size = psLetter\n",
                  "      PageSetup.Size = psLetter\n      PageSetup.RangeStart = 5000\n")},
         1,
         "no pages in the range"},
        {{Variant("orders-list", "no-height", "      PageSetup.Size = psLetter\n",
                  "      PageSetup.Size = psLetter\n      PageSetup.TopMargin = 6\n      PageSetup.BottomMargin = 6\n")},
         1,
         "The margins leave no printable height"},
        // Not a finished report that shows "Unknown type" in every row.
        {{Variant("orders-list", "misspelt-field", "DataField = 'order_date'", "DataField = 'order_dat'")},
         1,
         "field order_dat, which the dataset OrderQuery does not have"},
        {{Form("orders-list"), "--report", "Nobody"}, 1, "no report called 'Nobody'"},
        {{Form("orders-list"), "--locale", "xx_QQ"}, 2, "unknown locale 'xx_QQ'"},
        {{Form("orders-list"), "-o", Out("list.pdf"), "--dpi", "100"}, 2, "--dpi applies to .png"},
        {{Form("orders-list"), "-o", Out("list.doc")}, 2, "use .zel, .pdf, .png or .rtf"},
        {{Form("orders-list"), Form("invoice")}, 2, "more than one form file"},
    };
    for (const auto& Case : Cases) {
        const std::string Call = Case.Args.join(' ').toStdString();
        // Each fault is tried with a page file and with a PDF as output, as both must fail alike.
        // A case that brings its own -o simply runs twice.
        for (const char* Output : {"out.zel", "out.pdf"}) {
            QStringList Args = Case.Args;
            if (!Args.contains("-o"))
                Args << "-o" << Out(QLatin1String(Output));
            const TProcessResult Result = KivRunCommand(Args);
            EXPECT_EQ(Result.ExitCode, Case.Exit) << Call << ' ' << Output;
            EXPECT_TRUE(Result.Err.startsWith("kiv: ")) << Call << ": " << Result.Err.toStdString();
            // The reason has to be on the first line, whatever may follow it.
            EXPECT_TRUE(Result.Err.section('\n', 0, 0).contains(Case.Says)) << Call << ": " << Result.Err.toStdString();
            // Only failures of a report are held to a single line; a usage error may say more.
            if (Case.Exit == 1) {
                EXPECT_EQ(Result.Err.count('\n'), 1) << Call << ": " << Result.Err.toStdString();
            }
        }
    }
    // A folder that cannot be written.
    const TProcessResult Unwritable = KivRunCommand({Form("orders-list"), "-o", "/proc/kiv-report.pdf"});
    EXPECT_EQ(Unwritable.ExitCode, 1);
    EXPECT_TRUE(Unwritable.Err.startsWith("kiv: ")) << Unwritable.Err.toStdString();
    // SetUp emptied the folder, so this covers all the runs above, leftovers of a broken run
    // included.
    EXPECT_EQ(OutFiles(), QStringList());
    // Opening a database that is missing must not create it, or the second attempt would meet an
    // empty one and fail with another message.
    EXPECT_FALSE(QFile::exists(Path("elsewhere/data/sample.sqlite")));
}

// A signal stops kiv midway: in generation (SIGINT, SIGHUP, SIGKILL) or while the PDF
// is drawn (SIGTERM). Nothing is left in the temporary folder or beside the output,
// not even after SIGKILL, and the earlier output is kept; the other signals end kiv
// with 128 + the signal's number.
TEST_F(KivRun, SignalsLeaveNoTemporaryFileAndKeepTheEarlierOutput)
{
    // Large enough that generation and conversion take a while after the first spill.
    QDir Big(Path("big"));
    // A folder tree of its own, so the large database does not replace the one shared by the
    // suite.
    ASSERT_TRUE(Big.mkpath("forms") && Big.mkpath("data") && Big.mkpath("out"));
    ASSERT_TRUE(QFile::copy(Form("orders-list"), Big.filePath("forms/orders-list.kfm")));
    ASSERT_TRUE(MakeSampleDatabase(Big.filePath("data/sample.sqlite"), 300000));
    enum TPhase { Generating, Converting };
    // Says is all that may be on stderr. It is empty for SIGKILL, which a program cannot catch and
    // so cannot report.
    const struct {
        int Signal;
        const char* Output;
        TPhase Phase;
        const char* Says;
    } Cases[] = {
        {SIGINT, "list.zel", Generating, "kiv: stopped by SIGINT\n"},
        {SIGHUP, "list.pdf", Generating, "kiv: stopped by SIGHUP\n"},
        {SIGTERM, "list.pdf", Converting, "kiv: stopped by SIGTERM\n"},
        {SIGKILL, "list.zel", Generating, ""},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Signal);
        QTemporaryDir Temp;
        ASSERT_TRUE(Temp.isValid());
        const QString Output = Big.filePath(QStringLiteral("out/") + QLatin1String(Case.Output));
        {
            // The block closes the file before kiv starts, so the earlier content is on the disk
            // by then.
            QFile Earlier(Output);
            ASSERT_TRUE(Earlier.open(QIODevice::WriteOnly | QIODevice::Truncate));
            Earlier.write("earlier output");
        }
        TKivChild Child({"run", Big.filePath("forms/orders-list.kfm"), "-o", Output}, Temp.path());
        // A page file for the PDF spills into the temporary folder while the report
        // generates, and the PDF's temporary file opens when the pages are drawn; a
        // .zel output's temporary file takes the records from the start.
        const bool Spilling = Case.Phase == Generating && !QLatin1String(Case.Output).endsWith(QLatin1String(".zel"));
        // Waits for a sign of the phase in place of a fixed time: a file open in the temporary
        // folder means that pages are spilling, one in out/ that the output is being written.
        ASSERT_TRUE(Child.WaitForOpenFileIn(Spilling ? Temp.path() : Big.filePath("out")));
        Child.Kill(Case.Signal);
        const TProcessResult Result = Child.Finish();
        // SIGINT gives 130, SIGTERM 143 and SIGKILL 137. Finish adds the 128 itself when a signal
        // ended the process, so a kiv that exits with the code and one that dies of the signal
        // both fit.
        EXPECT_EQ(Result.ExitCode, 128 + Case.Signal) << Result.Err.toStdString();
        EXPECT_EQ(Result.Err, QLatin1String(Case.Says));
        EXPECT_TRUE(Result.Out.isEmpty()) << Result.Out.toStdString();
        EXPECT_EQ(QDir(Temp.path()).entryList({"Zel*"}, QDir::AllEntries | QDir::Hidden), QStringList());
        QFile Earlier(Output);
        ASSERT_TRUE(Earlier.open(QIODevice::ReadOnly));
        EXPECT_EQ(Earlier.readAll(), QByteArray("earlier output"));
        // Hidden files are listed too, so a temporary file with a leading dot beside the output
        // would be noticed.
        EXPECT_EQ(QDir(Big.filePath("out")).entryList(QDir::Files | QDir::Hidden), QStringList{Case.Output});
        // The cases do not all use the same output name; a file left from one would turn up in the
        // next one's listing.
        Earlier.remove();
    }
}

// Arguments that start with '-' are options of the generator, never names of databases.
TEST(SampleDatabase, OptionsAreUsageAndNeverFileNames)
{
    // Needs no reports and so no fixture: the generator runs with this empty folder as its working
    // directory, and any file it makes from an argument appears here.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const struct {
        QStringList Args;
        int Exit;
        const char* Says; // on stdout for 0, on stderr else
    } Cases[] = {
        {{"--help"}, 0, "usage: kiv-sample-db"},
        {{"-h"}, 0, "usage: kiv-sample-db"},
        {{"out.sqlite", "--help"}, 0, "usage: kiv-sample-db"},
        {{"--bogus"}, 2, "unknown option '--bogus'"},
        {{"-x", "out.sqlite"}, 2, "unknown option '-x'"},
        {{"out.sqlite", "12x"}, 2, "ORDERS must be a positive number"},
        {{"out.sqlite", "0"}, 2, "ORDERS must be a positive number"},
        {{}, 2, "usage: kiv-sample-db"},
    };
    for (const auto& Case : Cases) {
        const std::string Call = Case.Args.join(' ').toStdString();
        const TProcessResult Result = RunTool(QStringLiteral(KIV_SAMPLE_DB_EXECUTABLE), Case.Args, Dir.path());
        EXPECT_EQ(Result.ExitCode, Case.Exit) << Call;
        EXPECT_TRUE((Case.Exit == 0 ? Result.Out : Result.Err).contains(QLatin1String(Case.Says)))
            << Call << ": " << Result.Err.toStdString();
        // Checked after every call, so a file made by one case is not put down to the next. It
        // also covers out.sqlite, which must not be made when another argument is wrong.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList()) << Call;
    }
    // "--" lets a name that starts with '-' through.
    EXPECT_EQ(RunTool(QStringLiteral(KIV_SAMPLE_DB_EXECUTABLE), {"--", "-odd.sqlite", "5"}, Dir.path()).ExitCode, 0);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{"-odd.sqlite"});
}

// Under a file size limit every kind of output fails as on a full disk: one line naming
// the file and the system's reason, exit 1, and the earlier output as it was.
TEST_F(KivRun, OutputOnAFullDiskSaysWhyAndKeepsTheEarlierOutput)
{
    // Kept outside out/, so the listing of that folder shows the output alone.
    QDir Small(Path("small"));
    ASSERT_TRUE(Small.mkpath("forms") && Small.mkpath("data"));
    // Over a database of 100 orders the page file stays in memory while it is recorded.
    const auto SmallForm = [&Small](const char* Name) {
        return Small.filePath(QStringLiteral("forms/%1.kfm").arg(QLatin1String(Name)));
    };
    for (const char* Name : {"orders-list", "customers-rtf"})
        ASSERT_TRUE(QFile::copy(Form(Name), SmallForm(Name)));
    ASSERT_TRUE(MakeSampleDatabase(Small.filePath("data/sample.sqlite"), 100));
    // Failing differs from Output for PNG, where every page is a file of its own and the first one
    // is what meets the limit.
    const struct {
        const char* Form;
        const char* Output;
        const char* Failing; // the file whose write fails
    } Cases[] = {
        {"orders-list", "out.pdf", "out.pdf"},
        {"orders-list", "out.zel", "out.zel"},
        {"orders-list", "out.png", "out-1.png"},
        {"customers-rtf", "out.rtf", "out.rtf"},
    };
    const QByteArray Earlier("earlier output");
    for (const auto& Case : Cases) {
        QFile File(Out(QLatin1String(Case.Failing)));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Earlier);
        File.close();
        const TProcessResult Result =
            RunKivWithFileSizeLimit({"run", SmallForm(Case.Form), "-o", Out(QLatin1String(Case.Output))}, 1024);
        EXPECT_EQ(Result.ExitCode, 1) << Case.Output;
        EXPECT_EQ(Result.Err.toStdString(), QStringLiteral("kiv: Cannot write file \"%1\": File too large\n")
                                                .arg(Out(QLatin1String(Case.Failing)))
                                                .toStdString());
        EXPECT_TRUE(Result.Out.isEmpty()) << Case.Output;
        // Only the earlier file is there, so no partial or temporary file stayed beside it.
        EXPECT_EQ(OutFiles(), QStringList{QLatin1String(Case.Failing)});
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        EXPECT_EQ(File.readAll(), Earlier) << Case.Output;
        File.close();
        // The next case writes another name and expects to find that one alone.
        File.remove();
    }
}

// A page file too large for memory goes into the output's temporary file while it is
// recorded. Under a file size limit that this stops midway, or that leaves room for
// the records but not for the head that goes before them at the end, kiv fails in one
// line naming the output and the system's reason, and the earlier output stays with
// nothing beside it.
TEST_F(KivRun, ARecordingOutputOnAFullDiskSaysWhyAndKeepsTheEarlierOutput)
{
    QDir Large(Path("large"));
    ASSERT_TRUE(Large.mkpath("forms") && Large.mkpath("data"));
    const QString LargeForm = Large.filePath("forms/orders-list.kfm");
    ASSERT_TRUE(QFile::copy(Form("orders-list"), LargeForm));
    ASSERT_TRUE(MakeSampleDatabase(Large.filePath("data/sample.sqlite"), 5000));
    const QString Output = Out("list.zel");
    ASSERT_EQ(KivRunCommand({LargeForm, "-o", Output}).ExitCode, 0);
    // The size of a complete output is measured first, so that the limits below follow from it and
    // need no change when the format or the sample grows.
    const qint64 Whole = QFileInfo(Output).size();
    ASSERT_GT(Whole, 2 * 512000); // more than the page stream keeps in memory, twice
    const QByteArray Earlier("earlier output");
    // Half of a file above 1024000 bytes is still more than the 512000 kept in memory, so that run
    // is stopped while records go to the disk. One byte less than the whole lets nearly everything
    // through and fails at the very end.
    for (const qint64 Limit : {Whole / 2, Whole - 1}) {
        SCOPED_TRACE(Limit);
        QFile File(Output);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Earlier);
        File.close();
        const TProcessResult Result = RunKivWithFileSizeLimit({"run", LargeForm, "-o", Output}, Limit);
        EXPECT_EQ(Result.ExitCode, 1);
        // Start and end of the message are checked on their own, so the text between the file name
        // and the system's reason may vary.
        EXPECT_TRUE(Result.Err.startsWith(QStringLiteral("kiv: Cannot write file \"%1\"").arg(Output)))
            << Result.Err.toStdString();
        EXPECT_TRUE(Result.Err.endsWith(QLatin1String(": File too large\n"))) << Result.Err.toStdString();
        EXPECT_EQ(OutFiles(), QStringList{"list.zel"});
        ASSERT_TRUE(File.open(QIODevice::ReadOnly));
        EXPECT_EQ(File.readAll(), Earlier);
        File.close();
    }
    QFile::remove(Output);
}

// Output through a link to a device node (or, for a user who cannot make one, a pipe)
// is refused before anything is written; the node and the link stay.
TEST_F(KivRun, OutputToADeviceThroughALinkIsRefused)
{
    const QString Node = Out("node");
    // The system calls below take the name as bytes in the file system's encoding.
    const QByteArray NodePath = QFile::encodeName(Node);
    // A node of the null device's numbers made here, never one of the system's.
    const bool Device = geteuid() == 0 && ::mknod(NodePath.constData(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    // Making a device can fail even for root, for instance in a container; the pipe then takes its
    // place, and Device decides which wording is expected.
    ASSERT_TRUE(Device || ::mkfifo(NodePath.constData(), 0600) == 0);
    ASSERT_TRUE(QFile::link(Node, Out("dev.zel")));

    const TProcessResult Result = KivRunCommand({Form("orders-list"), "-o", Out("dev.zel")});
    EXPECT_EQ(Result.ExitCode, 1);
    const QString Refusal = QStringLiteral("kiv: Cannot create file \"%1\": it is a %2, not a regular file\n");
    EXPECT_EQ(Result.Err.toStdString(),
              Refusal.arg(Out("dev.zel"), Device ? "character device" : "pipe").toStdString());
    // lstat looks at the node itself. Had kiv put a regular file in its place, the type bits would
    // be those of a regular file.
    struct stat Status {};
    ASSERT_EQ(::lstat(NodePath.constData(), &Status), 0);
    EXPECT_EQ(Status.st_mode & S_IFMT, mode_t(Device ? S_IFCHR : S_IFIFO));
    EXPECT_TRUE(QFileInfo(Out("dev.zel")).isSymLink());
    // System is needed to list devices and pipes, which QDir leaves out otherwise. The exact list
    // also shows that no temporary file was added.
    EXPECT_EQ(QDir(Path("out")).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot, QDir::Name),
              (QStringList{"dev.zel", "node"}));
}

// Runs the example program first with a path where no database is and then with the real one. The
// second run proves that the first failed because of the database and not for some other reason.
TEST_F(KivRun, TheExampleProgramFailsOverADatabaseThatIsNotThere)
{
    const QString Missing = Path("data/nosuch.sqlite");
    const TProcessResult Result = RunTool(QStringLiteral(KIV_RUN_REPORT_EXECUTABLE), {Missing, Out("r.pdf")});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_TRUE(Result.Err.contains("nosuch.sqlite")) << Result.Err.toStdString();
    EXPECT_FALSE(Result.Out.contains("pages written")) << Result.Out.toStdString();
    EXPECT_EQ(OutFiles(), QStringList());
    EXPECT_FALSE(QFile::exists(Missing)); // reading never makes the database

    const TProcessResult Made = RunTool(QStringLiteral(KIV_RUN_REPORT_EXECUTABLE), {Path("data/sample.sqlite"), Out("r.pdf")});
    EXPECT_EQ(Made.ExitCode, 0) << Made.Err.toStdString();
    EXPECT_EQ(OutFiles(), QStringList{"r.pdf"});
}

// Goes from listing the parameters through a normal run and values with quotes to another database
// file, and ends with the calls that have to fail.
TEST_F(KivRun, ParametersPickTheInvoiceAndAreBoundNeverPutIntoTheSql)
{
    const TProcessResult List = KivRunCommand({"--list-params", Form("customer-invoice")});
    ASSERT_EQ(List.ExitCode, 0) << List.Err.toStdString();
    // Each line tells where the value goes: into a query of the form or into one of its variables.
    EXPECT_EQ(List.Out, "customer: query InvoiceQuery\ndate: variable InvoiceDate\n");

    const TProcessResult Run = KivRunCommand({Form("customer-invoice"), "-o", Out("17.pdf"), "--locale", "en_US", "-p",
                                              "customer=17", "-p", "date:date=2027-01-15"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err.toStdString();
    const QString Text = PdfText(Out("17.pdf"));
    const auto Due = Query("SELECT printf('%.2f', SUM(amount)) FROM orders WHERE customer_id = 17").front();
    // Both counts are equal only if every printed customer number is 17. As zero would equal zero,
    // the next line asks for at least one.
    EXPECT_EQ(Text.count(QRegularExpression("Customer no\\. +\\d+\\n")), Text.count("Customer no. 17\n")) << Text.toStdString();
    EXPECT_GE(Text.count("Customer no. 17\n"), 1);
    EXPECT_TRUE(Text.contains(QRegularExpression("Total due +" + QRegularExpression::escape(Grouped(Due[0])) + "\\n")));
    EXPECT_TRUE(Text.contains(QRegularExpression("Invoice date +2027-01-15"))) << Text.toStdString();

    // A quote or SQL in a value is part of the value: no customer has that number, and
    // the invoice has no rows.
    for (const char* Value : {"customer=17' OR '1'='1", "customer=0 OR 1=1"}) {
        const TProcessResult Quoted =
            KivRunCommand({Form("customer-invoice"), "-o", Out("quoted.pdf"), "-p", Value, "-p", "date:date=2027-01-15"});
        // Pasted into the SQL, "0 OR 1=1" would be true for every row and print real customer
        // numbers. Any number that starts with 1 to 9 would show that.
        EXPECT_FALSE(PdfText(Out("quoted.pdf")).contains(QRegularExpression("Customer no\\. +[1-9]")))
            << Value << ": " << Quoted.Err.toStdString();
    }

    // Another database file, for the one connection or by its name.
    ASSERT_TRUE(QDir(Root->path()).mkpath("moved/forms"));
    // There is no data folder beside this copy, so the run can succeed only through --database.
    QFile::copy(Form("customer-invoice"), Path("moved/forms/invoice.kfm"));
    for (const QString& Database : {Path("data/sample.sqlite"), "Orders=" + Path("data/sample.sqlite")}) {
        const TProcessResult Moved = KivRunCommand({Path("moved/forms/invoice.kfm"), "-o", Out("moved.pdf"), "--database",
                                                    Database, "-p", "customer:int=17", "-p", "date:date=2027-01-15"});
        EXPECT_EQ(Moved.ExitCode, 0) << Database.toStdString() << ": " << Moved.Err.toStdString();
        EXPECT_TRUE(PdfText(Out("moved.pdf")).contains("Customer no. 17\n")) << Database.toStdString();
    }

    // Code 2 is for arguments that are wrong in themselves, such as a missing, unknown or badly
    // typed parameter; code 1 is for a database that cannot be opened.
    const struct {
        QStringList Args;
        int Exit;
        QString Says;
    } Failures[] = {
        {{"-p", "customer=17"}, 2, "the form takes the parameter 'date': give it with -p date=VALUE"},
        {{"-p", "customer=17", "-p", "date:date=2027-01-15", "-p", "nobody=1"}, 2,
         "unknown parameter 'nobody': the form takes customer, date"},
        {{"-p", "customer:int=seventeen"}, 2, "parameter 'customer': 'seventeen' is not a whole number"},
        {{"-p", "date:date=15.01.2027"}, 2, "parameter 'date': '15.01.2027' is not a date (written YYYY-MM-DD)"},
        {{"-p", "customer:money=17"}, 2, "parameter 'customer': unknown type 'money'"},
        {{"-p", "=17"}, 2, "-p wants NAME=VALUE"},
        {{"--database", Path("data/none.sqlite"), "-p", "customer=17"}, 1, "none.sqlite"},
        {{"--database", "Nowhere=x.sqlite=1", "-p", "customer=17"}, 1, "x.sqlite=1"},
    };
    for (const auto& Case : Failures) {
        const TProcessResult Result = KivRunCommand(QStringList{Form("customer-invoice"), "-o", Out("bad.pdf")} + Case.Args);
        EXPECT_EQ(Result.ExitCode, Case.Exit) << Case.Args.join(' ').toStdString();
        EXPECT_TRUE(Result.Err.section('\n', 0, 0).contains(Case.Says)) << Result.Err.toStdString();
    }
    // One check after the loop is enough, since all failing runs share the same output name.
    EXPECT_FALSE(QFile::exists(Out("bad.pdf")));
}

// Checks the heading, the page numbers, the row numbers and the final count of the report against
// a query with the same condition as the parameter.
TEST_F(KivRun, ExampleOfTheFormFileDocsPrintsTheSystemValues)
{
    // The date is taken before and after the run, and either may be printed, so a run that passes
    // midnight does not fail.
    const QString Before = QDate::currentDate().toString(Qt::ISODate);
    const TProcessResult Run = KivRunCommand({Form("minimal"), "-o", Out("minimal.pdf"), "-p", "city=Town %"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err.toStdString();
    const QString After = QDate::currentDate().toString(Qt::ISODate);
    const QString Text = PdfText(Out("minimal.pdf"));
    const TPdfInfo Info = PdfInfo(Out("minimal.pdf"));
    const auto Customers = Query("SELECT name FROM customers WHERE city LIKE 'Town %' ORDER BY name");
    // More than one page is needed to show that the heading is repeated.
    ASSERT_GT(Info.Pages, 1);
    ExpectPageNumbers(Text, Info.Pages, true);
    // Title, parameter and start of the run head every page.
    EXPECT_EQ(Text.count(QRegularExpression(QStringLiteral("Customers +Town % +(%1|%2) \\d\\d:\\d\\d\\n").arg(Before, After))),
              Info.Pages)
        << Text.toStdString();
    // Numbered rows from 1, and the count at the end.
    const QRegularExpression Row(QStringLiteral("\\n *%1 +%2 ").arg(Customers.size()).arg(Customers.back()[0]));
    // The first row has to carry number 1, and the last one the number of customers, so the
    // counter runs without a gap or a restart at a page break.
    EXPECT_TRUE(Text.contains(QRegularExpression("\\n *1 +" + Customers.front()[0] + " "))) << Text.toStdString();
    EXPECT_TRUE(Text.contains(Row)) << Text.toStdString();
    EXPECT_TRUE(Text.contains(QRegularExpression(QStringLiteral("\\nCustomers +%1\\n").arg(Customers.size()))));
}

// Works out discount, net amount and due text again in SQL and looks for a line with exactly these
// values for each order. The fixed date in asof keeps the overdue days the same on whatever day
// the test runs.
TEST_F(KivRun, ExpressionColumnsComputeDiscountsAndOverdueTexts)
{
    const TProcessResult Run = KivRunCommand({Form("open-orders"), "-o", Out("open.pdf"), "--locale", "en_US", "-p",
                                              "asof:date=2027-01-15"});
    ASSERT_EQ(Run.ExitCode, 0) << Run.Err.toStdString();
    const QString Text = PdfText(Out("open.pdf"));
    const TPdfInfo Info = PdfInfo(Out("open.pdf"));
    ExpectPageNumbers(Text, Info.Pages, true);
    EXPECT_EQ(Text.count("as of 2027-01-15"), Info.Pages);
    // The same figures from SQL: 5 % off from 20 pieces (the column is empty where
    // there is none: its label prints when Discount > 0), due 30 days after the order.
    const auto Orders = Query(
        "SELECT id, printf('%.2f', amount), printf('%.2f', d), printf('%.2f', amount - d), "
        "CASE WHEN julianday(order_date) + 30 < julianday('2027-01-15') "
        "THEN 'overdue ' || CAST(julianday('2027-01-15') - julianday(order_date) - 30 AS INTEGER) || ' days' "
        "ELSE 'due ' || date(order_date, '+30 days') END "
        "FROM (SELECT *, CASE WHEN quantity >= 20 THEN round(amount * 0.05 + 1e-9, 2) ELSE 0 END AS d FROM orders "
        "WHERE NOT paid AND order_date >= '2026-11-01') ORDER BY id");
    // An order of 2026-12-01 is 45 days old on 2027-01-15 and so reads "overdue 15 days"; one of
    // 2026-12-16 is due that very day and reads "due 2027-01-15", as the comparison is strict. The
    // small addend in the query lifts a discount such as 9.995, which may be stored slightly too
    // low, so that it rounds up to 10.00.
    ASSERT_GT(Orders.size(), 100u);
    qsizetype At = 0;
    for (const QStringList& Order : Orders) {
        // Without a discount this part is empty and the net amount has to follow the amount
        // directly, so a printed 0.00 would fail. Otherwise it brings its own trailing blanks for
        // the pattern below.
        const QString Discount =
            Order[2] == "0.00" ? QString() : QRegularExpression::escape(Grouped(Order[2])) + QStringLiteral(" +");
        const QRegularExpression Line(QStringLiteral("\\n *%1 +\\S+ .* %2 +%3%4 +%5\\n")
                                          .arg(Order[0], QRegularExpression::escape(Grouped(Order[1])), Discount,
                                               QRegularExpression::escape(Grouped(Order[3])), Order[4]));
        // Searching from the last find on makes sure that the orders come in the order of their
        // ids.
        const qsizetype Found = Text.indexOf(Line, At);
        EXPECT_GE(Found, At) << Order.join(' ').toStdString();
        At = std::max(At, Found);
    }

    // A fault in an expression fails the run, naming the variable and the column.
    const TProcessResult Bad =
        KivRunCommand({Variant("open-orders", "bad-expression", "round(Amount * 0.05, 2)", "round(Amount * , 2)"), "-o",
                       Out("bad.pdf"), "-p", "asof=2027-01-15"});
    // The variant takes away the second factor, so the fault lies at the comma and can be named
    // with its column.
    EXPECT_EQ(Bad.ExitCode, 1);
    EXPECT_TRUE(Bad.Err.contains("The expression of the variable Discount, column 35: expected a value, not \",\""))
        << Bad.Err.toStdString();
    const TProcessResult NoCondition =
        KivRunCommand({Variant("open-orders", "bad-condition", "PrintWhen = 'Discount > 0'", "PrintWhen = 'Discount'"),
                       "-o", Out("bad.pdf"), "-p", "asof=2027-01-15"});
    // Here the condition is just the amount. A number is not taken as true or false; it has to be
    // compared, as in the example's Discount > 0.
    EXPECT_EQ(NoCondition.ExitCode, 1);
    EXPECT_TRUE(NoCondition.Err.contains("The PrintWhen condition of the label DiscountLabel, column 1: expected a "
                                         "condition, not a value of type dtypeCurrency"))
        << NoCondition.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Out("bad.pdf")));
}

// Output and progress arrive in one stream, since the terminal is stdout and stderr at once, so
// their order can be read from their positions.
TEST_F(KivRun, ProgressIsShownWhileAReportGeneratesOnATerminal)
{
    const TProcessResult Terminal = RunKivOnTerminal({"run", Form("orders-list"), "-o", Out("t.zel")});
    ASSERT_EQ(Terminal.ExitCode, 0) << Terminal.Out.toStdString();
    // A carriage return followed by the sequence that erases to the end of the line: each progress
    // text replaces the one before it.
    const qsizetype Bar = Terminal.Out.indexOf("\r\033[Kgenerating [");
    EXPECT_GE(Bar, 0) << Terminal.Out.toStdString();
    // The path has to come after the last erase, so that the bar is gone and does not wipe the
    // result away. A missing path gives -1 and fails as well.
    EXPECT_GT(Terminal.Out.indexOf(Out("t.zel")), Terminal.Out.lastIndexOf("\r\033[K"));
}

} // namespace
} // namespace kiv::testing
