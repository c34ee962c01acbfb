#pragma once

// Characters that no installed font can draw: left out of the pages, and reported
// once per process, with the first page that held them, instead of vanishing.

#include <QString>

#include <functional>

namespace kiv {

/// Receives one warning line per character.
using TMissingCharacterHandler = std::function<void(const QString& Warning)>;

/// Replaces the handler; the default writes the warning to stderr. An empty handler
/// restores the default.
void SetMissingCharacterHandler(TMissingCharacterHandler Handler);

/// Warns about each of Characters not warned about before, naming Page. Safe to call
/// from the threads that play pages.
void ZelReportMissingCharacters(const QString& Characters, int Page);

} // namespace kiv
