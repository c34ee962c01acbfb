/*
 * Checks how formats turn cells into text, under English and German settings, and how the format
 * objects behave as parts of a component. The output tests are mainly tables: a row names a cell
 * type, a function that fills the cell, a function that sets up the format and the text expected
 * in each language, and RunFormatCases works through them. The remaining tests cover the stream
 * form, repainting of an attached label, the stored state of published properties and a round trip
 * through form text.
 */
#include "ValuesTestSupport.h"

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/values/KivCurr.h"
#include "kiv/values/KivData.h"
#include "kiv/values/KivFloat.h"

#include <functional>

namespace kiv {
namespace {

using namespace test;

using TSetup = std::function<void(TKivRootFormat&)>;
// The returned function holds its own copy of the pattern, so it can run after the argument is
// gone, once for each language.
TSetup Pattern(const QString& P)
{
    return [P](TKivRootFormat& F) { F.SetDisplayFormat(P); };
}
TSetup Style(TFloatFormat Style, int Width, int Digits, bool UseCurrencyDecimals = false)
{
    return [=](TKivRootFormat& F) {
        F.SetFloatFormat(Style);
        F.SetWidth(Width);
        F.SetDigits(Digits);
        F.SetUseCurrencyDecimals(UseCurrencyDecimals);
    };
}
const TSetup Defaults = [](TKivRootFormat&) {};

// An expected text may also be an exception written as class and message, which is how a row
// states that formatting must fail.
struct TFormatCase {
    TKivDataTypes Type;
    TFill Fill;
    TSetup Setup;
    QString English;
    QString German;
};

/// Formats each case under the English and under the German settings.
void RunFormatCases(const std::vector<TFormatCase>& Cases, bool FloatFormat = false)
{
    for (const bool German : {false, true}) {
        TScopedFormatSettings Scoped(German ? GermanSettings() : EnglishSettings());
        for (const TFormatCase& Case : Cases) {
            std::unique_ptr<TKivRootFormat> Format;
            if (FloatFormat)
                Format = std::make_unique<TKivFloatFormat>();
            else
                Format = std::make_unique<TKivFormat>();
            Case.Setup(*Format);
            const std::unique_ptr<TKivData> Data = Cell(Case.Type, Case.Fill);
            QString Text;
            // Text stays empty when AsFormat raises; the comparison then uses the exception's
            // class and message in its place.
            const QString Raised = Outcome([&] { Text = Data->AsFormat(*Format); });
            EXPECT_EQ(Raised == u"ok" ? Text : Raised, German ? Case.German : Case.English)
                << (German ? "German, " : "English, ") << Data->ClassName().toStdString() << " as \""
                << Format->DisplayFormat().toStdString() << "\"";
        }
    }
}

TEST(TKivFormat, HoursAndMinutes)
{
    // The value is a number of days: 0.0625 * 24 = 1.5 hours, shown as 01:30. Hours do not wrap at
    // a day, so 1.75 gives 42:00. Minutes go to the nearest whole one: -0.02 is -28.8 minutes and
    // shows as -00:29, while 0.000347 is just under half a minute and shows as 00:00.
    RunFormatCases({
        {dtypeFloat, Float(0.0625), Pattern("HH:MM"), "01:30", "01:30"},
        {dtypeFloat, Float(1.75), Pattern("HH:MM"), "42:00", "42:00"},
        {dtypeFloat, Float(0.000347), Pattern("HH:MM"), "00:00", "00:00"},
        {dtypeFloat, Float(-0.0625), Pattern("HH:MM"), "-01:30", "-01:30"},
        {dtypeFloat, Float(-0.02), Pattern("HH:MM"), "-00:29", "-00:29"},
        {dtypeFloat, Float(50.0), Pattern("HH:MM"), "1200:00", "1200:00"},
        {dtypeInteger, Integer(2), Pattern("HH:MM"), "48:00", "48:00"},
        {dtypeCurrency, Float(0.0625), Pattern("HH:MM"), "01:30", "01:30"},
        {dtypeCurrency, Float(-0.0625), Pattern("HH:MM"), "-01:30", "-01:30"},
        // 0.0003 days are 0.432 minutes, 0.0010 are 1.44.
        {dtypeCurrency, Float(0.0003), Pattern("HH:MM"), "00:00", "00:00"},
        {dtypeCurrency, Float(0.001), Pattern("HH:MM"), "00:01", "00:01"},
    });
}

TEST(TKivFormat, HoursAndMinutesErrorsNameTheirClass)
{
    TKivFormat Format;
    Format.SetDisplayFormat(QStringLiteral("HH:MM"));
    EXPECT_THROW(Format.FormatAsString(*Cell(dtypeFloat, Float(std::nan("")))), EInvalidOp);
}

TEST(TKivFormat, NumbersAndAmounts)
{
    // UseCurrencyDecimals holds the currency style at two decimals here and overrides Digits:
    // asking for 5 gives $1,234.50, and without the flag $1,234.50000. A Width of 3 does not cut
    // the amount either. A pattern of blanks counts as none. In the two-section picture the second
    // section serves the negative value, so -1234.567 becomes (1,234.57) without a minus sign.
    RunFormatCases({
        {dtypeFloat, Float(3.14159), Style(ffFixed, 15, 2), "3.14", "3,14"},
        {dtypeFloat, Float(1234.5), Style(ffNumber, 15, 2), "1,234.50", "1.234,50"},
        {dtypeFloat, Float(2.5), Defaults, "2.5", "2,5"},
        {dtypeFloat, Float(2.5), Pattern("   "), "2.5", "2,5"},
        {dtypeFloat, Float(1234.5), Style(ffCurrency, 15, 5, true), "$1,234.50",
         "1.234,50 \u20ac"},
        {dtypeFloat, Float(1234.5), Style(ffCurrency, 15, 5), "$1,234.50000",
         "1.234,50000 \u20ac"},
        {dtypeFloat, Float(-1234.567), Pattern("#,##0.00;(#,##0.00)"), "(1,234.57)",
         "(1.234,57)"},
        {dtypeInteger, Integer(1234567), Pattern("#,##0"), "1,234,567", "1.234.567"},
        {dtypeInteger, Integer(7), Defaults, "7", "7"},
        {dtypeCurrency, Float(1234.5), Style(ffNumber, 15, 2), "1,234.50", "1.234,50"},
        {dtypeCurrency, Float(1234.5), Style(ffCurrency, 3, 1, true), "$1,234.50",
         "1.234,50 \u20ac"},
        {dtypeCurrency, Float(0.125), Pattern("0.000"), "0.125", "0,125"},
        {dtypeCurrency, Float(1234.5), Pattern("#,##0.00"), "1,234.50", "1.234,50"},
    });
}

TEST(TKivFormat, TheLowerCasePictureIsAnOrdinaryNumericPicture)
{
    TScopedFormatSettings English(EnglishSettings());
    TKivFormat Format;
    Format.SetDisplayFormat(QStringLiteral("hh:mm"));
    // Compared with a direct FormatFloat call, so the check holds whatever that call makes of the
    // letters.
    EXPECT_EQ(Format.FormatAsString(*Cell(dtypeFloat, Float(0.0625))),
              FormatFloat(QStringLiteral("hh:mm"), 0.0625));
    EXPECT_NE(Format.FormatAsString(*Cell(dtypeFloat, Float(0.0625))), QStringLiteral("01:30"));
}

TEST(TKivFormat, BooleansDatesAndText)
{
    const QString Long(300, u'A');
    // A Boolean pattern splits at its first semicolon: true takes the part before it, false the
    // whole rest, so a;b;c gives b;c for false. Without a semicolon false has no text. For dates,
    // 45366.75 is 2024-03-15 at 18:00; the default shows the date alone, and the slash in a
    // pattern becomes the separator of the settings. The ten digits of the string fill the zeros
    // of its mask.
    RunFormatCases({
        {dtypeBoolean, Boolean(true), Pattern("Yes;No"), "Yes", "Yes"},
        {dtypeBoolean, Boolean(false), Pattern("Yes;No"), "No", "No"},
        {dtypeBoolean, Boolean(true), Pattern("X"), "X", "X"},
        {dtypeBoolean, Boolean(false), Pattern("X"), "", ""},
        {dtypeBoolean, Boolean(true), Pattern(";Missing"), "", ""},
        {dtypeBoolean, Boolean(false), Pattern(";Missing"), "Missing", "Missing"},
        {dtypeBoolean, Boolean(false), Pattern("a;b;c"), "b;c", "b;c"},
        {dtypeBoolean, Boolean(true), Pattern(Long), Long, Long},
        {dtypeBoolean, Boolean(false), Pattern(Long), "", ""},
        {dtypeBoolean, Boolean(true), Pattern(Long + ";" + Long), Long, Long},
        {dtypeBoolean, Boolean(false), Pattern(Long + ";" + Long), Long, Long},
        {dtypeBoolean, Boolean(true), Defaults, "True", "True"},
        {dtypeDateTime, Moment(45366.75), Defaults, "15/03/2024", "15.03.2024"},
        {dtypeDateTime, Moment(45366.75), Pattern("dd/mm/yyyy hh:nn"), "15/03/2024 18:00",
         "15.03.2024 18:00"},
        {dtypeDateTime, Moment(0.0), Defaults, "", ""},
        {dtypeString, Text("5551234567"), Pattern("(000) 000-0000;0;_"), "(555) 123-4567",
         "(555) 123-4567"},
        {dtypeString, Text("M\u00fcller"), Defaults, "M\u00fcller", "M\u00fcller"},
        {dtypeGraphic, Text("x"), Defaults, "Exception: I am not allowing blob or graphic value AsString.",
         "Exception: I am not allowing blob or graphic value AsString."},
        {dtypeUnknown, Nothing, Defaults,
         "Unknown type, check to see if field exists.",
         "Unknown type, check to see if field exists."},
    });
}

TEST(TKivFormat, NullsAndLetterCase)
{
    const auto Suppress = [](TKivRootFormat& F) { F.SetSuppressNulls(true); };
    // Letter case changes only the letters a to z: the rows below keep the sharp s and the
    // accented letters as they are.
    const auto Upper = [](TKivRootFormat& F) { F.SetTextCase(tcUpper); };
    const auto Lower = [](TKivRootFormat& F) { F.SetTextCase(tcLower); };
    // Without SuppressNulls a null integer still prints its value 0. Letter case is applied to the
    // finished text, hence TRUE from the default True.
    RunFormatCases({
        {dtypeInteger, Null, Suppress, "", ""},
        {dtypeInteger, Null, Defaults, "0", "0"},
        // A null date has no day to show under any picture (its value 0 is 1899-12-30).
        {dtypeDateTime, Null, Pattern("dd.mm.yyyy"), "", ""},
        {dtypeDateTime, Null, Pattern("hh:nn"), "", ""},
        {dtypeDateTime, Null, Defaults, "", ""},
        // A suppressed null never reaches the cell's conversions.
        {dtypeBlob, Null, Suppress, "", ""},
        {dtypeString, Text("ab\u00dfz\u00e9"), Upper, "AB\u00dfZ\u00e9", "AB\u00dfZ\u00e9"},
        {dtypeString, Text("AB\u00c9z"), Lower, "ab\u00c9z", "ab\u00c9z"},
        {dtypeBoolean, Boolean(true), Upper, "TRUE", "TRUE"},
    });
}

TEST(TKivFormat, TotalLabelDefaults)
{
    // The final argument selects TKivFloatFormat, whose defaults alone give grouping and two
    // decimals; TKivFormat starts from the general style instead.
    RunFormatCases(
        {
            {dtypeFloat, Float(1234.5), Defaults, "1,234.50", "1.234,50"},
            {dtypeCurrency, Float(-1234.5), Defaults, "-1,234.50", "-1.234,50"},
        },
        true);
    TKivFloatFormat Total;
    EXPECT_EQ(Total.FloatFormat(), ffNumber);
    EXPECT_EQ(Total.Digits(), 2);
    EXPECT_EQ(Total.Width(), 15);
    TKivFormat Plain;
    EXPECT_EQ(Plain.FloatFormat(), ffGeneral);
    EXPECT_EQ(Plain.Digits(), 0);
    EXPECT_EQ(Plain.Width(), 15);
    EXPECT_EQ(Plain.TextCase(), tcNone);
    EXPECT_FALSE(Plain.SuppressNulls());
    EXPECT_FALSE(Plain.UseCurrencyDecimals());
}

TEST(TKivFormat, StreamForm)
{
    TKivFormat Format;
    TStream& Stream = Format.FormatAsStream(*Cell(dtypeString, Text("ab")));
    // FFFE is the UTF-16 little-endian byte order mark; 6100 and 6200 are a and b. The mark is
    // written even for an empty text, as the second call shows.
    EXPECT_EQ(StreamHex(Stream), QStringLiteral("FFFE61006200"));
    // Reused by the next call, which replaces the text.
    EXPECT_EQ(&Format.FormatAsStream(*Cell(dtypeString, Text(""))), &Stream);
    EXPECT_EQ(StreamHex(Stream), QStringLiteral("FFFE"));
}

TEST(TKivFormat, AChangedSettingRepaintsTheLabel)
{
    TComponent Label;
    int Repaints = 0;
    TKivFormat Format;
    // Without a label the setters have nothing to notify and must still work.
    Format.SetDigits(3); // no label yet
    Format.SetKivLabel(&Label, [&] { ++Repaints; });
    EXPECT_EQ(Format.KivLabel(), &Label);

    // Every value here differs from the one the format holds at that point; otherwise the setter
    // would stay silent and the first count would fail.
    const std::function<void(TKivRootFormat&)> Changes[] = {
        [](TKivRootFormat& F) { F.SetDisplayFormat(QStringLiteral("0.0")); },
        [](TKivRootFormat& F) { F.SetTextCase(tcLower); },
        [](TKivRootFormat& F) { F.SetFloatFormat(ffFixed); },
        [](TKivRootFormat& F) { F.SetWidth(7); },
        [](TKivRootFormat& F) { F.SetDigits(4); },
        [](TKivRootFormat& F) { F.SetSuppressNulls(true); },
        [](TKivRootFormat& F) { F.SetUseCurrencyDecimals(true); },
    };
    for (const auto& Change : Changes) {
        const int Before = Repaints;
        Change(Format);
        EXPECT_EQ(Repaints, Before + 1);
        Change(Format); // the same value again
        EXPECT_EQ(Repaints, Before + 1);
    }
}

TEST(TKivFormat, PublishedPropertiesAndTheirDefaults)
{
    // The values differ from the defaults of both classes, so one table serves both: 9 digits is
    // neither 0 nor 2, and ffExponent is neither ffGeneral nor ffNumber.
    const struct {
        const char* Name;
        std::function<void(TKivRootFormat&)> Change;
    } Cases[] = {
        {"DisplayFormat", [](TKivRootFormat& F) { F.SetDisplayFormat(QStringLiteral("0")); }},
        {"Width", [](TKivRootFormat& F) { F.SetWidth(10); }},
        {"TextCase", [](TKivRootFormat& F) { F.SetTextCase(tcUpper); }},
        {"SuppressNulls", [](TKivRootFormat& F) { F.SetSuppressNulls(true); }},
        {"UseCurrencyDecimals", [](TKivRootFormat& F) { F.SetUseCurrencyDecimals(true); }},
        {"FloatFormat", [](TKivRootFormat& F) { F.SetFloatFormat(ffExponent); }},
        {"Digits", [](TKivRootFormat& F) { F.SetDigits(9); }},
    };
    TKivFormat Plain;
    TKivFloatFormat Total;
    for (TKivRootFormat* Format : {static_cast<TKivRootFormat*>(&Plain),
                                   static_cast<TKivRootFormat*>(&Total)}) {
        for (const auto& Case : Cases) {
            const TPropertyInfo* Property = Format->ClassInfo().FindProperty(Case.Name);
            ASSERT_NE(Property, nullptr) << Case.Name;
            // The format keeps its changes from row to row, so a property may appear only once in
            // the table.
            EXPECT_FALSE(Property->IsStored(*Format)) << Case.Name << " at its default";
            Case.Change(*Format);
            EXPECT_TRUE(Property->IsStored(*Format)) << Case.Name;
        }
    }
    EXPECT_EQ(Plain.ClassName(), QStringLiteral("TKivFormat"));
    EXPECT_EQ(Total.ClassName(), QStringLiteral("TKivFloatFormat"));
}


/// A component that owns a format of each kind, as labels do.
class TFormatHolder : public TComponent {
    KIV_PERSISTENT(TFormatHolder, TComponent)
public:
    TKivFormat* DataFormat() const { return FDataFormat.get(); }
    TKivFloatFormat* TotalFormat() const { return FTotalFormat.get(); }

private:
    // Created with the holder and never replaced, so the accessors never return null and the
    // holder keeps ownership.
    std::unique_ptr<TKivFormat> FDataFormat = std::make_unique<TKivFormat>();
    std::unique_ptr<TKivFloatFormat> FTotalFormat = std::make_unique<TKivFloatFormat>();
};

KIV_PROPERTIES(TFormatHolder, P)
{
    // Published as objects, so their properties are written under a dotted name such as
    // DataFormat.TextCase.
    P.Object("DataFormat", &TFormatHolder::DataFormat);
    P.Object("TotalFormat", &TFormatHolder::TotalFormat);
}

TEST(TKivFormat, FormFilesHoldWhatDiffersFromTheDefaults)
{
    TFormatHolder Holder;
    Holder.SetName(QStringLiteral("Holder"));
    Holder.DataFormat()->SetDisplayFormat(QStringLiteral("Yes;No"));
    Holder.DataFormat()->SetTextCase(tcUpper);
    Holder.DataFormat()->SetFloatFormat(ffFixed);
    // Zero digits must be written for the total format, whose default is 2; for the data format 0
    // is the default and stays out of the text.
    Holder.TotalFormat()->SetDigits(0);
    Holder.TotalFormat()->SetUseCurrencyDecimals(true);

    const QString Text = WriteComponentText(Holder);
    // The lines do not follow the order of the calls above: Digits was set before
    // UseCurrencyDecimals but comes after it.
    EXPECT_EQ(Text, QStringLiteral("object Holder: TFormatHolder\n"
                                   "  DataFormat.DisplayFormat = 'Yes;No'\n"
                                   "  DataFormat.TextCase = tcUpper\n"
                                   "  DataFormat.FloatFormat = ffFixed\n"
                                   "  TotalFormat.UseCurrencyDecimals = True\n"
                                   "  TotalFormat.Digits = 0\n"
                                   "end\n"));

    TFormatHolder Copy;
    ReadComponentBytes(Text.toUtf8(), QStringLiteral("holder.kfm"), Copy);
    EXPECT_EQ(Copy.DataFormat()->DisplayFormat(), QStringLiteral("Yes;No"));
    EXPECT_EQ(Copy.DataFormat()->TextCase(), tcUpper);
    EXPECT_EQ(Copy.DataFormat()->FloatFormat(), ffFixed);
    // Absent from the text, so the new object's default has to stand.
    EXPECT_EQ(Copy.DataFormat()->Digits(), 0);
    EXPECT_EQ(Copy.TotalFormat()->FloatFormat(), ffNumber);
    EXPECT_EQ(Copy.TotalFormat()->Digits(), 0);
    EXPECT_TRUE(Copy.TotalFormat()->UseCurrencyDecimals());
    // Equality includes the object line, so the name Holder must have been read back too.
    EXPECT_EQ(WriteComponentText(Copy), Text);
}

} // namespace
} // namespace kiv
