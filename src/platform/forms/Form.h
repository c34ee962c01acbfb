#pragma once

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/EventHandlers.h"
#include "kiv/platform/classes/Filer.h"

#include <QString>
#include <cstdint>
#include <QStringList>

namespace kiv {

/// The state a window is shown in.
KIV_ENUM(TWindowState, std::uint8_t, wsNormal, wsMinimized, wsMaximized);

/// The root of a form file: a non-visual host that owns the components read into it,
/// with the registry of named event handlers that their events bind to. The
/// application registers the handlers before it loads:
///
///     TForm Form;
///     Form.RegisterHandler<TKivPrintWhenEvent>("Band1PrintWhen", [](TKivBand* B, bool& R) { ... });
///     Form.LoadFromFile("report.kfm");
class TForm : public TComponent {
    KIV_PERSISTENT(TForm, TComponent)
public:
    explicit TForm(TComponent* AOwner = nullptr);
    ~TForm() override;

    /// Registers (or replaces) the handler `Name` of the event type TEvent.
    template <class TEvent>
    void RegisterHandler(const QString& Name, TEvent Handler)
    {
        FHandlers.Register<TEvent>(Name, std::move(Handler));
    }
    TEventHandlers& Handlers() { return FHandlers; }
    const TEventHandlers* EventHandlers() const override { return &FHandlers; }

    /// Reads the form file into this form (see ReadComponentFile); returns the
    /// warnings of Options.UnknownPropertiesAsWarnings.
    QStringList LoadFromFile(const QString& FileName, const TReadOptions& Options = {});
    /// Writes this form and its components to the form file (atomically).
    void SaveToFile(const QString& FileName);

private:
    TEventHandlers FHandlers;
};

} // namespace kiv
