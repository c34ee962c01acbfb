#pragma once

// What a form takes from the command line: values for the :NAME parameters of its
// queries and for its parameter variables (-p NAME[:TYPE]=VALUE), and the database
// files of its connections (--database [NAME=]FILE).

#include "kiv/values/KivData.h"

#include <QString>
#include <QStringList>
#include <QVariant>

#include <map>
#include <vector>

namespace kiv {
class TForm;
class TKivParamVar;
class TSqliteConnection;
class TParamQuery;
} // namespace kiv

namespace kiv::cli {

/// One -p NAME[:TYPE]=VALUE: the value as a query binds it and as a variable holds it.
struct TParameterValue {
    QString Name;
    QVariant Bound;
    TKivDataTypes Type = dtypeString;
    TKivValue Value;

    /// Parses "NAME=VALUE" (text) or "NAME:TYPE=VALUE" with TYPE int, float, currency,
    /// date (YYYY-MM-DD), datetime (YYYY-MM-DDTHH:MM[:SS]) or bool (true, false, 1, 0,
    /// yes, no). A value that does not convert is a usage error naming it.
    static TParameterValue Parse(const QString& Text);
};

/// The parameters of the queries (those without a master) and the parameter
/// variables of a form.
class TFormParameters {
public:
    explicit TFormParameters(TForm& Form);

    /// Points connections at other files: "FILE" when the form has one connection,
    /// "NAME=FILE" for any. Call before anything reads the queries' parameters.
    void OverrideDatabases(const QStringList& Overrides);
    /// Each parameter name with what takes it ("customer: query InvoiceQuery,
    /// variable CustomerNo"), in the order first met.
    QStringList Describe();
    /// Binds the values; an unknown name and a parameter without a value are errors
    /// that name them.
    void Bind(const std::vector<TParameterValue>& Values);

private:
    struct TTakers {
        std::vector<TParamQuery*> Queries;
        std::vector<TKivParamVar*> Vars;
    };
    /// The parameters by name (case-insensitive keys), read from the queries once.
    void Collect();

    std::vector<TSqliteConnection*> FConnections;
    std::vector<TParamQuery*> FQueries;
    std::vector<TKivParamVar*> FVars;
    QStringList FNames;
    std::map<QString, TTakers> FTakers;
    bool FCollected = false;
};

} // namespace kiv::cli
