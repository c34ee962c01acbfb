/*
 * Connects the application object to Qt message boxes and tells whether windows can be shown at
 * all. InstallWidgetHandlers registers two callbacks: one translates MB_ flags into a QMessageBox
 * and its result back into an ID code, the other shows uncaught exceptions. CanShowWindows is the
 * test behind RequireWindows, which turns a negative answer into an exception.
 */
#include "kiv/platform/widgets/WidgetApplication.h"

#include "kiv/platform/forms/Application.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QApplication>
#include <QMessageBox>

namespace kiv {

namespace {

QMessageBox::StandardButtons ButtonsOf(unsigned Flags)
{
    // The button set is in the low four bits and the icon in the next four: flags of 0x34 give 4
    // here and 0x30 in IconOf.
    switch (Flags & 0xF) {
    case MB_OKCANCEL:
        return QMessageBox::Ok | QMessageBox::Cancel;
    case MB_ABORTRETRYIGNORE:
        return QMessageBox::Abort | QMessageBox::Retry | QMessageBox::Ignore;
    case MB_YESNOCANCEL:
        return QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
    case MB_YESNO:
        return QMessageBox::Yes | QMessageBox::No;
    case MB_RETRYCANCEL:
        return QMessageBox::Retry | QMessageBox::Cancel;
    default:
        // A plain OK box and unlisted values end up here.
        return QMessageBox::Ok;
    }
}

QMessageBox::Icon IconOf(unsigned Flags)
{
    switch (Flags & 0xF0) {
    case MB_ICONSTOP:
        return QMessageBox::Critical;
    case MB_ICONQUESTION:
        return QMessageBox::Question;
    case MB_ICONWARNING:
        return QMessageBox::Warning;
    case MB_ICONINFORMATION:
        return QMessageBox::Information;
    default:
        return QMessageBox::NoIcon;
    }
}

// Takes an int because QMessageBox::exec returns one; anything but the listed buttons, Ok
// included, answers IDOK.
int AnswerOf(int Button)
{
    switch (Button) {
    case QMessageBox::Cancel:
        return IDCANCEL;
    case QMessageBox::Abort:
        return IDABORT;
    case QMessageBox::Retry:
        return IDRETRY;
    case QMessageBox::Ignore:
        return IDIGNORE;
    case QMessageBox::Yes:
        return IDYES;
    case QMessageBox::No:
        return IDNO;
    default:
        return IDOK;
    }
}

} // namespace

bool CanShowWindows()
{
    // Widgets need a QApplication; the cast also fails when there is no application object or only
    // a core or GUI one.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return false;
    const QString Platform = QGuiApplication::platformName();
    return Platform != QLatin1String("offscreen") && Platform != QLatin1String("minimal");
}

// What completes the sentence "Cannot ...", so it should start with a verb.
void RequireWindows(const char* What)
{
    if (!CanShowWindows())
        throw Exception(QStringLiteral("Cannot %1: there is no display (set DISPLAY or WAYLAND_DISPLAY)")
                            .arg(QLatin1String(What)));
}

void InstallWidgetHandlers()
{
    // The title is read when a box opens, not here, so a title set later is still used.
    Application().SetMessageBoxHandler([](const QString& Text, const QString& Caption, unsigned Flags) {
        QMessageBox Box(IconOf(Flags), Caption.isEmpty() ? Application().Title() : Caption, Text, ButtonsOf(Flags));
        return AnswerOf(Box.exec());
    });
    Application().SetOnException([](const std::exception& E) {
        // EAbort ends an operation silently, without a message.
        if (dynamic_cast<const EAbort*>(&E))
            return;
        QMessageBox::critical(QApplication::activeWindow(), Application().Title(), QString::fromUtf8(E.what()));
    });
}

} // namespace kiv
