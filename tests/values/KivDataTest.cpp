/*
 * Checks the cell classes: which conversions they allow, what they answer after a reset, and how
 * values move between them. The conversion table reads or writes one cell per row and turns the
 * result, or the exception, into text, so that one comparison fits all types. The other tests work
 * on cells directly and cover reused streams, copying by SetData, typed writes by SetValue and the
 * total figures of float and currency cells. Several of them also check that a refused write
 * leaves the cell as it was.
 */
#include "ValuesTestSupport.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/values/KivCurr.h"
#include "kiv/values/KivData.h"
#include "kiv/values/KivFloat.h"

#include <cmath>
#include <limits>

namespace kiv {
namespace {

using namespace test;

using TRead = std::function<QString(TKivData&)>;

const TRead Str = [](TKivData& D) { return D.AsString(); };
const TRead Int = [](TKivData& D) { return QString::number(D.AsInteger()); };
// Seventeen digits tell any two doubles apart, so a small error cannot be rounded away.
const TRead Flt = [](TKivData& D) { return QString::number(D.AsFloat(), 'g', 17); };
const TRead Cur = [](TKivData& D) { return QString::number(D.AsCurrency().Raw()); };
const TRead Dat = [](TKivData& D) { return QString::number(D.AsDateTime(), 'g', 17); };
const TRead Bool = [](TKivData& D) { return QString(D.AsBoolean() ? "true" : "false"); };
// Shows the bytes in hexadecimal, so byte order marks and zero bytes are visible.
const TRead Strm = [](TKivData& D) { return StreamHex(D.AsStream()); };
// The bar marks the borders between lines. A memo splits at CR, LF or both together, so its
// five-line row shows as x|y|z||w with an empty fourth line, while a string cell keeps its line
// feed inside a single line.
const TRead Lines = [](TKivData& D) { return D.AsStrings().join(u'|'); };

/// The value `Read` gives, or the class and message of what it raised.
QString Evaluate(const TRead& Read, TKivData& Data)
{
    QString Result;
    const QString Raised = Outcome([&] { Result = Read(Data); });
    return Raised == u"ok" ? Result : Raised;
}

/// Expected texts that name an exception class alone match any message of that class.
void ExpectResult(const QString& Actual, const QString& Expected)
{
    // EConvertError alone is compared with the part of Actual before the first colon; with a colon
    // in Expected the whole text counts, message included. A plain value that starts with E takes
    // the first path too, and compares right as long as the actual text has no colon.
    if (Expected.startsWith(u'E') && !Expected.contains(u':'))
        EXPECT_EQ(Actual.section(u':', 0, 0), Expected);
    else
        EXPECT_EQ(Actual, Expected);
}

// One row tests a read or a write. For a read, Write is Nothing and Read gives the result. For a
// write, Read shows what the cell holds afterwards, or Expected names the exception the write has
// to raise.
struct TConversionCase {
    TKivDataTypes Type;
    TFill Fill; // the cell's value before the conversion
    TFill Write; // the conversion under test when it is a write, else Nothing
    TRead Read;  // the conversion under test, or how the written value is read back
    QString Expected;
};

class TKivDataConversion : public ::testing::Test {
protected:
    // A member, so that the settings hold for the whole test body: the rows rely on dates such as
    // 15/03/2024 and on the point as decimal separator.
    TScopedFormatSettings English{EnglishSettings()};
};

TEST_F(TKivDataConversion, Table)
{
    const QString Unknown = QStringLiteral("Unknown type, check to see if field exists.");
    // Blob and graphic cells refuse to be read as text, while memo cells give theirs.
    const QString BlobError =
        QStringLiteral("Exception: I am not allowing blob or graphic value AsString.");
    // Many unsupported conversions raise EAbstractError, but a currency read of a text, integer or
    // float cell gives 0. Fractions are cut toward zero before the range check, so 2147483647.9
    // fits an integer and 2147483648.0 does not. A text cell reads yes as true, yet writing yes or
    // 1 into a Boolean cell stores false. NaN is not zero and so counts as true. Currency rounds
    // to four decimals: 1.23456 becomes 12346 units. Memo bytes that are not valid UTF-8 are taken
    // as single-byte text: caf with C3 A9 and caf with E9 read alike.
    const TConversionCase Cases[] = {
        // Text cells.
        {dtypeString, Text("abc"), Nothing, Str, "abc"},
        {dtypeString, Text("42"), Nothing, Int, "42"},
        {dtypeString, Text("abc"), Nothing, Int, "EConvertError"},
        {dtypeString, Text("3.5"), Nothing, Flt, "3.5"},
        {dtypeString, Text("abc"), Nothing, Flt, "0"},
        {dtypeString, Text("3.5"), Nothing, Cur, "0"},
        {dtypeString, Text("15/03/2024"), Nothing, Dat, "45366"},
        {dtypeString, Text("15/03/2024 18:00"), Nothing, Dat, "45366.75"},
        {dtypeString, Text("tomorrow"), Nothing, Dat, "EConvertError"},
        {dtypeString, Text("yes"), Nothing, Bool, "true"},
        {dtypeString, Text("True"), Nothing, Bool, "true"},
        {dtypeString, Text("No"), Nothing, Bool, "false"},
        {dtypeString, Text("1"), Nothing, Bool, "false"},
        {dtypeString, Text(""), Nothing, Bool, "false"},
        {dtypeString, Nothing, Integer(-7), Str, "-7"},
        {dtypeString, Nothing, Float(2.5), Str, "2.5"},
        {dtypeString, Nothing, Moment(45366.75), Str, "15/03/2024"},
        {dtypeString, Nothing, Boolean(true), Str, "True"},
        {dtypeString, Text("kept"), Amount(Currency::FromInt64(1)), Str, "EAbstractError"},
        // Integer cells.
        {dtypeInteger, Integer(42), Nothing, Str, "42"},
        {dtypeInteger, Integer(-3), Nothing, Flt, "-3"},
        {dtypeInteger, Integer(42), Nothing, Cur, "0"},
        {dtypeInteger, Integer(42), Nothing, Bool, "true"},
        {dtypeInteger, Integer(0), Nothing, Bool, "false"},
        {dtypeInteger, Integer(42), Nothing, Dat,
         "EAbstractError: A TKivInteger value cannot be read AsDateTime"},
        {dtypeInteger, Nothing, Text(" -12"), Int, "-12"},
        {dtypeInteger, Integer(5), Text("12x"), Int, "EConvertError"},
        {dtypeInteger, Integer(5), Text("3000000000"), Int, "EConvertError"},
        {dtypeInteger, Nothing, Float(-2.9), Int, "-2"},
        {dtypeInteger, Nothing, Float(2147483647.9), Int, "2147483647"},
        {dtypeInteger, Integer(5), Float(2147483648.0), Int, "ERangeError"},
        {dtypeInteger, Integer(5), Float(-3e9), Int, "ERangeError"},
        {dtypeInteger, Integer(5), Float(std::nan("")), Int, "ERangeError"},
        {dtypeInteger, Nothing, Boolean(true), Int, "1"},
        {dtypeInteger, Integer(5), Moment(1.0), Int,
         "EAbstractError: A TKivInteger value cannot be set AsDateTime"},
        // Date-time cells.
        {dtypeDateTime, Moment(45366.75), Nothing, Str, "15/03/2024"},
        {dtypeDateTime, Moment(0.0), Nothing, Str, ""},
        {dtypeDateTime, Moment(45366.75), Nothing, Flt, "45366.75"},
        {dtypeDateTime, Moment(45366.75), Nothing, Bool, "false"},
        {dtypeDateTime, Moment(45366.75), Nothing, Int, "EAbstractError"},
        {dtypeDateTime, Nothing, Text("15/03/2024 18:00"), Dat, "45366.75"},
        {dtypeDateTime, Moment(2.0), Text("nonsense"), Dat, "EConvertError"},
        {dtypeDateTime, Nothing, Float(1.5), Dat, "1.5"},
        {dtypeDateTime, Moment(2.0), Boolean(true), Dat, "EAbstractError"},
        // Boolean cells.
        {dtypeBoolean, Boolean(true), Nothing, Str, "True"},
        {dtypeBoolean, Boolean(false), Nothing, Str, "False"},
        {dtypeBoolean, Boolean(true), Nothing, Int, "1"},
        {dtypeBoolean, Boolean(true), Nothing, Flt, "1"},
        {dtypeBoolean, Boolean(true), Nothing, Dat, "EAbstractError"},
        {dtypeBoolean, Nothing, Text("TRUE"), Bool, "true"},
        {dtypeBoolean, Boolean(true), Text("1"), Bool, "false"},
        {dtypeBoolean, Boolean(true), Text("yes"), Bool, "false"},
        {dtypeBoolean, Nothing, Integer(-5), Bool, "true"},
        {dtypeBoolean, Boolean(true), Float(0.0), Bool, "false"},
        {dtypeBoolean, Nothing, Float(std::nan("")), Bool, "true"},
        // Float cells (TotalType ttValue: the last value).
        {dtypeFloat, Float(2.5), Nothing, Str, "2.5"},
        {dtypeFloat, Float(-2.7), Nothing, Int, "-2"},
        {dtypeFloat, Float(1e12), Nothing, Int, "ERangeError"},
        {dtypeFloat, Float(std::nan("")), Nothing, Int, "ERangeError"},
        {dtypeFloat, Float(2.5), Nothing, Cur, "0"},
        {dtypeFloat, Float(std::nan("")), Nothing, Bool, "true"},
        {dtypeFloat, Float(0.0), Nothing, Bool, "false"},
        {dtypeFloat, Float(2.5), Nothing, Dat, "EAbstractError"},
        {dtypeFloat, Nothing, Text("1.5"), Flt, "1.5"},
        {dtypeFloat, Float(2.0), Text("1,5"), Flt, "EConvertError"},
        {dtypeFloat, Nothing, Integer(7), Flt, "7"},
        {dtypeFloat, Nothing, Boolean(true), Flt, "1"},
        {dtypeFloat, Float(2.0), Amount(Currency::FromInt64(1)), Flt, "EAbstractError"},
        // Currency cells.
        {dtypeCurrency, Float(1.23456), Nothing, Cur, "12346"},
        {dtypeCurrency, Float(1.25), Nothing, Str, "1.25"},
        {dtypeCurrency, Float(-2.75), Nothing, Int, "-2"},
        {dtypeCurrency, Float(1e12), Nothing, Int, "ERangeError"},
        {dtypeCurrency, Float(0.0001), Nothing, Bool, "true"},
        {dtypeCurrency, Float(2.0), Nothing, Dat, "EAbstractError"},
        {dtypeCurrency, Nothing, Amount(Currency::Max()), Cur, "9223372036854775807"},
        {dtypeCurrency, Nothing, Amount(Currency::FromRaw(12500)), Flt, "1.25"},
        {dtypeCurrency, Float(2.0), Float(1e300), Flt, "ERangeError"},
        {dtypeCurrency, Float(2.0), Float(std::nan("")), Flt, "ERangeError"},
        {dtypeCurrency, Nothing, Text("0.1"), Cur, "1000"},
        {dtypeCurrency, Nothing, Integer(-3), Cur, "-30000"},
        // The blob family.
        {dtypeBlob, Text("ab"), Nothing, Strm, "FFFE61006200"},
        {dtypeBlob, Text(""), Nothing, Strm, ""},
        {dtypeBlob, Text("ab"), Nothing, Str, BlobError},
        {dtypeBlob, Text("ab"), Nothing, Flt, "0"},
        {dtypeBlob, Text("ab"), Nothing, Bool, "false"},
        {dtypeBlob, Text("ab"), Nothing, Int, "EAbstractError"},
        {dtypeBlob, Text("ab"), Integer(1), Strm, "EAbstractError"},
        {dtypeBlob, Nothing, Bytes("\x01\x02"), Strm, "0102"},
        {dtypeGraphic, Bytes("\x89PNG"), Nothing, Str, BlobError},
        {dtypeGraphic, Bytes("\x89PNG"), Nothing, Strm, "89504E47"},
        {dtypeUnknown, Nothing, Nothing, Str, Unknown},
        {dtypeUnknown, Nothing, Nothing, Strm, ""},
        {dtypeMemo, Text("Zo\u00eb"), Nothing, Str, "Zo\u00eb"},
        {dtypeMemo, Text("Zo\u00eb"), Nothing, Strm, "FFFE5A006F00EB00"},
        {dtypeMemo, Text(""), Nothing, Str, ""},
        {dtypeMemo, Bytes("caf\xc3\xa9"), Nothing, Str, "caf\u00e9"},
        {dtypeMemo, Bytes("caf\xe9"), Nothing, Str, "caf\u00e9"},
        {dtypeMemo, Bytes("x\ry\nz\r\n\r\nw"), Nothing, Lines, "x|y|z||w"},
        {dtypeMemo, Bytes("one\r\n"), Nothing, Lines, "one"},
        {dtypeMemo, Bytes(""), Nothing, Lines, ""},
        {dtypeMemo, Text("a\r\nb"), Nothing, Lines, "a|b"},
        // Stream and line forms of the other cells.
        {dtypeInteger, Integer(42), Nothing, Strm, "34003200"},
        {dtypeString, Text("\u20ac"), Nothing, Strm, "AC20"},
        {dtypeBoolean, Boolean(true), Nothing, Lines, "True"},
        {dtypeString, Text("a\nb"), Nothing, Lines, "a\nb"},
        {dtypeString, Text("x"), Bytes("y"), Str, "EAbstractError"},
    };

    for (const TConversionCase& Case : Cases) {
        const std::unique_ptr<TKivData> Data = KivNewData(Case.Type);
        Case.Fill(*Data);
        SCOPED_TRACE(QStringLiteral("%1 holding %2, expecting %3")
                         .arg(Data->ClassName(), Evaluate(Flt, *Data), Case.Expected)
                         .toStdString());
        // Taken before the write, as it is the only record of the old value if the write fails.
        const QString Before = Evaluate(Case.Read, *Data);
        // Nothing succeeds without touching the cell, so read rows go on to the first branch. An
        // integer cell holding 5 that gets 12x takes the second: the write raises EConvertError
        // and the cell must still read 5.
        const QString Written = Outcome([&] { Case.Write(*Data); });
        if (Written == u"ok") {
            ExpectResult(Evaluate(Case.Read, *Data), Case.Expected);
        } else {
            ExpectResult(Written, Case.Expected);
            EXPECT_EQ(Evaluate(Case.Read, *Data), Before) << "a failed write changed the cell";
        }
    }
}

TEST(TKivData, NewDataMakesTheClassOfEachTypeInItsResetState)
{
    // A new cell is not null even though nothing was written to it, and each type, blobs and
    // unknown included, reads as 0 in float form.
    const struct {
        TKivDataTypes Type;
        const char* ClassName;
    } Cases[] = {
        {dtypeUnknown, "TKivUnknown"}, {dtypeString, "TKivString"},
        {dtypeFloat, "TKivFloat"},     {dtypeInteger, "TKivInteger"},
        {dtypeBoolean, "TKivBoolean"}, {dtypeDateTime, "TKivDateTime"},
        {dtypeBlob, "TKivBlob"},       {dtypeMemo, "TKivMemo"},
        {dtypeGraphic, "TKivGraphic"}, {dtypeCurrency, "TKivCurrency"},
    };
    for (const auto& Case : Cases) {
        const std::unique_ptr<TKivData> Data = KivNewData(Case.Type);
        EXPECT_EQ(Data->ClassName(), QLatin1String(Case.ClassName));
        EXPECT_EQ(Data->DataType(), Case.Type);
        EXPECT_FALSE(Data->IsNull());
        EXPECT_EQ(Data->AsFloat(), 0.0);
    }
    // A number that names no type raises instead of giving an empty pointer.
    EXPECT_THROW(KivNewData(TKivDataTypes(10)), ERangeError);
}

TEST(TKivData, ResetClearsEveryKindAndKeepsTheTotalType)
{
    TScopedFormatSettings English{EnglishSettings()};
    const struct {
        TKivDataTypes Type;
        TFill Fill;
        TRead Read;
        const char* Zero;
    } Cases[] = {
        {dtypeString, Text("abc"), Str, ""},
        {dtypeInteger, Integer(9), Int, "0"},
        {dtypeDateTime, Moment(45366.5), Dat, "0"},
        {dtypeBoolean, Boolean(true), Bool, "false"},
        {dtypeBlob, Text("ab"), Strm, ""},
        {dtypeMemo, Text("ab"), Strm, ""},
        {dtypeFloat, Float(-4.5), Flt, "0"},
        {dtypeCurrency, Float(-4.5), Cur, "0"},
    };
    for (const auto& Case : Cases) {
        const std::unique_ptr<TKivData> Data = KivNewData(Case.Type);
        Case.Fill(*Data);
        // Marked null as well, since Reset has to clear both the value and the mark.
        Data->SetIsNull(true);
        Data->Reset();
        EXPECT_EQ(Evaluate(Case.Read, *Data), QLatin1String(Case.Zero)) << Case.Type;
        EXPECT_FALSE(Data->IsNull());
    }

    // The total type is a setting, not a value: Reset empties the accumulator behind it but keeps
    // ttMax.
    TKivFloat Float;
    Float.SetTotalType(ttMax);
    Float.SetAsFloat(3.0);
    Float.Reset();
    EXPECT_EQ(Float.TotalType(), ttMax);
    EXPECT_EQ(Float.Calc().Count(), 0);
    TKivCurrency Amount;
    Amount.SetTotalType(ttAverage);
    Amount.Reset();
    EXPECT_EQ(Amount.TotalType(), ttAverage);
}

TEST(TKivData, TheBaseStreamFormHoldsLongTextWhole)
{
    TKivString Data;
    Data.SetAsString(QString(300, u'x') + QStringLiteral("\u00e9"));
    TStream& Stream = Data.AsStream();
    // 301 characters of two bytes each make 602 bytes; unlike a blob filled from text, a string
    // cell writes no byte order mark.
    EXPECT_EQ(Stream.Size(), 602);
    EXPECT_EQ(Stream.Position(), 0);
    Stream.Seek(600, soBeginning);
    // The last character starts at byte 300 * 2 = 600. The length 2 is given because the expected
    // bytes end in a zero.
    EXPECT_EQ(Stream.ReadBytes(2), QByteArray("\xe9\x00", 2));

    // The stream is reused: a second call replaces the first text.
    Data.SetAsString(QStringLiteral("a"));
    // A reference from an earlier AsStream call therefore shows the new text, not the old one,
    // after the next call.
    EXPECT_EQ(&Data.AsStream(), &Stream);
    EXPECT_EQ(StreamHex(Stream), QStringLiteral("6100"));
}

/// A stream that promises more bytes than it holds.
class TShortStream : public TMemoryStream {
public:
    // A reader that trusts Size asks for 12 bytes where xy gives only 2, and so runs into the end.
    qint64 Size() const override { return TMemoryStream::Size() + 10; }
};

TEST(TKivData, AFailingSourceStreamLeavesABlobAsItWas)
{
    TKivBlob Blob;
    Blob.SetAsString(QStringLiteral("ab"));
    TShortStream Source;
    Source.WriteBytes("xy");
    // The bytes have to be read completely before they replace the old ones; reading straight into
    // the blob's own content would lose ab.
    EXPECT_THROW(Blob.SetAsStream(Source), EReadError);
    EXPECT_EQ(StreamHex(Blob.AsStream()), QStringLiteral("FFFE61006200"));
}

TEST(TKivData, MemoLinesRoundTripWithoutLoss)
{
    TKivMemo Memo;
    const QStringList Lines{QStringLiteral("Grüße"), QString(), QStringLiteral("Ελλάδα 日本")};
    Memo.SetAsStrings(Lines);
    // Lines are stored as UTF-8 without a byte order mark, each ended by CR LF, the last one too.
    EXPECT_EQ(StreamHex(Memo.AsStream()),
              QString::fromLatin1(
                  QStringLiteral("Grüße\r\n\r\nΕλλάδα 日本\r\n").toUtf8().toHex().toUpper()));
    // The final CR LF ends the last line and must not be read as a fourth, empty one.
    EXPECT_EQ(Memo.AsStrings(), Lines);
    // A cell's own list can be written back into it.
    Memo.SetAsStrings(Memo.AsStrings());
    EXPECT_EQ(Memo.AsStrings(), Lines);
    EXPECT_EQ(Memo.AsString(), QStringLiteral("Grüße\r\n\r\nΕλλάδα 日本\r\n"));
}

TEST(TKivData, SetValueTakesOnlyTheNativeType)
{
    TKivString Text;
    Text.SetIsNull(true);
    Text.SetValue(QStringLiteral("abc"));
    EXPECT_EQ(Text.AsString(), QStringLiteral("abc"));
    EXPECT_TRUE(Text.IsNull()) << "SetValue leaves the null mark alone";

    TKivInteger Integer;
    Integer.SetValue(std::int32_t(7));
    EXPECT_EQ(Integer.AsInteger(), 7);
    // 7.0 would fit an integer, but SetValue does not convert; the As setters do that.
    EXPECT_EQ(Outcome([&] { Integer.SetValue(7.0); }),
              QStringLiteral("EConvertError: A TKivInteger takes an integer value, not a float value"));
    EXPECT_EQ(Integer.AsInteger(), 7);

    TKivDateTime Moment;
    Moment.SetValue(45366.25);
    EXPECT_EQ(Moment.AsDateTime(), 45366.25);
    TKivBoolean Boolean;
    Boolean.SetValue(true);
    EXPECT_TRUE(Boolean.AsBoolean());
    EXPECT_THROW(Boolean.SetValue(std::int32_t(1)), EConvertError);

    TKivFloat Float;
    Float.SetValue(2.0);
    Float.SetValue(4.0);
    // Both values went through the accumulator; a plain overwrite would give a sum of 4.
    EXPECT_EQ(Float.Calc().Sum(), 6.0);
    EXPECT_THROW(Float.SetValue(Currency::FromInt64(1)), EConvertError);
    TKivCurrency Amount;
    Amount.SetValue(Currency::FromRaw(5));
    EXPECT_EQ(Amount.AsCurrency().Raw(), 5);
    EXPECT_THROW(Amount.SetValue(5.0), EConvertError);

    TKivBlob Blob;
    TMemoryStream Source;
    Source.WriteBytes("xyz");
    Blob.SetValue(&Source);
    EXPECT_EQ(StreamHex(Blob.AsStream()), QStringLiteral("78797A"));
    // The cast gives the null pointer the stream type, so the refusal is about the missing stream,
    // not the type.
    EXPECT_THROW(Blob.SetValue(static_cast<TStream*>(nullptr)), EConvertError);
    EXPECT_THROW(Blob.SetValue(QStringLiteral("xyz")), EConvertError);
}

TEST(TKivData, SetDataCopiesValueAndNullMarkOrRefusesAnUnrelatedClass)
{
    TScopedFormatSettings English{EnglishSettings()};
    // The target asks the source for its own type: a Boolean cell copies yes as true, because the
    // string cell reads that way, although writing the text yes to it gives false. A date-time
    // cell gets no value from an integer or float source, which cannot be read as a date. A blob
    // takes a memo and a memo takes a graphic, bytes unchanged, but a blob refuses a string. Float
    // and currency cells refuse each other, and a float cell refuses even an integer.
    const struct {
        TKivDataTypes Target;
        TKivDataTypes Source;
        TFill Fill;
        TRead Read;
        const char* Expected;
    } Cases[] = {
        {dtypeString, dtypeString, Text("Ann"), Str, "Ann"},
        {dtypeString, dtypeInteger, Integer(42), Str, "42"},
        {dtypeString, dtypeBoolean, Boolean(true), Str, "True"},
        // A null date-time cell has no text.
        {dtypeString, dtypeDateTime, Moment(45366.5), Str, ""},
        {dtypeString, dtypeBlob, Text("ab"), Str, "Exception"},
        {dtypeInteger, dtypeString, Text("12"), Int, "12"},
        {dtypeInteger, dtypeString, Text("x"), Int, "EConvertError"},
        {dtypeInteger, dtypeFloat, Float(3e9), Int, "ERangeError"},
        {dtypeDateTime, dtypeDateTime, Moment(2.5), Dat, "2.5"},
        {dtypeDateTime, dtypeFloat, Float(2.5), Dat, "EAbstractError"},
        {dtypeDateTime, dtypeInteger, Integer(2), Dat, "EAbstractError"},
        {dtypeBoolean, dtypeString, Text("yes"), Bool, "true"},
        {dtypeBlob, dtypeMemo, Text("ab"), Strm, "FFFE61006200"},
        {dtypeMemo, dtypeGraphic, Bytes("pic"), Strm, "706963"},
        {dtypeBlob, dtypeString, Text("ab"), Strm,
         "EConvertError: Cannot assign a TKivString to a TKivBlob"},
        {dtypeFloat, dtypeCurrency, Float(1.0), Flt,
         "EConvertError: Cannot assign a TKivCurrency to a TKivFloat"},
        {dtypeFloat, dtypeInteger, Integer(1), Flt, "EConvertError"},
        {dtypeCurrency, dtypeFloat, Float(1.0), Cur, "EConvertError"},
        {dtypeCurrency, dtypeCurrency, Float(1.5), Cur, "15000"},
    };
    for (const auto& Case : Cases) {
        const std::unique_ptr<TKivData> Source = KivNewData(Case.Source);
        const std::unique_ptr<TKivData> Target = KivNewData(Case.Target);
        Case.Fill(*Source);
        // Marked null after the fill, so the copy must carry both the value and the mark: a null
        // Ann still arrives as Ann.
        Source->SetIsNull(true);
        SCOPED_TRACE(QStringLiteral("%1 from %2").arg(Target->ClassName(), Source->ClassName())
                         .toStdString());
        const QString Before = Evaluate(Case.Read, *Target);
        const QString Copied = Outcome([&] { Target->SetData(*Source); });
        if (Copied == u"ok") {
            ExpectResult(Evaluate(Case.Read, *Target), QLatin1String(Case.Expected));
            EXPECT_TRUE(Target->IsNull());
        } else {
            ExpectResult(Copied, QLatin1String(Case.Expected));
            // A refused copy must leave the value and also the null mark of the target alone.
            EXPECT_EQ(Evaluate(Case.Read, *Target), Before);
            EXPECT_FALSE(Target->IsNull());
        }
    }

    // Text cells take each other's text as it is, an empty text apart from no text,
    // also when they hold it already or copy themselves.
    TKivString Name;
    TKivString Other;
    // Qt keeps a null string apart from an empty one; both have length 0, so isNull is what shows
    // which was copied.
    Name.SetAsString(QStringLiteral(""));
    Other.SetData(Name);
    EXPECT_FALSE(Other.ValueString().isNull());
    Name.SetAsString(QString());
    Other.SetData(Name);
    EXPECT_TRUE(Other.ValueString().isNull());
    Name.SetValue(QStringLiteral("Bob"));
    Other.SetData(Name);
    Other.SetData(Name);
    Other.SetData(Other);
    // Changing the source afterwards must not reach the copy, which still reads Bob until the next
    // SetData.
    Name.SetValue(Other.ValueString().left(2));
    EXPECT_EQ(Other.AsString(), QStringLiteral("Bob"));
    Other.SetData(Name);
    EXPECT_EQ(Other.AsString(), QStringLiteral("Bo"));

    // A blob copied onto itself keeps its bytes.
    TKivBlob Blob;
    Blob.SetAsString(QStringLiteral("ab"));
    Blob.SetData(Blob);
    // The source stream comes from the blob itself, so its bytes must be read before the old
    // content is dropped.
    Blob.SetAsStream(Blob.AsStream());
    EXPECT_EQ(StreamHex(Blob.AsStream()), QStringLiteral("FFFE61006200"));
}

TEST(TKivData, FloatCellsAnswerTheFigureOfTheirTotalType)
{
    const struct {
        TKivTotalType TotalType;
        double Expected;
    } Cases[] = {
        {ttAverage, 3.0}, {ttCount, 2.0}, {ttMin, 2.0}, {ttMax, 4.0}, {ttSum, 6.0}, {ttValue, 4.0},
    };
    TKivFloat Float;
    Float.SetTotalType(ttAverage);
    // An average over no values is 0, not a NaN.
    EXPECT_EQ(Float.ValueFloat(), 0.0);
    Float.SetAsFloat(2.0);
    Float.SetAsFloat(4.0);
    TKivFloat Copy;
    // The whole accumulator is copied, not only the average shown at that moment; a copy of the 3
    // alone would answer 3 as minimum and 1 as count.
    Copy.SetData(Float);
    for (const auto& Case : Cases) {
        // The total type only chooses which figure is answered, so it can change after the values
        // are in.
        Float.SetTotalType(Case.TotalType);
        Copy.SetTotalType(Case.TotalType);
        EXPECT_EQ(Float.ValueFloat(), Case.Expected) << int(Case.TotalType);
        EXPECT_EQ(Copy.ValueFloat(), Case.Expected) << int(Case.TotalType);
    }
}

TEST(TKivData, CurrencyCellsAnswerExactAmounts)
{
    TKivCurrency Amount;
    // Three values follow, so the count is 3, answered as an amount: 3.0000 or 30000 units.
    Amount.SetTotalType(ttCount);
    Amount.SetAsFloat(1.5);
    Amount.SetValueCurrency(Currency::FromRaw(1));
    Amount.SetAsInteger(2);
    EXPECT_EQ(Amount.ValueCurrency().Raw(), 30000);
    EXPECT_EQ(Amount.ValueFloat(), 3.0);

    Amount.SetTotalType(ttSum);
    // 15000 + 1 + 20000 units, from 1.5, one raw unit and 2.
    EXPECT_EQ(Amount.ValueCurrency().Raw(), 35001);
    EXPECT_DOUBLE_EQ(Amount.ValueFloat(), 3.5001);
    Amount.SetTotalType(ttMin);
    EXPECT_EQ(Amount.AsCurrency().Raw(), 1);
    Amount.SetTotalType(ttMax);
    EXPECT_EQ(Amount.AsCurrency().Raw(), 20000);
    Amount.SetTotalType(ttAverage);
    EXPECT_EQ(Amount.AsCurrency().Raw(), 11667); // 3.5001 / 3 = 1.16670

    // Sums beyond 2^53 units stay exact.
    TKivCurrency Big;
    Big.SetTotalType(ttSum);
    // 2^53 is 9007199254740992, and the next odd number has no double of its own; a sum kept as
    // double could not end in 995.
    Big.SetValueCurrency(Currency::FromRaw(9007199254740993));
    Big.SetValueCurrency(Currency::FromRaw(2));
    EXPECT_EQ(Big.AsCurrency().Raw(), 9007199254740995);
}

} // namespace
} // namespace kiv
