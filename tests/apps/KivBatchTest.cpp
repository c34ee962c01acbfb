// kiv batch: the parameter table as read from CSV, the output names made from it, the
// slices of shards, and the built kiv running batches of the example invoice over a
// sample database, whole and as shards, with failing rows and a stop by signal.

#include "KivProcess.h"

#include "BatchRuns.h"
#include "CommandLine.h"
#include "CsvTable.h"

#include "kiv/platform/rtl/Exceptions.h"
#include "support/FuzzSeed.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <csignal>
#include <memory>

namespace kiv::testing {
namespace {

using cli::TBatchRun;
using cli::TCsvTable;
using cli::TShard;
using cli::TUsageError;

// One table mixes a byte order mark, both line ends, quoted commas, doubled quotes, a line break
// inside quotes, a blank line and a last line without its end, so the line numbers checked below
// have to survive all of them together.
TEST(CsvTable, ReadsQuotesLineBreaksAndBothLineEnds)
{
    const TCsvTable Table = TCsvTable::Parse("\xEF\xBB\xBF" "name,note:text\r\n"
                                             "plain,\"a, b\"\r\n"
                                             "\n"
                                             "\"say \"\"hi\"\"\",\"two\nlines\"\n"
                                             ",\n"
                                             "last,x",
                                             "p.csv");
    // The byte order mark is not part of the first name, and the header cells keep their type
    // suffix: "note:text" comes back whole, and splitting off the type is left to BatchRuns.
    EXPECT_EQ(Table.Header(), (QStringList{"name", "note:text"}));
    // The blank line is no row, but the line holding just a comma is one, with two empty fields.
    // That makes four rows out of seven lines of text.
    ASSERT_EQ(Table.RowCount(), 4);
    EXPECT_EQ(Table.Row(0), (QStringList{"plain", "a, b"}));
    EXPECT_EQ(Table.Row(1), (QStringList{"say \"hi\"", "two\nlines"}));
    EXPECT_EQ(Table.Row(2), (QStringList{"", ""}));
    EXPECT_EQ(Table.Row(3), (QStringList{"last", "x"}));
    EXPECT_EQ(Table.RowLine(1), 4);
    EXPECT_EQ(Table.RowLine(3), 7);
}

TEST(CsvTable, RefusesBrokenTextNamingTheLine)
{
    const struct {
        QByteArray Bytes;
        const char* Where;
        const char* Says;
    } Cases[] = {
        {"", "p.csv: ", "the file is empty"},
        {"a,b\n1,2\n3\n", "p.csv:3: ", "1 fields where the header has 2"},
        {"a,b\n1,2,3\n", "p.csv:2: ", "3 fields where the header has 2"},
        {"a\n\"open\n\nstill", "p.csv:2:1: ", "the quote opened here is never closed"},
        {"a\nx\"y\n", "p.csv:2:", "a quote inside a field"},
        {"a\n\"x\"y\n", "p.csv:2:", "a closing quote must end the field"},
        {"a\nok\n\xff\xfe\n", "p.csv:3:1: ", "the text is not UTF-8"},
    };
    for (const auto& Case : Cases) {
        // Parse must throw. Reaching ADD_FAILURE means the broken table was accepted, and the text
        // it should have been refused with names the case in the log.
        try {
            TCsvTable::Parse(Case.Bytes, "p.csv");
            ADD_FAILURE() << Case.Says;
        } catch (const EReadError& E) {
            EXPECT_TRUE(E.Message().startsWith(QLatin1String(Case.Where))) << E.Message().toStdString();
            EXPECT_TRUE(E.Message().contains(QLatin1String(Case.Says))) << E.Message().toStdString();
        }
    }
}

// Tables that read, as the seeds of the fuzz target of the reader.
TEST(CsvTable, SeedCorpusTablesRead)
{
    const std::pair<const char*, QByteArray> Seeds[] = {
        {"invoices.csv", "customer:int,date:date\r\n1,2027-01-15\r\n2,2027-01-16\r\n"},
        {"quoted.csv", "\xEF\xBB\xBFname,note\n\"a, \"\"b\"\"\",\"two\nlines\"\n\n,\n"},
    };
    // Each table has to give at least one row before it is written as a seed, so a change of the
    // reader that refuses one shows up here.
    for (const auto& [Name, Bytes] : Seeds) {
        EXPECT_GT(TCsvTable::Parse(Bytes, Name).RowCount(), 0) << Name;
        kiv::test::WriteFuzzSeed("csvtable", Name, Bytes);
    }
}

TEST(BatchRuns, MakeParametersAndSafeNamesFromEachRow)
{
    // Slashes, backslashes, control characters and 0x7f become one underscore each, and so do the
    // dots of a "..": "../../" gives six underscores. An empty value gives "_" so that the name
    // still has a part there, and letters beyond ASCII, spaces and "&" stay.
    const struct {
        const char* Value;
        const char* Part;
    } Names[] = {{"17", "17"},          {"../../etc/passwd", "______etc_passwd"},
                 {"..", "__"},           {"a\\b", "a_b"},
                 {"tab\there\n", "tab_here_"}, {"", "_"},
                 {"Müller & Söhne", "Müller & Söhne"}, {"x\x7fy", "x_y"}};
    for (const auto& Name : Names)
        EXPECT_EQ(cli::SafeFileNamePart(QString::fromUtf8(Name.Value)), QString::fromUtf8(Name.Part)) << Name.Value;

    // The pattern names columns without their type, {customer} for customer:int. The value "../x"
    // is cleaned only on its way into the file name, giving "___x-7.pdf".
    const std::vector<TBatchRun> Runs = cli::BatchRuns(
        TCsvTable::Parse("customer:int,date:date,name\n7,2027-01-15,../x\n8,2027-02-01,a=b\n", "p.csv"),
        "out/{name}-{customer}.pdf");
    ASSERT_EQ(Runs.size(), 2u);
    EXPECT_EQ(Runs[0].Row, 1);
    EXPECT_EQ(Runs[0].Output, "out/___x-7.pdf");
    // A parameter is the header cell, "=", and the value as it stood in the table. The value "a=b"
    // keeps its own equals sign, so whoever splits "name=a=b" has to do it at the first one.
    EXPECT_EQ(Runs[1].Parameters, (QStringList{"customer:int=8", "date:date=2027-02-01", "name=a=b"}));
}

TEST(BatchRuns, RefuseWhatCannotRunBeforeAnyRun)
{
    // Two rows clash by the names made from them and not by their values: "a/b" and "a_b" both
    // give "a_b.pdf". Column names are compared without their type and without regard to case, so
    // "c" and "C:int" are the same parameter. The file type is judged from the finished name,
    // hence '1.txt' in the message.
    const struct {
        QByteArray Csv;
        const char* Pattern;
        const char* Says;
    } Cases[] = {
        {"c\na/b\na_b\n", "{c}.pdf", "rows 1 and 2 would both write \"a_b.pdf\""},
        {"c\n1\n2\n", "same.pdf", "rows 1 and 2 would both write \"same.pdf\""},
        {"c\n1\n", "{d}.pdf", "no column is called 'd'; the columns are c"},
        {"c\n1\n", "{c.pdf", "a '{' without its '}'"},
        {"c\n1\n", "c}.pdf", "a '}' without its '{'"},
        {"c\n1\n", "{c}.txt", "cannot tell what to write from the name '1.txt'"},
        {"c,C:int\n1,2\n", "{c}.pdf", "the header names the parameter 'C' twice"},
        {"c,:int\n1,2\n", "{c}.pdf", "the header cell ':int' names no parameter"},
    };
    for (const auto& Case : Cases) {
        try {
            cli::BatchRuns(TCsvTable::Parse(Case.Csv, "p.csv"), QString::fromLatin1(Case.Pattern));
            ADD_FAILURE() << Case.Says;
        } catch (const TUsageError& E) {
            EXPECT_TRUE(E.Message.contains(QLatin1String(Case.Says))) << E.Message.toStdString();
        }
    }
}

TEST(Shard, TakesTheIndexGivenOrFromTheScheduler)
{
    // Builds an environment with just these variables, so that the result does not depend on the
    // scheduler variables of the process running the tests.
    const auto Environment = [](std::initializer_list<std::pair<const char*, const char*>> Variables) {
        QProcessEnvironment Result;
        for (const auto& [Name, Value] : Variables)
            Result.insert(QLatin1String(Name), QLatin1String(Value));
        return Result;
    };
    // The scheduler variables count from 0 and shards from 1, so JOB_COMPLETION_INDEX 0 is shard
    // 1. When both are set JOB_COMPLETION_INDEX wins: 3 gives shard 4 although SLURM_ARRAY_TASK_ID
    // says 1. An array that does not start at 0 is shifted by its minimum: 12 - 10 + 1 = 3.
    const struct {
        const char* Text;
        QProcessEnvironment Environment;
        int Index;
    } Cases[] = {
        {"1/1", {}, 1},
        {"3/4", {}, 3},
        {"auto/4", Environment({{"JOB_COMPLETION_INDEX", "0"}}), 1},
        {"auto/4", Environment({{"JOB_COMPLETION_INDEX", "3"}, {"SLURM_ARRAY_TASK_ID", "1"}}), 4},
        {"auto/4", Environment({{"SLURM_ARRAY_TASK_ID", "2"}}), 3},
        {"auto/4", Environment({{"SLURM_ARRAY_TASK_ID", "12"}, {"SLURM_ARRAY_TASK_MIN", "10"}}), 3},
    };
    for (const auto& Case : Cases) {
        const TShard Shard = TShard::Parse(QLatin1String(Case.Text), Case.Environment);
        EXPECT_EQ(Shard.Index, Case.Index) << Case.Text;
        // The expected count is 4 - 3 = 1 for the text "1/1" and 4 for the other cases. The
        // string_view makes this compare the characters and not the pointers.
        EXPECT_EQ(Shard.Count, 4 - 3 * (Case.Text == std::string_view("1/1"))) << Case.Text;
    }
    // Row R is in exactly one of N slices, whatever the number of rows.
    const TShard Third = TShard::Parse("3/4", {});
    // Rows count from 1, so shard 3 of 4 holds rows 3, 7 and 11 of these twelve.
    for (int Row = 1; Row <= 12; ++Row)
        EXPECT_EQ(Third.Holds(Row), Row % 4 == 3) << Row;

    // The range in a message follows the source of the number: an index typed by the user is
    // checked from 1 to 4, one from the scheduler from 0 to 3, so 4 is valid in "4/4" but not in
    // JOB_COMPLETION_INDEX.
    const struct {
        const char* Text;
        QProcessEnvironment Environment;
        const char* Says;
    } Wrong[] = {
        {"0/4", {}, "I must be a whole number from 1 to 4"},
        {"5/4", {}, "I must be a whole number from 1 to 4"},
        {"1/0", {}, "wants I/N or auto/N"},
        {"2", {}, "wants I/N or auto/N"},
        {"auto/4", {}, "neither is set"},
        {"auto/4", Environment({{"JOB_COMPLETION_INDEX", "4"}}), "gives the shard index 4, which is not from 0 to 3"},
        {"auto/4", Environment({{"SLURM_ARRAY_TASK_ID", "x"}}), "gives the shard index x"},
    };
    for (const auto& Case : Wrong) {
        try {
            TShard::Parse(QLatin1String(Case.Text), Case.Environment);
            ADD_FAILURE() << Case.Text;
        } catch (const TUsageError& E) {
            EXPECT_TRUE(E.Message.contains(QLatin1String(Case.Says))) << E.Message.toStdString();
        }
    }
}

// The example invoice form beside a sample database, a parameter table of Rows
// invoices, and a folder per batch for what it writes.
class KivBatch : public ::testing::Test {
protected:
    // Not a multiple of the four shards used below, so the slices are uneven: shards 1 and 2 get
    // four rows, shards 3 and 4 get three.
    static constexpr int Rows = 14;

    // Runs once for all tests of the fixture. They share the folder Root, so each test needs table
    // and output folder names of its own.
    static void SetUpTestSuite()
    {
        Root = std::make_unique<QTemporaryDir>();
        QDir Dir(Root->path());
        ASSERT_TRUE(Dir.mkpath("forms") && Dir.mkpath("data"));
        ASSERT_TRUE(QFile::copy(QStringLiteral(KIV_EXAMPLES_DIR "/forms/customer-invoice.kfm"),
                                Dir.filePath("forms/customer-invoice.kfm")));
        ASSERT_TRUE(MakeSampleDatabase(Dir.filePath("data/sample.sqlite"), 600));
        QByteArray Csv = "customer:int,date:date\n";
        // Every row has the same date, and the customer number alone keeps the output names apart.
        for (int Customer = 1; Customer <= Rows; ++Customer)
            Csv += QByteArray::number(Customer) + ",2027-01-15\n";
        WriteFile("invoices.csv", Csv);
    }
    static void TearDownTestSuite() { Root.reset(); }

    static QString Path(const QString& Name) { return QDir(Root->path()).filePath(Name); }
    // Replaces a file that is already there. The assertions leave only this function, so a test
    // goes on after a failed write, though it is marked as failed.
    static void WriteFile(const QString& Name, const QByteArray& Bytes)
    {
        QFile File(Path(Name));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(File.write(Bytes), Bytes.size());
    }
    static QStringList Files(const QString& Folder) { return QDir(Path(Folder)).entryList(QDir::Files, QDir::Name); }
    static QByteArray Bytes(const QString& Name)
    {
        QFile File(Path(Name));
        return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
    }

    // kiv batch over Params into the new folder Folder, the outputs named by Pattern there.
    static TProcessResult Batch(const QString& Folder, const QString& Params, const QString& Pattern,
                                const QStringList& More = {})
    {
        // An assertion that returns cannot be used in a function with a result, so a folder that
        // cannot be made is recorded and kiv is started all the same. The exit code is left to the
        // caller, since some batches are meant to fail.
        EXPECT_TRUE(QDir(Root->path()).mkpath(Folder));
        return RunKiv(QStringList{"batch", Path("forms/customer-invoice.kfm"), "--params", Path(Params), "-o",
                                  Path(Folder + "/" + Pattern)} +
                      More);
    }

    // SetUpTestSuite must have set this before Path or anything built on it is called. Resetting
    // it deletes the folder with all outputs.
    static inline std::unique_ptr<QTemporaryDir> Root;
};

TEST_F(KivBatch, ShardsInSeparateProcessesTogetherMakeTheWholeBatchOnce)
{
    const TProcessResult Whole = Batch("whole", "invoices.csv", "invoice-{customer}.zel", {"-j", "3"});
    ASSERT_EQ(Whole.ExitCode, 0) << Whole.Err.toStdString();
    const QStringList Expected = Files("whole");
    ASSERT_EQ(Expected.size(), Rows);

    // Four kiv processes at once, each its slice into a folder of its own.
    std::vector<std::unique_ptr<QProcess>> Shards;
    // The processes are all started before any is waited for, so that they overlap. They are held
    // by pointer because a QProcess can be neither copied nor moved when the vector grows.
    for (int I = 1; I <= 4; ++I) {
        const QString Folder = QStringLiteral("shard%1").arg(I);
        ASSERT_TRUE(QDir(Root->path()).mkpath(Folder));
        auto& Shard = Shards.emplace_back(std::make_unique<QProcess>());
        Shard->start(QStringLiteral(KIV_EXECUTABLE),
                     {"batch", Path("forms/customer-invoice.kfm"), "--params", Path("invoices.csv"), "-o",
                      Path(Folder + "/invoice-{customer}.zel"), "--shard", QStringLiteral("%1/4").arg(I)});
    }
    // Gathers the names from all shards. The check in the loop finds a row done by two shards, the
    // comparison with the whole batch at the end a row done by none.
    QSet<QString> Made;
    for (int I = 1; I <= 4; ++I) {
        QProcess& Shard = *Shards[size_t(I - 1)];
        ASSERT_TRUE(Shard.waitForFinished(120000));
        EXPECT_EQ(Shard.exitCode(), 0) << Shard.readAllStandardError().toStdString();
        const QString Folder = QStringLiteral("shard%1").arg(I);
        for (const QString& Name : Files(Folder)) {
            EXPECT_FALSE(Made.contains(Name)) << Name.toStdString() << " made twice";
            Made.insert(Name);
            // Byte for byte: a page file must not depend on which process made it or on how many
            // runs went on beside it.
            EXPECT_EQ(Bytes(Folder + "/" + Name), Bytes("whole/" + Name)) << Name.toStdString();
        }
        // Round robin: shard I has rows I, I + 4 ...
        EXPECT_TRUE(Files(Folder).contains(QStringLiteral("invoice-%1.zel").arg(I))) << I;
    }
    EXPECT_EQ(Made, QSet<QString>(Expected.begin(), Expected.end()));
}

TEST_F(KivBatch, FailedRowIsReportedAndTheOthersAreDone)
{
    WriteFile("broken.csv", "customer:int,date:date\n1,2027-01-15\nseven,2027-01-15\n3,2027-01-15\n4,someday\n5,2027-01-15\n");
    const TProcessResult Result = Batch("broken", "broken.csv", "{customer}.pdf", {"-j", "2"});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_TRUE(Result.Err.contains("kiv: row 2: parameter 'customer': 'seven' is not a whole number\n"))
        << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.contains("kiv: row 4: parameter 'date': 'someday' is not a date")) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.endsWith("kiv: 2 of 5 runs failed (row 2, 4)\n")) << Result.Err.toStdString();
    // A failed row leaves no file. This has to be checked before the terminal run below, which
    // writes page files into the same folder.
    EXPECT_EQ(Files("broken"), (QStringList{"1.pdf", "3.pdf", "5.pdf"}));
    EXPECT_EQ(PdfInfo(Path("broken/5.pdf")).Pages, 1);
    // With two jobs the names may be printed in any order, so they are sorted before the
    // comparison.
    QStringList Written = Result.Out.split('\n', Qt::SkipEmptyParts);
    Written.sort();
    EXPECT_EQ(Written, (QStringList{Path("broken/1.pdf"), Path("broken/3.pdf"), Path("broken/5.pdf")}));

    // On a terminal the batch shows its progress over the runs, and no run shows its own.
    const TProcessResult Shown = RunKivOnTerminal({"batch", Path("forms/customer-invoice.kfm"), "--params",
                                                   Path("broken.csv"), "-o", Path("broken/{customer}.zel"), "-j", "1"});
    EXPECT_TRUE(Shown.Out.contains("batch [")) << Shown.Out.toStdString();
    EXPECT_TRUE(Shown.Out.contains("5 of 5 runs, 2 failed")) << Shown.Out.toStdString();
    EXPECT_FALSE(Shown.Out.contains("generating")) << Shown.Out.toStdString();
}

TEST_F(KivBatch, UnsafeNamesStayInTheFolderAndEqualNamesAreRefusedBeforeAnyRun)
{
    WriteFile("names.csv", "customer:int,date:date,who\n1,2027-01-15,../../escape\n2,2027-01-15,\n3,2027-01-15,a\tb\n");
    const TProcessResult Safe = Batch("names", "names.csv", "{who}.pdf");
    EXPECT_EQ(Safe.ExitCode, 1) << "the form takes no 'who'";
    EXPECT_TRUE(Safe.Err.contains("unknown parameter 'who'")) << Safe.Err.toStdString();

    // A column the form does not take cannot name files; the customer's number can.
    WriteFile("unsafe.csv", "customer,date:date\n../../1,2027-01-15\n\"\",2027-01-15\n");
    const TProcessResult Unsafe = Batch("unsafe", "unsafe.csv", "{customer}.zel");
    EXPECT_EQ(Unsafe.ExitCode, 0) << Unsafe.Err.toStdString();
    EXPECT_EQ(Files("unsafe"), (QStringList{"_.zel", "______1.zel"}));
    EXPECT_EQ(QDir(Root->path()).entryList({"*.zel"}, QDir::Files), QStringList{});

    WriteFile("twice.csv", "customer,date:date\na/1,2027-01-15\n2,2027-01-15\na_1,2027-01-15\n");
    const TProcessResult Twice = Batch("twice", "twice.csv", "{customer}.pdf");
    // Exit code 2 is for a batch refused as a whole, 1 for one that ran with failed rows. Row 2
    // clashes with nothing, yet it must not have run either.
    EXPECT_EQ(Twice.ExitCode, 2);
    EXPECT_TRUE(Twice.Err.startsWith("kiv: rows 1 and 3 would both write")) << Twice.Err.toStdString();
    EXPECT_EQ(Files("twice"), QStringList{});
}

TEST_F(KivBatch, SignalStopsTheBatchLeavingOnlyWholeOutputs)
{
    QByteArray Csv = "customer:int,date:date\n";
    // Customers repeat after 120 rows, but the date moves on a day with each row and keeps the
    // names apart: row 1 is customer 2 on 2027-01-02, row 121 customer 2 on 2027-05-02.
    for (int Row = 1; Row <= 400; ++Row)
        Csv += QByteArray::number(1 + Row % 120) + "," + QDate(2027, 1, 1).addDays(Row).toString(Qt::ISODate).toLatin1() + "\n";
    WriteFile("many.csv", Csv);
    ASSERT_TRUE(QDir(Root->path()).mkpath("stopped") && QDir(Root->path()).mkpath("tmp"));
    TKivChild Child({"batch", Path("forms/customer-invoice.kfm"), "--params", Path("many.csv"), "-o",
                     Path("stopped/{customer}-{date}.pdf"), "-j", "4"},
                    Path("tmp"));
    QElapsedTimer Waited;
    Waited.start();
    // The signal has to arrive in the middle of the work, so it waits for three finished files. If
    // they do not come within a minute the loop ends anyway and the count below fails.
    while (Files("stopped").size() < 3 && Waited.elapsed() < 60000)
        QThread::msleep(5);
    Child.Kill(SIGTERM);
    const TProcessResult Result = Child.Finish();
    EXPECT_EQ(Result.ExitCode, 128 + SIGTERM) << Result.Err.toStdString();
    EXPECT_TRUE(Result.Err.endsWith("kiv: stopped by SIGTERM\n")) << Result.Err.toStdString();
    const QStringList Made = Files("stopped");
    EXPECT_GE(Made.size(), 3);
    // With all 400 files made, the signal would have come too late to show anything.
    EXPECT_LT(Made.size(), 400);
    for (const QString& Name : Made) {
        // A leftover under a temporary name fails here, and a half-written PDF fails the page
        // count.
        ASSERT_TRUE(Name.endsWith(".pdf")) << Name.toStdString();
        EXPECT_EQ(PdfInfo(Path("stopped/" + Name)).Pages, 1) << Name.toStdString();
    }
    // The folder handed to the child beside its arguments was empty at the start and must be empty
    // again after the stop.
    EXPECT_EQ(QDir(Path("tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{});
}

} // namespace
} // namespace kiv::testing
