#include "FixedSettings.h"
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/DateTime.h"

#include <gtest/gtest.h>

#include <functional>
#include <limits>

using namespace kiv;

// The formatting overloads that write into a caller's string are used by labels that
// format value after value into one kept string: each text must be exactly the one
// the returning form gives, whatever the string held before, and a copy of the string
// taken before must keep its own text.
TEST(TextBuilder, FormattingIntoAKeptStringGivesEachTextAndLeavesCopiesAlone)
{
    const TFormatSettings s = kiv::test::GermanSettings();
    const TDateTime moment = EncodeDate(2026, 12, 31) + EncodeTime(23, 59, 58, 0);
    const QString longPicture = QStringLiteral("'a literal that is longer than the builder keeps on the stack' #,##0.00");
    struct TCase {
        std::function<void(QString&)> Write;
        QString Expected;
    };
    const TCase cases[] = {
        {[&](QString& r) { FloatToStrF(r, 1234567.0, ffGeneral, 15, 0, s); }, FloatToStrF(1234567.0, ffGeneral, 15, 0, s)},
        {[&](QString& r) { FloatToStrF(r, -5.0, ffGeneral, 15, 0, s); }, QStringLiteral("-5")},
        {[&](QString& r) { FloatToStrF(r, 1234.5678, ffNumber, 15, 2, s); }, QStringLiteral("1.234,57")},
        {[&](QString& r) { FormatFloat(r, longPicture, 1234.5, s); }, FormatFloat(longPicture, 1234.5, s)},
        {[&](QString& r) { FormatFloat(r, QStringLiteral("0.0"), 0.25, s); }, QStringLiteral("0,3")},
        {[&](QString& r) { FloatToStrF(r, std::numeric_limits<double>::quiet_NaN(), ffGeneral, 15, 0, s); },
         QStringLiteral("NAN")},
        {[&](QString& r) { FormatFloat(r, QString(), -std::numeric_limits<double>::infinity(), s); },
         QStringLiteral("-INF")},
        {[&](QString& r) { FormatCurr(r, QStringLiteral("#,##0.00"), Currency::FromRaw(-123456789), s); },
         QStringLiteral("-12.345,68")},
        {[&](QString& r) { CurrToStrF(r, Currency::FromRaw(15000), ffCurrency, 2, s); },
         CurrToStrF(Currency::FromRaw(15000), ffCurrency, 2, s)},
        {[&](QString& r) { FormatDateTime(r, QStringLiteral("''"), moment, s); }, QString()},
        {[&](QString& r) { FormatDateTime(r, QStringLiteral("yyyy-mm-dd hh:nn:ss"), moment, s); },
         QStringLiteral("2026-12-31 23:59:58")},
        {[&](QString& r) { DateToStr(r, moment, s); }, QStringLiteral("31.12.2026")},
        {[&](QString& r) { FormatDateTime(r, longPicture, moment, s); }, FormatDateTime(longPicture, moment, s)},
        {[&](QString& r) { FormatCurr(r, QStringLiteral("0"), Currency::FromRaw(70000), s); }, QStringLiteral("7")},
    };
    // Once with the string to itself (its buffer is reused), once with a copy of it
    // alive at every call (it must be left as it was).
    for (const bool keepCopies : {false, true}) {
        QString kept;
        QString previous;
        for (const TCase& c : cases) {
            const QString copy = keepCopies ? kept : QString();
            c.Write(kept);
            EXPECT_EQ(kept, c.Expected) << "keeping copies: " << keepCopies;
            if (keepCopies)
                EXPECT_EQ(copy, previous);
            previous = c.Expected;
        }
    }
}
