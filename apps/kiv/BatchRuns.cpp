/*
 * Turns a parameter table and an output pattern into the runs of a batch, and reads which slice of
 * them one process takes. BatchRuns reduces the header to names and parses the pattern against
 * them once, so a misspelt column is refused before a row is looked at. Each row then only joins
 * the prepared pieces into its output name. Shards are parsed apart from this and not applied
 * here, so clashes between names are judged over the whole table.
 */
#include "BatchRuns.h"
#include "CommandLine.h"
#include "CsvTable.h"
#include "PageFileOutput.h"

#include <QHash>

namespace kiv::cli {

namespace {

// The parameter names of the header, without their types.
QStringList ColumnNames(const QStringList& Header)
{
    QStringList Names;
    for (const QString& Cell : Header) {
        // Keeps what precedes the first colon: "Level:integer" gives "Level", and a cell without a
        // colon stays whole.
        const QString Name = Cell.section(QLatin1Char(':'), 0, 0).trimmed();
        if (Name.isEmpty())
            throw TUsageError{QStringLiteral("the header cell '%1' names no parameter").arg(Cell)};
        // Names that differ only in case count as the same here, although ParsePattern looks them
        // up with case: beside a column "Level", a second "level" is refused, and so is {level} in
        // the pattern.
        if (Names.contains(Name, Qt::CaseInsensitive))
            throw TUsageError{QStringLiteral("the header names the parameter '%1' twice").arg(Name)};
        Names << Name;
    }
    return Names;
}

// One piece of an output pattern: text as it stands, or the column whose value goes
// there.
struct TPatternPiece {
    QString Text;
    // -1 marks literal text; any other value is an index into the fields of a row, in header
    // order.
    qsizetype Column = -1;
};

// Scans left to right, one literal and one column per turn. With Id as the second column,
// "out-{Id}.pdf" gives "out-", column 1 and ".pdf".
std::vector<TPatternPiece> ParsePattern(const QString& Pattern, const QStringList& Columns)
{
    std::vector<TPatternPiece> Pieces;
    qsizetype Pos = 0;
    while (Pos < Pattern.size()) {
        const qsizetype Open = Pattern.indexOf(QLatin1Char('{'), Pos);
        const qsizetype Stray = Pattern.indexOf(QLatin1Char('}'), Pos);
        // Tested before any text is taken, so that "a}b{Id}" fails here rather than carrying the
        // brace into a file name.
        if (Stray >= 0 && (Open < 0 || Stray < Open))
            throw TUsageError{QStringLiteral("-o '%1': a '}' without its '{'").arg(Pattern)};
        if (Open < 0) {
            Pieces.push_back({Pattern.mid(Pos), -1});
            break;
        }
        // No literal lies between two touching columns or before a leading one, so no empty piece
        // is made.
        if (Open > Pos)
            Pieces.push_back({Pattern.mid(Pos, Open - Pos), -1});
        const qsizetype Close = Pattern.indexOf(QLatin1Char('}'), Open);
        if (Close < 0)
            throw TUsageError{QStringLiteral("-o '%1': a '{' without its '}'").arg(Pattern)};
        // A further '{' becomes part of the name: "{A{B}" asks for a column "A{B". Unlike the
        // header cells, the name is not trimmed.
        const QString Name = Pattern.mid(Open + 1, Close - Open - 1);
        const qsizetype Column = Columns.indexOf(Name);
        if (Column < 0)
            throw TUsageError{QStringLiteral("-o '%1': no column is called '%2'; the columns are %3")
                                  .arg(Pattern, Name, Columns.join(QStringLiteral(", ")))};
        Pieces.push_back({{}, Column});
        Pos = Close + 1;
    }
    return Pieces;
}

} // namespace

TShard TShard::Parse(const QString& Text, const QProcessEnvironment& Environment)
{
    const auto Wrong = [&Text](const QString& Why) {
        return TUsageError{QStringLiteral("--shard '%1': %2").arg(Text, Why)};
    };
    const QStringList Parts = Text.split(QLatin1Char('/'));
    bool CountOk = false;
    TShard Shard;
    // Without exactly one '/', CountOk stays false, so the test below refuses "3", "1/2/3" and
    // "1/x" alike and Parts[1] is read only when it exists.
    Shard.Count = Parts.size() == 2 ? Parts[1].toInt(&CountOk) : 0;
    if (!CountOk || Shard.Count < 1)
        throw Wrong(QStringLiteral("wants I/N or auto/N with N a whole number from 1"));
    if (Parts[0] == QLatin1String("auto")) {
        const QString Kubernetes = Environment.value(QStringLiteral("JOB_COMPLETION_INDEX"));
        const QString Slurm = Environment.value(QStringLiteral("SLURM_ARRAY_TASK_ID"));
        // The Kubernetes index wins when both variables are set; a variable that is set but empty
        // counts as unset.
        const QString Source = !Kubernetes.isEmpty() ? QStringLiteral("JOB_COMPLETION_INDEX")
                               : !Slurm.isEmpty()    ? QStringLiteral("SLURM_ARRAY_TASK_ID")
                                                     : QString();
        if (Source.isEmpty())
            throw Wrong(QStringLiteral("auto takes the shard from JOB_COMPLETION_INDEX or SLURM_ARRAY_TASK_ID, "
                                       "and neither is set"));
        bool Ok = false;
        int Offset = Environment.value(Source).toInt(&Ok);
        // Slurm task ids need not begin at 0: with a minimum of 5 and N = 4, task 7 has offset 2
        // and so Index 3. The second conversion overwrites Ok, which is harmless as it runs only
        // after the first succeeded.
        if (Ok && Kubernetes.isEmpty())
            Offset -= Environment.value(QStringLiteral("SLURM_ARRAY_TASK_MIN"), QStringLiteral("0")).toInt(&Ok);
        // An offset of N or more must not pass: Holds would then match no row, and the process
        // would end without having run anything.
        if (!Ok || Offset < 0 || Offset >= Shard.Count)
            throw Wrong(QStringLiteral("%1 gives the shard index %2, which is not from 0 to %3")
                            .arg(Source, Environment.value(Source))
                            .arg(Shard.Count - 1));
        Shard.Index = Offset + 1;
        return Shard;
    }
    bool IndexOk = false;
    Shard.Index = Parts[0].toInt(&IndexOk);
    if (!IndexOk || Shard.Index < 1 || Shard.Index > Shard.Count)
        throw Wrong(QStringLiteral("I must be a whole number from 1 to %1").arg(Shard.Count));
    return Shard;
}

QString SafeFileNamePart(const QString& Value)
{
    if (Value.isEmpty())
        return QStringLiteral("_");
    QString Safe = Value;
    for (QChar& C : Safe)
        if (C == u'/' || C == u'\\' || C.category() == QChar::Other_Control)
            C = u'_';
    // Comes after the separators are replaced: "../x" is ".._x" by now and ends as "___x". Single
    // dots stay, so "1.5" is unchanged.
    return Safe.replace(QStringLiteral(".."), QStringLiteral("__"));
}

std::vector<TBatchRun> BatchRuns(const TCsvTable& Table, const QString& Pattern)
{
    const QStringList Columns = ColumnNames(Table.Header());
    const std::vector<TPatternPiece> Pieces = ParsePattern(Pattern, Columns);
    std::vector<TBatchRun> Runs;
    // Keyed by the finished name, not the raw values: "a/b" and "a_b" differ in the table but both
    // become "a_b", and would overwrite each other.
    QHash<QString, int> RowOfOutput;
    for (qsizetype I = 0; I < Table.RowCount(); ++I) {
        const QStringList& Fields = Table.Row(I);
        TBatchRun Run;
        Run.Row = int(I + 1);
        // The parameter keeps the header cell with its type, unlike the names in Columns. Header
        // and row share their indexes here and in the pattern loop, so a row must be as wide as
        // the header.
        for (qsizetype Column = 0; Column < Fields.size(); ++Column)
            Run.Parameters << Table.Header()[Column].trimmed() + QLatin1Char('=') + Fields[Column];
        for (const TPatternPiece& Piece : Pieces)
            Run.Output += Piece.Column < 0 ? Piece.Text : SafeFileNamePart(Fields[Piece.Column]);
        // Called for its refusal of an unknown kind alone; the result is not needed.
        OutputKindOf(Run.Output);
        if (const auto Earlier = RowOfOutput.constFind(Run.Output); Earlier != RowOfOutput.cend())
            throw TUsageError{QStringLiteral("rows %1 and %2 would both write \"%3\": put a column that tells "
                                             "them apart into -o")
                                  .arg(*Earlier)
                                  .arg(Run.Row)
                                  .arg(Run.Output)};
        // Must precede the move below, which takes the name out of Run.
        RowOfOutput.insert(Run.Output, Run.Row);
        Runs.push_back(std::move(Run));
    }
    return Runs;
}

} // namespace kiv::cli
