// kiv-windows: the windows shown in this process, with Qt Widgets.

#include "CommandLine.h"
#include "Commands.h"
#include "Interruption.h"
#include "ReportWindows.h"

#include "kiv/platform/widgets/WidgetApplication.h"
#include "kiv/preview/PreviewRegistration.h"
#include "kiv/preview/ZelViewer.h"

#include <QApplication>

#include <cstring>

namespace kiv::cli {

std::unique_ptr<QGuiApplication> MakeApplication(int& argc, char** argv)
{
    // Only the commands that may show a window need the widget application.
    const bool MayShowWindows = argc > 1 && (std::strcmp(argv[1], "view") == 0 || std::strcmp(argv[1], "run") == 0);
    if (MayShowWindows)
        return std::make_unique<QApplication>(argc, argv);
    return std::make_unique<QGuiApplication>(argc, argv);
}

bool CanShowReportWindows()
{
    return CanShowWindows();
}

void PrepareScreenRun()
{
    // The viewer shows the pages as they come and stays until the user closes it.
    InstallWidgetHandlers();
    InstallReportWindows();
}

void WaitForReportWindows()
{
    const TOnInterrupt Close([] { QApplication::closeAllWindows(); });
    WaitForViewers();
}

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
