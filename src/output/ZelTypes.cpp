/*
 * Turns the fixed-size records of a page file into bytes and back. A record's Write appends its
 * fields through TZelByteWriter to a TZelBytes buffer, which grows in Reserve; its Read pulls them
 * from a TZelByteReader, where Take does the bounds check and moves the position. The bytes carry
 * no field tags or lengths, so Write and Read of a record must name the same fields in the same
 * order and widths. Descriptions and face names pass through the template helpers, which hold
 * UTF-16 units for the newer records and Windows-1252 bytes for the Ansi ones.
 */
#include "kiv/output/ZelTypes.h"

#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace kiv {

namespace {

// Text of a fixed, zero-terminated field of UTF-16 units.
template <std::size_t N>
QString TextOfUnits(const std::array<char16_t, N>& Units)
{
    // Without a terminator, find returns end() and the text is all N units, so a full field from a
    // file is not read past its end.
    const auto End = std::find(Units.begin(), Units.end(), u'\0');
    return QString(reinterpret_cast<const QChar*>(Units.data()), qsizetype(End - Units.begin()));
}

// Clears the field and stores at most MaxChars units of Text.
template <std::size_t N>
void SetUnits(std::array<char16_t, N>& Units, const QString& Text, qsizetype MaxChars)
{
    // Zeroing the whole field supplies the terminator, since callers pass a MaxChars of N - 1 (100
    // of 101, 31 of 32), and keeps the tail of a longer earlier text out of the file.
    Units.fill(u'\0');
    // Kept in a variable because utf16() points into it during the copy. The copy has no bound of
    // its own: it relies on CutText keeping to MaxChars.
    const QString Cut = CutText(Text, MaxChars);
    std::copy_n(reinterpret_cast<const char16_t*>(Cut.utf16()), Cut.size(), Units.begin());
}

template <std::size_t N>
QString TextOfAnsi(const std::array<char, N>& Bytes)
{
    const auto End = std::find(Bytes.begin(), Bytes.end(), '\0');
    return DecodeWindows1252(QByteArray(Bytes.data(), qsizetype(End - Bytes.begin())));
}

template <std::size_t N>
void SetAnsi(std::array<char, N>& Bytes, const QString& Text, qsizetype MaxChars)
{
    Bytes.fill('\0');
    const QByteArray Ansi = EncodeWindows1252(CutText(Text, MaxChars));
    // The field is measured in bytes, not characters, so the encoded length is bounded once more;
    // the last byte stays zero as the terminator.
    std::copy_n(Ansi.constData(), std::min<qsizetype>(Ansi.size(), MaxChars), Bytes.begin());
}

template <std::size_t N>
void WriteUnits(TZelByteWriter& W, const std::array<char16_t, N>& Units)
{
    for (char16_t Unit : Units)
        W.Word(Unit);
}

template <std::size_t N>
void ReadUnits(TZelByteReader& R, std::array<char16_t, N>& Units)
{
    // Reads all N units, also those after the terminator, so that the reader ends exactly at the
    // next field.
    for (char16_t& Unit : Units)
        Unit = R.Word();
}

// Name, Key, Version and HeaderLen, the first 15 bytes of both headers.
template <typename THeader>
void WriteHeaderStart(TZelByteWriter& W, const THeader& H)
{
    W.Bytes(H.Name.data(), qsizetype(H.Name.size()));
    W.LongInt(H.Key);
    W.Single(H.Version);
    W.LongInt(H.HeaderLen);
}

template <typename THeader>
void ReadHeaderStart(TZelByteReader& R, THeader& H)
{
    // Takes the values as they stand in the file; signature and version are not compared here.
    R.Bytes(H.Name.data(), qsizetype(H.Name.size()));
    H.Key = R.LongInt();
    H.Version = R.Single();
    H.HeaderLen = R.LongInt();
}

} // namespace

// --- TZelBytes ---------------------------------------------------------------------

void TZelBytes::Reserve(qsizetype Needed)
{
    // Doubling keeps repeated small appends cheap, and a large request is met exactly: from a
    // capacity of 64, a need of 65 gives 128 and a need of 300 gives 300.
    const qsizetype Capacity = std::max({Needed, FCapacity * 2, qsizetype(64)});
    auto Data = std::make_unique<char[]>(std::size_t(Capacity));
    if (FSize > 0)
        std::memcpy(Data.get(), FData.get(), std::size_t(FSize));
    // Frees the old block, so pointers obtained earlier from Append or Data no longer hold after a
    // growth.
    FData = std::move(Data);
    FCapacity = Capacity;
}

// --- TZelByteReader ---------------------------------------------------------------

TZelByteReader::TZelByteReader(QByteArray Bytes, qint64 BaseOffset, QString What)
    : FBytes(std::move(Bytes)), FBaseOffset(BaseOffset), FWhat(std::move(What))
{
}

const char* TZelByteReader::Take(qsizetype Count)
{
    // Checked before FPos moves, so a failed read leaves the position where it was. With a base
    // offset of 217, 10 bytes and FPos at 8, a LongInt reports offset 225, 4 needed and 2
    // remaining.
    if (Count > FBytes.size() - FPos)
        throw EReadError(QStringLiteral("Page file truncated at offset %1: %2 needs %3 more bytes, %4 remain")
                             .arg(FBaseOffset + FPos)
                             .arg(FWhat)
                             .arg(Count)
                             .arg(FBytes.size() - FPos));
    // Points into FBytes, hence valid only while the reader lives; callers copy the value out at
    // once.
    const char* Data = FBytes.constData() + FPos;
    FPos += Count;
    return Data;
}

quint8 TZelByteReader::Byte()
{
    return quint8(*Take(1));
}

quint16 TZelByteReader::Word()
{
    // Fields follow each other without padding and may start at odd addresses; this Qt call reads
    // from unaligned memory.
    return qFromLittleEndian<quint16>(Take(2));
}

qint32 TZelByteReader::LongInt()
{
    return qFromLittleEndian<qint32>(Take(4));
}

float TZelByteReader::Single()
{
    // The byte order is settled on the integer, then the bits are taken over as a float without
    // numeric conversion.
    return std::bit_cast<float>(qFromLittleEndian<quint32>(Take(4)));
}

double TZelByteReader::Double()
{
    return std::bit_cast<double>(qFromLittleEndian<quint64>(Take(8)));
}

void TZelByteReader::Bytes(void* Data, qsizetype Count)
{
    std::memcpy(Data, Take(Count), size_t(Count));
}

// --- headers ----------------------------------------------------------------------

QString TZelFileHeader::DescriptionText() const
{
    return TextOfUnits(Description);
}

void TZelFileHeader::SetDescriptionText(const QString& Text)
{
    SetUnits(Description, Text, ZelMaxDescriptionLength);
}

void TZelFileHeader::Write(TZelByteWriter& W) const
{
    WriteHeaderStart(W, *this);
    // 15 bytes of header start and 101 units of 2 bytes make the 217 of ByteSize.
    WriteUnits(W, Description);
}

TZelFileHeader TZelFileHeader::Read(TZelByteReader& R)
{
    TZelFileHeader H;
    ReadHeaderStart(R, H);
    ReadUnits(R, H.Description);
    return H;
}

QString TZelAnsiFileHeader::DescriptionText() const
{
    return TextOfAnsi(Description);
}

void TZelAnsiFileHeader::SetDescriptionText(const QString& Text)
{
    SetAnsi(Description, Text, ZelMaxDescriptionLength);
}

void TZelAnsiFileHeader::Write(TZelByteWriter& W) const
{
    WriteHeaderStart(W, *this);
    W.Bytes(Description.data(), DescriptionBytes);
}

TZelAnsiFileHeader TZelAnsiFileHeader::Read(TZelByteReader& R)
{
    TZelAnsiFileHeader H;
    ReadHeaderStart(R, H);
    R.Bytes(H.Description.data(), DescriptionBytes);
    return H;
}

// --- file info and printer info -----------------------------------------------------

void TZelFileInfo::Write(TZelByteWriter& W) const
{
    W.LongInt(Pages);
    W.Word(Objects);
    W.Word(PixelsPerInchX);
    W.Word(PixelsPerInchY);
}

TZelFileInfo TZelFileInfo::Read(TZelByteReader& R)
{
    TZelFileInfo I;
    // Separate statements fix the order of the reads; as arguments of one call they could be
    // evaluated in another order.
    I.Pages = R.LongInt();
    I.Objects = R.Word();
    I.PixelsPerInchX = R.Word();
    I.PixelsPerInchY = R.Word();
    return I;
}

void TZelFilePrinterInfo::Write(TZelByteWriter& W) const
{
    // Two words, two doubles and eight words make 36 bytes; the closing Bool is the 37th.
    W.Word(Orientation);
    W.Word(PaperSize);
    W.Double(Length);
    W.Double(Width);
    W.Word(Scale);
    W.Word(Copies);
    W.Word(Source);
    W.SmallInt(PrintQuality);
    W.Word(Color);
    W.Word(Duplex);
    W.Word(YResolution);
    W.Word(TTOption);
    W.Bool(CollatedCopies);
}

TZelFilePrinterInfo TZelFilePrinterInfo::Read(TZelByteReader& R, bool WithCollatedCopies)
{
    TZelFilePrinterInfo P;
    P.Orientation = R.Word();
    P.PaperSize = R.Word();
    P.Length = R.Double();
    P.Width = R.Double();
    P.Scale = R.Word();
    P.Copies = R.Word();
    P.Source = R.Word();
    P.PrintQuality = R.SmallInt();
    P.Color = R.Word();
    P.Duplex = R.Word();
    P.YResolution = R.Word();
    P.TTOption = R.Word();
    // Being last, this field can be left out without shifting another; no byte is consumed then.
    P.CollatedCopies = WithCollatedCopies ? R.Bool() : true;
    return P;
}

// --- fonts, pens, brushes ---------------------------------------------------------

void TZelLogFontAttributes::Write(TZelByteWriter& W) const
{
    W.LongInt(Color);
    W.Word(Size);
    // The style flags are bytes, not Bool, so a value other than 0 or 1 survives reading and
    // writing.
    W.Byte(Italic);
    W.Byte(Underline);
    W.Byte(StrikeOut);
    W.Word(Escapement);
    W.Word(Weight);
    W.Byte(CharSet);
    W.Byte(OutPrecision);
    W.Byte(ClipPrecision);
    W.Byte(Quality);
    W.Byte(PitchAndFamily);
}

TZelLogFontAttributes TZelLogFontAttributes::Read(TZelByteReader& R)
{
    TZelLogFontAttributes A;
    A.Color = R.LongInt();
    A.Size = R.Word();
    A.Italic = R.Byte();
    A.Underline = R.Byte();
    A.StrikeOut = R.Byte();
    A.Escapement = R.Word();
    A.Weight = R.Word();
    A.CharSet = R.Byte();
    A.OutPrecision = R.Byte();
    A.ClipPrecision = R.Byte();
    A.Quality = R.Byte();
    A.PitchAndFamily = R.Byte();
    return A;
}

QString TZelLogFont::FaceName() const
{
    return TextOfUnits(Name);
}

void TZelLogFont::SetFaceName(const QString& Text)
{
    SetUnits(Name, Text, ZelMaxFaceNameLength);
}

void TZelLogFont::Write(TZelByteWriter& W) const
{
    // The qualified name is needed: a plain Write would call this method again without end.
    TZelLogFontAttributes::Write(W);
    WriteUnits(W, Name);
}

TZelLogFont TZelLogFont::Read(TZelByteReader& R)
{
    TZelLogFont F;
    // Assigns the base part only; the name follows in the stream and is read next.
    static_cast<TZelLogFontAttributes&>(F) = TZelLogFontAttributes::Read(R);
    ReadUnits(R, F.Name);
    return F;
}

QString TZelAnsiLogFont::FaceName() const
{
    return TextOfAnsi(Name);
}

void TZelAnsiLogFont::SetFaceName(const QString& Text)
{
    SetAnsi(Name, Text, ZelMaxFaceNameLength);
}

TZelLogFont TZelAnsiLogFont::ToLogFont() const
{
    TZelLogFont F;
    static_cast<TZelLogFontAttributes&>(F) = *this;
    // Converts by way of QString, so bytes after the terminator are dropped. A name filling all 32
    // bytes loses its last character, as SetFaceName keeps 31.
    F.SetFaceName(FaceName());
    return F;
}

void TZelAnsiLogFont::Write(TZelByteWriter& W) const
{
    TZelLogFontAttributes::Write(W);
    W.Bytes(Name.data(), NameBytes);
}

TZelAnsiLogFont TZelAnsiLogFont::Read(TZelByteReader& R)
{
    TZelAnsiLogFont F;
    static_cast<TZelLogFontAttributes&>(F) = TZelLogFontAttributes::Read(R);
    R.Bytes(F.Name.data(), NameBytes);
    return F;
}

void TZelLogPen::Write(TZelByteWriter& W) const
{
    W.LongInt(Color);
    W.Byte(Style);
    // Width starts at byte 5 of the record, directly after the one-byte Style: 4 + 1 + 2 + 1 gives
    // 8.
    W.Word(Width);
    W.Byte(Mode);
}

TZelLogPen TZelLogPen::Read(TZelByteReader& R)
{
    TZelLogPen P;
    P.Color = R.LongInt();
    P.Style = R.Byte();
    P.Width = R.Word();
    P.Mode = R.Byte();
    return P;
}

void TZelLogBrush::Write(TZelByteWriter& W) const
{
    W.LongInt(Color);
    W.Byte(Style);
}

TZelLogBrush TZelLogBrush::Read(TZelByteReader& R)
{
    TZelLogBrush B;
    B.Color = R.LongInt();
    B.Style = R.Byte();
    return B;
}

} // namespace kiv
