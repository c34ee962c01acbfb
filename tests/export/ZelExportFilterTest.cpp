/*
 * Records a page file with known contents, plays it into a filter that logs its calls as text, and
 * compares the log with the expected lines. The same two-page file serves several tests, which
 * reach the filter through GenerateToStream, ExportPage or PlayPage. GenerateToStream brackets the
 * records with document and page calls and clears the file's export state itself, while the tests
 * using the other two set Exporting and the filter by hand first. Further tests cover the global
 * list of filters, which a filter joins and leaves with its active state and lifetime, and what is
 * left behind when an export fails.
 */
#include "kiv/export/ZelExportFilter.h"

#include "kiv/drawing/ZelSymbol.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QStringList>
#include <QTemporaryDir>

#include <bit>
#include <memory>

using namespace kiv;

namespace {

// Joining the calls into one string lets gtest show a mismatch as a line-by-line difference
// instead of two unreadable lists.
std::string Lines(const QStringList& List)
{
    return List.join(u'\n').toStdString();
}

QString RectText(const TRect& R)
{
    return QStringLiteral("%1,%2,%3,%4").arg(R.Left).arg(R.Top).arg(R.Right).arg(R.Bottom);
}

// Reads from the current position to the end, so a stream that is not handed over at its start
// shows up as missing text in the log. Latin-1 maps each byte to one character, so no byte is lost
// or merged on the way.
QString StreamText(TStream& S)
{
    QByteArray Bytes(int(S.Size() - S.Position()), '\0');
    S.Read(Bytes.data(), Bytes.size());
    return QString::fromLatin1(Bytes);
}

// Writes one line per call it receives, with the values it was given.
class TLogFilter : public TZelExportFilter {
public:
    // A graphic filter is skipped by PlayPage, which then draws on the device; the default makes a
    // filter that takes records.
    explicit TLogFilter(bool Graphic = false)
    {
        SetDisplayName(QStringLiteral("Log"));
        // Two masks in mixed case, so that the registration test can see both split apart,
        // stripped of "*." and lowered to "log" and "lg".
        SetFileExtension(QStringLiteral("*.log;*.LG"));
        SetIsGraphicExport(Graphic);
    }
    QStringList Calls;

    void BeginDoc() override { Calls << QStringLiteral("BeginDoc"); }
    void EndDoc() override { Calls << QStringLiteral("EndDoc"); }
    void BeginPage() override
    {
        // The orientation is read from the file at the moment of the call, which shows that the
        // page's own printer setup is already in place when BeginPage runs.
        Calls << QStringLiteral("BeginPage %1 orientation %2").arg(Page()).arg(ZelFile()->ZelPrinterSetup().Orientation());
    }
    void EndPage() override { Calls << QStringLiteral("EndPage"); }
    void SetLogFont(const TFont& Font, const TZelLogFont& Log) override
    {
        // Logs both forms of the font: name, size and bold come from the finished TFont, the
        // weight from the recorded TZelLogFont. A weight of 700 must therefore show up as "bold 1"
        // as well.
        Calls << QStringLiteral("SetLogFont %1 %2pt bold %3 weight %4")
                     .arg(Font.Name())
                     .arg(Font.Size())
                     .arg(Font.Style().Contains(fsBold))
                     .arg(Log.Weight);
    }
    void SetPen(const TPen& Pen) override
    {
        // The width is logged before the style, the reverse of their order in the recorded pen:
        // {0x000000FF, 2, 3, 4} gives "255 3 2", and the fourth value is not logged.
        Calls << QStringLiteral("SetPen %1 %2 %3").arg(Pen.Color()).arg(Pen.Width()).arg(int(Pen.Style()));
    }
    void SetBrush(const TBrush& Brush) override
    {
        Calls << QStringLiteral("SetBrush %1 %2").arg(Brush.Color()).arg(int(Brush.Style()));
    }
    void SetTextAlign(quint16 Flags) override { Calls << QStringLiteral("SetTextAlign %1").arg(Flags); }
    void Textout(int X, int Y, const QString& Text) override
    {
        Calls << QStringLiteral("Textout %1 %2 %3").arg(X).arg(Y).arg(Text);
    }
    void MoveTo(int X, int Y) override { Calls << QStringLiteral("MoveTo %1 %2").arg(X).arg(Y); }
    void LineTo(int X, int Y) override { Calls << QStringLiteral("LineTo %1 %2").arg(X).arg(Y); }
    void PTextout(int X, int Y, const QChar* Text, int Count) override
    {
        // The text is taken by its count and not up to a terminator, so exactly Count characters
        // reach the log.
        Calls << QStringLiteral("PTextout %1 %2 %3").arg(X).arg(Y).arg(QString(Text, Count));
    }
    void ExtTextout(int X, int Y, quint16 Options, const TRect& Rect, const QChar* Text, int Count) override
    {
        Calls << QStringLiteral("ExtTextout %1 %2 %3 %4 %5").arg(X).arg(Y).arg(Options).arg(RectText(Rect)).arg(QString(Text, Count));
    }
    void TextRect(const TRect& Rect, int X, int Y, const QString& Text) override
    {
        Calls << QStringLiteral("TextRect %1 %2 %3 %4").arg(RectText(Rect)).arg(X).arg(Y).arg(Text);
    }
    void FillRect(const TRect& Rect) override { Calls << QStringLiteral("FillRect %1").arg(RectText(Rect)); }
    void Rectangle(int X1, int Y1, int X2, int Y2) override
    {
        Calls << QStringLiteral("Rectangle %1").arg(RectText({X1, Y1, X2, Y2}));
    }
    void Ellipse(int X1, int Y1, int X2, int Y2) override
    {
        Calls << QStringLiteral("Ellipse %1").arg(RectText({X1, Y1, X2, Y2}));
    }
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3) override
    {
        Calls << QStringLiteral("RoundRect %1 %2 %3").arg(RectText({X1, Y1, X2, Y2})).arg(X3).arg(Y3);
    }
    void Draw(int X, int Y, quint16 Kind, TStream& Graphic) override
    {
        // Reading the stream here uses it up; the log keeps the bytes themselves, so the stream
        // need not outlive the call.
        Calls << QStringLiteral("Draw %1 %2 %3 %4").arg(X).arg(Y).arg(Kind).arg(StreamText(Graphic));
    }
    void StretchDraw(const TRect& Rect, quint16 Kind, TStream& Graphic) override
    {
        Calls << QStringLiteral("StretchDraw %1 %2 %3").arg(RectText(Rect)).arg(Kind).arg(StreamText(Graphic));
    }
    void DrawBitmap(int X, int Y, TStream& Bitmap) override
    {
        Calls << QStringLiteral("DrawBitmap %1 %2 %3").arg(X).arg(Y).arg(StreamText(Bitmap));
    }
    void StretchDrawBitmap(const TRect& Rect, TStream& Bitmap) override
    {
        Calls << QStringLiteral("StretchDrawBitmap %1 %2").arg(RectText(Rect)).arg(StreamText(Bitmap));
    }
    void ShadeRect(const TRect& Rect, int Shade) override
    {
        Calls << QStringLiteral("ShadeRect %1 %2").arg(RectText(Rect)).arg(Shade);
    }
    void SetBkColor(quint32 Color) override { Calls << QStringLiteral("SetBkColor %1").arg(Color); }
    void TextJustify(const TRect& Rect, int X, int Y, const QString& Text, bool EndParagraph,
                     const TRect& FullRect) override
    {
        // Chained arg calls fill the lowest marker still present, including one brought in by an
        // earlier value. The text is followed by two more values here, so a recorded text holding
        // something like %5 would garble the line.
        Calls << QStringLiteral("TextJustify %1 %2 %3 %4 %5 %6")
                     .arg(RectText(Rect))
                     .arg(X)
                     .arg(Y)
                     .arg(Text)
                     .arg(EndParagraph)
                     .arg(RectText(FullRect));
    }
    void RtfDraw(const TRect& Rect, TStream& RichText, int StartPos, int EndPos, bool SetDefFont) override
    {
        Calls << QStringLiteral("RtfDraw %1 %2 %3 %4 %5")
                     .arg(RectText(Rect))
                     .arg(StreamText(RichText))
                     .arg(StartPos)
                     .arg(EndPos)
                     .arg(SetDefFont);
    }
    void DrawCheckBox(const TRect& Rect, int CheckStyle, qint32 Color, int Thickness) override
    {
        Calls << QStringLiteral("DrawCheckBox %1 %2 %3 %4").arg(RectText(Rect)).arg(CheckStyle).arg(Color).arg(Thickness);
    }
    void DrawShapeType(int Shape, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4) override
    {
        Calls << QStringLiteral("DrawShapeType %1 %2 %3 %4 %5 %6 %7 %8 %9")
                     .arg(Shape)
                     .arg(X1)
                     .arg(Y1)
                     .arg(X2)
                     .arg(Y2)
                     .arg(X3)
                     .arg(Y3)
                     .arg(X4)
                     .arg(Y4);
    }
    void PolyDrawType(int Kind, const TPoint* Points, int Count) override
    {
        // The number of points varies, so the line is built up point by point; two points (0,0)
        // and (5,6) of kind 1 would give "PolyDrawType 1 0,0 5,6".
        QString Line = QStringLiteral("PolyDrawType %1").arg(Kind);
        for (int I = 0; I < Count; ++I)
            Line += QStringLiteral(" %1,%2").arg(Points[I].X).arg(Points[I].Y);
        Calls << Line;
    }
    void Print3of9Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth, bool Inches,
                          bool Vertical, const QString& BarData) override
    {
        Calls << BarcodeLine("3of9", Left, Top, Width, Height, NarrowWidth, WideWidth, Inches, Vertical, BarData);
    }
    void Print2of5Barcode(int Left, int Top, int Width, int Height, int NarrowWidth, int WideWidth, bool Inches,
                          bool Vertical, const QString& BarData) override
    {
        Calls << BarcodeLine("2of5", Left, Top, Width, Height, NarrowWidth, WideWidth, Inches, Vertical, BarData);
    }
    void PrintSymbol(int Left, int Top, int Width, int Height, int ModuleWidth, bool Inches, bool Vertical,
                     const TZelSymbol& Symbol) override
    {
        // Dark modules are counted through Module by row and column, whereas DarkModules counts
        // the set bits of Bits. Comparing the two sums checks the symbol's contents without
        // writing out its 441 modules.
        int Dark = 0;
        for (int Row = 0; Row < Symbol.Rows; ++Row)
            for (int Column = 0; Column < Symbol.Columns; ++Column)
                Dark += Symbol.Module(Row, Column);
        // Qt reads markers of up to two digits, so %10, %11 and %12 are markers of their own and
        // not %1 followed by a digit.
        Calls << QStringLiteral("Symbol %1 %2 %3 %4 %5 %6 %7 %8 %9 %10x%11 dark %12")
                     .arg(Left)
                     .arg(Top)
                     .arg(Width)
                     .arg(Height)
                     .arg(ModuleWidth)
                     .arg(Inches)
                     .arg(Vertical)
                     .arg(int(Symbol.Symbology))
                     .arg(Symbol.Text)
                     .arg(Symbol.Rows)
                     .arg(Symbol.Columns)
                     .arg(Dark);
    }

private:
    // Both bar codes share one format, so their lines differ only in Kind and values. The flags
    // print as 1 or 0, Inches before Vertical.
    static QString BarcodeLine(const char* Kind, int Left, int Top, int Width, int Height, int Narrow, int Wide,
                               bool Inches, bool Vertical, const QString& Data)
    {
        return QStringLiteral("Barcode %1 %2 %3 %4 %5 %6 %7 %8 %9 %10")
            .arg(QLatin1String(Kind))
            .arg(Left)
            .arg(Top)
            .arg(Width)
            .arg(Height)
            .arg(Narrow)
            .arg(Wide)
            .arg(Inches)
            .arg(Vertical)
            .arg(Data);
    }
};

TZelLogFont BoldFont()
{
    TZelLogFont Font;
    Font.Size = 12;
    Font.Weight = 700;
    Font.SetFaceName(QStringLiteral("Liberation Sans"));
    return Font;
}

// A QR Code whose modules the filter sees: 21 x 21, with DarkModules of them dark.
TZelSymbol QrSymbol()
{
    // The encoder is run afresh for each call, so the recorded symbol and the expected dark count
    // both follow from the same text and must be changed together.
    return ZelEncodeSymbol(zsyQrCode, QStringLiteral("KIV"));
}

int DarkModules()
{
    const TZelSymbol Symbol = QrSymbol();
    int Dark = 0;
    // Bits packs several modules into a byte, so the dark ones are counted as set bits: a byte of
    // 0b00000101 adds 2.
    for (const std::uint8_t Byte : Symbol.Bits)
        Dark += std::popcount(Byte);
    return Dark;
}

// Two pages at 100 pixels per inch; the first holds every record kind once, the second
// (landscape) one text.
std::unique_ptr<TZelZelFile> EveryRecordFile()
{
    auto F = std::make_unique<TZelZelFile>();
    F->SetPixelsPerInchX(100);
    F->SetPixelsPerInchY(100);
    // Printer settings belong to the page that starts next, so the orientation has to be set
    // before BeginDoc for page 1 and before NewPage for page 2.
    F->ZelPrinterSetup().SetOrientation(1);
    F->BeginDoc();
    TMemoryStream Blob;
    // These bytes are no real picture. The filter tests only need them to come back unchanged, and
    // playback on the device still has to complete with them.
    Blob.WriteBytes("bits");
    TMemoryStream Rtf;
    Rtf.WriteBytes("{\\rtf1 Hi}");
    // The check mark lies outside Latin-1, so a path that narrowed the characters would alter the
    // logged text. It is one UTF-16 unit, which makes the counted length 9.
    const QString Chars = QStringLiteral("counted ✓");
    F->SetLogFont(BoldFont());
    F->SetPen({0x000000FF, 2, 3, 4});
    F->SetBrush({0x00C0C0C0, 0});
    F->SetTextAlign(24);
    F->Textout(10, 20, QStringLiteral("ünïcödé"));
    F->MoveTo(1, 2);
    F->LineTo(100, 101);
    F->PTextout(3, 4, Chars.constData(), int(Chars.size()));
    // Only 3 of the 9 characters are passed, so the expected line ends in "cou"; a filter given
    // the whole string would fail the comparison.
    F->ExtTextout(5, 6, 6, {1, 2, 30, 40}, Chars.constData(), 3);
    F->TextRect({1, 2, 300, 40}, 7, 8, QStringLiteral("in a box"));
    F->FillRect({0, 0, 10, 10});
    F->Rectangle(1, 2, 3, 4);
    F->RoundRect(1, 2, 30, 40, 5, 6);
    F->Ellipse(11, 12, 13, 14);
    // The graphic kinds are logged as numbers: zgkMetafile appears as 2 here, and zgkBitmap as 1
    // in the stretched picture below.
    F->Draw(7, 8, zgkMetafile, Blob);
    F->StretchDraw({0, 0, 50, 50}, zgkBitmap, Blob);
    F->ShadeRect({0, 0, 9, 9}, 6);
    // Colours are logged in decimal: 0x00FFEEDD is 255 * 65536 + 238 * 256 + 221 = 16772829.
    F->SetBkColor(0x00FFEEDD);
    F->TextJustify({0, 0, 100, 20}, 1, 2, QStringLiteral("justified"), true, {0, 0, 100, 60});
    F->DrawBitmap(9, 10, Blob);
    F->StretchDrawBitmap({0, 0, 20, 20}, Blob);
    F->RtfDraw({0, 0, 200, 100}, Rtf, 0, 5, true);
    F->DrawCheckBox({0, 0, 12, 12}, 1, 0x000000FF, 2);
    F->DrawShapeType(2, 0, 1, 100, 101, 50, 51, 7, 8);
    // The values 100000 and -100000 do not fit in 16 bits, so they show that polygon points keep
    // their full range and sign.
    F->PolyDrawType(1, {{0, 0}, {100000, 0}, {0, -100000}});
    // The two bar codes differ in orientation and unit: this one is horizontal with widths in
    // thousandths of an inch, the next vertical with widths in pixels. The zoom test relies on
    // that difference.
    F->Print3of9Barcode(1, 2, 200, 50, 2, 5, true, false, QStringLiteral("*KIV*"));
    F->Print2of5Barcode(3, 4, 50, 200, 2, 5, false, true, QStringLiteral("0123"));
    // The 42 pixel sides are 21 modules of 2 pixels each.
    F->PrintSymbol(5, 6, 42, 42, 2, false, false, QrSymbol());
    F->ZelPrinterSetup().SetOrientation(2);
    F->NewPage();
    // No font, pen or brush is recorded on this page, so whatever the filter receives for them
    // before this text has been carried over from page 1.
    F->Textout(1, 1, QStringLiteral("two"));
    F->EndDoc();
    return F;
}

// The log of page 1 in recording order, without the BeginPage and EndPage lines. A record added to
// EveryRecordFile before NewPage needs its line at the same place here. The list is built before
// main starts, and the call to DarkModules runs the encoder at that time too.
const QStringList FirstPageRecords = {
    QStringLiteral("SetLogFont Liberation Sans 12pt bold 1 weight 700"),
    QStringLiteral("SetPen 255 3 2"),
    QStringLiteral("SetBrush 12632256 0"),
    QStringLiteral("SetTextAlign 24"),
    QStringLiteral("Textout 10 20 ünïcödé"),
    QStringLiteral("MoveTo 1 2"),
    QStringLiteral("LineTo 100 101"),
    QStringLiteral("PTextout 3 4 counted ✓"),
    QStringLiteral("ExtTextout 5 6 6 1,2,30,40 cou"),
    QStringLiteral("TextRect 1,2,300,40 7 8 in a box"),
    QStringLiteral("FillRect 0,0,10,10"),
    QStringLiteral("Rectangle 1,2,3,4"),
    QStringLiteral("RoundRect 1,2,30,40 5 6"),
    QStringLiteral("Ellipse 11,12,13,14"),
    QStringLiteral("Draw 7 8 2 bits"),
    QStringLiteral("StretchDraw 0,0,50,50 1 bits"),
    QStringLiteral("ShadeRect 0,0,9,9 6"),
    QStringLiteral("SetBkColor 16772829"),
    QStringLiteral("TextJustify 0,0,100,20 1 2 justified 1 0,0,100,60"),
    QStringLiteral("DrawBitmap 9 10 bits"),
    QStringLiteral("StretchDrawBitmap 0,0,20,20 bits"),
    QStringLiteral("RtfDraw 0,0,200,100 {\\rtf1 Hi} 0 5 1"),
    QStringLiteral("DrawCheckBox 0,0,12,12 1 255 2"),
    QStringLiteral("DrawShapeType 2 0 1 100 101 50 51 7 8"),
    QStringLiteral("PolyDrawType 1 0,0 100000,0 0,-100000"),
    QStringLiteral("Barcode 3of9 1 2 200 50 2 5 1 0 *KIV*"),
    QStringLiteral("Barcode 2of5 3 4 50 200 2 5 0 1 0123"),
    QStringLiteral("Symbol 5 6 42 42 2 0 0 2 KIV 21x21 dark %1").arg(DarkModules()),
};

} // namespace

TEST(ZelExportFilter, AFilterReceivesEveryRecordOnceInOrderWithItsValues)
{
    auto File = EveryRecordFile();
    TLogFilter Filter;
    TMemoryStream Out;
    Filter.GenerateToStream(*File, Out, 1);

    QStringList Expected = {QStringLiteral("BeginDoc"), QStringLiteral("BeginPage 1 orientation 1")};
    Expected << FirstPageRecords;
    // Page 2 starts with the font, pen and brush in force at the end of page 1, so a filter can
    // treat a page on its own. The text alignment and background colour are not repeated.
    Expected << QStringLiteral("EndPage") << QStringLiteral("BeginPage 2 orientation 2")
             << QStringLiteral("SetLogFont Liberation Sans 12pt bold 1 weight 700")
             << QStringLiteral("SetPen 255 3 2") << QStringLiteral("SetBrush 12632256 0")
             << QStringLiteral("Textout 1 1 two") << QStringLiteral("EndPage") << QStringLiteral("EndDoc");
    EXPECT_EQ(Lines(Filter.Calls), Lines(Expected));
    // The export leaves the page file as it found it.
    EXPECT_FALSE(File->Exporting());
    // The filter is a local object, so a pointer left in the file would outlive it.
    EXPECT_EQ(File->ExportFilter(), nullptr);
}

TEST(ZelExportFilter, CoordinatesFollowTheZoomAndBarWidthsInPixelsScaleToo)
{
    auto File = EveryRecordFile();
    // Twice as wide and half as high, so a value scaled along the wrong axis comes out visibly
    // different.
    File->SetHorzScale(200);
    File->SetVertScale(50);
    TLogFilter Filter;
    // ExportPage raises EInvalidOperation unless the file is exporting and has a filter that takes
    // records. GenerateToStream is not used here, so the test sets both.
    File->SetExporting(true);
    File->SetExportFilter(&Filter);
    File->ExportPage(1);
    // The recorded point (100, 101) becomes 100 * 2 = 200 and 101 * 0.5 = 50.5, which rounds up to
    // 51.
    EXPECT_TRUE(Filter.Calls.contains(QStringLiteral("LineTo 200 51")));
    EXPECT_TRUE(Filter.Calls.contains(QStringLiteral("FillRect 0,0,20,5")));
    // Thousandths of an inch are not pixels and stay as recorded; a vertical code's
    // bars scale with the height.
    EXPECT_TRUE(Filter.Calls.contains(QStringLiteral("Barcode 3of9 2 1 400 25 2 5 1 0 *KIV*")));
    // Recorded at (3, 4), 50 by 200, with bars of 2 and 5 pixels. The bars of a vertical code
    // follow the vertical scale, giving 1 and 2.5, and the latter rounds up to 3.
    EXPECT_TRUE(Filter.Calls.contains(QStringLiteral("Barcode 2of5 6 2 100 100 1 3 0 1 0123")));
    // This symbol is horizontal and measured in pixels, so its module width follows the horizontal
    // scale, from 2 to 4, while its height halves from 42 to 21.
    EXPECT_TRUE(Filter.Calls.contains(QStringLiteral("Symbol 10 3 84 21 4 0 0 2 KIV 21x21 dark %1").arg(DarkModules())));
    // The font is made for the zoomed resolution and keeps its point size.
    EXPECT_TRUE(Filter.Calls.contains(QStringLiteral("SetLogFont Liberation Sans 12pt bold 1 weight 700")));
}

TEST(ZelExportFilter, PlaybackDrawsOnTheDeviceUnlessExportingToAFilterThatTakesRecords)
{
    auto File = EveryRecordFile();
    // FilterGetsRecords is the expected outcome; the three flags before it are the conditions.
    // Only exporting together with a filter that is not graphic sends the records to the filter.
    struct TCase {
        const char* Name;
        bool Exporting;
        bool Graphic;
        bool SetFilter;
        bool FilterGetsRecords;
    };
    const TCase Cases[] = {
        {"not exporting", false, false, true, false},
        {"exporting without a filter", true, false, false, false},
        {"exporting to a graphic export", true, true, true, false},
        {"exporting to a record filter", true, false, true, true},
    };
    for (const TCase& C : Cases) {
        SCOPED_TRACE(C.Name);
        // A new filter for each case starts with an empty log, so calls from an earlier case
        // cannot hide a wrong result.
        TLogFilter Filter(C.Graphic);
        File->SetExporting(C.Exporting);
        File->SetExportFilter(C.SetFilter ? &Filter : nullptr);
        // The device has the file's 100 pixels per inch, so recorded coordinates reach it unscaled
        // and LineTo(100, 101) can be looked for as it was recorded.
        TLoggingDeviceContext DC(TDeviceCaps::Display(850, 1100, 100, 100));
        EXPECT_TRUE(File->PlayPage(DC, 1).Complete);
        if (C.FilterGetsRecords) {
            // PlayPage passes on the records alone, so the log has to equal the list without any
            // document or page calls around it.
            EXPECT_EQ(Lines(Filter.Calls), Lines(FirstPageRecords));
            EXPECT_FALSE(DC.Calls().join(u'\n').contains(QStringLiteral("LineTo")));
        } else {
            EXPECT_TRUE(Filter.Calls.isEmpty());
            EXPECT_TRUE(DC.Calls().join(u'\n').contains(QStringLiteral("LineTo(100, 101)")));
            // ExportPage has no device to fall back on, so the conditions under which PlayPage
            // draws on the device are an error here.
            EXPECT_THROW(File->ExportPage(1), EInvalidOperation);
        }
    }
    // The file still points to the last case's filter, which was destroyed with its loop pass, so
    // the pointer is cleared before anything else can use it.
    File->SetExportFilter(nullptr);
}

TEST(ZelExportFilter, ActiveFiltersAreRegisteredOnceAndFoundByExtension)
{
    // The list is shared by the whole program and may already hold filters, so the test compares
    // against its starting size and not against fixed numbers.
    const std::size_t Before = ExportFiltersList().size();
    auto Filter = std::make_unique<TLogFilter>();
    // Construction alone makes a filter active and puts it at the end of the list; no call to
    // RegisterZelFilter is needed.
    EXPECT_TRUE(Filter->Active());
    ASSERT_EQ(ExportFiltersList().size(), Before + 1);
    EXPECT_EQ(ExportFiltersList().back(), Filter.get());
    // Registering a filter already in the list changes nothing. A second entry would survive the
    // single removal and leave a dangling pointer.
    RegisterZelFilter(Filter.get());
    EXPECT_EQ(ExportFiltersList().size(), Before + 1);
    EXPECT_EQ(Filter->Extensions(), (QStringList{QStringLiteral("log"), QStringLiteral("lg")}));
    // The search ignores case and covers each extension of the filter, not just the first.
    EXPECT_EQ(ZelFindExportFilter(QStringLiteral("LOG")), Filter.get());
    EXPECT_EQ(ZelFindExportFilter(QStringLiteral("lg")), Filter.get());

    Filter->SetActive(false);
    EXPECT_FALSE(Filter->Active());
    EXPECT_EQ(ExportFiltersList().size(), Before);
    EXPECT_EQ(ZelFindExportFilter(QStringLiteral("log")), nullptr);
    Filter->SetActive(true);
    EXPECT_EQ(ZelFindExportFilter(QStringLiteral("log")), Filter.get());
    // The list holds plain pointers and does not own the filters, so the destructor has to take an
    // active filter off it.
    Filter.reset();
    EXPECT_EQ(ExportFiltersList().size(), Before);
    EXPECT_EQ(ZelFindExportFilter(QStringLiteral("log")), nullptr);
}

TEST(ZelExportFilter, AFileAppearsOnlyWhenTheExportSucceeds)
{
    // Writes what it is given, then fails on the second page.
    class TFailingFilter : public TLogFilter {
    public:
        void Textout(int, int, const QString& Text) override
        {
            // By page 2 the text of page 1 has already gone to the main stream, so the failure
            // comes after output has begun and not before the first byte.
            if (Page() == 2)
                throw EWriteError(QStringLiteral("cannot go on"));
            const QByteArray Bytes = Text.toUtf8();
            MainStream()->WriteBuffer(Bytes.constData(), Bytes.size());
        }
    };
    QTemporaryDir Dir;
    ASSERT_TRUE(Dir.isValid());
    const QString Name = Dir.filePath(QStringLiteral("out.log"));
    auto File = EveryRecordFile();
    TFailingFilter Failing;
    EXPECT_THROW(Failing.GenerateToFile(*File, Name, 0), EWriteError);
    EXPECT_FALSE(QFile::exists(Name));

    // The same file and filter are used again, which also shows that a failed export does not stop
    // the next one from working. With a single page the filter's failure condition is never met.
    File->Clear();
    File->BeginDoc();
    File->Textout(0, 0, QStringLiteral("only page"));
    File->EndDoc();
    Failing.GenerateToFile(*File, Name, 0);
    QFile Written(Name);
    ASSERT_TRUE(Written.open(QIODevice::ReadOnly));
    // Only Textout writes to the stream, so the file must hold exactly this text; the first page's
    // text from the failed run would show up as extra bytes.
    EXPECT_EQ(Written.readAll(), QByteArray("only page"));
}

TEST(ZelExportFilter, APageWithAnUnknownRecordFailsTheExportNamingThePage)
{
    auto File = std::make_unique<TZelZelFile>();
    File->BeginDoc();
    File->Textout(0, 0, QStringLiteral("before"));
    // Writes a record code alone, one that playback does not know. The valid text in front of it
    // shows that the error arises in the middle of a page.
    File->WriteType(321);
    File->EndDoc();
    TLogFilter Filter;
    TMemoryStream Out;
    try {
        Filter.GenerateToStream(*File, Out, 0);
        // Reached only if nothing was thrown; FAIL leaves the test at once. The try block replaces
        // EXPECT_THROW because the message has to be checked as well.
        FAIL() << "no error";
    } catch (const EReadError& E) {
        EXPECT_TRUE(E.Message().contains(QStringLiteral("Page 1 holds a record of unknown code 321"))) << E.Message().toStdString();
    }
    // The failed export must reset this flag too, or later playback would still treat the file as
    // exporting.
    EXPECT_FALSE(File->Exporting());
}
