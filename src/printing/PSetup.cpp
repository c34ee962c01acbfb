/*
 * Translates a report page's paper, orientation, bin, copies, quality and margins to and from a
 * printer setup object that the page setup owns, and describes how they are stored in form files.
 * LoadSettings copies the fields into that printer setup and then applies it to the printer;
 * CopySettings and SetZelPrinterSetup fill the printer setup first and then take the fields back
 * from it. Constant tables map the enumerations to device codes in both directions. Changes of
 * paper, orientation, margins and unit end in Changed, which counts a revision and may ask for a
 * new layout. Lengths are held in the page's own unit and converted to inches for the printer
 * setup.
 */
#include "kiv/printing/PSetup.h"

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/printer/DeviceMode.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <algorithm>
#include <iterator>
#include <limits>
#include <optional>
#include <utility>

namespace kiv {

namespace {

// Must equal the initial value of the four margin fields: a margin equal to it is not written to
// the form file, so on reading it keeps whatever the field started with.
constexpr double DefaultMargin = 0.5;

// Runs of sizes whose paper numbers follow each other. The sizes before psA4Small are
// in another order than their numbers; psUseCurrent has none of its own.
struct TPaperRun {
    TKivPaperSize First;
    TKivPaperSize Last;
    // The number of First; each later size adds one, so Last gets FirstNumber + (Last - First).
    int FirstNumber;
};
// The runs depend on the order of TKivPaperSize: a size inserted within a run shifts the numbers
// of those after it. psUseCurrent lies between the first two runs, which is why ordinal 28
// (psENV_DL) has number 27. Numbers between the runs, such as 48 and 49, belong to no size here.
constexpr TPaperRun PaperRuns[] = {
    {psA4Small, psESheet, 10},
    {psENV_DL, psENV_INVITE, 27},
    {psLETTER_EXTRA, psA6, 50},
    {psLETTER_ROTATED, psA6_ROTATED, 75},
    {psB6_JIS, ps12X11, 88},
    {psP16K, psPENV_10, 93},
    {psPENV_1_ROTATED, psPENV_10_ROTATED, 109},
};
// Pairs for the sizes the runs do not cover. psCustom is among them, so a user-defined paper
// survives the way to the printer setup and back.
constexpr std::pair<TKivPaperSize, int> FirstPapers[] = {
    {psLetter, DMPAPER_LETTER},     {psExecutive, DMPAPER_EXECUTIVE},
    {psLegal, DMPAPER_LEGAL},       {psA4, DMPAPER_A4},
    {psCustom, DMPAPER_USER},       {psLetterSmall, DMPAPER_LETTERSMALL},
    {psTabloid, DMPAPER_TABLOID},   {psLedger, DMPAPER_LEDGER},
    {psStatement, DMPAPER_STATEMENT}, {psA3, DMPAPER_A3},
};

// The sizes SetSize knows the dimensions of, portrait, in Unit.
struct TPaperDimensions {
    TKivPaperSize Size;
    double Width;
    double Height;
    TKivUnits Unit;
};
// Searched by Size, so the order of the rows is free. The rows cover the sizes before psUseCurrent
// except psCustom. psLedger is wider than high already in its upright form, so landscape makes it
// 11 by 17.
constexpr TPaperDimensions PaperDimensions[] = {
    {psLetter, 8.5, 11, unitInches},     {psLetterSmall, 8.5, 11, unitInches},
    {psNote, 8.5, 11, unitInches},       {psExecutive, 7.25, 10.5, unitInches},
    {psLegal, 8.5, 14, unitInches},      {psA4, 210, 297, unitMiliMeters},
    {psA4Small, 210, 297, unitMiliMeters}, {psTabloid, 11, 17, unitInches},
    {ps11x17, 11, 17, unitInches},       {psLedger, 17, 11, unitInches},
    {psStatement, 5.5, 8.5, unitInches}, {psA3, 297, 420, unitMiliMeters},
    {psA5, 148, 210, unitMiliMeters},    {psB4, 250, 354, unitMiliMeters},
    {psB5, 182, 257, unitMiliMeters},    {psFolio, 8.5, 13, unitInches},
    {psQuarto, 215, 275, unitMiliMeters}, {ps10x14, 10, 14, unitInches},
    {psEnv_9, 3.875, 8.875, unitInches}, {psEnv_10, 4.125, 9.5, unitInches},
    {psEnv_11, 4.5, 10.375, unitInches}, {psEnv_12, 4.5, 11, unitInches},
    {psEnv_14, 5, 11.5, unitInches},     {psCSheet, 17, 22, unitInches},
    {psDSheet, 22, 34, unitInches},      {psESheet, 34, 44, unitInches},
};

const TPaperDimensions* DimensionsOf(TKivPaperSize Size)
{
    for (const TPaperDimensions& D : PaperDimensions)
        if (D.Size == Size)
            return &D;
    // psCustom, psUseCurrent and the sizes after psUseCurrent end here; callers then have to get
    // the dimensions elsewhere.
    return nullptr;
}

// Bin numbers of the named paper sources, in the order of TKivPaperSource.
constexpr int SourceBins[] = {
    DMBIN_UPPER,     DMBIN_LOWER,    DMBIN_AUTO,     DMBIN_MANUAL,
    DMBIN_ENVELOPE,  DMBIN_ENVMANUAL, DMBIN_CASSETTE, DMBIN_MIDDLE,
    DMBIN_SMALLFMT,  DMBIN_LARGECAPACITY, DMBIN_TRACTOR, DMBIN_LARGEFMT,
};

// The device codes of the settings with a "printer's current" value, in the order of
// their enumerations (that value last and without a code).
constexpr int QualityCodes[] = {DMRES_HIGH, DMRES_MEDIUM, DMRES_LOW, DMRES_DRAFT, 0};
// Has no entry for ttUseCurrent, whose ordinal 4 would index past the end; test for it before
// indexing. The same holds for pdUseCurrent (3) in DuplexCodes and pqUseCurrent (5) in
// QualityCodes.
constexpr int TrueTypeCodes[] = {DMTT_BITMAP, DMTT_DOWNLOAD, DMTT_SUBDEV, DMTT_DOWNLOAD_OUTLINE};
constexpr int DuplexCodes[] = {DMDUP_SIMPLEX, DMDUP_VERTICAL, DMDUP_HORIZONTAL};

// The enumeration value of a code; `Otherwise` for a code without one.
template <class E, std::size_t N>
E FromCode(const int (&Codes)[N], int Code, E Otherwise)
{
    const auto* It = std::find(std::begin(Codes), std::end(Codes), Code);
    // The position in the table is the ordinal, so a table must keep the order of its enumeration.
    // A print quality given as a resolution, say 600, is in no row and yields the caller's
    // fallback, pqCustom.
    return It == std::end(Codes) ? Otherwise : E(It - std::begin(Codes));
}

} // namespace

int ZelPaperNumber(TKivPaperSize Size)
{
    for (const auto& [Paper, Number] : FirstPapers)
        if (Paper == Size)
            return Number;
    for (const TPaperRun& Run : PaperRuns)
        if (Size >= Run.First && Size <= Run.Last)
            return Run.FirstNumber + (Size - Run.First);
    return DMPAPER_LETTER; // psUseCurrent
}

TKivPaperSize ZelPaperSizeOfNumber(int Number)
{
    for (const auto& [Paper, PaperNumber] : FirstPapers)
        if (PaperNumber == Number)
            return Paper;
    for (const TPaperRun& Run : PaperRuns)
        if (Number >= Run.FirstNumber && Number <= Run.FirstNumber + (Run.Last - Run.First))
            return TKivPaperSize(Run.First + (Number - Run.FirstNumber));
    return psUseCurrent;
}

// ---------------------------------------------------------------------------------------

KIV_PROPERTIES(TKivPreviewSettings, P)
{
    // The last argument of each entry repeats the field's initialiser in the class; keep the two
    // equal.
    P.Enum("ModalPreview", &TKivPreviewSettings::ModalPreview, &TKivPreviewSettings::SetModalPreview, mpDefault);
    P.Enum("PreviewOwner", &TKivPreviewSettings::PreviewOwner, &TKivPreviewSettings::SetPreviewOwner, poDefault);
    P.Enum("FormStyle", &TKivPreviewSettings::FormStyle, &TKivPreviewSettings::SetFormStyle, pfsDefault);
    P.Enum("WindowState", &TKivPreviewSettings::WindowState, &TKivPreviewSettings::SetWindowState, wsMaximized);
    P.Enum("Zoom", &TKivPreviewSettings::Zoom, &TKivPreviewSettings::SetZoom, zz100);
}

TKivPreviewSettings::TKivPreviewSettings() = default;
TKivPreviewSettings::~TKivPreviewSettings() = default;

void TKivPreviewSettings::Assign(const TPersistent* Source)
{
    // A null or foreign source fails the cast and is left to the base class.
    const auto* Settings = dynamic_cast<const TKivPreviewSettings*>(Source);
    if (!Settings) {
        TPersistent::Assign(Source);
        return;
    }
    FModalPreview = Settings->FModalPreview;
    FPreviewOwner = Settings->FPreviewOwner;
    FFormStyle = Settings->FFormStyle;
    FWindowState = Settings->FWindowState;
    FZoom = Settings->FZoom;
}

// ---------------------------------------------------------------------------------------

// Lengths of the page that form files may give, in any unit: 200 inches, the longest
// sheet, in millimetres, the smallest unit (the unit may come after the lengths in the
// file). Within it, a length at any resolution a report may have is a number of
// pixels far within int.
constexpr double MaxPageLength = 5080;

// The margins are stored by DefineProperties, after everything else.
KIV_PROPERTIES(TKivPageSetup, P)
{
    using S = TKivPageSetup;
    // The setters of Orientation and Size overwrite Height and Width, so the two lengths are
    // listed after them; read earlier, a stored custom length would be replaced. The defaults
    // given here match the field initialisers.
    P.Enum("Orientation", &S::Orientation, &S::SetOrientation, poUseCurrent);
    P.Enum("Size", &S::Size, &S::SetSize, psUseCurrent);
    P.Enum("Source", &S::Source, &S::SetSource, ppsUseCurrent);
    P.Integer("SourceNum", &S::SourceNum, &S::SetSourceNum, 0);
    P.Enum("Duplex", &S::Duplex, &S::SetDuplex, pdUseCurrent);
    P.Integer("Copies", &S::Copies, &S::SetCopies, 1);
    P.Float("Height", &S::Height, &S::SetHeight, 11.0).Range(0, MaxPageLength);
    P.Float("Width", &S::Width, &S::SetWidth, 8.5).Range(0, MaxPageLength);
    P.Enum("PrintQuality", &S::PrintQuality, &S::SetPrintQuality, pqUseCurrent);
    P.Enum("TrueTypeOption", &S::TrueTypeOption, &S::SetTrueTypeOption, ttUseCurrent);
    P.Boolean("Color", &S::Color, &S::SetColor, true);
    P.Enum("Units", &S::Units, &S::SetUnits, unitInches);
    P.Integer("RangeStart", &S::RangeStart, &S::SetRangeStart, 0);
    P.Integer("RangeEnd", &S::RangeEnd, &S::SetRangeEnd, 0);
    P.Enum("Destination", &S::Destination, &S::SetDestination, destScreen);
    P.Boolean("AdjustMargin", &S::AdjustMargin, &S::SetAdjustMargin, true);
    P.Object("PreviewSettings", &S::PreviewSettings);
    P.Boolean("TextDriverCompatibility", &S::TextDriverCompatibility, &S::SetTextDriverCompatibility, false);
    P.Boolean("DirectPrinter", &S::DirectPrinter, &S::SetDirectPrinter, false);
    P.Boolean("CollatedCopies", &S::CollatedCopies, &S::SetCollatedCopies, true);
    P.String("FormName", &S::FormName, &S::SetFormName);
}

TKivPageSetup::TKivPageSetup(TComponent* APage)
    : FPage(APage), FPreviewSettings(std::make_unique<TKivPreviewSettings>())
{
    // Fills only the printer setup. The page's own fields keep their initial values until
    // CopySettings or SetZelPrinterSetup takes something back.
    FZelPrinterSetup.GetData();
}

TKivPageSetup::~TKivPageSetup() = default;

void TKivPageSetup::Assign(const TPersistent* Source)
{
    const auto* S = dynamic_cast<const TKivPageSetup*>(Source);
    if (!S) {
        TPersistent::Assign(Source);
        return;
    }
    if (S == this)
        return;
    // Field by field, without the setters: a setter would convert or take values from
    // the printer setup, and the copy is to restore the source exactly.
    FZelPrinterSetup.Assign(S->FZelPrinterSetup);
    // Copies into the existing object, so pointers handed out by PreviewSettings stay valid and
    // the two page setups never share one.
    FPreviewSettings->Assign(S->FPreviewSettings.get());
    FPage = S->FPage;
    FOnPageRefresh = S->FOnPageRefresh;
    FOrientation = S->FOrientation;
    FSize = S->FSize;
    FSource = S->FSource;
    FSourceNum = S->FSourceNum;
    FDuplex = S->FDuplex;
    FCopies = S->FCopies;
    FHeight = S->FHeight;
    FWidth = S->FWidth;
    FPrintQuality = S->FPrintQuality;
    FTrueTypeOption = S->FTrueTypeOption;
    FLeftMargin = S->FLeftMargin;
    FRightMargin = S->FRightMargin;
    FTopMargin = S->FTopMargin;
    FBottomMargin = S->FBottomMargin;
    FColor = S->FColor;
    FUnits = S->FUnits;
    FRangeStart = S->FRangeStart;
    FRangeEnd = S->FRangeEnd;
    FDestination = S->FDestination;
    FAdjustMargin = S->FAdjustMargin;
    FTextDriverCompatibility = S->FTextDriverCompatibility;
    FDirectPrinter = S->FDirectPrinter;
    FCollatedCopies = S->FCollatedCopies;
    FFormName = S->FFormName;
    FPreviewStream = S->FPreviewStream;
    FPixelsPerUnit = S->FPixelsPerUnit;
    FLeftPrint = S->FLeftPrint;
    FRightPrint = S->FRightPrint;
    FTopPrint = S->FTopPrint;
    FBottomPrint = S->FBottomPrint;
    // FRevision is not copied but counted up on this object. With this one at 7 and the source at
    // 3 the result is 8; taking over 3 could repeat a number under which a caller had kept older
    // results.
    Changed();
}

void TKivPageSetup::DefineProperties(TFiler& Filer)
{
    TPersistent::DefineProperties(Filer);
    // Registers one margin under its name. The callbacks hold Name as a bare pointer, so it must
    // be a string that outlives them, such as a literal.
    const auto Margin = [&](const char* Name, double TKivPageSetup::*Field,
                            void (TKivPageSetup::*Set)(double)) {
        Filer.DefineProperty(
            QLatin1String(Name),
            [this, Name, Set](TReader& R) {
                const double Value = R.ReadFloat();
                // Checked before the setter runs, so a value out of range never reaches the field.
                // Negative margins down to -MaxPageLength are accepted.
                PropertyCodec::CheckRange(QLatin1String(Name), Value, -MaxPageLength, MaxPageLength);
                (this->*Set)(Value);
            },
            [this, Field](TWriter& W) { W.WriteFloat(this->*Field); }, this->*Field != DefaultMargin);
    };
    Margin("LeftMargin", &TKivPageSetup::FLeftMargin, &TKivPageSetup::SetLeftMargin);
    Margin("RightMargin", &TKivPageSetup::FRightMargin, &TKivPageSetup::SetRightMargin);
    Margin("TopMargin", &TKivPageSetup::FTopMargin, &TKivPageSetup::SetTopMargin);
    Margin("BottomMargin", &TKivPageSetup::FBottomMargin, &TKivPageSetup::SetBottomMargin);
    // Older files stored the resolution; it now comes from the printer at run time.
    Filer.DefineProperty(
        QStringLiteral("PixelsPerUnit"), [](TReader& R) { R.ReadFloat(); }, nullptr, false);
}

TPersistent* TKivPageSetup::GetOwner() const
{
    return FPage;
}

bool TKivPageSetup::AnyPrinters() const
{
    return TZelPrinterSetup::PrinterCount() > 0;
}

bool TKivPageSetup::PageLoading() const
{
    // False without a page, so callers that need a page must test FPage themselves, as SetUnits
    // does.
    return FPage && FPage->ComponentState().Contains(csLoading);
}

void TKivPageSetup::PageRefresh()
{
    // Quiet while the form file is read, since the settings arrive one by one and the page would
    // be laid out on half of them.
    if (FPage && !PageLoading() && FPage->ComponentState().Contains(csDesigning) && FOnPageRefresh)
        FOnPageRefresh(this);
}

void TKivPageSetup::Changed()
{
    // Counted before the refresh, so a handler that compares revisions already sees the new one.
    ++FRevision;
    PageRefresh();
}

template <class T>
void TKivPageSetup::Change(T& Field, T Value)
{
    // Assigning the present value neither counts a revision nor refreshes. Lengths are compared
    // exactly, so even a rounding difference counts as a change.
    if (Field == Value)
        return;
    Field = Value;
    Changed();
}

void TKivPageSetup::SetOrientation(TKivPaperOrientation Value)
{
    if (Value == FOrientation)
        return;
    // A custom size skips this block: only the orientation is recorded, and the user's width and
    // height are not exchanged.
    if (FSize != psCustom) {
        // The paper as the printer setup has it, turned as the printer setup is.
        const bool PrinterLandscape = FZelPrinterSetup.Orientation() == DMORIENT_LANDSCAPE;
        double Width = FZelPrinterSetup.Width();
        double Length = FZelPrinterSetup.Length();
        if (const TPaperDimensions* D = DimensionsOf(FSize)) {
            // A standard size keeps its own dimensions whatever paper the printer has.
            Width = FUM.ToIn(D->Width, D->Unit);
            Length = FUM.ToIn(D->Height, D->Unit);
            // Brings the upright table values into the printer's position, so that the exchange
            // below treats both sources of the dimensions alike.
            if (PrinterLandscape)
                std::swap(Width, Length);
        }
        FWidth = FromInches(Width);
        FHeight = FromInches(Length);
        // A4 with the printer in landscape stands at 297 by 210 here. Choosing poPortrait differs
        // from the printer and turns it to 210 by 297; poLandscape agrees and poUseCurrent follows
        // the printer, so both leave it. The fields are written directly, which makes the whole
        // step one change.
        if (Value != poUseCurrent && (Value == poLandscape) != PrinterLandscape)
            std::swap(FWidth, FHeight);
    }
    FOrientation = Value;
    Changed();
}

void TKivPageSetup::SetSize(TKivPaperSize Value)
{
    if (Value == FSize)
        return;
    FSize = Value;
    // The table is upright and in its own unit: psLetter on a page in millimetres gives 215.9 by
    // 279.4.
    if (const TPaperDimensions* D = DimensionsOf(Value)) {
        FWidth = FUM.UnitToUnit(D->Width, D->Unit, FUnits);
        FHeight = FUM.UnitToUnit(D->Height, D->Unit, FUnits);
    }
    // Only an explicit poLandscape turns the sheet; with poUseCurrent the table's upright values
    // stay.
    if (FOrientation == poLandscape)
        std::swap(FWidth, FHeight);
    Changed();
}

void TKivPageSetup::SetSource(TKivPaperSource Value)
{
    Change(FSource, Value);
}

void TKivPageSetup::SetDuplex(TKivPaperDuplex Value)
{
    Change(FDuplex, Value);
}

void TKivPageSetup::SetCopies(TKivPaperCopies Value)
{
    // Tested before the field is touched, so a refused value leaves the old count in place. 0 is
    // allowed and means the printer's own number.
    if (Value < 0 || Value > KivMaxPaperCopies)
        throw ERangeError(QStringLiteral("%1 copies are out of range (0 to %2)").arg(Value).arg(KivMaxPaperCopies));
    Change(FCopies, Value);
}

void TKivPageSetup::SetHeight(double Value)
{
    Change(FHeight, Value);
}

void TKivPageSetup::SetWidth(double Value)
{
    Change(FWidth, Value);
}

void TKivPageSetup::SetPixelsPerUnit(double Value)
{
    Change(FPixelsPerUnit, Value);
}

void TKivPageSetup::SetPrintQuality(TKivPrintQuality Value)
{
    Change(FPrintQuality, Value);
}

void TKivPageSetup::SetLeftMargin(double Value)
{
    Change(FLeftMargin, Value);
}

void TKivPageSetup::SetTopMargin(double Value)
{
    Change(FTopMargin, Value);
}

void TKivPageSetup::SetBottomMargin(double Value)
{
    Change(FBottomMargin, Value);
}

void TKivPageSetup::SetRightMargin(double Value)
{
    Change(FRightMargin, Value);
}

void TKivPageSetup::SetColor(bool Value)
{
    FColor = Value;
}

void TKivPageSetup::SetTrueTypeOption(TKivTrueTypeOption Value)
{
    FTrueTypeOption = Value;
}

void TKivPageSetup::SetUnits(TKivUnits Value)
{
    if (Value == FUnits)
        return;
    // Without a page, or while it loads, only the unit changes and the numbers stay as they are.
    if (FPage && !PageLoading()) {
        for (double* Length : {&FWidth, &FHeight, &FLeftMargin, &FRightMargin, &FTopMargin,
                               &FBottomMargin, &FLeftPrint, &FRightPrint, &FTopPrint, &FBottomPrint})
            *Length = FUM.UnitToUnit(*Length, FUnits, Value);
        // A density converts the opposite way to a length, hence the exchanged units: from inches
        // to millimetres 8.5 becomes 215.9, while 300 pixels per inch become 300 / 25.4, about
        // 11.81 per millimetre.
        FPixelsPerUnit *= FUM.UnitToUnit(1, Value, FUnits);
    }
    // Set last, because the conversions above still need the old unit.
    FUnits = Value;
    Changed();
}

int TKivPageSetup::PixelsPerInch() const
{
    const std::int64_t Pixels = Round(FPixelsPerUnit * FUM.InTo(1, FUnits));
    // Checked in 64 bits before narrowing, as converting a value that does not fit would silently
    // change it.
    if (Pixels < std::numeric_limits<int>::min() || Pixels > std::numeric_limits<int>::max())
        throw ERangeError(QStringLiteral("%1 pixels per inch are out of range").arg(Pixels));
    return int(Pixels);
}

int TKivPageSetup::SourceDtoW(TKivPaperSource Value) const
{
    // Relies on the named bins standing before ppsUseCurrent in the enumeration, one for each
    // entry of SourceBins.
    if (Value < ppsUseCurrent)
        return SourceBins[Value];
    if (Value == psOverride && FSourceNum > 0)
        return FSourceNum;
    // Reached for ppsUseCurrent and for psOverride without a bin number above 0.
    return DMBIN_AUTO;
}

TKivPaperSource TKivPageSetup::SourceWtoD(int Bin)
{
    if (Bin <= 0)
        return ppsUseCurrent;
    const TKivPaperSource Named = FromCode(SourceBins, Bin, psOverride);
    // The number has to be kept here, since psOverride alone does not tell the bin; SourceDtoW
    // later returns it. Not a pure conversion, therefore.
    if (Named == psOverride)
        FSourceNum = Bin;
    return Named;
}

void TKivPageSetup::LoadSettings()
{
    // The order matters: SetData passes on what the printer setup holds, so the fields must be in
    // it first.
    CopyToPrinterSetup();
    FZelPrinterSetup.SetData();
}

void TKivPageSetup::CopySettings()
{
    FZelPrinterSetup.GetData();
    CopyFromPrinterSetup();
}

void TKivPageSetup::SetZelPrinterSetup(const TZelPrinterSetup& Setup)
{
    FZelPrinterSetup.Assign(Setup);
    CopyFromPrinterSetup();
}

void TKivPageSetup::GetZelPrinterSetup(TZelPrinterSetup& Setup) const
{
    Setup.Assign(FZelPrinterSetup);
}

// Through the printer setup's setters, so that only real changes raise its flags.
void TKivPageSetup::CopyToPrinterSetup()
{
    TZelPrinterSetup& P = FZelPrinterSetup;
    const bool Printers = AnyPrinters();
    // A size is needed below, because without a printer the paper's dimensions must come from this
    // page setup. This changes the page setup itself, not only what is sent.
    if (!Printers && FSize == psUseCurrent)
        SetSize(psLetter);
    if (FOrientation != poUseCurrent)
        P.SetOrientation(FOrientation == poLandscape ? DMORIENT_LANDSCAPE : DMORIENT_PORTRAIT);
    if (FSize != psUseCurrent) {
        P.SetPaperSize(ZelPaperNumber(FSize));
        // A setter ignores a value it already holds, so 1 is put in first; the real length that
        // follows then counts as a change even when it equals the former one.
        if (FSize != psCustom && !Printers) {
            // Without a printer nothing tells the paper's size: send it always.
            P.SetLength(1);
            P.SetWidth(1);
        }
        // With a printer, a standard size is sent by its paper number alone.
        if (FSize == psCustom || !Printers) {
            P.SetLength(ToInches(FHeight));
            P.SetWidth(ToInches(FWidth));
        }
    }
    if (FCopies != 0)
        P.SetCopies(FCopies);
    if (FSource != ppsUseCurrent)
        P.SetSource(SourceDtoW(FSource));
    if (FTrueTypeOption != ttUseCurrent)
        P.SetTTOption(TrueTypeCodes[FTrueTypeOption]);
    P.SetCollatedCopies(FCollatedCopies);
    if (!FFormName.isEmpty())
        P.SetFormName(FFormName);
    // The test also keeps pqUseCurrent from indexing past the end of QualityCodes.
    if (FPrintQuality != pqUseCurrent)
        P.SetPrintQuality(QualityCodes[FPrintQuality]);
    P.SetColor(FColor ? DMCOLOR_COLOR : DMCOLOR_MONOCHROME);
    if (FDuplex != pdUseCurrent)
        P.SetDuplex(DuplexCodes[FDuplex]);
}

// Settings left to the printer stay so.
void TKivPageSetup::CopyFromPrinterSetup()
{
    const TZelPrinterSetup& P = FZelPrinterSetup;
    const bool Printers = AnyPrinters();
    if (!Printers && FSize == psUseCurrent)
        SetSize(psLetter);
    // Orientation and size come first, since both setters rewrite width and height; the printer's
    // own dimensions then have the last word.
    if (FOrientation != poUseCurrent)
        SetOrientation(P.Orientation() == DMORIENT_LANDSCAPE ? poLandscape : poPortrait);
    if (FSize != psUseCurrent) {
        const TKivPaperSize Size = ZelPaperSizeOfNumber(P.PaperSize());
        // A paper number unknown to the tables leaves the chosen size as it is.
        if (Size != psUseCurrent)
            SetSize(Size);
    }
    // Tests the size just taken over. If the printer reports a custom paper, the page keeps its
    // own height and width.
    if (FSize != psCustom) {
        SetHeight(FromInches(P.Length()));
        SetWidth(FromInches(P.Width()));
    }
    if (FSource != ppsUseCurrent)
        SetSource(SourceWtoD(P.Source()));
    // A code outside the table counts as one-sided printing.
    if (FDuplex != pdUseCurrent)
        SetDuplex(FromCode(DuplexCodes, P.Duplex(), pdSimplex));
    if (FPrintQuality != pqUseCurrent)
        SetPrintQuality(FromCode(QualityCodes, P.PrintQuality(), pqCustom));
    // Inches per unit times pixels per inch: 600 on a page in millimetres gives about 23.62 per
    // millimetre. Without a printer the former density stays.
    if (Printers)
        SetPixelsPerUnit(TZelPrinterSetup::PixelsPerInchX() * FUM.ToIn(1, FUnits));
    SetColor(P.Color() == DMCOLOR_COLOR);
    // Limited first, because SetCopies raises an error outside the range and would break off the
    // read back halfway.
    if (FCopies != 0)
        SetCopies(std::clamp(P.Copies(), 0, KivMaxPaperCopies));
    if (FTrueTypeOption != ttUseCurrent)
        SetTrueTypeOption(FromCode(TrueTypeCodes, P.TTOption(), ttDownLoad));
    SetCollatedCopies(P.CollatedCopies());
    SetFormName(P.FormName());
    // Must precede the margin adjustment, which compares against these values.
    FLeftPrint = FromInches(P.LeftPrintArea());
    FTopPrint = FromInches(P.TopPrintArea());
    FRightPrint = FromInches(P.RightPrintArea());
    FBottomPrint = FromInches(P.BottomPrintArea());
    // Margins only grow here: with an unprintable edge of 0.25 a margin of 0.5 stays and one of
    // 0.1 becomes 0.25. Reading back a printer with narrower edges later does not reduce it again.
    if (FAdjustMargin && FSize != psCustom) {
        SetLeftMargin(std::max(FLeftMargin, FLeftPrint));
        SetTopMargin(std::max(FTopMargin, FTopPrint));
        SetRightMargin(std::max(FRightMargin, FRightPrint));
        SetBottomMargin(std::max(FBottomMargin, FBottomPrint));
    }
}

} // namespace kiv
