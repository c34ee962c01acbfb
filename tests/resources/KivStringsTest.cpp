/*
 * Checks that resource texts are found by their numeric id, that a name can be filled into them,
 * and that ids without a text give an empty string.
 */
#include "kiv/resources/KivStrings.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(KivStrings, LooksUpByIdAndFormatsTheName)
{
    EXPECT_EQ(KivLoadStr(sKivGeneratingWait), QStringLiteral("Generating, Please Wait ..."));
    EXPECT_EQ(KivLoadStr(56493), QStringLiteral("Double Click for Jump to specific page"));
    EXPECT_EQ(KivFmtLoadStr(sKivCircularReference, QStringLiteral("DBVar1")),
              QStringLiteral("Circular variable reference for variable: DBVar1"));
    // A name holding "%s" is inserted as it stands, not formatted again.
    EXPECT_EQ(KivFmtLoadStr(sKivBadDataType, QStringLiteral("a%sb")),
              QStringLiteral("Datatype is bad for variable: a%sb"));
    // This text has no place for a name, so the argument leaves no trace in the result.
    EXPECT_EQ(KivFmtLoadStr(sKivCopies, QStringLiteral("x")), QStringLiteral("Copies"));
}

TEST(KivStrings, IdsOutsideTheTableGiveEmptyText)
{
    for (int Id : {0, 56399, 56418, 56434, 56494})
        EXPECT_TRUE(KivLoadStr(Id).isEmpty()) << Id;
}
