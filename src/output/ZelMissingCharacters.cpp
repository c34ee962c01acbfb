/*
 * Keeps one mutex-guarded, process-wide set of the characters already warned about, so that a
 * character met on many pages or threads is announced once.
 */
#include "kiv/output/ZelMissingCharacters.h"

#include <QMutex>
#include <QSet>

#include <cstdio>

namespace kiv {
namespace {

struct TReported {
    QMutex Lock;
    QSet<char32_t> Characters;
    TMissingCharacterHandler Handler;
};

TReported& Reported()
{
    // Built on the first call, which the language makes thread-safe.
    static TReported Instance;
    return Instance;
}

} // namespace

void SetMissingCharacterHandler(TMissingCharacterHandler Handler)
{
    TReported& R = Reported();
    const QMutexLocker Locker(&R.Lock);
    R.Handler = std::move(Handler);
}

void ZelReportMissingCharacters(const QString& Characters, int Page)
{
    if (Characters.isEmpty())
        return;
    TReported& R = Reported();
    const QMutexLocker Locker(&R.Lock);
    for (const char32_t C : Characters.toUcs4()) {
        if (R.Characters.contains(C))
            continue;
        R.Characters.insert(C);
        // At least four hex digits: 0xE9 becomes 00E9, while 0x1F600 keeps its five.
        const QString Code = QString::number(uint(C), 16).toUpper().rightJustified(4, QLatin1Char('0'));
        const QString Warning = QStringLiteral("no installed font has the character U+%1 (%2) on page %3; it is left out")
                                    .arg(Code, QString::fromUcs4(&C, 1), QString::number(Page));
        // The handler runs with the lock held and must not call either function here: the mutex is
        // not recursive.
        if (R.Handler)
            R.Handler(Warning);
        else
            std::fprintf(stderr, "warning: %s\n", Warning.toLocal8Bit().constData());
    }
}

} // namespace kiv
