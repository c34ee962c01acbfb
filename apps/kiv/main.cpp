// kiv: the command line of Kiv Report.
//
//   kiv tree FORM      load a form file and print its component tree
//   kiv --help | --version
//
// Errors are one line "kiv: ..." with exit status 1; usage errors print the usage
// and exit with status 2.

#include "library/KivLibrary.h"
#include "platform/forms/Application.h"
#include "platform/forms/Form.h"
#include "platform/rtl/Exceptions.h"

#include <QGuiApplication>
#include <QStringList>
#include <cstdio>

namespace {

constexpr const char* Usage =
    "usage: kiv tree FORM\n"
    "       kiv --help | --version\n"
    "\n"
    "  tree FORM   load the form file FORM and print its components, nested as in the file\n";

struct TUsageError {
    QString Message;
};

void PrintTree(const kiv::TComponent& Component, const kiv::TComponent& Root, int Depth)
{
    std::printf("%*s%s: %s\n", Depth * 2, "", qPrintable(Component.Name()),
                qPrintable(Component.ClassName()));
    Component.GetChildren([&](kiv::TComponent* Child) { PrintTree(*Child, Root, Depth + 1); }, &Root);
}

int RunTree(const QStringList& Args)
{
    if (Args.size() != 1)
        throw TUsageError{QStringLiteral("tree takes one form file")};
    kiv::TForm Form;
    Form.LoadFromFile(Args[0]);
    PrintTree(Form, Form, 0);
    return 0;
}

int Run(const QStringList& Args)
{
    if (Args.isEmpty())
        throw TUsageError{QStringLiteral("no command given")};
    const QString& Command = Args[0];
    if (Command == QLatin1String("--help") || Command == QLatin1String("-h")) {
        std::fputs(Usage, stdout);
        return 0;
    }
    if (Command == QLatin1String("--version")) {
        std::printf("kiv %s\n", KIV_VERSION);
        return 0;
    }
    if (Command == QLatin1String("tree"))
        return RunTree(Args.mid(1));
    throw TUsageError{QStringLiteral("unknown command '%1'").arg(Command)};
}

} // namespace

int main(int argc, char** argv)
{
    kiv::PrepareGuiEnvironment();
    QGuiApplication App(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kiv"));
    kiv::KivInitialize();

    try {
        return Run(App.arguments().mid(1));
    } catch (const TUsageError& E) {
        std::fprintf(stderr, "kiv: %s\n%s", qPrintable(E.Message), Usage);
        return 2;
    } catch (const kiv::Exception& E) {
        std::fprintf(stderr, "kiv: %s\n", qPrintable(E.Message()));
        return 1;
    } catch (const std::exception& E) {
        std::fprintf(stderr, "kiv: %s\n", E.what());
        return 1;
    }
}
