// Which libraries kiv loads: a run to a page file loads none of the library's modules,
// none of the libraries only they need and no widget library; exporting a workbook or
// SVG, joining PDF parts and printing load theirs and work. The loader's own log (LD_DEBUG=files) tells what a
// child loaded.

#include "KivProcess.h"
#include "RecordedPageFile.h"
#include "support/PrivateCupsd.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiv::testing {
namespace {

// The file names (without folders) of the shared objects the loader's log names.
QSet<QString> LoadedObjects(const QString& LoaderLog)
{
    static const QRegularExpression Loaded(QStringLiteral(R"(file=(\S+) \[\d+\];  (needed|dynamically loaded) by)"));
    QSet<QString> Names;
    for (auto Match = Loaded.globalMatch(LoaderLog); Match.hasNext();)
        Names.insert(Match.next().captured(1).section(QLatin1Char('/'), -1));
    return Names;
}

bool LoadsOneOf(const QSet<QString>& Objects, const QString& Prefix)
{
    return std::any_of(Objects.begin(), Objects.end(), [&](const QString& Name) { return Name.startsWith(Prefix); });
}

// kiv with the loader's log of the files it loads on stderr.
TProcessResult RunKivLogged(const QStringList& Arguments)
{
    qputenv("LD_DEBUG", "files");
    TProcessResult Result = RunKiv(Arguments);
    qunsetenv("LD_DEBUG");
    return Result;
}

TEST(KivModules, EachCommandLoadsOnlyTheModulesItsWorkNeeds)
{
    TPrivateCupsd Cupsd{{QStringLiteral("kivtest")}};
    ASSERT_EQ(Cupsd.Error(), QString()) << "the test needs a private cupsd";
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const auto Path = [&](const char* Name) { return Dir.filePath(QLatin1String(Name)); };
    ASSERT_TRUE(MakeSampleDatabase(Path("sample.sqlite"), 50));
    // Enough pages for the PDF to be drawn in parts that are then joined.
    ASSERT_TRUE(RecordPageFile(Path("long.zel"), std::vector<TSheet>(60, {9, false, 8.27, 11.69})));

    // Each module with the library it is there for.
    const std::pair<QString, QString> Modules[] = {
        {QStringLiteral("kivreport-xlsx.so"), QStringLiteral("libxlsxwriter.so")},
        {QStringLiteral("kivreport-pdfjoin.so"), QStringLiteral("libqpdf.so")},
        {QStringLiteral("kivreport-cups.so"), QStringLiteral("libcups.so")},
        {QStringLiteral("kivreport-svg.so"), QStringLiteral("libQt6Svg.so")}};
    const struct {
        const char* Work;
        QStringList Arguments;
        const char* Output; // written by the command, when it writes a file
        QString Module;     // the one module it loads, if any
    } Cases[] = {
        {"a run to a page file",
         {"run", KIV_EXAMPLES_DIR "/forms/minimal.kfm", "--database", Path("sample.sqlite"), "-p", "city=%", "-o",
          Path("run.zel")},
         "run.zel",
         {}},
        {"an XLSX export", {"convert", Path("long.zel"), "-o", Path("long.xlsx")}, "long.xlsx", "kivreport-xlsx.so"},
        {"a PDF drawn in parts",
         {"convert", Path("long.zel"), "-o", Path("long.pdf")},
         "long.pdf",
         "kivreport-pdfjoin.so"},
        // The invoice's shapes are drawn through the SVG device.
        {"an SVG export",
         {"run", KIV_EXAMPLES_DIR "/forms/invoice.kfm", "--database", Path("sample.sqlite"), "-o", Path("invoice.svg")},
         "invoice-1.svg",
         "kivreport-svg.so"},
        {"a print", {"print", Path("run.zel")}, nullptr, "kivreport-cups.so"},
    };
    for (const auto& Case : Cases) {
        SCOPED_TRACE(Case.Work);
        const TProcessResult Result = RunKivLogged(Case.Arguments);
        ASSERT_EQ(Result.ExitCode, 0) << Result.Err.right(2000).toStdString();
        const QSet<QString> Objects = LoadedObjects(Result.Err);
        ASSERT_TRUE(Objects.contains(QStringLiteral("libQt6Core.so.6"))) << "no loader log";
        for (const auto& [Module, Library] : Modules) {
            const bool Needed = Module == Case.Module;
            EXPECT_EQ(Objects.contains(Module), Needed) << Module.toStdString();
            EXPECT_EQ(LoadsOneOf(Objects, Library), Needed) << Library.toStdString();
        }
#ifndef KIV_SHARED_LIBRARY
        // Windows are kiv-windows's; the shared library holds the preview and so needs them.
        EXPECT_FALSE(LoadsOneOf(Objects, QStringLiteral("libQt6Widgets.so")));
#endif
        if (Case.Output) {
            EXPECT_GT(QFile(Path(Case.Output)).size(), 0) << Case.Output;
        }
    }
    EXPECT_EQ(Cupsd.WaitForJobs(1).size(), 1) << Cupsd.PendingJobs().toStdString();
    EXPECT_EQ(PdfInfo(Path("long.pdf")).Pages, 60);
}

#ifndef KIV_SHARED_LIBRARY
TEST(KivModules, AProgramOutsideTheBuildTreeNeverLoadsItsModules)
{
    // A copy of kiv elsewhere stands for an installed program whose modules are missing:
    // the folder the library was built in is no place to take code from.
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Kiv = Dir.filePath(QStringLiteral("kiv"));
    ASSERT_TRUE(QFile::copy(QStringLiteral(KIV_EXECUTABLE), Kiv));
    ASSERT_TRUE(RecordPageFile(Dir.filePath(QStringLiteral("a.zel")), {{1, false, 8.27, 11.69}}));
    const TProcessResult Result =
        RunTool(Kiv, {"convert", Dir.filePath(QStringLiteral("a.zel")), "-o", Dir.filePath(QStringLiteral("a.xlsx"))});
    EXPECT_EQ(Result.ExitCode, 1);
    EXPECT_TRUE(Result.Err.contains(QStringLiteral("kivreport-xlsx.so, which is not installed"))) << Result.Err.toStdString();
    EXPECT_FALSE(Result.Err.contains(QStringLiteral(KIV_MODULE_BUILD_DIR))) << Result.Err.toStdString();
    EXPECT_FALSE(QFile::exists(Dir.filePath(QStringLiteral("a.xlsx"))));
}
#endif

} // namespace
} // namespace kiv::testing
