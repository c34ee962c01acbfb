// kiv: windows are shown by kiv-windows, which the commands that need them are handed
// over to, with the arguments kiv was started with.

#include "Commands.h"
#include "ReportWindows.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <unistd.h>
#include <vector>

namespace kiv::cli {

namespace {

// The arguments as given, before the application object takes out its own.
std::vector<std::string>& StartArguments()
{
    static std::vector<std::string> Arguments;
    return Arguments;
}

// kiv-windows beside kiv (the build tree), else where it is installed.
QString WindowProgram()
{
    const QString Folder = QCoreApplication::applicationDirPath();
    const QString Beside = Folder + QStringLiteral("/kiv-windows");
    if (QFileInfo::exists(Beside))
        return Beside;
    return QFileInfo(Folder + QStringLiteral("/" KIV_WINDOW_PROGRAM_RELATIVE)).absoluteFilePath();
}

[[noreturn]] void HandOver()
{
    const QString Program = WindowProgram();
    const QByteArray Path = QFile::encodeName(Program);
    std::vector<char*> Argv;
    Argv.push_back(const_cast<char*>(Path.constData()));
    for (std::size_t I = 1; I < StartArguments().size(); ++I)
        Argv.push_back(StartArguments()[I].data());
    Argv.push_back(nullptr);
    std::fflush(nullptr);
    execv(Path.constData(), Argv.data());
    throw Exception(QStringLiteral("Cannot start \"%1\", which shows kiv's windows: %2")
                        .arg(Program, QString::fromLocal8Bit(std::strerror(errno))));
}

} // namespace

std::unique_ptr<QGuiApplication> MakeApplication(int& argc, char** argv)
{
    StartArguments().assign(argv, argv + argc);
    return std::make_unique<QGuiApplication>(argc, argv);
}

bool CanShowReportWindows()
{
    return true;
}

void PrepareScreenRun()
{
    HandOver();
}

void WaitForReportWindows()
{
    // Never reached: PrepareScreenRun does not return here.
}

int ViewCommand(const QStringList&)
{
    HandOver();
}

} // namespace kiv::cli
