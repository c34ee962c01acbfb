#pragma once

#include <QHash>
#include <QString>
#include <any>
#include <functional>

namespace kiv {

/// An event handler that remembers the name it was registered under, so that a form
/// file written later stores that name. What the form-file reader assigns to events.
template <class TEvent>
struct TNamedHandler;

template <class R, class... A>
struct TNamedHandler<std::function<R(A...)>> {
    QString Name;
    std::function<R(A...)> Handler;

    R operator()(A... Args) const { return Handler(std::forward<A>(Args)...); }
};

/// The name an event was bound to by name, or an empty string when it is unassigned or
/// assigned directly in code.
template <class TEvent>
QString HandlerName(const TEvent& Event)
{
    const auto* Named = Event.template target<TNamedHandler<TEvent>>();
    return Named ? Named->Name : QString();
}

/// Named event handlers that the application registers before it loads a form file:
/// `OnPrintWhen = Band1PrintWhen` in the file binds to the handler registered as
/// "Band1PrintWhen". Names are compared without regard to case.
class TEventHandlers {
public:
    /// Registers (or replaces) a handler of the event type TEvent, a std::function.
    template <class TEvent>
    void Register(const QString& Name, TEvent Handler)
    {
        FHandlers.insert(Name.toLower(), TEntry{Name, std::any(std::move(Handler))});
    }

    /// The handler `Name` as an event of type TEvent, bound to its name. Returns false
    /// when there is no such handler; raises EPropertyError when it has another type.
    template <class TEvent>
    bool Bind(const QString& Name, TEvent& Event) const
    {
        const TEntry* Entry = Find(Name);
        if (!Entry)
            return false;
        const auto* Handler = std::any_cast<TEvent>(&Entry->Handler);
        if (!Handler)
            WrongType(Entry->Name);
        Event = TNamedHandler<TEvent>{Entry->Name, *Handler};
        return true;
    }

    bool Contains(const QString& Name) const { return Find(Name) != nullptr; }
    void Remove(const QString& Name) { FHandlers.remove(Name.toLower()); }

private:
    struct TEntry {
        QString Name;
        std::any Handler;
    };
    const TEntry* Find(const QString& Name) const;
    [[noreturn]] static void WrongType(const QString& Name);

    QHash<QString, TEntry> FHandlers;
};

} // namespace kiv
