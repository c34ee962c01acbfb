// The rich-text label: margins, a label that does not stretch, one that stretches over
// pages and continues where it stopped, no output in rich-text runs, the form-file
// properties, and a document over three pages whose every paragraph reaches the PDF's
// text exactly once.

#include "kiv/controls/ZelRtfC.h"

#include "LabelFixture.h"

#include "kiv/engine/KivRep.h"
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/values/KivVar.h"

#include <QProcess>
#include <QTemporaryDir>

namespace kiv {
namespace {

/// Paragraphs "Paragraph N ends here." in 12-point Liberation Serif, Count of them.
QString Paragraphs(int Count)
{
    QString Rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Liberation Serif;}}\\f0\\fs24 ");
    for (int I = 1; I <= Count; ++I)
        Rtf += QStringLiteral("Paragraph %1 has {\\b some bold} words and ends here.\\par ").arg(I);
    return Rtf + QLatin1Char('}');
}

class RichTextLabelTest : public LabelFixture {
protected:
    TKivRichTextLabel* NewLabel(const QString& Document, bool Stretch, int Height = 100)
    {
        TKivExprVar* Var = NewVar(dtypeString);
        Var->SetAsString(Document);
        auto* Label = Add<TKivRichTextLabel>(10, 5, 300, Height);
        Label->SetVariable(Var);
        Label->SetStretch(Stretch);
        return Label;
    }
};

TEST_F(RichTextLabelTest, ANonStretchingLabelPrintsWhatFitsInsideItsMarginsAndEnds)
{
    TKivRichTextLabel* Label = NewLabel(Paragraphs(20), false, 100);
    Label->StartPrint();
    Label->Print(*Page, 500);
    EXPECT_TRUE(Label->EndPrint());
    const QImage Page1 = Image(400, 300);
    // Ink only inside the label's text area: 2 pixels of border margin above and
    // at the sides, 2 + 20 of border and bottom margin below (rows 5 + 2 .. 105 - 22).
    int Top = -1, Bottom = -1;
    for (int Y = 0; Y < Page1.height(); ++Y)
        for (int X = 0; X < Page1.width(); ++X)
            if (qGray(Page1.pixel(X, Y)) < 128) {
                Top = Top < 0 ? Y : Top;
                Bottom = Y;
                EXPECT_GE(X, 12);
                EXPECT_LT(X, 308);
            }
    EXPECT_GE(Top, 7);
    EXPECT_LE(Bottom, 105 - 22);
    EXPECT_GT(Bottom, 50) << "several lines were drawn";
}

TEST_F(RichTextLabelTest, AStretchingLabelGoesOnWithTheNextRangeOnTheNextPage)
{
    TKivRichTextLabel* Label = NewLabel(Paragraphs(30), true, 40);
    TEventCounter Events;
    Events.Attach(*Label);
    Label->StartPrint();
    // With room for the whole document the label asks for more than its own height.
    EXPECT_GT(Label->SpendHeight(*Page, 30000), 5 + 400);
    const int First = Label->PrintHeight(*Page, 400, 0);
    EXPECT_FALSE(Label->EndPrint());
    EXPECT_LE(First, 400);
    EXPECT_GT(First, 300) << "the first slice fills the page";
    int Slices = 1;
    while (!Label->EndPrint() && Slices < 20) {
        NewPage();
        Label->PrintHeight(*Page, 1000, 0);
        ++Slices;
    }
    EXPECT_TRUE(Label->EndPrint());
    EXPECT_GE(Slices, 2);
    EXPECT_EQ(Events.Before, 1);
    EXPECT_EQ(Events.After, 1);
}

TEST_F(RichTextLabelTest, WithoutAVariableOrInRichTextOutputNothingPrints)
{
    auto* Label = Add<TKivRichTextLabel>(0, 0, 100, 50);
    Label->SetStretch(true);
    Label->StartPrint();
    EXPECT_EQ(Label->PrintHeight(*Page, 500, 0), 0);
    EXPECT_TRUE(Label->EndPrint());
    EXPECT_EQ(Label->DisplayText(), "Fill in variable.");
    Label->SetRtfPrint(false);
    Page->SetOutputType(otRichText);
    Label->StartPrint();
    EXPECT_TRUE(Label->EndPrint());
}

TEST_F(RichTextLabelTest, PropertiesReadAndWriteInFormFiles)
{
    TKivRichTextLabel* Label = NewLabel(QStringLiteral("x"), true);
    Label->SetName(QStringLiteral("Notes"));
    Label->Variable()->SetName(QStringLiteral("NotesVar"));
    Label->SetSetDefaultFont(true);
    Label->SetBottomMargin(20);
    const QString Text = WriteComponentText(Form);
    EXPECT_NE(Text.indexOf("BottomMargin = 20"), -1) << Text.toStdString(); // always stored
    EXPECT_NE(Text.indexOf("SetDefaultFont = True"), -1) << Text.toStdString();
    EXPECT_NE(Text.indexOf("Variable = NotesVar"), -1) << Text.toStdString();
    EXPECT_NE(Text.indexOf("Stretch = True"), -1) << Text.toStdString();
}

QString RunTool(const QString& Program, const QStringList& Arguments)
{
    QProcess P;
    P.start(Program, Arguments);
    EXPECT_TRUE(P.waitForFinished(30000)) << Program.toStdString();
    EXPECT_EQ(P.exitCode(), 0);
    return QString::fromUtf8(P.readAllStandardOutput());
}

TEST_F(RichTextLabelTest, ADocumentOverThreePagesPrintsEveryParagraphOnce)
{
    constexpr int Count = 60;
    TKivRichTextLabel* Label = NewLabel(Paragraphs(Count), true, 40);
    Label->StartPrint();
    Label->PrintHeight(*Page, 700, 0);
    int Pages = 1;
    while (!Label->EndPrint() && Pages < 10) {
        NewPage();
        Label->PrintHeight(*Page, 800, 0);
        ++Pages;
    }
    ASSERT_TRUE(Label->EndPrint());
    ASSERT_GE(Pages, 3);
    Output.EndDoc();
    QTemporaryDir Dir;
    const QString Pdf = Dir.filePath(QStringLiteral("notes.pdf"));
    ZelConvertToPdf(*Output.ZelFile(), Pdf, 1, Output.ZelFile()->PageCount());
    // Lines wrap inside paragraphs: compare with white space made single blanks.
    const QString Text = RunTool(QStringLiteral("pdftotext"), {Pdf, QStringLiteral("-")}).simplified();
    for (int I = 1; I <= Count; ++I) {
        const QString Paragraph = QStringLiteral("Paragraph %1 has some bold words and ends here.").arg(I);
        EXPECT_EQ(Text.count(Paragraph), 1) << Paragraph.toStdString() << " in\n" << Text.toStdString();
    }
    // Each page holds text: the document is spread over all of them.
    for (int PageNo = 1; PageNo <= Pages; ++PageNo)
        EXPECT_FALSE(RunTool(QStringLiteral("pdftotext"), {QStringLiteral("-f"), QString::number(PageNo), QStringLiteral("-l"),
                                                           QString::number(PageNo), Pdf, QStringLiteral("-")})
                         .trimmed()
                         .isEmpty())
            << "page " << PageNo;
}

} // namespace
} // namespace kiv
