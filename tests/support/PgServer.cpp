/*
 * Runs a throwaway PostgreSQL cluster for a test. Start prepares the temporary folder, lets initdb
 * finish through Run, then leaves postgres running through Spawn and polls it with real logins
 * until the kiv database has been created. Failures come back as text, and an empty string means
 * success. FServer ties the methods together: it is null until postgres is spawned, and Stop ends
 * the process, deletes it and sets it back to null.
 */
#include "support/PgServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <arpa/inet.h>
#include <csignal>
#include <memory>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kiv::test {

namespace {

const QString BinDir = QStringLiteral("/usr/lib/postgresql/15/bin/");
/// The user the server runs as when the tests run as root.
const char* const ServerUser = "nobody";

/// A port nothing listens on now (another process may still take it before the
/// server does; the start then fails with the server's reason).
int FreePort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    if (probe < 0)
        return 0;
    // The zeroed address asks for port 0, which lets the kernel choose a free port; getsockname
    // then reads back which one it chose. The port comes in network byte order, hence ntohs.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0
        && ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

} // namespace

TPgServer::~TPgServer()
{
    // The destructor body runs before the members are destroyed, so the server has let go of its
    // files when FDir removes the folder.
    Stop();
}

// Starts the program without waiting for it. The caller owns the returned process: Run holds it in
// a unique_ptr, Start keeps it in FServer.
QProcess* TPgServer::Spawn(const QString& Program, const QStringList& Arguments)
{
    auto* process = new QProcess;
    process->setWorkingDirectory(FDir.path());
    if (geteuid() == 0) {
        const passwd* user = getpwnam(ServerUser);
        const QString uid = user ? QString::number(user->pw_uid) : QStringLiteral("65534");
        const QString gid = user ? QString::number(user->pw_gid) : QStringLiteral("65534");
        // setpriv replaces itself with the program, so its process id is the server's.
        process->start(QStringLiteral("setpriv"),
                       QStringList{QStringLiteral("--reuid=") + uid, QStringLiteral("--regid=") + gid,
                                   QStringLiteral("--clear-groups"), BinDir + Program}
                           + Arguments);
    } else {
        process->start(BinDir + Program, Arguments);
    }
    return process;
}

QString TPgServer::Run(const QString& Program, const QStringList& Arguments)
{
    std::unique_ptr<QProcess> process(Spawn(Program, Arguments));
    // Allows two minutes. On a timeout the unique_ptr deletes the QProcess, which kills a program
    // that still runs.
    if (!process->waitForFinished(120000))
        return Program + QStringLiteral(" did not finish: ") + process->errorString();
    if (process->exitStatus() != QProcess::NormalExit || process->exitCode() != 0)
        return QStringLiteral("%1 failed (exit %2): %3%4")
            .arg(Program, QString::number(process->exitCode()),
                 QString::fromLocal8Bit(process->readAllStandardError()), process->errorString());
    return {};
}

QString TPgServer::Start()
{
    if (!FDir.isValid())
        return QStringLiteral("no temporary folder: ") + FDir.errorString();
    if (!QFile::exists(BinDir + QStringLiteral("initdb")))
        return QStringLiteral("PostgreSQL is not installed (no %1initdb; install the postgresql package)").arg(BinDir);
    const QString passwordFile = FDir.filePath(QStringLiteral("password"));
    {
        // The inner block closes the file, and so flushes the password, before initdb reads it by
        // name.
        QFile file(passwordFile);
        if (!file.open(QIODevice::WriteOnly) || file.write(Password().toUtf8()) < 0)
            return QStringLiteral("cannot write %1").arg(passwordFile);
    }
    // QTemporaryDir makes a folder that only its owner can enter. As root, the folder and the
    // password file must change hands, or initdb could not read the one or create the cluster in
    // the other.
    if (geteuid() == 0) {
        const passwd* user = getpwnam(ServerUser);
        if (!user)
            return QStringLiteral("there is no user %1 to run the server as").arg(QLatin1String(ServerUser));
        for (const QString& path : {FDir.path(), passwordFile})
            if (chown(QFile::encodeName(path).constData(), user->pw_uid, user->pw_gid) != 0)
                return QStringLiteral("cannot hand %1 to %2").arg(path, QLatin1String(ServerUser));
    }
    const QString data = FDir.filePath(QStringLiteral("data"));
    // This step limits Start to one success per object: initdb refuses a data folder that already
    // has files, and Stop leaves them there. With --no-sync it skips flushing to disk, which a
    // cluster this short-lived can do without.
    if (QString error = Run(QStringLiteral("initdb"),
                            {QStringLiteral("-D"), data, QStringLiteral("-U"), User(),
                             QStringLiteral("--pwfile=") + passwordFile, QStringLiteral("-A"),
                             QStringLiteral("scram-sha-256"), QStringLiteral("-E"), QStringLiteral("UTF8"),
                             QStringLiteral("--locale=C"), QStringLiteral("--no-sync")});
        !error.isEmpty())
        return error;
    FPort = FreePort();
    if (FPort == 0)
        return QStringLiteral("no free port on 127.0.0.1");
    // The -k option puts the Unix socket into the temporary folder, so the server needs no write
    // access to a system folder, and -F turns off fsync for speed.
    FServer = Spawn(QStringLiteral("postgres"),
                    {QStringLiteral("-D"), data, QStringLiteral("-h"), Host(), QStringLiteral("-p"),
                     QString::number(FPort), QStringLiteral("-k"), FDir.path(), QStringLiteral("-F")});
    if (!FServer->waitForStarted(10000))
        return QStringLiteral("postgres did not start: ") + FServer->errorString();

    // Ready when a login succeeds; a server that ended says why on its error output.
    const QString probeName = QStringLiteral("kiv-pg-probe");
    QString lastError;
    for (QDeadlineTimer deadline(60000); !deadline.hasExpired(); QThread::msleep(100)) {
        if (FServer->state() == QProcess::NotRunning) {
            // The output has to be read before Stop, which deletes the process object along with
            // its buffers.
            const QString output = QString::fromLocal8Bit(FServer->readAllStandardError());
            Stop();
            return QStringLiteral("postgres ended: ") + output;
        }
        bool opened = false;
        {
            // The inner block ends the life of db before removeDatabase, since Qt warns about a
            // connection that is still in use when a QSqlDatabase object refers to it.
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QPSQL"), probeName);
            db.setHostName(Host());
            db.setPort(FPort);
            db.setUserName(User());
            db.setPassword(Password());
            db.setDatabaseName(QStringLiteral("postgres"));
            opened = db.open();
            // QSqlDatabase::exec also records the query's error on the connection, so
            // db.lastError() below covers a refused login as well as a failed CREATE DATABASE.
            if (opened && !db.exec(QStringLiteral("CREATE DATABASE kiv")).lastError().isValid())
                lastError.clear();
            else
                lastError = db.lastError().text();
            db.close();
        }
        QSqlDatabase::removeDatabase(probeName);
        if (opened && lastError.isEmpty())
            return {};
        // The login worked but the database could not be created; another round would not change
        // that, so the loop ends at once.
        if (opened)
            break;
    }
    Stop();
    return QStringLiteral("postgres did not accept a login: ") + lastError;
}

void TPgServer::Stop()
{
    if (!FServer)
        return;
    // The check also guards the kill below: processId() is 0 for a process that has ended, and a
    // signal to process id 0 goes to the caller's whole process group.
    if (FServer->state() != QProcess::NotRunning) {
        // A fast shutdown: the server ends its sessions and stops.
        ::kill(pid_t(FServer->processId()), SIGINT);
        if (!FServer->waitForFinished(30000)) {
            ::kill(pid_t(FServer->processId()), SIGKILL);
            // Waiting after SIGKILL lets QProcess collect the ended child before it is deleted.
            FServer->waitForFinished(5000);
        }
    }
    delete FServer;
    FServer = nullptr;
}

} // namespace kiv::test
