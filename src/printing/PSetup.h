#pragma once

#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/Persistent.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/printing/ZelSetup.h"
#include "kiv/util/KivUtil.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <utility>

namespace kiv {

class TComponent;

// Form files store these enumerations by identifier; the ordinals are those of the
// stored order.

KIV_ENUM(TKivPaperOrientation, std::uint8_t, poPortrait, poLandscape, poUseCurrent);

/// The standard paper sizes; each has the paper number of the same name (ZelPaperNumber).
KIV_ENUM(TKivPaperSize, std::uint8_t,
    psLetter, psExecutive, psLegal, psA4, psCustom, psLetterSmall, psTabloid, psLedger,
    psStatement, psA3, psA4Small, psA5, psB4, psB5, psFolio, psQuarto, ps10x14, ps11x17,
    psNote, psEnv_9, psEnv_10, psEnv_11, psEnv_12, psEnv_14, psCSheet, psDSheet, psESheet,
    psUseCurrent, psENV_DL, psENV_C5, psENV_C3, psENV_C4, psENV_C6, psENV_C65, psENV_B4,
    psENV_B5, psENV_B6, psENV_ITALY, psENV_MONARCH, psENV_PERSONAL, psFANFOLD_US,
    psFANFOLD_STD_GERMAN, psFANFOLD_LGL_GERMAN, psISO_B4, psJAPANESE_POSTCARD, ps9X11,
    ps10X11, ps15X11, psENV_INVITE, psLETTER_EXTRA, psLEGAL_EXTRA, psTABLOID_EXTRA,
    psA4_EXTRA, psLETTER_TRANSVERSE, psA4_TRANSVERSE, psLETTER_EXTRA_TRANSVERSE, psA_PLUS,
    psB_PLUS, psLETTER_PLUS, psA4_PLUS, psA5_TRANSVERSE, psB5_TRANSVERSE, psA3_EXTRA,
    psA5_EXTRA, psB5_EXTRA, psA2, psA3_TRANSVERSE, psA3_EXTRA_TRANSVERSE,
    psDBL_JAPANESE_POSTCARD, psA6, psLETTER_ROTATED, psA3_ROTATED, psA4_ROTATED,
    psA5_ROTATED, psB4_JIS_ROTATED, psB5_JIS_ROTATED, psJAPANESE_POSTCARD_ROTATED,
    psDBL_JAPANESE_POSTCARD_ROTATED, psA6_ROTATED, psB6_JIS, psB6_JIS_ROTATED, ps12X11,
    psP16K, psP32K, psP32KBIG, psPENV_1, psPENV_2, psPENV_3, psPENV_4, psPENV_5, psPENV_6,
    psPENV_7, psPENV_8, psPENV_9, psPENV_10, psPENV_1_ROTATED, psPENV_2_ROTATED,
    psPENV_3_ROTATED, psPENV_4_ROTATED, psPENV_5_ROTATED, psPENV_6_ROTATED,
    psPENV_7_ROTATED, psPENV_8_ROTATED, psPENV_9_ROTATED, psPENV_10_ROTATED);

/// Paper bins; psOverride stands for the driver's bin number in SourceNum.
KIV_ENUM(TKivPaperSource, std::uint8_t,
    psUpper, psLower, psAuto, psManual, psEnvelope, psEnvelopeManual, psCassette, psMiddle,
    psSmallFmt, psLargeCapacity, psTractor, psLargeFmt, ppsUseCurrent, psOverride);

KIV_ENUM(TKivPaperDuplex, std::uint8_t, pdSimplex, pdDuplexLongEdge, pdDuplexShortEdge, pdUseCurrent);

KIV_ENUM(TKivPrintQuality, std::uint8_t, pqHigh, pqMedium, pqLow, pqDraft, pqCustom, pqUseCurrent);

KIV_ENUM(TKivTrueTypeOption, std::uint8_t, ttBitmap, ttDownLoad, ttSubDev, ttDownLoadOutline, ttUseCurrent);

KIV_ENUM(TKivDestination, std::uint8_t, destPrinter, destScreen, destFile);

enum TKivPreviewStream : std::uint8_t { psFile, psMemory };

KIV_ENUM(TKivModalPreview, std::uint8_t, mpModal, mpNonModal, mpDefault);

KIV_ENUM(TKivPreviewOwner, std::uint8_t, poFormOwned, poAppOwned, poDefault);

KIV_ENUM(TKivFormStyle, std::uint8_t, pfsNormal, pfsMDIChild, pfsStayOnTop, pfsDefault);

/// The zoom of the viewer: fixed percentages, or fitting the page's width, height or
/// whole page into the window.
KIV_ENUM(TZelZoom, std::uint8_t, zz200, zz150, zz100, zz75, zz50, zz25, zz10, zzWidth, zzHeight, zzPage);

/// Copies, 0 to 9999; 0 leaves the printer's number of copies alone.
using TKivPaperCopies = int;
constexpr TKivPaperCopies KivMaxPaperCopies = 9999;

/// The paper number of a size (1 for psUseCurrent).
int ZelPaperNumber(TKivPaperSize Size);
/// The size of a paper number; psUseCurrent for a number without one.
TKivPaperSize ZelPaperSizeOfNumber(int Number);

/// How the viewer of a report page is shown.
class TKivPreviewSettings : public TPersistent {
    KIV_PERSISTENT(TKivPreviewSettings, TPersistent)
public:
    TKivPreviewSettings();
    ~TKivPreviewSettings() override;

    /// Copies all settings of another TKivPreviewSettings.
    void Assign(const TPersistent* Source) override;

    /// mpModal: the viewer is shown modally once the report is generated; otherwise it
    /// shows while the report is generated.
    TKivModalPreview ModalPreview() const { return FModalPreview; }
    void SetModalPreview(TKivModalPreview Value) { FModalPreview = Value; }
    /// poFormOwned: the page's owner owns the viewer; otherwise the application.
    TKivPreviewOwner PreviewOwner() const { return FPreviewOwner; }
    void SetPreviewOwner(TKivPreviewOwner Value) { FPreviewOwner = Value; }
    /// The viewer's window style; pfsDefault leaves the viewer's own.
    TKivFormStyle FormStyle() const { return FFormStyle; }
    void SetFormStyle(TKivFormStyle Value) { FFormStyle = Value; }
    TWindowState WindowState() const { return FWindowState; }
    void SetWindowState(TWindowState Value) { FWindowState = Value; }
    TZelZoom Zoom() const { return FZoom; }
    void SetZoom(TZelZoom Value) { FZoom = Value; }

private:
    TKivModalPreview FModalPreview = mpDefault;
    TKivPreviewOwner FPreviewOwner = poDefault;
    TKivFormStyle FFormStyle = pfsDefault;
    TWindowState FWindowState = wsMaximized;
    TZelZoom FZoom = zz100;
};

/// The page description of a report page: paper, orientation, bin, duplex, copies,
/// quality and colour, the paper's size and margins in Units, where the report goes,
/// the page range and how the viewer shows. It translates itself into the portable
/// printer settings it owns (LoadSettings) and takes back what the printer accepted
/// (CopySettings), including the printer's unprintable margins, which can push the
/// margins outwards (AdjustMargin).
///
/// Lengths are in Units. PixelsPerUnit is a density: pixels per one Units (300 per
/// inch after creation), so PixelsPerInch is PixelsPerUnit times the Units in an inch.
class TKivPageSetup : public TPersistent {
    KIV_PERSISTENT(TKivPageSetup, TPersistent)
public:
    /// The defaults: printer's orientation, paper, bin, duplex, quality and TrueType
    /// option; 1 collated copy in colour; 8.5 by 11 inches with 0.5-inch margins; to the
    /// screen. Reads the selected printer into the printer setup. `APage` is the report
    /// page that owns this object (none for a free-standing page setup).
    explicit TKivPageSetup(TComponent* APage = nullptr);
    ~TKivPageSetup() override;

    /// From another TKivPageSetup: takes over its printer setup and every setting
    /// (print areas, SourceNum, TrueTypeOption, AdjustMargin and
    /// TextDriverCompatibility included) without converting anything, and its page,
    /// so that assigning a copy back restores a page setup exactly.
    void Assign(const TPersistent* Source) override;
    /// Stores "LeftMargin", "RightMargin", "TopMargin" and "BottomMargin" when they are
    /// not 0.5, and reads (and drops) an old "PixelsPerUnit".
    void DefineProperties(TFiler& Filer) override;
    TPersistent* GetOwner() const override;

    /// Writes this page setup into the printer setup and applies it to the printer.
    virtual void LoadSettings();
    /// Reads the printer into the printer setup and takes its settings back.
    virtual void CopySettings();

    /// Copies `Setup` into the owned printer setup and takes its settings back.
    void SetZelPrinterSetup(const TZelPrinterSetup& Setup);
    /// Copies the owned printer setup into `Setup`.
    void GetZelPrinterSetup(TZelPrinterSetup& Setup) const;

    /// The bin number of a paper source (SourceNum for psOverride, when above 0).
    int SourceDtoW(TKivPaperSource Value) const;
    /// The paper source of a bin number; a driver's own bin gives psOverride and
    /// becomes SourceNum.
    TKivPaperSource SourceWtoD(int Bin);

    /// The report page that owns this object; none for a free-standing one.
    TComponent* Page() const { return FPage; }
    /// Called, at design time only, when a change needs the page laid out again.
    const TNotifyEvent& OnPageRefresh() const { return FOnPageRefresh; }
    void SetOnPageRefresh(TNotifyEvent Value) { FOnPageRefresh = std::move(Value); }
    const TKivUnitMaster& UM() const { return FUM; }
    TZelPrinterSetup& ZelPrinterSetup() { return FZelPrinterSetup; }
    const TZelPrinterSetup& ZelPrinterSetup() const { return FZelPrinterSetup; }
    /// True when a printer is installed.
    bool AnyPrinters() const;

    TKivPaperOrientation Orientation() const { return FOrientation; }
    /// Takes the paper's size as the printer setup has it (or the size's own for a
    /// standard size), turned to the new orientation; a custom size stays as it is.
    virtual void SetOrientation(TKivPaperOrientation Value);
    TKivPaperSize Size() const { return FSize; }
    /// Sets Width and Height for a standard size, then exchanges them in landscape.
    virtual void SetSize(TKivPaperSize Value);
    TKivPaperSource Source() const { return FSource; }
    virtual void SetSource(TKivPaperSource Value);
    /// The driver's bin number used with psOverride.
    int SourceNum() const { return FSourceNum; }
    void SetSourceNum(int Value) { FSourceNum = Value; }
    TKivPaperDuplex Duplex() const { return FDuplex; }
    virtual void SetDuplex(TKivPaperDuplex Value);
    TKivPaperCopies Copies() const { return FCopies; }
    /// Raises ERangeError outside 0 to 9999.
    virtual void SetCopies(TKivPaperCopies Value);
    /// Paper height, as oriented.
    double Height() const { return FHeight; }
    virtual void SetHeight(double Value);
    /// Paper width, as oriented.
    double Width() const { return FWidth; }
    virtual void SetWidth(double Value);
    double PixelsPerUnit() const { return FPixelsPerUnit; }
    virtual void SetPixelsPerUnit(double Value);
    TKivPrintQuality PrintQuality() const { return FPrintQuality; }
    virtual void SetPrintQuality(TKivPrintQuality Value);
    double LeftMargin() const { return FLeftMargin; }
    virtual void SetLeftMargin(double Value);
    double TopMargin() const { return FTopMargin; }
    virtual void SetTopMargin(double Value);
    double BottomMargin() const { return FBottomMargin; }
    virtual void SetBottomMargin(double Value);
    double RightMargin() const { return FRightMargin; }
    virtual void SetRightMargin(double Value);
    bool Color() const { return FColor; }
    virtual void SetColor(bool Value);
    TKivUnits Units() const { return FUnits; }
    /// Converts every length and PixelsPerUnit to the new unit, except on a page setup
    /// without page or while its page is read from a form file, where the values are
    /// already in the new unit.
    virtual void SetUnits(TKivUnits Value);
    TKivTrueTypeOption TrueTypeOption() const { return FTrueTypeOption; }
    virtual void SetTrueTypeOption(TKivTrueTypeOption Value);

    /// The page range to print; 0 leaves an end open.
    int RangeStart() const { return FRangeStart; }
    void SetRangeStart(int Value) { FRangeStart = Value; }
    int RangeEnd() const { return FRangeEnd; }
    void SetRangeEnd(int Value) { FRangeEnd = Value; }
    TKivDestination Destination() const { return FDestination; }
    void SetDestination(TKivDestination Value) { FDestination = Value; }
    /// Raise the margins to the printer's unprintable margins when reading it back.
    bool AdjustMargin() const { return FAdjustMargin; }
    void SetAdjustMargin(bool Value) { FAdjustMargin = Value; }
    TKivPreviewSettings* PreviewSettings() const { return FPreviewSettings.get(); }
    /// Copies `Value` into the owned preview settings.
    void SetPreviewSettings(const TKivPreviewSettings& Value) { FPreviewSettings->Assign(&Value); }
    /// Handed to the text layout of memo labels.
    bool TextDriverCompatibility() const { return FTextDriverCompatibility; }
    void SetTextDriverCompatibility(bool Value) { FTextDriverCompatibility = Value; }
    bool DirectPrinter() const { return FDirectPrinter; }
    void SetDirectPrinter(bool Value) { FDirectPrinter = Value; }
    bool CollatedCopies() const { return FCollatedCopies; }
    void SetCollatedCopies(bool Value) { FCollatedCopies = Value; }
    /// The paper's form name; empty leaves the form to the paper size.
    const QString& FormName() const { return FFormName; }
    void SetFormName(const QString& Value) { FFormName = Value; }
    TKivPreviewStream PreviewStream() const { return FPreviewStream; }
    void SetPreviewStream(TKivPreviewStream Value) { FPreviewStream = Value; }

    /// Height less the top and bottom margins.
    double PrintHeight() const { return FHeight - FTopMargin - FBottomMargin; }
    /// Width less the left and right margins.
    double PrintWidth() const { return FWidth - FLeftMargin - FRightMargin; }
    /// PixelsPerUnit per inch, rounded. Raises ERangeError when that is no int.
    int PixelsPerInch() const;
    /// Changes whenever a value of the page setup does (paper, orientation, margins,
    /// units and the others with a setter of their own here, Assign included), so that
    /// what is worked out from them can be kept while it stays the same.
    quint64 Revision() const { return FRevision; }
    /// The printer's unprintable margins, as the last read back gave them.
    double LeftPrint() const { return FLeftPrint; }
    double RightPrint() const { return FRightPrint; }
    double TopPrint() const { return FTopPrint; }
    double BottomPrint() const { return FBottomPrint; }

protected:
    /// Lays the page out again when it is being designed (and not loaded).
    void PageRefresh();

private:
    template <class T>
    void Change(T& Field, T Value);
    /// Counts a change in Revision and lays the page out again when it is designed.
    void Changed();
    bool PageLoading() const;
    /// Inches to Units.
    double FromInches(double Inches) const { return FUM.InTo(Inches, FUnits); }
    /// Units to inches.
    double ToInches(double Value) const { return FUM.ToIn(Value, FUnits); }
    void CopyToPrinterSetup();
    void CopyFromPrinterSetup();

    TComponent* FPage;
    TNotifyEvent FOnPageRefresh;
    TKivUnitMaster FUM;
    TZelPrinterSetup FZelPrinterSetup;
    std::unique_ptr<TKivPreviewSettings> FPreviewSettings;
    TKivPaperOrientation FOrientation = poUseCurrent;
    TKivPaperSize FSize = psUseCurrent;
    TKivPaperSource FSource = ppsUseCurrent;
    int FSourceNum = 0;
    TKivPaperDuplex FDuplex = pdUseCurrent;
    TKivPaperCopies FCopies = 1;
    double FHeight = 11.0;
    double FWidth = 8.5;
    TKivPrintQuality FPrintQuality = pqUseCurrent;
    TKivTrueTypeOption FTrueTypeOption = ttUseCurrent;
    double FLeftMargin = 0.5;
    double FRightMargin = 0.5;
    double FTopMargin = 0.5;
    double FBottomMargin = 0.5;
    bool FColor = true;
    TKivUnits FUnits = unitInches;
    int FRangeStart = 0;
    int FRangeEnd = 0;
    TKivDestination FDestination = destScreen;
    bool FAdjustMargin = true;
    bool FTextDriverCompatibility = false;
    bool FDirectPrinter = false;
    bool FCollatedCopies = true;
    QString FFormName;
    TKivPreviewStream FPreviewStream = psFile;
    double FPixelsPerUnit = 300;
    double FLeftPrint = 0;
    double FRightPrint = 0;
    double FTopPrint = 0;
    double FBottomPrint = 0;
    quint64 FRevision = 1;
};

} // namespace kiv
