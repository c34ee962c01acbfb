/*
 * Redraws one terminal line in place by erasing it and writing it anew. FShown ties the methods
 * together: Update sets it after drawing, and Clear erases only when it is set, so the destructor
 * can call Clear again without harm.
 */
#include "ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>

namespace kiv::cli {

namespace {

constexpr qint64 RedrawIntervalMs = 100;
constexpr int DefaultColumns = 80;
constexpr int BarCells = 30;
// Carriage return, then erase to the end of the line.
constexpr const char* ClearLine = "\r\033[K";

} // namespace

TProgressBar::TProgressBar(std::FILE* Stream) : FStream(Stream), FActive(isatty(fileno(Stream)) == 1) {}

TProgressBar::~TProgressBar()
{
    Clear();
}

int TProgressBar::Columns() const
{
    // The width is asked for at each drawing, so a resized window is followed.
    winsize Size{};
    if (ioctl(fileno(FStream), TIOCGWINSZ, &Size) == 0 && Size.ws_col > 0)
        return Size.ws_col;
    return DefaultColumns;
}

void TProgressBar::Update(const QString& Label, int Percent, const QString& Detail)
{
    // FShown is tested first because the timer starts only with the first drawing; after Clear the
    // next call draws at once.
    if (!FActive || (FShown && FSinceDrawn.elapsed() < RedrawIntervalMs))
        return;
    Percent = std::clamp(Percent, 0, 100);
    // Division rounds down: 42 percent fills 12 of 30 cells, and 99 percent fills 29, so only 100
    // fills the bar.
    const int Filled = Percent * BarCells / 100;
    QString Line = QStringLiteral("%1 [%2%3] %4%").arg(Label, QString(Filled, QLatin1Char('#')),
                                                        QString(BarCells - Filled, QLatin1Char('.')))
                       .arg(Percent, 3);
    if (!Detail.isEmpty())
        Line += QStringLiteral("  ") + Detail;
    // One column stays free so that the terminal never wraps the line.
    Line.truncate(std::max(Columns() - 1, 1));
    std::fprintf(FStream, "%s%s", ClearLine, Line.toLocal8Bit().constData());
    std::fflush(FStream);
    FShown = true;
    FSinceDrawn.start();
}

void TProgressBar::Clear()
{
    if (!FShown)
        return;
    std::fputs(ClearLine, FStream);
    std::fflush(FStream);
    FShown = false;
}

} // namespace kiv::cli
