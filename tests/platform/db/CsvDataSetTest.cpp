/*
 * Checks the CSV dataset against small files written by the fixture: type inference, quoting,
 * nulls, declared columns, encodings and error positions. Each test hands bytes to Over, adjusts
 * the settings while the dataset is closed, then opens it and walks the records. Malformed input
 * must raise EDatabaseError with file, line and column. The last test also feeds its readable
 * inputs to the fuzz corpus.
 */
#include "kiv/platform/db/CsvDataSet.h"
#include "platform/db/FileDataFixture.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

class CsvDataSetTest : public kiv::test::TFileDataFixture {
protected:
    // The base is named explicitly because this function hides the template of the same name. Each
    // call writes a new file and the fixture's owner keeps the dataset, so references from earlier
    // calls stay valid.
    TCsvDataSet& Over(const QByteArray& Bytes) { return TFileDataFixture::Over<TCsvDataSet>(Bytes, "csv"); }
};

TEST_F(CsvDataSetTest, ReadsQuotedFieldsNullsAndInfersTypes)
{
    // The rows mix CRLF and LF endings, and the CRLF inside the quoted note is data, not a record
    // end. 5000000000 exceeds 2147483647, the largest 32-bit integer, so "big" must become
    // ftLargeint although its other value is 7.
    TCsvDataSet& data = Over("id,name,credit,since,vip,big,note\r\n"
                             "1,Ann,12.5,2024-01-05,true,5000000000,\"a, \"\"quoted\"\"\r\nline\"\r\n"
                             "2,\"O'Brien\",,,False,,\"\"\r\n"
                             "3,Zo\xc3\xab,-3.25,2023-12-31,,7,plain\n");
    // The definitions are asked for before Open, so the types must be inferred while the dataset
    // is still closed.
    const TFieldDefs& defs = data.FieldDefs();
    ASSERT_EQ(defs.Count(), 7);
    const TFieldType expected[] = {ftInteger, ftString, ftFloat, ftDate, ftBoolean, ftLargeint, ftString};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(FieldTypeName(defs.Items(i).DataType()), FieldTypeName(expected[i])) << i;

    data.Open();
    EXPECT_EQ(data.FieldByName("since")->AsDateTime(), EncodeDate(2024, 1, 5));
    EXPECT_EQ(data.FieldByName("big")->AsLargeInt(), 5000000000LL);
    EXPECT_EQ(data.FieldByName("note")->AsString(), QStringLiteral("a, \"quoted\"\r\nline"));
    EXPECT_EQ(Column(data, "name"), QStringLiteral("Ann|O'Brien|Zo\u00eb"));
    EXPECT_EQ(Column(data, "credit"), QStringLiteral("12.5|null|-3.25"));
    EXPECT_EQ(Column(data, "vip"), QStringLiteral("True|False|null"));
    // "" is the empty text, an empty field without quotes null.
    data.First();
    // Column left the dataset at its end, so the test returns to the first record and steps to the
    // second, which holds both kinds of empty value.
    data.Next();
    EXPECT_FALSE(data.FieldByName("note")->IsNull());
    EXPECT_TRUE(data.FieldByName("big")->IsNull());
    EXPECT_EQ(data.RecordCount(), 3);
    // Past the end the last record stays readable.
    while (!data.Eof())
        data.Next();
    EXPECT_EQ(data.FieldByName("id")->AsInteger(), 3);
}

TEST_F(CsvDataSetTest, DeclaredTypesSeparatorQuoteAndEncodings)
{
    // In Windows-1252 the byte 80 is the euro sign and E9 is e with an acute accent; neither is
    // valid UTF-8 here.
    TCsvDataSet& data = Over("code;label;rate\n'007';'a;b';'1'\n'010';\x80 caf\xe9;2\n");
    data.SetSeparator(QStringLiteral(";"));
    data.SetQuote(QStringLiteral("'"));
    data.SetEncoding(QStringLiteral("Windows-1252"));
    // Declaring code as text keeps the leading zeros of 007, which a number would lose. "Rate"
    // matches the header's "rate", so case does not count, and label is left to inference.
    data.SetColumns({QStringLiteral("code:ftString:3"), QStringLiteral("Rate:ftCurrency")});
    data.Open();
    EXPECT_EQ(FieldTypeName(data.FieldByName("code")->DataType()), QStringLiteral("ftString"));
    EXPECT_EQ(FieldTypeName(data.FieldByName("rate")->DataType()), QStringLiteral("ftCurrency"));
    EXPECT_EQ(Column(data, "code"), QStringLiteral("007|010"));
    EXPECT_EQ(Column(data, "label"), QStringLiteral("a;b|\u20ac caf\u00e9"));
    data.Close();

    // A UTF-8 byte-order mark is no part of the first name.
    TCsvDataSet& marked = Over("\xef\xbb\xbfid\n1\n");
    marked.Open();
    EXPECT_EQ(marked.Fields(0)->FieldName(), QStringLiteral("id"));
}

TEST_F(CsvDataSetTest, BadBytesFailNamingLineAndColumn)
{
    QByteArray late = "n\n";
    for (int i = 0; i < TCsvDataSet::InferRecords; ++i)
        late += "1\n";
    late += "x\n";
    const struct {
        QByteArray Bytes;
        std::string Message;
    } cases[] = {
        {"a,b\n1,\"open\n", ":2:3: the quote opened here is never closed"},
        {"a,b\n1,x\"y\n", ":2:4: a quote inside a field that does not start with one"},
        {"a,b\n1,\"x\"y\n", ":2:6: a closing quote must end the field"},
        {"a,b\n1,2,3\n", ":2:1: 3 fields where the header names 2 columns"},
        {"a,b\n1\r2\n", ":2:3: a carriage return not followed by a line feed"},
        {"a,a\n1,2\n", ":1:3: the column name 'a' comes twice"},
        {"a,\n1,2\n", ":1:3: a column without a name"},
        {"", ":1:1: the file is empty"},
        {"a\n\xff\n", ":2:1: the field is not valid UTF-8"},
        // Line 102: past the records the type was read from.
        {late, ":102:1: 'x' is no value for the ftInteger column n"},
    };
    for (const auto& c : cases) {
        TCsvDataSet& data = Over(c.Bytes);
        try {
            data.Open();
            // Reading to the end matters because a bad value beyond the inferred records may not
            // show until the dataset gets there.
            while (!data.Eof())
                data.Next();
            ADD_FAILURE() << "no error for " << c.Bytes.toStdString();
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromStdString(c.Message)) && e.Message().contains(data.FileName()))
                << e.what() << "\nwanted: " << c.Message;
        }
    }

    TCsvDataSet& declared = Over("a\nx\n");
    declared.SetColumns({QStringLiteral("b:ftInteger")});
    // The header has no column b, and the error comes from Open, not from SetColumns. The same
    // holds for the unknown type below.
    EXPECT_THROW(declared.Open(), EDatabaseError);
    declared.SetColumns({QStringLiteral("a:ftNoSuchType")});
    EXPECT_THROW(declared.Open(), EDatabaseError);
}

// Files that read are the seed corpus of the CSV fuzz target: when KIV_FUZZ_CORPUS
// names a folder (fuzz/run.sh sets it), they are written to its "csvfile" subfolder,
// after the byte that gives the target its settings.
TEST_F(CsvDataSetTest, SeedCorpusFilesRead)
{
    // The number is a set of bits: 1 selects the semicolon, 2 the single quote and 4 Windows-1252.
    // So 7 selects all three, while 8 has none of them and reads with comma, double quote and
    // UTF-8.
    const std::pair<char, QByteArray> Seeds[] = {
        {0, "id,name,credit,since,vip\r\n1,\"A, \"\"B\"\"\",1.5,2024-01-05,true\r\n2,,,,\n"},
        {7, "a;b\n'x;y';\x80\n"},
        {8, "n,t\n1,2024-01-05T10:00:00\n2,\"\"\n"},
    };
    int Index = 0;
    for (const auto& [Options, Bytes] : Seeds) {
        TCsvDataSet& data = Over(Bytes);
        data.SetSeparator(Options & 1 ? QStringLiteral(";") : QStringLiteral(","));
        data.SetQuote(Options & 2 ? QStringLiteral("'") : QStringLiteral("\""));
        data.SetEncoding(Options & 4 ? QStringLiteral("Windows-1252") : QStringLiteral("UTF-8"));
        ReadAll(data);
        // The options byte goes in front of the file's bytes, so it must agree with the settings
        // made above. Without KIV_FUZZ_CORPUS nothing is written.
        WriteSeed("csvfile", QStringLiteral("seed%1.csv").arg(++Index), QByteArray(1, Options) + Bytes);
    }
}

} // namespace
