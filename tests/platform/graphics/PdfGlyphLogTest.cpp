/*
 * Checks the function that finds a font's PostScript name in the raw bytes of its "name" table and
 * gives an empty result where there is none to be had. Small tables are put together from records,
 * and some are then damaged. The same list of cases serves two tests: one compares the names, the
 * other writes the tables out as fuzzing seeds, so a new case feeds both. Tables of installed
 * fonts go the same two ways.
 */
#include "kiv/platform/graphics/PdfGlyphLog.h"

#include "support/FuzzSeed.h"

#include <gtest/gtest.h>

#include <QFont>
#include <QRawFont>

#include <vector>

using namespace kiv;

namespace {

// One entry of the table. Platform 3 is Windows and 1 is Macintosh; name ID 6 is the PostScript
// name and 4 the full name, as OpenType defines them.
struct TNameRecord {
    quint16 Platform;
    quint16 Encoding;
    quint16 Language;
    quint16 NameId;
    QByteArray String; // as stored: UTF-16BE for Windows, bytes for Macintosh
};

// Writes the high byte first, as font files do: 0x409 becomes 04 09. Bits above the sixteenth are
// lost.
void Append16(QByteArray& Bytes, unsigned Value)
{
    Bytes += char(Value >> 8);
    Bytes += char(Value & 0xFF);
}

QByteArray NameTable(const std::vector<TNameRecord>& Records)
{
    QByteArray Table;
    QByteArray Strings;
    Append16(Table, 0);
    Append16(Table, unsigned(Records.size()));
    // The strings start after the header of 6 bytes and 12 bytes per record, at 6 + 24 = 30 for
    // two records.
    Append16(Table, unsigned(6 + 12 * Records.size()));
    for (const TNameRecord& Record : Records) {
        // The offset is the size of Strings before this record's string is added, counted from the
        // start of the string area: 0 for the first, and 16 after "Win-Name" in UTF-16.
        for (const unsigned Value : {unsigned(Record.Platform), unsigned(Record.Encoding), unsigned(Record.Language),
                                     unsigned(Record.NameId), unsigned(Record.String.size()), unsigned(Strings.size())})
            Append16(Table, Value);
        Strings += Record.String;
    }
    return Table + Strings;
}

// Turns each byte into one 16-bit unit, so it is right for ASCII and Latin-1 text only.
QByteArray Utf16(const char* Text)
{
    QByteArray Bytes;
    for (const char* C = Text; *C; ++C)
        Append16(Bytes, static_cast<unsigned char>(*C));
    return Bytes;
}

struct TNameCase {
    const char* Case;
    QByteArray Table;
    QByteArray Name;
};

std::vector<TNameCase> NameCases()
{
    const QByteArray Windows = NameTable({{3, 1, 0x409, 6, Utf16("Win-Name")}, {1, 0, 0, 6, "Mac-Name"}});
    QByteArray CountTooLarge = Windows;
    // Byte 3 is the low byte of the record count. Forty records would need 6 + 480 bytes, but the
    // table has 54.
    CountTooLarge[3] = char(40);
    QByteArray StringOutside = NameTable({{3, 1, 0x409, 6, Utf16("Win-Name")}});
    // Cuts off the last character while the record still claims 16 bytes, so the string reaches
    // past the end.
    StringOutside.chop(2);
    return {
        {"Windows before Macintosh", Windows, "Win-Name"},
        {"US English before others", NameTable({{3, 1, 0x407, 6, Utf16("German")}, {3, 1, 0x409, 6, Utf16("English")}}), "English"},
        {"Macintosh alone", NameTable({{1, 0, 0, 6, "Mac-Name"}, {3, 1, 0x409, 4, Utf16("Full Name")}}), "Mac-Name"},
        {"a space is no name character", NameTable({{3, 1, 0x409, 6, Utf16("Win Name")}, {1, 0, 0, 6, "Mac-Name"}}), "Mac-Name"},
        {"other platforms are not read", NameTable({{0, 3, 0, 6, Utf16("Unicode")}}), ""},
        {"odd length in UTF-16", NameTable({{3, 1, 0x409, 6, "abc"}}), ""},
        {"more records than bytes", CountTooLarge, ""},
        {"string beyond the table", StringOutside, ""},
        {"header cut short", Windows.left(5), ""},
        {"empty", QByteArray(), ""},
    };
}

// Installed fonts, named as the PDF writer names them.
struct TInstalledFont {
    const char* Family;
    QByteArray Name;
};
const TInstalledFont InstalledFonts[] = {
    {"Liberation Sans", "LiberationSans"}, {"Symbola", "Symbola"}, {"Noto Sans CJK JP", "NotoSansCJKjp-Regular"}};

QByteArray NameTableOf(const TInstalledFont& Font)
{
    return QRawFont::fromFont(QFont(QString::fromLatin1(Font.Family))).fontTable("name");
}

} // namespace

// The name the PDF writer gives a font is read from the font's table as FreeType reads
// it; a malformed table gives no name (and the font no completed text), never a read
// outside the table.
TEST(FontPostScriptName, ReadsTheNameFreeTypeReadsAndNothingOutsideTheTable)
{
    for (const TNameCase& C : NameCases())
        EXPECT_EQ(FontPostScriptName(C.Table), C.Name) << C.Case;
    for (const TInstalledFont& Font : InstalledFonts)
        EXPECT_EQ(FontPostScriptName(NameTableOf(Font)), Font.Name) << Font.Family;
}

// Case names become seed names with hyphens for spaces, such as "odd-length-in-UTF-16", so they
// have to stay distinct.
TEST(FontPostScriptName, WritesTheSeedCorpus)
{
    for (const TNameCase& C : NameCases())
        test::WriteFuzzSeed(QStringLiteral("fontname"), QString::fromLatin1(C.Case).replace(QLatin1Char(' '), QLatin1Char('-')),
                            C.Table);
    for (const TInstalledFont& Font : InstalledFonts)
        test::WriteFuzzSeed(QStringLiteral("fontname"), QString::fromLatin1(Font.Name), NameTableOf(Font));
}
