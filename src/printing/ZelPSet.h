#pragma once

#include "kiv/platform/printer/DeviceMode.h"

#include <QPoint>
#include <QString>

#include <array>
#include <optional>
#include <vector>

namespace kiv {

/// Index of a printer setting, in the order of the printer-settings block's tags.
enum TZelPrintSettings : quint8 {
    zpsOrientation,
    zpsPaperSize,
    zpsPaperLength,
    zpsPaperWidth,
    zpsScale,
    zpsCopies,
    zpsDefaultSource,
    zpsPrintQuality,
    zpsColor,
    zpsDuplex,
    zpsYResolution,
    zpsTTOption,
    zpsCollate,
    zpsFormName,
};

constexpr int ZelPrintSettingCount = 14;

/// The device-mode field flag of a setting.
quint32 ZelDeviceModeFlag(TZelPrintSettings Setting);

/// The device settings of the selected printer as numbered settings, each with a set
/// flag. GetValues reads them from the printer object, SetValues writes them back.
class TZelPrinterSettings {
public:
    TZelPrinterSettings() = default;

    void Assign(const TZelPrinterSettings& Source) { *this = Source; }

    /// The value of a numeric setting (not zpsFormName).
    int GetPSProperty(TZelPrintSettings Index) const { return FPSProperties[Index]; }
    /// Stores a value and sets its flag, also when the value is unchanged.
    void SetPSProperty(TZelPrintSettings Index, int Value);
    bool IsSet(TZelPrintSettings Index) const { return FPrintSet[Index]; }

    int Orientation() const { return GetPSProperty(zpsOrientation); }
    void SetOrientation(int V) { SetPSProperty(zpsOrientation, V); }
    int PaperSize() const { return GetPSProperty(zpsPaperSize); }
    void SetPaperSize(int V) { SetPSProperty(zpsPaperSize, V); }
    int PaperLength() const { return GetPSProperty(zpsPaperLength); }
    void SetPaperLength(int V) { SetPSProperty(zpsPaperLength, V); }
    int PaperWidth() const { return GetPSProperty(zpsPaperWidth); }
    void SetPaperWidth(int V) { SetPSProperty(zpsPaperWidth, V); }
    int Scale() const { return GetPSProperty(zpsScale); }
    void SetScale(int V) { SetPSProperty(zpsScale, V); }
    int Copies() const { return GetPSProperty(zpsCopies); }
    void SetCopies(int V) { SetPSProperty(zpsCopies, V); }
    int DefaultSource() const { return GetPSProperty(zpsDefaultSource); }
    void SetDefaultSource(int V) { SetPSProperty(zpsDefaultSource, V); }
    int PrintQuality() const { return GetPSProperty(zpsPrintQuality); }
    void SetPrintQuality(int V) { SetPSProperty(zpsPrintQuality, V); }
    int Color() const { return GetPSProperty(zpsColor); }
    void SetColor(int V) { SetPSProperty(zpsColor, V); }
    int Duplex() const { return GetPSProperty(zpsDuplex); }
    void SetDuplex(int V) { SetPSProperty(zpsDuplex, V); }
    int YResolution() const { return GetPSProperty(zpsYResolution); }
    void SetYResolution(int V) { SetPSProperty(zpsYResolution, V); }
    int TTOption() const { return GetPSProperty(zpsTTOption); }
    void SetTTOption(int V) { SetPSProperty(zpsTTOption, V); }
    int Collate() const { return GetPSProperty(zpsCollate); }
    void SetCollate(int V) { SetPSProperty(zpsCollate, V); }
    const QString& FormName() const { return FFormName; }
    /// Stores the name and sets the flag of zpsFormName.
    void SetFormName(const QString& Name);
    /// Paper length and width are sent even for a paper that is not a user size.
    bool CustomPaperSize() const { return FCustomPaperSize; }
    void SetCustomPaperSize(bool Value) { FCustomPaperSize = Value; }

    /// Reads the selected printer's current settings: every field the printer holds
    /// sets its value and flag; paper length and width follow from the printer's paper.
    /// Nothing changes when there is no printer.
    void GetValues();
    /// Writes the settings into the selected printer (after discarding its changed
    /// settings when Reset is true). A setting is sent when its flag is set here, or
    /// else when it is set in the printer's own settings; papers and bins are matched
    /// against what the printer offers. Nothing happens when there is no printer.
    void SetValues(bool Reset);

private:
    std::array<int, ZelPrintSettingCount> FPSProperties{};
    QString FFormName;
    std::array<bool, ZelPrintSettingCount> FPrintSet{};
    bool FCustomPaperSize = false;
};

/// A paper source of the printer.
struct TZelBinInfo {
    QString binName;
    quint16 binNumber = 0;
};

/// A resolution the printer offers, in dots per inch.
struct TZelResolution {
    qint32 HorzRes = 0;
    qint32 VertRes = 0;
};

/// A paper form the printer offers.
struct TZelPaper {
    QString PaperName;
    quint16 PaperNum = 0; ///< paper number; 256 for a user size
    QPoint PaperSize;     ///< X width, Y length, tenths of a millimetre, portrait
};

/// The capabilities of the selected printer. Each queue is asked once; later objects
/// copy a process-wide cache entry, which is made again when the print system says the
/// queue changed.
class TZelPrinterInfo {
public:
    /// Fills the object for the selected printer (empty when there is none).
    TZelPrinterInfo();
    ~TZelPrinterInfo();
    TZelPrinterInfo(const TZelPrinterInfo&) = default;
    TZelPrinterInfo& operator=(const TZelPrinterInfo&) = default;

    /// Copies the capabilities, the printer name and the printer settings; not a held
    /// device mode.
    void Assign(const TZelPrinterInfo& Source);
    /// Asks the selected printer for its capabilities again.
    void Update();

    /// Takes a copy of the selected printer's settings (after ZelResetPrinter when Reset
    /// is true); nothing when already held or without a printer.
    void GetDeviceMode(bool Reset);
    void ReleaseDeviceMode() { FDeviceMode.reset(); }
    /// The held settings; nullptr when none are held.
    const TDeviceMode* DeviceMode() const { return FDeviceMode ? &*FDeviceMode : nullptr; }

    /// True when a printer is installed and another one than this object's is selected.
    bool PrinterChanged() const;

    const TZelPaper* GetPaperByNum(int Value) const;
    /// The paper of that name, ignoring case.
    const TZelPaper* GetPaperByName(const QString& FormName) const;
    /// The first paper whose name contains every word of FormName (CompareStrings).
    const TZelPaper* FindPaperByName(const QString& FormName) const;
    /// The last resolution in list order that reaches both values; else the first.
    const TZelResolution* GetResolution(int HorzRes, int VertRes) const;
    const TZelBinInfo* GetBinByNum(int Value) const;
    /// The bin of that number, else the bin whose name matches the standard name.
    const TZelBinInfo* FindBinByNum(int BinNum) const;
    const TZelBinInfo* FindBinByName(const QString& BinName) const;

    /// The standard name of a paper number; "Letter" for a number without one.
    static QString GetPaperName(int Value);
    /// Whether a paper number has a standard name of its own.
    static bool HasPaperName(int Value);
    /// The standard name of a bin number ("Override Bin #" and the number for others).
    static QString GetBinName(int Value);
    /// True when every space-separated word of Str occurs in Text, ignoring case; an
    /// empty word never occurs.
    static bool CompareStrings(const QString& Str, const QString& Text);

    const TZelPrinterSettings& PrinterSettings() const { return FPrinterSettings; }
    TZelPrinterSettings& PrinterSettings() { return FPrinterSettings; }
    const std::vector<TZelBinInfo>& BinList() const { return FBinList; }
    int Copies() const { return FCopies; }
    bool Duplex() const { return FDuplex; }
    const std::vector<TZelResolution>& Resolutions() const { return FResolutions; }
    const std::vector<TZelPaper>& PaperList() const { return FPaperList; }
    int TrueType() const { return FTrueType; }
    void SetTrueType(int Value) { FTrueType = Value; }
    /// The queue these capabilities belong to.
    const QString& PrinterName() const { return FPrinterName; }

private:
    struct TUncached {};
    explicit TZelPrinterInfo(TUncached) {}
    void FillFromCache();
    friend class TZelPrinterInfoCache;

    std::vector<TZelBinInfo> FBinList;
    int FCopies = 0;
    bool FDuplex = false;
    std::vector<TZelResolution> FResolutions;
    std::vector<TZelPaper> FPaperList;
    QString FPrinterName;
    int FTrueType = 0;
    std::optional<TDeviceMode> FDeviceMode;
    TZelPrinterSettings FPrinterSettings;
};

/// Number of installed printers.
int ZelGetPrinterCount();

/// Gives the selected printer its default settings again, throwing away changes.
/// Nothing without a printer or while printing.
void ZelResetPrinter();

} // namespace kiv
