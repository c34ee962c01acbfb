#pragma once

#include <QString>
#include <exception>
#include <functional>

namespace kiv {

/// Buttons and icons of a message box, and the answers, with the host library's values.
enum : unsigned {
    MB_OK = 0x0, MB_OKCANCEL = 0x1, MB_ABORTRETRYIGNORE = 0x2, MB_YESNOCANCEL = 0x3,
    MB_YESNO = 0x4, MB_RETRYCANCEL = 0x5,
    MB_ICONSTOP = 0x10, MB_ICONQUESTION = 0x20, MB_ICONWARNING = 0x30, MB_ICONINFORMATION = 0x40,
    MB_DEFBUTTON1 = 0x000, MB_DEFBUTTON2 = 0x100, MB_DEFBUTTON3 = 0x200,
};
enum : int { IDOK = 1, IDCANCEL = 2, IDABORT = 3, IDRETRY = 4, IDIGNORE = 5, IDYES = 6, IDNO = 7 };

/// The process-wide application object: the message pump, the last stop for errors
/// raised inside event handlers, and message boxes. Each service is a replaceable
/// handler so that a GUI library, a command-line program or a test can answer it.
class TApplication {
public:
    using TProcessMessagesHandler = std::function<void()>;
    using TExceptionHandler = std::function<void(const std::exception& E)>;
    using TMessageBoxHandler =
        std::function<int(const QString& Text, const QString& Caption, unsigned Flags)>;

    /// Lets pending events run: QCoreApplication::processEvents() when an application
    /// object exists, or the installed handler.
    void ProcessMessages();
    void SetProcessMessagesHandler(TProcessMessagesHandler Handler);

    /// Reports an error that nobody else caught. EAbort is silent. Without an installed
    /// handler the message goes to a message box (which a GUI library installs) or, in
    /// a command-line program, to stderr.
    void HandleException(const std::exception& E);
    void SetOnException(TExceptionHandler Handler);

    /// Shows a message box and returns the button chosen (IDOK, IDYES ...). Without an
    /// installed handler the text is written to stderr and the default button answers.
    int MessageBox(const QString& Text, const QString& Caption, unsigned Flags);
    void SetMessageBoxHandler(TMessageBoxHandler Handler);
    bool HasMessageBoxHandler() const { return bool(FMessageBox); }

    /// The application's title, used as the caption of its message boxes.
    QString Title() const;

private:
    TProcessMessagesHandler FProcessMessages;
    TExceptionHandler FOnException;
    TMessageBoxHandler FMessageBox;
};

/// The process-wide application object.
TApplication& Application();

/// The answer a message box gives when nobody can be asked: its default button.
int DefaultMessageBoxAnswer(unsigned Flags);

/// Prepares the environment of a program that creates its QGuiApplication next: the
/// offscreen platform when there is no display, and the private runtime folder Qt
/// wants (made as Qt would, without its warning). Call it before the application
/// object is constructed.
void PrepareGuiEnvironment();

/// Lets the QGuiApplication go without loading the desktop's font configuration: Qt
/// frees fontconfig's current configuration when the application object is destroyed,
/// and fontconfig parses the whole configuration first when nothing had asked for it.
/// Call it after the last drawing, just before the application object goes.
void ReleaseFontConfiguration();

/// Raises a clear error when fonts or painting are used without a QGuiApplication.
/// `What` names the operation for the message.
void RequireGuiApplication(const char* What);

} // namespace kiv
