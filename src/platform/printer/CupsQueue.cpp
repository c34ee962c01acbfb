/*
 * Turns a queue's IPP attributes into the paper, bin and resolution lists of the device settings,
 * and turns such settings back into page geometry and CUPS job options. Read fills a TCupsQueue
 * once, and the const methods then work from it without asking the server. Papers and FMedia share
 * one index, as do Bins and FBinKeywords, so PaperIndex and BinIndex lead from a setting to its
 * IPP keyword. Units change on the way: IPP counts hundredths of a millimetre, the settings
 * tenths, and margins are kept in millimetres.
 */
#include "kiv/platform/printer/CupsQueue.h"

#include "kiv/platform/printer/CupsApi.h"
#include "kiv/platform/printer/CupsConnection.h"


#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>

namespace kiv {

namespace {

// Paper numbers of the settings vocabulary by portrait size, tenths of a millimetre.
struct TKnownPaper {
    qint16 Number;
    qint32 Width;
    qint32 Length;
};

// No two rows lie within the tolerance of SameSize, so their order does not matter; a new row has
// to keep it that way.
constexpr TKnownPaper KnownPapers[] = {
    {DMPAPER_LETTER, 2159, 2794}, {DMPAPER_TABLOID, 2794, 4318}, {DMPAPER_LEGAL, 2159, 3556},
    {DMPAPER_STATEMENT, 1397, 2159}, {DMPAPER_EXECUTIVE, 1842, 2667}, {DMPAPER_A3, 2970, 4200},
    {DMPAPER_A4, 2100, 2970}, {DMPAPER_A5, 1480, 2100}, {DMPAPER_B4, 2570, 3640},
    {DMPAPER_B5, 1820, 2570}, {DMPAPER_FOLIO, 2159, 3302}, {DMPAPER_QUARTO, 2150, 2750},
    {19, 984, 2254},   // envelope #9
    {DMPAPER_ENV_10, 1048, 2413}, {DMPAPER_ENV_DL, 1100, 2200}, {DMPAPER_ENV_C5, 1620, 2290},
    {29, 3240, 4580},  // envelope C3
    {30, 2290, 3240},  // envelope C4
    {31, 1140, 1620},  // envelope C6
    {33, 2500, 3530},  // envelope B4 (ISO B4)
    {34, 1760, 2500},  // envelope B5 (ISO B5)
    {DMPAPER_ENV_MONARCH, 984, 1905}, {66, 4200, 5940}, // A2
    {DMPAPER_A6, 1050, 1480},
};

// Sizes within half a millimetre are the same paper (PWG sizes are rounded).
bool SameSize(qint32 A, qint32 B)
{
    // In tenths: 2159 and 2154 are the same, 2159 and 2153 are not.
    return std::abs(A - B) <= 5;
}

// The paper number of a size; 0 for a size without one.
qint16 PaperNumber(qint32 Width, qint32 Length)
{
    for (const TKnownPaper& Known : KnownPapers)
        if (SameSize(Known.Width, Width) && SameSize(Known.Length, Length))
            return Known.Number;
    return 0;
}

// IPP media-source keywords with a bin number of their own.
struct TKnownBin {
    const char* Keyword;
    qint16 Number;
};

// Several keywords share a number, such as "main", "top" and "tray-1"; ReadBins sorts out a queue
// that offers more than one of them.
constexpr TKnownBin KnownBins[] = {
    {"auto", DMBIN_AUTO}, {"main", DMBIN_UPPER}, {"top", DMBIN_UPPER}, {"bottom", DMBIN_LOWER},
    {"middle", DMBIN_MIDDLE}, {"manual", DMBIN_MANUAL}, {"envelope", DMBIN_ENVELOPE},
    {"large-capacity", DMBIN_LARGECAPACITY}, {"by-pass-tray", DMBIN_MANUAL}, {"tray-1", DMBIN_UPPER},
    {"tray-2", DMBIN_LOWER}, {"tray-3", DMBIN_MIDDLE},
};

qint16 BinNumber(const char* Keyword)
{
    for (const TKnownBin& Known : KnownBins)
        if (std::strcmp(Known.Keyword, Keyword) == 0)
            return Known.Number;
    // No bin in the table has the number 0, so ReadBins can take it as "unknown".
    return 0;
}

ipp_attribute_t* Find(ipp_t* Ipp, const char* Name)
{
    // IPP_TAG_ZERO matches a value of any type, so callers that care about the type check the tag
    // themselves.
    return Cups().ippFindAttribute(Ipp, Name, IPP_TAG_ZERO);
}

// The text belongs to the IPP message and is valid only while that message lives.
const char* StringOf(ipp_t* Ipp, const char* Name)
{
    ipp_attribute_t* Attr = Find(Ipp, Name);
    return Attr ? Cups().ippGetString(Attr, 0, nullptr) : nullptr;
}

int IntegerOf(ipp_t* Ipp, const char* Name, int Default)
{
    ipp_attribute_t* Attr = Find(Ipp, Name);
    const ipp_tag_t Tag = Attr ? Cups().ippGetValueTag(Attr) : IPP_TAG_ZERO;
    // The tag check makes an attribute sent as "no value", or as a range, count as absent and
    // gives Default.
    return Tag == IPP_TAG_INTEGER || Tag == IPP_TAG_ENUM ? Cups().ippGetInteger(Attr, 0) : Default;
}

std::vector<QByteArray> Keywords(ipp_t* Ipp, const char* Name)
{
    std::vector<QByteArray> Values;
    if (ipp_attribute_t* Attr = Find(Ipp, Name))
        for (int I = 0; I < Cups().ippGetCount(Attr); ++I)
            if (const char* Value = Cups().ippGetString(Attr, I, nullptr))
                Values.emplace_back(Value);
    return Values;
}

bool Contains(const std::vector<QByteArray>& List, const char* Value)
{
    return std::find(List.begin(), List.end(), QByteArray(Value)) != List.end();
}

TPrinterResolution ResolutionOf(ipp_attribute_t* Attr, int Index)
{
    ipp_res_t Units = IPP_RES_PER_INCH;
    int Vert = 0;
    const int Horz = Cups().ippGetResolution(Attr, Index, &Vert, &Units);
    if (Units == IPP_RES_PER_CM)
        return {qint32(Horz * 254 / 100), qint32(Vert * 254 / 100)};
    return {Horz, Vert};
}

// The margins media-col-database gives the first entry of a size; sizes in
// hundredths of a millimetre.
QMarginsF MarginsOf(ipp_t* Ipp, int Width, int Length, const QMarginsF& Otherwise)
{
    ipp_attribute_t* Database = Find(Ipp, "media-col-database");
    for (int I = 0; Database && I < Cups().ippGetCount(Database); ++I) {
        ipp_t* Col = Cups().ippGetCollection(Database, I);
        ipp_attribute_t* SizeAttr = Col ? Find(Col, "media-size") : nullptr;
        ipp_t* Size = SizeAttr ? Cups().ippGetCollection(SizeAttr, 0) : nullptr;
        if (!Size)
            continue;
        // An entry for custom sizes gives its dimensions as ranges, for which IntegerOf answers
        // -1, too far from a real sheet to match.
        const int X = IntegerOf(Size, "x-dimension", -1);
        const int Y = IntegerOf(Size, "y-dimension", -1);
        if (std::abs(X - Width) > 50 || std::abs(Y - Length) > 50)
            continue;
        return QMarginsF(IntegerOf(Col, "media-left-margin", 0) / 100.0, IntegerOf(Col, "media-top-margin", 0) / 100.0,
                         IntegerOf(Col, "media-right-margin", 0) / 100.0,
                         IntegerOf(Col, "media-bottom-margin", 0) / 100.0);
    }
    return Otherwise;
}

// The margins every paper has at least: the largest of each supported list.
QMarginsF LargestMargins(ipp_t* Ipp)
{
    // A list of 0 and 423 gives 4.23 millimetres; a missing attribute gives 0.
    const auto Largest = [&](const char* Name) {
        int Most = 0;
        if (ipp_attribute_t* Attr = Find(Ipp, Name))
            for (int I = 0; I < Cups().ippGetCount(Attr); ++I)
                Most = std::max(Most, Cups().ippGetInteger(Attr, I));
        return Most / 100.0;
    };
    return QMarginsF(Largest("media-left-margin-supported"), Largest("media-top-margin-supported"),
                     Largest("media-right-margin-supported"), Largest("media-bottom-margin-supported"));
}

} // namespace

TCupsQueue TCupsQueue::Read(TCupsConnection& Connection, const QString& Name)
{
    // media-col-database is asked for by name because IPP printers leave it out of "all".
    static const char* const Wanted[] = {"all", "media-col-database", nullptr};
    TIppPtr Attributes = Connection.PrinterAttributes(Name, Wanted);
    ipp_t* Ipp = Attributes.get();

    TCupsQueue Q;
    Q.FName = Name;
    Q.FRevision = quint64(IntegerOf(Ipp, "printer-config-change-time", 0));
    // Must come before ReadPapers, which gives these margins to papers without a database entry.
    Q.FCustomMargins = LargestMargins(Ipp);
    Q.ReadPapers(Ipp);
    Q.ReadBins(Ipp);
    if (ipp_attribute_t* Attr = Find(Ipp, "printer-resolution-supported"))
        for (int I = 0; I < Cups().ippGetCount(Attr); ++I)
            Q.FCapabilities.Resolutions.append(ResolutionOf(Attr, I));
    const std::vector<QByteArray> Sides = Keywords(Ipp, "sides-supported");
    // Either binding edge is enough to report duplex; the two are not told apart in the
    // capabilities.
    Q.FCapabilities.Duplex = Contains(Sides, "two-sided-long-edge") || Contains(Sides, "two-sided-short-edge");
    if (ipp_attribute_t* Attr = Find(Ipp, "copies-supported")) {
        // copies-supported usually is a range, and then its upper end is the limit: 1 to 99 gives
        // 99. A plain integer is taken as it stands.
        int Upper = Cups().ippGetInteger(Attr, 0);
        if (Cups().ippGetValueTag(Attr) == IPP_TAG_RANGE)
            Cups().ippGetRange(Attr, 0, &Upper);
        Q.FCapabilities.Copies = Upper;
    }
    Q.FColorModes = Keywords(Ipp, "print-color-mode-supported");
    if (ipp_attribute_t* Attr = Find(Ipp, "print-quality-supported"))
        for (int I = 0; I < Cups().ippGetCount(Attr); ++I)
            Q.FQualities.push_back(Cups().ippGetInteger(Attr, I));
    // Comes last because the defaults are looked up in the papers, bins and resolutions read
    // above.
    Q.ReadDefaults(Ipp);
    return Q;
}

// Builds the paper list in the order the queue announces it. Keywords that are no PWG size, or
// whose size does not fit the settings, are left out, and of several keywords with the same size
// the first one stands for all.
void TCupsQueue::ReadPapers(ipp_t* Ipp)
{
    int Unnumbered = 0;
    for (const QByteArray& Keyword : Keywords(Ipp, "media-supported")) {
        const pwg_media_t* Media = Cups().pwgMediaForPWG(Keyword.constData());
        // The settings hold sizes in 16 bits of tenths of a millimetre.
        if (!Media || Media->width <= 0 || Media->length <= 0 || Media->width >= 327670 || Media->length >= 327670)
            continue;
        // Rounds hundredths to the nearest tenth: 18415 becomes 1842, the width of the executive
        // row in KnownPapers.
        const qint32 Width = (Media->width + 5) / 10;
        const qint32 Length = (Media->length + 5) / 10;
        // A borderless variant of a listed paper is the same paper.
        const bool Listed = std::any_of(FCapabilities.Papers.begin(), FCapabilities.Papers.end(),
                                        [&](const TPrinterPaper& P) {
                                            return SameSize(P.Width, Width) && SameSize(P.Length, Length);
                                        });
        if (Listed)
            continue;
        const QString PaperName = QString::fromUtf8(Media->ppd ? Media->ppd : Keyword.constData())
                                      .left(DeviceModeFormNameLength);
        // Sizes without a number of their own are numbered after DMPAPER_USER, as
        // drivers number their own forms.
        qint16 Number = PaperNumber(Width, Length);
        if (Number == 0)
            Number = qint16(DMPAPER_USER + ++Unnumbered);
        FCapabilities.Papers.append({PaperName, Number, Width, Length});
        // Appended together with the paper, never alone, because the two lists are read with the
        // same index.
        FMedia.push_back({Keyword, MarginsOf(Ipp, Media->width, Media->length, FCustomMargins)});
    }
}

void TCupsQueue::ReadBins(ipp_t* Ipp)
{
    for (const QByteArray& Keyword : Keywords(Ipp, "media-source-supported")) {
        qint16 Number = BinNumber(Keyword.constData());
        const bool Taken = std::any_of(FCapabilities.Bins.begin(), FCapabilities.Bins.end(),
                                       [&](const TPrinterBin& B) { return B.Number == Number; });
        // The number is built from the list position, which keeps it unique. If "main" comes first
        // and "top" second, "main" is DMBIN_UPPER and "top" becomes DMBIN_USER + 1.
        if (Number == 0 || Taken)
            Number = qint16(DMBIN_USER + FCapabilities.Bins.size());
        FCapabilities.Bins.append({QString::fromUtf8(Keyword), Number});
        // Keeps the keyword at the bin's index, where JobOptions finds it again.
        FBinKeywords.push_back(Keyword);
    }
}

// Sets up a complete mode from the queue's "-default" attributes. Apply and Sheet draw on it when
// a setting cannot be honoured, so its paper and bin are taken from the lists already read.
void TCupsQueue::ReadDefaults(ipp_t* Ipp)
{
    TDeviceMode& D = FDefaults;
    if (const char* Media = StringOf(Ipp, "media-default")) {
        // The index found in FMedia is used on Papers, which works because both lists grow
        // together.
        const auto It = std::find_if(FMedia.begin(), FMedia.end(), [&](const TMedia& M) { return M.Keyword == Media; });
        if (It != FMedia.end())
            D.Set(DM_PAPERSIZE, FCapabilities.Papers.at(It - FMedia.begin()).Number);
    }
    // A default that is missing or not in the list gives way to the first paper. Only a queue
    // without papers leaves DM_PAPERSIZE unset.
    if (!D.Has(DM_PAPERSIZE) && !FCapabilities.Papers.isEmpty())
        D.Set(DM_PAPERSIZE, FCapabilities.Papers.first().Number);
    if (D.Has(DM_PAPERSIZE)) {
        // PaperIndex cannot answer -1 here, as the number was just taken from the list.
        const TPrinterPaper& Paper = FCapabilities.Papers.at(PaperIndex(D));
        D.SetFormName(Paper.Name);
        D.Set(DM_PAPERWIDTH, qint16(Paper.Width));
        D.Set(DM_PAPERLENGTH, qint16(Paper.Length));
    }
    D.Set(DM_ORIENTATION, IntegerOf(Ipp, "orientation-requested-default", IPP_ORIENT_PORTRAIT) == IPP_ORIENT_LANDSCAPE
                              ? DMORIENT_LANDSCAPE
                              : DMORIENT_PORTRAIT);
    const char* SidesDefault = StringOf(Ipp, "sides-default");
    // Turning on the short edge is DMDUP_HORIZONTAL; a value other than the two compared here
    // counts as the long edge.
    D.Set(DM_DUPLEX, !SidesDefault || std::strcmp(SidesDefault, "one-sided") == 0 ? DMDUP_SIMPLEX
                     : std::strcmp(SidesDefault, "two-sided-short-edge") == 0     ? DMDUP_HORIZONTAL
                                                                                  : DMDUP_VERTICAL);
    // A queue whose driver names no default source feeds from the first it lists.
    if (!FBinKeywords.empty()) {
        const char* Source = StringOf(Ipp, "media-source-default");
        const auto It = std::find(FBinKeywords.begin(), FBinKeywords.end(), QByteArray(Source ? Source : ""));
        D.Set(DM_DEFAULTSOURCE, FCapabilities.Bins.at(It == FBinKeywords.end() ? 0 : It - FBinKeywords.begin()).Number);
    }
    // 300 stays only when the queue names neither a default nor a supported resolution.
    TPrinterResolution Resolution{300, 300};
    if (ipp_attribute_t* Attr = Find(Ipp, "printer-resolution-default"))
        Resolution = ResolutionOf(Attr, 0);
    else if (!FCapabilities.Resolutions.isEmpty())
        Resolution = FCapabilities.Resolutions.first();
    // DM_PRINTQUALITY carries the horizontal resolution when positive and a quality level when
    // negative, a distinction Apply, Resolution and JobOptions depend on.
    D.Set(DM_PRINTQUALITY, qint16(Resolution.Horz));
    D.Set(DM_YRESOLUTION, qint16(Resolution.Vert));
    const char* ColorDefault = StringOf(Ipp, "print-color-mode-default");
    D.Set(DM_COLOR, ColorDefault && std::strcmp(ColorDefault, "monochrome") == 0 ? DMCOLOR_MONOCHROME : DMCOLOR_COLOR);
    D.Set(DM_COPIES, 1);
    D.Set(DM_COLLATE, DMCOLLATE_TRUE);
}

// Finds the paper a mode means, or -1. A paper number decides first; DMPAPER_USER is matched by
// size, and the form name counts only when DM_PAPERSIZE is not set. A number the queue lacks
// therefore gives -1 even if the form name would fit.
int TCupsQueue::PaperIndex(const TDeviceMode& Mode) const
{
    const auto& Papers = FCapabilities.Papers;
    const auto IndexWhere = [&](auto Matches) {
        const auto It = std::find_if(Papers.begin(), Papers.end(), Matches);
        return It == Papers.end() ? -1 : int(It - Papers.begin());
    };
    if (Mode.Has(DM_PAPERSIZE) && Mode.PaperSize != DMPAPER_USER)
        return IndexWhere([&](const TPrinterPaper& P) { return P.Number == Mode.PaperSize; });
    if (Mode.Has(DM_PAPERSIZE))
        return IndexWhere([&](const TPrinterPaper& P) {
            // A custom size of 2102 x 2969 finds a listed A4 of 2100 x 2970.
            return SameSize(P.Width, Mode.PaperWidth) && SameSize(P.Length, Mode.PaperLength);
        });
    if (Mode.Has(DM_FORMNAME))
        return IndexWhere([&](const TPrinterPaper& P) { return P.Name == Mode.FormName; });
    return -1;
}

int TCupsQueue::BinIndex(qint16 Number) const
{
    const auto& Bins = FCapabilities.Bins;
    const auto It = std::find_if(Bins.begin(), Bins.end(), [&](const TPrinterBin& B) { return B.Number == Number; });
    return It == Bins.end() ? -1 : int(It - Bins.begin());
}

// Returns a copy of Mode bent to what the queue offers. Fields that are not set are mostly left
// unset; a paper that is found also fills in its name and dimensions, so the fields agree with
// each other.
TDeviceMode TCupsQueue::Apply(const TDeviceMode& Mode) const
{
    TDeviceMode A = Mode;
    // Takes over the queue's value, and leaves the field alone when the queue has none.
    const auto Default = [&](quint32 Flag) {
        if (FDefaults.Has(Flag))
            A.Set(Flag, *FDefaults.Field(Flag));
    };
    // A size of the caller's own is kept even when no listed paper matches it; JobOptions later
    // sends it as a custom size.
    const bool OwnSize = A.Has(DM_PAPERSIZE) && A.PaperSize == DMPAPER_USER && A.PaperWidth > 0 && A.PaperLength > 0;
    const int Paper = PaperIndex(A);
    if (Paper >= 0) {
        const TPrinterPaper& P = FCapabilities.Papers.at(Paper);
        A.Set(DM_PAPERSIZE, P.Number);
        A.SetFormName(P.Name);
        A.Set(DM_PAPERWIDTH, qint16(P.Width));
        A.Set(DM_PAPERLENGTH, qint16(P.Length));
    } else if (!OwnSize && (A.Has(DM_PAPERSIZE) || A.Has(DM_FORMNAME))) {
        for (quint32 Flag : {DM_PAPERSIZE, DM_PAPERWIDTH, DM_PAPERLENGTH})
            Default(Flag);
        A.SetFormName(FDefaults.FormName);
    }
    if (A.Has(DM_ORIENTATION) && A.Orientation != DMORIENT_PORTRAIT && A.Orientation != DMORIENT_LANDSCAPE)
        Default(DM_ORIENTATION);
    // The range test relies on DMDUP_SIMPLEX being the lowest of the three values and
    // DMDUP_HORIZONTAL the highest.
    if (A.Has(DM_DUPLEX) && (!FCapabilities.Duplex || A.Duplex < DMDUP_SIMPLEX || A.Duplex > DMDUP_HORIZONTAL))
        A.Set(DM_DUPLEX, DMDUP_SIMPLEX);
    if (A.Has(DM_DEFAULTSOURCE) && BinIndex(A.DefaultSource) < 0) {
        A.DefaultSource = 0;
        // The flag is cleared before the default is applied, so a queue without bins ends with no
        // source set.
        A.Fields &= ~DM_DEFAULTSOURCE;
        Default(DM_DEFAULTSOURCE);
    }
    // Negative values are quality levels and pass through; JobOptions checks them against the
    // queue.
    if (A.Has(DM_PRINTQUALITY) && A.PrintQuality > 0) {
        // Without a vertical value the horizontal one serves for both: 600 is looked up as 600 x
        // 600. If the pair is not offered, both halves are replaced.
        const TPrinterResolution Wanted{A.PrintQuality, A.Has(DM_YRESOLUTION) && A.YResolution > 0 ? A.YResolution : A.PrintQuality};
        if (!FCapabilities.Resolutions.contains(Wanted)) {
            Default(DM_PRINTQUALITY);
            Default(DM_YRESOLUTION);
        }
    }
    if (A.Has(DM_COPIES))
        A.Set(DM_COPIES, qint16(std::clamp<int>(A.Copies, 1, std::max(1, FCapabilities.Copies))));
    if (A.Has(DM_COLOR) && (A.Color != DMCOLOR_COLOR || !Contains(FColorModes, "color")))
        A.Set(DM_COLOR, DMCOLOR_MONOCHROME);
    return A;
}

// Answers the sheet size in tenths of a millimetre, upright even for landscape, and the margins in
// millimetres, turned to the page. Callers that need the width across a landscape page swap the
// sides themselves, as Geometry does.
std::pair<QSize, QMarginsF> TCupsQueue::Sheet(const TDeviceMode& Mode) const
{
    const int Paper = PaperIndex(Mode);
    QSize Size(Mode.PaperWidth, Mode.PaperLength);
    QMarginsF M = FCustomMargins;
    if (Paper >= 0) {
        Size = QSize(FCapabilities.Papers.at(Paper).Width, FCapabilities.Papers.at(Paper).Length);
        M = FMedia.at(Paper).Margins;
    } else if (Size.isEmpty() && FDefaults.Has(DM_PAPERSIZE)) {
        // Ends after one step, since the paper of the defaults is in the list.
        return Sheet(FDefaults);
    }
    // Landscape turns the sheet a quarter counter-clockwise under the page.
    if (Mode.Orientation == DMORIENT_LANDSCAPE)
        M = QMarginsF(M.bottom(), M.left(), M.top(), M.right());
    return {Size, M};
}

TPrinterResolution TCupsQueue::Resolution(const TDeviceMode& Mode) const
{
    // A negative quality level says nothing about dots, so such a mode prints at the queue's
    // default resolution.
    const TDeviceMode& R = Mode.Has(DM_PRINTQUALITY) && Mode.PrintQuality > 0 ? Mode : FDefaults;
    if (!R.Has(DM_PRINTQUALITY) || R.PrintQuality <= 0)
        return {300, 300};
    return {R.PrintQuality, R.Has(DM_YRESOLUTION) && R.YResolution > 0 ? R.YResolution : R.PrintQuality};
}

TPrinterPageGeometry TCupsQueue::Geometry(const TDeviceMode& Mode) const
{
    const auto [Size, Margins] = Sheet(Mode);
    const TPrinterResolution Dpi = Resolution(Mode);
    // Adding 0.5 before the cut rounds to the nearest pixel: 210 millimetres at 300 per inch are
    // 2480.3, which gives 2480.
    const auto Pixels = [](double Millimetres, qint32 PerInch) { return qint32(Millimetres * PerInch / 25.4 + 0.5); };
    const bool Landscape = Mode.Orientation == DMORIENT_LANDSCAPE;
    TPrinterPageGeometry G;
    G.DpiX = Dpi.Horz;
    G.DpiY = Dpi.Vert;
    // Only the size is swapped here, because Sheet has already turned the margins.
    G.PhysicalWidth = Pixels((Landscape ? Size.height() : Size.width()) / 10.0, G.DpiX);
    G.PhysicalHeight = Pixels((Landscape ? Size.width() : Size.height()) / 10.0, G.DpiY);
    G.OffsetX = Pixels(Margins.left(), G.DpiX);
    G.OffsetY = Pixels(Margins.top(), G.DpiY);
    // Each margin is rounded by itself and then subtracted: a 2480 pixel sheet with 4.23
    // millimetres, or 50 pixels, on both sides leaves 2380.
    G.PrintableWidth = G.PhysicalWidth - G.OffsetX - Pixels(Margins.right(), G.DpiX);
    G.PrintableHeight = G.PhysicalHeight - G.OffsetY - Pixels(Margins.bottom(), G.DpiY);
    return G;
}

// Translates a mode into CUPS options. TCupsPrintJob compares the lists of successive pages to
// decide whether a new CUPS job is needed, so the same mode must give the same options in the same
// order, and an option added here can split jobs.
TCupsJobOptions TCupsQueue::JobOptions(const TDeviceMode& Mode) const
{
    TCupsJobOptions Options;
    const QSize Size = Sheet(Mode).first;
    const int Paper = PaperIndex(Mode);
    QByteArray Media;
    if (Paper >= 0) {
        Media = FMedia.at(Paper).Keyword;
    } else if (!Size.isEmpty()) {
        char Keyword[128];
        // The size goes from tenths to the hundredths that PWG names are built from: 2100 becomes
        // 21000.
        Cups().pwgFormatSizeName(Keyword, sizeof Keyword, "custom", nullptr, Size.width() * 10, Size.height() * 10,
                                 nullptr);
        Media = Keyword;
    }
    // CUPS takes the paper source from media-col only, which then names the size too.
    if (const int Bin = Mode.Has(DM_DEFAULTSOURCE) ? BinIndex(Mode.DefaultSource) : -1; Bin >= 0 && !Size.isEmpty())
        Options.emplace_back("media-col", "{media-size={x-dimension=" + QByteArray::number(Size.width() * 10) +
                                              " y-dimension=" + QByteArray::number(Size.height() * 10) +
                                              "} media-source=" + FBinKeywords.at(Bin) + "}");
    else if (!Media.isEmpty())
        Options.emplace_back("media", Media);
    Options.emplace_back("orientation-requested",
                         QByteArray::number(Mode.Orientation == DMORIENT_LANDSCAPE ? IPP_ORIENT_LANDSCAPE : IPP_ORIENT_PORTRAIT));
    // Sent only to queues that can duplex; a mode without a duplex setting prints one-sided.
    if (FCapabilities.Duplex)
        Options.emplace_back("sides", Mode.Duplex == DMDUP_VERTICAL     ? "two-sided-long-edge"
                                      : Mode.Duplex == DMDUP_HORIZONTAL ? "two-sided-short-edge"
                                                                        : "one-sided");
    // A colour mode the queue does not list is left out, and the queue's own default then applies.
    if (Mode.Has(DM_COLOR) && Contains(FColorModes, Mode.Color == DMCOLOR_COLOR ? "color" : "monochrome"))
        Options.emplace_back("print-color-mode", Mode.Color == DMCOLOR_COLOR ? "color" : "monochrome");
    if (Mode.Has(DM_PRINTQUALITY) && Mode.PrintQuality < 0) {
        const int Quality = Mode.PrintQuality == DMRES_HIGH     ? IPP_QUALITY_HIGH
                            : Mode.PrintQuality == DMRES_MEDIUM ? IPP_QUALITY_NORMAL
                                                                : IPP_QUALITY_DRAFT;
        // A level the queue does not support is dropped.
        if (std::find(FQualities.begin(), FQualities.end(), Quality) != FQualities.end())
            Options.emplace_back("print-quality", QByteArray::number(Quality));
    }
    const TPrinterResolution Dpi = Resolution(Mode);
    // Equal values are written once, as in 600dpi, and different ones as 600x1200dpi.
    Options.emplace_back("printer-resolution", Dpi.Horz == Dpi.Vert ? QByteArray::number(Dpi.Horz) + "dpi"
                                                                    : QByteArray::number(Dpi.Horz) + "x" + QByteArray::number(Dpi.Vert) + "dpi");
    if (Mode.Has(DM_COPIES) && Mode.Copies > 1) {
        Options.emplace_back("copies", QByteArray::number(Mode.Copies));
        // Copies are collated unless the mode explicitly says otherwise; for a single copy neither
        // option is sent.
        Options.emplace_back("multiple-document-handling", Mode.Has(DM_COLLATE) && Mode.Collate == DMCOLLATE_FALSE
                                                               ? "separate-documents-uncollated-copies"
                                                               : "separate-documents-collated-copies");
    }
    return Options;
}

} // namespace kiv
