#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/DateTime.h"

#include <QString>
#include <gtest/gtest.h>

#include <optional>

using namespace kiv;

namespace {

// Plain dates are read digit by digit, from a QString or straight from UTF-8 bytes;
// every other form goes through the general parser. All must agree on what is a date
// and on its value.
TEST(IsoTextToDateTime, ReadsPlainDatesAndRejectsImpossibleOnes)
{
    struct Case {
        const char* Text;
        std::optional<TDateTime> Expected;
    };
    const Case Cases[] = {
        {"2024-03-01", EncodeDate(2024, 3, 1)},
        {" 2024-03-01 ", EncodeDate(2024, 3, 1)},
        {"2024-02-29", EncodeDate(2024, 2, 29)},
        {"0001-01-01", EncodeDate(1, 1, 1)},
        {"9999-12-31", EncodeDate(9999, 12, 31)},
        {"1899-12-30", 0.0},
        {"1899-12-29", EncodeDate(1899, 12, 29)},
        {"2023-02-29", std::nullopt},
        {"2024-13-01", std::nullopt},
        {"2024-00-10", std::nullopt},
        {"2024-04-31", std::nullopt},
        {"0000-01-01", std::nullopt},
        {"2024-3-1xx", std::nullopt},
        {"2024-03-01T06:00:00", EncodeDate(2024, 3, 1) + 0.25},
        {"2024-03-01\xc2\xa0", EncodeDate(2024, 3, 1)}, // a trailing no-break space
        {"2024-03-\xc3\xa9" "1", std::nullopt},
        {"13:45", (13 * 60 + 45) / 1440.0},
        {"", std::nullopt},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Text);
        const std::optional<TDateTime> FromText = IsoTextToDateTime(QString::fromUtf8(C.Text));
        const std::optional<TDateTime> FromUtf8 = IsoUtf8ToDateTime(QByteArrayView(C.Text));
        for (const std::optional<TDateTime>& Value : {FromText, FromUtf8}) {
            ASSERT_EQ(Value.has_value(), C.Expected.has_value());
            if (Value) {
                EXPECT_DOUBLE_EQ(*Value, *C.Expected);
            }
        }
    }
}

} // namespace
