#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelMissingCharacters.h"

#include "ZelFileFixtures.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Collects the missing-character warnings while it lives.
class TWarnings {
public:
    TWarnings()
    {
        SetMissingCharacterHandler([this](const QString& Warning) { Lines << Warning; });
    }
    ~TWarnings() { SetMissingCharacterHandler({}); }
    QStringList Lines;
};

// A document of one page per entry of Pages, each text on a line of its own.
void RecordPages(TZelZelFile& File, const QList<QStringList>& Pages)
{
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.BeginDoc();
    for (qsizetype Page = 0; Page < Pages.size(); ++Page) {
        if (Page > 0)
            File.NewPage();
        File.SetLogFont(testing::SampleFont(QStringLiteral("Liberation Sans")));
        for (qsizetype Line = 0; Line < Pages[Page].size(); ++Line)
            File.Textout(96, int(96 + 40 * Line), Pages[Page][Line]);
    }
    File.EndDoc();
}

// Text in scripts that Liberation Sans lacks is drawn with the installed fonts that
// have it, and reaches the PDF's text layer in reading order: right-to-left lines
// read from their first letter. pdftotext gives Arabic letters in their joined forms
// and wraps right-to-left lines in embedding marks; both are undone before comparing.
TEST(PdfScripts, EveryScriptReachesTheTextLayerInOrder)
{
    const QStringList Lines = {
        QStringLiteral("Grüße aus Köln"),
        QStringLiteral("Ελληνικά γράμματα"),
        QStringLiteral("Кириллица текст"),
        QStringLiteral("שלום עולם"),
        QStringLiteral("مرحبا بالعالم"),
        QStringLiteral("东京欢迎你"),
        QStringLiteral("ひらがなカタカナ"),
        QStringLiteral("안녕하세요"),
        QStringLiteral("Violinschlüssel \U0001D11E und 𠮟"),
    };
    TZelZelFile File;
    RecordPages(File, {Lines});

    TWarnings Warnings;
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("scripts.pdf"));
    ZelConvertToPdf(File, Pdf, 1, 1);
    EXPECT_EQ(Warnings.Lines, QStringList());
    QProcess Tool;
    Tool.start(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")});
    ASSERT_TRUE(Tool.waitForFinished(30000));
    QString Text = QString::fromUtf8(Tool.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
    Text.remove(QRegularExpression(QStringLiteral("[\\x{202A}-\\x{202E}\\x{2066}-\\x{2069}]")));
    qsizetype At = 0;
    for (const QString& Line : Lines) {
        const qsizetype Found = Text.indexOf(Line, At);
        EXPECT_GE(Found, At) << Line.toStdString() << " in\n" << Text.toStdString();
        At = std::max(At, Found);
    }
}

// A document long enough to be drawn in parts on several threads: each part's fonts get
// the character outside the BMP into their text, and the join keeps it.
TEST(PdfScripts, ACharacterOutsideTheBmpReachesTheTextOfEveryPart)
{
    QList<QStringList> Pages;
    for (int Page = 1; Page <= 60; ++Page)
        Pages << QStringList{QStringLiteral("Seite %1 \U0001D11E").arg(Page)};
    TZelZelFile File;
    RecordPages(File, Pages);
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("parts.pdf"));
    ZelConvertToPdf(File, Pdf, 1, 60);
    QProcess Tool;
    Tool.start(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")});
    ASSERT_TRUE(Tool.waitForFinished(30000));
    const QString Text = QString::fromUtf8(Tool.readAllStandardOutput());
    for (const int Page : {1, 16, 31, 46, 60})
        EXPECT_TRUE(Text.contains(QStringLiteral("Seite %1 \U0001D11E").arg(Page))) << Page << "\n" << Text.toStdString();
}

// No installed font has Egyptian hieroglyphs: the first page that holds one says so,
// once, and the text around it is drawn.
TEST(PdfScripts, ACharacterNoFontHasIsReportedOnceWithItsPage)
{
    const QString Hieroglyph = QString::fromUcs4(U"\U00013000", 1);
    TZelZelFile File;
    RecordPages(File, {{QStringLiteral("Plain")}, {QStringLiteral("Before %1 after").arg(Hieroglyph)},
                       {QStringLiteral("Again %1").arg(Hieroglyph)}});
    TWarnings Warnings;
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("missing.pdf"));
    ZelConvertToPdf(File, Pdf, 1, 3);
    EXPECT_EQ(Warnings.Lines,
              QStringList{QStringLiteral("no installed font has the character U+13000 (%1) on page 2; it is left out")
                              .arg(Hieroglyph)});
    QProcess Tool;
    Tool.start(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")});
    ASSERT_TRUE(Tool.waitForFinished(30000));
    const QString Text = QString::fromUtf8(Tool.readAllStandardOutput());
    EXPECT_TRUE(Text.contains(QStringLiteral("Before")) && Text.contains(QStringLiteral("after"))) << Text.toStdString();
}

} // namespace
} // namespace kiv
