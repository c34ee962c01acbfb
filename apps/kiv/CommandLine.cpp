/*
 * Splits the words after a command into operands and options, and converts option values on
 * request. The TArguments constructor does all the parsing in one pass against the command's
 * option table, so a constructed object holds known options only and the accessors just look them
 * up. Whether a value is a proper number or page range shows only when IntValue or
 * TPageRange::Parse reads it. A range is checked against a real page count later still, in Within.
 */
#include "CommandLine.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QRegularExpression>

#include <algorithm>

namespace kiv::cli {

namespace {

// The result points into Options and is valid only as long as that vector; null means an unknown
// option.
const TOptionInfo* FindOption(const std::vector<TOptionInfo>& Options, const QString& Name)
{
    for (const TOptionInfo& Info : Options)
        if (Name == QLatin1String(Info.Name))
            return &Info;
    return nullptr;
}

} // namespace

TArguments::TArguments(const QStringList& Args, const std::vector<TOptionInfo>& Options)
{
    bool OptionsEnded = false;
    for (qsizetype I = 0; I < Args.size(); ++I) {
        const QString& Arg = Args[I];
        // A lone "-" is an operand. Others that begin with a dash, such as "-5", have to follow
        // "--".
        if (OptionsEnded || !Arg.startsWith(QLatin1Char('-')) || Arg == QLatin1String("-")) {
            FOperands << Arg;
            continue;
        }
        if (Arg == QLatin1String("--")) {
            OptionsEnded = true;
            continue;
        }
        // Only the first '=' separates, so "-p=a=1" gives option "-p" the value "a=1". Short
        // options take no attached value: "-j4" is looked up as a whole and is unknown.
        const qsizetype Equals = Arg.indexOf(QLatin1Char('='));
        const QString Name = Equals < 0 ? Arg : Arg.left(Equals);
        const TOptionInfo* Info = FindOption(Options, Name);
        if (!Info)
            throw TUsageError{QStringLiteral("unknown option '%1'").arg(Name)};
        if (!Info->Repeats && FValues.contains(Name))
            throw TUsageError{QStringLiteral("option '%1' is given twice").arg(Name)};
        QString Value;
        if (!Info->TakesValue) {
            if (Equals >= 0)
                throw TUsageError{QStringLiteral("option '%1' takes no value").arg(Name)};
        } else if (Equals >= 0) {
            Value = Arg.mid(Equals + 1);
        } else if (I + 1 < Args.size()) {
            Value = Args[++I];
        } else {
            throw TUsageError{QStringLiteral("option '%1' needs a value").arg(Name)};
        }
        // Catches "--dpi=" as well as an empty word, so a stored value is empty only for an option
        // that takes none.
        if (Info->TakesValue && Value.isEmpty())
            throw TUsageError{QStringLiteral("option '%1' needs a value").arg(Name)};
        FValues.insert(Name, Value);
    }
}

QString TArguments::SingleOperand(const char* What) const
{
    if (FOperands.size() != 1)
        throw TUsageError{FOperands.isEmpty() ? QStringLiteral("no %1 given").arg(QLatin1String(What))
                                              : QStringLiteral("more than one %1 given").arg(QLatin1String(What))};
    return FOperands.front();
}

std::optional<QString> TArguments::Value(const char* Option) const
{
    // For a repeated option this finds the value given last; Values returns them all.
    const auto It = FValues.constFind(QLatin1String(Option));
    if (It == FValues.constEnd())
        return std::nullopt;
    return *It;
}

QStringList TArguments::Values(const char* Option) const
{
    // A multi-map answers the values of a key latest first.
    QStringList Given = FValues.values(QLatin1String(Option));
    std::reverse(Given.begin(), Given.end());
    return Given;
}

int TArguments::IntValue(const char* Option, int Min, int Max, int Default) const
{
    const std::optional<QString> Text = Value(Option);
    if (!Text)
        return Default;
    // Text that overflows an int also leaves Ok false and is refused. Default is returned above
    // without a range check, so the caller must pass a sensible one.
    bool Ok = false;
    const int Number = Text->toInt(&Ok);
    if (!Ok || Number < Min || Number > Max)
        throw TUsageError{QStringLiteral("%1 wants a whole number from %2 to %3, not '%4'")
                              .arg(QLatin1String(Option))
                              .arg(Min)
                              .arg(Max)
                              .arg(*Text)};
    return Number;
}

TPageRange TPageRange::Parse(const QString& Text)
{
    // At most nine digits, so the largest number, 999999999, fits an int and the conversions below
    // cannot overflow.
    static const QRegularExpression Pattern(QStringLiteral("^(\\d{0,9})(-?)(\\d{0,9})$"));
    const QRegularExpressionMatch Match = Pattern.match(Text);
    const QString First = Match.hasMatch() ? Match.captured(1) : QString();
    const bool Dash = Match.hasMatch() && !Match.captured(2).isEmpty();
    const QString Last = Match.hasMatch() ? Match.captured(3) : QString();
    // "A", "A-B", "A-" and "-B"; not "", "-" nor "AB" without a dash in between.
    const bool Valid = Match.hasMatch() && (First.isEmpty() ? Dash && !Last.isEmpty() : Dash || Last.isEmpty());
    TPageRange Range;
    bool InOrder = false;
    if (Valid) {
        Range.First = First.isEmpty() ? 1 : First.toInt();
        // An explicit last page must be a page: "-0" and "3-0" are no ranges, although
        // Last 0 stands for the open end of "3-".
        const int ExplicitLast = Dash ? (Last.isEmpty() ? -1 : Last.toInt()) : Range.First;
        // "4" gives 4 to 4, "-5" gives 1 to 5, and "3-" has the marker -1, stored as Last 0. "0"
        // and "5-3" fail here.
        InOrder = Range.First >= 1 && (ExplicitLast == -1 || ExplicitLast >= Range.First);
        Range.Last = ExplicitLast == -1 ? 0 : ExplicitLast;
    }
    if (!InOrder)
        throw TUsageError{QStringLiteral("--pages wants A-B, A, A- or -B with 1 <= A <= B, not '%1'").arg(Text)};
    return Range;
}

TPageRange TPageRange::Within(int PageCount) const
{
    const TPageRange Concrete{First, Last == 0 ? PageCount : Last};
    // First needs its own test because an open end always fits: "3-" on two pages becomes 3 to 2.
    // A file without pages refuses every range, as First is at least 1 after Parse.
    if (Concrete.First > PageCount || Concrete.Last > PageCount)
        throw ERangeError(QStringLiteral("pages %1 to %2 asked for, but the page file has %3 page(s)")
                              .arg(Concrete.First)
                              .arg(Concrete.Last)
                              .arg(PageCount));
    return Concrete;
}

} // namespace kiv::cli
