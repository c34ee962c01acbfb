#include "kiv/output/ZelFile.h"

#include "kiv/drawing/ZelSymbol.h"

#include "output/ZelFileFixtures.h"
#include "kiv/platform/graphics/LoggingDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "support/FuzzSeed.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace kiv;
using namespace kiv::testing;

namespace {

// The printer-settings record of a fresh setup: code 101, length 16, tags 0, 1, 6, 9.
const char* const FreshBlockHex = "6500 10000000 0000 0100 0100 0100 0600 0100 0900 0100";
// Two bytes of code, four of length and four tags with a value at 2 + 2 bytes each: 2 + 4 + 16 =
// 22.
constexpr int FreshBlockSize = 22;

// Reading moves the stream's position, so it is put back for a document that may still be
// recording.
QByteArray RecordStreamBytes(TZelZelFile& F)
{
    const qint64 Pos = F.Stream()->Position();
    F.Stream()->SetPosition(0);
    QByteArray Bytes = F.Stream()->ReadBytes(F.Stream()->Size());
    F.Stream()->SetPosition(Pos);
    return Bytes;
}

// The position is not reset after writing; the golden records expect the full content of such a
// stream all the same.
std::unique_ptr<TMemoryStream> StreamOf(const QByteArray& Bytes)
{
    auto S = std::make_unique<TMemoryStream>();
    S->WriteBytes(Bytes);
    return S;
}

// Returns the message of the expected error type. Any other type passes through and fails the
// test, and the text for no error matches none of the expected messages, so a silent success fails
// as well.
template <typename TError = EReadError>
QString ErrorOf(const std::function<void()>& Action)
{
    try {
        Action();
    } catch (const TError& E) {
        return E.Message();
    }
    return QStringLiteral("<no error>");
}

} // namespace

// Each writer appends exactly the record of the file layout; the case list covers
// every drawing record, selections and the old printer-info record.
// A QR Code symbol of two rows of nine modules.
TZelSymbol SmallSymbol()
{
    TZelSymbol Symbol;
    Symbol.Symbology = zsyQrCode;
    Symbol.Text = QStringLiteral("A");
    Symbol.Rows = 2;
    Symbol.Columns = 9;
    Symbol.Bits = {0xFF, 0x80, 0x01, 0x00};
    return Symbol;
}

TEST(ZelFile, GoldenBytesOfEveryRecord)
{
    const auto Abc = StreamOf("abc");
    const auto Z = StreamOf("z");
    const auto Bm = StreamOf("BM");
    const auto Rtf = StreamOf("{\\rtf}");
    TZelFilePrinterInfo Info;
    Info.Orientation = 2;
    const QString AB = QStringLiteral("AB");

    struct Case {
        const char* Name;
        std::function<void(TZelZelFile&)> Record;
        const char* Expected;
    };
    const std::vector<Case> Cases = {
        {"select font", [](TZelZelFile& F) { F.SetLogFont(SampleFont(QStringLiteral("Arial"))); }, "0400 0000"},
        {"select pen", [](TZelZelFile& F) { F.SetPen(SamplePen()); }, "0400 0000"},
        {"set text align", [](TZelZelFile& F) { F.SetTextAlign(24); }, "1400 1800"},
        {"text out", [](TZelZelFile& F) { F.Textout(10, -2, QStringLiteral("Hi")); },
         "1500 0a00 feff 04000000 4800 6900"},
        {"text out empty", [](TZelZelFile& F) { F.Textout(1, 1, {}); }, "1500 0100 0100 00000000"},
        {"move to", [](TZelZelFile& F) { F.MoveTo(1, 2); }, "1700 0100 0200"},
        {"line to keeps the low 16 bits", [](TZelZelFile& F) { F.LineTo(70000, 3); }, "1800 7011 0300"},
        {"counted text out", [&](TZelZelFile& F) { F.PTextout(5, 6, AB.constData(), 2); },
         "1900 0500 0600 04000000 4100 4200"},
        {"extended text out", [&](TZelZelFile& F) { F.ExtTextout(1, 2, 6, {3, 4, 5, 6}, AB.constData(), 1); },
         "1a00 0100 0200 0600 0300 0400 0500 0600 02000000 4100"},
        {"text in rectangle", [](TZelZelFile& F) { F.TextRect({1, 2, 3, 4}, 5, 6, QStringLiteral("x")); },
         "1b00 0100 0200 0300 0400 0500 0600 02000000 7800"},
        {"fill rectangle", [](TZelZelFile& F) { F.FillRect({1, 2, 3, 4}); }, "1c00 0100 0200 0300 0400"},
        {"rectangle", [](TZelZelFile& F) { F.Rectangle(1, 2, 3, 4); }, "1d00 0100 0200 0300 0400"},
        {"round rectangle", [](TZelZelFile& F) { F.RoundRect(1, 2, 3, 4, 5, 6); },
         "1e00 0100 0200 0300 0400 0500 0600"},
        {"ellipse", [](TZelZelFile& F) { F.Ellipse(-1, 2, 3, 4); }, "1f00 ffff 0200 0300 0400"},
        {"draw graphic", [&](TZelZelFile& F) { F.Draw(1, 2, zgkBitmap, *Abc); },
         "2000 0100 0200 0100 03000000 616263"},
        {"stretch-draw graphic", [&](TZelZelFile& F) { F.StretchDraw({1, 2, 3, 4}, zgkOther, *Z); },
         "2100 0100 0200 0300 0400 0300 01000000 7a"},
        {"shade rectangle", [](TZelZelFile& F) { F.ShadeRect({1, 2, 3, 4}, 3); },
         "2200 0100 0200 0300 0400 0300"},
        {"background colour", [](TZelZelFile& F) { F.SetBkColor(0x00112233); }, "2300 33221100"},
        {"justified text",
         [](TZelZelFile& F) { F.TextJustify({1, 2, 3, 4}, 5, 6, QStringLiteral("j"), true, {7, 8, 9, 10}); },
         "2500 0100 0200 0300 0400 0500 0600 02000000 6a00 01 0700 0800 0900 0a00"},
        {"draw bitmap", [&](TZelZelFile& F) { F.DrawBitmap(1, 2, *Bm); }, "2600 0100 0200 02000000 424d"},
        {"stretch-draw bitmap", [&](TZelZelFile& F) { F.StretchDrawBitmap({1, 2, 3, 4}, *Bm); },
         "2700 0100 0200 0300 0400 02000000 424d"},
        // The length counts itself and everything after it: 25 + the rich text.
        {"rich text", [&](TZelZelFile& F) { F.RtfDraw({1, 2, 3, 4}, *Rtf, 7, 8, true); },
         "2800 1f000000 0100 0200 0300 0400 01 07000000 08000000 06000000 7b5c7274667d"},
        {"check box", [](TZelZelFile& F) { F.DrawCheckBox({1, 2, 3, 4}, 1, 0x0000FF, 2); },
         "2900 0100 0200 0300 0400 0100 ff000000 0200"},
        // All X values first, then all Y values, at full 32 bits.
        {"arc, chord or pie", [](TZelZelFile& F) { F.DrawShapeType(2, 1, 2, 3, 4, 5, 6, 7, 70000); },
         "2a00 0200 01000000 03000000 05000000 07000000 02000000 04000000 06000000 70110100"},
        {"polyline", [](TZelZelFile& F) { F.PolyDrawType(1, {{1, 2}, {-3, 70000}}); },
         "2b00 0100 0200 01000000 02000000 fdffffff 70110100"},
        {"3 of 9 barcode",
         [](TZelZelFile& F) { F.Print3of9Barcode(1, 2, 3, 4, 5, 6, true, false, QStringLiteral("A1")); },
         "2c00 0100 0200 0300 0400 0500 0600 01 00 04000000 4100 3100"},
        {"2 of 5 barcode",
         [](TZelZelFile& F) { F.Print2of5Barcode(1, 2, 3, 4, 5, 6, false, true, QStringLiteral("9")); },
         "2d00 0100 0200 0300 0400 0500 0600 00 01 02000000 3900"},
        // The length counts itself and everything after it; modules high bit first.
        {"barcode symbol", [](TZelZelFile& F) { F.PrintSymbol(1, 2, 3, 4, 5, true, false, SmallSymbol()); },
         "2e00 20000000 0100 0200 0300 0400 0500 01 00 0200 02000000 4100 0200 0900 ff80 0100"},
        {"printer info", [&](TZelZelFile& F) { F.WritePrinterInfo(Info); },
         "6400 0200 0000 0000000000000000 0000000000000000 0000 0000 0000 0000 0000 0000 0000 0000 01"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TZelZelFile F;
        F.BeginDoc();
        const qint64 Start = F.Stream()->Size();
        ASSERT_EQ(Start, FreshBlockSize + 2);
        C.Record(F);
        EXPECT_EQ(RecordStreamBytes(F).mid(Start).toHex(' '), Hex(C.Expected).toHex(' '));
    }
}

// A whole file of one page, byte for byte.
TEST(ZelFile, GoldenBytesOfAOnePageFile)
{
    TZelZelFile F;
    F.SetPixelsPerInchX(96);
    F.SetPixelsPerInchY(96);
    // The description fills a fixed field of 202 bytes, one character and 200 zero bytes here, so
    // the offsets after it do not depend on its length.
    F.SetDescription(QStringLiteral("T"));
    F.BeginDoc();
    F.SetUserStream(*StreamOf("u"));
    F.SetPen(SamplePen());
    F.Textout(10, 20, QStringLiteral("Hi"));
    F.EndDoc();

    // HeaderLen is where the records start: 15 bytes up to the description, 202 for it, 10 for the
    // counts and resolutions, 22 for the settings, 5 for the user data, 4 for the page table and
    // 10 for the pen make 268. Page offsets count from that point, so page 1 has offset 0.
    const QByteArray Expected =
        Hex("5a454c cf8a0100 0000a040 0c010000 5400") + QByteArray(200, '\0') // header, HeaderLen 268
        + Hex("01000000 0100 6000 6000")                                       // one page, one object
        + Hex(FreshBlockHex)                                                   // document settings
        + Hex("01000000 75")                                                   // user data
        + Hex("00000000")                                                      // page table
        + Hex("0200 ff000000 00 0100 04")                                      // the pen
        + Hex(FreshBlockHex) + Hex("0500 0400 0000 1500 0a00 1400 04000000 4800 6900 0600");
    EXPECT_EQ(SaveBytes(F).toHex(' '), Expected.toHex(' '));
    EXPECT_EQ(F.PageCount(), 1);
    EXPECT_EQ(F.ZelFileInfo().Pages, 1);
    EXPECT_FALSE(F.Running());
    EXPECT_EQ(F.PercentDone(), 100);
}

TEST(ZelFile, ObjectsAreStoredOnceAndReselectedOnEveryNewPage)
{
    TZelZelFile F;
    F.BeginDoc();
    F.SetLogFont(SampleFont(QStringLiteral("Arial")));
    F.SetBrush({0x00FFFFFF, 0});
    F.Textout(0, 0, QStringLiteral("one"));
    F.NewPage();
    // The offset is taken while page 2 is still being recorded, so the comparison below can start
    // at its settings.
    const qint64 Page2 = F.Pages()[1].Pos;
    F.SetLogFont(SampleFont(QStringLiteral("Arial")));
    F.SetLogFont(SampleFont(QStringLiteral("arial"))); // case counts
    F.EndDoc();

    ASSERT_EQ(F.Objects().size(), 3u);
    EXPECT_EQ(F.Objects()[0].ObjectType, zotFont);
    EXPECT_EQ(F.Objects()[1].ObjectType, zotBrush);
    // The Arial selected again on page 2 added no entry, so index 2 goes to the name that differs
    // only in case.
    EXPECT_EQ(F.Objects()[2].LogFont.FaceName(), QStringLiteral("arial"));
    EXPECT_EQ(F.CurrFont(), 2);
    EXPECT_EQ(F.CurrBrush(), 1);
    EXPECT_EQ(F.CurrPen(), -1);
    // Page 2: its settings, page start, the current font and brush (no pen), then
    // the two selections of the page itself and the page end.
    EXPECT_EQ(RecordStreamBytes(F).mid(Page2).toHex(' '),
              (Hex(FreshBlockHex) + Hex("0500 04000000 04000100 04000000 04000200 0600")).toHex(' '));
}

// Pens and brushes selected again, the current one or another, select their first
// entry; an equal brush and pen stay two entries.
TEST(ZelFile, PenAndBrushSelectionsReuseTheirEntries)
{
    // The two brushes differ only in style, which is enough to make them separate entries.
    const TZelLogBrush White{0x00FFFFFF, 0};
    const TZelLogBrush Clear{0x00FFFFFF, 1};
    const TZelLogPen Black{0, 0, 1, 4};
    TZelZelFile F;
    F.BeginDoc();
    const qint64 Start = F.Stream()->Position();
    F.SetBrush(White);
    F.SetBrush(White);
    F.SetBrush(Clear);
    F.SetBrush(White);
    F.SetPen(Black);
    F.SetPen(Black);
    F.SetBrush(Clear);
    // Each selection writes its record, even one that repeats the current object; only the table
    // entry is shared. The indexes run 0, 0, 1, 0, 2, 2, 1.
    EXPECT_EQ(RecordStreamBytes(F).mid(Start).toHex(' '),
              Hex("04000000 04000000 04000100 04000000 04000200 04000200 04000100").toHex(' '));
    ASSERT_EQ(F.Objects().size(), 3u);
    EXPECT_EQ(F.Objects()[2].ObjectType, zotPen);
    EXPECT_EQ(F.CurrBrush(), 1);
    EXPECT_EQ(F.CurrPen(), 2);
}

// A band's brush and its labels' take turns: each selection must still name the entry
// of its own object, whether that was selected last, the time before or long ago, and
// also across a new page, which selects the current objects again.
TEST(ZelFile, SelectionsTakingTurnsNameTheirOwnEntries)
{
    const TZelLogBrush White{0x00FFFFFF, 0};
    const TZelLogBrush Clear{0x00FFFFFF, 1};
    const TZelLogBrush Cross{0x00FFFFFF, 6};
    TZelZelFile F;
    F.BeginDoc();
    const qint64 Start = F.Stream()->Position();
    for (const TZelLogBrush& Brush : {White, Clear, White, Clear, Cross, White, Cross, Clear, Clear})
        F.SetBrush(Brush);
    EXPECT_EQ(RecordStreamBytes(F).mid(Start).toHex(' '),
              Hex("04000000 04000100 04000000 04000100 04000200 04000000 04000200 04000100 04000100").toHex(' '));
    F.NewPage();
    const qint64 Page2 = F.Stream()->Position();
    F.SetBrush(Cross);
    F.SetBrush(Clear);
    EXPECT_EQ(RecordStreamBytes(F).mid(Page2).toHex(' '), Hex("04000200 04000100").toHex(' '));
    EXPECT_EQ(F.Objects().size(), 3u);

    // Fonts from the canvas take the same turns through their own shortcut.
    TFont Normal;
    Normal.SetName(QStringLiteral("Liberation Sans"));
    TFont Bold;
    Bold.Assign(&Normal);
    Bold.SetStyle({fsBold});
    const LOGFONTW NormalLog = LogFontOf(Normal, Normal.PixelsPerInch());
    const LOGFONTW BoldLog = LogFontOf(Bold, Bold.PixelsPerInch());
    std::vector<int> Selected;
    for (const TFont* Font : {&Normal, &Bold, &Normal, &Normal, &Bold}) {
        F.SetLogFont(*Font, Font == &Bold ? BoldLog : NormalLog);
        Selected.push_back(F.CurrFont());
    }
    EXPECT_EQ(Selected, (std::vector<int>{3, 4, 3, 3, 4}));
}

// The repeated-font shortcut compares the logical font's fields up to its face name:
// each of them that the entry records must still make an entry of its own.
TEST(ZelFile, EveryRecordedFieldOfTheLogicalFontMakesItsOwnEntry)
{
    struct Case {
        const char* Name;
        void (*Change)(LOGFONTW&);
    };
    const Case Cases[] = {
        {"italic", [](LOGFONTW& L) { L.lfItalic = 1; }},
        {"underline", [](LOGFONTW& L) { L.lfUnderline = 1; }},
        {"strike-out", [](LOGFONTW& L) { L.lfStrikeOut = 1; }},
        {"escapement", [](LOGFONTW& L) { L.lfEscapement = 900; }},
        {"weight", [](LOGFONTW& L) { L.lfWeight = FW_BOLD; }},
        {"character set", [](LOGFONTW& L) { L.lfCharSet = 2; }},
        {"output precision", [](LOGFONTW& L) { L.lfOutPrecision = 3; }},
        {"clipping precision", [](LOGFONTW& L) { L.lfClipPrecision = 2; }},
        {"quality", [](LOGFONTW& L) { L.lfQuality = 5; }},
        {"pitch and family", [](LOGFONTW& L) { L.lfPitchAndFamily = FIXED_PITCH; }},
    };
    TFont Font;
    Font.SetName(QStringLiteral("Liberation Sans"));
    const LOGFONTW Plain = LogFontOf(Font, Font.PixelsPerInch());
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TZelZelFile F;
        F.BeginDoc();
        F.SetLogFont(Font, Plain);
        LOGFONTW Changed = Plain;
        C.Change(Changed);
        F.SetLogFont(Font, Changed);
        EXPECT_EQ(F.CurrFont(), 1);
        F.SetLogFont(Font, Plain);
        EXPECT_EQ(F.CurrFont(), 0);
        EXPECT_EQ(F.Objects().size(), 2u);
    }
}

TEST(ZelFile, CanvasObjectsBecomeTableEntries)
{
    TFont Font;
    Font.SetName(QStringLiteral("Liberation Sans Narrow With A Very Long Name"));
    Font.SetSize(12);
    Font.SetColor(clRed);
    // Name, size and colour are taken from the font object, the remaining attributes from this
    // structure, so each side gets values that can be told apart.
    LOGFONTW Log;
    Log.lfWeight = 700;
    Log.lfEscapement = -900;
    Log.lfItalic = 1;
    Log.lfCharSet = 2;
    Log.lfQuality = 5;
    TPen Pen;
    Pen.SetColor(clBlue);
    Pen.SetWidth(3);
    Pen.SetStyle(psDash);
    Pen.SetMode(pmXor);
    TBrush Brush;
    Brush.SetColor(clYellow);
    Brush.SetStyle(bsClear);

    TZelZelFile F;
    F.BeginDoc();
    F.SetLogFont(Font, Log);
    F.SetPen(Pen);
    F.SetBrush(Brush);
    ASSERT_EQ(F.Objects().size(), 3u);
    const TZelLogFont& Entry = F.Objects()[0].LogFont;
    EXPECT_EQ(Entry.Color, clRed);
    EXPECT_EQ(Entry.Size, 12);
    EXPECT_EQ(Entry.Weight, 700);
    EXPECT_EQ(Entry.Escapement, 0xFC7C); // the low 16 bits of -900
    EXPECT_EQ(Entry.Italic, 1);
    EXPECT_EQ(Entry.CharSet, 2);
    EXPECT_EQ(Entry.Quality, 5);
    // A face name field has 32 characters including its terminating zero, so the first 31 are
    // kept.
    EXPECT_EQ(Entry.FaceName(), QStringLiteral("Liberation Sans Narrow With A V"));
    EXPECT_EQ(F.Objects()[1].LogPen, (TZelLogPen{clBlue, psDash, 3, pmXor}));
    EXPECT_EQ(F.Objects()[2].LogBrush, (TZelLogBrush{clYellow, bsClear}));

    // A pen's width takes 16 bits in the file. Unlike a coordinate, which loses its upper bits, a
    // width that does not fit is refused.
    Pen.SetWidth(70000);
    EXPECT_THROW(F.SetPen(Pen), ERangeError);
}

// Selecting the font of the last selection again is the common case and takes a
// shortcut; every change of an input must still reach the table, and a new document
// must start from an empty one.
TEST(ZelFile, RepeatedFontSelectionsFollowEveryChangeOfTheirInputs)
{
    TFont Font;
    Font.SetName(QStringLiteral("Liberation Sans"));
    Font.SetSize(10);
    LOGFONTW Log;
    TZelZelFile F;
    F.BeginDoc();
    // Returns the table index now in force, so each expectation below tells whether the call found
    // an entry or added one.
    const auto Select = [&] {
        F.SetLogFont(Font, Log);
        return F.CurrFont();
    };
    EXPECT_EQ(Select(), 0);
    EXPECT_EQ(Select(), 0);
    Font.SetColor(clRed);
    EXPECT_EQ(Select(), 1);
    Log.lfWeight = 700;
    EXPECT_EQ(Select(), 2);
    Font.SetName(QStringLiteral("Liberation Serif"));
    EXPECT_EQ(Select(), 3);
    Font.SetSize(12);
    EXPECT_EQ(Select(), 4);
    // All inputs go back to their first values, four steps after they were last used. The search
    // must cover the whole table and find entry 0, not just compare with the previous selection.
    Font.SetName(QStringLiteral("Liberation Sans"));
    Font.SetSize(10);
    Font.SetColor(clWindowText);
    Log.lfWeight = 0;
    EXPECT_EQ(Select(), 0);
    ASSERT_EQ(F.Objects().size(), 5u);
    EXPECT_EQ(F.Objects()[4].LogFont.Size, 12);

    // The inputs are unchanged across BeginDoc, so a shortcut remembered from the old document
    // would return 0 without adding anything; the check on the table's size catches that.
    F.BeginDoc();
    EXPECT_EQ(Select(), 0);
    ASSERT_EQ(F.Objects().size(), 1u);
    EXPECT_EQ(F.Objects()[0].LogFont.FaceName(), QStringLiteral("Liberation Sans"));
}

TEST(ZelFile, SaveLoadSaveGivesIdenticalBytes)
{
    TZelZelFile F;
    RecordEveryKind(F);
    const QByteArray First = SaveBytes(F);

    TZelZelFile G;
    LoadBytes(G, First);
    // The file stores at most 100 characters of the description, while the recording document
    // still has all of them.
    EXPECT_EQ(G.Description(), F.Description().left(100));
    EXPECT_EQ(G.PageCount(), F.PageCount());
    EXPECT_EQ(G.Objects().size(), F.Objects().size());
    EXPECT_EQ(G.UserStream().Bytes(), F.UserStream().Bytes());
    // The two resolutions differ, so values swapped on the way would be noticed.
    EXPECT_EQ(G.PixelsPerInchX(), 300);
    EXPECT_EQ(G.PixelsPerInchY(), 200);
    // Equal bytes alone would not show that the records can be read, so each page is walked
    // through as well.
    for (int Page = 1; Page <= G.PageCount(); ++Page)
        EXPECT_NO_THROW(G.CheckPage(Page)) << "page " << Page;
    EXPECT_EQ(SaveBytes(G).toHex(' '), First.toHex(' '));

    // Through a file as well.
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("report.zel"));
    G.SaveToFile(Name);
    TZelZelFile H;
    H.LoadFromFile(Name);
    EXPECT_EQ(SaveBytes(H).toHex(' '), First.toHex(' '));
}

TEST(ZelFile, PageSettingsAreRecordedPerPageAndTheDocumentKeepsItsOwn)
{
    TZelZelFile F;
    F.BeginDoc();
    F.Textout(0, 0, QStringLiteral("portrait"));
    // Changed before NewPage, so page 2 starts with these settings while page 1 has already
    // recorded its own.
    F.ZelPrinterSetup().SetOrientation(2);
    F.ZelPrinterSetup().SetFormName(QStringLiteral("Legal sheets")); // 12 characters
    F.NewPage();
    EXPECT_TRUE(F.Running());

    TZelPrinterSetup Settings;
    // While recording, the last page is not complete: page 2 answers for page 1.
    EXPECT_TRUE(F.GetPagePrinterInfo(Settings, 2));
    EXPECT_EQ(Settings.Orientation(), 1);
    F.EndDoc();

    // Playback of page 2 reads its settings into the current settings ...
    EXPECT_TRUE(F.GetPagePrinterInfo(F.ZelPrinterSetup(), 2));
    EXPECT_EQ(F.ZelPrinterSetup().Orientation(), 2);
    EXPECT_EQ(F.ZelPrinterSetup().FormName(), QStringLiteral("Legal sheets"));
    // ... but the saved file keeps the document's own.
    TZelZelFile G;
    // The current settings are those of page 2 at this moment; saving must not take them for the
    // document's.
    LoadBytes(G, SaveBytes(F));
    EXPECT_EQ(G.ZelPrinterSetup().Orientation(), 1);
    EXPECT_EQ(G.DocumentPrinterSetup().Orientation(), 1);
    TZelPrinterSetup Page1, Page2;
    EXPECT_TRUE(G.GetPagePrinterInfo(Page1, 1));
    EXPECT_TRUE(G.GetPagePrinterInfo(Page2, 2));
    EXPECT_EQ(Page1.Orientation(), 1);
    EXPECT_EQ(Page2.Orientation(), 2);
    EXPECT_EQ(Page2.FormName(), QStringLiteral("Legal sheets"));
    // A page number past the end answers for the last page.
    EXPECT_TRUE(G.GetPagePrinterInfo(Page1, 9));
    EXPECT_EQ(Page1.Orientation(), 2);

    // Without a page the answer is false, yet the result still receives the current settings, here
    // the four copies.
    TZelZelFile Empty;
    Empty.ZelPrinterSetup().SetCopies(4);
    EXPECT_FALSE(Empty.GetPagePrinterInfo(Page1, 1));
    EXPECT_EQ(Page1.Copies(), 4);
}

TEST(ZelFile, EndDocWritesTheFileAtomicallyAndReportsFailure)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("out.zel"));
    {
        TZelZelFile F;
        // The flag and the name have to be set before EndDoc, since that call does the writing.
        F.SetCreateFile(true);
        F.SetFileName(Name);
        F.BeginDoc();
        F.Textout(1, 2, QStringLiteral("saved"));
        F.EndDoc();
        TZelZelFile G;
        G.LoadFromFile(Name);
        EXPECT_EQ(SaveBytes(G), SaveBytes(F));
        // The folder must hold the finished file and nothing else, so no temporary file may stay
        // behind.
        EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.zel")});
    }
    {
        TZelZelFile F;
        F.SetCreateFile(true);
        F.SetFileName(Dir.filePath(QStringLiteral("missing/folder/out.zel")));
        F.BeginDoc();
        // The error is raised only after recording has ended: the document is no longer running
        // and keeps its page.
        EXPECT_THROW(F.EndDoc(), EStreamError);
        EXPECT_FALSE(F.Running());
        EXPECT_EQ(F.PageCount(), 1);
    }
}

// A page file that EndDoc writes records its pages straight into the file's temporary
// file beside it, not into the temporary folder, and the file holds the same bytes as
// the same document recorded and saved afterwards; the page file stays readable and
// saves again to another name.
TEST(ZelFile, EndDocWritesTheRecordsItHasPutIntoTheFileWhileRecording)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("out.zel"));
    const auto Record = [](TZelZelFile& F) {
        F.SetDescription(QStringLiteral("many pages"));
        F.BeginDoc();
        for (int Page = 1; Page <= 1500; ++Page) {
            if (Page > 1)
                F.NewPage();
            F.SetPen({Page % 7, 0, 1, 4});
            for (int Line = 0; Line < 12; ++Line)
                F.Textout(10, Line * 20, QStringLiteral("page %1, line %2 of the document").arg(Page).arg(Line));
        }
    };
    TZelZelFile Saved;
    Record(Saved);
    Saved.EndDoc();

    TZelZelFile F;
    F.SetCreateFile(true);
    F.SetFileName(Name);
    Record(F);
    ASSERT_GT(F.Stream()->FileStreamSize(), 0);
    const QString Spill = QFile::symLinkTarget(F.Stream()->TempFileName());
    EXPECT_TRUE(Spill.startsWith(QFileInfo(Dir.path()).canonicalFilePath() + '/')) << Spill.toStdString();
    EXPECT_FALSE(QFile::exists(Name));
    F.EndDoc();

    QFile File(Name);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    const QByteArray Written = File.readAll();
    EXPECT_EQ(Written, SaveBytes(Saved));
    EXPECT_EQ(SaveBytes(F), Written);
    const QString Copy = Dir.filePath(QStringLiteral("copy.zel"));
    F.SaveToFile(Copy);
    QFile Again(Copy);
    ASSERT_TRUE(Again.open(QIODevice::ReadOnly));
    EXPECT_EQ(Again.readAll(), Written);
    EXPECT_EQ(QDir(Dir.path()).entryList(QDir::Files | QDir::Hidden), (QStringList{"copy.zel", "out.zel"}));
}

TEST(ZelFile, SavingWhileRecordingLeavesTheTargetUntouched)
{
    QTemporaryDir Dir;
    const QString Name = Dir.filePath(QStringLiteral("keep.zel"));
    {
        QFile File(Name);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        File.write("old");
    }
    TZelZelFile F;
    F.BeginDoc();
    // Saving a document that is still being recorded does nothing and raises nothing, so callers
    // get no sign of it and must call EndDoc first.
    F.SaveToFile(Name);
    TMemoryStream S;
    F.SaveToStream(S);
    EXPECT_EQ(S.Size(), 0);
    QFile File(Name);
    ASSERT_TRUE(File.open(QIODevice::ReadOnly));
    EXPECT_EQ(File.readAll(), QByteArray("old"));
}

TEST(ZelFile, LimitsAreClearErrors)
{
    TZelZelFile F;
    F.BeginDoc();
    // The colour differs in each round, so every pen adds an entry; the indexes 0 to 32766 fill
    // the table.
    for (int I = 0; I < 32767; ++I)
        F.SetPen({I, 0, 1, 4});
    EXPECT_EQ(ErrorOf<EWriteError>([&] { F.SetPen({-1, 0, 1, 4}); }),
              QStringLiteral("A page file holds at most 32767 different fonts, pens and brushes"));
    // An object already in the table can still be selected.
    EXPECT_NO_THROW(F.SetPen({5, 0, 1, 4}));
    EXPECT_EQ(F.CurrPen(), 5);

    // The number of points is stored as a signed 16-bit value, so 32768 is the first count that
    // does not fit and 32767 the last that does.
    std::vector<TPoint> Points(32768);
    EXPECT_THROW(F.PolyDrawType(0, Points), EWriteError);
    Points.pop_back();
    EXPECT_NO_THROW(F.PolyDrawType(0, Points));

    // Without BeginDoc there is no page to record on.
    TZelZelFile Idle;
    EXPECT_THROW(Idle.Textout(0, 0, QStringLiteral("x")), EInvalidOperation);
}

// Files of the older versions, built byte by byte, load with their texts, fonts and
// page settings, and save again in their own layout.
TEST(ZelFile, OlderVersionsLoad)
{
    // The list has values on both sides of version 3.0, where the expected collation changes, and
    // both ends of the range.
    for (const float Version : {4.0f, 4.5f, 3.0f, 2.0f, 1.0f}) {
        SCOPED_TRACE(Version);
        const QByteArray Bytes = OldVersionFile(Version);
        TZelZelFile F;
        LoadBytes(F, Bytes);
        // These version numbers have exact binary forms, so comparing floating-point values
        // directly is fine.
        EXPECT_EQ(F.Version(), Version);
        EXPECT_EQ(F.Description(), QStringLiteral("Réport"));
        ASSERT_EQ(F.Objects().size(), 2u);
        EXPECT_EQ(F.Objects()[0].LogFont.FaceName(), QStringLiteral("Courier New"));
        EXPECT_EQ(F.Objects()[0].LogFont.Size, 12);
        EXPECT_EQ(F.Objects()[1].LogPen.Width, 3);
        ASSERT_EQ(F.PageCount(), 2);
        EXPECT_EQ(F.ZelPrinterSetup().PaperSize(), 9);
        // The files are built with collated copies only below 3.0, so a loader that uses one rule
        // for all versions fails on one side.
        EXPECT_EQ(F.ZelPrinterSetup().CollatedCopies(), Version >= 3.0f ? false : true);

        for (int Page = 1; Page <= 2; ++Page) {
            EXPECT_NO_THROW(F.CheckPage(Page));
            // CheckPage only shows that the records can be walked; the texts are read here to
            // catch a wrong conversion, which is why they hold accented letters.
            const OldPageContent Content = ReadOldPage(F, Page);
            EXPECT_EQ(Content.Text, QStringLiteral("Café %1").arg(Page));
            EXPECT_EQ(Content.Justified, QStringLiteral("Zoë"));
            TZelPrinterSetup Settings;
            EXPECT_TRUE(F.GetPagePrinterInfo(Settings, Page));
            EXPECT_EQ(Settings.Orientation(), Page);
        }
        // Equality with the source also means that loading must not raise the version or rewrite
        // the records in the current layout.
        EXPECT_EQ(SaveBytes(F).toHex(' '), Bytes.toHex(' '));
    }
}

TEST(ZelFile, AFileNamedOtherwiseButWithTheKeyLoads)
{
    QByteArray Bytes = SaveBytes(*RecordedSample());
    // The first three bytes are only a name; the number after them decides whether the file is
    // accepted. The name is kept and written out again on saving.
    Bytes.replace(0, 3, "ABC");
    TZelZelFile F;
    EXPECT_NO_THROW(LoadBytes(F, Bytes));
    EXPECT_EQ(SaveBytes(F).left(3), QByteArray("ABC"));
}

// An object-table entry of a kind code this library does not know has no body: it
// loads as an entry of kind zotNone, whose selection changes nothing, and is saved
// with a kind code of its own so that the table keeps its count.
TEST(ZelFile, AnEntryOfAnUnknownKindIsAnEmptyEntry)
{
    QByteArray Bytes = SaveBytes(*RecordedSample());
    const int TableStart = 261; // the sample's one entry, its pen
    Bytes.insert(TableStart, Hex("0900"));
    PatchWord(Bytes, 221, 2);
    PatchLongInt(Bytes, 11, SampleHeaderLen(Bytes) + 2);

    TZelZelFile F;
    LoadBytes(F, Bytes);
    ASSERT_EQ(F.Objects().size(), 2u);
    EXPECT_EQ(F.Objects()[0].ObjectType, zotNone);
    EXPECT_EQ(F.Objects()[1].ObjectType, zotPen);
    EXPECT_EQ(F.Objects()[1].LogPen.Width, SamplePen().Width);
    // The page's pen selection now names the empty entry.
    EXPECT_NO_THROW(F.CheckPage(1));
    TLoggingDeviceContext DC(TDeviceCaps::Display(816, 1056, 96, 96));
    EXPECT_TRUE(F.PlayPage(DC, 1).Complete);
    EXPECT_EQ(F.LastPen(), -1);
    EXPECT_FALSE(DC.Calls().join('\n').contains(QStringLiteral("CreatePen")));

    const QByteArray Saved = SaveBytes(F);
    EXPECT_EQ(Saved.mid(TableStart, 2), Hex("0000"));
    TZelZelFile Again;
    LoadBytes(Again, Saved);
    ASSERT_EQ(Again.Objects().size(), 2u);
    EXPECT_EQ(Again.Objects()[0].ObjectType, zotNone);
    EXPECT_EQ(Again.Objects()[1].ObjectType, zotPen);
}

// Corrupt files: each mutation of a valid file gives its own clear error when loaded
// or when its page is read, and leaves the page file cleared.
TEST(ZelFile, CorruptFilesGiveClearErrors)
{
    const QByteArray Valid = SaveBytes(*RecordedSample());
    const int Records = SampleHeaderLen(Valid);
    struct Case {
        const char* Name;
        std::function<void(QByteArray&)> Mutate;
        const char* Message; // a part of the expected message
    };
    const auto PutLong = [](QByteArray& B, int At, qint32 V) { PatchLongInt(B, At, V); };
    const auto PutWord = [](QByteArray& B, int At, quint16 V) { PatchWord(B, At, V); };
    const std::vector<Case> Cases = {
        {"empty", [](QByteArray& B) { B.clear(); }, "truncated at offset 0"},
        {"other key", [&](QByteArray& B) { PutLong(B, 3, 101072); }, "ERROR: not an ZEL file"},
        {"newer version", [&](QByteArray& B) { PutLong(B, 7, 0x40B00000); }, "This ZEL File Version is not supported"},
        {"NaN version", [&](QByteArray& B) { PutLong(B, 7, 0x7FC00000); }, "This ZEL File Version is not supported"},
        {"negative version", [&](QByteArray& B) { PutLong(B, 7, int(0xBF800000)); }, "not supported"},
        {"header length off", [&](QByteArray& B) { PutLong(B, 11, Records + 1); }, "places the records at offset"},
        {"too many objects", [&](QByteArray& B) { PutWord(B, 221, 40000); }, "at most 32767"},
        // The records' first bytes are taken for entries of unknown kinds, which have no body.
        {"more objects than stored", [&](QByteArray& B) { PutWord(B, 221, 3); }, "places the records at offset"},
        {"fewer objects than stored", [&](QByteArray& B) { PutWord(B, 221, 0); }, "places the records at offset"},
        {"settings not a block", [&](QByteArray& B) { PutWord(B, 227, 100); }, "Expected the printer settings"},
        {"negative user data", [&](QByteArray& B) { PutLong(B, 249, -1); }, "Bad length -1 of the application data at offset 249"},
        {"huge user data", [&](QByteArray& B) { PutLong(B, 249, 0x7FFFFFFF); }, "Bad length 2147483647"},
        {"negative page count", [&](QByteArray& B) { PutLong(B, 217, -1); }, "Bad page count -1"},
        {"huge page count", [&](QByteArray& B) { PutLong(B, 217, 0x40000000); }, "Bad page count 1073741824"},
        {"page outside", [&](QByteArray& B) { PutLong(B, 257, 0x7FFFFFF0); }, "outside the"},
        {"negative page offset", [&](QByteArray& B) { PutLong(B, 257, -4); }, "outside the"},
        {"pages out of order", [&](QByteArray& B) { PutLong(B, 257, 0); }, "not after page 1"},
        // An entry of an unknown kind has no body: the pen's body is left over.
        {"unknown object kind", [&](QByteArray& B) { PutWord(B, 261, 9); }, "places the records at offset 271, but they start at offset 263"},
        {"object body cut", [&](QByteArray& B) { B.truncate(262); }, "truncated at offset 261"},
        // Records (offsets from the record stream, see RecordedSample).
        {"bad object index", [&](QByteArray& B) { PutWord(B, Records + 26, 5); }, "names object 5, but the object table holds 1"},
        {"negative object index", [&](QByteArray& B) { PutWord(B, Records + 26, 0xFFFF); }, "names object -1"},
        {"unknown record code", [&](QByteArray& B) { PutWord(B, Records + 28, 99); }, "Unknown record code 99 at offset 28"},
        {"negative text length", [&](QByteArray& B) { PutLong(B, Records + 34, -1); }, "Bad length -1 of a text at offset 34"},
        {"huge text length", [&](QByteArray& B) { PutLong(B, Records + 34, 0x7FFFFFFF); }, "Bad length 2147483647 of a text"},
        {"unknown polygon kind", [&](QByteArray& B) { PutWord(B, Records + 44, 7); }, "Unknown polygon kind 7"},
        {"negative point count", [&](QByteArray& B) { PutWord(B, Records + 46, 0xFFFF); }, "Bad point count -1"},
        {"huge point count", [&](QByteArray& B) { PutWord(B, Records + 46, 5000); }, "Bad point count 5000"},
        {"rich-text length", [&](QByteArray& B) { PutLong(B, Records + 58, 99); }, "gives length 99, but holds 27 bytes"},
        {"huge blob", [&](QByteArray& B) { PutLong(B, Records + 79, 0x7FFFFFF0); }, "Bad length 2147483632 of a picture or rich text"},
        {"unknown shade", [&](QByteArray& B) { PutWord(B, Records + 95, 9); }, "Unknown shade 9"},
        {"records cut", [&](QByteArray& B) { B.truncate(Records + 37); }, "Page 2 starts at offset 99, which is outside the 37 bytes"},
        {"page settings cut", [&](QByteArray& B) { B.truncate(Records + 99 + 5); }, "101"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        QByteArray Bytes = Valid;
        C.Mutate(Bytes);
        TZelZelFile F;
        const QString Message = ErrorOf([&] {
            LoadBytes(F, Bytes);
            for (int Page = 1; Page <= F.PageCount(); ++Page)
                F.CheckPage(Page);
        });
        EXPECT_TRUE(Message.contains(QString::fromUtf8(C.Message))) << Message.toStdString();
    }

    TZelZelFile F;
    LoadBytes(F, OldVersionFile(3.0f));
    QByteArray Bad = Valid;
    PatchLongInt(Bad, 3, 0);
    EXPECT_THROW(LoadBytes(F, Bad), EReadError);
    EXPECT_EQ(F.PageCount(), 0);
    EXPECT_EQ(F.Stream(), nullptr);
    EXPECT_EQ(F.Version(), ZelFileVersion);
    EXPECT_TRUE(F.Description().isEmpty());
    EXPECT_TRUE(F.Objects().empty());
}

TEST(ZelFile, BadBarcodeSymbolRecordsGiveClearErrors)
{
    TZelZelFile Recorded;
    Recorded.BeginDoc();
    Recorded.PrintSymbol(1, 2, 3, 4, 5, false, false, SmallSymbol());
    Recorded.EndDoc();
    const QByteArray Valid = SaveBytes(Recorded);
    const int At = int(Valid.indexOf(Hex("2e00 20000000")));
    ASSERT_GT(At, 0);
    struct Case {
        const char* Name;
        int Offset; // from the record's code
        quint16 Value;
        const char* Message;
    };
    const Case Cases[] = {
        {"length", 2, 99, "gives length 99, but holds 32 bytes"},
        {"symbology", 18, 4, "Unknown barcode symbology 4"},
        {"rows", 26, 201, "Unknown barcode row count 201"},
        {"columns", 28, 1153, "Unknown barcode column count 1153"},
        {"more rows than stored", 26, 3, "gives length 32, but holds 34 bytes"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        QByteArray Bytes = Valid;
        PatchWord(Bytes, At + C.Offset, C.Value);
        TZelZelFile F;
        LoadBytes(F, Bytes);
        const QString Message = ErrorOf([&] { F.CheckPage(1); });
        EXPECT_TRUE(Message.contains(QString::fromUtf8(C.Message))) << Message.toStdString();
        EXPECT_TRUE(Message.startsWith(QStringLiteral("Page 1: "))) << Message.toStdString();
    }
}

// Cut at every length, a file is refused with an error that names the place, or loads
// and its pages read without a crash as far as the records go.
TEST(ZelFile, TruncatedAtEveryLength)
{
    const QByteArray Valid = SaveBytes(*RecordedSample());
    const int Records = SampleHeaderLen(Valid);
    // The full length is left out, so every round lacks at least one byte.
    for (int Length = 0; Length < Valid.size(); ++Length) {
        SCOPED_TRACE(Length);
        TZelZelFile F;
        try {
            LoadBytes(F, Valid.left(Length));
            // Loading may succeed only once the whole header is there; a cut before that must end
            // in the catch below.
            ASSERT_GE(Length, Records) << "loaded a file cut inside its header";
            for (int Page = 1; Page <= F.PageCount(); ++Page)
                F.CheckPage(Page);
        } catch (const EReadError& E) {
            // Only read errors are caught, so an error of another type fails the test. The message
            // must give a number for the place.
            EXPECT_TRUE(E.Message().contains(QRegularExpression(QStringLiteral("(offset|position) \\d+"))))
                << E.Message().toStdString();
        }
    }
}

// The files of these tests are the seed corpus of the page-file fuzz target: when
// KIV_FUZZ_CORPUS names a folder (fuzz/run.sh sets it), they are written to its
// "zelfile" subfolder. Each seed must load and read cleanly.
TEST(ZelFile, SeedCorpusFilesLoad)
{
    std::vector<std::pair<QString, QByteArray>> Seeds;
    Seeds.emplace_back(QStringLiteral("sample"), SaveBytes(*RecordedSample()));
    {
        TZelZelFile F;
        RecordEveryKind(F);
        Seeds.emplace_back(QStringLiteral("every-kind"), SaveBytes(F));
    }
    for (const float Version : {4.0f, 3.0f, 2.0f, 1.0f})
        Seeds.emplace_back(QStringLiteral("version-%1").arg(double(Version)), OldVersionFile(Version));

    for (const auto& [Name, Bytes] : Seeds) {
        SCOPED_TRACE(Name.toStdString());
        TZelZelFile F;
        LoadBytes(F, Bytes);
        for (int Page = 1; Page <= F.PageCount(); ++Page)
            EXPECT_NO_THROW(F.CheckPage(Page));
        test::WriteFuzzSeed(QStringLiteral("zelfile"), Name + QStringLiteral(".zel"), Bytes);
    }
}
