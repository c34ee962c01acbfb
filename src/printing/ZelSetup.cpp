/*
 * Keeps a printer setup with paper sizes in inches, passes it to the printer, reads back what the
 * printer made of it, and stores it as a tagged binary block. Apply copies the flagged fields into
 * the printer settings object, lets that write to the device, and then refreshes the fields and
 * page margins through GetData. The set flags decide what is passed on and, for most settings,
 * what is written to a stream. Loading a block or an old print record raises those flags, while
 * reading from the printer leaves them alone.
 */
#include "kiv/printing/ZelSetup.h"

#include "kiv/output/ZelTypes.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/printer/Printer.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QtEndian>

#include <cmath>
#include <limits>

namespace kiv {

namespace {

// WriteToStream puts this code before the length. ReadFromStream starts at the length, so its
// caller must already have read the code.
constexpr quint16 PrinterSetupRecordCode = 101;
// Tenths of a millimetre per inch.
constexpr double TenthsPerInch = 254.0;
constexpr int MaxFormNameLength = DeviceModeFormNameLength;

// Inches to tenths of a millimetre, rounded half to even.
qint32 ToTenths(double Inches, const char* What)
{
    // For example, 8.5 inches give 2159 and 8.27 inches give 2100.58, rounded to 2101.
    const double Tenths = std::nearbyint(Inches * TenthsPerInch);
    // Written as a negated range test so that a NaN, for which both comparisons are false, is
    // refused too.
    if (!(Tenths >= std::numeric_limits<qint32>::min() && Tenths <= std::numeric_limits<qint32>::max()))
        throw ERangeError(QStringLiteral("The paper %1 of %2 inches is out of range")
                              .arg(QLatin1String(What))
                              .arg(Inches));
    return qint32(Tenths);
}

// The entries of a printer-settings block, little-endian.
class TBlockWriter {
public:
    // Takes four bytes, tag and value. A negative value survives because the reader takes the word
    // as signed: -4 is stored as 65532 and comes back as -4.
    void Entry16(TZelPrintSettings Tag, int Value)
    {
        Word(Tag);
        Word(quint16(Value)); // the record keeps the low 16 bits
    }
    void Entry32(TZelPrintSettings Tag, qint32 Value)
    {
        Word(Tag);
        Put(qToLittleEndian(Value));
    }
    void EntryByte(TZelPrintSettings Tag, quint8 Value)
    {
        Word(Tag);
        FBytes.append(char(Value));
    }
    void EntryText(TZelPrintSettings Tag, const QString& Text)
    {
        Word(Tag);
        // The length counts bytes, not characters: "A4" writes 4 and then two 16-bit units.
        Word(quint16(Text.size() * 2));
        for (const QChar C : Text)
            Word(C.unicode());
    }
    const QByteArray& Bytes() const { return FBytes; }

private:
    void Word(quint16 Value) { Put(qToLittleEndian(Value)); }
    // Appends the bytes as they lie in memory, so callers must convert the value to little-endian
    // first.
    template <typename T>
    void Put(T Value)
    {
        FBytes.append(reinterpret_cast<const char*>(&Value), sizeof Value);
    }
    QByteArray FBytes;
};

// Reads fields of a printer-settings block without passing its end.
class TBlockReader {
public:
    // End is an absolute stream position, just past the block's last byte.
    TBlockReader(TStream& Stream, qint64 End) : FStream(Stream), FEnd(End) {}

    bool AtEnd() const { return FStream.Position() >= FEnd; }
    void SkipToEnd() { FStream.SetPosition(FEnd); }
    // Remembers where the entry starts, only so that the error text can name it.
    void BeginEntry() { FEntryStart = FStream.Position(); }

    quint16 Word() { return qFromLittleEndian(Take<quint16>()); }
    qint16 SmallInt() { return qint16(Word()); }
    qint32 LongInt() { return qFromLittleEndian(Take<qint32>()); }
    quint8 Byte() { return Take<quint8>(); }
    QByteArray Bytes(qint64 Count)
    {
        Need(Count);
        return FStream.ReadBytes(Count);
    }

private:
    // Called before each read, so a damaged entry cannot consume bytes that belong to whatever
    // follows the block.
    void Need(qint64 Count) const
    {
        if (FStream.Position() + Count > FEnd)
            throw EReadError(QStringLiteral("Printer settings block: the entry at offset %1 runs "
                                            "past the block's end at offset %2")
                                 .arg(FEntryStart)
                                 .arg(FEnd));
    }
    // Returns the value in the stream's byte order; the callers for wider types convert it.
    template <typename T>
    T Take()
    {
        Need(sizeof(T));
        T Value;
        FStream.ReadBuffer(&Value, sizeof Value);
        return Value;
    }

    TStream& FStream;
    qint64 FEnd;
    qint64 FEntryStart = 0;
};

QString FormNameFromUtf16(const QByteArray& Bytes)
{
    QString Name;
    // Stops at a zero unit and ignores an odd last byte. At most one unit beyond the limit is
    // collected, and CutText makes the final cut.
    for (qsizetype I = 0; I + 1 < Bytes.size() && Name.size() <= MaxFormNameLength; I += 2) {
        const char16_t Unit = qFromLittleEndian<quint16>(Bytes.constData() + I);
        if (Unit == 0)
            break;
        Name.append(QChar(Unit));
    }
    return CutText(Name, MaxFormNameLength);
}

} // namespace

int TZelPrinterSetup::PrinterCount()
{
    return ZelGetPrinterCount();
}

int TZelPrinterSetup::PixelsPerInchX()
{
    return Printer().PageGeometry().DpiX;
}

int TZelPrinterSetup::PixelsPerInchY()
{
    return Printer().PageGeometry().DpiY;
}

void TZelPrinterSetup::SetPrintInfo(const TZelFilePrinterInfo& Info)
{
    FOrientation = Info.Orientation;
    FPaperSize = Info.PaperSize;
    FLength = Info.Length;
    FWidth = Info.Width;
    FScale = Info.Scale;
    FCopies = Info.Copies;
    FSource = Info.Source;
    FPrintQuality = Info.PrintQuality;
    FColor = Info.Color;
    FDuplex = Info.Duplex;
    FYResolution = Info.YResolution;
    FTTOption = Info.TTOption;
    FCollatedCopies = Info.CollatedCopies;
    // The old record has no form name: the paper is then found by its number.
    FFormName.clear();
    // With every flag up, the next WriteToStream writes an entry for each setting, the form name
    // included even though it was just cleared.
    FPrintSet.fill(true);
}

// The record's integers are narrower, so most fields are cut to 16 bits, and it has no place for
// the form name.
void TZelPrinterSetup::GetPrintInfo(TZelFilePrinterInfo& Info) const
{
    Info.Orientation = quint16(FOrientation);
    Info.PaperSize = quint16(FPaperSize);
    Info.Length = FLength;
    Info.Width = FWidth;
    Info.Scale = quint16(FScale);
    Info.Copies = quint16(FCopies);
    Info.Source = quint16(FSource);
    Info.PrintQuality = qint16(FPrintQuality);
    Info.Color = quint16(FColor);
    Info.Duplex = quint16(FDuplex);
    Info.YResolution = quint16(FYResolution);
    Info.TTOption = quint16(FTTOption);
    Info.CollatedCopies = FCollatedCopies;
}

// A template so that one switch serves both const and changeable setups; the pointer is const when
// the setup is.
template <typename Setup>
auto TZelPrinterSetup::IntField(Setup& S, TZelPrintSettings Index) -> decltype(&S.FOrientation)
{
    switch (Index) {
    case zpsOrientation: return &S.FOrientation;
    case zpsPaperSize: return &S.FPaperSize;
    case zpsScale: return &S.FScale;
    case zpsCopies: return &S.FCopies;
    case zpsDefaultSource: return &S.FSource;
    case zpsPrintQuality: return &S.FPrintQuality;
    case zpsColor: return &S.FColor;
    case zpsDuplex: return &S.FDuplex;
    case zpsYResolution: return &S.FYResolution;
    case zpsTTOption: return &S.FTTOption;
    // Callers that dereference the result handle these four settings in cases of their own. A new
    // setting needs either a case here or one in each of those switches.
    default: return nullptr; // lengths, collation and form name have their own types
    }
}

// Passes on only flagged fields. A length out of range throws from ToTenths, by which time the
// settings earlier in the enum have already been copied.
void TZelPrinterSetup::CopyToPrinterSettings()
{
    TZelPrinterSettings& P = FPrinterSettings;
    for (int I = 0; I < ZelPrintSettingCount; ++I) {
        const auto Index = TZelPrintSettings(I);
        if (!FPrintSet[Index])
            continue;
        switch (Index) {
        case zpsPaperLength: P.SetPaperLength(ToTenths(FLength, "length")); break;
        case zpsPaperWidth: P.SetPaperWidth(ToTenths(FWidth, "width")); break;
        case zpsCollate: break; // carried out by the printer consumer
        case zpsFormName: P.SetFormName(FFormName); break;
        default: P.SetPSProperty(Index, *IntField(*this, Index)); break;
        }
    }
}

// Copies every numeric value whether flagged or not and leaves FPrintSet alone, so reading the
// device does not turn its values into changes. Collation is not taken over.
void TZelPrinterSetup::CopyFromPrinterSettings()
{
    const TZelPrinterSettings& P = FPrinterSettings;
    for (int I = 0; I < ZelPrintSettingCount; ++I)
        if (int* Field = IntField(*this, TZelPrintSettings(I)))
            *Field = P.GetPSProperty(TZelPrintSettings(I));
    FLength = P.PaperLength() / TenthsPerInch;
    FWidth = P.PaperWidth() / TenthsPerInch;
    FFormName = P.FormName();
    // If either side is missing both are replaced, so that a real length never stands beside a
    // made-up width.
    if (FLength <= 0 || FWidth <= 0) {
        FLength = 11.0;
        FWidth = 8.5;
    }
}

void TZelPrinterSetup::Apply(bool Reset)
{
    CopyToPrinterSettings();
    if (PrinterCount() > 0)
        FPrinterSettings.SetValues(Reset);
    // Reads back at once, because the printer may have matched another paper or bin than the one
    // asked for; the fields then show what is in force.
    GetData();
}

void TZelPrinterSetup::GetData()
{
    if (PrinterCount() == 0)
        return;
    FPrinterSettings.GetValues();
    CopyFromPrinterSettings();
    const TPrinterPageGeometry G = Printer().PageGeometry();
    // Tested before the divisions below, which need a resolution above zero.
    if (G.DpiX <= 0 || G.DpiY <= 0)
        throw EPrinter(QStringLiteral("The printer \"%1\" reports no resolution")
                           .arg(Printer().PrinterName()));
    const double DpiX = G.DpiX;
    const double DpiY = G.DpiY;
    FLeftPrintArea = G.OffsetX / DpiX;
    FTopPrintArea = G.OffsetY / DpiY;
    // What is left beyond the printable area. At 600 dpi with a physical width of 5100, an offset
    // of 150 and a printable width of 4800, 150 dots remain, or 0.25 inch.
    FRightPrintArea = (G.PhysicalWidth - (G.OffsetX + G.PrintableWidth)) / DpiX;
    FBottomPrintArea = (G.PhysicalHeight - (G.OffsetY + G.PrintableHeight)) / DpiY;
}

bool TZelPrinterSetup::IsRunningEqual(const TZelPrinterSetup& Other) const
{
    // Lengths are compared exactly: a width of 8.27 differs from the 8.2717 that comes back after
    // rounding to 2101 tenths. Set flags and margins play no part in either comparison.
    return FLength == Other.FLength && FWidth == Other.FWidth &&
           FOrientation == Other.FOrientation && FPaperSize == Other.FPaperSize &&
           FCopies == Other.FCopies && FSource == Other.FSource && FDuplex == Other.FDuplex &&
           FCollatedCopies == Other.FCollatedCopies && FFormName == Other.FFormName;
}

bool TZelPrinterSetup::IsEqual(const TZelPrinterSetup& Other) const
{
    return IsRunningEqual(Other) && FScale == Other.FScale &&
           FPrintQuality == Other.FPrintQuality && FColor == Other.FColor &&
           FYResolution == Other.FYResolution && FTTOption == Other.FTTOption;
}

void TZelPrinterSetup::WriteToStream(TStream& Stream) const
{
    // The entries are collected first because their total length has to be written before them.
    TBlockWriter W;
    for (int I = 0; I < ZelPrintSettingCount; ++I) {
        const auto Index = TZelPrintSettings(I);
        // These four are written even without a flag, and reading the block then flags them as
        // set.
        const bool AlwaysWritten = Index == zpsOrientation || Index == zpsPaperSize ||
                                   Index == zpsDefaultSource || Index == zpsDuplex;
        if (!AlwaysWritten && !FPrintSet[Index])
            continue;
        switch (Index) {
        case zpsPaperLength: W.Entry32(Index, ToTenths(FLength, "length")); break;
        case zpsPaperWidth: W.Entry32(Index, ToTenths(FWidth, "width")); break;
        case zpsCollate: W.EntryByte(Index, FCollatedCopies ? 1 : 0); break;
        case zpsFormName: W.EntryText(Index, CutText(FFormName, MaxFormNameLength)); break;
        default: W.Entry16(Index, *IntField(*this, Index)); break;
        }
    }

    const quint16 Code = qToLittleEndian(PrinterSetupRecordCode);
    // Counts the entries only, not the code or this field: a setup with no flags gives four
    // entries of four bytes, so 16.
    const qint32 Length = qToLittleEndian(qint32(W.Bytes().size()));
    Stream.WriteBuffer(&Code, sizeof Code);
    Stream.WriteBuffer(&Length, sizeof Length);
    Stream.WriteBytes(W.Bytes());
}

bool TZelPrinterSetup::ReadFromStream(TStream& Stream)
{
    const qint64 LengthOffset = Stream.Position();
    qint32 Length = 0;
    Stream.ReadBuffer(&Length, sizeof Length);
    Length = qFromLittleEndian(Length);
    // Nothing has been changed at this point, so the setup keeps its values when the result is
    // false.
    if (Length <= 0)
        return false;
    // Added up in 64 bits, so a huge length cannot overflow and slip past the check below.
    const qint64 End = LengthOffset + qint64(sizeof Length) + Length;
    if (End > Stream.Size())
        throw EReadError(QStringLiteral("Printer settings block at offset %1: its length %2 "
                                        "runs past the end of the data at offset %3")
                             .arg(LengthOffset)
                             .arg(Length)
                             .arg(Stream.Size()));

    // Every entry present counts as a change, so that the settings a page was recorded
    // with are applied again even where they equal the defaults.
    TBlockReader R(Stream, End);
    while (!R.AtEnd()) {
        R.BeginEntry();
        const quint16 Tag = R.Word();
        // Also keeps the tag within FPrintSet and the enum for the code below.
        if (Tag >= ZelPrintSettingCount) {
            // Written by something newer: the rest of the block cannot be parsed.
            R.SkipToEnd();
            continue;
        }
        switch (const auto Index = TZelPrintSettings(Tag)) {
        case zpsPaperLength: FLength = R.LongInt() / TenthsPerInch; break;
        case zpsPaperWidth: FWidth = R.LongInt() / TenthsPerInch; break;
        case zpsCollate: FCollatedCopies = R.Byte() != 0; break;
        // The inner Word reads the length in bytes, which Bytes then checks against the block's
        // end.
        case zpsFormName: FFormName = FormNameFromUtf16(R.Bytes(R.Word())); break;
        // Cannot be null here: the tag is in range and the four settings without an integer field
        // are handled above.
        default: *IntField(*this, Index) = R.SmallInt(); break;
        }
        // A tag that occurs twice simply overwrites, so the last entry wins. If a later entry
        // throws, the fields read before it keep their new values.
        FPrintSet[Tag] = true;
    }
    // The stream now stands exactly at the block's end, ready for the next record.
    return true;
}

} // namespace kiv
