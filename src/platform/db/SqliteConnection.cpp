#include "kiv/platform/db/SqliteConnection.h"

#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/classes/FilePathProperty.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <sqlite3.h>

namespace kiv {

namespace {

/// How long a reader waits for a writer in another process before it gives up.
constexpr int BusyTimeoutMs = 5000;

} // namespace

// Written out rather than with KIV_PROPERTIES for the Database property, which notes
// the folder of the form file it is read from.
const TClassInfo& TSqliteConnection::StaticClassInfo()
{
    static const TClassInfo Info("TSqliteConnection", &TComponent::StaticClassInfo(), [](TClassInfo& I) {
        I.Add(std::make_unique<TFilePathProperty<TSqliteConnection>>(
            "Database", &TSqliteConnection::Database, &TSqliteConnection::SetDatabase,
            &TSqliteConnection::SetBaseDirectory));
        TPropertyBuilder<TSqliteConnection> P(I);
        P.Boolean("ReadOnly", &TSqliteConnection::ReadOnly, &TSqliteConnection::SetReadOnly, true);
    });
    return Info;
}

const TClassInfo& TSqliteConnection::ClassInfo() const
{
    return StaticClassInfo();
}

TSqliteConnection::TSqliteConnection(TComponent* AOwner) : TComponent(AOwner) {}

TSqliteConnection::~TSqliteConnection()
{
    Close();
}

void TSqliteConnection::SetDatabase(const QString& Value)
{
    if (Value == FDatabase)
        return;
    Close();
    FDatabase = Value;
}

void TSqliteConnection::SetReadOnly(bool Value)
{
    if (Value == FReadOnly)
        return;
    Close();
    FReadOnly = Value;
}

QString TSqliteConnection::FileName() const
{
    if (FDatabase.isEmpty())
        return {};
    const QDir base(FBaseDirectory.isEmpty() ? QDir::currentPath() : FBaseDirectory);
    return QDir::cleanPath(base.absoluteFilePath(FDatabase));
}

void TSqliteConnection::Open()
{
    if (FHandle)
        return;
    const QString name = Name().isEmpty() ? ClassName() : Name();
    if (FDatabase.isEmpty())
        throw EDatabaseError(QStringLiteral("%1: no Database file is given").arg(name));
    // The path is always absolute here, so SQLite never reads it as a "file:" URI
    // whose options could, for example, lift the read-only mode.
    const QString path = FileName();
    auto fail = [&](const QString& reason) {
        throw EDatabaseError(
            QStringLiteral("%1: cannot open database \"%2\": %3").arg(name, path, reason));
    };
    sqlite3* handle = nullptr;
    // A connection is used from one thread at a time (the report's), so SQLite need
    // not lock it on every call.
    const int flags = (FReadOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE) | SQLITE_OPEN_NOMUTEX;
    int rc = sqlite3_open_v2(QFile::encodeName(path).constData(), &handle, flags, nullptr);
    if (rc == SQLITE_OK) {
        // SQLite reads the file header lazily; a first look at the schema makes a file
        // that is not a database fail here rather than in the first query.
        rc = sqlite3_exec(handle, "SELECT count(*) FROM sqlite_master", nullptr, nullptr, nullptr);
    }
    if (rc != SQLITE_OK) {
        QString reason = handle ? QString::fromUtf8(sqlite3_errmsg(handle))
                                : QString::fromUtf8(sqlite3_errstr(rc));
        sqlite3_close_v2(handle);
        const QFileInfo file(path);
        if (!file.exists())
            reason += QStringLiteral(" (the file does not exist)");
        else if (!file.isFile())
            reason += QStringLiteral(" (it is not a file)");
        fail(reason);
    }
    sqlite3_busy_timeout(handle, BusyTimeoutMs);
    FHandle = handle;
}

void TSqliteConnection::Close()
{
    const std::vector<TSqliteQuery*> queries = FQueries;
    for (TSqliteQuery* query : queries) {
        query->Close();
        query->FreeStatement();
    }
    if (FHandle) {
        sqlite3_close_v2(FHandle);
        FHandle = nullptr;
    }
}

void TSqliteConnection::AttachQuery(TSqliteQuery* Query)
{
    if (std::find(FQueries.begin(), FQueries.end(), Query) == FQueries.end())
        FQueries.push_back(Query);
}

void TSqliteConnection::DetachQuery(TSqliteQuery* Query)
{
    std::erase(FQueries, Query);
}

} // namespace kiv
