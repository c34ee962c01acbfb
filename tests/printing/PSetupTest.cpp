// The page setup: paper sizes and orientation, units, margins, the translation to and
// from the printer setup on the fake printer, Assign, and form files.

#include "kiv/printing/PSetup.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/classes/FormFile.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "printing/OfficePrinter.h"

#include <gtest/gtest.h>

namespace kiv {
namespace {

// Exact by definition, so 8.5 inches are 215.9 mm and the conversions can be checked to within
// double rounding.
constexpr double MmPerInch = 25.4;

/// A page for a page setup: owns it, publishes it, and counts the refreshes it asks for.
class TPageSetupHolder : public TComponent {
    KIV_PERSISTENT(TPageSetupHolder, TComponent)
public:
    // Passing this makes the holder the setup's page. A setup built without one has a null Page,
    // and SetUnits then leaves its lengths unconverted.
    explicit TPageSetupHolder(TComponent* AOwner = nullptr)
        : TComponent(AOwner), FPageSetup(this)
    {
        FPageSetup.SetOnPageRefresh([this](TObject*) { ++Refreshes; });
    }
    // The getter is const but hands out a pointer that can be changed through, which is why the
    // member is mutable.
    TKivPageSetup* PageSetup() const { return &FPageSetup; }

    int Refreshes = 0;

private:
    mutable TKivPageSetup FPageSetup;
};

KIV_PROPERTIES(TPageSetupHolder, P)
{
    // Puts the settings under the prefix PageSetup in a form file, as in "PageSetup.Size = psA4".
    P.Object("PageSetup", &TPageSetupHolder::PageSetup);
}

// Lengths are compared exactly, since a copy must take over the stored values and not work them
// out again. A setting added to the page setup needs a line here too, or a copy that forgets it
// goes unnoticed.
void ExpectSameSetup(const TKivPageSetup& A, const TKivPageSetup& B)
{
    EXPECT_EQ(A.Orientation(), B.Orientation());
    EXPECT_EQ(A.Size(), B.Size());
    EXPECT_EQ(A.Source(), B.Source());
    EXPECT_EQ(A.SourceNum(), B.SourceNum());
    EXPECT_EQ(A.Duplex(), B.Duplex());
    EXPECT_EQ(A.Copies(), B.Copies());
    EXPECT_EQ(A.Height(), B.Height());
    EXPECT_EQ(A.Width(), B.Width());
    EXPECT_EQ(A.PrintQuality(), B.PrintQuality());
    EXPECT_EQ(A.TrueTypeOption(), B.TrueTypeOption());
    EXPECT_EQ(A.LeftMargin(), B.LeftMargin());
    EXPECT_EQ(A.RightMargin(), B.RightMargin());
    EXPECT_EQ(A.TopMargin(), B.TopMargin());
    EXPECT_EQ(A.BottomMargin(), B.BottomMargin());
    EXPECT_EQ(A.Color(), B.Color());
    EXPECT_EQ(A.Units(), B.Units());
    EXPECT_EQ(A.RangeStart(), B.RangeStart());
    EXPECT_EQ(A.RangeEnd(), B.RangeEnd());
    EXPECT_EQ(A.Destination(), B.Destination());
    EXPECT_EQ(A.AdjustMargin(), B.AdjustMargin());
    EXPECT_EQ(A.TextDriverCompatibility(), B.TextDriverCompatibility());
    EXPECT_EQ(A.DirectPrinter(), B.DirectPrinter());
    EXPECT_EQ(A.CollatedCopies(), B.CollatedCopies());
    EXPECT_EQ(A.FormName(), B.FormName());
    EXPECT_EQ(A.PreviewStream(), B.PreviewStream());
    EXPECT_EQ(A.PixelsPerUnit(), B.PixelsPerUnit());
    EXPECT_EQ(A.LeftPrint(), B.LeftPrint());
    EXPECT_EQ(A.RightPrint(), B.RightPrint());
    EXPECT_EQ(A.TopPrint(), B.TopPrint());
    EXPECT_EQ(A.BottomPrint(), B.BottomPrint());
    // The page belongs to the comparison, so a free setup that was assigned from a page's setup is
    // expected to point to that page.
    EXPECT_EQ(A.Page(), B.Page());
    const TKivPreviewSettings& PA = *A.PreviewSettings();
    const TKivPreviewSettings& PB = *B.PreviewSettings();
    EXPECT_EQ(PA.ModalPreview(), PB.ModalPreview());
    EXPECT_EQ(PA.PreviewOwner(), PB.PreviewOwner());
    EXPECT_EQ(PA.FormStyle(), PB.FormStyle());
    EXPECT_EQ(PA.WindowState(), PB.WindowState());
    EXPECT_EQ(PA.Zoom(), PB.Zoom());
    EXPECT_TRUE(A.ZelPrinterSetup().IsEqual(B.ZelPrinterSetup()));
    // The changed flags are checked apart from the values. The cast relies on the settings being
    // numbered from 0 without gaps.
    for (int I = 0; I < ZelPrintSettingCount; ++I)
        EXPECT_EQ(A.ZelPrinterSetup().IsChanged(TZelPrintSettings(I)),
                  B.ZelPrinterSetup().IsChanged(TZelPrintSettings(I)));
    EXPECT_EQ(A.ZelPrinterSetup().LeftPrintArea(), B.ZelPrinterSetup().LeftPrintArea());
}

// The paper source has its own ppsUseCurrent, because psUseCurrent is already taken by the paper
// size.
void ExpectLeftToThePrinter(const TKivPageSetup& S)
{
    EXPECT_EQ(S.Orientation(), poUseCurrent);
    EXPECT_EQ(S.Size(), psUseCurrent);
    EXPECT_EQ(S.Source(), ppsUseCurrent);
    EXPECT_EQ(S.Duplex(), pdUseCurrent);
    EXPECT_EQ(S.PrintQuality(), pqUseCurrent);
    EXPECT_EQ(S.TrueTypeOption(), ttUseCurrent);
}

TEST(KivPageSetupTest, Defaults)
{
    const TKivPageSetup S;
    ExpectLeftToThePrinter(S);
    EXPECT_EQ(S.Copies(), 1);
    EXPECT_EQ(S.Destination(), destScreen);
    EXPECT_TRUE(S.Color());
    EXPECT_TRUE(S.AdjustMargin());
    EXPECT_TRUE(S.CollatedCopies());
    EXPECT_EQ(S.Width(), 8.5);
    EXPECT_EQ(S.Height(), 11.0);
    EXPECT_EQ(S.LeftMargin(), 0.5);
    EXPECT_EQ(S.BottomMargin(), 0.5);
    // The width less both side margins: 8.5 - 0.5 - 0.5 = 7.5. The height works the same way: 11 -
    // 0.5 - 0.5 = 10.
    EXPECT_EQ(S.PrintWidth(), 7.5);
    EXPECT_EQ(S.PrintHeight(), 10.0);
    // The default unit is the inch, so pixels per unit and per inch agree. They part as soon as a
    // page changes its units.
    EXPECT_EQ(S.PixelsPerUnit(), 300);
    EXPECT_EQ(S.PixelsPerInch(), 300);
    EXPECT_EQ(S.Page(), nullptr);
    // No fake printer scope is open here, so there is no queue to find.
    EXPECT_FALSE(S.AnyPrinters());
    EXPECT_EQ(S.PreviewSettings()->ModalPreview(), mpDefault);
    EXPECT_EQ(S.PreviewSettings()->WindowState(), wsMaximized);
    EXPECT_EQ(S.PreviewSettings()->Zoom(), zz100);
}

TEST(KivPageSetupTest, PaperNumbers)
{
    // These numbers are the paper numbers of the Windows printer API. psUseCurrent shares number 1
    // with letter, so it has a number to send but cannot be told from letter when read back.
    const std::pair<TKivPaperSize, int> Known[] = {
        {psLetter, 1},        {psExecutive, 7},       {psLegal, 5},        {psA4, 9},
        {psCustom, 256},      {psLetterSmall, 2},     {psTabloid, 3},      {psLedger, 4},
        {psStatement, 6},     {psA3, 8},              {psA4Small, 10},     {psESheet, 26},
        {psUseCurrent, 1},    {psENV_DL, 27},         {psENV_MONARCH, 37}, {psENV_INVITE, 47},
        {psLETTER_EXTRA, 50}, {psA6, 70},             {psLETTER_ROTATED, 75},
        {psA6_ROTATED, 83},   {psB6_JIS, 88},         {ps12X11, 90},       {psP16K, 93},
        {psP32KBIG, 95},      {psPENV_1, 96},         {psPENV_10, 105},
        {psPENV_1_ROTATED, 109}, {psPENV_10_ROTATED, 118},
    };
    for (const auto& [Size, Number] : Known)
        EXPECT_EQ(ZelPaperNumber(Size), Number) << KivEnumInfo(Size).Name(Size).toStdString();

    // Every size has a number of its own, so each comes back from it.
    const int Count = KivEnumInfo(psLetter).Count();
    // Pins the number of enumerators, so a size added to the enumeration has to be looked at here.
    EXPECT_EQ(Count, 105);
    for (int I = 0; I < Count; ++I) {
        const auto Size = TKivPaperSize(I);
        // Number 1 comes back as psLetter, so psUseCurrent is the one size that cannot make the
        // round trip.
        if (Size != psUseCurrent) {
            EXPECT_EQ(ZelPaperSizeOfNumber(ZelPaperNumber(Size)), Size) << I;
        }
    }
    // The gaps between the known numbers and values outside them, such as 257 just after custom's
    // 256, fall back to psUseCurrent without an error.
    for (const int Unknown : {0, -1, 48, 49, 71, 84, 91, 106, 119, 257})
        EXPECT_EQ(ZelPaperSizeOfNumber(Unknown), psUseCurrent) << Unknown;
}

// SourceDtoW turns a source into a bin number and SourceWtoD turns it back. The way back also
// changes the object: a bin without a named source gives psOverride and is stored in SourceNum,
// from where SourceDtoW(psOverride) takes it again, as 260 shows.
TEST(KivPageSetupTest, PaperSources)
{
    TKivPageSetup S;
    EXPECT_EQ(S.SourceDtoW(psOverride), DMBIN_AUTO); // no bin number yet
    EXPECT_EQ(S.SourceWtoD(260), psOverride);
    EXPECT_EQ(S.SourceNum(), 260);
    EXPECT_EQ(S.SourceDtoW(psOverride), 260);
    // 12 lies among the standard bin numbers but no source stands for it, so being a small number
    // is not enough to count as named.
    EXPECT_EQ(S.SourceWtoD(12), psOverride); // a bin number without a name
    EXPECT_EQ(S.SourceNum(), 12);

    const std::pair<TKivPaperSource, int> Named[] = {
        {psUpper, 1},         {psLower, 2},           {psAuto, 7},     {psManual, 4},
        {psEnvelope, 5},      {psEnvelopeManual, 6},  {psCassette, 14}, {psMiddle, 3},
        {psSmallFmt, 9},      {psLargeCapacity, 11},  {psTractor, 8},  {psLargeFmt, 10},
    };
    for (const auto& [Source, Bin] : Named) {
        EXPECT_EQ(S.SourceDtoW(Source), Bin);
        EXPECT_EQ(S.SourceWtoD(Bin), Source);
    }
    // The loop has just read twelve named bins, and the 12 stored before it is still there.
    EXPECT_EQ(S.SourceNum(), 12) << "a named bin leaves SourceNum alone";
    EXPECT_EQ(S.SourceDtoW(ppsUseCurrent), DMBIN_AUTO);
    // Zero and negative numbers are no bins, so they count as left to the printer and not as an
    // override.
    EXPECT_EQ(S.SourceWtoD(0), ppsUseCurrent);
    EXPECT_EQ(S.SourceWtoD(-3), ppsUseCurrent);
}

TEST(KivPageSetupTest, SizeAndOrientationSetTheDimensions)
{
    struct Case {
        const char* Name;
        TKivUnits Units;
        TKivPaperOrientation Orientation;
        TKivPaperSize Size;
        double Width, Height;
    };
    // Before the size is set the page has the printer setup's letter paper, turned by
    // the orientation: 11 by 8.5 inches in landscape.
    const Case Cases[] = {
        {"A4 portrait", unitMiliMeters, poPortrait, psA4, 210, 297},
        {"A4 landscape", unitMiliMeters, poLandscape, psA4, 297, 210},
        {"A4 in inches", unitInches, poPortrait, psA4, 210 / MmPerInch, 297 / MmPerInch},
        {"ledger is wider than long", unitInches, poPortrait, psLedger, 17, 11},
        {"envelope 10", unitCentiMeters, poPortrait, psEnv_10, 4.125 * 2.54, 9.5 * 2.54},
        {"legal landscape", unitInches, poLandscape, psLegal, 14, 8.5},
        {"DL keeps and turns the dimensions", unitInches, poLandscape, psENV_DL, 8.5, 11},
        {"custom keeps them", unitInches, poPortrait, psCustom, 8.5, 11},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKivPageSetup S;
        S.SetUnits(C.Units); // no page: nothing to convert
        // The orientation goes first, and the order shows in the DL case: landscape turns the
        // letter paper to 11 by 8.5, and setting a size without dimensions of its own turns it
        // once more, to 8.5 by 11. Sizes with known dimensions replace whatever was there, so
        // legal in landscape gives 14 by 8.5 either way.
        S.SetOrientation(C.Orientation);
        S.SetSize(C.Size);
        EXPECT_EQ(S.Size(), C.Size);
        EXPECT_DOUBLE_EQ(S.Width(), C.Width);
        EXPECT_DOUBLE_EQ(S.Height(), C.Height);
    }
}

TEST(KivPageSetupTest, TurningAStandardSizeKeepsItsDimensions)
{
    // The printer setup holds letter paper; the page is A4 and stays A4 when turned.
    TKivPageSetup S;
    S.SetUnits(unitMiliMeters);
    S.SetSize(psA4);
    // A plain swap of A4's 210 by 297. Taking the paper from the printer setup here would give
    // letter's 279.4 by 215.9.
    S.SetOrientation(poLandscape);
    EXPECT_DOUBLE_EQ(S.Width(), 297);
    EXPECT_DOUBLE_EQ(S.Height(), 210);
    S.SetOrientation(poPortrait);
    EXPECT_DOUBLE_EQ(S.Width(), 210);
    EXPECT_DOUBLE_EQ(S.Height(), 297);
    // Left to the printer, the paper is turned as the printer setup is.
    S.ZelPrinterSetup().SetOrientation(DMORIENT_LANDSCAPE);
    // poUseCurrent has no direction of its own, so the setup looks at ZelPrinterSetup, which was
    // set to landscape just before.
    S.SetOrientation(poUseCurrent);
    EXPECT_DOUBLE_EQ(S.Width(), 297);
    EXPECT_DOUBLE_EQ(S.Height(), 210);
    // Puts the printer setup back to portrait, so that the next part starts from upright letter
    // paper.
    S.ZelPrinterSetup().SetOrientation(DMORIENT_PORTRAIT);
    S.SetOrientation(poPortrait);

    // Other sizes take the printer setup's paper, turned.
    S.SetSize(psENV_DL);
    // The A4 dimensions are gone now: the result is letter turned on its side, 11 by 8.5 inches,
    // given in millimetres.
    S.SetOrientation(poLandscape);
    EXPECT_DOUBLE_EQ(S.Width(), 11 * MmPerInch);
    EXPECT_DOUBLE_EQ(S.Height(), 8.5 * MmPerInch);

    // A custom size is left as it is.
    S.SetSize(psCustom);
    S.SetWidth(100);
    S.SetHeight(50);
    // 100 by 50 is wider than tall, yet portrait does not swap it: with custom paper the
    // orientation says nothing about the dimensions.
    S.SetOrientation(poPortrait);
    EXPECT_EQ(S.Width(), 100);
    EXPECT_EQ(S.Height(), 50);
}

TEST(KivPageSetupTest, UnitsConvertTheLengthsOfAPage)
{
    TPageSetupHolder Page;
    TKivPageSetup& S = *Page.PageSetup();
    // Differs from the other margins' 0.5, so a conversion that mixed up the margins would show.
    S.SetLeftMargin(0.75);
    S.SetUnits(unitMiliMeters);
    EXPECT_DOUBLE_EQ(S.Width(), 215.9);
    EXPECT_DOUBLE_EQ(S.Height(), 279.4);
    EXPECT_DOUBLE_EQ(S.LeftMargin(), 19.05);
    EXPECT_DOUBLE_EQ(S.TopMargin(), 12.7);
    // Both margins are converted before they are taken off: 215.9 - 12.7 - 19.05 = 184.15 mm.
    EXPECT_DOUBLE_EQ(S.PrintWidth(), 215.9 - 12.7 - 19.05);
    // The resolution goes the other way from the lengths: a millimetre holds 300 / 25.4, about
    // 11.8 pixels, while the count per inch stays 300.
    EXPECT_DOUBLE_EQ(S.PixelsPerUnit(), 300 / MmPerInch);
    EXPECT_EQ(S.PixelsPerInch(), 300);
    S.SetUnits(unitCentiMeters);
    EXPECT_DOUBLE_EQ(S.TopMargin(), 1.27);
    EXPECT_EQ(S.PixelsPerInch(), 300);
    // The way back goes from centimetres, after two conversions, so the results are compared with
    // a tolerance for rounding.
    S.SetUnits(unitInches);
    EXPECT_DOUBLE_EQ(S.Width(), 8.5);
    EXPECT_DOUBLE_EQ(S.LeftMargin(), 0.75);
    EXPECT_DOUBLE_EQ(S.PixelsPerUnit(), 300);

    // The counterpart without a page: 0.5 stays 0.5 and simply means millimetres from now on.
    TKivPageSetup Free;
    Free.SetUnits(unitMiliMeters);
    EXPECT_EQ(Free.Units(), unitMiliMeters);
    EXPECT_EQ(Free.TopMargin(), 0.5) << "without a page the values are taken as they are";
    EXPECT_EQ(Free.Width(), 8.5);
}

TEST(KivPageSetupTest, ChangesRefreshADesignedPageOnly)
{
    TPageSetupHolder Page;
    TKivPageSetup& S = *Page.PageSetup();
    S.SetLeftMargin(0.6);
    EXPECT_EQ(Page.Refreshes, 0) << "at run time nothing is laid out again";

    // Refreshes are asked for only while the page is being designed, so the change made before
    // this counted nothing.
    Page.SetDesigning(true);
    S.SetLeftMargin(0.7);
    S.SetLeftMargin(0.7);
    EXPECT_EQ(Page.Refreshes, 1) << "an unchanged value changes nothing";
    S.SetColor(false);
    S.SetTrueTypeOption(ttBitmap);
    EXPECT_EQ(Page.Refreshes, 1) << "colour and TrueType option only store";
    S.SetSize(psA4);
    S.SetUnits(unitCentiMeters);
    // One refresh for the size and one for the units, on top of the first. Each call asks once,
    // although it changes several lengths.
    EXPECT_EQ(Page.Refreshes, 3);
}

// The range is 0 to 9999, both ends included. A refused value throws before anything is stored, so
// the last good one remains.
TEST(KivPageSetupTest, CopiesStayInRange)
{
    TKivPageSetup S;
    S.SetCopies(0);
    S.SetCopies(9999);
    EXPECT_EQ(S.Copies(), 9999);
    EXPECT_THROW(S.SetCopies(10000), ERangeError);
    EXPECT_THROW(S.SetCopies(-1), ERangeError);
    EXPECT_EQ(S.Copies(), 9999);
}

// ---------------------------------------------------------------------------------------
// The printer setup

class KivPageSetupPrinterTest : public ::testing::Test {
protected:
    // Static because the initializer of Scope calls it while the fixture is still being built.
    // Only the left margin can be chosen; the others are 64 tenths of a millimetre.
    static TFakeQueue QueueWithMargins(int LeftTenths)
    {
        TFakeQueue Q = OfficeQueue();
        Q.Margins = QMargins(LeftTenths, 64, 64, 64);
        return Q;
    }
    // The mode most recently sent to the printer. It needs a LoadSettings before it, since back on
    // an empty list is undefined.
    const TDeviceMode& Sent() const { return Scope.Backend().Applied().back().Mode; }

    // 64 tenths of a millimetre are 75 pixels at 300 dpi: a quarter of an inch.
    TFakePrinterScope Scope{{QueueWithMargins(64)}};
};

// LoadSettings sends the page setup to the printer and CopySettings reads back what the printer
// made of it. Each setting differs from the queue's defaults, so a value that comes back right
// must have made the whole trip.
TEST_F(KivPageSetupPrinterTest, SettingsGoToThePrinterAndComeBack)
{
    TKivPageSetup S;
    EXPECT_TRUE(S.AnyPrinters());
    S.SetOrientation(poLandscape);
    S.SetSize(psA5);
    S.SetCopies(3);
    S.SetSource(psLower);
    S.SetDuplex(pdDuplexLongEdge);
    S.SetPrintQuality(pqDraft);
    S.SetColor(false);
    S.SetCollatedCopies(false);
    S.LoadSettings();
    // Fatal, because Sent reads the last entry of this list.
    ASSERT_FALSE(Scope.Backend().Applied().empty());
    EXPECT_EQ(Sent().Orientation, DMORIENT_LANDSCAPE);
    EXPECT_EQ(Sent().PaperSize, DMPAPER_A5);
    EXPECT_EQ(Sent().Copies, 3);
    EXPECT_EQ(Sent().DefaultSource, DMBIN_LOWER);
    // Binding on the long edge is the printer's vertical duplex; the short edge is the horizontal
    // one.
    EXPECT_EQ(Sent().Duplex, DMDUP_VERTICAL);
    EXPECT_EQ(Sent().PrintQuality, DMRES_DRAFT);
    EXPECT_EQ(Sent().Color, DMCOLOR_MONOCHROME);
    // The paper number is enough for a size the queue lists, so the length is not marked as
    // changed. Without a printer it is.
    EXPECT_FALSE(S.ZelPrinterSetup().IsChanged(zpsPaperLength)) << "the printer knows its A5";

    S.CopySettings();
    EXPECT_EQ(S.Orientation(), poLandscape);
    EXPECT_EQ(S.Size(), psA5);
    // The queue lists A5 as 1480 by 2100 tenths of a millimetre. Landscape swaps them, and 254
    // tenths make an inch: 2100 / 254 is about 8.27.
    EXPECT_DOUBLE_EQ(S.Width(), 2100 / 254.0);
    EXPECT_DOUBLE_EQ(S.Height(), 1480 / 254.0);
    EXPECT_EQ(S.Copies(), 3);
    EXPECT_EQ(S.Source(), psLower);
    EXPECT_EQ(S.Duplex(), pdDuplexLongEdge);
    EXPECT_EQ(S.PrintQuality(), pqDraft);
    EXPECT_FALSE(S.Color());
    EXPECT_FALSE(S.CollatedCopies());
    // The name comes from the queue's paper list, so reading back overwrites any form name set
    // earlier.
    EXPECT_EQ(S.FormName(), QStringLiteral("A5"));
    EXPECT_EQ(S.PixelsPerUnit(), 300);
    // 64 tenths of a millimetre are 75.6 pixels at 300 dpi. The print area counts whole pixels, 75
    // of them, which is why this is exactly 0.25 and not 0.252.
    EXPECT_DOUBLE_EQ(S.LeftPrint(), 0.25);
    EXPECT_DOUBLE_EQ(S.RightPrint(), 0.25);
    EXPECT_EQ(S.LeftMargin(), 0.5) << "wider than the printer's margin";
}

TEST_F(KivPageSetupPrinterTest, SettingsLeftToThePrinterStaySo)
{
    TKivPageSetup S;
    S.SetUnits(unitMiliMeters); // no page: the values stay as they are
    S.LoadSettings();
    EXPECT_EQ(Sent().PaperSize, DMPAPER_A4) << "the printer keeps its paper";
    S.CopySettings();
    ExpectLeftToThePrinter(S);
    // The size still says it is left to the printer, but the dimensions are now those of the
    // printer's A4 and no longer letter's.
    EXPECT_DOUBLE_EQ(S.Width(), 210);
    EXPECT_DOUBLE_EQ(S.Height(), 297);
    EXPECT_DOUBLE_EQ(S.PixelsPerUnit(), 300 / MmPerInch);
    EXPECT_EQ(S.PixelsPerInch(), 300);
    // The same 75 pixels as a quarter of an inch, here in the page's units: 0.25 * 25.4 = 6.35 mm.
    EXPECT_DOUBLE_EQ(S.LeftPrint(), 6.35);
}

TEST_F(KivPageSetupPrinterTest, MarginsGrowToThePrintersMargins)
{
    struct Case {
        const char* Name;
        double Margin;
        bool Adjust;
        TKivPaperSize Size;
        double Expected;
    };
    // The printer's margin is 0.25 inches. Of the two wishes, 0.2 is raised to it and 0.5 is left
    // alone; custom paper keeps even the 0.2, although AdjustMargin is on.
    const Case Cases[] = {
        {"narrower margin grows", 0.2, true, psUseCurrent, 0.25},
        {"wider margin stays", 0.5, true, psUseCurrent, 0.5},
        {"without AdjustMargin", 0.2, false, psUseCurrent, 0.2},
        {"custom paper", 0.2, true, psCustom, 0.2},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKivPageSetup S;
        S.SetSize(C.Size);
        S.SetAdjustMargin(C.Adjust);
        S.SetLeftMargin(C.Margin);
        // A margin of zero is raised like any other narrow one, and the top has to follow the same
        // rule as the left.
        S.SetTopMargin(0);
        S.LoadSettings();
        S.CopySettings();
        EXPECT_DOUBLE_EQ(S.LeftMargin(), C.Expected);
        EXPECT_DOUBLE_EQ(S.TopMargin(), C.Adjust && C.Size != psCustom ? 0.25 : 0);
    }
}

TEST_F(KivPageSetupPrinterTest, PrinterSetupIsTakenOverAndHandedOut)
{
    // Landscape legal as the printer setup holds it, in inches: the length is the vertical side,
    // so it is 8.5 and the width is 14.
    TZelPrinterSetup Given;
    Given.SetOrientation(DMORIENT_LANDSCAPE);
    Given.SetPaperSize(DMPAPER_LEGAL);
    Given.SetLength(8.5);
    Given.SetWidth(14);
    Given.SetSource(261);
    Given.SetDuplex(DMDUP_HORIZONTAL);

    TKivPageSetup S;
    // The page setup starts with other values in each of these settings, so the ones found later
    // must come from Given.
    S.SetOrientation(poPortrait);
    S.SetSize(psA4);
    S.SetSource(psUpper);
    S.SetDuplex(pdSimplex);
    S.SetZelPrinterSetup(Given);
    EXPECT_EQ(S.Orientation(), poLandscape);
    EXPECT_EQ(S.Size(), psLegal);
    EXPECT_EQ(S.Width(), 14);
    EXPECT_EQ(S.Height(), 8.5);
    EXPECT_EQ(S.Source(), psOverride);
    // Bin 261 has no named source, so it arrives as psOverride with its number kept in SourceNum.
    EXPECT_EQ(S.SourceNum(), 261);
    EXPECT_EQ(S.Duplex(), pdDuplexShortEdge);

    TZelPrinterSetup Out;
    S.GetZelPrinterSetup(Out);
    EXPECT_TRUE(Out.IsEqual(Given));
    // The changed flags are handed out with the values; they mark which settings have been set.
    EXPECT_TRUE(Out.IsChanged(zpsDefaultSource));
}

TEST(KivPageSetupNoPrinterTest, PaperIsAlwaysSentAndTheResolutionKept)
{
    // A scope without a queue, so there is no printer to leave a setting to.
    TFakePrinterScope Scope;
    struct Case {
        const char* Name;
        TKivPaperSize Size;
        TKivUnits Units;
        TKivPaperSize SizeAfter;
        int Paper;
        double Length, Width;
    };
    const Case Cases[] = {
        {"printer's paper becomes letter", psUseCurrent, unitInches, psLetter, DMPAPER_LETTER, 11, 8.5},
        {"A4 in millimetres", psA4, unitMiliMeters, psA4, DMPAPER_A4, 297 / MmPerInch, 210 / MmPerInch},
    };
    for (const Case& C : Cases) {
        SCOPED_TRACE(C.Name);
        TKivPageSetup S;
        EXPECT_FALSE(S.AnyPrinters());
        S.SetUnits(C.Units);
        S.SetSize(C.Size);
        S.SetPixelsPerUnit(200);
        S.LoadSettings();
        // psUseCurrent would have nothing to refer to here, so LoadSettings replaces it with
        // letter in the page setup itself.
        EXPECT_EQ(S.Size(), C.SizeAfter);
        const TZelPrinterSetup& P = S.ZelPrinterSetup();
        EXPECT_EQ(P.PaperSize(), C.Paper);
        // The printer setup counts in inches whatever the page's units are: A4's 297 mm become
        // about 11.69.
        EXPECT_DOUBLE_EQ(P.Length(), C.Length);
        EXPECT_DOUBLE_EQ(P.Width(), C.Width);
        EXPECT_TRUE(P.IsChanged(zpsPaperLength)) << "sent even where it equals the default";
        EXPECT_TRUE(P.IsChanged(zpsPaperWidth));
        S.CopySettings();
        EXPECT_EQ(S.Size(), C.SizeAfter);
        // Reading back brings no resolution when there is no printer, so the value set by hand
        // survives, in millimetres as well as in inches.
        EXPECT_EQ(S.PixelsPerUnit(), 200);
    }
}

// ---------------------------------------------------------------------------------------
// Assign

// A page setup in millimetres with every setting away from its default, read back from
// the printer so that it has print areas and changed flags.
void FillEverything(TKivPageSetup& S)
{
    S.SetUnits(unitMiliMeters);
    S.SetOrientation(poLandscape);
    S.SetSize(psA5);
    S.SetSource(psOverride);
    // psOverride means nothing without a number; until one is set it maps to the automatic bin.
    S.SetSourceNum(261);
    S.SetDuplex(pdDuplexShortEdge);
    S.SetCopies(4);
    S.SetPrintQuality(pqHigh);
    S.SetColor(false);
    S.SetCollatedCopies(false);
    S.LoadSettings();
    S.CopySettings();
    // What the printer does not hold back.
    S.SetTrueTypeOption(ttSubDev);
    S.SetAdjustMargin(false);
    // Four different values, so that a copy that exchanges two margins is caught.
    S.SetLeftMargin(3);
    S.SetRightMargin(4);
    S.SetTopMargin(5);
    S.SetBottomMargin(16);
    S.SetRangeStart(2);
    S.SetRangeEnd(9);
    S.SetDestination(destPrinter);
    S.SetTextDriverCompatibility(true);
    S.SetDirectPrinter(true);
    S.SetFormName(QStringLiteral("Statement"));
    S.SetPreviewStream(psMemory);
    S.PreviewSettings()->SetModalPreview(mpModal);
    S.PreviewSettings()->SetPreviewOwner(poAppOwned);
    S.PreviewSettings()->SetFormStyle(pfsStayOnTop);
    S.PreviewSettings()->SetWindowState(wsNormal);
    S.PreviewSettings()->SetZoom(zzWidth);
}

TEST_F(KivPageSetupPrinterTest, AssignCopiesEverySetting)
{
    TPageSetupHolder Page;
    TKivPageSetup& Original = *Page.PageSetup();
    FillEverything(Original);
    // Shows that the setup really was read from the printer; otherwise the comparison below would
    // say nothing about print areas.
    ASSERT_DOUBLE_EQ(Original.LeftPrint(), 6.35);

    TKivPageSetup Copy;
    Copy.Assign(&Original);
    ExpectSameSetup(Copy, Original);
    // Checked against fixed values as well, since comparing the two setups alone would also pass
    // if both had been changed alike.
    EXPECT_EQ(Copy.SourceNum(), 261);
    EXPECT_EQ(Copy.TrueTypeOption(), ttSubDev);
    EXPECT_FALSE(Copy.AdjustMargin());
    EXPECT_TRUE(Copy.TextDriverCompatibility());

    // A run turns the page to inches and reads the printer; the copy puts it back.
    Original.SetUnits(unitInches);
    Original.SetAdjustMargin(true);
    // With AdjustMargin on, 0.1 inches lie below the printer's 0.25, so the run that follows has a
    // margin to change.
    Original.SetLeftMargin(0.1);
    Original.SetSourceNum(0);
    Original.SetTrueTypeOption(ttUseCurrent);
    Original.SetTextDriverCompatibility(false);
    Original.LoadSettings();
    Original.CopySettings();
    // The target has a page and is in inches, so taking over the units must not convert the
    // lengths: the left margin has to come out as exactly 3, not as some multiple of it.
    Original.Assign(&Copy);
    ExpectSameSetup(Original, Copy);
    EXPECT_EQ(Original.Units(), unitMiliMeters);
    EXPECT_EQ(Original.LeftMargin(), 3);
    EXPECT_EQ(Original.Page(), &Page);
}

TEST(KivPageSetupTest, AssignFromOtherClasses)
{
    TKivPageSetup S;
    TKivPreviewSettings Preview;
    Preview.SetZoom(zzPage);
    Preview.SetFormStyle(pfsMDIChild);
    // Assign accepts only a source it knows how to copy from. The preview settings are a part of
    // the setup and not a setup, so they go through SetPreviewSettings.
    EXPECT_THROW(S.Assign(&Preview), EConvertError);
    S.SetPreviewSettings(Preview);
    EXPECT_EQ(S.PreviewSettings()->Zoom(), zzPage);
    EXPECT_EQ(S.PreviewSettings()->FormStyle(), pfsMDIChild);
    EXPECT_NE(S.PreviewSettings(), &Preview) << "the owned settings are copied into";
    EXPECT_THROW(Preview.Assign(&S), EConvertError);
}

// ---------------------------------------------------------------------------------------
// Form files

class KivPageSetupFormTest : public ::testing::Test {
protected:
    // The reader creates components from the class name in the text, so the class must be
    // registered first. This runs before each test, so registering it again has to be harmless.
    void SetUp() override { RegisterClass<TPageSetupHolder>(); }

    // The reference points into a component of the form and is valid only as long as the form
    // lives.
    static TKivPageSetup& PageSetupOf(TForm& Form)
    {
        auto* Holder = dynamic_cast<TPageSetupHolder*>(Form.FindComponent(QStringLiteral("Page1")));
        EXPECT_NE(Holder, nullptr);
        return *Holder->PageSetup();
    }
};

// Written as the writer writes: published properties in their order, then the margins.
// The lengths are in millimetres while Units comes late: reading must not convert them.
constexpr char EverySetting[] = "object TForm\n"
                                "  object Page1: TPageSetupHolder\n"
                                "    PageSetup.Orientation = poLandscape\n"
                                "    PageSetup.Size = psA4\n"
                                "    PageSetup.Source = psOverride\n"
                                "    PageSetup.SourceNum = 260\n"
                                "    PageSetup.Duplex = pdDuplexShortEdge\n"
                                "    PageSetup.Copies = 0\n"
                                "    PageSetup.Height = 210.0\n"
                                "    PageSetup.Width = 297.0\n"
                                "    PageSetup.PrintQuality = pqDraft\n"
                                "    PageSetup.TrueTypeOption = ttDownLoadOutline\n"
                                "    PageSetup.Color = False\n"
                                "    PageSetup.Units = unitMiliMeters\n"
                                "    PageSetup.RangeStart = 2\n"
                                "    PageSetup.RangeEnd = 5\n"
                                "    PageSetup.Destination = destFile\n"
                                "    PageSetup.AdjustMargin = False\n"
                                "    PageSetup.PreviewSettings.ModalPreview = mpModal\n"
                                "    PageSetup.PreviewSettings.PreviewOwner = poFormOwned\n"
                                "    PageSetup.PreviewSettings.FormStyle = pfsNormal\n"
                                "    PageSetup.PreviewSettings.WindowState = wsNormal\n"
                                "    PageSetup.PreviewSettings.Zoom = zzPage\n"
                                "    PageSetup.TextDriverCompatibility = True\n"
                                "    PageSetup.DirectPrinter = True\n"
                                "    PageSetup.CollatedCopies = False\n"
                                "    PageSetup.FormName = 'A4 Plain'\n"
                                "    PageSetup.LeftMargin = 12.7\n"
                                "    PageSetup.RightMargin = 0.75\n"
                                "    PageSetup.TopMargin = 20.0\n"
                                "    PageSetup.BottomMargin = 0.0\n"
                                "  end\n"
                                "end\n";

TEST_F(KivPageSetupFormTest, ReadWriteReadGivesTheSameText)
{
    TForm First;
    ReadComponentBytes(EverySetting, QStringLiteral("every.kfm"), First);
    const TKivPageSetup& S = PageSetupOf(First);
    EXPECT_EQ(S.Units(), unitMiliMeters);
    // Height stands before Units in the text. If setting the units converted while reading, 210
    // would be taken as inches and become 5334.
    EXPECT_EQ(S.Height(), 210);
    EXPECT_EQ(S.Width(), 297);
    EXPECT_EQ(S.LeftMargin(), 12.7);
    EXPECT_EQ(S.RightMargin(), 0.75);
    EXPECT_EQ(S.BottomMargin(), 0);
    EXPECT_EQ(S.SourceNum(), 260);
    // Zero copies and a zero bottom margin are real values that differ from the defaults, so they
    // must be read and written and not treated as unset.
    EXPECT_EQ(S.Copies(), 0);
    EXPECT_EQ(S.PreviewSettings()->Zoom(), zzPage);
    EXPECT_EQ(S.FormName(), QStringLiteral("A4 Plain"));
    const QString Written = WriteComponentText(First);
    // Compares the whole text, so the order of the properties and the form of the numbers, such as
    // "210.0", are fixed as well.
    EXPECT_EQ(Written.toStdString(), EverySetting);

    // A fresh form, so nothing left over from the first read can make the second text match.
    TForm Second;
    ReadComponentBytes(Written.toUtf8(), QStringLiteral("written.kfm"), Second);
    EXPECT_EQ(WriteComponentText(Second), Written);
}

TEST_F(KivPageSetupFormTest, DefaultsAreLeftOutAndOldResolutionsDropped)
{
    const QByteArray Old = "object TForm\n"
                           "  object Page1: TPageSetupHolder\n"
                           "    PageSetup.Size = psLetter\n"
                           "    PageSetup.PixelsPerUnit = 96\n"
                           "    PageSetup.TopMargin = 0.5\n"
                           "  end\n"
                           "end\n";
    TForm Form;
    ReadComponentBytes(Old, QStringLiteral("old.kfm"), Form);
    // The stored 96 is read without an error but not kept; the default of 300 stays.
    EXPECT_EQ(PageSetupOf(Form).PixelsPerUnit(), 300);
    // The top margin of 0.5 equals the default and is left out. psLetter is written even though
    // the default paper measures the same, because the default size is psUseCurrent.
    EXPECT_EQ(WriteComponentText(Form), "object TForm\n"
                                        "  object Page1: TPageSetupHolder\n"
                                        "    PageSetup.Size = psLetter\n"
                                        "  end\n"
                                        "end\n");
}

TEST_F(KivPageSetupFormTest, BadValuesNameTheirPlace)
{
    // Each text must appear in the message: a range, an unknown name, the property with a value of
    // the wrong type, and a number where an enumeration wants an identifier.
    const std::pair<const char*, const char*> Cases[] = {
        {"PageSetup.Copies = 10000", "out of range"},
        {"PageSetup.Size = psA99", "psA99"},
        {"PageSetup.LeftMargin = 'wide'", "LeftMargin"},
        {"PageSetup.PreviewSettings.Zoom = 3", "identifier"},
    };
    for (const auto& [Line, Expected] : Cases) {
        SCOPED_TRACE(Line);
        const QByteArray Text = QByteArray("object TForm\n  object Page1: TPageSetupHolder\n    ") + Line
                                + "\n  end\nend\n";
        TForm Form;
        try {
            ReadComponentBytes(Text, QStringLiteral("bad.kfm"), Form);
            // Reached only when nothing was thrown. An exception of another type passes the
            // handler below and fails the test too.
            ADD_FAILURE() << "read without error";
        } catch (const EReadError& E) {
            EXPECT_TRUE(E.Message().startsWith(QStringLiteral("bad.kfm:3:"))) << E.what();
            EXPECT_TRUE(E.Message().contains(QLatin1String(Expected))) << E.what();
        }
        // The component had already been started when the bad line came, so the reader has to take
        // it out of the form again.
        EXPECT_EQ(Form.ComponentCount(), 0);
    }
}

} // namespace
} // namespace kiv
