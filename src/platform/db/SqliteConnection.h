#pragma once

#include "kiv/platform/classes/Component.h"

#include <QString>
#include <vector>

struct sqlite3;

namespace kiv {

class TSqliteQuery;

/// A connection to an SQLite database file. Queries open it when they need it.
///
/// Database is the file's path; a relative path is taken from the folder of the form
/// file the connection was loaded from, or from the working directory for a connection
/// made in code. ReadOnly (the default) opens the file for reading only; a file that
/// does not exist is never created.
class TSqliteConnection : public TComponent {
    KIV_PERSISTENT(TSqliteConnection, TComponent)
public:
    explicit TSqliteConnection(TComponent* AOwner = nullptr);
    ~TSqliteConnection() override;

    const QString& Database() const { return FDatabase; }
    /// Closes the connection when the path changes.
    void SetDatabase(const QString& Value);
    bool ReadOnly() const { return FReadOnly; }
    void SetReadOnly(bool Value);

    /// The folder a relative Database is resolved against; empty means the working
    /// directory. Set by the form reader to the folder of the file being read.
    const QString& BaseDirectory() const { return FBaseDirectory; }
    void SetBaseDirectory(const QString& Value) { FBaseDirectory = Value; }
    /// The absolute path of the database file.
    QString FileName() const;

    /// Opens the database. Raises EDatabaseError naming the file and SQLite's reason.
    void Open();
    /// Closes the queries on this connection, then the database.
    void Close();
    bool Connected() const { return FHandle != nullptr; }
    /// The SQLite handle while connected, else nullptr.
    sqlite3* Handle() const { return FHandle; }

private:
    friend class TSqliteQuery;
    void AttachQuery(TSqliteQuery* Query);
    void DetachQuery(TSqliteQuery* Query);

    QString FDatabase;
    QString FBaseDirectory;
    bool FReadOnly = true;
    sqlite3* FHandle = nullptr;
    std::vector<TSqliteQuery*> FQueries;
};

} // namespace kiv
