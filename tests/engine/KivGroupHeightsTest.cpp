// The measure of group records: what their bands fill over page breaks, handed to the
// next pass of the same run only.
#include "kiv/engine/KivGroupHeights.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(GroupHeights, ARecordIsWhatItsBandsFillAboveAndBelowEachBreak)
{
    TKivGroupHeights Heights;
    Heights.StartPass(true);
    Heights.Open(0, 100);
    Heights.Open(1, 120);
    Heights.Skip(8);            // a stretching band gives up the last 8 px of the page
    Heights.PageBreak(160, 44); // the last band ended at 160; the next body starts at 44
    Heights.Close(1, 64);       // (160 - 128) + (64 - 44)
    Heights.Open(1, 64);
    Heights.Close(1, 74);
    Heights.Close(0, 84); // (160 - 108) + (84 - 44)
    EXPECT_EQ(Heights.Previous(0), 0) << "the first pass knows nothing yet";

    Heights.StartPass(false);
    EXPECT_EQ(Heights.Previous(0), 92);
    EXPECT_EQ(Heights.Previous(1), 52);
    Heights.Open(1, 0);
    Heights.Close(1, 52);
    EXPECT_EQ(Heights.Previous(1), 10) << "the second record of the level";
    Heights.Open(1, 0);
    Heights.Close(1, 10);
    EXPECT_EQ(Heights.Previous(1), 0) << "no third record was measured";
    EXPECT_EQ(Heights.Previous(2), 0);
    EXPECT_EQ(Heights.Previous(-1), 0);

    // The next run starts without the heights of this one.
    Heights.StartPass(true);
    EXPECT_EQ(Heights.Previous(0), 0);
    EXPECT_EQ(Heights.Previous(1), 0);
}
