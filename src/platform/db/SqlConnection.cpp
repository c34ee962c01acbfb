/*
 * Holds the settings of one database connection and turns them into Qt connections: one of its own
 * and, through OpenSession, clones for the queries. Open does nothing when the connection is open
 * already, so OpenSession can call it every time. Changing a setting closes everything first, and
 * the next Open uses the new values. Close works from the inside out: attached queries free their
 * statements and sessions, then the main connection is removed from Qt's list.
 */
#include "kiv/platform/db/SqlConnection.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/SqlQuery.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QSqlError>
#include <algorithm>

namespace kiv {

KIV_PROPERTIES(TSqlConnection, P)
{
    P.String("DriverName", &TSqlConnection::DriverName, &TSqlConnection::SetDriverName,
             QStringLiteral("QPSQL"));
    P.String("HostName", &TSqlConnection::HostName, &TSqlConnection::SetHostName);
    P.Integer("Port", &TSqlConnection::Port, &TSqlConnection::SetPort);
    P.String("DatabaseName", &TSqlConnection::DatabaseName, &TSqlConnection::SetDatabaseName);
    P.String("UserName", &TSqlConnection::UserName, &TSqlConnection::SetUserName);
    P.String("PasswordVariable", &TSqlConnection::PasswordVariable,
             &TSqlConnection::SetPasswordVariable);
    P.String("ConnectOptions", &TSqlConnection::ConnectOptions, &TSqlConnection::SetConnectOptions);
}

TSqlConnection::TSqlConnection(TComponent* AOwner) : TComponent(AOwner) {}

TSqlConnection::~TSqlConnection()
{
    // Attached queries hold sessions cloned from this connection, so they are closed along with
    // it.
    Close();
}

void TSqlConnection::Change(QString& Field, const QString& Value)
{
    // Setting an equal value must not close the connection and its queries.
    if (Field == Value)
        return;
    Close();
    Field = Value;
}

void TSqlConnection::SetDriverName(const QString& Value) { Change(FDriverName, Value); }
void TSqlConnection::SetHostName(const QString& Value) { Change(FHostName, Value); }
void TSqlConnection::SetDatabaseName(const QString& Value) { Change(FDatabaseName, Value); }
void TSqlConnection::SetUserName(const QString& Value) { Change(FUserName, Value); }
void TSqlConnection::SetPasswordVariable(const QString& Value) { Change(FPasswordVariable, Value); }
void TSqlConnection::SetConnectOptions(const QString& Value) { Change(FConnectOptions, Value); }

void TSqlConnection::SetPort(int Value)
{
    if (Value == FPort)
        return;
    Close();
    FPort = Value;
}

QString TSqlConnection::DisplayName() const
{
    return Name().isEmpty() ? ClassName() : Name();
}

void TSqlConnection::RaiseOpenError(const QString& Reason) const
{
    throw EDatabaseError(QStringLiteral("%1: cannot connect to database \"%2\" (%3): %4")
                             .arg(DisplayName(), FDatabaseName, FDriverName, Reason));
}

void TSqlConnection::OpenOrRaise(QSqlDatabase& Database) const
{
    if (Database.open())
        return;
    // The reason is read first, since CloseSession replaces the handle that holds it.
    const QString reason = Database.lastError().text();
    CloseSession(Database);
    RaiseOpenError(reason);
}

void TSqlConnection::Open()
{
    if (FDatabase.isOpen())
        return;
    if (!QSqlDatabase::isDriverAvailable(FDriverName))
        RaiseOpenError(QStringLiteral("there is no such Qt SQL driver (installed: %1)")
                           .arg(QSqlDatabase::drivers().join(QStringLiteral(", "))));
    QString password;
    if (!FPasswordVariable.isEmpty()) {
        // A variable that is set but empty passes this test and gives an empty password; only an
        // unset one raises.
        if (!qEnvironmentVariableIsSet(FPasswordVariable.toLocal8Bit().constData()))
            RaiseOpenError(
                QStringLiteral("the environment variable %1 that holds the password is not set")
                    .arg(FPasswordVariable));
        password = qEnvironmentVariable(FPasswordVariable.toLocal8Bit().constData());
    }
    // Each connection object has a Qt connection of its own, named after its address.
    FDatabase = QSqlDatabase::addDatabase(FDriverName, QStringLiteral("kiv-%1").arg(quintptr(this), 0, 16));
    FDatabase.setHostName(FHostName);
    if (FPort > 0)
        FDatabase.setPort(FPort);
    FDatabase.setDatabaseName(FDatabaseName);
    FDatabase.setUserName(FUserName);
    FDatabase.setPassword(password);
    FDatabase.setConnectOptions(FConnectOptions);
    OpenOrRaise(FDatabase);
}

QSqlDatabase TSqlConnection::OpenSession(const QString& Name)
{
    Open();
    // The clone takes over the settings but starts closed, so it needs an open of its own.
    QSqlDatabase session = QSqlDatabase::cloneDatabase(FDatabase, Name);
    OpenOrRaise(session);
    return session;
}

void TSqlConnection::CloseSession(QSqlDatabase& Session)
{
    // CloseSession leaves an invalid handle behind, so a second call on it does nothing.
    if (!Session.isValid())
        return;
    // The name has to be saved now, because an empty handle no longer knows it.
    const QString name = Session.connectionName();
    Session.close();
    Session = QSqlDatabase(); // Qt removes a connection only when no handle is left
    QSqlDatabase::removeDatabase(name);
}

void TSqlConnection::Close()
{
    // FreeStatement calls DetachQuery, which erases from FQueries, so the loop walks a copy.
    const std::vector<TSqlQuery*> queries = FQueries;
    for (TSqlQuery* query : queries) {
        query->Close();
        query->FreeStatement();
    }
    CloseSession(FDatabase);
}

void TSqlConnection::AttachQuery(TSqlQuery* Query)
{
    // A query is listed once at most, however often it attaches.
    if (std::find(FQueries.begin(), FQueries.end(), Query) == FQueries.end())
        FQueries.push_back(Query);
}

void TSqlConnection::DetachQuery(TSqlQuery* Query)
{
    std::erase(FQueries, Query);
}

} // namespace kiv
