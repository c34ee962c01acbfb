/*
 * Starts external programs and hands back their exit code and decoded output as a TProcessResult.
 * RunKiv, RunKivWithFileSizeLimit and RunTool pass through the one local Run, which blocks until
 * the program ends; PdfText, PdfInfo and MakeSampleDatabase build on RunTool. RunKivOnTerminal
 * goes its own way through a pseudo-terminal, as QProcess would give the program pipes. TKivChild
 * splits a run into start, wait, signal and collect, so a test calls Finish last.
 */
#include "KivProcess.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QThread>

#include <csignal>

#include <pty.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <vector>

namespace kiv::testing {

namespace {

constexpr int TimeoutMs = 120000;

// InChild runs in the forked child just before exec, so it may only make calls that are allowed
// between the two, such as signal and setrlimit.
TProcessResult Run(const QString& Program, const QStringList& Arguments, const QString& WorkingDirectory,
                   const std::function<void()>& InChild = {})
{
    QProcess Process;
    if (!WorkingDirectory.isEmpty())
        Process.setWorkingDirectory(WorkingDirectory);
    if (InChild)
        Process.setChildProcessModifier(InChild);
    Process.start(Program, Arguments);
    TProcessResult Result;
    // False also when the program could not be started, so a missing tool ends here too, with
    // ExitCode left at -1.
    if (!Process.waitForFinished(TimeoutMs)) {
        Process.kill();
        // Reaps the killed child, so that Process is not destroyed while it still runs.
        Process.waitForFinished();
        Result.Err = QStringLiteral("did not finish: ") + Program;
        return Result;
    }
    // After a crash the code is no exit status, so a signal gives -1 here, unlike in
    // TKivChild::Finish.
    Result.ExitCode = Process.exitStatus() == QProcess::NormalExit ? Process.exitCode() : -1;
    Result.Out = QString::fromUtf8(Process.readAllStandardOutput());
    Result.Err = QString::fromUtf8(Process.readAllStandardError());
    return Result;
}

} // namespace

TProcessResult RunKiv(const QStringList& Arguments, const QString& WorkingDirectory)
{
    return Run(QStringLiteral(KIV_EXECUTABLE), Arguments, WorkingDirectory);
}

TProcessResult RunKivWithFileSizeLimit(const QStringList& Arguments, qint64 Bytes)
{
    return Run(QStringLiteral(KIV_EXECUTABLE), Arguments, {}, [Bytes] {
        // Ignored, SIGXFSZ leaves the failed write to report EFBIG.
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit Limit{};
        getrlimit(RLIMIT_FSIZE, &Limit);
        // Lowers the soft limit alone and keeps the hard one just read. The limit and the ignored
        // signal both outlast exec, so they hold for kiv itself.
        Limit.rlim_cur = rlim_t(Bytes);
        setrlimit(RLIMIT_FSIZE, &Limit);
    });
}

TProcessResult RunTool(const QString& Program, const QStringList& Arguments, const QString& WorkingDirectory)
{
    return Run(Program, Arguments, WorkingDirectory);
}

TProcessResult RunKivOnTerminal(const QStringList& Arguments)
{
    // Argv points into these arrays, so they are complete before the first pointer is taken and
    // live until execv.
    std::vector<QByteArray> Owned{QByteArray(KIV_EXECUTABLE)};
    for (const QString& Arg : Arguments)
        Owned.push_back(Arg.toLocal8Bit());
    std::vector<char*> Argv;
    for (QByteArray& Arg : Owned)
        Argv.push_back(Arg.data());
    Argv.push_back(nullptr);

    TProcessResult Result;
    int Master = -1;
    const pid_t Child = forkpty(&Master, nullptr, nullptr, nullptr);
    if (Child < 0)
        return Result;
    if (Child == 0) {
        execv(Argv[0], Argv.data());
        // _exit leaves out the exit handlers and buffered output copied from the test process; 127
        // is the shell's code for a command that cannot be run.
        _exit(127);
    }
    QByteArray Written;
    char Buffer[4096];
    // On Linux the read fails with EIO once the child's side of the terminal is closed, which ends
    // the loop as 0 would. Reading comes before waitpid, since a child facing a full terminal
    // buffer would never exit.
    for (ssize_t Count; (Count = read(Master, Buffer, sizeof Buffer)) > 0;)
        Written.append(Buffer, Count);
    close(Master);
    int Status = 0;
    waitpid(Child, &Status, 0);
    Result.ExitCode = WIFEXITED(Status) ? WEXITSTATUS(Status) : -1;
    Result.Out = QString::fromUtf8(Written);
    return Result;
}

TKivChild::TKivChild(const QStringList& Arguments, const QString& TempDir)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(QStringLiteral("TMPDIR"), TempDir);
    FProcess.setProcessEnvironment(Environment);
    // A test run in the background of a script inherits SIGINT ignored.
    FProcess.setChildProcessModifier([] {
        for (const int Signal : {SIGINT, SIGTERM, SIGHUP})
            std::signal(Signal, SIG_DFL);
    });
    FProcess.start(QStringLiteral(KIV_EXECUTABLE), Arguments);
    FProcess.waitForStarted();
}

TKivChild::~TKivChild()
{
    if (FProcess.state() != QProcess::NotRunning) {
        FProcess.kill();
        FProcess.waitForFinished();
    }
}

bool TKivChild::WaitForOpenFileIn(const QString& Folder)
{
    // /proc shows resolved paths, so Folder is resolved as well. The slash keeps /tmp/a from
    // matching /tmp/ab.
    const QString Prefix = QFileInfo(Folder).canonicalFilePath() + QLatin1Char('/');
    const QDir Descriptors(QStringLiteral("/proc/%1/fd").arg(FProcess.processId()));
    const QDeadlineTimer Deadline(TimeoutMs);
    while (FProcess.state() == QProcess::Running && !Deadline.hasExpired()) {
        // System is needed for links whose target does not exist, which is how the descriptor of
        // an unlinked or nameless file looks.
        for (const QString& Name : Descriptors.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot))
            if (QFile::symLinkTarget(Descriptors.filePath(Name)).startsWith(Prefix))
                return true;
        QThread::msleep(2);
    }
    return false;
}

void TKivChild::Kill(int Signal)
{
    ::kill(pid_t(FProcess.processId()), Signal);
}

// An exit with code 130 and a death by signal 2 both give 130 here.
TProcessResult TKivChild::Finish()
{
    TProcessResult Result;
    if (!FProcess.waitForFinished(TimeoutMs)) {
        Result.Err = QStringLiteral("kiv did not finish");
        return Result;
    }
    // Qt gives the number of the signal that ended a process as its exit code.
    Result.ExitCode = FProcess.exitCode() + (FProcess.exitStatus() == QProcess::CrashExit ? 128 : 0);
    Result.Out = QString::fromUtf8(FProcess.readAllStandardOutput());
    Result.Err = QString::fromUtf8(FProcess.readAllStandardError());
    return Result;
}

QString PdfText(const QString& PdfFile)
{
    return RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), PdfFile, QStringLiteral("-")}).Out;
}

TPdfInfo PdfInfo(const QString& PdfFile)
{
    // With a page range pdfinfo prints a numbered size line for each page in it, which the Size
    // pattern relies on. Without output no pattern matches, and Pages is 0.
    const QString Out =
        RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"),
                                            QStringLiteral("100000"), PdfFile})
            .Out;
    TPdfInfo Info;
    static const QRegularExpression Pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    static const QRegularExpression Size(QStringLiteral("^Page\\s+\\d+ size:\\s+([\\d.]+) x ([\\d.]+) pts"),
                                         QRegularExpression::MultilineOption);
    Info.Pages = Pages.match(Out).captured(1).toInt();
    for (auto It = Size.globalMatch(Out); It.hasNext();) {
        const auto Match = It.next();
        Info.PageSizes.emplace_back(Match.captured(1).toDouble(), Match.captured(2).toDouble());
    }
    return Info;
}

bool MakeSampleDatabase(const QString& FileName, int Orders)
{
    return RunTool(QStringLiteral(KIV_SAMPLE_DB_EXECUTABLE), {FileName, QString::number(Orders)}).ExitCode == 0;
}

} // namespace kiv::testing
