#pragma once
// The heights of a page's group records in a pass, for keeping groups together in the
// next pass.

#include <vector>

namespace kiv {

/// Measures how much of the page body each record of each group takes while a pass
/// prints it, and keeps the heights of the previous pass to answer for the same record
/// before it prints again. A record's height is what its bands fill: the part above a
/// page break plus the part below the page header and repeats of the next page, so
/// that it does not depend on where the record started.
class TKivGroupHeights {
public:
    /// A new pass: the heights measured so far become the previous pass's, unless
    /// `FirstOfRun`, which forgets them (a run depends on no earlier run).
    void StartPass(bool FirstOfRun);
    /// The next record of the group at `Level` starts at `Top`.
    void Open(int Level, int Top);
    /// The record of the group at `Level` ends at `Bottom`; its height is noted.
    void Close(int Level, int Bottom);
    /// The page ends at `Bottom` (where its last band ended) and the body goes on at
    /// `NewTop` of the next.
    void PageBreak(int Bottom, int NewTop);
    /// `Height` pixels that the open records pass over without filling them (a band
    /// that gives up the rest of a page).
    void Skip(int Height);
    /// The height the previous pass measured for the record of the group at `Level`
    /// that opens next (or is open), or 0 when unknown.
    int Previous(int Level) const;

private:
    struct TOpenRecord {
        bool Open = false;
        int Top = 0;
        int Height = 0;
    };
    std::vector<TOpenRecord> FOpen;
    std::vector<std::vector<int>> FHeights;
    std::vector<std::vector<int>> FLastHeights;
};

} // namespace kiv
