/*
 * Draws documents through the PDF device context and has outside programs (pdfinfo, pdftotext,
 * pdffonts, qpdf) read them back, so the tests need those tools and the named fonts installed. A
 * device is given either a file name, where the finished file appears after EndDoc, or an open
 * QBuffer, whose bytes then serve as one part. Parts are saved as numbered files in a temporary
 * folder and joined into a memory stream. Calls go in the order StartDoc, StartPage, drawing,
 * EndPage, EndDoc, and a page layout set while a page is open counts from the following page. The
 * joining tests also damage parts, or alter the list of characters without text, to see what the
 * joiner refuses or leaves out.
 */
#include "kiv/platform/graphics/PdfDeviceContext.h"
#include "kiv/platform/graphics/PdfFileJoin.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <algorithm>
#include <functional>

using namespace kiv;

namespace {

// The tool's output; the tool must neither fail nor complain about the file.
QString RunTool(const QString& Program, const QStringList& Arguments)
{
    // The checks are EXPECT and not ASSERT because an ASSERT returns without a value, which a
    // function returning a QString cannot do. After a failure the caller therefore still gets
    // whatever the tool printed, possibly nothing, and its own checks go on to run on that.
    QProcess P;
    P.start(Program, Arguments);
    EXPECT_TRUE(P.waitForFinished(30000)) << Program.toStdString();
    EXPECT_EQ(P.exitCode(), 0) << Program.toStdString();
    // Output on the error channel fails the test even when the exit code is 0, so a tool that
    // repairs or merely warns about a damaged file is noticed too.
    EXPECT_EQ(P.readAllStandardError(), QByteArray()) << Program.toStdString();
    return QString::fromUtf8(P.readAllStandardOutput());
}

// Draws one line at a fixed place, (300, 300), with a font that lives only for this call. Height
// is in device pixels under the default mapping: 83 at 600 pixels per inch is 83 * 72 / 600, or
// about 10 points.
void DrawText(TDeviceContext& DC, int Height, const QString& Text)
{
    LOGFONTW Font;
    // A negative height asks for the character height; a positive one would ask for the height of
    // the whole cell, internal leading included, and give smaller letters.
    Font.lfHeight = -Height;
    SetFaceName(Font, "Liberation Sans");
    const HFONT F = CreateFontIndirect(Font);
    DC.SelectObject(F);
    DC.TextOut(300, 300, Text);
    // The stock font goes back in before the deletion, so the device is not left with a deleted
    // font selected.
    DC.SelectObject(GetStockObject(SYSTEM_FONT));
    DeleteObject(F);
}

// Describes one page for WritePart: its sheet and the lines to draw on it.
struct TPartPage {
    QPageSize::PageSizeId Size;
    QPageLayout::Orientation Orientation;
    QStringList Faces;   // one line of text in each
    // Stands before the face name in each line, so a page with Text "Beta1" and the face
    // "Liberation Serif" reads "Beta1 Liberation Serif". The joining test looks for exactly these
    // strings.
    QString Text;
};

// A document of its own per part, as a worker thread writes it.
QByteArray WritePart(const QString& Title, const std::vector<TPartPage>& Pages)
{
    // The array, the buffer and the device are declared in this order so that they go away in
    // reverse: the device before the buffer it writes to, and the buffer before the array it
    // fills.
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    TPdfDeviceContext DC(Buffer, 300);
    EXPECT_TRUE(DC.StartDoc(Title));
    for (const TPartPage& Page : Pages) {
        // Set before StartPage, because a layout given during a page would apply only to the next
        // one. Setting it for each page also keeps a page from inheriting the sheet of the one
        // before.
        DC.SetPageLayout(QPageSize(Page.Size), Page.Orientation);
        DC.StartPage();
        int Y = 300;
        for (const QString& Face : Page.Faces) {
            LOGFONTW Font;
            Font.lfHeight = -60;
            SetFaceName(Font, Face);
            const HFONT F = CreateFontIndirect(Font);
            DC.SelectObject(F);
            DC.TextOut(300, Y, Page.Text + QLatin1Char(' ') + Face);
            DC.SelectObject(GetStockObject(SYSTEM_FONT));
            DeleteObject(F);
            // At 300 pixels per inch, 200 pixels are two thirds of an inch, well over the font
            // height of 60, so the lines do not overlap and the text tool reads them as separate
            // lines.
            Y += 200;
        }
        DC.Rectangle(100, 100, 900, 200);
        DC.EndPage();
    }
    EXPECT_TRUE(DC.EndDoc());
    return Bytes;
}

} // namespace

// Writes A4 portrait, A4 landscape and Letter portrait into one file, checking the reported
// capabilities while drawing and the finished file afterwards.
TEST(PdfDeviceContext, WritesPagesOfMixedSizesWithSelectableText)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("mixed.pdf");
    TPdfDeviceContext DC(Name);
    EXPECT_EQ(DC.GetDeviceCaps(TECHNOLOGY), DT_RASPRINTER);
    EXPECT_EQ(DC.GetDeviceCaps(LOGPIXELSX), 600);
    // A4 is 210 x 297 mm: 210 / 25.4 * 600 = 4960.6 and 297 / 25.4 * 600 = 7015.7, both rounded to
    // the nearest pixel. The device was given neither a layout nor a resolution, so these are its
    // defaults.
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 4961);   // A4 at 600 pixels per inch
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALHEIGHT), 7016);
    ASSERT_TRUE(DC.StartDoc("Mixed sheets"));
    // Starting the document must not yet put anything under the final name. The file is expected
    // there only after EndDoc, which is when the tools read it.
    EXPECT_FALSE(QFile::exists(Name));

    ASSERT_TRUE(DC.StartPage());
    DrawText(DC, 83, "First portrait page");
    DC.Rectangle(100, 100, 1000, 1000);
    // Called on purpose while the first page is still open: that page has to keep its portrait
    // size, and the landscape sheet has to wait for the next StartPage.
    DC.SetPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape);
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 4961);   // the sheet changes with the next page
    ASSERT_TRUE(DC.EndPage());

    ASSERT_TRUE(DC.StartPage());
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 7016);
    // The printable size equals the physical size, so the device reports no unprintable margin,
    // and turning the sheet swaps both pairs.
    EXPECT_EQ(DC.GetDeviceCaps(HORZRES), 7016);
    EXPECT_EQ(DC.GetDeviceCaps(VERTRES), 4961);
    DrawText(DC, 83, "Second landscape page");
    DC.EndPage();

    DC.SetPageLayout(QPageSize(QPageSize::Letter), QPageLayout::Portrait);
    // No page is open here, so the new sheet shows at once, unlike the change made during the
    // first page. Letter is 8.5 inches wide: 8.5 * 600 = 5100.
    EXPECT_EQ(DC.GetDeviceCaps(PHYSICALWIDTH), 5100);
    DC.StartPage();
    DrawText(DC, 50, "Third letter page");
    DC.EndPage();
    ASSERT_TRUE(DC.EndDoc());
    EXPECT_EQ(DC.PageCount(), 3);

    const QString Info = RunTool("pdfinfo", {"-f", "1", "-l", "3", Name});
    EXPECT_TRUE(Info.contains(QRegularExpression("Pages:\\s+3\\b"))) << Info.toStdString();
    // In points A4 is 210 / 25.4 * 72 = 595.28 by 841.89. The pattern takes 841 or 842 with or
    // without decimals, so a size rounded to whole points passes as well.
    EXPECT_TRUE(Info.contains(QRegularExpression("Page\\s+1 size:\\s+595(\\.\\d+)? x 84[12](\\.\\d+)? pts \\(A4\\)"))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression("Page\\s+2 size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))) << Info.toStdString();
    // Letter comes out in whole points, 8.5 * 72 = 612 and 11 * 72 = 792, so no decimals are
    // allowed for.
    EXPECT_TRUE(Info.contains(QRegularExpression("Page\\s+3 size:\\s+612 x 792 pts"))) << Info.toStdString();
    EXPECT_TRUE(Info.contains(QRegularExpression("Title:\\s+Mixed sheets"))) << Info.toStdString();

    const QString Text = RunTool("pdftotext", {Name, "-"});
    const qsizetype First = Text.indexOf("First portrait page");
    const qsizetype Second = Text.indexOf("Second landscape page");
    const qsizetype Third = Text.indexOf("Third letter page");
    // A missing text gives index -1, which fails here or in the comparisons below; those also
    // require the pages to come out in the order they were drawn.
    EXPECT_GE(First, 0) << Text.toStdString();
    EXPECT_GT(Second, First);
    EXPECT_GT(Third, Second);
}

// Leaves a document unfinished in three ways: by AbortDoc, by destroying the device with a page
// open, and by ending a document without pages. Each device has a scope of its own so that its
// destructor has run before the folder is looked at.
TEST(PdfDeviceContext, LeavesNoFileUnlessTheDocumentEnds)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath("aborted.pdf");
    {
        TPdfDeviceContext DC(Name);
        DC.StartDoc("x");
        DC.StartPage();
        EXPECT_TRUE(DC.AbortDoc());
    }
    {
        TPdfDeviceContext DC(Name);
        DC.StartDoc("x");
        DC.StartPage();
    }
    {
        TPdfDeviceContext DC(Name);
        DC.StartDoc("x");
        EXPECT_FALSE(DC.EndDoc());   // no page: no PDF
    }
    // Lists the folder instead of asking for the one name, so an intermediate file left behind
    // under another visible name fails the test too.
    EXPECT_TRUE(QDir(Dir.path()).entryList(QDir::Files).isEmpty());
}

// A resolution of 10 is refused by the constructor, but a folder that does not exist only shows
// when StartDoc tries to create the file. With no document started, StartPage then answers false
// and does not throw.
TEST(PdfDeviceContext, ReportsWhatCannotBeDone)
{
    EXPECT_THROW(TPdfDeviceContext("x.pdf", 10), ERangeError);
    TPdfDeviceContext DC("/nonexistent-folder/x.pdf");
    EXPECT_THROW(DC.StartDoc("x"), EFCreateError);
    EXPECT_FALSE(DC.StartPage());
}

namespace {

// The parts as files of Dir, to join them.
QStringList PartFiles(const QTemporaryDir& Dir, const std::vector<QByteArray>& Parts)
{
    // Names the files by position: part0.pdf, part1.pdf and so on. A second call with the same
    // folder overwrites the earlier files, so the returned list is good only until the next call.
    QStringList Files;
    for (const QByteArray& Part : Parts) {
        Files << Dir.filePath(QStringLiteral("part%1.pdf").arg(Files.size()));
        // The file object ends with each round of the loop, which closes and flushes it before
        // anyone reads the part.
        QFile File(Files.back());
        EXPECT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Part);
    }
    return Files;
}

// Joins the parts in the order given. An exception from JoinPdfFiles passes through to the caller,
// which the test of refused input relies on.
QByteArray JoinParts(const QTemporaryDir& Dir, const std::vector<QByteArray>& Parts)
{
    TMemoryStream Joined;
    JoinPdfFiles(PartFiles(Dir, Parts), Joined);
    return Joined.Bytes();
}

} // namespace

// Joins parts of two, one and two pages into five, and checks sizes, title, text and fonts. Sans
// is used in all three parts, so objects or font names that clash between parts would show.
TEST(PdfJoin, JoinsPartsIntoOneDocumentWithEveryPageAndFont)
{
    const QString Sans = QStringLiteral("Liberation Sans");
    const QString Serif = QStringLiteral("Liberation Serif");
    const std::vector<QByteArray> Parts{
        WritePart(QStringLiteral("Joined"), {{QPageSize::A4, QPageLayout::Portrait, {Sans}, QStringLiteral("Alpha1")},
                                             {QPageSize::A4, QPageLayout::Portrait, {Sans}, QStringLiteral("Alpha2")}}),
        WritePart(QStringLiteral("Second"), {{QPageSize::A4, QPageLayout::Landscape, {Serif, Sans}, QStringLiteral("Beta1")}}),
        // Built like the first, so its objects have the same numbers before joining.
        WritePart(QStringLiteral("Third"), {{QPageSize::Letter, QPageLayout::Portrait, {Sans}, QStringLiteral("Gamma1")},
                                            {QPageSize::Letter, QPageLayout::Landscape, {Sans}, QStringLiteral("Gamma2")}}),
    };
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("joined.pdf"));
    const QByteArray Joined = JoinParts(Dir, Parts);
    {
        QFile File(Name);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write(Joined);
    }

    const QString Info = RunTool(QStringLiteral("pdfinfo"), {QStringLiteral("-f"), QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("5"), Name});
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Pages:\\s+5\\b")))) << Info.toStdString();
    // The line break directly after the name makes sure that the title is the first part's alone,
    // with nothing of "Second" or "Third" added to it.
    EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Title:\\s+Joined\\n"))));
    // One pattern per page in joined order. The patterns are not anchored at their end, so
    // "84[12]" also matches a height printed with decimals, such as 841.89.
    const char* Sizes[] = {"595(\\.\\d+)? x 84[12]", "595(\\.\\d+)? x 84[12]", "84[12](\\.\\d+)? x 595", "612 x 792", "792 x 612"};
    for (int Page = 1; Page <= 5; ++Page)
        EXPECT_TRUE(Info.contains(QRegularExpression(QStringLiteral("Page\\s+%1 size:\\s+%2").arg(Page).arg(QLatin1String(Sizes[Page - 1])))))
            << "page " << Page << "\n" << Info.toStdString();

    // Each page shows its own part's text.
    const QStringList Texts{QStringLiteral("Alpha1 ") + Sans, QStringLiteral("Alpha2 ") + Sans,
                            QStringLiteral("Beta1 ") + Serif, QStringLiteral("Gamma1 ") + Sans, QStringLiteral("Gamma2 ") + Sans};
    // Extracts a single page at a time, with -f and -l both set to it. Searching the text of the
    // whole file would not notice pages that had exchanged their contents.
    for (int Page = 1; Page <= 5; ++Page) {
        const QString Text = RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(Page), QStringLiteral("-l"),
                                                                  QString::number(Page), Name, QStringLiteral("-")});
        EXPECT_TRUE(Text.contains(Texts[Page - 1])) << "page " << Page << ": " << Text.toStdString();
    }
    // Page 3 is the only one drawn in two faces; its second line shows that both fonts of that
    // part still work after joining.
    EXPECT_TRUE(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QStringLiteral("3"), QStringLiteral("-l"), QStringLiteral("3"), Name,
                                                      QStringLiteral("-")})
                    .contains(QStringLiteral("Beta1 ") + Sans));

    // Every part's fonts are embedded as objects of their own, each subset under a
    // name of its own.
    const QStringList Fonts = RunTool(QStringLiteral("pdffonts"), {Name}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
    // The tool prints two heading lines, dropped above by mid(2). What remains is one Sans from
    // the first part, Serif and Sans from the second, and one Sans from the third: 1 + 2 + 1 = 4,
    // so the same face is not merged across parts.
    ASSERT_EQ(Fonts.size(), 4) << Fonts.join(QLatin1Char('\n')).toStdString();
    QSet<QString> Objects;
    // Reads a line from the encoding column on: embedded has to be "yes", the next two columns may
    // be any word, and the object number is captured. The generation number at the end of the line
    // has to be 0.
    const QRegularExpression Embedded(QStringLiteral("Identity-H\\s+yes\\s+\\w+\\s+\\w+\\s+(\\d+)\\s+0$"));
    for (const QString& Line : Fonts) {
        const QRegularExpressionMatch Match = Embedded.match(Line);
        EXPECT_TRUE(Match.hasMatch()) << Line.toStdString();
        Objects.insert(Match.captured(1));
    }
    // A set drops duplicates, so four entries mean four different font objects. Two parts whose
    // objects kept the same numbers would give fewer.
    EXPECT_EQ(Objects.size(), 4);
    QSet<QString> Subsets;
    // Searches the raw bytes of the PDF, so it finds only font descriptors stored uncompressed.
    // Latin-1 turns each byte into one character, and binary stretches do no harm.
    for (const QRegularExpressionMatch& Match : QRegularExpression(QStringLiteral("/FontName (/\\S+)")).globalMatch(QString::fromLatin1(Joined)))
        Subsets.insert(Match.captured(1));
    EXPECT_EQ(Subsets.size(), 4) << QStringList(Subsets.begin(), Subsets.end()).join(QLatin1Char(' ')).toStdString();
}

// Derives damaged files from one good part and expects an EReadError for each of them, as well as
// for an empty list and a missing file.
TEST(PdfJoin, RefusesWhatItCannotRead)
{
    const QByteArray Good = WritePart(QStringLiteral("x"), {{QPageSize::A4, QPageLayout::Portrait, {QStringLiteral("Liberation Sans")}, QStringLiteral("x")}});
    // Keeps the file up to its last "startxref" and then points to byte 5, which lies in the
    // "%PDF-" header line and not at a cross-reference table.
    QByteArray WrongOffset = Good;
    const qsizetype Start = WrongOffset.lastIndexOf("startxref");
    WrongOffset = WrongOffset.left(Start) + "startxref\n5\n%%EOF\n";
    // Entries of objects in use end in "n" and those of free ones in "f"; "q" is neither, so the
    // table is found but its entries cannot be read.
    QByteArray BrokenTable = Good;
    BrokenTable.replace(" 00000 n", " 00000 q");
    const QByteArray Cases[] = {QByteArray(), QByteArray("not a PDF"), Good.left(Good.size() / 2), WrongOffset, BrokenTable};
    QTemporaryDir Dir;
    // The good part comes first in each pair, so the joiner has to notice the damage in a later
    // part too. PartFiles writes the pair anew on every round.
    for (const QByteArray& Bad : Cases)
        EXPECT_THROW(JoinParts(Dir, {Good, Bad}), EReadError) << Bad.left(40).toStdString();
    // The temporary stream lives until the end of the full expression, so the reference passed to
    // the joiner stays valid throughout the call.
    EXPECT_THROW(JoinPdfFiles({}, *std::make_unique<TMemoryStream>()), EReadError);
    EXPECT_THROW(JoinPdfFiles({Dir.filePath(QStringLiteral("missing.pdf"))}, *std::make_unique<TMemoryStream>()),
                 EReadError);
}

// Qt's writer gives no text to the glyphs of characters outside the BMP; the device's
// gaps complete it, and a font whose glyphs do not agree with the gaps is left alone
// rather than given wrong text.
TEST(PdfJoin, CompletesTheTextOfCharactersOutsideTheBmpWhereTheGlyphsAgree)
{
    // Both characters lie above U+FFFF, so each takes two UTF-16 units in the QString although it
    // is a single character.
    const QString Clef = QString::fromUcs4(U"\U0001D11E", 1);           // from Symbola
    const QString Ideograph = QString::fromUcs4(U"\U00020B9F", 1);      // from Noto Sans CJK
    QByteArray Bytes;
    QBuffer Buffer(&Bytes);
    Buffer.open(QIODevice::WriteOnly);
    TPdfDeviceContext DC(Buffer, 300);
    ASSERT_TRUE(DC.StartDoc(QStringLiteral("gaps")));
    DC.StartPage();
    DrawText(DC, 60, QStringLiteral("Clef %1 and %2 end").arg(Clef, Ideograph));
    DC.EndPage();
    ASSERT_TRUE(DC.EndDoc());
    // Read after EndDoc, when the document is complete. This copy stays as it is, and each case
    // alters a copy of its own.
    const TPdfUnicodeGaps Gaps = DC.UnicodeGaps();
    // Finds the entry of Symbola in a case's copy. If there is none, the check fails and an empty
    // entry is added, so that the lambda has something to return a reference to.
    const auto Symbola = [](TPdfUnicodeGaps& G) -> TPdfUnicodeGaps::TFont& {
        const auto It = std::find_if(G.Fonts.begin(), G.Fonts.end(),
                                     [](const auto& Font) { return Font.PostScriptName == "Symbola"; });
        EXPECT_NE(It, G.Fonts.end());
        return It != G.Fonts.end() ? *It : G.Fonts.emplace_back();
    };
    // The last two fields say whether the clef and the ideograph must be found in the text
    // extracted from the joined file.
    struct TCase {
        const char* Name;
        std::function<void(TPdfUnicodeGaps&)> Change;
        bool Clef;
        bool Ideograph;
    };
    // Changing Symbola's entry, by a further glyph or by a width 5 greater, must cost the clef and
    // leave the ideograph, which shows that fonts are judged one by one. Without gaps both are
    // missing, so the text in the first case does come from the gaps.
    const TCase Cases[] = {
        {"as drawn", [](TPdfUnicodeGaps&) {}, true, true},
        {"a glyph more in Symbola", [&](TPdfUnicodeGaps& G) { Symbola(G).Unmapped.push_back({500, U'x'}); }, false, true},
        {"another width in Symbola", [&](TPdfUnicodeGaps& G) { Symbola(G).Unmapped.front().Width += 5; }, false, true},
        {"no gaps", [](TPdfUnicodeGaps& G) { G.Fonts.clear(); }, false, false},
    };
    QTemporaryDir Dir;
    const QStringList Part = PartFiles(Dir, {Bytes});
    for (const TCase& Case : Cases) {
        TPdfUnicodeGaps Changed = Gaps;
        Case.Change(Changed);
        TMemoryStream Completed;
        // The third argument is a list of gaps to go with the list of files: one file here, so one
        // entry.
        JoinPdfFiles(Part, Completed, {Changed});
        const QString Name = Dir.filePath(QStringLiteral("completed.pdf"));
        QFile File(Name);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Completed.Bytes());
        // Closed now and not at the end of the round, so that the bytes have left QFile's buffer
        // before another process opens the file.
        File.close();
        const QString Text = RunTool(QStringLiteral("pdftotext"), {Name, QStringLiteral("-")});
        // Ordinary characters must stay readable in each case, including those where the
        // completion is refused.
        EXPECT_TRUE(Text.contains(QStringLiteral("Clef"))) << Case.Name << ": " << Text.toStdString();
        EXPECT_EQ(Text.contains(Clef), Case.Clef) << Case.Name << ": " << Text.toStdString();
        EXPECT_EQ(Text.contains(Ideograph), Case.Ideograph) << Case.Name << ": " << Text.toStdString();
        // The output is not needed: RunTool itself fails the test if qpdf ends with an error code
        // or complains.
        RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Name});
    }
}

// The writer numbers a font's glyphs in the order of their first use, over all sizes
// of the font; texts that bring the glyphs outside the BMP in another order, in two
// sizes, each read back with their own characters in their own order.
TEST(PdfDeviceContext, WritesCharactersOutsideTheBmpIntoTheTextLayerInTheirOrder)
{
    const QString G = QString::fromUcs4(U"\U0001D11E", 1); // G clef
    const QString F = QString::fromUcs4(U"\U0001D122", 1); // F clef
    const QString C = QString::fromUcs4(U"\U0001D121", 1); // C clef
    // Over the three lines the clefs are first used in the order F, G, C, while the second line
    // shows them as G, C, F. Numbering them by code point or anew for each line would therefore
    // give wrong characters somewhere.
    const struct {
        int Height;
        QString Text;
    } Lines[] = {{60, QStringLiteral("First %1 then %2").arg(F, G)},
                 {30, QStringLiteral("Second %1 %2 %3").arg(G, C, F)},
                 {90, QStringLiteral("Third %1").arg(C)}};
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("clefs.pdf"));
    TPdfDeviceContext DC(Name);
    ASSERT_TRUE(DC.StartDoc(QStringLiteral("clefs")));
    DC.StartPage();
    int Y = 300;
    for (const auto& Line : Lines) {
        LOGFONTW Font;
        Font.lfHeight = -Line.Height;
        SetFaceName(Font, "Liberation Sans");
        const HFONT H = CreateFontIndirect(Font);
        DC.SelectObject(H);
        DC.TextOut(300, Y, Line.Text);
        DC.SelectObject(GetStockObject(SYSTEM_FONT));
        DeleteObject(H);
        Y += 300;
    }
    DC.EndPage();
    ASSERT_TRUE(DC.EndDoc());
    RunTool(QStringLiteral("qpdf"), {QStringLiteral("--check"), Name});
    const QString Text = RunTool(QStringLiteral("pdftotext"), {Name, QStringLiteral("-")});
    for (const auto& Line : Lines)
        EXPECT_TRUE(Text.contains(Line.Text)) << Line.Text.toStdString() << " in\n" << Text.toStdString();
    // The folder must hold the PDF and no other visible file, so anything the device needed while
    // writing has to be gone after EndDoc.
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("clefs.pdf")});
}
