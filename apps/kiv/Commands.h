#pragma once

// The commands of kiv. Each takes the arguments after its name, answers the exit
// status, raises TUsageError for a wrong use and kiv::Exception for a failure.

#include <QStringList>

namespace kiv::cli {

/// kiv tree FORM: the components of a form file, nested as in the file.
int TreeCommand(const QStringList& Args);
/// kiv info IN.zel [--json]: what a page file holds.
int InfoCommand(const QStringList& Args);
/// kiv convert IN.zel -o OUT.pdf|OUT.png [--pages A-B] [--dpi N].
int ConvertCommand(const QStringList& Args);
/// kiv run FORM [-o OUT] [--report NAME] [--dpi N] [--locale NAME].
int RunCommand(const QStringList& Args);

/// kiv view IN.zel: the page file in the viewer window, until it is closed.
int ViewCommand(const QStringList& Args);

} // namespace kiv::cli
