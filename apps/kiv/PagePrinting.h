#pragma once

// Printing page files on the command line: the print options that kiv print and
// kiv run --print share, the print system and the queue they choose.

#include "CommandLine.h"

#include <optional>
#include <vector>

namespace kiv {
class TZelZelFile;
}

namespace kiv::cli {

/// --printer QUEUE --copies N --collate --pages A-B --duplex long|short|none
/// --ignore-settings, as given.
struct TPrintOptions {
    std::optional<QString> Queue;
    std::optional<int> Copies;
    bool Collate = false;
    std::optional<TPageRange> Pages;
    std::optional<int> Duplex; ///< DMDUP_*
    bool IgnoreSettings = false;

    /// The options above, for a command's TArguments.
    static const std::vector<TOptionInfo>& Infos();
    /// Reads them; a wrong value is a usage error.
    static TPrintOptions From(const TArguments& Arguments);
    /// Whether any of them was given.
    bool Any() const;
};

/// Installs the print system of CUPS as the printer of the process; its warnings go
/// to stderr as lines "kiv: warning: ...".
void InstallPrintSystem();

/// Selects the queue Options name, else the default queue; raises kiv::Exception
/// when there is none or no such queue.
void SelectPrintQueue(const TPrintOptions& Options);

/// Prints the pages of File on the queue Options name (else the default queue) and
/// answers a line saying what was printed where. Every failure, the end of the job
/// included, raises kiv::Exception.
QString PrintPageFile(TZelZelFile& File, const TPrintOptions& Options);

} // namespace kiv::cli
