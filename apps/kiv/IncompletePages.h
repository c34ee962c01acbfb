#pragma once

// Pages that playback cannot draw to their end: a record whose code no reader knows
// ends a page, and what follows it on the page is lost.

#include "CommandLine.h"

#include <QString>

namespace kiv {
class TZelZelFile;
}

namespace kiv::cli {

/// The option that accepts incomplete pages.
constexpr TOptionInfo LenientOption{"--lenient", false};

/// Checks that the pages Range of File, read from FileName, can be drawn to their end.
/// The first page that cannot raises kiv::EReadError naming the file, the page and the
/// record code; with Lenient, each such page gives a warning line on stderr instead.
/// A malformed record raises kiv::EReadError naming the file and the page.
void CheckPagesComplete(TZelZelFile& File, const QString& FileName, TPageRange Range, bool Lenient);

} // namespace kiv::cli
