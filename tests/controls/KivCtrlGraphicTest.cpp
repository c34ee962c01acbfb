// Lines, shapes, barcodes, vertical dividers and custom labels on a recording canvas,
// played back onto the logging device and onto pixels.
#include "LabelFixture.h"

#include "kiv/controls/KivCtrlGraphic.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Color.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/values/KivVar.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

using GraphicLabel = LabelFixture;

// Each case prints on its own page, whose drawing calls are compared afterwards. Along the line, a
// fill runs one pixel past the label, to x 111 or y 61. Across it, the fill stays inside: at the
// bottom with pen 3 it is 60 - 3 = 57 up to 60, at the right with pen 4 it is 110 - 4 = 106 up to
// 110. A centred line starts at the middle itself, 10 + 100 / 2 = 60, and grows from there.
TEST_F(GraphicLabel, LinesFillTheirPenWidthOrStrokeTheDiagonal)
{
    struct Case {
        const char* What;
        TKivLineType Type;
        TKivVerticalAlign Vertical;
        TKivHorizontalAlign Horizontal;
        int PenWidth;
        QStringList Expected;
    };
    // The label: (10, 20) 100 x 40, so its rectangle is [10, 20, 110, 60].
    const Case Cases[] = {
        {"horizontal at the bottom: the last three rows", ltHorizontal, laBottom, laLeft, 3,
         {"FillRect([10, 57, 111, 60], Brush(0, #FF0000, 0))"}},
        {"horizontal at the top", ltHorizontal, laTop, laLeft, 2,
         {"FillRect([10, 20, 111, 22], Brush(0, #FF0000, 0))"}},
        {"horizontal in the middle", ltHorizontal, laMiddle, laLeft, 1,
         {"FillRect([10, 40, 111, 41], Brush(0, #FF0000, 0))"}},
        {"vertical at the right", ltVertical, laBottom, laRight, 4,
         {"FillRect([106, 20, 110, 61], Brush(0, #FF0000, 0))"}},
        {"vertical centred", ltVertical, laBottom, laCenter, 2, {"FillRect([60, 20, 62, 61], Brush(0, #FF0000, 0))"}},
        {"vertical with pen width 0 draws nothing", ltVertical, laBottom, laLeft, 0, {}},
        {"horizontal with pen width 0 draws nothing", ltHorizontal, laBottom, laLeft, 0, {}},
        {"diagonal from the top left", ltDiagonalLeft, laBottom, laLeft, 0, {"MoveToEx(10, 20)", "LineTo(110, 60)"}},
        {"diagonal from the top right", ltDiagonalRight, laBottom, laLeft, 3, {"MoveToEx(110, 20)", "LineTo(10, 60)"}},
    };
    for (const Case& C : Cases) {
        auto* Line = Add<TKivLine>(10, 20, 100, 40);
        Line->SetLineType(C.Type);
        Line->SetAlignVertical(C.Vertical);
        Line->SetAlignHorizontal(C.Horizontal);
        Line->Pen()->SetWidth(C.PenWidth);
        // The log writes colours with blue first, so clBlue appears as #FF0000.
        Line->Pen()->SetColor(clBlue);
        Line->Pen()->SetStyle(psDash); // no style for filled lines
        Line->Print(*Page, 500);
        NewPage();
    }
    for (int I = 0; I < int(std::size(Cases)); ++I) {
        SCOPED_TRACE(Cases[I].What);
        EXPECT_EQ(Calls(I + 1).filter(QRegularExpression(QStringLiteral("^(FillRect|MoveToEx|LineTo)\\("))),
                  Cases[I].Expected);
    }
    // The diagonal with width 0 is a one-pixel stroke; the wide one keeps its pen.
    EXPECT_TRUE(Calls(8).contains(QStringLiteral("SelectObject(Pen(1, 0, #FF0000))")));
    EXPECT_TRUE(Calls(9).contains(QStringLiteral("SelectObject(Pen(1, 3, #FF0000))")));
}

TEST_F(GraphicLabel, AHorizontalLineCoversExactlyItsRowsInPixels)
{
    // No type or alignment is set, so this also shows the defaults: horizontal, at the bottom. The
    // label ends at 1 + 6 = 7, which puts the two rows at 5 and 6. Across, the line covers columns
    // 2 to 10, nine pixels for a width of 8.
    auto* Line = Add<TKivLine>(2, 1, 8, 6);
    Line->Pen()->SetWidth(2);
    Line->Pen()->SetColor(clBlack);
    Line->Print(*Page, 100);
    EXPECT_EQ(Art(Image(12, 8), 12, 8), (QStringList{
                                            "............",
                                            "............",
                                            "............",
                                            "............",
                                            "............",
                                            "..#########.",
                                            "..#########.",
                                            "............",
                                        }));
}

TEST_F(GraphicLabel, ShapesCentreSquaresAndInsetAllButTheRectangle)
{
    // Circles and squares take the shorter side, 40, and are centred: (100 - 40) / 2 = 30. The
    // inset is half the pen width, rounded down: 5 gives 2, so the square runs from 30 + 2 to 70 -
    // 2, while 1 gives 0. Corners are rounded by a quarter of the shorter side left after the
    // inset: 38 / 4 gives 9, 40 / 4 gives 10.
    struct Case {
        TKivShapeType Type;
        int PenWidth;
        QString Expected;
    };
    // The label: (0, 0) 100 x 40.
    const Case Cases[] = {
        {sstCircle, 1, "Ellipse(30, 0, 70, 40)"}, // 40 x 40, 30 pixels in
        {sstEllipse, 1, "Ellipse(0, 0, 100, 40)"},
        {sstRectangle, 5, "Rectangle(0, 0, 100, 40)"}, // on the outline, not inset
        {sstSquare, 5, "Rectangle(32, 2, 68, 38)"},    // inset by half the pen
        {sstRoundRect, 3, "RoundRect(1, 1, 99, 39, 9, 9)"},
        {sstRoundSquare, 1, "RoundRect(30, 0, 70, 40, 10, 10)"},
    };
    for (const Case& C : Cases) {
        auto* Shape = Add<TKivShape>(0, 0, 100, 40);
        Shape->SetShapeType(C.Type);
        Shape->Pen()->SetWidth(C.PenWidth);
        Shape->Print(*Page, 500);
        NewPage();
    }
    for (int I = 0; I < int(std::size(Cases)); ++I) {
        SCOPED_TRACE(I);
        EXPECT_EQ(Calls(I + 1).filter(QRegularExpression(QStringLiteral("^(Rectangle|Ellipse|RoundRect)\\("))),
                  QStringList{Cases[I].Expected});
    }
}

TEST_F(GraphicLabel, AShapeIsFilledWithItsBrushInsideItsPen)
{
    // With no shape type set, a rectangle is drawn. Unlike a line, it does not reach past its
    // bounds: it covers columns 1 to 8 and rows 1 to 6, with the pen on the outermost pixels and
    // the brush within.
    auto* Shape = Add<TKivShape>(1, 1, 8, 6);
    Shape->Pen()->SetWidth(1);
    Shape->Pen()->SetColor(clBlack);
    Shape->Brush()->SetColor(clSilver);
    Shape->Brush()->SetStyle(bsSolid);
    Shape->Print(*Page, 100);
    EXPECT_EQ(Art(Image(10, 8), 10, 8), (QStringList{
                                            "..........",
                                            ".########.",
                                            ".#++++++#.",
                                            ".#++++++#.",
                                            ".#++++++#.",
                                            ".#++++++#.",
                                            ".########.",
                                            "..........",
                                        }));
}

TEST_F(GraphicLabel, BarcodeLabelsPlaceTheirCodeByAlignmentInsideTheMargin)
{
    TKivExprVar* Number = NewVar(dtypeString);
    Number->SetAsString(QStringLiteral("1234"));
    // The first and last bar fix where the symbol starts and ends and how far its bars reach, so
    // those between are not compared. The margins leave 60 - 4 = 56 for the bars and, when the
    // code runs downwards, 200 - 4 = 196. Centred, Code 39 starts (200 - 96) / 2 = 52 in. Its last
    // pixel is a gap, so its last bar is at offset 94 of 96; 2 of 5 ends in a bar, at offset 44 of
    // 45.
    struct Case {
        TKivBarCodeType Type;
        TKivDirection Direction;
        TKivHorizontalAlign Horizontal;
        TKivVerticalAlign Vertical;
        TRect FirstBar, LastBar;
    };
    // The label: (10, 20) 200 x 60, margin 2; 2 of 5 of 1234 is 3 + 6 + 4 x 9 = 45
    // pixels long, Code 39 of it 6 x 16 = 96.
    const Case Cases[] = {
        {bct2of5, bdHorizontal, laRight, laBottom, Bounds(10 + 200 - 2 - 45, 22, 1, 56),
         Bounds(10 + 200 - 2 - 1, 22, 1, 56)},
        {bct2of5, bdHorizontal, laLeft, laBottom, Bounds(12, 22, 1, 56), Bounds(12 + 44, 22, 1, 56)},
        {bct3of9, bdHorizontal, laCenter, laBottom, Bounds(10 + 52, 22, 1, 56), Bounds(10 + 52 + 94, 22, 1, 56)},
        {bct3of9, bdVertical, laLeft, laTop, Bounds(12, 22, 196, 1), Bounds(12, 22 + 94, 196, 1)},
    };
    for (const Case& C : Cases) {
        auto* Label = Add<TKivBarCodeLabel>(10, 20, 200, 60);
        // The 96 pixels of the code now run down the label, more than a height of 60 can hold, so
        // it is made taller.
        if (C.Direction == bdVertical)
            Label->SetBounds(10, 20, 200, 140);
        Label->SetVariable(Number);
        Label->SetBarCodeType(C.Type);
        Label->SetDirection(C.Direction);
        Label->SetAlignHorizontal(C.Horizontal);
        Label->SetAlignVertical(C.Vertical);
        Label->Print(*Page, 500);
        NewPage();
    }
    const auto Fill = [](const TRect& R) {
        return QStringLiteral("FillRect([%1, %2, %3, %4], Brush(0, #000000, 0))")
            .arg(R.Left)
            .arg(R.Top)
            .arg(R.Right)
            .arg(R.Bottom);
    };
    for (int I = 0; I < int(std::size(Cases)); ++I) {
        SCOPED_TRACE(I);
        const QStringList Bars = Fills(I + 1);
        ASSERT_FALSE(Bars.isEmpty());
        EXPECT_EQ(Bars.front(), Fill(Cases[I].FirstBar));
        EXPECT_EQ(Bars.back(), Fill(Cases[I].LastBar));
    }
}

TEST_F(GraphicLabel, ABarcodeLabelWithoutAnActiveVariablePrintsItsDisplayText)
{
    auto* Label = Add<TKivBarCodeLabel>(0, 0, 200, 30);
    EXPECT_EQ(Label->DisplayText(), QStringLiteral("Fill in variable."));
    Label->Print(*Page, 500);
    // This variable is given a name but no field, and the label then prints that name in place of
    // a code.
    auto* Unbound = new TKivDBVar(&Form);
    Unbound->SetName(QStringLiteral("Unbound"));
    Unbound->SetParent(Page);
    Unbound->Initialize();
    auto* Second = Add<TKivBarCodeLabel>(0, 40, 200, 30);
    Second->SetVariable(Unbound);
    Second->Print(*Page, 500);
    // The local takes the name of the fixture's method, so the call needs this.
    const QStringList Texts = this->Texts();
    ASSERT_EQ(Texts.size(), 2);
    EXPECT_TRUE(Texts[0].endsWith(QStringLiteral("\"Fill in variable.\")")));
    EXPECT_TRUE(Texts[1].endsWith(QStringLiteral("\"Unbound\")")));
    EXPECT_TRUE(Fills().isEmpty());
}

// A text the symbology cannot encode fails the label, and with it the run, with the
// encoder's reason; an empty text prints nothing.
TEST_F(GraphicLabel, ATextItsSymbologyCannotEncodeFailsWithTheReason)
{
    TKivExprVar* Number = NewVar(dtypeString);
    Number->SetAsString(QStringLiteral("12AB"));
    auto* Label = Add<TKivBarCodeLabel>(0, 0, 200, 40);
    Label->SetVariable(Number);
    Label->SetBarCodeType(bctEan13);
    try {
        Label->Print(*Page, 500);
        ADD_FAILURE() << "no error";
    } catch (const EConvertError& E) {
        // Only the start is compared: symbology and text are fixed, the wording of the reason is
        // left open.
        EXPECT_TRUE(E.Message().startsWith(QStringLiteral("EAN-13 cannot encode \"12AB\": "))) << E.Message().toStdString();
    }
    auto* Empty = Add<TKivBarCodeLabel>(0, 50, 200, 40);
    // This variable never gets a value, so its text is empty. The checks below cover the whole
    // page, so they also show that the failed label before it drew no text and no bars.
    Empty->SetVariable(NewVar(dtypeString));
    Empty->SetBarCodeType(bctQrCode);
    Empty->Print(*Page, 500);
    EXPECT_TRUE(Texts().isEmpty());
    EXPECT_TRUE(Fills().isEmpty()) << "an empty text draws no symbol";
}

TEST_F(GraphicLabel, AVerticalDividerRunsThroughTheHeightTheBandTakes)
{
    // The size asked for, 50 x 50, is not kept. The divider works out its own: it starts at 1, and
    // its width is the divider width plus one, as in 3 + 1 = 4 below.
    auto* Divider = Add<TKivVerticalDivider>(30, 0, 50, 50);
    EXPECT_EQ(Divider->Top(), 1);
    EXPECT_EQ(Divider->Width(), 2);
    EXPECT_EQ(Divider->Height(), 199);
    Divider->SetDividerWidth(3);
    Divider->SetDividerColor(clRed);
    EXPECT_EQ(Divider->Width(), 4);
    EXPECT_EQ(Divider->SpendHeight(*Page, 1000), 199);
    Divider->StartPrint();
    // The last argument is the height the band takes. It decides the length, so the fill checked
    // below goes from 0 to 400 and not over the divider's own 199.
    EXPECT_EQ(Divider->PrintHeight(*Page, 1000, 400), 0);
    EXPECT_TRUE(Divider->EndPrint());
    NewPage();
    Divider->SetDividerWidth(0);
    Divider->StartPrint();
    Divider->PrintHeight(*Page, 1000, 250);
    EXPECT_EQ(Fills(1), QStringList{QStringLiteral("FillRect([30, 0, 33, 400], Brush(0, #0000FF, 0))")});
    // A zero-width divider is a one-pixel line in the canvas's pen colour.
    const QStringList Page2 = Calls(2);
    const qsizetype Move = Page2.indexOf(QStringLiteral("MoveToEx(30, 0)"));
    // Above 0 and not just found, since the call before it is read next; indexOf gives -1 when
    // there is no match.
    ASSERT_GT(Move, 0);
    EXPECT_EQ(Page2[Move - 1], QStringLiteral("SelectObject(Pen(0, 0, #000000))"));
    // LineTo leaves out its end point, so 251 makes row 250 the last one drawn.
    EXPECT_EQ(Page2[Move + 1], QStringLiteral("LineTo(30, 251)"));
}

TEST_F(GraphicLabel, ACustomLabelDrawsThroughItsHandlerBetweenBackgroundAndBorder)
{
    auto* Label = Add<TKivCustomLabel>(5, 6, 40, 30);
    Label->SetTransparent(false);
    Label->SetColor(clYellow);
    Label->SetBorderType(btSingle);
    Label->Print(*Page, 500); // without a handler: background and border only
    NewPage();
    TKivLabel* Seen = nullptr;
    Label->SetOnDraw([&](TKivLabel* lb, TZelCanvas& Canvas, const TRect& Rect) {
        Seen = lb;
        Canvas.Ellipse(Rect.Left, Rect.Top, Rect.Right, Rect.Bottom);
    });
    Label->Print(*Page, 500);
    EXPECT_EQ(Seen, Label);
    const QStringList Without = Calls(1).filter(QRegularExpression(QStringLiteral("^(FillRect|Ellipse)\\(")));
    const QStringList With = Calls(2).filter(QRegularExpression(QStringLiteral("^(FillRect|Ellipse)\\(")));
    // Page 1 is the label without a handler, page 2 the same label with one. The first fill is the
    // background and at least one more makes the border. The handler's ellipse must be the only
    // addition, at index 1, so that leaving it out makes both pages equal.
    ASSERT_GE(Without.size(), 2);
    EXPECT_TRUE(Without[0].startsWith(QStringLiteral("FillRect([5, 6, 45, 36], Brush(0, #00FFFF")));
    ASSERT_EQ(With.size(), Without.size() + 1);
    EXPECT_EQ(With[0], Without[0]);
    EXPECT_EQ(With[1], QStringLiteral("Ellipse(5, 6, 45, 36)"));
    EXPECT_EQ(With.mid(2), Without.mid(1));
}

} // namespace
