#pragma once

#include "kiv/platform/classes/Component.h"

#include <QSqlDatabase>
#include <QString>
#include <vector>

namespace kiv {

class TSqlQuery;

/// A connection to a database server (or file) through one of Qt's SQL drivers:
/// QPSQL (PostgreSQL), QMYSQL (MySQL, MariaDB), QODBC, QSQLITE. Queries open it when
/// they need it.
///
/// The password is never a property, so it never sits in a form file. It is taken
/// from the environment variable PasswordVariable names; when that is empty the
/// driver follows its own convention (PostgreSQL: PGPASSWORD or ~/.pgpass).
class TSqlConnection : public TComponent {
    KIV_PERSISTENT(TSqlConnection, TComponent)
public:
    explicit TSqlConnection(TComponent* AOwner = nullptr);
    ~TSqlConnection() override;

    /// The Qt driver's name, "QPSQL" by default. Changing a setting closes the connection.
    const QString& DriverName() const { return FDriverName; }
    void SetDriverName(const QString& Value);
    const QString& HostName() const { return FHostName; }
    void SetHostName(const QString& Value);
    /// 0: the driver's default port.
    int Port() const { return FPort; }
    void SetPort(int Value);
    /// The database's name on the server (for QSQLITE the file, from the working directory).
    const QString& DatabaseName() const { return FDatabaseName; }
    void SetDatabaseName(const QString& Value);
    const QString& UserName() const { return FUserName; }
    void SetUserName(const QString& Value);
    /// The name of the environment variable that holds the password.
    const QString& PasswordVariable() const { return FPasswordVariable; }
    void SetPasswordVariable(const QString& Value);
    /// The driver's connect options, "NAME=VALUE;..." as QSqlDatabase takes them.
    const QString& ConnectOptions() const { return FConnectOptions; }
    void SetConnectOptions(const QString& Value);

    /// Opens the connection. Raises EDatabaseError naming the database and the
    /// driver's reason.
    void Open();
    /// Closes the queries on this connection, then the connection.
    void Close();
    bool Connected() const { return FDatabase.isOpen(); }
    /// The open database; valid while Connected.
    const QSqlDatabase& Database() const { return FDatabase; }

    /// A second session on the same database, open, under the Qt connection name
    /// Name. A query reads through a session of its own: a driver that streams rows
    /// (PostgreSQL) drops the rows still to come when its session runs another
    /// statement. Opens the connection first; raises as Open does.
    QSqlDatabase OpenSession(const QString& Name);
    /// Closes a session OpenSession gave, once no query uses it any more.
    static void CloseSession(QSqlDatabase& Session);

private:
    friend class TSqlQuery;
    void AttachQuery(TSqlQuery* Query);
    void DetachQuery(TSqlQuery* Query);
    /// Closes the connection when a setting changes.
    void Change(QString& Field, const QString& Value);
    QString DisplayName() const;
    /// Opens Database, or removes it and raises naming the driver's reason.
    void OpenOrRaise(QSqlDatabase& Database) const;
    [[noreturn]] void RaiseOpenError(const QString& Reason) const;

    QString FDriverName = QStringLiteral("QPSQL");
    QString FHostName;
    int FPort = 0;
    QString FDatabaseName;
    QString FUserName;
    QString FPasswordVariable;
    QString FConnectOptions;
    QSqlDatabase FDatabase;
    std::vector<TSqlQuery*> FQueries;
};

} // namespace kiv
