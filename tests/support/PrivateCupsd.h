#pragma once

// A print system of the tests' own: a cupsd started on a free port of 127.0.0.1 with
// its configuration, spool and log in a temporary folder, and queues that spool each
// job as a PDF file there. Never the machine's own print service.

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace kiv::testing {

/// Points libcups and the programs this process starts at Server for one scope:
/// CUPS_SERVER, and CUPS_SERVERROOT when ServerRoot is given (so that no lpoptions
/// file of the machine chooses the default queue); LPDEST and PRINTER are unset.
class TCupsServerScope {
public:
    explicit TCupsServerScope(const QString& Server, const QString& ServerRoot = {});
    ~TCupsServerScope();
    TCupsServerScope(const TCupsServerScope&) = delete;
    TCupsServerScope& operator=(const TCupsServerScope&) = delete;

private:
    void Set(const char* Name, const QByteArray& Value);

    std::vector<std::pair<const char*, QByteArray>> FPrevious; // null: was not set
};

/// A server on 127.0.0.1 that takes connections and never answers.
class TSilentServer {
public:
    TSilentServer();
    ~TSilentServer();
    TSilentServer(const TSilentServer&) = delete;
    TSilentServer& operator=(const TSilentServer&) = delete;

    /// 0 when it could not listen.
    int Port() const { return FPort; }

private:
    int FSocket = -1;
    int FPort = 0;
};

class TPrivateCupsd {
public:
    /// Starts the daemon with the queues Names and points this process (libcups and
    /// the programs it starts) at it. Error() says why when it could not.
    explicit TPrivateCupsd(const QStringList& Names = {QStringLiteral("kivtest")});
    /// Stops the daemon by its PID and points the process back where it was.
    ~TPrivateCupsd();
    TPrivateCupsd(const TPrivateCupsd&) = delete;
    TPrivateCupsd& operator=(const TPrivateCupsd&) = delete;

    /// Empty when the daemon runs.
    const QString& Error() const { return FError; }
    /// "127.0.0.1:port".
    QString Server() const;
    /// Runs a CUPS tool (lpadmin, cupsdisable, ipptool ...) against the daemon;
    /// answers its stdout, with "FAILED: " and stderr when it failed.
    QString Tool(const QString& Program, const QStringList& Arguments) const;
    /// Waits until Count jobs (in all) have been spooled and answers their files in
    /// job order; fewer when the time runs out.
    QStringList WaitForJobs(int Count, std::chrono::milliseconds Timeout = std::chrono::seconds(60)) const;
    /// The job attributes ipptool reads for a job, as its verbose lines.
    QString JobAttributes(int JobId) const;
    /// The jobs of the daemon that are not finished (lpstat -o), one a line.
    QString PendingJobs() const;

    /// A port of 127.0.0.1 that nothing listens on now.
    static int FreePort();

private:
    // Under /tmp whatever TMPDIR says: the daemon's filters and backend run as lp,
    // which must reach the folder.
    QTemporaryDir FFolder{QStringLiteral("/tmp/kiv-cupsd-XXXXXX")};
    int FPort = 0;
    qint64 FPid = 0;
    QString FError;
    std::optional<TCupsServerScope> FScope;
};

} // namespace kiv::testing
