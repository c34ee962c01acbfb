// kiv batch: the report of a form once per row of a parameter table, each run in a
// kiv run process of its own, several at a time. Processes rather than threads: a
// run uses process-wide state (the printer, the application, the default format
// settings, the receiver of finished page files) and pumps the event loop of the
// main thread; see docs/architecture.md.

#include "BatchRuns.h"
#include "CommandLine.h"
#include "Commands.h"
#include "CsvTable.h"
#include "Interruption.h"
#include "PageFileOutput.h"
#include "ProgressBar.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>

#include <sched.h>
#include <sys/prctl.h>

#include <csignal>

#include <algorithm>
#include <cstdio>
#include <deque>
#include <memory>

namespace kiv::cli {

namespace {

// The cores kiv may run on (fewer under taskset or a container's limit).
int UsableCores()
{
    cpu_set_t Set;
    CPU_ZERO(&Set);
    if (::sched_getaffinity(0, sizeof Set, &Set) != 0)
        return 1;
    return std::max(CPU_COUNT(&Set), 1);
}

// The message of a kiv run that failed: its error line without the "kiv: ".
QString FailureReason(QProcess& Worker)
{
    if (Worker.exitStatus() == QProcess::CrashExit)
        return Worker.error() == QProcess::FailedToStart
                   ? QStringLiteral("kiv run did not start: %1").arg(Worker.errorString())
                   : QStringLiteral("kiv run crashed");
    const QString Err = QString::fromLocal8Bit(Worker.readAllStandardError());
    for (const QString& Line : Err.split(QLatin1Char('\n')))
        if (Line.startsWith(QLatin1String("kiv: ")))
            return Line.mid(5);
    return QStringLiteral("kiv run ended with status %1").arg(Worker.exitCode());
}

struct TBatchFailure {
    int Row;
    QString Reason;
};

// Runs kiv run for each run, Jobs at a time, and reports each end on the progress
// bar, the names written on stdout and the failures on stderr. A signal stops the
// batch: no run starts after it, and the running ones get SIGTERM, upon which they
// remove their unfinished outputs.
class TWorkerPool {
public:
    TWorkerPool(QStringList CommonArguments, int Jobs)
        : FCommon(std::move(CommonArguments)), FJobs(Jobs), FEnvironment(QProcessEnvironment::systemEnvironment())
    {
        // A run to a file shows no window: the runs need no display connection each.
        FEnvironment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    }

    std::vector<TBatchFailure> Run(const std::vector<TBatchRun>& Runs)
    {
        FPending.assign(Runs.begin(), Runs.end());
        FTotal = int(Runs.size());
        CheckInterrupted();
        const TOnInterrupt Stop([this] {
            FPending.clear();
            for (const auto& Worker : FRunning)
                Worker->terminate();
        });
        while (int(FRunning.size()) < FJobs && StartNext()) {
        }
        if (!FRunning.empty())
            FLoop.exec();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FProgress.Clear();
        CheckInterrupted();
        return std::move(FFailures);
    }

private:
    bool StartNext()
    {
        if (FPending.empty() || InterruptSignal())
            return false;
        const TBatchRun Next = std::move(FPending.front());
        FPending.pop_front();
        QStringList Arguments{QStringLiteral("run"), QStringLiteral("-o"), Next.Output};
        for (const QString& Parameter : Next.Parameters)
            Arguments << QStringLiteral("-p") << Parameter;
        Arguments << FCommon;
        auto* Worker = new QProcess;
        FRunning.emplace_back(Worker);
        Worker->setProcessEnvironment(FEnvironment);
        QObject::connect(Worker, &QProcess::finished, [this, Worker, Next] { Finished(*Worker, Next); });
        QObject::connect(Worker, &QProcess::errorOccurred, [this, Worker, Next](QProcess::ProcessError Error) {
            if (Error == QProcess::FailedToStart)
                Finished(*Worker, Next);
        });
        // A batch killed outright takes its runs along rather than leaving them to go on.
        Worker->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGTERM); });
        Worker->start(QCoreApplication::applicationFilePath(), Arguments);
        return true;
    }

    void Finished(QProcess& Worker, const TBatchRun& Run)
    {
        ++FDone;
        FProgress.Clear();
        if (Worker.exitStatus() == QProcess::NormalExit && Worker.exitCode() == 0) {
            std::fputs(Worker.readAllStandardOutput().constData(), stdout);
            std::fflush(stdout);
        } else if (!InterruptSignal()) {
            FFailures.push_back({Run.Row, FailureReason(Worker)});
            std::fprintf(stderr, "kiv: row %d: %s\n", Run.Row, qPrintable(FFailures.back().Reason.simplified()));
        }
        FProgress.Update(QStringLiteral("batch"), FDone * 100 / FTotal,
                         QStringLiteral("%1 of %2 runs, %3 failed").arg(FDone).arg(FTotal).arg(FFailures.size()));
        // The process object goes once its signal has been handled.
        for (auto It = FRunning.begin(); It != FRunning.end(); ++It)
            if (It->get() == &Worker) {
                It->release()->deleteLater();
                FRunning.erase(It);
                break;
            }
        StartNext();
        if (FRunning.empty())
            FLoop.quit();
    }

    const QStringList FCommon;
    const int FJobs;
    QProcessEnvironment FEnvironment;
    std::deque<TBatchRun> FPending;
    std::vector<std::unique_ptr<QProcess>> FRunning;
    std::vector<TBatchFailure> FFailures;
    int FTotal = 0;
    int FDone = 0;
    TProgressBar FProgress;
    QEventLoop FLoop;
};

} // namespace

int BatchCommand(const QStringList& Args)
{
    const TArguments Arguments(Args, {{"--params", true},
                                      {"-o", true},
                                      {"-j", true},
                                      {"--shard", true},
                                      {"--report", true},
                                      {"--dpi", true},
                                      {"--locale", true},
                                      {"--database", true, true},
                                      {"--data", true, true}});
    const QString FormFile = Arguments.SingleOperand("form file");
    const std::optional<QString> ParamsFile = Arguments.Value("--params");
    const std::optional<QString> Pattern = Arguments.Value("-o");
    if (!ParamsFile || !Pattern)
        throw TUsageError{QStringLiteral("kiv batch needs --params FILE.csv and -o PATTERN")};
    const int Jobs = Arguments.IntValue("-j", 1, 1024, UsableCores());
    const TShard Shard = Arguments.Has("--shard")
                             ? TShard::Parse(*Arguments.Value("--shard"), QProcessEnvironment::systemEnvironment())
                             : TShard{};

    // Every row is named and checked, whatever the shard, so that all shards of a
    // batch agree on its names and refuse the same faults.
    std::vector<TBatchRun> Runs;
    for (TBatchRun& Run : BatchRuns(TCsvTable::Load(*ParamsFile), *Pattern))
        if (Shard.Holds(Run.Row)) {
            CheckOutput(Run.Output, OutputKindOf(Run.Output));
            Runs.push_back(std::move(Run));
        }

    QStringList Common;
    for (const char* Option : {"--report", "--dpi", "--locale"})
        if (const std::optional<QString> Value = Arguments.Value(Option))
            Common << QLatin1String(Option) << *Value;
    for (const char* Option : {"--database", "--data"})
        for (const QString& Value : Arguments.Values(Option))
            Common << QLatin1String(Option) << Value;
    Common << QStringLiteral("--") << FormFile;

    const std::vector<TBatchFailure> Failures = TWorkerPool(Common, Jobs).Run(Runs);
    if (Failures.empty())
        return 0;
    // The rows that failed, in their order; each was reported with its reason.
    std::vector<int> Rows;
    for (const TBatchFailure& Failure : Failures)
        Rows.push_back(Failure.Row);
    std::sort(Rows.begin(), Rows.end());
    constexpr size_t Listed = 20;
    QStringList Shown;
    for (size_t I = 0; I < std::min(Rows.size(), Listed); ++I)
        Shown << QString::number(Rows[I]);
    if (Rows.size() > Listed)
        Shown << QStringLiteral("and %1 more").arg(Rows.size() - Listed);
    throw Exception(QStringLiteral("%1 of %2 runs failed (row %3)")
                        .arg(Rows.size())
                        .arg(Runs.size())
                        .arg(Shown.join(QStringLiteral(", "))));
}

} // namespace kiv::cli
