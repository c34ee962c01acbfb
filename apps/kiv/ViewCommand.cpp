#include "CommandLine.h"
#include "Commands.h"
#include "Interruption.h"

#include "kiv/platform/widgets/WidgetApplication.h"
#include "kiv/preview/ZelViewer.h"

#include <QApplication>

namespace kiv::cli {

int ViewCommand(const QStringList& Args)
{
    const TArguments Arguments(Args, {});
    const QString FileName = Arguments.SingleOperand("page file");
    RequireWindows("show the viewer");
    InstallWidgetHandlers();
    {
        // A signal closes the window as the user would, and kiv ends on the signal.
        const TOnInterrupt Close([] { QApplication::closeAllWindows(); });
        ZelFileView(FileName);
    }
    CheckInterrupted();
    return 0;
}

} // namespace kiv::cli
