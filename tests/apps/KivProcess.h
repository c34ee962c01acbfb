#pragma once

// Running the built kiv program (and the tools that read what it writes) from tests.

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
/// Runs another program; its output in Out and Err.
TProcessResult RunTool(const QString& Program, const QStringList& Arguments);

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
