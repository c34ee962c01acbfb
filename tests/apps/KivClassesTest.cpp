// kiv classes: the reference of the classes form files may hold, and the tables of
// docs/form-files.md, which must be what the program prints.

#include "KivProcess.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace kiv::testing {
namespace {

QString ReadFile(const QString& FileName)
{
    // A file that cannot be opened marks the test as failed and gives an empty text, so the
    // comparisons after it still run.
    QFile File(FileName);
    EXPECT_TRUE(File.open(QIODevice::ReadOnly)) << FileName.toStdString();
    return QString::fromUtf8(File.readAll());
}

// The text between the line `Begin` and the line `End` of Text.
QString Section(const QString& Text, const QString& Begin, const QString& End)
{
    // The line end is part of the search, so a marker counts only where its line ends right after
    // it. End is searched from the start of the text, so it must not also occur before Begin.
    const qsizetype From = Text.indexOf(Begin + '\n');
    const qsizetype To = Text.indexOf(End + '\n');
    EXPECT_GE(From, 0) << Begin.toStdString();
    EXPECT_GT(To, From) << End.toStdString();
    if (From < 0 || To < From)
        return {};
    // Skips Begin and its line end and keeps the line end before End. With "B", "xy" and "E" on
    // three lines, From is 0 and To is 5, which gives the three characters from 2: "xy" and its
    // line end.
    return Text.mid(From + Begin.size() + 1, To - From - Begin.size() - 1);
}

// "" when the texts are the same, else the first line where they differ, from both.
std::string FirstDifference(const QString& Text, const QString& Expected)
{
    const QStringList Lines = Text.split('\n');
    const QStringList Wanted = Expected.split('\n');
    // Runs to the end of the longer text; value() gives an empty string past the end of the
    // shorter one, so a missing line is reported as "". The two line texts are filled in by one
    // arg() call, so a percent sign and digit in the first is not taken for a place to fill.
    for (qsizetype I = 0; I < std::max(Lines.size(), Wanted.size()); ++I)
        if (Lines.value(I) != Wanted.value(I))
            return QStringLiteral("line %1: \"%2\" where the program prints \"%3\"")
                .arg(I + 1)
                .arg(Lines.value(I), Wanted.value(I))
                .toStdString();
    return {};
}

TEST(KivClasses, TheFormFileDocsHoldTheProgramsReferenceAndTheExampleForm)
{
    const QString Docs = ReadFile(QStringLiteral(KIV_DOCS_DIR "/form-files.md"));
    const TProcessResult Markdown = RunKiv({"classes", "--markdown"});
    ASSERT_EQ(Markdown.ExitCode, 0) << Markdown.Err.toStdString();
    // When this fails after a change of classes, run scripts/update-form-reference.sh.
    EXPECT_EQ(FirstDifference(Section(Docs, "<!-- kiv classes --markdown: begin -->", "<!-- kiv classes --markdown: end -->"),
                              Markdown.Out),
              "");
    // The docs show the form as a code block, so the fences are put around the file's text before
    // the comparison, which is exact.
    EXPECT_EQ(Section(Docs, "<!-- example: examples/forms/minimal.kfm -->", "<!-- example end -->"),
              "```\n" + ReadFile(QStringLiteral(KIV_EXAMPLES_DIR "/forms/minimal.kfm")) + "```\n");
}

TEST(KivClasses, ListsPropertiesWithTypesDefaultsAndValues)
{
    // The name is given in lower case and the answer has the class's own spelling: the lookup
    // ignores case.
    const TProcessResult Band = RunKiv({"classes", "tkivband"});
    ASSERT_EQ(Band.ExitCode, 0) << Band.Err.toStdString();
    EXPECT_TRUE(Band.Out.startsWith("TKivBand: TCustomPanel < TWinControl")) << Band.Out.toStdString();
    // These are regular expressions: " +" takes up the padding between columns, and the line end
    // makes sure that nothing follows, such as a default for Updatelevel.
    for (const char* Line : {"NewPageRepeat +boolean +default False\n", "Updatelevel +reference to TKivLevel\n",
                             "BorderType +TKivBorderType +default btNone \\(btNone, btSingle, btUnderLine, btSmall\\)\n",
                             "Font +object TFont\n"})
        EXPECT_TRUE(Band.Out.contains(QRegularExpression(Line))) << Line << '\n' << Band.Out.toStdString();
    // Just one line may start with a T, the heading of the class asked for, so no other class is
    // printed along with it.
    EXPECT_EQ(Band.Out.count(QRegularExpression("^T", QRegularExpression::MultilineOption)), 1);

    const TProcessResult Json = RunKiv({"classes", "--json"});
    ASSERT_EQ(Json.ExitCode, 0) << Json.Err.toStdString();
    const QJsonArray Classes = QJsonDocument::fromJson(Json.Out.toUtf8()).array();
    QMap<QString, QJsonObject> ByName;
    for (const QJsonValue& Class : Classes)
        ByName.insert(Class["name"].toString(), Class.toObject());
    // The registered classes a report needs, the new variables, and the objects they own.
    for (const char* Name : {"TKivReport", "TKivGrouppage", "TKivBand", "TKivLevel", "TKivGroup", "TKivDBVar", "TKivTotalvar",
                             "TKivPageCountVar", "TKivRecordVar", "TKivTitleVar", "TKivParamVar", "TKivTextLabel",
                             "TKivvarlabel", "TSqliteQuery"})
        EXPECT_TRUE(ByName.value(Name)["registered"].toBool()) << Name;
    // These are listed but not registered. The presence check has to come first: operator[] would
    // insert an empty object for a missing class, whose "registered" reads as false and would
    // pass.
    for (const char* Name : {"TFont", "TKivPageSetup", "TKivFormat", "TKivFloatFormat"}) {
        ASSERT_TRUE(ByName.contains(Name)) << Name;
        EXPECT_FALSE(ByName[Name]["registered"].toBool()) << Name;
    }
    // Records a failure for a property that is not found, because the empty object it returns
    // would satisfy a check that something is absent, like the one for ClipLabels.
    const auto Property = [&](const char* Class, const char* Name) {
        for (const QJsonValue& Entry : ByName.value(Class)["properties"].toArray())
            if (Entry["name"] == QLatin1String(Name))
                return Entry.toObject();
        ADD_FAILURE() << Class << '.' << Name;
        return QJsonObject();
    };
    // Defaults are strings in the JSON, spelled as in a form file, and not JSON booleans.
    EXPECT_EQ(Property("TKivGrouppage", "TwoPass")["default"], "False");
    EXPECT_EQ(Property("TKivFormat", "SuppressNulls")["type"], "boolean");
    EXPECT_EQ(Property("TKivTVLabel", "WrapText")["default"], "False");
    EXPECT_EQ(Property("TKivTotalvarLabel", "TotalType")["values"].toArray().size(), 6);
    EXPECT_FALSE(Property("TKivGrouppage", "ClipLabels").contains("default")); // always written
    EXPECT_EQ(Property("TKivParamVar", "ParamName")["type"], "string");

    const TProcessResult Unknown = RunKiv({"classes", "TKivNoSuch"});
    EXPECT_EQ(Unknown.ExitCode, 1);
    EXPECT_TRUE(Unknown.Err.startsWith("kiv: There is no class 'TKivNoSuch'")) << Unknown.Err.toStdString();
    // Two output formats at once are a usage error with exit code 2, unlike the unknown class
    // above, which gives 1.
    EXPECT_EQ(RunKiv({"classes", "--json", "--markdown"}).ExitCode, 2);
}

} // namespace
} // namespace kiv::testing
