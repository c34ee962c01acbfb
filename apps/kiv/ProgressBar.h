#pragma once

// A one-line progress bar on a terminal, for reports that generate and page files
// that convert.

#include <QElapsedTimer>
#include <QString>

#include <cstdio>

namespace kiv::cli {

/// Draws "Label [#####.....]  42%  Detail" in place on a terminal stream, at most
/// ten times a second, and clears the line when done. On a stream that is not a
/// terminal (a pipe, a file) it writes nothing at all.
class TProgressBar {
public:
    /// Active when Stream is a terminal.
    explicit TProgressBar(std::FILE* Stream = stderr);
    ~TProgressBar();
    TProgressBar(const TProgressBar&) = delete;
    TProgressBar& operator=(const TProgressBar&) = delete;

    bool Active() const { return FActive; }
    /// Shows the progress, Percent clamped to 0 .. 100. Calls that come sooner than a
    /// tenth of a second after the last drawing are skipped, except the first.
    void Update(const QString& Label, int Percent, const QString& Detail);
    /// Removes the bar from the line (nothing when none is shown).
    void Clear();

private:
    int Columns() const;

    std::FILE* FStream;
    bool FActive;
    bool FShown = false;
    QElapsedTimer FSinceDrawn;
};

} // namespace kiv::cli
