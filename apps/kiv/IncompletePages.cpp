/*
 * Scans the pages of a range without drawing them, to learn before any output whether each can be
 * read to its end.
 */
#include "IncompletePages.h"

#include "PageFileOutput.h"

#include "kiv/output/ZelFile.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <cstdio>

namespace kiv::cli {

void CheckPagesComplete(TZelZelFile& File, const QString& FileName, TPageRange Range, bool Lenient)
{
    // An empty range passes: for a file without pages kiv info gives 1 to 0, and the loop does not
    // run.
    for (int Page = Range.First; Page <= Range.Last; ++Page) {
        const TZelPageResult Result = ReadingPageFile(FileName, [&] { return File.ScanPage(Page); });
        if (Result.Complete)
            continue;
        // The file name comes from outside: it is never formatted into.
        const QString What = QStringLiteral("%1: Page %2 ends early at the unknown record code %3 (offset %4 of "
                                            "the record stream); the rest of the page cannot be read")
                                 .arg(FileName, QString::number(Page), QString::number(Result.UnknownCode),
                                      QString::number(Result.Offset));
        if (!Lenient)
            throw EReadError(What + QStringLiteral(" (--lenient takes the page as far as it goes)"));
        // On stderr, so that results on stdout, such as the JSON of kiv info, stay parseable.
        std::fprintf(stderr, "kiv: warning: %s\n", qPrintable(What));
    }
}

} // namespace kiv::cli
