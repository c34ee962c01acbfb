/*
 * Checks that an exception's message also comes out of what() as UTF-8, and that Abort throws an
 * EAbort.
 */
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(Exceptions, MessageReachesWhatInUtf8)
{
    const EConvertError e(QStringLiteral("'x\u00e9' is not a valid integer value"));
    EXPECT_EQ(e.Message(), QStringLiteral("'x\u00e9' is not a valid integer value"));
    EXPECT_STREQ(e.what(), "'x\xc3\xa9' is not a valid integer value");
    try {
        Abort();
        FAIL() << "Abort returned";
    } catch (const Exception& caught) {
        // Catching by reference keeps the dynamic type for this cast.
        EXPECT_NE(dynamic_cast<const EAbort*>(&caught), nullptr);
    }
}
