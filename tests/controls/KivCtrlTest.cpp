// The label base on a recording canvas: reference points and alignment flags,
// borders, background, clipping, rotation, the print decision and the band protocol;
// and the total and check labels that print through it.
#include "LabelFixture.h"

#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/values/KivVar.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

using LabelBase = LabelFixture;

// The text point is the label's edge moved inward by the margin: 10 + 5 = 15 and 20 + 5 = 25 for
// left and top, 10 + 100 - 5 = 105 and 20 + 30 - 5 = 45 for right and bottom. The anchor ignores
// the margin and lies one pixel inside the edge, at 11 and 21 or at 109 and 49.
TEST_F(LabelBase, AlignmentsPlaceTheReferencePointAndChooseTheTextAlignFlags)
{
    struct Case {
        TKivHorizontalAlign Horizontal;
        TKivVerticalAlign Vertical;
        // These are the Windows values: TA_CENTER 6, TA_BASELINE 24, TA_RIGHT 2, TA_BOTTOM 8, and
        // 0 for left and top. A laCenterVert label keeps 0 because its Y is already the top of the
        // centred box: 12 * 4 / 3 = 16, so 20 + 7 = 27.
        int X, Y, Flags; // text reference point and TA_ flags
        int XPos, YPos;  // the label's anchor in the band
    };
    // Left 10, Top 20, 100 x 30, margin 5, a 12-pixel font.
    const Case Cases[] = {
        {laLeft, laTop, 15, 25, 0, 11, 21},
        {laCenter, laMiddle, 60, 35, 24 + 6, 60, 35}, // the margin plays no part in centring
        {laRight, laBottom, 105, 45, 8 + 2, 109, 49},
        // A centred box of 4/3 of the character height, not the base line on the centre.
        {laLeft, laCenterVert, 15, 20 + (30 - 16) / 2, 0, 11, 35},
    };
    for (const Case& C : Cases) {
        auto* Label = Add<TKivTextLabel>(10, 20, 100, 30);
        Label->Font()->SetHeight(-12);
        Label->SetCaption(QStringLiteral("Hi"));
        Label->SetBorderMargin(5);
        Label->SetAlignHorizontal(C.Horizontal);
        Label->SetAlignVertical(C.Vertical);
        EXPECT_EQ(Label->XPos(), C.XPos);
        EXPECT_EQ(Label->YPos(), C.YPos);
        EXPECT_EQ(Label->AlignFlags(), C.Flags);
        Label->Print(*Page, 200);
        NewPage();
    }
    for (int I = 0; I < int(std::size(Cases)); ++I) {
        SCOPED_TRACE(I);
        const QStringList Calls = this->Calls(I + 1);
        EXPECT_TRUE(Calls.contains(QStringLiteral("SetTextAlign(%1)").arg(Cases[I].Flags)));
        // Comparing the whole list also proves that the caption was written exactly once.
        EXPECT_EQ(Texts(I + 1), QStringList{QStringLiteral("TextOut(%1, %2, \"Hi\")").arg(Cases[I].X).arg(Cases[I].Y)});
    }
}

// The single border of a 10 x 5 label covers columns 0 to 10 and rows 0 to 5. The 13 x 7 cut keeps
// two columns and one row beyond that, so an edge drawn too long shows up.
TEST_F(LabelBase, BordersFillExactlyTheirEdges)
{
    struct Case {
        TKivBorderType Border;
        // '#' is black, '+' light grey and '.' the untouched page. The small border stays within
        // the label's ten columns, but its lower edge still lies on row 5, one below the label's
        // last row.
        QStringList Art; // the 13 x 7 pixels from the label's corner
    };
    const Case Cases[] = {
        // One pixel beyond the label on the right and at the bottom, in black.
        {btSingle,
         {"###########..", "#.........#..", "#.........#..", "#.........#..", "#.........#..", "###########..",
          "............."}},
        {btUnderLine,
         {".............", ".............", ".............", ".............", ".............", "###########..",
          "............."}},
        // Inside the label's columns, in light grey.
        {btSmall,
         {"++++++++++...", "+........+...", "+........+...", "+........+...", "+........+...", "++++++++++...",
          "............."}},
        {btNone,
         {".............", ".............", ".............", ".............", ".............", ".............",
          "............."}},
    };
    for (const Case& C : Cases) {
        auto* Label = Add<TKivTextLabel>(0, 0, 10, 5);
        Label->SetBorderType(C.Border);
        Label->Print(*Page, 200);
        NewPage();
    }
    for (int I = 0; I < int(std::size(Cases)); ++I)
        EXPECT_EQ(Art(Image(20, 20, I + 1), 13, 7), Cases[I].Art) << "border " << int(Cases[I].Border);
}

TEST_F(LabelBase, BackgroundIsNothingAColourOrAShadeThatMakesTheLabelOpaque)
{
    // Only the colour is set here; the label stays transparent by default, so the red must not
    // reach the page.
    auto* Transparent = Add<TKivTextLabel>(0, 0, 20, 10);
    Transparent->SetColor(clRed);

    auto* Filled = Add<TKivTextLabel>(30, 0, 20, 10);
    Filled->SetTransparent(false);
    Filled->SetColor(clRed);

    // SetTransparent is not called on this label: setting the shade has to switch transparency off
    // by itself.
    auto* Shaded = Add<TKivTextLabel>(60, 0, 20, 10);
    Shaded->SetColor(clRed);
    Shaded->SetShade(spDark);
    EXPECT_FALSE(Shaded->Transparent());

    for (TKivBandControl* Label : Band->Labels())
        Label->Print(*Page, 200);
    const QImage Played = Image(100, 20);
    // Collects the distinct colours of one label's 20 x 10 pixels. The mask drops the alpha byte
    // so that the values compare as plain RGB; a single entry means the area is uniform.
    const auto Colours = [&Played](int Left) {
        QSet<QRgb> Seen;
        for (int Y = 0; Y < 10; ++Y)
            for (int X = Left; X < Left + 20; ++X)
                Seen.insert(Played.pixel(X, Y) & 0xFFFFFF);
        return Seen;
    };
    EXPECT_EQ(Colours(0), QSet<QRgb>{0xFFFFFF});
    EXPECT_EQ(Colours(30), QSet<QRgb>{0xFF0000});
    // A dark shade is a pattern of black and white, never the label's colour.
    EXPECT_EQ(Colours(60), (QSet<QRgb>{0x000000, 0xFFFFFF}));
    // One fill each for the filled and the shaded label. The pixels alone could not tell a
    // transparent label from one filled with white.
    EXPECT_EQ(Fills().size(), 2);
}

TEST_F(LabelBase, TextOnAFilledBackgroundGetsNoBoxOfItsOwn)
{
    // The default margin of 2 and bottom alignment put the text at 30 + 2 = 32 and 0 + 10 - 2 = 8,
    // while the clipping rectangle is the full label without the margin.
    auto* Filled = Add<TKivTextLabel>(30, 0, 20, 10);
    Filled->SetTransparent(false);
    Filled->SetCaption(QStringLiteral("F"));
    Filled->SetClipType(ctClip);
    Filled->Print(*Page, 200);
    // Clipped (4) but not opaque (2): the brush was cleared after the background.
    EXPECT_EQ(Texts(), QStringList{QStringLiteral("ExtTextOut(32, 8, 4, [30, 0, 50, 10], \"F\")")});
}

// ctDefault takes over the page's setting; ctClip and ctNoClip win over it, which is why each is
// paired with the opposite page setting.
TEST_F(LabelBase, ClippingFollowsClipTypeAndThePageSetting)
{
    struct Case {
        TKivClipTypes Clip;
        bool PageClips;
        bool Clipped;
    };
    const Case Cases[] = {
        {ctDefault, false, false}, {ctDefault, true, true}, {ctClip, false, true}, {ctNoClip, true, false}};
    for (const Case& C : Cases) {
        Page->SetClipLabels(C.PageClips);
        auto* Label = Add<TKivTextLabel>(10, 20, 30, 15);
        Label->SetCaption(QStringLiteral("A rather long caption"));
        Label->SetClipType(C.Clip);
        EXPECT_EQ(Label->ClipRect(), C.Clipped);
        Label->Print(*Page, 200);
        NewPage();
    }
    // Clipping changes the call, not the position: both forms start at 10 + 2 = 12 and 20 + 15 - 2
    // = 33, but only the clipped one carries a rectangle.
    for (int I = 0; I < int(std::size(Cases)); ++I) {
        const QString Expected = Cases[I].Clipped ? QStringLiteral("ExtTextOut(12, 33, 4, [10, 20, 40, 35], \"A rather long caption\")")
                                                  : QStringLiteral("TextOut(12, 33, \"A rather long caption\")");
        EXPECT_EQ(Texts(I + 1), QStringList{Expected}) << I;
    }
}

TEST_F(LabelBase, RotationTurnsOnlyTheFontAndLeavesPointAndClippingAlone)
{
    for (TKivRotateFont Angle : {TKivRotateFont(0), TKivRotateFont(90)}) {
        auto* Label = Add<TKivTextLabel>(10, 20, 100, 30);
        Label->SetCaption(QStringLiteral("Up"));
        Label->SetClipType(ctClip);
        Label->SetRotateFont(Angle);
        Label->Print(*Page, 200);
        NewPage();
    }
    // Both pages must hold the identical text call, so the angle can show only in the font. The
    // font height stays -11 and the angle is passed in tenths of a degree, 90 becoming 900.
    for (int PageNo : {1, 2}) {
        const QStringList Calls = this->Calls(PageNo);
        const qsizetype Text = Calls.indexOf(QStringLiteral("ExtTextOut(12, 48, 4, [10, 20, 110, 50], \"Up\")"));
        ASSERT_GT(Text, 0) << PageNo;
        // Only the selections before the text count, and the last of them is the font the text is
        // drawn with.
        const QStringList Fonts = Calls.mid(0, Text).filter(QStringLiteral("SelectObject(Font("));
        ASSERT_FALSE(Fonts.isEmpty());
        EXPECT_TRUE(Fonts.last().startsWith(PageNo == 1 ? QStringLiteral("SelectObject(Font(-11, 0, 0, ")
                                                        : QStringLiteral("SelectObject(Font(-11, 0, 900, ")))
            << Fonts.last().toStdString();
    }
    // An angle above 360 is refused before it is stored, so the label keeps its old value.
    auto* Label = Add<TKivTextLabel>(0, 0, 10, 10);
    EXPECT_THROW(Label->SetRotateFont(361), ERangeError);
    EXPECT_EQ(Label->RotateFont(), 0);
}

// The handler's result starts out false, so a handler that does not touch it suppresses the label.
// Without a handler, visibility decides.
TEST_F(LabelBase, PrintWhenVisibilityAndEventsDecide)
{
    struct Case {
        const char* What;
        TKivLabelPrintWhenEvent PrintWhen;
        bool Visible;
        bool Prints;
    };
    const Case Cases[] = {
        {"no handler", {}, true, true},
        {"handler that leaves the result alone", [](TKivLabel*, bool&) {}, true, false},
        {"handler that says yes", [](TKivLabel*, bool& Result) { Result = true; }, true, true},
        {"invisible", {}, false, false},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.What);
        auto* Label = Add<TKivTextLabel>(0, 0, 50, 15);
        Label->SetCaption(QStringLiteral("x"));
        Label->SetLabelPrintWhen(C.PrintWhen);
        Label->SetIsVisible(C.Visible);
        TEventCounter Events;
        Events.Attach(*Label);
        Label->Print(*Page, 200);
        // The before and after events belong to actual output: a suppressed label fires neither.
        EXPECT_EQ(Events.Before, C.Prints ? 1 : 0);
        EXPECT_EQ(Events.After, C.Prints ? 1 : 0);
        // A suppressed label must still report its end, or a band that waits for its labels would
        // not finish.
        EXPECT_TRUE(Label->EndPrint());
        EXPECT_EQ(Band->Labels().back(), Label);
        NewPage();
    }
    for (int I = 0; I < int(std::size(Cases)); ++I)
        EXPECT_EQ(Texts(I + 1).size(), Cases[I].Prints ? 1 : 0) << Cases[I].What;
}

TEST_F(LabelBase, AnErrorInAPrintEventReachesTheCaller)
{
    // The run the label prints in fails with it (see the engine's run tests).
    auto* Label = Add<TKivTextLabel>(0, 0, 50, 15);
    Label->SetCaption(QStringLiteral("x"));
    Label->SetLabelPrintWhen([](TKivLabel*, bool&) { throw EConvertError("print when failed"); });
    EXPECT_THROW(Label->Print(*Page, 200), EConvertError);
    // Each handler is removed before the next is set. All three throw the same type, so a leftover
    // one could satisfy the next expectation in place of the handler under test.
    Label->SetLabelPrintWhen({});
    Label->SetOnBeforePrint([](TKivLabel*) { throw EConvertError("before failed"); });
    EXPECT_THROW(Label->Print(*Page, 200), EConvertError);
    Label->SetOnBeforePrint({});
    Label->SetOnAfterPrint([](TKivLabel*) { throw EConvertError("after failed"); });
    EXPECT_THROW(Label->Print(*Page, 200), EConvertError);
}

// StartPrint makes a finished label ready again, so it has to come first for every record.
// SpendHeight only measures and may be called before printing; PrintHeight is what ends the label.
TEST_F(LabelBase, AOneLineLabelOnAStretchingBandPrintsForEveryRecord)
{
    auto* Label = Add<TKivTotalvarLabel>(5, 10, 50, 15);
    for (int Record = 0; Record < 3; ++Record) {
        Label->StartPrint();
        EXPECT_FALSE(Label->EndPrint()) << Record;
        // Heights count from the band's top: Top 10 plus height 15 gives 25.
        EXPECT_EQ(Label->SpendHeight(*Page, 100), 25);
        EXPECT_EQ(Label->PrintHeight(*Page, 100, 25), 25);
        EXPECT_TRUE(Label->EndPrint());
        // A finished label neither measures nor prints again in the same band print.
        EXPECT_EQ(Label->SpendHeight(*Page, 100), 0);
        EXPECT_EQ(Label->PrintHeight(*Page, 100, 25), 0);
    }
    // Without a total variable the total label shows what to fill in.
    EXPECT_EQ(Texts(), QStringList(3, QStringLiteral("TextOut(53, 23, \"Fill in variable.\")")));
}

TEST_F(LabelBase, ATotalLabelPrintsTheTotalOfTheBandsLevelUnlessToldOtherwise)
{
    // Two levels keep separate totals of the same variable. The band is tied to the group level,
    // which is the one a label falls back on.
    auto* DetailLevel = new TKivLevel(&Form);
    DetailLevel->SetParent(Page);
    auto* GroupLevel = new TKivLevel(&Form);
    GroupLevel->SetParent(Page);
    Band->SetUpdatelevel(GroupLevel);
    auto* Amount = new TKivExprVar(&Form);
    Amount->SetDataType(dtypeFloat);
    Amount->SetUpdateLevel(DetailLevel);
    Amount->SetParent(Page);
    auto* Total = new TKivTotalvar(&Form);
    Total->SetVariable(Amount);
    Total->SetUpdateLevel(DetailLevel);
    Total->SetParent(Page);
    Page->NumberLevels();
    Page->InitializeVars(TKivVarContainer::vpPlain, true);
    Page->InitializeVars(TKivVarContainer::vpData, true);
    // Each update adds the current amount to the totals, giving a sum of 1,234.50, a count of 2
    // and a maximum of 1,000.
    for (double Value : {1000.0, 234.5}) {
        Amount->SetAsFloat(Value);
        Page->UpdateDataLevel(DetailLevel);
    }
    // Clears the detail level's total but not the group's. From here a sum of 0.00 means the label
    // read the detail level and 1,234.50 means it read the band's.
    Total->ResetAtlevel(DetailLevel);

    struct Case {
        bool AutoLevel;
        TKivLevel* Level;
        TKivTotalType Type;
        const char* Printed;
    };
    const Case Cases[] = {
        {true, DetailLevel, ttSum, "1,234.50"}, // the band's level, whatever Level says
        {false, nullptr, ttCount, "2.00"},      // no Level: the band's level as well
        {false, DetailLevel, ttSum, "0.00"},
        {true, nullptr, ttMax, "1,000.00"},
    };
    for (const Case& C : Cases) {
        auto* Label = Add<TKivTotalvarLabel>(0, 0, 80, 15);
        Label->SetTotalVariable(Total);
        Label->SetAutoLevel(C.AutoLevel);
        Label->SetLevel(C.Level);
        Label->SetTotalType(C.Type);
        EXPECT_EQ(Label->DataNow(), QLatin1String(C.Printed));
        // The label answers for the total it prints, not for the variable which that total adds
        // up.
        EXPECT_TRUE(Label->UsesVariable(Total));
        EXPECT_FALSE(Label->UsesVariable(Amount));
    }
    Page->StopVars();
}

TEST_F(LabelBase, ACheckLabelMarksItsBoxWhileItsVariableIsTrueAndWithoutOne)
{
    auto* Flag = new TKivExprVar(&Form);
    Flag->SetDataType(dtypeBoolean);
    Flag->SetParent(Page);
    Flag->Initialize();
    struct Case {
        TKivVar* Variable;
        bool Value;
        bool Marked;
    };
    // The last case sets the flag to false as well, so its mark can come only from the missing
    // variable.
    const Case Cases[] = {{Flag, true, true}, {Flag, false, false}, {nullptr, false, true}};
    for (const Case& C : Cases) {
        auto* Label = Add<TKivCheckLabel>(0, 0, 12, 12);
        EXPECT_EQ(Label->Width(), 12);
        Label->SetVariable(C.Variable);
        Label->SetBorderType(btSingle);
        // The cases share one flag, so each label has to print before the next pass changes the
        // value.
        Flag->SetAsBoolean(C.Value);
        EXPECT_EQ(Label->Marked(), C.Marked);
        Label->Print(*Page, 200);
        NewPage();
    }
    for (int I = 0; I < int(std::size(Cases)); ++I) {
        // A 12 x 12 label with a single border covers 13 x 13 pixels, so this cut holds the whole
        // box and nothing around it.
        const QStringList Box = Art(Image(20, 20, I + 1), 13, 13);
        // The border alone fills 2 x 13 + 2 x 11 pixels; a mark adds black inside it.
        const int Black = int(Box.join(QString()).count(u'#'));
        if (Cases[I].Marked)
            EXPECT_GT(Black, 48) << I;
        else
            EXPECT_EQ(Black, 48) << I;
    }
}

} // namespace
