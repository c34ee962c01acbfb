#pragma once

// The runs of kiv batch: one per row of its parameter table, each with the -p values
// of its row and an output name made from them, and the slice of them one shard runs.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

#include <vector>

namespace kiv::cli {

class TCsvTable;

/// One run of a batch.
struct TBatchRun {
    /// The row of the table, 1 for the first after the header.
    int Row = 0;
    /// The row's values as kiv run -p takes them: "NAME[:TYPE]=VALUE".
    QStringList Parameters;
    QString Output;
};

/// The I-th of N slices of a batch: the rows whose number R has (R - 1) % N == I - 1.
/// A row's slice depends on its number and N only, so rows added at the end of the
/// table leave every other row in its slice.
struct TShard {
    int Index = 1;
    int Count = 1;

    /// "I/N" with 1 <= I <= N, or "auto/N", which takes I - 1 from JOB_COMPLETION_INDEX
    /// (a Kubernetes Indexed Job) or else from SLURM_ARRAY_TASK_ID less
    /// SLURM_ARRAY_TASK_MIN (a Slurm job array) in Environment. Anything else, and
    /// auto without either variable, is a usage error.
    static TShard Parse(const QString& Text, const QProcessEnvironment& Environment);
    bool Holds(int Row) const { return (Row - 1) % Count == Index - 1; }
};

/// Value made safe as a part of a file name: the path separators '/' and '\', and
/// control characters, become '_', so does each ".." and an empty value.
QString SafeFileNamePart(const QString& Value);

/// The runs of the rows of Table, their outputs named by Pattern with each {NAME}
/// replaced by the row's value of the column NAME made safe. The header cells are
/// NAME or NAME:TYPE. Usage errors: a header cell that names no parameter or names
/// one twice, a brace that does not enclose a column's name, an output of a kind kiv
/// cannot write, and two rows giving the same output (naming both rows).
std::vector<TBatchRun> BatchRuns(const TCsvTable& Table, const QString& Pattern);

} // namespace kiv::cli
