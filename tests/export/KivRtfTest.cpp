// The RTF writer: the document's exact bytes (header, font table, paper and margins,
// body), font groups and table entries, paragraphs, tabs, borders, frames and braces,
// the escaping of text, writing the file atomically, and a document read back by unrtf.

#include "kiv/export/KivRtf.h"

#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTextCursor>
#include <QTextDocument>
#include <gtest/gtest.h>

#include <functional>

namespace kiv {
namespace {

/// What a body holds right after the writer is made: the default font, Tahoma 8.
const QByteArray BodyStart = "\\pard\\plain \\f1\\fs16 ";

// The defaults differ from the writer's Tahoma 8, so an empty {} opens a font group of its own in
// a new document. A case names just the fields it changes.
struct FontOptions {
    QString Name = QStringLiteral("Arial");
    int Size = 10;
    TFontStyles Style = {};
    TFontPitch Pitch = fpDefault;
    TColor Color = clWindowText;
};

void SetFont(TKivRtfFile& Rtf, const FontOptions& Options)
{
    TFont Font;
    Font.SetName(Options.Name);
    Font.SetSize(Options.Size);
    Font.SetStyle(Options.Style);
    Font.SetPitch(Options.Pitch);
    Font.SetColor(Options.Color);
    Rtf.SetFont(Font);
}

QByteArray ReadFile(const QString& Path)
{
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        return "(missing)";
    return File.readAll();
}

QByteArray FontTable(const TKivRtfFile& Rtf)
{
    TMemoryStream Table;
    for (const auto& Font : Rtf.FontList())
        Font->WriteHeader(Table);
    return Table.Bytes();
}

class KivRtfFileTest : public ::testing::Test {
protected:
    QString Path(const QString& Name = QStringLiteral("report.rtf")) const { return Dir.filePath(Name); }
    /// The body written after the writer's own start.
    static QByteArray Written(const TKivRtfFile& Rtf)
    {
        const QByteArray Body = Rtf.Stream().Bytes();
        // A failed check here does not stop the test, and mid then cuts by length alone, so look
        // at this failure before the comparison that follows it.
        EXPECT_TRUE(Body.startsWith(BodyStart));
        return Body.mid(BodyStart.size());
    }

    QTemporaryDir Dir;
};

TEST_F(KivRtfFileTest, WritesTheDocumentOfABoldHello)
{
    TKivPageSetup Letter;
    Letter.SetSize(psLetter);
    Letter.SetOrientation(poPortrait);
    {
        TKivRtfFile Rtf(Path());
        Rtf.SetPageSetup(Letter);
        SetFont(Rtf, {.Style = {fsBold}});
        Rtf.TextOut(QStringLiteral("Hello"));
        Rtf.NewParagraph();
        Rtf.Finish();
    }
    // RTF counts paper in twips, 1440 to the inch, and font sizes in half points: 11 by 8.5 inches
    // give 15840 and 12240, the half-inch margins 720, and 10 points \fs20. Of the two closing
    // braces one ends the bold Arial group and the other the document.
    EXPECT_EQ(ReadFile(Path()),
              "{\\rtf1\\ansi {\\fonttbl{\\f1\\fnil\\fcharset0\\fprq0 Tahoma;}{\\f2\\fnil\\fcharset0\\fprq0 "
              "Arial;}}\\paperh15840\\paperw12240\\psz1\\margl720\\margr720\\margt720\\margb720 "
              "\\pard\\plain \\f1\\fs16 {\\f2\\fs20\\b Hello\\par }}");
}

TEST_F(KivRtfFileTest, OpensAGroupPerFontChangeAndSharesEntriesOfOneFace)
{
    // Fonts are set one after another on a new writer. Body is what that writes after the default
    // font, Table the entries it leaves, Current the number of the entry selected last.
    struct Case {
        const char* Name;
        std::vector<FontOptions> Fonts;
        QByteArray Body;
        QByteArray Table;
        int Current;
    };
    const QByteArray Tahoma = "{\\f1\\fnil\\fcharset0\\fprq0 Tahoma;}";
    const QByteArray Arial = "{\\f2\\fnil\\fcharset0\\fprq0 Arial;}";
    // A body that opens a group ends inside it, because nothing here closes the last one. A change
    // of colour alone opens a group though the colour itself is not written, and strike-out leaves
    // no control word. The pitch is part of an entry's identity, \fprq1 for fixed and \fprq2 for
    // variable, while size and style are not: an italic Tahoma opens a group but stays on entry 1.
    const Case Cases[] = {
        {"the default font again", {{.Name = QStringLiteral("Tahoma"), .Size = 8}}, "", Tahoma, 1},
        {"the same font twice", {{}, {}}, "{\\f2\\fs20 ", Tahoma + Arial, 2},
        {"only the colour differs", {{}, {.Color = clRed}}, "{\\f2\\fs20 }{\\f2\\fs20 ", Tahoma + Arial, 2},
        {"only the size differs", {{}, {.Size = 12}}, "{\\f2\\fs20 }{\\f2\\fs24 ", Tahoma + Arial, 2},
        {"back to an earlier face",
         {{}, {.Name = QStringLiteral("Courier New")}, {}},
         "{\\f2\\fs20 }{\\f3\\fs20 }{\\f2\\fs20 ",
         Tahoma + Arial + "{\\f3\\fnil\\fcharset0\\fprq0 Courier New;}",
         2},
        {"another pitch is another entry",
         {{.Pitch = fpVariable}, {.Pitch = fpFixed}},
         "{\\f2\\fs20 }{\\f3\\fs20 ",
         Tahoma + "{\\f2\\fnil\\fcharset0\\fprq2 Arial;}{\\f3\\fnil\\fcharset0\\fprq1 Arial;}",
         3},
        {"names compare exactly",
         {{}, {.Name = QStringLiteral("arial")}},
         "{\\f2\\fs20 }{\\f3\\fs20 ",
         Tahoma + Arial + "{\\f3\\fnil\\fcharset0\\fprq0 arial;}",
         3},
        {"styles but strike-out",
         {{.Style = {fsBold, fsItalic, fsUnderline, fsStrikeOut}}},
         "{\\f2\\fs20\\b\\i\\ul ",
         Tahoma + Arial,
         2},
        {"a face of the default font with a style",
         {{.Name = QStringLiteral("Tahoma"), .Size = 8, .Style = {fsItalic}}},
         "{\\f1\\fs16\\i ",
         Tahoma,
         1},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKivRtfFile Rtf(Path());
        for (const FontOptions& Font : C.Fonts)
            SetFont(Rtf, Font);
        EXPECT_EQ(Written(Rtf), C.Body);
        EXPECT_EQ(FontTable(Rtf), C.Table);
        EXPECT_EQ(Rtf.RtfFont()->Number(), C.Current);
    }
}

TEST_F(KivRtfFileTest, WritesParagraphsTabsBordersFramesAndGroups)
{
    struct Case {
        const char* Name;
        std::function<void(TKivRtfFile&)> Write;
        QByteArray Body;
        int Braces = 0;
    };
    const Case Cases[] = {
        {"a paragraph end", [](TKivRtfFile& R) { R.NewParagraph(); }, "\\par "},
        {"tab stops and a tab",
         [](TKivRtfFile& R) {
             // Positions are twips, so the stops stand at 1, 2 and 3 inches. A left stop is plain
             // \tx; the others put \tqc or \tqr before it.
             R.DefineTab(1440, taLeft);
             R.DefineTab(2880, taCenter);
             R.DefineTab(4320, taRight);
             R.Tab();
         },
         "\\tx1440 \\tqc\\tx2880 \\tqr\\tx4320 \\tab "},
        {"a default paragraph closes the font group",
         [](TKivRtfFile& R) {
             // The group must end before \pard, or the paragraph's default font would be set
             // inside the Arial group and lost at its brace.
             SetFont(R, {});
             R.ParagraphDefault();
         },
         "{\\f2\\fs20 }\\pard\\f1\\fs16 "},
        {"a page break",
         [](TKivRtfFile& R) {
             // SetPageBreak writes nothing itself; the next ParagraphDefault brings out \page.
             R.SetPageBreak(true);
             R.ParagraphDefault();
         },
         "\\pard \\page\\f1\\fs16 "},
        {"a box, ended by a paragraph of its own",
         [](TKivRtfFile& R) {
             // The border words come out with ParagraphDefault, between \pard and the font, and so
             // belong to the new paragraph. EndBorder answers a box with \pard, the default font
             // and \par.
             R.StartBorder();
             R.ParagraphDefault();
             R.EndBorder();
         },
         "\\pard\\box\\brdrs \\f1\\fs16 \\pard\\f1\\fs16 \\par "},
        {"a bottom line, ended without writing",
         [](TKivRtfFile& R) {
             R.SetBorderType(rbtBottom);
             R.StartBorder();
             R.ParagraphDefault();
             R.EndBorder();
         },
         "\\pard\\brdrb\\brdrs \\f1\\fs16 "},
        {"a page break into a box",
         [](TKivRtfFile& R) {
             R.SetPageBreak(true);
             R.StartBorder();
             R.ParagraphDefault();
         },
         "\\pard \\page\\box\\brdrs \\f1\\fs16 "},
        {"a frame of free width",
         [](TKivRtfFile& R) {
             // The arguments are x, y, width and height. A width of 0 leaves \absw out, and
             // EndFrame ends the paragraph and returns to the default one. In the next case a
             // height of -1 leaves out \absh.
             R.StartFrame(100, 200, 0, 300);
             R.EndFrame();
         },
         "\\pard\\f1\\fs16 \\posyt\\phmrg\\posx100\\posy200\\absh300\\dxfrtext180\\dfrmtxtx180\\dfrmtxty0 "
         "\\par \\pard\\f1\\fs16 "},
        {"a frame of free height",
         [](TKivRtfFile& R) { R.StartFrame(-20, 0, 500, -1); },
         "\\pard\\f1\\fs16 \\posyt\\phmrg\\posx-20\\posy0\\absw500\\dxfrtext180\\dfrmtxtx180\\dfrmtxty0 "},
        {"closing more groups than are open",
         [](TKivRtfFile& R) {
             // The second PopBrace finds nothing open and writes nothing; a stray brace here would
             // end the document's own group early.
             R.PushBrace();
             R.PopBrace();
             R.PopBrace();
         },
         "{}"},
        {"groups left open",
         [](TKivRtfFile& R) {
             // The font change closes the inner group and opens its own in its place, so the count
             // goes 1, 2, 1, 2 and two groups stay open.
             R.PushBrace();
             R.PushBrace();
             SetFont(R, {});
         },
         "{{}{\\f2\\fs20 ",
         2},
        {"ready-made RTF from a stream",
         [](TKivRtfFile& R) {
             // The source is not rewound after the writing, yet all its bytes are expected in the
             // body, with the braces unescaped.
             TMemoryStream Source;
             Source.WriteBytes("{\\b x}\\par ");
             R.TextOutStream(Source);
         },
         "{\\b x}\\par "},
        {"text is escaped, control words are not",
         [](TKivRtfFile& R) {
             R.TextOut(QStringLiteral("C:\\temp {x}"));
             R.Write("\\line ");
         },
         "C:\\\\temp \\{x\\}\\line "},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKivRtfFile Rtf(Path());
        C.Write(Rtf);
        EXPECT_EQ(Written(Rtf), C.Body);
        EXPECT_EQ(Rtf.BraceCount(), C.Braces);
    }
}

TEST_F(KivRtfFileTest, AParagraphStartsInTheDefaultFontWhateverFontOneLastHad)
{
    // Font 1 is Tahoma; a bold Tahoma shares its entry. The default paragraph must not
    // leave bold outside the groups, where the Arial group would inherit it.
    TKivRtfFile Rtf(Path());
    SetFont(Rtf, {.Name = QStringLiteral("Tahoma"), .Size = 8, .Style = {fsBold}});
    Rtf.TextOut(QStringLiteral("bold"));
    Rtf.ParagraphDefault();
    SetFont(Rtf, {});
    Rtf.TextOut(QStringLiteral("plain"));
    // The bold must be written again although entry 1 last had it: the brace after the first text
    // ended that group's formatting.
    SetFont(Rtf, {.Name = QStringLiteral("Tahoma"), .Size = 8, .Style = {fsBold}});
    EXPECT_EQ(Written(Rtf), "{\\f1\\fs16\\b bold}\\pard\\f1\\fs16 {\\f2\\fs20 plain}{\\f1\\fs16\\b ");
}

TEST_F(KivRtfFileTest, FinishClosesEveryOpenGroupAndTheDocument)
{
    TKivRtfFile Rtf(Path());
    Rtf.PushBrace();
    Rtf.PushBrace();
    Rtf.PushBrace();
    Rtf.Finish();
    // Three groups open, four braces close: the last one ends the document. Its opening brace is
    // in the header, outside this stream, and does not count in BraceCount.
    EXPECT_EQ(Written(Rtf), "{{{}}}}");
    EXPECT_EQ(Rtf.BraceCount(), 0);
    EXPECT_TRUE(ReadFile(Path()).endsWith(BodyStart + "{{{}}}}"));
}

TEST_F(KivRtfFileTest, WritesPaperMarginsAndOrientationOfThePageSetup)
{
    struct Case {
        const char* Name;
        std::function<void(TKivPageSetup&)> Setup;
        QByteArray Formatting;
    };
    const Case Cases[] = {
        {"the printer's paper with zero margins",
         [](TKivPageSetup& S) {
             S.SetLeftMargin(0);
             S.SetRightMargin(0);
             S.SetTopMargin(0);
             S.SetBottomMargin(0);
         },
         "\\margl0\\margr0\\margt0\\margb0"},
        {"letter in landscape",
         [](TKivPageSetup& S) {
             S.SetSize(psLetter);
             S.SetOrientation(poLandscape);
         },
         "\\paperh12240\\paperw15840\\psz1\\margl720\\margr720\\margt720\\margb720\\landscape"},
        {"a custom paper in millimetres",
         [](TKivPageSetup& S) {
             // Millimetres go through inches to whole twips: 210 / 25.4 * 1440 = 11905.5 gives
             // 11906, and 12.7 mm give 720. The paper number after \psz comes from the printer
             // setup, 256 here.
             S.SetUnits(unitMiliMeters);
             S.SetSize(psCustom);
             S.SetWidth(210);
             S.SetHeight(297);
             S.SetLeftMargin(10);
             S.SetRightMargin(12.7);
             S.SetTopMargin(0);
             S.SetBottomMargin(25.4);
             S.ZelPrinterSetup().SetPaperSize(256);
         },
         "\\paperw11906\\paperh16838\\psz256\\margl567\\margr720\\margt0\\margb1440"},
        {"A4 of no width in centimetres",
         [](TKivPageSetup& S) {
             // 1.27 cm are half an inch, so 720, and a negative margin keeps its sign. Top and
             // bottom are untouched and come out as 283, which is 0.5 cm: changing the units keeps
             // the number 0.5 and reads it anew. A width of 0 is written, not left out.
             S.SetUnits(unitCentiMeters);
             S.SetSize(psA4);
             S.SetWidth(0);
             S.SetLeftMargin(1.27);
             S.SetRightMargin(-1.27);
             S.ZelPrinterSetup().SetPaperSize(9);
         },
         "\\paperh16838\\paperw0\\psz9\\margl720\\margr-720\\margt283\\margb283"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKivPageSetup Setup;
        C.Setup(Setup);
        {
            TKivRtfFile Rtf(Path());
            Rtf.SetPageSetup(Setup);
            Rtf.Finish();
        }
        const QByteArray Document = ReadFile(Path());
        // The leading brace ends the font table, whose entries are left out of the comparison; the
        // paper words must follow it directly.
        const QByteArray Expected = "}" + C.Formatting + " " + BodyStart + "}";
        EXPECT_TRUE(Document.endsWith(Expected)) << Document.constData();
    }
}

TEST_F(KivRtfFileTest, TheFileChangesOnlyWhenTheDocumentIsFinished)
{
    {
        QFile Old(Path());
        ASSERT_TRUE(Old.open(QIODevice::WriteOnly));
        Old.write("old report");
    }
    {
        // This writer is destroyed without Finish; the old report must survive both while it works
        // and after it has gone.
        TKivRtfFile Rtf(Path());
        Rtf.TextOut(QStringLiteral("abandoned"));
        EXPECT_EQ(ReadFile(Path()), "old report");
    }
    EXPECT_EQ(ReadFile(Path()), "old report");
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.rtf")});

    TKivRtfFile Rtf(Path());
    Rtf.TextOut(QStringLiteral("new"));
    Rtf.Finish();
    EXPECT_TRUE(ReadFile(Path()).endsWith(BodyStart + "new}"));
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("report.rtf")});
}

TEST_F(KivRtfFileTest, ErrorsOfTheFileReachTheCaller)
{
    EXPECT_THROW(TKivRtfFile Missing(Path(QStringLiteral("missing/report.rtf"))), EFCreateError);

    const QString Folder = Path(QStringLiteral("gone"));
    ASSERT_TRUE(QDir().mkpath(Folder));
    TKivRtfFile Rtf(Folder + QStringLiteral("/report.rtf"));
    // Taking the folder away after the constructor has succeeded moves the failure into Finish.
    ASSERT_TRUE(QDir(Folder).removeRecursively());
    try {
        Rtf.Finish();
        ADD_FAILURE() << "Finish reported success";
    } catch (const EWriteError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("gone/report.rtf"))) << E.what();
    }
    EXPECT_FALSE(QFile::exists(Folder + QStringLiteral("/report.rtf")));
}

TEST_F(KivRtfFileTest, AFinishedDocumentTakesNothingMore)
{
    TKivRtfFile Rtf(Path());
    Rtf.Finish();
    const QByteArray Document = ReadFile(Path());
    // Anything behind the closing brace would lie outside the document, so each late call must
    // throw and leave the file as it was.
    EXPECT_THROW(Rtf.TextOut(QStringLiteral("late")), EInvalidOperation);
    EXPECT_THROW(Rtf.NewParagraph(), EInvalidOperation);
    EXPECT_THROW(Rtf.Finish(), EInvalidOperation);
    EXPECT_EQ(ReadFile(Path()), Document);
}

TEST_F(KivRtfFileTest, RefusesFontsOutsideItsTable)
{
    TKivRtfFile Rtf(Path());
    TKivRtfFont Stranger;
    EXPECT_THROW(Rtf.SetRtfFont(&Stranger), EInvalidOperation);
    EXPECT_THROW(Rtf.AddFont(nullptr), EInvalidOperation);
    EXPECT_EQ(Rtf.RtfFont(), Rtf.FontList().front().get());

    auto Added = std::make_unique<TKivRtfFont>();
    TKivRtfFont* Entry = Added.get();
    Rtf.AddFont(std::move(Added));
    EXPECT_EQ(Entry->Number(), 2);
    // Selecting entry 1 in between makes the last check depend on SetRtfFont, whatever AddFont may
    // have selected.
    Rtf.SetRtfFont(Rtf.FontList().front().get());
    Rtf.SetRtfFont(Entry);
    EXPECT_EQ(Rtf.RtfFont(), Entry);
}

TEST(KivRtfTextTest, EscapesSyntaxAndWritesOtherCharactersAsUnicode)
{
    const struct {
        QString Text;
        QByteArray Rtf;
    } Cases[] = {
        {QStringLiteral("plain text?"), "plain text?"},
        {QStringLiteral("\\{}"), "\\\\\\{\\}"},
        {QStringLiteral("Gr\u00fc\u00dfe \u20ac5 \u2013 \u00e9"), "Gr\\'fc\\'dfe \\'805 \\'96 \\'e9"},
        {QStringLiteral("\u03a9mega \u4e2d"), "\\u937?mega \\u20013?"},
        {QStringLiteral("\U0001F600 \uffff"), "\\u-10179?\\u-8704? \\u-1?"},
    };
    for (const auto& C : Cases)
        EXPECT_EQ(KivRtfText(C.Text), C.Rtf) << C.Text.toStdString();
}

TEST_F(KivRtfFileTest, UnrtfReadsTheTextsBack)
{
    {
        TKivRtfFile Rtf(Path());
        SetFont(Rtf, {.Name = QStringLiteral("Tahoma"), .Size = 14, .Style = {fsBold}});
        Rtf.TextOut(QStringLiteral("Sales by region"));
        for (const auto& [Region, Amount] :
             {std::pair{QStringLiteral("M\u00fcller & S\u00f6hne {North}"), QStringLiteral("1,250.00 \u20ac")},
              std::pair{QStringLiteral("C:\\temp \u03a9 South"), QStringLiteral("980.50")}}) {
            // \pard clears the tab stops, so each row must define its own after ParagraphDefault.
            Rtf.ParagraphDefault();
            Rtf.DefineTab(0, taLeft);
            Rtf.DefineTab(5760, taRight);
            SetFont(Rtf, {});
            Rtf.Tab();
            Rtf.TextOut(Region);
            SetFont(Rtf, {.Name = QStringLiteral("Courier New")});
            Rtf.Tab();
            Rtf.TextOut(Amount);
            Rtf.NewParagraph();
        }
        Rtf.SetPageBreak(true);
        Rtf.StartBorder();
        Rtf.ParagraphDefault();
        Rtf.TextOut(QStringLiteral("Total 2,230.50"));
        Rtf.EndBorder();
        Rtf.Finish();
    }
    QProcess Unrtf;
    Unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), Path()});
    // False here means that unrtf could not be started or took longer than 30 seconds; the exit
    // code counts only once it has ended.
    ASSERT_TRUE(Unrtf.waitForFinished(30000)) << "unrtf did not run";
    ASSERT_EQ(Unrtf.exitCode(), 0) << Unrtf.readAllStandardError().constData();
    QTextDocument Html;
    Html.setHtml(QString::fromUtf8(Unrtf.readAllStandardOutput()));

    // Only the heading is bold; a bold row would mean that its font group leaked into the later
    // text.
    const struct {
        QString Text;
        bool Bold;
    } Expected[] = {
        {QStringLiteral("Sales by region"), true},
        {QStringLiteral("M\u00fcller & S\u00f6hne {North}"), false},
        {QStringLiteral("1,250.00 \u20ac"), false},
        {QStringLiteral("C:\\temp \u03a9 South"), false},
        {QStringLiteral("980.50"), false},
        {QStringLiteral("Total 2,230.50"), false},
    };
    for (const auto& E : Expected) {
        SCOPED_TRACE(E.Text.toStdString());
        // find starts at the top each time, so this checks that a text is there, not the order.
        const QTextCursor Found = Html.find(E.Text);
        ASSERT_FALSE(Found.isNull()) << Html.toPlainText().toStdString();
        // charFormat answers for the character before the cursor position, here the last one of
        // the match.
        EXPECT_EQ(Found.charFormat().fontWeight() >= QFont::Bold, E.Bold);
    }
}

} // namespace
} // namespace kiv
