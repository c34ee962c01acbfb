#include "platform/forms/WindowFactories.h"

#include <utility>

namespace kiv {

namespace {

TPreviewWindowFactory& Factory()
{
    static TPreviewWindowFactory Installed;
    return Installed;
}

TPreviewReceiver& Receiver()
{
    static TPreviewReceiver Installed;
    return Installed;
}

} // namespace

TPreviewWindow::~TPreviewWindow() = default;

TPreviewWindowFactory SetPreviewWindowFactory(TPreviewWindowFactory Value)
{
    return std::exchange(Factory(), std::move(Value));
}

TPreviewWindow* CreatePreviewWindow()
{
    return Factory() ? Factory()() : nullptr;
}

TPreviewReceiver SetPreviewReceiver(TPreviewReceiver Value)
{
    return std::exchange(Receiver(), std::move(Value));
}

const TPreviewReceiver& PreviewReceiver()
{
    return Receiver();
}

} // namespace kiv
