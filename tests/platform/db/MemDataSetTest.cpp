/*
 * Exercises the in-memory dataset and the links that listen to datasets. A table of cases reads
 * one stored value through one accessor and compares the text or the class of the exception.
 * Further tests cover moving, editing, cached conversions and the text form of columns and rows.
 * The link tests join dataset, data source and link, then check which events arrive and that
 * references vanish when an object is deleted.
 */
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/db/DataLink.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "platform/db/RecordingLink.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/FormatSettings.h"

#include <QDateTime>
#include <gtest/gtest.h>
#include <memory>

using namespace kiv;

namespace {

/// A one-column dataset holding Value in a field of type Type.
std::unique_ptr<TMemDataSet> SingleValue(TFieldType Type, const QVariant& Value)
{
    // The record is added before Open, so it is the current one when the set is returned. Fields
    // taken from the set belong to it, so the caller must keep the pointer while using them.
    auto set = std::make_unique<TMemDataSet>();
    set->AddField(QStringLiteral("F"), Type);
    set->AppendRecord({Value});
    set->Open();
    return set;
}

// The trace of a failing case prints the access as its position here: aString is 0 and aDisplay 7.
enum TAccess { aString, aInteger, aLargeInt, aFloat, aCurrency, aDateTime, aBoolean, aDisplay };

/// The value read through Access, as text so that one table holds every kind.
QString Read(const TField& Field, TAccess Access)
{
    // Numbers become text with a fixed format so that they compare exactly. Seventeen significant
    // digits tell any two doubles apart, and currency shows four decimals, so 1.25 reads as
    // "1.2500".
    switch (Access) {
    case aString:
        return Field.AsString();
    case aInteger:
        return QString::number(Field.AsInteger());
    case aLargeInt:
        return QString::number(Field.AsLargeInt());
    case aFloat:
        return QString::number(Field.AsFloat(), 'g', 17);
    case aCurrency:
        return QString::number(Field.AsCurrency().ToDouble(), 'f', 4);
    case aDateTime:
        return QString::number(Field.AsDateTime(), 'g', 17);
    case aBoolean:
        return Field.AsBoolean() ? QStringLiteral("true") : QStringLiteral("false");
    case aDisplay:
        return Field.DisplayText();
    }
    // Reached only for a value outside the enumeration, since each case above returns.
    return {};
}

TEST(MemDataSet, ConversionsByFieldTypeAndStoredValue)
{
    // Error texts stand for the exception class expected.
    const QString convert = QStringLiteral("EConvertError");
    const QString range = QStringLiteral("ERangeError");
    // This class stands for accesses that the field type does not offer at all, such as a date
    // from an integer field; the other two stand for a value that does not convert or fit.
    const QString access = QStringLiteral("EDatabaseError");
    struct TCase {
        TFieldType Type;
        QVariant Value;
        TAccess Access;
        QString Expected;
    };
    // Each row is field type, stored value, accessor and expected text. Storage does not convert:
    // "maybe" in a boolean field reads back as text and fails only as a boolean. 1 shifted by 40
    // is 1099511627776, too big for AsInteger but not for AsLargeInt. Halves round to the even
    // neighbour, so 2.5 gives 2 and 3.5 gives 4. Times are fractions of a day, so 06:00 is 0.25.
    const TCase cases[] = {
        {ftString, "42", aInteger, "42"},
        {ftString, " 2.5 ", aFloat, "2.5"},
        {ftString, "abc", aInteger, convert},
        {ftString, "abc", aFloat, convert},
        {ftString, "yes", aBoolean, "true"},
        {ftString, "No", aBoolean, "false"},
        {ftString, "2024-03-01", aDateTime, QString::number(EncodeDate(2024, 3, 1), 'g', 17)},
        {ftString, "1.25", aCurrency, "1.2500"},
        {ftInteger, 7, aString, "7"},
        {ftInteger, 7, aFloat, "7"},
        {ftInteger, 7, aBoolean, "true"},
        {ftInteger, 7, aDateTime, access},
        {ftInteger, qint64(1) << 40, aInteger, range},
        {ftInteger, qint64(1) << 40, aLargeInt, "1099511627776"},
        {ftInteger, 2.5, aInteger, "2"}, // rounded half to even
        {ftInteger, 1e300, aLargeInt, range},
        {ftLargeint, qint64(-5), aString, "-5"},
        {ftFloat, 2.5, aString, FloatToStr(2.5)},
        {ftFloat, 3.5, aInteger, "4"},
        {ftFloat, 1e20, aCurrency, range},
        {ftFloat, 0.0, aBoolean, "false"},
        {ftCurrency, 1234.5, aDisplay, FloatToStrF(1234.5, ffCurrency, 15, DefaultFormatSettings().CurrencyDecimals)},
        {ftCurrency, 1234.5, aString, FloatToStr(1234.5)},
        {ftBCD, 0.1, aCurrency, "0.1000"},
        {ftBoolean, true, aString, "True"},
        {ftBoolean, false, aDisplay, "False"},
        {ftBoolean, 1, aInteger, "1"},
        {ftBoolean, "t", aBoolean, "true"},
        {ftBoolean, "maybe", aBoolean, convert},
        {ftBoolean, "maybe", aString, "maybe"},
        {ftBoolean, true, aDateTime, access},
        {ftDate, QDate(2024, 3, 1), aString, DateToStr(EncodeDate(2024, 3, 1))},
        {ftDate, "2024-03-01", aDateTime, QString::number(EncodeDate(2024, 3, 1), 'g', 17)},
        {ftDate, "not a date", aString, "not a date"},
        {ftDate, "not a date", aDateTime, convert},
        {ftTime, "06:00", aDateTime, "0.25"},
        {ftTime, "06:00", aString, TimeToStr(0.25)},
        {ftDateTime, "2024-03-01T06:00:00", aFloat, QString::number(EncodeDate(2024, 3, 1) + 0.25, 'g', 17)},
        {ftDateTime, "2024-03-01 06:00", aString, DateTimeToStr(EncodeDate(2024, 3, 1) + 0.25)},
        {ftDateTime, 5, aInteger, access},
        {ftMemo, "line", aString, "line"},
        {ftMemo, "line", aDisplay, "(MEMO)"},
        {ftMemo, "line", aInteger, access},
        {ftWideMemo, "w", aDisplay, "(WIDEMEMO)"},
        {ftBlob, QByteArray("\xe9", 1), aString, QStringLiteral("\u00e9")},
        {ftGraphic, QByteArray("x"), aDisplay, "(GRAPHIC)"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(FieldTypeName(c.Type).toStdString() + " " + c.Value.toString().toStdString() + " "
                     + std::to_string(c.Access));
        // A new set for each case, kept in a variable because the field below refers into it.
        auto set = SingleValue(c.Type, c.Value);
        const TField& field = *set->Fields(0);
        try {
            // When an exception was expected but none came, the value read is compared with the
            // class name and the case fails.
            EXPECT_EQ(Read(field, c.Access), c.Expected);
        } catch (const ERangeError&) {
            // An exception nobody expected fails here too, since the expected text is then a value
            // and not a class name.
            EXPECT_EQ(range, c.Expected);
        } catch (const EConvertError& e) {
            EXPECT_EQ(convert, c.Expected);
            // Conversion and access errors must also name the field, which SingleValue calls F.
            EXPECT_TRUE(e.Message().contains(QLatin1String("'F'"))) << e.what();
        } catch (const EDatabaseError& e) {
            EXPECT_EQ(access, c.Expected);
            EXPECT_TRUE(e.Message().contains(QLatin1String("'F'"))) << e.what();
        }
    }
}

TEST(MemDataSet, DateTimeFromUnixSecondsAndZonedTextIsLocal)
{
    const QDateTime moment = QDateTime::fromSecsSinceEpoch(1709280000); // 2024-03-01 08:00 UTC
    auto seconds = SingleValue(ftDateTime, qint64(1709280000));
    // The expected value passes through local time as well, so the test holds in whatever zone it
    // runs.
    EXPECT_DOUBLE_EQ(seconds->Fields(0)->AsDateTime(), DateTimeFromQDateTime(moment.toLocalTime()));
    // The trailing Z marks UTC, so this is the same moment as the seconds above and must give the
    // same local time.
    auto zoned = SingleValue(ftDateTime, QStringLiteral("2024-03-01T08:00:00Z"));
    EXPECT_DOUBLE_EQ(zoned->Fields(0)->AsDateTime(), DateTimeFromQDateTime(moment.toLocalTime()));
}

TEST(MemDataSet, NavigatesAndCountsCheaply)
{
    TMemDataSet set;
    set.AddField(QStringLiteral("ID"), ftInteger);
    set.AddField(QStringLiteral("Name"), ftString, 20);
    set.AppendRecord({1, QStringLiteral("one")});
    // Missing trailing values are allowed and become null, whereas one value too many is refused.
    set.AppendRecord({2}); // the name is null
    EXPECT_THROW(set.AppendRecord({3, "three", "extra"}), EDatabaseError);
    EXPECT_TRUE(set.IsRecordCountCheap());
    EXPECT_THROW(set.SetFieldValue(QStringLiteral("ID"), 5), EDatabaseError); // closed
    EXPECT_EQ(set.FieldDefs().Count(), 2); // known while closed
    set.Open();
    // Still two, so the refused record with three values left nothing behind.
    EXPECT_EQ(set.RecordCount(), 2);
    EXPECT_EQ(set.FieldByName("name")->Size(), 20);
    // Field names are found regardless of case.
    EXPECT_EQ(set.FieldByName("NAME")->AsString(), QStringLiteral("one"));
    set.Next();
    EXPECT_TRUE(set.FieldByName("Name")->IsNull());
    EXPECT_FALSE(set.Eof());
    // The set already stands on the last of two records. Only this further step sets Eof, which
    // was still false after the first.
    set.Next();
    EXPECT_TRUE(set.Eof());
    EXPECT_EQ(set.FieldByName("ID")->AsInteger(), 2); // the last record stays
    // FindField answers null for an unknown name where FieldByName raises, so callers choose
    // between a test and an error.
    EXPECT_EQ(set.FindField(QStringLiteral("nosuch")), nullptr);
    try {
        set.FieldByName(QStringLiteral("nosuch"));
        FAIL();
    } catch (const EDatabaseError& e) {
        EXPECT_TRUE(e.Message().contains(QLatin1String("'nosuch'")));
    }
    // Two fields give the indexes 0 and 1, so 2 is the first one out of range.
    EXPECT_THROW(set.Fields(2), EListError);
    // Columns can be added only while the set is closed.
    EXPECT_THROW(set.AddField(QStringLiteral("X"), ftString), EDatabaseError); // open
    // First also leads back from the end, not just from a later record.
    set.First();
    EXPECT_EQ(set.FieldByName("ID")->AsInteger(), 1);
}

// Fields keep the text and the date they converted until the record changes; an edit
// changes it as much as a move does.
TEST(MemDataSet, EditsAndMovesShowInConvertedValues)
{
    TMemDataSet set;
    set.AddField(QStringLiteral("Day"), ftDate);
    set.AppendRecord({QStringLiteral("2024-03-01")});
    set.AppendRecord({QStringLiteral("2024-03-02")});
    set.Open();
    // One field object serves the whole test: the same pointer must show the new value after edits
    // and moves.
    TField* day = set.Fields(0);
    EXPECT_EQ(day->AsString(), DateToStr(EncodeDate(2024, 3, 1)));
    // Both conversions are read before the edit, so that a text or date kept too long would show
    // up below.
    EXPECT_DOUBLE_EQ(day->AsDateTime(), EncodeDate(2024, 3, 1));
    // The date field accepts text that is no date. It reads back as text and fails only when a
    // date is asked for.
    set.SetFieldValue(QStringLiteral("Day"), QStringLiteral("later"));
    EXPECT_EQ(day->AsString(), QStringLiteral("later"));
    EXPECT_THROW(day->AsDateTime(), EConvertError);
    set.Next();
    EXPECT_DOUBLE_EQ(day->AsDateTime(), EncodeDate(2024, 3, 2));
    set.First();
    // The edit was stored in the record itself, so it is still there after moving away and back.
    EXPECT_EQ(day->AsString(), QStringLiteral("later"));
}

TEST(DataLinks, HearOpenMovesChangesAndClose)
{
    TComponent owner;
    auto* set = new TMemDataSet(&owner);
    set->AddField(QStringLiteral("A"), ftInteger);
    set->AppendRecord({1});
    set->AppendRecord({2});
    auto* source = new TDataSource(&owner);
    source->SetDataSet(set);
    // Declared after the owner, so the link is destroyed before the components it listens to.
    TRecordingLink link;
    link.SetDataSource(source);
    EXPECT_FALSE(link.Active());

    set->Open();
    set->Next();
    set->Next(); // at the end: no move, nothing to hear
    // The name is given in lower case, but the link hears the field's own spelling, "record A".
    set->SetFieldValue(QStringLiteral("a"), 5);
    set->First();
    // The link hears disabling as a close and enabling as an open, though the dataset stays open
    // throughout.
    source->SetEnabled(false);
    set->Next(); // not heard while disabled
    source->SetEnabled(true);
    set->Close();
    // In order: Open, the first Next, the edit, First, disabling, enabling and Close. The second
    // Next only reached the end, and the third came while the source was disabled, so neither
    // appears.
    EXPECT_EQ(link.Events, (QStringList{"open", "scrolled 1", "record A", "changed", "close", "open",
                                        "close"}));

    // Deleting the dataset, then the source, clears the references to them.
    set->Open();
    // The set still has an owner, so deleting it by hand relies on it leaving that owner;
    // otherwise it would be deleted twice.
    delete set;
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_FALSE(link.Active());
    delete source;
    EXPECT_EQ(link.DataSource(), nullptr);
}

TEST(DataLinks, FieldDataLinkFindsItsFieldWhileOpen)
{
    TMemDataSet set;
    set.AddField(QStringLiteral("Amount"), ftFloat);
    set.AppendRecord({1.5});
    set.AppendRecord({2.5});
    TDataSource source;
    source.SetDataSet(&set);
    TFieldDataLink link;
    QStringList heard;
    // The handler tells the two states apart by Field, which must already be set when a dataset
    // opens and already be null when it closes.
    link.OnActiveChange = [&](TFieldDataLink* sender) {
        heard << (sender->Field() ? "active " + sender->Field()->FieldName() : QStringLiteral("inactive"));
    };
    link.OnDataChange = [&](TFieldDataLink* sender) { heard << sender->Field()->AsString(); };
    link.SetFieldName(QStringLiteral("amount"));
    link.SetDataSource(&source);
    // Name and source are set, but there is no field to find until the dataset is open.
    EXPECT_EQ(link.Field(), nullptr);

    set.Open();
    set.Next();
    set.Close();
    // Opening reports only the activation, not the first value 1.5. The single value heard comes
    // from the move to the second record.
    EXPECT_EQ(heard, (QStringList{"active Amount", FloatToStr(2.5), "inactive"}));
    EXPECT_EQ(link.Field(), nullptr);

    set.Open();
    // Changing the name on an open dataset looks the field up at once, and an unknown name gives
    // null instead of an exception.
    link.SetFieldName(QStringLiteral("nosuch"));
    EXPECT_EQ(link.Field(), nullptr);
    link.SetFieldName(QStringLiteral("Amount"));
    EXPECT_EQ(link.Field(), set.Fields(0));

    // Another open dataset behind the source: the link takes its field, and the old
    // dataset can go without leaving the link pointing into it.
    auto* other = new TMemDataSet;
    other->AddField(QStringLiteral("Amount"), ftFloat);
    other->AppendRecord({7.5});
    other->Open();
    // Drops what the reopening above added, so the next comparison sees only the switch between
    // datasets.
    heard.clear();
    source.SetDataSet(other);
    EXPECT_EQ(link.Field(), other->Fields(0));
    // Going from one open dataset to another is heard as a full stop and start, so a listener can
    // let go of the old field before it takes the new one.
    EXPECT_EQ(heard, (QStringList{"inactive", "active Amount"}));
    // The source moves back before the other dataset is deleted, so the link has already taken its
    // field from the first one.
    source.SetDataSet(&set);
    delete other;
    // Asserted, not merely expected, because the next line uses the pointer.
    ASSERT_EQ(link.Field(), set.Fields(0));
    EXPECT_EQ(link.Field()->AsString(), FloatToStr(1.5));
}

TEST(MemDataSet, FormTextRoundTrip)
{
    TMemDataSet set;
    // The second column gives its type as "String", without the prefix. Reading the columns back
    // must yield "ftString", so the type name is normalised.
    set.SetColumns({"ID:ftInteger", "Name:String:30", "Price:ftCurrency", "Day:ftDate", "Ok:ftBoolean",
                    "Pic:ftBlob", "Note:ftMemo"});
    // The rows are already in the form the dataset writes: dates with time and milliseconds,
    // "True" and "False", lower-case hexadecimal. That is why they can be compared unchanged
    // below. In the last row the five commas after the padded name stand for five nulls, which
    // makes seven values.
    const QStringList rows{
        "1,Ann,9.5,2024-03-01T00:00:00.000,True,x'00ff',\"a, \"\"quoted\"\" note\"",
        "2,,0.1,,False,,\"\"",
        "3,\" padded \",,,,,",
    };
    set.SetRows(rows);
    EXPECT_EQ(set.Columns(),
              (QStringList{"ID:ftInteger", "Name:ftString:30", "Price:ftCurrency", "Day:ftDate",
                           "Ok:ftBoolean", "Pic:ftBlob", "Note:ftMemo"}));
    EXPECT_EQ(set.Rows(), rows);

    set.Open();
    // The length is given because the first byte is zero and would otherwise end the literal.
    EXPECT_EQ(set.FieldByName("Pic")->AsBytes(), QByteArray("\x00\xff", 2));
    EXPECT_EQ(set.FieldByName("Note")->AsString(), QStringLiteral("a, \"quoted\" note"));
    EXPECT_EQ(set.FieldByName("Day")->AsDateTime(), EncodeDate(2024, 3, 1));
    set.Next();
    EXPECT_TRUE(set.FieldByName("Name")->IsNull());
    EXPECT_FALSE(set.FieldByName("Note")->IsNull()); // "" is the empty text
    set.Next();
    // Quotes protect the blanks at both ends of the text.
    EXPECT_EQ(set.FieldByName("Name")->AsString(), QStringLiteral(" padded "));
}

TEST(MemDataSet, BadFormTextIsAClearError)
{
    struct TCase {
        QStringList Columns;
        QStringList Rows;
        const char* Message;
    };
    // Each case is faulty in one place only. Rows and columns count from 1 in the messages, so
    // "abc" as the second entry is reported as row 2.
    const TCase cases[] = {
        {{"ID"}, {}, "column 1 'ID' is not of the form"},
        {{"ID:ftNoSuch"}, {}, "column 1 'ID:ftNoSuch'"},
        {{"ID:ftString:x"}, {}, "column 1"},
        {{"ID:ftInteger", "ID:ftString"}, {}, "Duplicate field name 'ID'"},
        {{"ID:ftInteger"}, {"1", "abc"}, "'abc' is not a valid integer for field 'ID' (row 2)"},
        {{"ID:ftInteger"}, {"1,2"}, "row 1 has 2 values for 1 columns"},
        {{"S:ftString"}, {"\"open"}, "row 1 has a quote that is not closed"},
        {{"D:ftDate"}, {"01/03/2024"}, "not a valid ISO 8601 date or time for field 'D'"},
        {{"B:ftBlob"}, {"x'0g'"}, "not a valid hexadecimal blob"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Message);
        TMemDataSet set;
        // The name is needed for the check below, since most of the messages begin with it.
        set.SetName(QStringLiteral("Table1"));
        try {
            // The set is never opened: bad columns and bad rows must be reported as soon as they
            // are assigned.
            set.SetColumns(c.Columns);
            set.SetRows(c.Rows);
            ADD_FAILURE() << "no error";
        } catch (const Exception& e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.Message))) << e.what();
            // The duplicate field message is the one that may start without the component's name.
            EXPECT_TRUE(e.Message().startsWith(QLatin1String("Table1"))
                        || e.Message().startsWith(QLatin1String("Duplicate")))
                << e.what();
        }
    }
}

} // namespace
