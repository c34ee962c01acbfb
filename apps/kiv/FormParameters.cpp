/*
 * Matches values from the command line with the queries and variables of a form that take them.
 * TParameterValue::Parse turns one -p argument into a typed value by way of the Types table and
 * its converters. TFormParameters gathers the form's components when it is made, may then point
 * connections at other database files, and builds its table of names at the first Describe or
 * Bind. That table ignores case and joins queries and variables of the same name, so one value
 * serves them all.
 */
#include "FormParameters.h"
#include "CommandLine.h"

#include "kiv/platform/db/ParamQuery.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/values/KivVar.h"

#include <QDateTime>
#include <QFileInfo>

#include <cmath>
#include <limits>

namespace kiv::cli {

namespace {

// Finds the components of class T or derived from it, in the form's order. The form keeps
// ownership, so the pointers are good only while the form and those components live.
template <class T>
std::vector<T*> ComponentsOf(const TForm& Form)
{
    std::vector<T*> Found;
    for (int I = 0; I < Form.ComponentCount(); ++I)
        if (auto* Component = dynamic_cast<T*>(Form.Components(I)))
            Found.push_back(Component);
    return Found;
}

template <class T>
QStringList NamesOf(const std::vector<T*>& Components)
{
    QStringList Names;
    for (const T* Component : Components)
        Names << Component->Name();
    return Names;
}

// Tries the patterns in turn, each of which must match the whole text: "2024-05-01T10:30" fails
// the first for want of seconds and is taken by the second. A date alone matches none and gives an
// invalid value.
QDateTime ParseDateTime(const QString& Text)
{
    for (const char* Format : {"yyyy-MM-ddTHH:mm:ss", "yyyy-MM-ddTHH:mm", "yyyy-MM-dd HH:mm:ss", "yyyy-MM-dd HH:mm"}) {
        const QDateTime Value = QDateTime::fromString(Text, QLatin1String(Format));
        if (Value.isValid())
            return Value;
    }
    return {};
}

// The value of one type: sets Bound, Type and Value of `Result` from `Given`, or
// answers false when `Given` is no such value.
using TConverter = bool (*)(const QString& Given, TParameterValue& Result);

// Type is left at its default, dtypeString.
bool ConvertText(const QString& Given, TParameterValue& Result)
{
    Result.Bound = Given;
    Result.Value = Given;
    return true;
}

// Like the other converters, fills Result before it knows whether the text was valid, so Result
// means nothing when the answer is false. 3000000000 is above 2147483647: Value becomes a double
// and Type dtypeFloat, while Bound keeps the exact 64-bit integer for the query.
bool ConvertInt(const QString& Given, TParameterValue& Result)
{
    bool Ok = false;
    const qint64 Number = Given.toLongLong(&Ok);
    Result.Bound = Number;
    // Beyond 32 bits the variable holds it as a float, exact up to 2^53.
    const bool Fits = Number >= std::numeric_limits<std::int32_t>::min() &&
                      Number <= std::numeric_limits<std::int32_t>::max();
    Result.Type = Fits ? dtypeInteger : dtypeFloat;
    Result.Value = Fits ? TKivValue(std::int32_t(Number)) : TKivValue(double(Number));
    return Ok;
}

bool ConvertFloat(const QString& Given, TParameterValue& Result)
{
    bool Ok = false;
    const double Number = Given.toDouble(&Ok);
    Result.Bound = Number;
    Result.Type = dtypeFloat;
    Result.Value = Number;
    return Ok && std::isfinite(Number);
}

// Only the variable gets a Currency; Bound stays the double that ConvertFloat set. The range is
// tested before FromDouble is called, against the largest raw amount divided by 10000, the number
// of raw units in one.
bool ConvertCurrency(const QString& Given, TParameterValue& Result)
{
    constexpr double Largest = double(Currency::Max().Raw()) / 10000;
    if (!ConvertFloat(Given, Result) || std::abs(std::get<double>(Result.Value)) > Largest)
        return false;
    Result.Type = dtypeCurrency;
    Result.Value = Currency::FromDouble(std::get<double>(Result.Value));
    return true;
}

// The length test holds the text to YYYY-MM-DD: "2024-05-01T10:30" has 16 characters and is
// refused even if its date part parses. The variable gets the start of that day as a date-time
// number, the query the QDate itself.
bool ConvertDate(const QString& Given, TParameterValue& Result)
{
    const QDate Date = QDate::fromString(Given, Qt::ISODate);
    Result.Bound = Date;
    Result.Type = dtypeDateTime;
    Result.Value = double(DateTimeFromQDateTime(Date.startOfDay()));
    return Date.isValid() && Given.size() == 10;
}

bool ConvertDateTime(const QString& Given, TParameterValue& Result)
{
    const QDateTime Moment = ParseDateTime(Given);
    Result.Bound = Moment;
    Result.Type = dtypeDateTime;
    Result.Value = double(DateTimeFromQDateTime(Moment));
    return Moment.isValid();
}

// The query gets 1 or 0, as SQLite has no boolean type of its own. True is false for an unknown
// word as well, so the last line must look for the three false words to tell "no" from "maybe".
bool ConvertBool(const QString& Given, TParameterValue& Result)
{
    const QString Word = Given.toLower();
    const bool True = Word == QLatin1String("true") || Word == QLatin1String("1") || Word == QLatin1String("yes");
    Result.Bound = qint64(True ? 1 : 0);
    Result.Type = dtypeBoolean;
    Result.Value = True;
    return True || Word == QLatin1String("false") || Word == QLatin1String("0") || Word == QLatin1String("no");
}

struct TTypeInfo {
    const char* Name;
    TConverter Convert;
    const char* Wanted; // what a value of the type is, for messages
};

// Parse looks a type up here by its exact name, so "INT" is unknown. Wanted completes the message
// "'...' is not ...". The message for an unknown type lists the names by hand and does not follow
// this table.
constexpr TTypeInfo Types[] = {
    {"text", ConvertText, "text"},
    {"int", ConvertInt, "a whole number"},
    {"float", ConvertFloat, "a number (written 1234.5)"},
    {"currency", ConvertCurrency, "an amount in the range of a currency (written 1234.50)"},
    {"date", ConvertDate, "a date (written YYYY-MM-DD)"},
    {"datetime", ConvertDateTime, "a date and time (written YYYY-MM-DDTHH:MM or YYYY-MM-DDTHH:MM:SS)"},
    {"bool", ConvertBool, "a truth value (true, false, 1, 0, yes, no)"},
};

} // namespace

TParameterValue TParameterValue::Parse(const QString& Text)
{
    // "total:int=5" gives Declared "total:int" and Given "5". The first '=' splits, so "note=a=b"
    // has the value "a=b", and "note=" is a valid empty text.
    const qsizetype Equals = Text.indexOf(QLatin1Char('='));
    if (Equals <= 0)
        throw TUsageError{QStringLiteral("-p wants NAME=VALUE or NAME:TYPE=VALUE, not '%1'").arg(Text)};
    const QString Declared = Text.left(Equals);
    const QString Given = Text.mid(Equals + 1);
    TParameterValue Result;
    // ":int=5" passes the test for '=' above but has nothing before the colon, so the name needs
    // its own test.
    Result.Name = Declared.section(QLatin1Char(':'), 0, 0);
    if (Result.Name.isEmpty())
        throw TUsageError{QStringLiteral("-p '%1' names no parameter").arg(Text)};
    // All that follows the first colon is the type: "a:b:c=1" asks for the unknown type "b:c".
    const QString Type = Declared.contains(QLatin1Char(':')) ? Declared.section(QLatin1Char(':'), 1) : QStringLiteral("text");
    for (const TTypeInfo& Info : Types) {
        if (Type != QLatin1String(Info.Name))
            continue;
        if (!Info.Convert(Given, Result))
            throw TUsageError{QStringLiteral("parameter '%1': '%2' is not %3")
                                  .arg(Result.Name, Given, QLatin1String(Info.Wanted))};
        return Result;
    }
    throw TUsageError{QStringLiteral("parameter '%1': unknown type '%2' (int, float, currency, date, datetime, bool)")
                          .arg(Result.Name, Type)};
}

// Keeps plain pointers into Form, so Form must outlive this object, and datasets have to be
// replaced before it is made.
TFormParameters::TFormParameters(TForm& Form)
    : FConnections(ComponentsOf<TSqliteConnection>(Form)), FVars(ComponentsOf<TKivParamVar>(Form))
{
    // A query with a master takes its parameters from the master's fields.
    for (TParamQuery* Query : ComponentsOf<TParamQuery>(Form))
        if (!Query->DataSource())
            FQueries.push_back(Query);
}

void TFormParameters::OverrideDatabases(const QStringList& Overrides)
{
    for (const QString& Override : Overrides) {
        TSqliteConnection* Target = nullptr;
        QString File = Override;
        const qsizetype Equals = Override.indexOf(QLatin1Char('='));
        // A text before '=' that matches no connection is not yet an error. With a single
        // connection "Main", "Main=x.db" opens x.db, while "a=b.db" falls through to that
        // connection with the whole text as its file name. With several connections the same text
        // is refused.
        for (TSqliteConnection* Connection : FConnections)
            if (Equals > 0 && Connection->Name().compare(Override.left(Equals), Qt::CaseInsensitive) == 0) {
                Target = Connection;
                File = Override.mid(Equals + 1);
            }
        if (!Target && FConnections.size() == 1)
            Target = FConnections.front();
        if (!Target)
            throw TUsageError{FConnections.empty()
                                  ? QStringLiteral("--database: the form has no database connection")
                                  : QStringLiteral("--database '%1': name the connection, one of %2, as NAME=FILE")
                                        .arg(Override, NamesOf(FConnections).join(QStringLiteral(", ")))};
        // A file named on the command line is found from the working directory.
        Target->SetDatabase(QFileInfo(File).absoluteFilePath());
    }
}

// Runs at the first Describe or Bind and not in the constructor, which leaves room for
// OverrideDatabases before the queries are asked for their parameters.
void TFormParameters::Collect()
{
    if (FCollected)
        return;
    FCollected = true;
    // Finds or makes the entry of a name. The count must come before operator[], which inserts the
    // key; afterwards each name would seem known and FNames would stay empty. "Customer" in a
    // query and "CUSTOMER" in a variable share the key "customer" and are listed as "Customer",
    // the spelling met first.
    const auto Entry = [this](const QString& Name) -> TTakers& {
        const QString Key = Name.toLower();
        if (!FTakers.count(Key))
            FNames << Name;
        return FTakers[Key];
    };
    for (TParamQuery* Query : FQueries)
        for (const QString& Name : Query->ParamNames())
            Entry(Name).Queries.push_back(Query);
    for (TKivParamVar* Var : FVars)
        Entry(Var->BoundName()).Vars.push_back(Var);
}

QStringList TFormParameters::Describe()
{
    Collect();
    QStringList Lines;
    for (const QString& Name : FNames) {
        // Cannot fail: Entry adds a name to FNames only together with its lower-case key.
        const TTakers& Takers = FTakers.at(Name.toLower());
        QStringList Uses;
        for (const TParamQuery* Query : Takers.Queries)
            Uses << QStringLiteral("query %1").arg(Query->Name());
        for (const TKivParamVar* Var : Takers.Vars)
            Uses << QStringLiteral("variable %1").arg(Var->Name());
        Lines << QStringLiteral("%1: %2").arg(Name, Uses.join(QStringLiteral(", ")));
    }
    return Lines;
}

// Sets the values one by one, so those before a faulty one are already bound when the error is
// raised. Missing parameters are looked for last, when all given names are known.
void TFormParameters::Bind(const std::vector<TParameterValue>& Values)
{
    Collect();
    QStringList Given;
    for (const TParameterValue& Parameter : Values) {
        const auto Found = FTakers.find(Parameter.Name.toLower());
        if (Found == FTakers.end())
            throw TUsageError{FNames.isEmpty()
                                  ? QStringLiteral("unknown parameter '%1': the form takes none").arg(Parameter.Name)
                                  : QStringLiteral("unknown parameter '%1': the form takes %2")
                                        .arg(Parameter.Name, FNames.join(QStringLiteral(", ")))};
        // Tested before anything is set, so the second of "Customer=1" and "customer=2" raises the
        // error without replacing the first.
        if (Given.contains(Parameter.Name, Qt::CaseInsensitive))
            throw TUsageError{QStringLiteral("parameter '%1' is given twice").arg(Parameter.Name)};
        Given << Parameter.Name;
        // Always bound by the query, never written into its SQL.
        for (TParamQuery* Query : Found->second.Queries)
            Query->SetParamValue(Parameter.Name, Parameter.Bound);
        for (TKivParamVar* Var : Found->second.Vars)
            Var->Bind(Parameter.Type, Parameter.Value);
    }
    // There are no defaults: a name that only a variable takes needs a value too. An empty value,
    // as in "-p note=", counts as given.
    for (const QString& Name : FNames)
        if (!Given.contains(Name, Qt::CaseInsensitive))
            throw TUsageError{QStringLiteral("the form takes the parameter '%1': give it with -p %1=VALUE").arg(Name)};
}

} // namespace kiv::cli
