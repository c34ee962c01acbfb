/*
 * Checks that a module's interface is found once and stays the same pointer, and that a missing
 * module raises an error naming its file and its user.
 */
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/LibraryModule.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(LibraryModule, AnInstalledModuleLoadsOnceAndAMissingOneIsNamedWithWhatNeedsIt)
{
    const void* Xlsx = LibraryModuleInterface("xlsx", "XLSX export");
    ASSERT_NE(Xlsx, nullptr);
    EXPECT_EQ(LibraryModuleInterface("xlsx", "XLSX export"), Xlsx);
    // The second attempt shows that a failed load is reported in full again.
    for (int Attempt = 0; Attempt < 2; ++Attempt) {
        try {
            LibraryModuleInterface("nosuch", "Testing the loader");
            FAIL() << "a missing module loaded";
        } catch (const Exception& E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral(
                "Testing the loader needs the module kivreport-nosuch.so, which is not installed (looked in ")))
                << E.Message().toStdString();
        }
    }
}
