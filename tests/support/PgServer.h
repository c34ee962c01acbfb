#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

namespace kiv::test {

/// A private PostgreSQL server for a test: a cluster initialised in a temporary folder,
/// run as an unprivileged user (the server refuses to run as root) on a free port of
/// 127.0.0.1, stopped by its process id when the object goes.
///
/// The cluster has the superuser User with the password Password and the database
/// "kiv"; logins over TCP need the password.
class TPgServer {
public:
    TPgServer() = default;
    ~TPgServer();
    TPgServer(const TPgServer&) = delete;
    TPgServer& operator=(const TPgServer&) = delete;

    /// Initialises and starts the server; answers an empty string, else why it could not.
    QString Start();
    /// Stops the server; does nothing when it does not run.
    void Stop();

    int Port() const { return FPort; }
    static QString Host() { return QStringLiteral("127.0.0.1"); }
    static QString User() { return QStringLiteral("kiv"); }
    static QString Password() { return QStringLiteral("kiv-test-secret"); }
    static QString Database() { return QStringLiteral("kiv"); }

private:
    /// Runs a server program as the unprivileged user; answers its failure, or empty.
    QString Run(const QString& Program, const QStringList& Arguments);
    QProcess* Spawn(const QString& Program, const QStringList& Arguments);

    QTemporaryDir FDir;
    QProcess* FServer = nullptr;
    int FPort = 0;
};

} // namespace kiv::test
