/*
 * Routes events, uncaught errors and message boxes to installed handlers, and falls back to Qt's
 * event loop or stderr where there is none. One shared TApplication holds the handlers, and an
 * empty handler brings the fallback back. The free functions serve the life of the
 * QGuiApplication: one sets environment variables before it is constructed, one checks that it
 * exists before painting, and one swaps the font configuration before it is destroyed.
 */
#include "kiv/platform/forms/Application.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <cstdio>
#include <fontconfig/fontconfig.h>
#include <unistd.h>

namespace kiv {

// The handler replaces Qt's event processing, it does not add to it. With neither a handler nor an
// application object the call does nothing.
void TApplication::ProcessMessages()
{
    if (FProcessMessages)
        FProcessMessages();
    else if (QCoreApplication::instance())
        QCoreApplication::processEvents();
}

void TApplication::SetProcessMessagesHandler(TProcessMessagesHandler Handler)
{
    FProcessMessages = std::move(Handler);
}

void TApplication::HandleException(const std::exception& E)
{
    // The installed handler comes before the EAbort test, so it also receives the silent
    // exceptions and must sort them out itself.
    if (FOnException) {
        FOnException(E);
        return;
    }
    if (dynamic_cast<const EAbort*>(&E))
        return;
    // The library's own exceptions carry a QString; the what() text of others is read as UTF-8.
    const auto* Own = dynamic_cast<const Exception*>(&E);
    const QString Text = Own ? Own->Message() : QString::fromUtf8(E.what());
    if (FMessageBox)
        FMessageBox(Text, Title(), MB_OK | MB_ICONSTOP);
    else
        std::fprintf(stderr, "%s: %s\n", qPrintable(Title()), qPrintable(Text));
}

void TApplication::SetOnException(TExceptionHandler Handler)
{
    FOnException = std::move(Handler);
}

int TApplication::MessageBox(const QString& Text, const QString& Caption, unsigned Flags)
{
    if (FMessageBox)
        return FMessageBox(Text, Caption, Flags);
    std::fprintf(stderr, "%s: %s\n", qPrintable(Caption.isEmpty() ? Title() : Caption),
                 qPrintable(Text));
    return DefaultMessageBoxAnswer(Flags);
}

void TApplication::SetMessageBoxHandler(TMessageBoxHandler Handler)
{
    FMessageBox = std::move(Handler);
}

QString TApplication::Title() const
{
    const QString Name = QCoreApplication::applicationName();
    return Name.isEmpty() ? QStringLiteral("Kiv Report") : Name;
}

TApplication& Application()
{
    static TApplication Instance;
    return Instance;
}

// Each row lists the answers of one button set by default button. Sets of fewer than three buttons
// repeat their last answer, so that a default beyond them still gives a button that exists.
int DefaultMessageBoxAnswer(unsigned Flags)
{
    static const int Buttons[][3] = {
        {IDOK, IDOK, IDOK},             // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},     // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},   // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},        // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},            // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},  // MB_RETRYCANCEL
    };
    const unsigned Kind = Flags & 0xF;
    // The masks leave out the icon bits 0x70. MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2 is 0x124:
    // Kind 4 and Default 1, which gives IDNO.
    const unsigned Default = (Flags >> 8) & 0xF;
    if (Kind >= std::size(Buttons) || Default > 2)
        return IDOK;
    return Buttons[Kind][Default];
}

void PrepareGuiEnvironment()
{
    // An empty variable counts as unset, and a platform chosen by the user is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        // The user id in the name keeps users who share the temporary folder apart. The variable
        // is set only once the folder exists and its permissions are cut down to the owner.
        const QString Runtime = QDir::tempPath() + QStringLiteral("/runtime-") + QString::number(getuid());
        if (QDir().mkpath(Runtime) &&
            QFile::setPermissions(Runtime, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(Runtime));
    }
}

void ReleaseFontConfiguration()
{
    // A run that measured and drew its text by itself never loaded the configuration,
    // which takes a few milliseconds, as long as the rest of such a run's start: an
    // empty one is made current instead, for Qt to free. The current configuration
    // holds its own reference; ours goes at once.
    FcConfig* Empty = FcConfigCreate();
    // When no empty configuration can be made, the current one stays as it is.
    if (!Empty)
        return;
    FcConfigSetCurrent(Empty);
    FcConfigDestroy(Empty);
}

void RequireGuiApplication(const char* What)
{
    // The cast also gives null for a plain QCoreApplication, which has no fonts or painting.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        throw EInvalidOperation(
            QStringLiteral("%1 needs a QGuiApplication: create one (on the offscreen "
                           "platform when there is no display) before using fonts or painting")
                .arg(QString::fromUtf8(What)));
}

} // namespace kiv
