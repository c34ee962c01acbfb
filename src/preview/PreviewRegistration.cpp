/*
 * Connects the report engine to the concrete windows through three factories, and keeps a program
 * waiting while its viewers are open. The viewer is handed out as a raw pointer and deletes itself
 * on closing, whereas the prompt and the status window go to their caller in a unique_ptr.
 */
#include "kiv/preview/PreviewRegistration.h"

#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/preview/FormPrintStatus.h"
#include "kiv/preview/KivReportDestination.h"
#include "kiv/preview/ZelViewer.h"

#include <QApplication>
#include <QEventLoop>

namespace kiv {

void InstallReportWindows()
{
    SetPreviewWindowFactory([]() -> TPreviewWindow* {
        auto* Viewer = new TZelViewer;
        Viewer->setAttribute(Qt::WA_DeleteOnClose);
        Viewer->show();
        return Viewer;
    });
    SetReportDestinationDialogFactory([] { return std::make_unique<TKivReportDestination>(); });
    SetReportStatusWindowFactory([](TKivReport& Report) { return std::make_unique<TFormPrintStatus>(Report); });
}

void WaitForViewers()
{
    const auto AnyShown = [] {
        for (QWidget* Window : QApplication::topLevelWidgets())
            if (dynamic_cast<TZelViewer*>(Window) && Window->isVisible())
                return true;
        return false;
    };
    // Each pass sleeps until events arrive and then looks again, so closing the last viewer ends
    // the wait without polling.
    while (AnyShown())
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    // Lets the windows closed last free themselves.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace kiv
