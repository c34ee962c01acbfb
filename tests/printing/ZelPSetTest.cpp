/*
 * Checks how a printer's capabilities are read, cached and searched, and how its device mode
 * becomes a set of settings. A TFakePrinterScope puts a fake print system with the given queues in
 * place, and a TZelPrinterInfo built after that describes the queue selected at that moment. Order
 * therefore matters: the queue is set up or changed first, and then the info is built or GetValues
 * is called. Bins can be found by number or through the words of their standard name, so the name
 * tests also explain the bin results.
 */
#include "kiv/printing/ZelPSet.h"

#include "kiv/platform/printer/Printer.h"
#include "printing/OfficePrinter.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// The info is returned after Scope has ended, so the callers run GetResolution on the list the
// info took in while the fake print system still existed.
TZelPrinterInfo InfoWith(std::vector<TZelResolution> Resolutions)
{
    TFakePrinterScope Scope({OfficeQueue()});
    TFakePrinterBackend& B = Scope.Backend();
    TPrinterCapabilities Caps;
    for (const TZelResolution& R : Resolutions)
        Caps.Resolutions.append({R.HorzRes, R.VertRes});
    // Must come before the info is built, because the constructor reads the resolutions that the
    // queue reports at that time.
    B.ChangeCapabilities(QStringLiteral("office"), Caps);
    return TZelPrinterInfo();
}

TEST(ZelPrinterInfoTest, GetResolutionTakesTheLastThatReaches)
{
    struct Case {
        std::vector<TZelResolution> List;
        TZelResolution Expected;
    };
    // The request is 300 x 300 and both directions must reach it. In the last case {300, 150}
    // fails vertically and {200, 200} fails in both, so {300, 300} wins. In the third case nothing
    // reaches it, and the single entry is still returned instead of null.
    const Case Cases[] = {
        {{{150, 150}, {300, 300}, {600, 600}}, {600, 600}},
        {{{600, 600}, {150, 150}}, {600, 600}},
        {{{150, 150}}, {150, 150}},
        {{{150, 150}, {300, 150}, {300, 300}, {200, 200}}, {300, 300}},
    };
    for (const Case& C : Cases) {
        // Kept in a local variable so that the info is still alive while the pointer from
        // GetResolution is read below.
        const TZelPrinterInfo Info = InfoWith(C.List);
        const TZelResolution* R = Info.GetResolution(300, 300);
        ASSERT_NE(R, nullptr);
        EXPECT_EQ(R->HorzRes, C.Expected.HorzRes);
        EXPECT_EQ(R->VertRes, C.Expected.VertRes);
    }
    EXPECT_EQ(InfoWith({}).GetResolution(300, 300), nullptr);
}

TEST(ZelPrinterInfoTest, CompareStringsNeedsEveryWord)
{
    struct Case {
        const char* Str;
        const char* Text;
        bool Expected;
    };
    // The words may come in any order and case, but a blank is the separator and an underscore is
    // not: "ENV_DL" does not match "Envelope DL". A leading, trailing or doubled blank makes the
    // match fail, as does an empty string.
    const Case Cases[] = {
        {"LETTER SMALL", "Letter Small 8 1/2 x 11 in", true},
        {"A4", "A4 Transverse", true},
        {"ENV_DL", "Envelope DL", false},
        {"", "anything", false},
        {"A4 ", "A4 Transverse", false},
        {" A4", "A4 Transverse", false},
        {"A4  TRANSVERSE", "A4 Transverse", false},
        {"transverse a4", "A4 Transverse", true},
    };
    for (const Case& C : Cases)
        EXPECT_EQ(TZelPrinterInfo::CompareStrings(QString::fromLatin1(C.Str),
                                                  QString::fromLatin1(C.Text)),
                  C.Expected)
            << C.Str << " / " << C.Text;
}

TEST(ZelPrinterInfoTest, StandardNames)
{
    EXPECT_EQ(TZelPrinterInfo::GetPaperName(1), QStringLiteral("Letter"));
    EXPECT_EQ(TZelPrinterInfo::GetPaperName(27), QStringLiteral("ENV_DL"));
    EXPECT_EQ(TZelPrinterInfo::GetPaperName(118), QStringLiteral("PENV_10_ROTATED"));
    EXPECT_EQ(TZelPrinterInfo::GetPaperName(256), QStringLiteral("Custom"));
    EXPECT_TRUE(TZelPrinterInfo::HasPaperName(27));
    // Numbers without a standard name are called Letter, but have no name of their own.
    for (const int Number : {0, -1, 48, 49, 71, 74, 84, 91, 92, 106, 108, 119, 255, 257}) {
        EXPECT_EQ(TZelPrinterInfo::GetPaperName(Number), QStringLiteral("Letter")) << Number;
        EXPECT_FALSE(TZelPrinterInfo::HasPaperName(Number)) << Number;
    }

    EXPECT_EQ(TZelPrinterInfo::GetBinName(6), QStringLiteral("Envelope Manual"));
    EXPECT_EQ(TZelPrinterInfo::GetBinName(15), QStringLiteral("Form Source"));
    // A bin number without a standard name gets one formed from the number itself, so unlike
    // papers there is no shared fallback name.
    EXPECT_EQ(TZelPrinterInfo::GetBinName(12), QStringLiteral("Override Bin #12"));
    EXPECT_EQ(TZelPrinterInfo::GetBinName(260), QStringLiteral("Override Bin #260"));
}

TEST(ZelPrinterInfoTest, LooksUpPapersAndBins)
{
    TFakePrinterScope Scope({OfficeQueue()});
    const TZelPrinterInfo Info;
    EXPECT_EQ(Info.PrinterName(), QStringLiteral("office"));
    EXPECT_EQ(Info.Copies(), 99);
    EXPECT_TRUE(Info.Duplex());
    ASSERT_EQ(Info.PaperList().size(), 5u);
    // Sizes are in tenths of a millimetre with the width in x, so 210 x 297 mm is stored as (2100,
    // 2970).
    EXPECT_EQ(Info.PaperList()[1].PaperSize, QPoint(2100, 2970));

    ASSERT_NE(Info.GetPaperByNum(400), nullptr);
    EXPECT_EQ(Info.GetPaperByNum(400)->PaperName, QStringLiteral("Letter Small 8 1/2 x 11 in"));
    EXPECT_EQ(Info.GetPaperByNum(8), nullptr);
    // GetPaperByName ignores case but needs the whole name: "Letter" finds nothing, although one
    // paper's name begins with that word. FindPaperByName below accepts a name that holds all the
    // words asked for, and so reaches paper 400 from "LETTER SMALL".
    ASSERT_NE(Info.GetPaperByName(QStringLiteral("a5")), nullptr);
    EXPECT_EQ(Info.GetPaperByName(QStringLiteral("A5"))->PaperNum, DMPAPER_A5);
    EXPECT_EQ(Info.GetPaperByName(QStringLiteral("Letter")), nullptr);
    ASSERT_NE(Info.FindPaperByName(QStringLiteral("LETTER SMALL")), nullptr);
    EXPECT_EQ(Info.FindPaperByName(QStringLiteral("LETTER SMALL"))->PaperNum, 400);
    EXPECT_EQ(Info.FindPaperByName(QString()), nullptr);

    // Found by number, since the queue's name "Tray 2" shares nothing with a standard name. The
    // manual bin below is found by name and comes back with number 261, so callers must go on with
    // the binNumber of the result, not with the number they asked for.
    ASSERT_NE(Info.FindBinByNum(DMBIN_LOWER), nullptr);
    EXPECT_EQ(Info.FindBinByNum(DMBIN_LOWER)->binName, QStringLiteral("Tray 2"));
    ASSERT_NE(Info.FindBinByNum(DMBIN_MANUAL), nullptr); // "Manual" is in "Manual Feed Slot"
    EXPECT_EQ(Info.FindBinByNum(DMBIN_MANUAL)->binNumber, 261);
    EXPECT_EQ(Info.FindBinByNum(260), nullptr);
    EXPECT_EQ(Info.FindBinByNum(DMBIN_CASSETTE), nullptr);
}

TEST(ZelPrinterInfoTest, OverrideBinIsFoundByItsFormedName)
{
    TFakeQueue Q = OfficeQueue();
    // The bin's own number is 300, so a search for 260 can succeed only through the formed name
    // "Override Bin #260", whose words are all in this text.
    Q.Capabilities.Bins.append({QStringLiteral("Override Bin #260 (stacker)"), 300});
    TFakePrinterScope Scope({Q});
    const TZelPrinterInfo Info;
    ASSERT_NE(Info.FindBinByNum(260), nullptr);
    EXPECT_EQ(Info.FindBinByNum(260)->binNumber, 300);
}

TEST(ZelPrinterInfoTest, BinListIsCut)
{
    TFakeQueue Q = OfficeQueue();
    Q.Capabilities.Bins.clear();
    // Numbers run from 1000 to 1299. The list stops at 256 entries, so the last one kept is I =
    // 255 with number 1255; the rest is dropped from the end.
    for (int I = 0; I < 300; ++I)
        Q.Capabilities.Bins.append({QStringLiteral("Bin %1").arg(I), qint16(1000 + I)});
    TFakePrinterScope Scope({Q});
    const TZelPrinterInfo Info;
    EXPECT_EQ(Info.BinList().size(), 256u);
    EXPECT_EQ(Info.BinList().back().binNumber, 1255);
}

TEST(ZelPrinterInfoTest, EachQueueIsAskedOnceUntilItChanges)
{
    TFakePrinterScope Scope({OfficeQueue("a"), OfficeQueue("b")});
    TFakePrinterBackend& B = Scope.Backend();
    {
        const TZelPrinterInfo First;
        const TZelPrinterInfo Second;
        EXPECT_EQ(Second.PaperList().size(), 5u);
    }
    // Two infos were built for queue "a", but the second was served from the cache.
    EXPECT_EQ(B.CapabilityQueries(QStringLiteral("a")), 1);

    Printer().SetPrinterIndex(1);
    const TZelPrinterInfo OtherQueue;
    EXPECT_EQ(OtherQueue.PrinterName(), QStringLiteral("b"));
    EXPECT_EQ(B.CapabilityQueries(QStringLiteral("b")), 1);

    TPrinterCapabilities Fewer = OfficeQueue().Capabilities;
    Fewer.Papers.removeLast();
    // A change makes only this queue's entry stale: "b" is asked a second time, while the count
    // for "a" stays at 1.
    B.ChangeCapabilities(QStringLiteral("b"), Fewer);
    const TZelPrinterInfo AfterChange;
    EXPECT_EQ(AfterChange.PaperList().size(), 4u);
    EXPECT_EQ(B.CapabilityQueries(QStringLiteral("b")), 2);
    EXPECT_EQ(B.CapabilityQueries(QStringLiteral("a")), 1);

    // The cache entry keeps the printer's own settings as first read.
    EXPECT_TRUE(AfterChange.PrinterSettings().IsSet(zpsPaperSize));
    EXPECT_EQ(AfterChange.PrinterSettings().PaperSize(), DMPAPER_A4);
}

// Both print systems have a queue called "office". If the cache went by the queue name alone, the
// second info would still show the five papers of the first system instead of one.
TEST(ZelPrinterInfoTest, ANewPrintSystemIsAskedAgain)
{
    {
        TFakePrinterScope Scope({OfficeQueue()});
        const TZelPrinterInfo Info;
    }
    TFakeQueue Q = OfficeQueue();
    Q.Capabilities.Papers.resize(1);
    TFakePrinterScope Scope({Q});
    const TZelPrinterInfo Info;
    EXPECT_EQ(Info.PaperList().size(), 1u);
    EXPECT_EQ(Scope.Backend().CapabilityQueries(QStringLiteral("office")), 1);
}

TEST(ZelPrinterInfoTest, WithoutPrinterEverythingIsEmpty)
{
    TFakePrinterScope Scope;
    TZelPrinterInfo Info;
    EXPECT_TRUE(Info.PaperList().empty());
    EXPECT_TRUE(Info.PrinterName().isEmpty());
    EXPECT_FALSE(Info.PrinterChanged());
    // Without a printer this is a call with no effect: no copy is made and DeviceMode stays null,
    // which callers have to check.
    Info.GetDeviceMode(true);
    EXPECT_EQ(Info.DeviceMode(), nullptr);
    EXPECT_EQ(ZelGetPrinterCount(), 0);
    ZelResetPrinter(); // nothing to do, nothing raised

    TZelPrinterSettings Settings;
    Settings.GetValues();
    Settings.SetValues(true);
    EXPECT_FALSE(Settings.IsSet(zpsOrientation));
}

TEST(ZelPrinterInfoTest, PrinterChangedComparesTheSelectedQueue)
{
    TFakePrinterScope Scope({OfficeQueue("a"), OfficeQueue("b")});
    const TZelPrinterInfo Info;
    EXPECT_FALSE(Info.PrinterChanged());
    // The info keeps the name it was built with, "a", so selecting "b" makes it out of date
    // without altering it.
    Printer().SetPrinterIndex(1);
    EXPECT_TRUE(Info.PrinterChanged());
    EXPECT_EQ(ZelGetPrinterCount(), 2);
}

TEST(ZelPrinterInfoTest, DeviceModeIsACopyHeldUntilReleased)
{
    TFakePrinterScope Scope({OfficeQueue()});
    // Has just the copies field set, so applying it leaves the printer's other settings as they
    // are.
    TDeviceMode Copies;
    Copies.Set(DM_COPIES, 4);
    Printer().ApplyDeviceMode(Copies);

    TZelPrinterInfo Info;
    Info.GetDeviceMode(false);
    ASSERT_NE(Info.DeviceMode(), nullptr);
    EXPECT_EQ(Info.DeviceMode()->Copies, 4);
    Info.ReleaseDeviceMode();
    EXPECT_EQ(Info.DeviceMode(), nullptr);

    Info.GetDeviceMode(true); // throws the change away first
    EXPECT_EQ(Info.DeviceMode()->Copies, 1);
    // The reset reaches the printer itself, not just the copy held by the info.
    EXPECT_EQ(Printer().DeviceMode().Copies, 1);

    Printer().ApplyDeviceMode(Copies);
    Printer().SetPrinting(true);
    ZelResetPrinter(); // not while printing
    EXPECT_EQ(Printer().DeviceMode().Copies, 4);
}

TEST(ZelPrinterSettingsTest, GetValuesReadsTheDeviceMode)
{
    TFakeQueue Q = OfficeQueue();
    Q.Defaults.Set(DM_ORIENTATION, DMORIENT_LANDSCAPE);
    Q.Defaults.Set(DM_PAPERLENGTH, 1234); // ignored: the paper gives the size
    TFakePrinterScope Scope({Q});
    TZelPrinterSettings S;
    S.GetValues();
    EXPECT_EQ(S.Orientation(), DMORIENT_LANDSCAPE);
    EXPECT_EQ(S.PaperSize(), DMPAPER_A4);
    // The paper is stored as 2100 x 2970. Landscape swaps the sides, so the length is 2100 and the
    // width 2970; the 1234 from the device mode plays no part.
    EXPECT_EQ(S.PaperLength(), 2100);
    EXPECT_EQ(S.PaperWidth(), 2970);
    EXPECT_EQ(S.PrintQuality(), 300);
    EXPECT_EQ(S.Collate(), DMCOLLATE_TRUE);
    EXPECT_EQ(S.FormName(), QStringLiteral("A4"));
    // The form name is read, but its flag stays down, unlike those of the settings listed below.
    EXPECT_FALSE(S.IsSet(zpsFormName));
    EXPECT_FALSE(S.CustomPaperSize());
    for (const TZelPrintSettings I : {zpsOrientation, zpsPaperSize, zpsPaperLength, zpsPaperWidth,
                                      zpsScale, zpsCopies, zpsTTOption, zpsCollate})
        EXPECT_TRUE(S.IsSet(I)) << int(I);
}

TEST(ZelPrinterSettingsTest, GetValuesOfAUserSizeTakesTheDeviceModeLengths)
{
    // A user size has no paper entry to take measurements from, so here the two lengths of the
    // device mode do count.
    TFakeQueue Q = OfficeQueue();
    Q.Defaults.Set(DM_PAPERSIZE, DMPAPER_USER);
    Q.Defaults.SetFormName(QStringLiteral("Custom"));
    Q.Defaults.Set(DM_PAPERLENGTH, 1500);
    Q.Defaults.Set(DM_PAPERWIDTH, 1000);
    TFakePrinterScope Scope({Q});
    TZelPrinterSettings S;
    S.GetValues();
    EXPECT_TRUE(S.CustomPaperSize());
    EXPECT_EQ(S.PaperLength(), 1500);
    EXPECT_EQ(S.PaperWidth(), 1000);
}

TEST(ZelPrinterSettingsTest, AnUnknownFormNameLeavesTheSizeUnread)
{
    // The paper number is still A4, which the queue offers. The size stays unread all the same, so
    // it is looked up by form name and not by number.
    TFakeQueue Q = OfficeQueue();
    Q.Defaults.SetFormName(QStringLiteral("Poster"));
    TFakePrinterScope Scope({Q});
    TZelPrinterSettings S;
    S.GetValues();
    EXPECT_EQ(S.PaperSize(), DMPAPER_A4);
    EXPECT_FALSE(S.IsSet(zpsPaperLength));
    EXPECT_FALSE(S.IsSet(zpsPaperWidth));
}

TEST(ZelPrinterSettingsTest, SetPSPropertyAlwaysRaisesTheFlag)
{
    TZelPrinterSettings S;
    EXPECT_FALSE(S.IsSet(zpsCopies));
    // Zero and the empty name below count as set values: the flag says that a setter was called,
    // not that the value differs from before.
    S.SetCopies(0);
    EXPECT_TRUE(S.IsSet(zpsCopies));
    S.SetFormName(QString());
    EXPECT_TRUE(S.IsSet(zpsFormName));
    EXPECT_EQ(ZelDeviceModeFlag(zpsFormName), DM_FORMNAME);
    EXPECT_EQ(ZelDeviceModeFlag(zpsCollate), DM_COLLATE);
}

} // namespace
} // namespace kiv
