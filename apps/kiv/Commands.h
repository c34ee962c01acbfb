#pragma once

// The commands of kiv. Each takes the arguments after its name, answers the exit
// status, raises TUsageError for a wrong use and kiv::Exception for a failure.

#include <QStringList>

namespace kiv::cli {

/// kiv tree FORM: the components of a form file, nested as in the file.
int TreeCommand(const QStringList& Args);
/// kiv info IN.zel [--json] [--lenient]: what a page file holds.
int InfoCommand(const QStringList& Args);
/// kiv convert IN.zel -o OUT.pdf|OUT.png [--pages A-B] [--dpi N] [--lenient].
int ConvertCommand(const QStringList& Args);
/// kiv run FORM [-o OUT] [--report NAME] [--dpi N] [--locale NAME] [-p NAME=VALUE ...]
/// [--database [NAME=]FILE ...] [--list-params] [--print [print options]].
int RunCommand(const QStringList& Args);
/// kiv batch FORM --params FILE.csv -o PATTERN [-j N] [--shard I/N | auto/N] [--report NAME]
/// [--dpi N] [--locale NAME] [--database [NAME=]FILE ...]: the report once per row of
/// FILE.csv, N runs at a time.
int BatchCommand(const QStringList& Args);
/// kiv classes [CLASS] [--json | --markdown]: the classes form files may hold and
/// their properties.
int ClassesCommand(const QStringList& Args);
/// kiv print IN.zel [--printer QUEUE] [--copies N] [--collate] [--pages A-B]
/// [--duplex long|short|none] [--ignore-settings].
int PrintCommand(const QStringList& Args);
/// kiv printers [--json]: the print queues and what each offers.
int PrintersCommand(const QStringList& Args);

/// kiv view IN.zel: the page file in the viewer window, until it is closed.
int ViewCommand(const QStringList& Args);

} // namespace kiv::cli
