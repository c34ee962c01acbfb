// The heights of a page's group records in a pass.
#include "kiv/engine/KivGroupHeights.h"

#include <algorithm>
#include <utility>

namespace kiv {

void TKivGroupHeights::StartPass(bool FirstOfRun)
{
    // The exchange moves the measured heights over and leaves FHeights empty for this pass.
    FLastHeights = FirstOfRun ? std::vector<std::vector<int>>{} : std::exchange(FHeights, {});
    FHeights.clear();
    FOpen.clear();
}

void TKivGroupHeights::Open(int Level, int Top)
{
    if (Level < 0)
        return;
    const std::size_t At = std::size_t(Level);
    if (FOpen.size() <= At)
        FOpen.resize(At + 1);
    FOpen[At] = {true, Top, 0};
}

void TKivGroupHeights::Close(int Level, int Bottom)
{
    const std::size_t At = std::size_t(Level);
    if (Level < 0 || At >= FOpen.size() || !FOpen[At].Open)
        return;
    TOpenRecord& Record = FOpen[At];
    if (FHeights.size() <= At)
        FHeights.resize(At + 1);
    // Opened at 700, broken at 900 with the body resuming at 100, closed at 250: 200 + 250 - 100 =
    // 350.
    FHeights[At].push_back(Record.Height + Bottom - Record.Top);
    Record.Open = false;
}

void TKivGroupHeights::PageBreak(int Bottom, int NewTop)
{
    for (TOpenRecord& Record : FOpen) {
        if (!Record.Open)
            continue;
        // Skip can push Top below Bottom; the clamp keeps such a record from losing height.
        Record.Height += std::max(Bottom - Record.Top, 0);
        Record.Top = NewTop;
    }
}

void TKivGroupHeights::Skip(int Height)
{
    // Lowering Top takes the skipped pixels out of the height: Top 100, skip 50, end 300 gives
    // 150.
    for (TOpenRecord& Record : FOpen)
        if (Record.Open)
            Record.Top += Height;
}

int TKivGroupHeights::Previous(int Level) const
{
    const std::size_t At = std::size_t(Level);
    if (Level < 0 || At >= FLastHeights.size())
        return 0;
    // The records of this pass closed so far at the level index the one coming.
    const std::size_t Record = At < FHeights.size() ? FHeights[At].size() : 0;
    // An open record is not in FHeights yet, so the index fits it too: after two closed records,
    // index 2 answers for the third.
    return Record < FLastHeights[At].size() ? FLastHeights[At][Record] : 0;
}

} // namespace kiv
