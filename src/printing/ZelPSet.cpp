/*
 * Moves print settings between a numbered, flagged table and the selected printer's device mode,
 * and keeps what each print queue can do. An info object fills itself from a process-wide cache,
 * whose entries are rebuilt when their generation or revision stamp no longer matches. GetValues
 * and SetValues each build such an object and hold the printer's device mode through it for one
 * scope. SetValues merges its flagged values, and those the printer had when its entry was built,
 * into a copy of that mode and hands the result to the printer object in a single call.
 */
#include "kiv/printing/ZelPSet.h"

#include "kiv/platform/printer/Printer.h"

#include <algorithm>
#include <memory>
#include <utility>

namespace kiv {

namespace {

// Indexed by TZelPrintSettings, so the order must stay that of the enum: zpsCopies is 5 and picks
// DM_COPIES.
constexpr std::array<quint32, ZelPrintSettingCount> DeviceModeFlags = {
    DM_ORIENTATION, DM_PAPERSIZE,     DM_PAPERLENGTH,  DM_PAPERWIDTH, DM_SCALE,
    DM_COPIES,      DM_DEFAULTSOURCE, DM_PRINTQUALITY, DM_COLOR,      DM_DUPLEX,
    DM_YRESOLUTION, DM_TTOPTION,      DM_COLLATE,      DM_FORMNAME,
};

// A bin list longer than this is cut: no real driver comes near it.
constexpr qsizetype MaxBins = 256;

// A paper with this number has no fixed size of its own, so its length and width are taken from
// the device mode or from the settings.
constexpr int UserPaperNumber = 256;

struct TPaperName {
    int Number;
    const char* Name;
};

// Standard names of the paper numbers, ascending by number.
constexpr TPaperName PaperNames[] = {
    {1, "Letter"}, {2, "LETTER SMALL"}, {3, "TABLOID"}, {4, "LEDGER"}, {5, "Legal"},
    {6, "STATEMENT"}, {7, "Executive"}, {8, "A3"}, {9, "A4"}, {10, "A4 SMALL"}, {11, "A5"},
    {12, "B4"}, {13, "B5"}, {14, "FOLIO"}, {15, "QUARTO"}, {16, "10 14"}, {17, "11 17"},
    {18, "NOTE"}, {19, "ENV 9"}, {20, "ENV 10"}, {21, "ENV 11"}, {22, "ENV 12"},
    {23, "ENV 14"}, {24, "C SHEET"}, {25, "D SHEET"}, {26, "E SHEET"}, {27, "ENV_DL"},
    {28, "ENV_C5"}, {29, "ENV_C3"}, {30, "ENV_C4"}, {31, "ENV_C6"}, {32, "ENV_C65"},
    {33, "ENV_B4"}, {34, "ENV_B5"}, {35, "ENV_B6"}, {36, "ENV_ITALY"}, {37, "ENV_MONARCH"},
    {38, "ENV_PERSONAL"}, {39, "FANFOLD_US"}, {40, "FANFOLD_STD_GERMAN"},
    {41, "FANFOLD_LGL_GERMAN"}, {42, "ISO_B4"}, {43, "JAPANESE_POSTCARD"}, {44, "9X11"},
    {45, "10X11"}, {46, "15X11"}, {47, "ENV_INVITE"}, {50, "LETTER_EXTRA"},
    {51, "LEGAL_EXTRA"}, {52, "TABLOID_EXTRA"}, {53, "A4_EXTRA"}, {54, "LETTER_TRANSVERSE"},
    {55, "A4_TRANSVERSE"}, {56, "LETTER_EXTRA_TRANSVERSE"}, {57, "A_PLUS"}, {58, "B_PLUS"},
    {59, "LETTER_PLUS"}, {60, "A4_PLUS"}, {61, "A5_TRANSVERSE"}, {62, "B5_TRANSVERSE"},
    {63, "A3_EXTRA"}, {64, "A5_EXTRA"}, {65, "B5_EXTRA"}, {66, "A2"}, {67, "A3_TRANSVERSE"},
    {68, "A3_EXTRA_TRANSVERSE"}, {69, "DBL_JAPANESE_POSTCARD"}, {70, "A6"},
    {75, "LETTER_ROTATED"}, {76, "A3_ROTATED"}, {77, "A4_ROTATED"}, {78, "A5_ROTATED"},
    {79, "B4_JIS_ROTATED"}, {80, "B5_JIS_ROTATED"}, {81, "JAPANESE_POSTCARD_ROTATED"},
    {82, "DBL_JAPANESE_POSTCARD_ROTATED"}, {83, "A6_ROTATED"}, {88, "B6_JIS"},
    {89, "B6_JIS_ROTATED"}, {90, "12X11"}, {93, "P16K"}, {94, "P32K"}, {95, "P32KBIG"},
    {96, "PENV_1"}, {97, "PENV_2"}, {98, "PENV_3"}, {99, "PENV_4"}, {100, "PENV_5"},
    {101, "PENV_6"}, {102, "PENV_7"}, {103, "PENV_8"}, {104, "PENV_9"}, {105, "PENV_10"},
    {109, "PENV_1_ROTATED"}, {110, "PENV_2_ROTATED"}, {111, "PENV_3_ROTATED"},
    {112, "PENV_4_ROTATED"}, {113, "PENV_5_ROTATED"}, {114, "PENV_6_ROTATED"},
    {115, "PENV_7_ROTATED"}, {116, "PENV_8_ROTATED"}, {117, "PENV_9_ROTATED"},
    {118, "PENV_10_ROTATED"}, {256, "Custom"},
};

// The standard name of a paper number, or null for a number that has none.
const char* StandardPaperName(int Number)
{
    // Binary search: an entry added out of order in PaperNames would make some numbers impossible
    // to find.
    const auto It = std::lower_bound(std::begin(PaperNames), std::end(PaperNames), Number,
                                     [](const TPaperName& P, int V) { return P.Number < V; });
    // The search stops at the first number not below the wanted one, so gaps need the comparison:
    // 48 lands on the entry for 50 and gives null, while 300 runs to the end.
    return It == std::end(PaperNames) || It->Number != Number ? nullptr : It->Name;
}

// Holds the printer's settings in an info object for one scope, also when an
// exception passes.
class TDeviceModeHold {
public:
    // GetDeviceMode does nothing when the object already holds a mode, so Reset takes effect only
    // for the first hold.
    TDeviceModeHold(TZelPrinterInfo& Info, bool Reset) : FInfo(Info) { Info.GetDeviceMode(Reset); }
    // Releases whatever the info object holds, even a mode taken before this hold was made, so
    // holds on one object do not nest.
    ~TDeviceModeHold() { FInfo.ReleaseDeviceMode(); }
    TDeviceModeHold(const TDeviceModeHold&) = delete;
    TDeviceModeHold& operator=(const TDeviceModeHold&) = delete;

private:
    // The info object must outlive the hold, which is why callers declare it first.
    TZelPrinterInfo& FInfo;
};

// Gives a pointer into the list itself, or null when nothing matches. The pointer is good only
// until the list is changed or destroyed. The front() in the return type is never evaluated, so an
// empty list is allowed.
template <typename List, typename Pred>
auto FirstOf(const List& Items, Pred Match) -> decltype(&Items.front())
{
    const auto It = std::find_if(Items.begin(), Items.end(), Match);
    return It == Items.end() ? nullptr : &*It;
}

} // namespace

quint32 ZelDeviceModeFlag(TZelPrintSettings Setting)
{
    return DeviceModeFlags[Setting];
}

// The process-wide capability cache: one entry per queue, made again when the print
// system changed or reports a new revision of the queue.
class TZelPrinterInfoCache {
public:
    // The reference lasts until this queue's entry is rebuilt or removed, so callers copy from it
    // rather than keep it.
    static const TZelPrinterInfo& Entry(const QString& Queue);

private:
    // Info lives on the heap, so its address stays the same when the list grows and moves its
    // items.
    struct TItem {
        QString Queue;
        quint64 Generation = 0;
        quint64 Revision = 0;
        std::unique_ptr<TZelPrinterInfo> Info;
    };
    static std::vector<TItem>& Items()
    {
        static std::vector<TItem> List;
        return List;
    }
};

const TZelPrinterInfo& TZelPrinterInfoCache::Entry(const QString& Queue)
{
    std::vector<TItem>& List = Items();
    // Both stamps are read before the capabilities. If the queue changes while it is being asked,
    // the entry carries the older stamp and the next call builds it again.
    const quint64 Generation = Printer().BackendGeneration();
    const quint64 Revision = Printer().Backend()->QueueRevision(Queue);
    auto It = std::find_if(List.begin(), List.end(),
                           [&](const TItem& I) { return I.Queue == Queue; });
    if (It != List.end() && It->Generation == Generation && It->Revision == Revision)
        return *It->Info;

    // The uncached constructor leaves the object empty. The default one would fill itself from
    // this cache and call Entry again without end.
    auto Fresh = std::unique_ptr<TZelPrinterInfo>(new TZelPrinterInfo(TZelPrinterInfo::TUncached{}));
    Fresh->Update();
    // Taken before the move below, which leaves Fresh empty.
    TZelPrinterInfo* Info = Fresh.get();
    if (It != List.end())
        *It = {Queue, Generation, Revision, std::move(Fresh)};
    else
        List.push_back({Queue, Generation, Revision, std::move(Fresh)});
    // The entry is in place first: reading the settings makes an info object that
    // finds it instead of asking the queue again.
    try {
        TZelPrinterSettings Settings;
        Settings.GetValues();
        // These settings become the printer's own values that SetValues falls back on. They stay
        // as read here until the entry is rebuilt, even if the printer's current settings change
        // in between.
        Info->PrinterSettings() = Settings;
    } catch (...) {
        // Searched again by address, because It may no longer be valid after the push_back.
        // Removing the entry makes the next call start afresh instead of finding one without
        // settings.
        List.erase(std::find_if(List.begin(), List.end(),
                                [&](const TItem& I) { return I.Info.get() == Info; }));
        throw;
    }
    return *Info;
}

// TZelPrinterSettings

void TZelPrinterSettings::SetPSProperty(TZelPrintSettings Index, int Value)
{
    FPSProperties[Index] = Value;
    FPrintSet[Index] = true;
}

void TZelPrinterSettings::SetFormName(const QString& Name)
{
    FFormName = Name;
    FPrintSet[zpsFormName] = true;
}

// Goes through the settings in enum order and works out the paper on the way, since length and
// width depend on it. A numeric setting whose field the mode lacks keeps its earlier value and
// flag.
void TZelPrinterSettings::GetValues()
{
    TZelPrinterInfo Info;
    TDeviceModeHold Hold(Info, false);
    const TDeviceMode* Mode = Info.DeviceMode();
    if (!Mode)
        return;

    const TZelPaper* Paper = nullptr;
    for (int I = 0; I < ZelPrintSettingCount; ++I) {
        const auto Index = TZelPrintSettings(I);
        const quint32 Flag = DeviceModeFlags[I];
        // Length and width wait until after the loop, when the paper is known.
        if (!Mode->Has(Flag) || Index == zpsPaperLength || Index == zpsPaperWidth)
            continue;
        // This is the last index, so its lookup replaces the paper found by number. If the printer
        // has no paper of that name, Paper becomes null and the lengths below are left alone.
        if (Index == zpsFormName) {
            // The form name decides the paper, whatever the number said.
            FFormName = Mode->FormName;
            Paper = Info.GetPaperByName(FFormName);
            continue;
        }
        SetPSProperty(Index, *Mode->Field(Flag));
        if (Index == zpsPaperSize)
            Paper = Info.GetPaperByNum(PaperSize());
    }
    if (!Paper)
        return;
    if (Paper->PaperNum == UserPaperNumber) {
        FCustomPaperSize = true;
        if (Mode->Has(DM_PAPERLENGTH))
            SetPaperLength(Mode->PaperLength);
        if (Mode->Has(DM_PAPERWIDTH))
            SetPaperWidth(Mode->PaperWidth);
    } else {
        // The paper list holds portrait sizes. For an A4 of 2100 by 2970, portrait gives length
        // 2970 and width 2100; any other orientation gives length 2100 and width 2970.
        const bool Portrait = Orientation() == DMORIENT_PORTRAIT;
        SetPaperLength(Portrait ? Paper->PaperSize.y() : Paper->PaperSize.x());
        SetPaperWidth(Portrait ? Paper->PaperSize.x() : Paper->PaperSize.y());
    }
}

// Starts from the printer's current mode and overwrites only what applies, so a setting flagged
// neither here nor in the printer's own settings keeps the device's value.
void TZelPrinterSettings::SetValues(bool Reset)
{
    TZelPrinterInfo Info;
    // The reset has to come before the mode is copied, so that the merge starts from the default
    // settings.
    TDeviceModeHold Hold(Info, Reset);
    if (!Info.DeviceMode())
        return;
    const TZelPrinterSettings& Own = Info.PrinterSettings();
    // A setting goes to the printer when it is set here, or else when the printer
    // itself had it set when its capabilities were first read.
    const auto Applies = [&](TZelPrintSettings Index, int& Value) {
        if (FPrintSet[Index])
            Value = FPSProperties[Index];
        else if (Own.IsSet(Index))
            Value = Own.GetPSProperty(Index);
        else
            return false;
        return true;
    };
    // All changes go into this copy; the printer sees nothing until ApplyDeviceMode at the end.
    TDeviceMode Mode = *Info.DeviceMode();
    // The cast keeps the low 16 bits as a signed number: 40000 would arrive as -25536.
    const auto Put = [&](TZelPrintSettings Index, int Value) {
        Mode.Set(DeviceModeFlags[Index], qint16(Value)); // the field holds 16 bits
    };
    int Value = 0;

    // An orientation other than these two is dropped and the device keeps its own.
    if (Applies(zpsOrientation, Value) &&
        (Value == DMORIENT_PORTRAIT || Value == DMORIENT_LANDSCAPE))
        Put(zpsOrientation, Value);

    // The paper is touched only when its name or number is set here. The printer's own paper flag
    // alone does not lead into this block, though its values help in the search once inside.
    if (FPrintSet[zpsFormName] || FPrintSet[zpsPaperSize]) {
        const TZelPaper* Paper = nullptr;
        QString Wanted;
        // The search goes from exact to loose: the form name set here, then the paper number, then
        // the words of the number's standard name, and last the printer's own form name. With size
        // 9 and no paper of that number, "A4" picks the first paper whose name contains it.
        if (FPrintSet[zpsFormName]) {
            Wanted = FFormName;
            if (!Wanted.isEmpty())
                Paper = Info.GetPaperByName(Wanted);
        } else {
            Wanted = Own.FormName();
        }
        int Size = 0;
        const bool SizeApplies = Applies(zpsPaperSize, Size);
        if (!Paper && SizeApplies)
            Paper = Info.GetPaperByNum(Size);
        // A number without a standard name is not taken for Letter: the device keeps
        // its paper rather than print on one that nobody asked for.
        if (!Paper && SizeApplies && TZelPrinterInfo::HasPaperName(Size))
            Paper = Info.FindPaperByName(TZelPrinterInfo::GetPaperName(Size));
        // Can succeed only with the printer's own form name; a name set here has already failed in
        // the same lookup above.
        if (!Paper && !Wanted.isEmpty())
            Paper = Info.GetPaperByName(Wanted);
        // Both marks are cleared first and come back only for a paper that was found, so an old
        // form name cannot stand beside a new number.
        Mode.Fields &= ~(DM_PAPERSIZE | DM_FORMNAME);
        if (Paper) {
            // Sends the name as the printer spells it, which may differ from the wanted one in
            // case.
            if (FPrintSet[zpsFormName])
                Mode.SetFormName(Paper->PaperName);
            Put(zpsPaperSize, Paper->PaperNum);
            // A paper of fixed size needs no lengths; they go along only for a user size or when
            // the custom flag asks for them.
            if (Paper->PaperNum == UserPaperNumber || FCustomPaperSize) {
                if (Applies(zpsPaperLength, Value))
                    Put(zpsPaperLength, Value);
                if (Applies(zpsPaperWidth, Value))
                    Put(zpsPaperWidth, Value);
            }
        }
    }

    for (const TZelPrintSettings Index : {zpsScale, zpsCopies, zpsDuplex, zpsCollate})
        if (Applies(Index, Value))
            Put(Index, Value);
    // The number sent is the printer's own. If 4 is asked for and missing, a bin with "Manual" in
    // its name supplies its number instead; with no match the source stays as it was.
    if (Applies(zpsDefaultSource, Value))
        if (const TZelBinInfo* Bin = Info.FindBinByNum(Value))
            Put(zpsDefaultSource, Bin->binNumber);
    // Only the symbolic qualities from high (-4) to draft (-1) pass; a positive value, which would
    // be dots per inch, is not sent.
    if (Applies(zpsPrintQuality, Value) && Value >= DMRES_HIGH && Value <= DMRES_DRAFT)
        Put(zpsPrintQuality, Value);
    if (Applies(zpsColor, Value) && (Value == DMCOLOR_MONOCHROME || Value == DMCOLOR_COLOR))
        Put(zpsColor, Value);
    // The vertical resolution follows from the print quality and is never sent.
    if (Info.TrueType() > 0 && Applies(zpsTTOption, Value))
        Put(zpsTTOption, Value);

    Printer().ApplyDeviceMode(Mode);
}

// TZelPrinterInfo

TZelPrinterInfo::TZelPrinterInfo()
{
    FillFromCache();
}

TZelPrinterInfo::~TZelPrinterInfo() = default;

void TZelPrinterInfo::FillFromCache()
{
    if (!Printer().HasPrinters())
        return;
    // The object gets its own copy, so pointers from its lookups point into this object and do not
    // depend on the cache entry living on.
    Assign(TZelPrinterInfoCache::Entry(Printer().PrinterName()));
}

// A capability member left out of this list would stay at its default in every object filled from
// the cache.
void TZelPrinterInfo::Assign(const TZelPrinterInfo& Source)
{
    FBinList = Source.FBinList;
    FCopies = Source.FCopies;
    FDuplex = Source.FDuplex;
    FResolutions = Source.FResolutions;
    FPaperList = Source.FPaperList;
    FPrinterName = Source.FPrinterName;
    FTrueType = Source.FTrueType;
    FPrinterSettings = Source.FPrinterSettings;
}

// Without a device mode the old capabilities stay as they are. The TrueType value and the printer
// settings are not touched here, and any mode held before the call is released at its end.
void TZelPrinterInfo::Update()
{
    TDeviceModeHold Hold(*this, false);
    if (!FDeviceMode)
        return;
    const QString Queue = Printer().PrinterName();
    const TPrinterCapabilities Caps = Printer().Backend()->Capabilities(Queue);
    FCopies = Caps.Copies;
    FDuplex = Caps.Duplex;
    FBinList.clear();
    // first() requires a count no greater than the list's size, hence the minimum.
    for (const TPrinterBin& Bin : Caps.Bins.first(std::min(Caps.Bins.size(), MaxBins)))
        FBinList.push_back({Bin.Name, quint16(Bin.Number)});
    FResolutions.clear();
    for (const TPrinterResolution& R : Caps.Resolutions)
        FResolutions.push_back({R.Horz, R.Vert});
    FPaperList.clear();
    for (const TPrinterPaper& P : Caps.Papers)
        FPaperList.push_back({P.Name, quint16(P.Number), QPoint(P.Width, P.Length)});
    FPrinterName = Queue;
}

void TZelPrinterInfo::GetDeviceMode(bool Reset)
{
    // The first holder decides: while a mode is held, a later call neither resets the printer nor
    // takes a newer copy.
    if (FDeviceMode || !Printer().HasPrinters())
        return;
    if (Reset)
        ZelResetPrinter();
    FDeviceMode = Printer().DeviceMode();
}

bool TZelPrinterInfo::PrinterChanged() const
{
    return Printer().HasPrinters() && Printer().PrinterName() != FPrinterName;
}

const TZelPaper* TZelPrinterInfo::GetPaperByNum(int Value) const
{
    return FirstOf(FPaperList, [&](const TZelPaper& P) { return P.PaperNum == Value; });
}

const TZelPaper* TZelPrinterInfo::GetPaperByName(const QString& FormName) const
{
    return FirstOf(FPaperList, [&](const TZelPaper& P) {
        return P.PaperName.compare(FormName, Qt::CaseInsensitive) == 0;
    });
}

// List order decides between several matches: "A4" takes "A4 SMALL" if that comes before the plain
// "A4".
const TZelPaper* TZelPrinterInfo::FindPaperByName(const QString& FormName) const
{
    return FirstOf(FPaperList,
                   [&](const TZelPaper& P) { return CompareStrings(FormName, P.PaperName); });
}

const TZelResolution* TZelPrinterInfo::GetResolution(int HorzRes, int VertRes) const
{
    if (FResolutions.empty())
        return nullptr;
    // The first entry is the fallback and is not tested. With 300, 600 and 1200 dpi in that order,
    // asking for 400 gives 1200, the last that fits, and asking for 2400 gives 300.
    const TZelResolution* Candidate = &FResolutions.front();
    for (auto It = FResolutions.begin() + 1; It != FResolutions.end(); ++It)
        if (It->HorzRes >= HorzRes && It->VertRes >= VertRes)
            Candidate = &*It;
    return Candidate;
}

const TZelBinInfo* TZelPrinterInfo::GetBinByNum(int Value) const
{
    return FirstOf(FBinList, [&](const TZelBinInfo& B) { return B.binNumber == Value; });
}

const TZelBinInfo* TZelPrinterInfo::FindBinByNum(int BinNum) const
{
    if (const TZelBinInfo* Bin = GetBinByNum(BinNum))
        return Bin;
    // The printer may number its bins differently, so the standard name is tried next. Every word
    // must occur: number 6 needs both "Envelope" and "Manual" in the bin's name.
    return FindBinByName(GetBinName(BinNum));
}

const TZelBinInfo* TZelPrinterInfo::FindBinByName(const QString& BinName) const
{
    return FirstOf(FBinList,
                   [&](const TZelBinInfo& B) { return CompareStrings(BinName, B.binName); });
}

bool TZelPrinterInfo::HasPaperName(int Value)
{
    return StandardPaperName(Value) != nullptr;
}

// The fallback hides whether the number was known, so a caller that must tell the difference asks
// HasPaperName first, as SetValues does.
QString TZelPrinterInfo::GetPaperName(int Value)
{
    const char* Name = StandardPaperName(Value);
    return QString::fromLatin1(Name ? Name : "Letter");
}

QString TZelPrinterInfo::GetBinName(int Value)
{
    switch (Value) {
    case 1: return QStringLiteral("Upper");
    case 2: return QStringLiteral("Lower");
    case 3: return QStringLiteral("Middle");
    case 4: return QStringLiteral("Manual");
    case 5: return QStringLiteral("Envelope");
    case 6: return QStringLiteral("Envelope Manual");
    case 7: return QStringLiteral("Auto");
    case 8: return QStringLiteral("Tractor");
    case 9: return QStringLiteral("Small Format");
    case 10: return QStringLiteral("Large Format");
    case 11: return QStringLiteral("Large Capacity");
    case 14: return QStringLiteral("Cassette");
    case 15: return QStringLiteral("Form Source");
    // Also reached by the gaps in the numbering: 12 gives "Override Bin #12".
    default: return QStringLiteral("Override Bin #%1").arg(Value);
    }
}

// Words match as parts of the text in any order, so "small a4" is found in "A4 SMALL" and "A4" in
// "SRA4".
bool TZelPrinterInfo::CompareStrings(const QString& Str, const QString& Text)
{
    const QString Haystack = Text.toUpper();
    const QStringList Words = Str.toUpper().split(QLatin1Char(' '));
    return std::all_of(Words.begin(), Words.end(), [&](const QString& Word) {
        // contains() is true for an empty word, so without the first test a double space in Str
        // would be ignored instead of failing the match.
        return !Word.isEmpty() && Haystack.contains(Word);
    });
}

// Free routines

int ZelGetPrinterCount()
{
    return int(Printer().Printers().size());
}

void ZelResetPrinter()
{
    // While a job runs the reset is left out, so a SetValues with Reset true then merges into the
    // printer's current settings.
    if (!Printer().HasPrinters() || Printer().Printing())
        return;
    Printer().ResetDeviceMode();
}

} // namespace kiv
