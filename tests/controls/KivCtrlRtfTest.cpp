// Labels in rich-text output: tab stops, texts by row, wrapped lines one per row, the
// print events of written rows, and a document that a reader takes back.
#include "LabelFixture.h"

#include "kiv/export/KivRtf.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/values/KivVar.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTextDocument>

#include <gtest/gtest.h>

using namespace kiv;

namespace {

class RtfLabels : public LabelFixture {
protected:
    RtfLabels() { Page->SetOutputType(otRichText); }

    /// Writes the band's labels as the band does: per row every label's tab stop, then
    /// every label's text, until all have ended. Answers the paragraphs written.
    QList<QByteArray> WriteBand()
    {
        for (TKivBandControl* Label : Band->Labels())
            Label->StartPrint();
        const auto Ended = [this] {
            return std::all_of(Band->Labels().begin(), Band->Labels().end(),
                               [](const TKivBandControl* L) { return L->EndPrint(); });
        };
        for (int Row = 0; Row < 50 && (Row == 0 || !Ended()); ++Row) {
            Rtf.ParagraphDefault();
            for (TKivBandControl* Label : Band->Labels())
                Label->PrintTab(*Page, Rtf, Row);
            for (TKivBandControl* Label : Band->Labels())
                Label->PrintRtf(*Page, Rtf, Row);
            Rtf.NewParagraph();
        }
        EXPECT_TRUE(Ended()) << "the labels never ended";
        QList<QByteArray> Paragraphs = Rtf.Stream().Bytes().replace("\\par ", "\n").split('\n');
        Paragraphs.removeLast(); // what follows the last paragraph
        return Paragraphs;
    }
    /// True when every piece occurs in `Text`, in this order.
    static bool InOrder(const QByteArray& Text, std::initializer_list<const char*> Pieces)
    {
        qsizetype At = 0;
        for (const char* Piece : Pieces) {
            At = Text.indexOf(Piece, At);
            if (At < 0)
                return false;
            At += qsizetype(qstrlen(Piece));
        }
        return true;
    }
    TKivTextLabel* Text(int Left, int Width, TKivHorizontalAlign Align, const char* Caption)
    {
        auto* Label = Add<TKivTextLabel>(Left, 0, Width, 17);
        Label->SetAlignHorizontal(Align);
        Label->SetCaption(QString::fromLatin1(Caption));
        return Label;
    }

    QTemporaryDir Dir;
    TKivRtfFile Rtf{Dir.filePath(QStringLiteral("labels.rtf"))};
};

TEST_F(RtfLabels, OneLineLabelsWriteTheirTabStopAndTextInTheirRow)
{
    Text(96, 96, laLeft, "Left");      // tab at 1 inch
    Text(96, 96, laCenter, "Mid");     // at 1.5 inch, centred
    Text(192, 96, laRight, "Right");   // at 3 inch, right aligned
    Text(0, 96, laLeft, "Second")->SetRow(1);
    TKivTextLabel* Hidden = Text(0, 96, laLeft, "Hidden");
    Hidden->SetRtfPrint(false);
    TKivTextLabel* Underlined = Text(300, 50, laLeft, "Under");
    Underlined->SetParentFont(false);
    Underlined->Font()->SetStyle({fsUnderline});

    const QList<QByteArray> Paragraphs = WriteBand();
    ASSERT_EQ(Paragraphs.size(), 2);
    EXPECT_TRUE(InOrder(Paragraphs[0], {"\\tx1440 ", "\\tqc\\tx2160 ", "\\tqr\\tx4320 ", "\\tx4500 ", "\\tab ",
                                        "Left", "\\tab ", "Mid", "\\tab ", "Right"}))
        << Paragraphs[0].constData();
    // The gap before underlined text is written without underline.
    EXPECT_TRUE(InOrder(Paragraphs[0], {"Right", "\\tab ", "\\ul", "Under"})) << Paragraphs[0].constData();
    EXPECT_FALSE(InOrder(Paragraphs[0], {"\\ul", "\\tab ", "Under"})) << Paragraphs[0].constData();
    EXPECT_FALSE(Paragraphs[0].contains("Second"));
    EXPECT_TRUE(InOrder(Paragraphs[1], {"\\tx0 ", "\\tab ", "Second"})) << Paragraphs[1].constData();
    // A label left out of rich text ends at once and writes nothing.
    EXPECT_TRUE(Hidden->EndPrint());
    EXPECT_FALSE(Rtf.Stream().Bytes().contains("Hidden"));
}

TEST_F(RtfLabels, AWrappedLabelWritesOneLinePerRowWithOnePairOfEventsEach)
{
    auto* Label = Add<TKivTextLabel>(0, 0, 200, 17);
    FixMetrics(*Label);
    Label->SetLines({"a", "x\ty", "c"});
    Label->SetWrapText(true);
    Label->SetRow(1);
    TEventCounter Events;
    Events.Attach(*Label);

    const QList<QByteArray> Paragraphs = WriteBand();
    ASSERT_EQ(Paragraphs.size(), 4);
    EXPECT_FALSE(Paragraphs[0].contains("\\tab "));
    // Left aligned: anchor 1 + margin 2 + the part's position, in twips.
    EXPECT_TRUE(InOrder(Paragraphs[1], {"\\tx45 ", "\\tab ", "a"})) << Paragraphs[1].constData();
    // A tab inside the line: its second part starts on the half-inch stop at 48 pixels.
    EXPECT_TRUE(InOrder(Paragraphs[2], {"\\tx45 ", "\\tx765 ", "\\tab ", "x", "\\tab ", "y"}))
        << Paragraphs[2].constData();
    EXPECT_TRUE(InOrder(Paragraphs[3], {"\\tx45 ", "\\tab ", "c"})) << Paragraphs[3].constData();
    EXPECT_EQ(Events.Before, 3);
    EXPECT_EQ(Events.After, 3);
}

TEST_F(RtfLabels, CheckLabelsWriteYOrNAndLabelsOnANegativeRowStillEnd)
{
    auto* Flag = new TKivExprVar(&Form);
    Flag->SetDataType(dtypeBoolean);
    Flag->SetParent(Page);
    Flag->Initialize();
    Flag->SetAsBoolean(false);
    auto* Unchecked = Add<TKivCheckLabel>(0, 0, 12, 12);
    Unchecked->SetVariable(Flag);
    Add<TKivCheckLabel>(96, 0, 12, 12); // without a variable: marked, as it draws
    Text(0, 50, laLeft, "Never")->SetRow(-1);
    auto* Wrapped = Add<TKivTextLabel>(0, 0, 50, 17);
    Wrapped->SetLines({"w"});
    Wrapped->SetWrapText(true);
    Wrapped->SetRow(-1);

    const QList<QByteArray> Paragraphs = WriteBand();
    ASSERT_EQ(Paragraphs.size(), 1);
    EXPECT_TRUE(InOrder(Paragraphs[0], {"\\tx0 ", "\\tab ", "N", "\\tx1440 ", "\\tab ", "Y"})) << Paragraphs[0].constData();
    EXPECT_FALSE(Paragraphs[0].contains("Never"));
}

TEST_F(RtfLabels, TheFinishedDocumentReadsBackWithTheLabelsTexts)
{
    Text(0, 96, laLeft, "Region");
    Text(96, 96, laRight, "1,250.00")->SetRow(0);
    auto* Note = Add<TKivTextLabel>(200, 0, 400, 17);
    Note->SetLines({u"M\u00fcller {North} \\ \u03a9"_qs});
    Note->SetWrapText(true);
    WriteBand();
    Rtf.Finish();

    QProcess Unrtf;
    Unrtf.start(QStringLiteral("unrtf"), {QStringLiteral("--html"), Dir.filePath(QStringLiteral("labels.rtf"))});
    ASSERT_TRUE(Unrtf.waitForFinished(30000)) << "unrtf did not run";
    ASSERT_EQ(Unrtf.exitCode(), 0) << Unrtf.readAllStandardError().constData();
    QTextDocument Html;
    Html.setHtml(QString::fromUtf8(Unrtf.readAllStandardOutput()));
    const QString Read = Html.toPlainText();
    for (const QString& Expected : {u"Region"_qs, u"1,250.00"_qs, u"M\u00fcller {North} \\ \u03a9"_qs})
        EXPECT_TRUE(Read.contains(Expected)) << Expected.toStdString() << "\n" << Read.toStdString();
}

} // namespace
