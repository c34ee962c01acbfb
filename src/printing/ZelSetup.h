#pragma once

#include "kiv/printing/ZelPSet.h"

#include <QString>

#include <array>

namespace kiv {

class TStream;
struct TZelFilePrinterInfo;

/// The portable printer settings that pages carry: the Windows codes of orientation,
/// paper, bin, quality, colour and duplex, with paper sizes in inches, a changed flag
/// per setting, and the printer's unprintable margins. Setters raise a setting's
/// changed flag only when the value really changes.
class TZelPrinterSetup {
public:
    TZelPrinterSetup() = default;

    /// Copies every field, the changed flags, the print areas and the printer settings.
    void Assign(const TZelPrinterSetup& Source) { *this = Source; }
    /// Forgets every change.
    void ClearSettings() { FPrintSet.fill(false); }
    bool IsChanged(TZelPrintSettings Index) const { return FPrintSet[Index]; }

    int Orientation() const { return FOrientation; }
    void SetOrientation(int Value) { Change(FOrientation, Value, zpsOrientation); }
    int PaperSize() const { return FPaperSize; }
    void SetPaperSize(int Value) { Change(FPaperSize, Value, zpsPaperSize); }
    /// Paper length in inches, as oriented.
    double Length() const { return FLength; }
    void SetLength(double Value) { Change(FLength, Value, zpsPaperLength); }
    /// Paper width in inches, as oriented.
    double Width() const { return FWidth; }
    void SetWidth(double Value) { Change(FWidth, Value, zpsPaperWidth); }
    int Scale() const { return FScale; }
    void SetScale(int Value) { Change(FScale, Value, zpsScale); }
    int Copies() const { return FCopies; }
    void SetCopies(int Value) { Change(FCopies, Value, zpsCopies); }
    /// Bin number.
    int Source() const { return FSource; }
    void SetSource(int Value) { Change(FSource, Value, zpsDefaultSource); }
    int PrintQuality() const { return FPrintQuality; }
    void SetPrintQuality(int Value) { Change(FPrintQuality, Value, zpsPrintQuality); }
    int Color() const { return FColor; }
    void SetColor(int Value) { Change(FColor, Value, zpsColor); }
    int Duplex() const { return FDuplex; }
    void SetDuplex(int Value) { Change(FDuplex, Value, zpsDuplex); }
    int YResolution() const { return FYResolution; }
    void SetYResolution(int Value) { Change(FYResolution, Value, zpsYResolution); }
    int TTOption() const { return FTTOption; }
    void SetTTOption(int Value) { Change(FTTOption, Value, zpsTTOption); }
    bool CollatedCopies() const { return FCollatedCopies; }
    void SetCollatedCopies(bool Value) { Change(FCollatedCopies, Value, zpsCollate); }
    const QString& FormName() const { return FFormName; }
    void SetFormName(const QString& Value) { Change(FFormName, Value, zpsFormName); }

    /// Unprintable margins of the printer in inches, as GetData read them.
    double LeftPrintArea() const { return FLeftPrintArea; }
    double TopPrintArea() const { return FTopPrintArea; }
    double RightPrintArea() const { return FRightPrintArea; }
    double BottomPrintArea() const { return FBottomPrintArea; }

    const TZelPrinterSettings& PrinterSettings() const { return FPrinterSettings; }
    TZelPrinterSettings& PrinterSettings() { return FPrinterSettings; }

    /// Number of installed printers.
    static int PrinterCount();
    /// Resolution of the selected printer; raise EPrinter when there is none.
    static int PixelsPerInchX();
    static int PixelsPerInchY();

    /// Takes every value of an old printer record and marks all settings changed.
    void SetPrintInfo(const TZelFilePrinterInfo& Info);
    void GetPrintInfo(TZelFilePrinterInfo& Info) const;

    /// Writes the changed settings into the printer settings (collation excepted,
    /// which the printer consumer carries out itself).
    void CopyToPrinterSettings();
    /// Takes the values of the printer settings, leaving the changed flags alone.
    void CopyFromPrinterSettings();
    /// Applies the settings to the selected printer and reads back what it took.
    void SetData() { Apply(false); }
    /// As SetData, after the printer's own changed settings are thrown away.
    void SetDataReset() { Apply(true); }
    /// Reads the selected printer's settings and unprintable margins; nothing without
    /// a printer.
    void GetData();

    /// True when every setting agrees (the print areas and flags aside).
    bool IsEqual(const TZelPrinterSetup& Other) const;
    /// True when the settings that need a new device setup agree: length, width,
    /// orientation, paper, copies, source, duplex, collation and form name.
    bool IsRunningEqual(const TZelPrinterSetup& Other) const;

    /// Writes the printer-settings record (code 101, length, entries) at the stream's
    /// position. Raises ERangeError for a paper size that does not fit the record.
    void WriteToStream(TStream& Stream) const;
    /// Reads a printer-settings record from just after its code. Every entry present
    /// raises its changed flag. False when the block's length is 0 or less; raises
    /// EReadError naming the offset for a block that runs past its length or the
    /// stream. An entry with an unknown tag ends the block (the rest is skipped).
    bool ReadFromStream(TStream& Stream);

private:
    template <typename T, typename V>
    void Change(T& Field, const V& Value, TZelPrintSettings Index)
    {
        if (Field != Value) {
            Field = Value;
            FPrintSet[Index] = true;
        }
    }
    void Apply(bool Reset);
    /// The field of a setting held as an integer; nullptr for the others.
    template <typename Setup>
    static auto IntField(Setup& S, TZelPrintSettings Index) -> decltype(&S.FOrientation);

    int FOrientation = 1;
    int FPaperSize = 1;
    double FLength = 11.0;
    double FWidth = 8.5;
    int FScale = 100;
    int FCopies = 1;
    int FSource = 1;
    int FPrintQuality = -4;
    int FColor = 2;
    int FDuplex = 1;
    int FYResolution = 0;
    int FTTOption = 2;
    bool FCollatedCopies = true;
    QString FFormName;
    double FLeftPrintArea = 0;
    double FRightPrintArea = 0;
    double FTopPrintArea = 0;
    double FBottomPrintArea = 0;
    TZelPrinterSettings FPrinterSettings;
    std::array<bool, ZelPrintSettingCount> FPrintSet{};
};

} // namespace kiv
