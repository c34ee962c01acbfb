/*
 * Checks the JSON dataset on small documents: finding the array through a pointer, flattening
 * nested objects into dotted fields, inferring types and reporting errors. Over writes the bytes
 * to a file and sets the pointer while the dataset is closed; the tests then open it and read the
 * records. Malformed documents must raise EDatabaseError naming the file. Documents that read well
 * are also offered as fuzz seeds.
 */
#include "platform/db/FileDataFixture.h"
#include "kiv/platform/db/JsonDataSet.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>
#include <string>

using namespace kiv;

namespace {

class JsonDataSetTest : public kiv::test::TFileDataFixture {
protected:
    // An empty pointer stands for the whole document. It is set before the caller can open the
    // dataset or ask for its fields.
    TJsonDataSet& Over(const QByteArray& Bytes, const QString& Pointer = {})
    {
        TJsonDataSet& data = TFileDataFixture::Over<TJsonDataSet>(Bytes, "json");
        data.SetPointer(Pointer);
        return data;
    }
};

TEST_F(JsonDataSetTest, ReadsTheArrayAtAPointerWithNestedMembersAsDottedFields)
{
    // The "meta" member must be skipped, nested values included. Members differ between records:
    // the second has no "since" or "big" and the third no "vip" or "address", so those read as
    // null.
    TJsonDataSet& data = Over(R"({"meta": {"skip": [1, {"x": [2]}], "n": 3},
  "data": {"items": [
    {"id": 1, "name": "Ann \"A\"", "credit": 12.5, "since": "2024-01-05", "vip": true,
     "big": 5000000000, "address": {"city": "Springfield", "geo": {"lat": 1.5}}},
    {"id": 2, "name": "Zo\u00eb \ud83d\ude00", "credit": null, "vip": false, "address": {}},
    {"id": 3, "name": "", "credit": -3.25e0, "since": "2023-12-31", "big": 7}
  ]}})",
                              QStringLiteral("/data/items"));
    const TFieldDefs& defs = data.FieldDefs();
    // The order is that of first appearance in the records, with nested names joined by dots.
    const std::pair<const char*, TFieldType> expected[] = {
        {"id", ftInteger}, {"name", ftString},         {"credit", ftFloat},
        {"since", ftDate}, {"vip", ftBoolean},         {"big", ftLargeint},
        {"address.city", ftString}, {"address.geo.lat", ftFloat}};
    ASSERT_EQ(defs.Count(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(defs.Items(i).Name(), QLatin1String(expected[i].first));
        EXPECT_EQ(FieldTypeName(defs.Items(i).DataType()), FieldTypeName(expected[i].second)) << i;
    }
    data.Open();
    EXPECT_EQ(data.FieldByName("since")->AsDateTime(), EncodeDate(2024, 1, 5));
    EXPECT_EQ(data.FieldByName("big")->AsLargeInt(), 5000000000LL);
    // The raw string leaves the escapes to the JSON reader. The pair d83d and de00 must join into
    // the single character U+1F600, and the empty third name yields nothing after the last bar,
    // not "null".
    EXPECT_EQ(Column(data, "name"), QStringLiteral("Ann \"A\"|Zo\u00eb \U0001F600|"));
    EXPECT_EQ(Column(data, "credit"), QStringLiteral("12.5|null|-3.25"));
    EXPECT_EQ(Column(data, "vip"), QStringLiteral("True|False|null"));
    // An empty address object and a missing one both give null.
    EXPECT_EQ(Column(data, "address.city"), QStringLiteral("Springfield|null|null"));
    EXPECT_EQ(data.RecordCount(), 3);
    EXPECT_EQ(data.FieldByName("id")->AsInteger(), 3);

    // The document itself, and a pointer with escapes and an array index.
    TJsonDataSet& plain = Over(R"([{"a": 1}, {"a": 2}])");
    EXPECT_EQ(Column(plain, "a"), QStringLiteral("1|2"));
    // In a JSON pointer ~1 means a slash and ~0 a tilde. The path goes to member "a/b", then to
    // element 1 of its array, then to member "~".
    TJsonDataSet& escaped = Over(R"({"a/b": [0, {"~": [{"v": "x"}]}]})", QStringLiteral("/a~1b/1/~0"));
    EXPECT_EQ(Column(escaped, "v"), QStringLiteral("x"));
    TJsonDataSet& empty = Over("[]");
    empty.Open();
    EXPECT_TRUE(empty.IsEmpty());
}

TEST_F(JsonDataSetTest, BadBytesFailNamingLineAndColumn)
{
    std::string late = "[";
    for (int i = 0; i < TJsonDataSet::InferRecords; ++i)
        late += "{\"n\": 1},\n";
    late += "{\"n\": \"x\"}]";
    // One array and 101 objects are opened and none is closed, so the depth limit must be reported
    // before the end of the file is.
    std::string deep = "[{\"a\":";
    for (int i = 0; i < 100; ++i)
        deep += "{\"a\":";
    const struct {
        std::string Bytes;
        const char* Pointer;
        std::string Message;
    } cases[] = {
        {"[{\"a\": \"open}]", "", ":1:8: the string opened here is never closed"},
        {"[{\"a\": 1},]", "", ":1:11: an element of the document is not an object"},
        {"[{\"a\": [1]}]", "", ":1:8: the member 'a' holds an array"},
        {"[{\"a\": 01}]", "", ":1:9: a number must not start with 0"},
        {"[{\"a\": tru}]", "", "'true' expected"},
        {"[{\"a\": \"\\x\"}]", "", ":1:9: an unknown escape"},
        {"[{\"a\": \"\\ud800\"}]", "", "a high surrogate without its low surrogate"},
        {"[{\"a\": \"x\ny\"}]", "", ":1:10: a control character inside a string"},
        {"[{\"a\" 1}]", "", ":1:7: ':' expected"},
        {"[{\"a\": 1}", "", ":1:10: the file ends where ',' or ']' belongs"},
        {"{\"a\": 1}", "", ":1:1: the document must be an array of objects"},
        {"{\"a\": {\"b\": 1}}", "/a", ":1:7: /a must be an array of objects"},
        {"{\"a\": []}", "/b", "the JSON pointer '/b' names nothing here (no 'b')"},
        {"[]", "a", "must start with '/'"},
        {deep, "", "nested deeper than 64 levels"},
        {"[{\"a\": \"\xff\"}]", "", ":1:8: the string is not valid UTF-8"},
        {late, "", ":101:7: 'x' is no value for the ftInteger field n"},
    };
    for (const auto& c : cases) {
        TJsonDataSet& data = Over(QByteArray::fromStdString(c.Bytes), QString::fromLatin1(c.Pointer));
        try {
            data.Open();
            // Errors in later records may appear only while moving, so the loop belongs inside the
            // try block.
            while (!data.Eof())
                data.Next();
            // The text is cut to 60 characters because some cases are long.
            ADD_FAILURE() << "no error for " << c.Bytes.substr(0, 60);
        } catch (const EDatabaseError& e) {
            EXPECT_TRUE(e.Message().contains(QString::fromStdString(c.Message)) && e.Message().contains(data.FileName()))
                << e.what() << "\nwanted: " << c.Message;
        }
    }
}

// Files that read are the seed corpus of the JSON fuzz target (KIV_FUZZ_CORPUS, set by
// fuzz/run.sh): written to its "jsonfile" subfolder after a line with the pointer.
TEST_F(JsonDataSetTest, SeedCorpusFilesRead)
{
    const std::pair<const char*, QByteArray> Seeds[] = {
        {"", R"([{"id": 1, "name": "A\u00e9", "ok": true, "x": {"y": 2.5e3}}, {"id": null}])"},
        {"/data/0/items", R"({"data": [{"items": [{"d": "2024-01-05T10:00:00"}]}], "skip": [[], {}]})"},
    };
    int Index = 0;
    for (const auto& [Pointer, Bytes] : Seeds) {
        TJsonDataSet& data = Over(Bytes, QString::fromLatin1(Pointer));
        ReadAll(data);
        // The first line carries the pointer and the rest is the document. The first seed has an
        // empty pointer, so its file starts with a blank line.
        WriteSeed("jsonfile", QStringLiteral("seed%1.json").arg(++Index), QByteArray(Pointer) + '\n' + Bytes);
    }
}

} // namespace
