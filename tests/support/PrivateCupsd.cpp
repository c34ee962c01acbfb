/*
 * Runs a CUPS daemon of the tests' own and turns libcups and the programs the tests start towards
 * it. The TPrivateCupsd constructor picks a port, runs the start script, reads the daemon's
 * process id from the temporary folder and, if nothing failed, changes the environment through a
 * TCupsServerScope. The destructor goes the other way: environment first, then the daemon. The
 * environment belongs to the whole process, so nested scopes must end in reverse order to restore
 * it properly.
 */
#include "support/PrivateCupsd.h"

#include <cups/cups.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>

namespace kiv::testing {

namespace {

constexpr int ToolTimeoutMs = 60000;

} // namespace

TCupsServerScope::TCupsServerScope(const QString& Server, const QString& ServerRoot)
{
    Set("CUPS_SERVER", Server.toUtf8());
    if (!ServerRoot.isEmpty())
        Set("CUPS_SERVERROOT", ServerRoot.toUtf8());
    // A null value makes Set remove the variable. Either one could otherwise name a default
    // printer that this server does not have.
    Set("LPDEST", {});
    Set("PRINTER", {});
    // libcups keeps the server it read; asking it to read the setting again.
    cupsSetServer(nullptr);
}

void TCupsServerScope::Set(const char* Name, const QByteArray& Value)
{
    // A null array records "was not set", as distinct from set but empty, so the destructor can
    // restore both cases. Only the pointer Name is kept, so it must outlive the scope, as string
    // literals do.
    FPrevious.emplace_back(Name, qEnvironmentVariableIsSet(Name) ? qgetenv(Name) : QByteArray());
    if (Value.isNull())
        qunsetenv(Name);
    else
        qputenv(Name, Value);
}

TCupsServerScope::~TCupsServerScope()
{
    // Each name is set at most once per scope, so the order of restoring does not matter.
    for (const auto& [Name, Value] : FPrevious) {
        if (Value.isNull())
            qunsetenv(Name);
        else
            qputenv(Name, Value);
    }
    cupsSetServer(nullptr);
}

namespace {

// A socket bound to a free port of 127.0.0.1; its port, 0 on failure.
int BindLoopback(int Socket)
{
    sockaddr_in Address{};
    Address.sin_family = AF_INET;
    Address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t Length = sizeof Address;
    if (::bind(Socket, reinterpret_cast<sockaddr*>(&Address), sizeof Address) != 0 ||
        ::getsockname(Socket, reinterpret_cast<sockaddr*>(&Address), &Length) != 0)
        return 0;
    return ntohs(Address.sin_port);
}

} // namespace

int TPrivateCupsd::FreePort()
{
    // A failed socket call needs no check of its own: bind then fails on -1 and the answer is 0.
    // Closing the socket frees the port for the daemon.
    const int Socket = ::socket(AF_INET, SOCK_STREAM, 0);
    const int Port = BindLoopback(Socket);
    ::close(Socket);
    return Port;
}

TSilentServer::TSilentServer() : FSocket(::socket(AF_INET, SOCK_STREAM, 0))
{
    // Connections wait in the backlog: accepted by the system, never answered.
    const int Port = BindLoopback(FSocket);
    // FPort stays 0 unless both bind and listen worked. The socket stays open until the
    // destructor, which keeps the port taken.
    if (Port != 0 && ::listen(FSocket, 8) == 0)
        FPort = Port;
}

TSilentServer::~TSilentServer()
{
    ::close(FSocket);
}

TPrivateCupsd::TPrivateCupsd(const QStringList& Names)
{
    if (!FFolder.isValid()) {
        FError = QStringLiteral("cannot make a temporary folder: ") + FFolder.errorString();
        return;
    }
    FPort = FreePort();
    if (FPort == 0) {
        FError = QStringLiteral("no free port on 127.0.0.1");
        return;
    }
    QProcess Start;
    // Through bash, so that a checkout without the script's execute bit works too.
    Start.start(QStringLiteral("/bin/bash"),
                QStringList{QStringLiteral(KIV_CUPS_SCRIPT_DIR "/start-cupsd.sh"), FFolder.path(), QString::number(FPort)} +
                    Names);
    if (!Start.waitForFinished(ToolTimeoutMs) || Start.exitStatus() != QProcess::NormalExit || Start.exitCode() != 0)
        FError = QStringLiteral("cannot start a private cupsd: ") + QString::fromUtf8(Start.readAllStandardError()) +
                 Start.errorString();
    // Read even when the script failed, so that the destructor can still stop a daemon that got as
    // far as writing its id. Without a readable number FPid stays 0.
    QFile PidFile(FFolder.filePath(QStringLiteral("cupsd.pid")));
    if (PidFile.open(QIODevice::ReadOnly))
        FPid = PidFile.readAll().trimmed().toLongLong();
    // After a failure no scope is made, and the process keeps the print server settings it had.
    if (FError.isEmpty())
        FScope.emplace(Server(), FFolder.path());
}

TPrivateCupsd::~TPrivateCupsd()
{
    FScope.reset();
    // Besides meaning "no daemon", 0 or a negative id would make kill signal a whole process
    // group.
    if (FPid <= 0)
        return;
    ::kill(pid_t(FPid), SIGTERM);
    // cupsd is not our child (the start script's): wait for it to be gone.
    for (int I = 0; I < 100 && ::kill(pid_t(FPid), 0) == 0; ++I)
        QThread::msleep(50);
    // Signal 0 only asks whether the process exists. The loop above gives it 100 rounds of 50 ms,
    // about 5 seconds, before it is killed.
    if (::kill(pid_t(FPid), 0) == 0)
        ::kill(pid_t(FPid), SIGKILL);
}

QString TPrivateCupsd::Server() const
{
    return QStringLiteral("127.0.0.1:%1").arg(FPort);
}

QString TPrivateCupsd::Tool(const QString& Program, const QStringList& Arguments) const
{
    QProcess Process;
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    // Set here as well, so a tool reaches this daemon even while another TCupsServerScope is in
    // force.
    Environment.insert(QStringLiteral("CUPS_SERVER"), Server());
    Process.setProcessEnvironment(Environment);
    Process.start(Program, Arguments);
    if (!Process.waitForFinished(ToolTimeoutMs) || Process.exitStatus() != QProcess::NormalExit ||
        Process.exitCode() != 0)
        return QStringLiteral("FAILED: ") + Program + QLatin1Char(' ') + Arguments.join(QLatin1Char(' ')) +
               QStringLiteral(": ") + QString::fromUtf8(Process.readAllStandardError()) + Process.errorString();
    return QString::fromUtf8(Process.readAllStandardOutput());
}

QStringList TPrivateCupsd::WaitForJobs(int Count, std::chrono::milliseconds Timeout) const
{
    const QDir Out(FFolder.filePath(QStringLiteral("out")));
    QElapsedTimer Clock;
    Clock.start();
    QStringList Files;
    for (;;) {
        Files.clear();
        for (const QFileInfo& File : Out.entryInfoList({QStringLiteral("*.pdf")}, QDir::Files))
            Files << File.absoluteFilePath();
        // The clock is checked after the listing, so even a zero timeout looks into the folder
        // once.
        if (Files.size() >= Count || Clock.elapsed() > Timeout.count())
            break;
        QThread::msleep(50);
    }
    // QUEUE-JOBID.pdf: in the order of the job numbers.
    const auto JobId = [](const QString& File) {
        // For "kivtest-12.pdf" the base name is "kivtest-12" and its last part gives 12. Taking
        // the last part allows hyphens in the queue name, and comparing numbers puts job 9 before
        // job 10, which sorting by text would not.
        return QFileInfo(File).completeBaseName().section(QLatin1Char('-'), -1).toInt();
    };
    std::sort(Files.begin(), Files.end(), [&](const QString& A, const QString& B) { return JobId(A) < JobId(B); });
    return Files;
}

QString TPrivateCupsd::JobAttributes(int JobId) const
{
    // The test file is one that CUPS ships with ipptool, which finds it in its own data folder.
    return Tool(QStringLiteral("ipptool"),
                {QStringLiteral("-tv"),
                 QStringLiteral("ipp://%1/jobs/%2").arg(Server()).arg(JobId),
                 QStringLiteral("get-job-attributes.test")});
}

QString TPrivateCupsd::PendingJobs() const
{
    return Tool(QStringLiteral("lpstat"), {QStringLiteral("-o")});
}

} // namespace kiv::testing
