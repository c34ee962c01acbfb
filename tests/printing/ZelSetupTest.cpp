/*
 * Checks TZelPrinterSetup on its whole way: setters record changes, the setup is written as a
 * tagged binary block, read back, and applied to a printer. The changed flags link these steps,
 * because setters and reading raise them and SetData uses them to choose what to send. After
 * sending, the setup takes over what the printer really accepted. The stream tests compare exact
 * bytes, since the block is a stored format. The printer tests run against a fake queue and look
 * at the device mode it received or ended up with.
 */
#include "kiv/printing/ZelSetup.h"

#include "kiv/output/ZelTypes.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "printing/OfficePrinter.h"

#include "support/FuzzSeed.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

QByteArray Hex(const char* Text)
{
    // QByteArray::fromHex skips characters that are not hex digits, so the test data may use
    // blanks to group bytes.
    return QByteArray::fromHex(QByteArray(Text));
}

// The result starts with the two-byte record code. ReadBlock expects a block without it, so
// callers pass the bytes through mid(2) first.
QByteArray Written(const TZelPrinterSetup& Setup)
{
    TMemoryStream Stream;
    Setup.WriteToStream(Stream);
    return Stream.Bytes();
}

// Reads Bytes (a block after its record code) into Setup; Pos gets the stream
// position afterwards.
bool ReadBlock(TZelPrinterSetup& Setup, const QByteArray& Bytes, qint64* Pos = nullptr)
{
    TMemoryStream Stream;
    Stream.WriteBytes(Bytes);
    // Writing leaves the position at the end; without going back, the read would find no bytes.
    Stream.SetPosition(0);
    // If this throws, Pos is not written, so a position is available only after a normal return.
    const bool Result = Setup.ReadFromStream(Stream);
    if (Pos)
        *Pos = Stream.Position();
    return Result;
}

TEST(ZelPrinterSetupTest, SettersRecordRealChangesOnly)
{
    TZelPrinterSetup S;
    // One copy, a length of 11.0 and an empty form name are what a fresh setup already holds, so
    // none of these calls may raise a flag.
    S.SetCopies(1);
    S.SetLength(11.0);
    S.SetFormName(QString());
    for (int I = 0; I < ZelPrintSettingCount; ++I)
        EXPECT_FALSE(S.IsChanged(TZelPrintSettings(I)));
    S.SetCopies(2);
    S.SetCollatedCopies(false);
    S.SetFormName(QStringLiteral("a4"));
    EXPECT_TRUE(S.IsChanged(zpsCopies));
    EXPECT_TRUE(S.IsChanged(zpsCollate));
    EXPECT_TRUE(S.IsChanged(zpsFormName));
    // Lowers the flags only; the values stay, as the two copies below show.
    S.ClearSettings();
    EXPECT_FALSE(S.IsChanged(zpsCopies));
    EXPECT_EQ(S.Copies(), 2);
}

TEST(ZelPrinterSetupTest, BlockBytes)
{
    struct Case {
        const char* Name;
        void (*Change)(TZelPrinterSetup&);
        QByteArray Bytes;
    };
    // After the record code 6500 come a four-byte length and then the entries, each a two-byte tag
    // and its value, low byte first. The length counts neither the code nor itself. A fresh setup
    // writes orientation, paper size, source and duplex even when unchanged: four entries of four
    // bytes give 16, or 10000000. Other entries are added when their setting has changed.
    const Case Cases[] = {
        {"fresh setup", [](TZelPrinterSetup&) {},
         Hex("6500" "10000000" "00000100" "01000100" "06000100" "09000100")},
        {"length and width",
         [](TZelPrinterSetup& S) {
             // Length and width are stored in tenths of a millimetre as four bytes: 8.5 * 254 =
             // 2159 = 0x086f, written 6f080000. The two six-byte entries raise the block length
             // from 16 to 28, or 0x1c.
             S.SetLength(8.5);
             S.SetWidth(11);
         },
         Hex("6500" "1c000000" "00000100" "01000100" "02006f080000" "0300ea0a0000" "06000100"
             "09000100")},
        {"every tag",
         [](TZelPrinterSetup& S) {
             S.SetOrientation(2);
             S.SetPaperSize(9);
             S.SetLength(210 / 25.4);
             S.SetWidth(297 / 25.4);
             S.SetScale(90);
             S.SetCopies(3);
             S.SetSource(4);
             // Negative values are stored in two's complement, so -3 becomes fdff.
             S.SetPrintQuality(-3);
             S.SetColor(1);
             S.SetDuplex(2);
             S.SetYResolution(600);
             S.SetTTOption(3);
             // Collation is the one value of a single byte, so its entry is three bytes long.
             S.SetCollatedCopies(false);
             // The name follows a two-byte count of bytes, not characters, as UTF-16 without a
             // closing null: "A4" gives count 4. All the entries add up to 63 bytes, or 0x3f.
             S.SetFormName(QStringLiteral("A4"));
         },
         Hex("6500" "3f000000" "00000200" "01000900" "020034080000" "03009a0b0000" "04005a00"
             "05000300" "06000400" "0700fdff" "08000100" "09000200" "0a005802" "0b000300"
             "0c0000" "0d0004004100" "3400")},
        {"16-bit values keep their low bits",
         [](TZelPrinterSetup& S) { S.SetCopies(0x12345); },
         Hex("6500" "14000000" "00000100" "01000100" "05004523" "06000100" "09000100")},
        {"form name cut to 31 characters",
         [](TZelPrinterSetup& S) { S.SetFormName(QString(40, QLatin1Char('x'))); },
         Hex("6500" "52000000" "00000100" "01000100" "06000100" "09000100" "0d003e00") +
             Hex("7800").repeated(31)},
        {"form name cut before a surrogate pair",
         [](TZelPrinterSetup& S) { S.SetFormName(QString(30, QLatin1Char('x')) + QStringLiteral("\U0001D11E")); },
         Hex("6500" "50000000" "00000100" "01000100" "06000100" "09000100" "0d003c00") +
             Hex("7800").repeated(30)},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TZelPrinterSetup S;
        C.Change(S);
        // Compared as hex text so that a failure prints readable bytes.
        EXPECT_EQ(Written(S).toHex().toStdString(), C.Bytes.toHex().toStdString());
    }
}

TEST(ZelPrinterSetupTest, EveryTagRoundTripsAndCountsAsChanged)
{
    // Each value differs from that of a fresh setup; an unchanged optional setting would be left
    // out of the block and the test would miss its tag.
    TZelPrinterSetup Source;
    Source.SetOrientation(2);
    Source.SetPaperSize(256);
    Source.SetLength(5.5);
    Source.SetWidth(3);
    Source.SetScale(50);
    Source.SetCopies(7);
    Source.SetSource(261);
    Source.SetPrintQuality(-1);
    Source.SetColor(1);
    Source.SetDuplex(3);
    Source.SetYResolution(1200);
    Source.SetTTOption(1);
    Source.SetCollatedCopies(false);
    Source.SetFormName(QStringLiteral("Twelve chars"));
    const QByteArray Bytes = Written(Source);
    // The form name is the last entry. Its 12 characters take 24 bytes, so the count sits 26 bytes
    // before the end and reads 0x18.
    EXPECT_EQ(Bytes.mid(Bytes.size() - 26, 2).toHex(), QByteArray("1800")); // 24 bytes

    TZelPrinterSetup Read;
    qint64 Pos = 0;
    ASSERT_TRUE(ReadBlock(Read, Bytes.mid(2), &Pos));
    EXPECT_EQ(Pos, Bytes.size() - 2);
    EXPECT_TRUE(Read.IsEqual(Source));
    EXPECT_EQ(Read.FormName(), QStringLiteral("Twelve chars"));
    for (int I = 0; I < ZelPrintSettingCount; ++I)
        EXPECT_TRUE(Read.IsChanged(TZelPrintSettings(I))) << I;
    // Writing the setup that was read must give the same bytes, so nothing is lost, added or
    // reordered on the way.
    EXPECT_EQ(Written(Read), Bytes);
}

TEST(ZelPrinterSetupTest, ABlockOfDefaultsStillCountsAsChanged)
{
    // A page recorded as Letter portrait stays Letter portrait when read into a fresh
    // setup, whatever the printer's own paper is.
    TZelPrinterSetup Read;
    ASSERT_TRUE(ReadBlock(Read, Written(TZelPrinterSetup()).mid(2)));
    for (const TZelPrintSettings I : {zpsOrientation, zpsPaperSize, zpsDefaultSource, zpsDuplex})
        EXPECT_TRUE(Read.IsChanged(I)) << int(I);
    // Copies are not part of a block of defaults, and reading raises flags only for tags it meets.
    EXPECT_FALSE(Read.IsChanged(zpsCopies));

    TFakeQueue Q = OfficeQueue();
    // The printer starts in landscape with A4, so portrait and Letter below can come only from the
    // flags that reading raised.
    Q.Defaults.Set(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    TFakePrinterScope Scope({Q});
    Read.SetData();
    ASSERT_FALSE(Scope.Backend().Applied().empty());
    const TDeviceMode& Sent = Scope.Backend().Applied().back().Mode;
    EXPECT_EQ(Sent.PaperSize, DMPAPER_LETTER);
    EXPECT_EQ(Sent.Orientation, DMORIENT_PORTRAIT);
    EXPECT_EQ(Read.PaperSize(), DMPAPER_LETTER);
    EXPECT_EQ(Read.Orientation(), DMORIENT_PORTRAIT);
    EXPECT_DOUBLE_EQ(Read.Length(), 11.0);
}

TEST(ZelPrinterSetupTest, ReadingHandBuiltBlocks)
{
    struct Case {
        const char* Name;
        QByteArray Bytes; // after the record code
        bool Result;
        qint64 EndPos;
        int Orientation;
        int Duplex;
        QString FormName;
    };
    // EndPos includes the four length bytes. A length of zero or less returns false right after
    // them, at 4. An odd name length of 5 gives "AB" and still consumes the fifth byte, so that
    // the duplex tag behind it is read correctly. An unknown tag has no known size, so the reader
    // jumps to the block's end: the length 12 gives 16, and the duplex entry inside is not
    // applied. Bytes behind the block are left in the stream.
    const Case Cases[] = {
        {"empty length", Hex("00000000" "00000200"), false, 4, 1, 1, ""},
        {"negative length", Hex("ffffffff" "00000200"), false, 4, 1, 1, ""},
        {"odd form-name length", Hex("0d000000" "0d000500" "4100420043" "09000200"), true, 17,
         1, 2, "AB"},
        {"form name ends at a null", Hex("0a000000" "0d000600" "410000004200"), true, 14, 1, 1,
         "A"},
        {"long form name is cut", Hex("48000000" "0d004400") + Hex("6100").repeated(34), true,
         76, 1, 1, QString(31, QLatin1Char('a'))},
        {"long form name is cut before a surrogate pair",
         Hex("46000000" "0d004200") + Hex("6100").repeated(30) + Hex("34d8 1edd 6100"), true, 74, 1, 1,
         QString(30, QLatin1Char('a'))},
        {"unknown tag skips the block's rest",
         Hex("0c000000" "00000200" "0e00" "ffff" "09000300" "09000300"), true, 16, 2, 1, ""},
        {"block shorter than the stream", Hex("04000000" "00000200" "09000300"), true, 8, 2, 1,
         ""},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TZelPrinterSetup S;
        qint64 Pos = -1;
        EXPECT_EQ(ReadBlock(S, C.Bytes, &Pos), C.Result);
        EXPECT_EQ(Pos, C.EndPos);
        EXPECT_EQ(S.Orientation(), C.Orientation);
        EXPECT_EQ(S.Duplex(), C.Duplex);
        EXPECT_EQ(S.FormName(), C.FormName);
    }
}

TEST(ZelPrinterSetupTest, TruncatedBlocksAreErrors)
{
    struct Case {
        const char* Name;
        const char* Bytes;
        const char* Offset; // named in the message
    };
    // Offsets count from the start of the length field and name the tag of the entry that does not
    // fit. In "tag past the block" the first entry takes bytes 4 to 7, so the lone byte 09 is
    // reported at 8. In "value past the block" the value breaks off, but the offset is 4, where
    // its tag begins.
    const Case Cases[] = {
        {"no length", "0100", "position 0"},
        {"length past the stream", "10000000" "00000100", "offset 0"},
        {"value past the block", "03000000" "000001", "offset 4"},
        {"tag past the block", "05000000" "0000010009", "offset 8"},
        {"form name past the block", "08000000" "0d000800" "41004200", "offset 4"},
        {"huge form-name count", "06000000" "0d00ffff" "4100", "offset 4"},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TZelPrinterSetup S;
        try {
            ReadBlock(S, Hex(C.Bytes));
            // Reached only when the read did not throw; without it a block accepted by mistake
            // would pass unnoticed.
            ADD_FAILURE() << "no error";
        } catch (const EReadError& E) {
            EXPECT_TRUE(E.Message().contains(QLatin1String(C.Offset))) << E.what();
        }
    }
}

TEST(ZelPrinterSetupTest, OldPrinterRecord)
{
    TZelFilePrinterInfo Info;
    Info.Orientation = 2;
    Info.PaperSize = 9;
    Info.Length = 8.27;
    Info.Width = 11.69;
    Info.Scale = 100;
    Info.Copies = 2;
    Info.Source = 7;
    Info.PrintQuality = -3;
    Info.Color = 1;
    Info.Duplex = 3;
    Info.YResolution = 300;
    Info.TTOption = 2;
    Info.CollatedCopies = false;

    TZelPrinterSetup S;
    // Set beforehand to show that taking over the record empties the form name, so an earlier
    // "Letter" cannot remain beside paper size 9.
    S.SetFormName(QStringLiteral("Letter"));
    S.SetPrintInfo(Info);
    EXPECT_TRUE(S.FormName().isEmpty());
    EXPECT_EQ(S.PaperSize(), 9);
    EXPECT_DOUBLE_EQ(S.Width(), 11.69);
    EXPECT_FALSE(S.CollatedCopies());
    // Every flag goes up, the one for the emptied form name included, so the whole record counts
    // as changed.
    for (int I = 0; I < ZelPrintSettingCount; ++I)
        EXPECT_TRUE(S.IsChanged(TZelPrintSettings(I))) << I;

    TZelFilePrinterInfo Back;
    S.GetPrintInfo(Back);
    EXPECT_EQ(Back.Orientation, 2);
    EXPECT_EQ(Back.PrintQuality, -3);
    EXPECT_EQ(Back.Source, 7);
    EXPECT_DOUBLE_EQ(Back.Length, 8.27);
    EXPECT_FALSE(Back.CollatedCopies);
}

TEST(ZelPrinterSetupTest, EqualityAndRunningEquality)
{
    struct Case {
        const char* Name;
        void (*Change)(TZelPrinterSetup&);
        bool Running;
    };
    // Each case changes one setting of a copy of Base, so exactly that setting decides the result.
    // Scale, quality, colour, resolution and TrueType option do not break running equality; the
    // others here do. The form name is compared with regard to case, so "a4" differs from "A4".
    const Case Cases[] = {
        {"scale", [](TZelPrinterSetup& S) { S.SetScale(50); }, true},
        {"quality", [](TZelPrinterSetup& S) { S.SetPrintQuality(-1); }, true},
        {"colour", [](TZelPrinterSetup& S) { S.SetColor(1); }, true},
        {"resolution", [](TZelPrinterSetup& S) { S.SetYResolution(600); }, true},
        {"TrueType", [](TZelPrinterSetup& S) { S.SetTTOption(1); }, true},
        {"copies", [](TZelPrinterSetup& S) { S.SetCopies(2); }, false},
        {"length", [](TZelPrinterSetup& S) { S.SetLength(11.5); }, false},
        {"bin", [](TZelPrinterSetup& S) { S.SetSource(2); }, false},
        {"collation", [](TZelPrinterSetup& S) { S.SetCollatedCopies(false); }, false},
        {"form name case", [](TZelPrinterSetup& S) { S.SetFormName(QStringLiteral("a4")); }, false},
    };
    TZelPrinterSetup Base;
    Base.SetFormName(QStringLiteral("A4"));
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TZelPrinterSetup Other = Base;
        C.Change(Other);
        EXPECT_FALSE(Other.IsEqual(Base));
        EXPECT_EQ(Other.IsRunningEqual(Base), C.Running);
    }
    TZelPrinterSetup Same = Base;
    // The copy has the same values but no flags, so equality looks at values alone.
    Same.ClearSettings();
    EXPECT_TRUE(Same.IsEqual(Base));
}

// GoogleTest builds a new fixture for each test, so every test starts with an untouched queue.
// Sent gives the mode applied last and needs at least one earlier application, since back() on an
// empty list is undefined.
class ZelPrinterSetupPrinterTest : public ::testing::Test {
protected:
    TFakePrinterScope Scope{{OfficeQueue()}};
    const TDeviceMode& Sent() const { return Scope.Backend().Applied().back().Mode; }
};

TEST_F(ZelPrinterSetupPrinterTest, SetDataSendsChangesAndReadsBackWhatThePrinterTook)
{
    TZelPrinterSetup S;
    S.SetPaperSize(DMPAPER_LEGAL); // not offered: stays A4
    S.SetPaperSize(DMPAPER_A5);
    S.SetCopies(3);
    S.SetDuplex(DMDUP_VERTICAL);
    S.SetData();
    EXPECT_EQ(Sent().PaperSize, DMPAPER_A5);
    EXPECT_EQ(Sent().Copies, 3);
    EXPECT_EQ(Sent().Duplex, DMDUP_VERTICAL);
    EXPECT_FALSE(Sent().Has(DM_FORMNAME)); // the queue names the paper itself
    EXPECT_EQ(Printer().DeviceMode().FormName, QStringLiteral("A5"));

    // SetData ends by reading the printer back. A5 is held as 2100 x 1480 tenths of a millimetre,
    // and dividing by 254 gives inches, which replace the length and width the setup had before.
    EXPECT_DOUBLE_EQ(S.Length(), 2100 / 254.0);
    EXPECT_DOUBLE_EQ(S.Width(), 1480 / 254.0);
    EXPECT_EQ(S.FormName(), QStringLiteral("A5"));
    EXPECT_EQ(S.PrintQuality(), 300);
    EXPECT_EQ(S.YResolution(), 300);
    EXPECT_TRUE(S.IsChanged(zpsPaperSize)); // flags stay for the next application
    // 42 tenths of a millimetre at 300 dpi is 49 pixels on every side.
    EXPECT_DOUBLE_EQ(S.LeftPrintArea(), 49 / 300.0);
    // The exact value is 42 * 300 / 254 = 49.6 pixels; the fraction is dropped before the division
    // by 300.
    EXPECT_DOUBLE_EQ(S.TopPrintArea(), 49 / 300.0);
    EXPECT_DOUBLE_EQ(S.RightPrintArea(), 49 / 300.0);
    EXPECT_DOUBLE_EQ(S.BottomPrintArea(), 49 / 300.0);
    EXPECT_EQ(TZelPrinterSetup::PixelsPerInchX(), 300);
    EXPECT_EQ(TZelPrinterSetup::PrinterCount(), 1);
}

// Follows the search for a paper the queue offers. LETTERSMALL is missing by number, but its
// standard name matches the words of paper 400. "a5" matches without regard to case and is sent in
// the queue's own spelling, "A5". "Poster" matches nothing, so the paper number decides.
TEST_F(ZelPrinterSetupPrinterTest, PaperFallbacks)
{
    struct Case {
        const char* Name;
        int PaperSize;
        const char* FormName; // nullptr: form name left unchanged
        int SentPaper;
        const char* SentForm; // nullptr: no form name sent
    };
    // The printer starts with A4; Letter is the setup's default and so not a change.
    const Case Cases[] = {
        {"by number", DMPAPER_A5, nullptr, DMPAPER_A5, nullptr},
        {"by standard name", DMPAPER_LETTERSMALL, nullptr, 400, nullptr},
        {"by form name", DMPAPER_LETTER, "a5", DMPAPER_A5, "A5"},
        {"unknown form name falls back to the number", DMPAPER_A5, "Poster", DMPAPER_A5, "A5"},
        // Last resort: the paper of the printer's own form name.
        {"not offered", DMPAPER_A3, nullptr, DMPAPER_A4, nullptr},
        // A number without a standard name must not turn into Letter.
        {"no standard name", 48, nullptr, DMPAPER_A4, nullptr},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        // Puts the printer back to A4; otherwise the paper sent by one case would be the fallback
        // of the next.
        Printer().ResetDeviceMode();
        TZelPrinterSetup S;
        S.SetPaperSize(C.PaperSize);
        if (C.FormName)
            S.SetFormName(QString::fromLatin1(C.FormName));
        S.SetData();
        EXPECT_EQ(Sent().PaperSize, C.SentPaper);
        // A form name is sent only in the cases that set one; a change of paper number alone goes
        // out without it.
        EXPECT_EQ(Sent().Has(DM_FORMNAME), C.SentForm != nullptr);
        if (C.SentForm) {
            EXPECT_EQ(Sent().FormName, QString::fromLatin1(C.SentForm));
        }
    }
}

TEST_F(ZelPrinterSetupPrinterTest, UserSizeSendsLengthAndWidth)
{
    TZelPrinterSetup S;
    S.SetPaperSize(DMPAPER_USER);
    S.SetLength(6);
    S.SetWidth(4);
    S.SetData();
    EXPECT_EQ(Sent().PaperSize, DMPAPER_USER);
    // Inches become tenths of a millimetre: 6 * 254 = 1524 and 4 * 254 = 1016.
    EXPECT_EQ(Sent().PaperLength, 1524);
    EXPECT_EQ(Sent().PaperWidth, 1016);
}

TEST_F(ZelPrinterSetupPrinterTest, BinAndValueFallbacks)
{
    struct Case {
        const char* Name;
        void (*Change)(TZelPrinterSetup&);
        quint32 Flag;
        // For a value that is refused, this is the printer's own setting: quality -5 and 600 both
        // leave 300, and colour 3 leaves DMCOLOR_COLOR. Source 4 is not offered by number and ends
        // as 261, the bin whose name fits.
        int Sent; // what the device mode holds after SetData
    };
    const Case Cases[] = {
        {"bin by number", [](TZelPrinterSetup& S) { S.SetSource(DMBIN_LOWER); }, DM_DEFAULTSOURCE,
         DMBIN_LOWER},
        {"bin by standard name", [](TZelPrinterSetup& S) { S.SetSource(DMBIN_MANUAL); },
         DM_DEFAULTSOURCE, 261},
        {"bin not offered", [](TZelPrinterSetup& S) { S.SetSource(DMBIN_CASSETTE); },
         DM_DEFAULTSOURCE, DMBIN_UPPER},
        {"quality", [](TZelPrinterSetup& S) { S.SetPrintQuality(DMRES_DRAFT); }, DM_PRINTQUALITY,
         DMRES_DRAFT},
        {"quality out of range", [](TZelPrinterSetup& S) { S.SetPrintQuality(-5); },
         DM_PRINTQUALITY, 300},
        {"quality in dots per inch", [](TZelPrinterSetup& S) { S.SetPrintQuality(600); },
         DM_PRINTQUALITY, 300},
        {"monochrome", [](TZelPrinterSetup& S) { S.SetColor(DMCOLOR_MONOCHROME); }, DM_COLOR,
         DMCOLOR_MONOCHROME},
        {"colour out of range", [](TZelPrinterSetup& S) { S.SetColor(3); }, DM_COLOR,
         DMCOLOR_COLOR},
        {"landscape", [](TZelPrinterSetup& S) { S.SetOrientation(2); }, DM_ORIENTATION, 2},
        {"orientation out of range", [](TZelPrinterSetup& S) { S.SetOrientation(3); },
         DM_ORIENTATION, 1},
        {"resolution never sent", [](TZelPrinterSetup& S) { S.SetYResolution(1200); },
         DM_YRESOLUTION, 300},
        {"TrueType option needs a TrueType printer", [](TZelPrinterSetup& S) { S.SetTTOption(1); },
         DM_TTOPTION, DMTT_DOWNLOAD},
        {"scale", [](TZelPrinterSetup& S) { S.SetScale(75); }, DM_SCALE, 75},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        Printer().ResetDeviceMode();
        TZelPrinterSetup S;
        C.Change(S);
        S.SetData();
        // Taken from the printer and not from the last mode sent, because a refused value may be
        // absent from what was sent.
        const TDeviceMode& Now = Printer().DeviceMode();
        // Must stop the test here if the field is missing, since the next line dereferences the
        // pointer to it.
        ASSERT_TRUE(Now.Has(C.Flag));
        EXPECT_EQ(*Now.Field(C.Flag), C.Sent);
    }
}

TEST_F(ZelPrinterSetupPrinterTest, ResetThrowsAwayEarlierChanges)
{
    TZelPrinterSetup A5;
    A5.SetPaperSize(DMPAPER_A5);
    A5.SetData();
    ASSERT_EQ(Printer().DeviceMode().PaperSize, DMPAPER_A5);

    // Fresh setups each: after GetData a setup holds all of the printer's settings.
    TZelPrinterSetup Copies;
    Copies.SetCopies(2);
    Copies.SetData();
    // SetData puts only the changed copies on top of the printer's present state, so the A5 from
    // the earlier setup survives.
    EXPECT_EQ(Printer().DeviceMode().PaperSize, DMPAPER_A5);
    TZelPrinterSetup CopiesAfterReset;
    CopiesAfterReset.SetCopies(3);
    // First returns the printer to its defaults and then sends the change: the paper goes back to
    // A4 while the three copies arrive.
    CopiesAfterReset.SetDataReset();
    EXPECT_EQ(Printer().DeviceMode().PaperSize, DMPAPER_A4);
    EXPECT_EQ(Printer().DeviceMode().Copies, 3);
}

TEST(ZelPrinterSetupNoPrinterTest, ApplyingWithoutPrinterKeepsTheFields)
{
    TFakePrinterScope Scope;
    TZelPrinterSetup S;
    S.SetPaperSize(DMPAPER_A4);
    S.SetData();
    S.GetData();
    EXPECT_EQ(S.PaperSize(), DMPAPER_A4);
    EXPECT_DOUBLE_EQ(S.Length(), 11.0);
    EXPECT_EQ(S.LeftPrintArea(), 0);
    // The values are carried over to the printer settings even when there is no printer to take
    // them.
    EXPECT_TRUE(S.PrinterSettings().IsSet(zpsPaperSize));
    EXPECT_EQ(TZelPrinterSetup::PrinterCount(), 0);
    // Unlike the printer count, which is simply 0, the resolution has no value to give without a
    // printer, so callers must expect an exception.
    EXPECT_THROW(TZelPrinterSetup::PixelsPerInchX(), EPrinter);
}

TEST(ZelPrinterSetupConversionTest, PrinterSettingsInTenthsOfAMillimetre)
{
    TZelPrinterSetup S;
    S.SetLength(8.27);
    // 1e10 inches times 254 is far beyond a 32-bit integer, so the conversion has to throw instead
    // of wrapping round.
    S.SetWidth(1e10);
    EXPECT_THROW(S.CopyToPrinterSettings(), ERangeError);
    S.SetWidth(11.69);
    S.CopyToPrinterSettings();
    EXPECT_EQ(S.PrinterSettings().PaperLength(), 2101); // 2100.58 rounded
    // 11.69 * 254 = 2969.26, which rounds down, while the length above rounds up.
    EXPECT_EQ(S.PrinterSettings().PaperWidth(), 2969);
    // Collation was not changed on this setup, so copying must leave its flag down.
    EXPECT_FALSE(S.PrinterSettings().IsSet(zpsCollate));

    // Landscape A4 as a printer reports it.
    S.PrinterSettings().SetPaperLength(2100);
    S.PrinterSettings().SetPaperWidth(2970);
    S.CopyFromPrinterSettings();
    EXPECT_NEAR(S.Length(), 8.27, 0.005);
    EXPECT_NEAR(S.Width(), 11.69, 0.005);

    // One side of zero makes the whole size unusable: the length is still 2100, but both sides go
    // back to 11 x 8.5 inches.
    S.PrinterSettings().SetPaperWidth(0);
    S.CopyFromPrinterSettings();
    EXPECT_DOUBLE_EQ(S.Length(), 11.0);
    EXPECT_DOUBLE_EQ(S.Width(), 8.5);
}

// These blocks are the seed corpus of the printer-settings fuzz target: when
// KIV_FUZZ_CORPUS names a folder (fuzz/run.sh sets it), they are written to its
// "printersetup" subfolder, without their record code. Each seed must read.
TEST(ZelPrinterSetupTest, SeedCorpusBlocksRead)
{
    // Source and duplex are not set here, yet their tags are in the block, because they are
    // written even when unchanged.
    TZelPrinterSetup EveryTag;
    EveryTag.SetOrientation(2);
    EveryTag.SetPaperSize(256);
    EveryTag.SetLength(5.5);
    EveryTag.SetWidth(3);
    EveryTag.SetScale(50);
    EveryTag.SetCopies(7);
    EveryTag.SetPrintQuality(-1);
    EveryTag.SetColor(1);
    EveryTag.SetYResolution(1200);
    EveryTag.SetTTOption(1);
    EveryTag.SetCollatedCopies(false);
    EveryTag.SetFormName(QStringLiteral("Letter"));
    // The last seed has tag 0x001e after the orientation. Reading skips from there to the block's
    // end, past the copies entry, and still returns true.
    const std::vector<std::pair<QString, QByteArray>> Seeds = {
        {"fresh", Written(TZelPrinterSetup()).mid(2)},
        {"every-tag", Written(EveryTag).mid(2)},
        {"unknown-tag", Hex("0c000000" "00000200" "1e000100" "05000300")},
    };
    for (const auto& [Name, Bytes] : Seeds) {
        SCOPED_TRACE(Name.toStdString());
        TZelPrinterSetup S;
        EXPECT_TRUE(ReadBlock(S, Bytes));
        test::WriteFuzzSeed(QStringLiteral("printersetup"), Name + QStringLiteral(".bin"), Bytes);
    }
}

} // namespace
} // namespace kiv
