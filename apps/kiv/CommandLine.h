#pragma once

// The arguments of one kiv command: its operands and its options, checked against
// what the command accepts.

#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace kiv::cli {

/// A command used the wrong way: kiv prints the message and the usage and exits with 2.
struct TUsageError {
    QString Message;
};

/// One option a command accepts: "-o", "--dpi", "--json" ... with or without a value.
struct TOptionInfo {
    const char* Name;
    bool TakesValue;
    /// The option may be given several times ("-p a=1 -p b=2").
    bool Repeats = false;
};

/// The parsed arguments of a command. Options may stand anywhere among the operands,
/// their value in the next argument or after '=' ("--dpi=300"); "--" ends the
/// options. An option the command does not know, a missing value and an option given
/// twice that does not repeat are usage errors.
class TArguments {
public:
    TArguments(const QStringList& Args, const std::vector<TOptionInfo>& Options);

    const QStringList& Operands() const { return FOperands; }
    /// The one operand the command takes; a usage error naming What otherwise.
    QString SingleOperand(const char* What) const;

    bool Has(const char* Option) const { return FValues.contains(QLatin1String(Option)); }
    /// The value of an option that takes one, or nothing when it was not given.
    std::optional<QString> Value(const char* Option) const;
    /// Every value of a repeatable option, in the order given.
    QStringList Values(const char* Option) const;
    /// The value of an integer option within Min .. Max, else Default; a value that is
    /// no such number is a usage error.
    int IntValue(const char* Option, int Min, int Max, int Default) const;

private:
    QStringList FOperands;
    QMultiMap<QString, QString> FValues;
};

/// A range of pages, 1-based and inclusive; Last 0 means "to the last page".
struct TPageRange {
    int First = 1;
    int Last = 0;

    /// "A-B", "A", "A-" or "-B"; anything else is a usage error.
    static TPageRange Parse(const QString& Text);
    /// The range made concrete for a file of PageCount pages; raises
    /// kiv::ERangeError naming the pages there are when it does not fit.
    TPageRange Within(int PageCount) const;
};

} // namespace kiv::cli
