#pragma once

// Running the built kiv program (and the tools that read what it writes) from tests.

#include <QProcess>
#include <QString>
#include <QStringList>

namespace kiv::testing {

struct TProcessResult {
    int ExitCode = -1;
    QString Out;
    QString Err;
};

/// Runs kiv with Arguments in WorkingDirectory (the current one when empty), stdout
/// and stderr on pipes.
TProcessResult RunKiv(const QStringList& Arguments, const QString& WorkingDirectory = {});
/// Runs kiv as RunKiv does, in a process that may write files of at most Bytes bytes:
/// a write beyond fails as on a full disk, with "File too large".
TProcessResult RunKivWithFileSizeLimit(const QStringList& Arguments, qint64 Bytes);
/// Runs kiv with a terminal as stdin, stdout and stderr, and answers all it wrote
/// there, control sequences included, in Out.
TProcessResult RunKivOnTerminal(const QStringList& Arguments);
/// Runs another program (in WorkingDirectory when given); its output in Out and Err.
TProcessResult RunTool(const QString& Program, const QStringList& Arguments, const QString& WorkingDirectory = {});

/// kiv run as a child that a test stops midway: its temporary folder (TMPDIR) is
/// TempDir, and SIGINT, SIGTERM and SIGHUP are at their defaults, as a shell leaves
/// them for a program in the foreground. Killed if still running when destroyed.
class TKivChild {
public:
    TKivChild(const QStringList& Arguments, const QString& TempDir);
    ~TKivChild();
    TKivChild(const TKivChild&) = delete;
    TKivChild& operator=(const TKivChild&) = delete;

    /// Waits until the child holds a file open whose path starts with Folder + '/'
    /// (as /proc tells it, so also a file without a name there); false when the child
    /// ended first or did not get there within two minutes.
    bool WaitForOpenFileIn(const QString& Folder);
    /// Sends Signal to the child.
    void Kill(int Signal);
    /// Waits for the end: the exit status, or 128 + the signal that ended it.
    TProcessResult Finish();

private:
    QProcess FProcess;
};

/// The stdout of pdftotext -layout over a PDF file (empty on failure).
QString PdfText(const QString& PdfFile);
/// Page count and each page's size in points, as pdfinfo tells them.
struct TPdfInfo {
    int Pages = 0;
    std::vector<std::pair<double, double>> PageSizes;
};
TPdfInfo PdfInfo(const QString& PdfFile);

/// Makes the sample database with the generator of the examples; false on failure.
bool MakeSampleDatabase(const QString& FileName, int Orders = 3000);

} // namespace kiv::testing
