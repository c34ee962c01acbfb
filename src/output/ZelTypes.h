#pragma once

// The fixed-size records of the page file and the record codes of its record stream.
// Each record is written and read field by field in little-endian order; the in-memory
// structures are never copied to or from the file as a whole, so their layout does not
// matter. Size is the number of bytes a record takes in the file.

#include <QByteArray>
#include <QString>
#include <QtEndian>
#include <QtGlobal>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

namespace kiv {

/// File signature held in the header's Key field.
constexpr qint32 ZelFileKey = 101071;
/// Version written by this library.
constexpr float ZelFileVersion = 5.0f;
/// Largest number of characters of a report description kept in the header.
constexpr int ZelMaxDescriptionLength = 100;
/// Largest number of characters of a font's face name kept in a font record.
constexpr int ZelMaxFaceNameLength = 31;

/// Codes of the records in the record stream; each code is a Word followed by its body.
enum TZelRecordCode : quint16 {
    zrcSelectObject = 4,
    zrcPageStart = 5,
    zrcPageEnd = 6,
    zrcSetTextAlign = 20,
    zrcTextout = 21,
    zrcMoveTo = 23,
    zrcLineTo = 24,
    zrcPTextout = 25,
    zrcExtTextout = 26,
    zrcTextRect = 27,
    zrcFillRect = 28,
    zrcRectangle = 29,
    zrcRoundRect = 30,
    zrcEllipse = 31,
    zrcDraw = 32,
    zrcStretchDraw = 33,
    zrcShadeRect = 34,
    zrcSetBkColor = 35,
    zrcTextJustify = 37,
    zrcDrawBitmap = 38,
    zrcStretchDrawBitmap = 39,
    zrcRtfDraw = 40,
    zrcDrawCheckBox = 41,
    zrcDrawShapeType = 42,
    zrcPolyDrawType = 43,
    zrc3of9Barcode = 44,
    zrc2of5Barcode = 45,
    zrcSymbol = 46, // a barcode encoded by libzint: its modules (see ZelFile.h)
    zrcPrinterInfo = 100,
    zrcPrinterSetup = 101,
};

/// Kind codes of the object table in the file (not the in-memory object types). Any
/// code but these three stands for an entry without a body; zokNone is the one written.
enum TZelObjectKindCode : quint16 { zokNone = 0, zokFont = 1, zokPen = 2, zokBrush = 3 };

/// A growing byte buffer for composing records: appending never initialises bytes
/// twice and, once the buffer has grown, never allocates.
class TZelBytes {
public:
    TZelBytes() = default;
    /// Count zero bytes.
    explicit TZelBytes(qsizetype Count)
    {
        if (Count > 0)
            std::memset(Append(Count), 0, std::size_t(Count));
    }

    const char* Data() const { return FData.get(); }
    char* Data() { return FData.get(); }
    qsizetype Size() const { return FSize; }
    /// Empties the buffer and keeps its memory.
    void Clear() { FSize = 0; }
    /// Drops the last Count bytes.
    void Chop(qsizetype Count) { FSize -= std::min(Count, FSize); }
    QByteArray ToByteArray() const { return QByteArray(Data(), FSize); }

    /// Room for Count more bytes at the end, to be filled by the caller.
    char* Append(qsizetype Count)
    {
        if (Count > FCapacity - FSize)
            Reserve(FSize + Count);
        char* End = FData.get() + FSize;
        FSize += Count;
        return End;
    }

private:
    void Reserve(qsizetype Needed);

    std::unique_ptr<char[]> FData;
    qsizetype FSize = 0;
    qsizetype FCapacity = 0;
};

/// Appends little-endian fields to a byte buffer.
class TZelByteWriter {
public:
    explicit TZelByteWriter(TZelBytes& Out) : FOut(Out) {}

    void Byte(quint8 Value) { *FOut.Append(1) = char(Value); }
    void Bool(bool Value) { Byte(Value ? 1 : 0); }
    void Word(quint16 Value) { qToLittleEndian(Value, FOut.Append(2)); }
    void SmallInt(qint16 Value) { Word(quint16(Value)); }
    void LongInt(qint32 Value) { qToLittleEndian(Value, FOut.Append(4)); }
    void Single(float Value) { qToLittleEndian(std::bit_cast<quint32>(Value), FOut.Append(4)); }
    void Double(double Value) { qToLittleEndian(std::bit_cast<quint64>(Value), FOut.Append(8)); }
    void Bytes(const void* Data, qsizetype Count)
    {
        if (Count > 0)
            std::memcpy(FOut.Append(Count), Data, std::size_t(Count));
    }

private:
    TZelBytes& FOut;
};

/// Reads little-endian fields from a byte range. A read past the end raises EReadError
/// naming what was read and the offset, counted from BaseOffset (the position of the
/// first byte in the file or stream the bytes came from).
class TZelByteReader {
public:
    TZelByteReader(QByteArray Bytes, qint64 BaseOffset, QString What);

    quint8 Byte();
    bool Bool() { return Byte() != 0; }
    quint16 Word();
    qint16 SmallInt() { return qint16(Word()); }
    qint32 LongInt();
    float Single();
    double Double();
    void Bytes(void* Data, qsizetype Count);

private:
    const char* Take(qsizetype Count);

    QByteArray FBytes; // shared, so a reader may be made from a temporary
    qsizetype FPos = 0;
    qint64 FBaseOffset;
    QString FWhat;
};

/// Header of a file of version 5.0, 217 bytes.
struct TZelFileHeader {
    static constexpr int ByteSize = 217;
    static constexpr int DescriptionUnits = 101;

    std::array<char, 3> Name{'Z', 'E', 'L'};
    qint32 Key = ZelFileKey;
    float Version = ZelFileVersion;
    /// Offset from the start of the file of the record stream; 0 while recording.
    qint32 HeaderLen = 0;
    /// Zero-terminated UTF-16 description.
    std::array<char16_t, DescriptionUnits> Description{};

    /// The description up to its terminator.
    QString DescriptionText() const;
    /// Clears the field and stores Text cut to 100 characters.
    void SetDescriptionText(const QString& Text);

    void Write(TZelByteWriter& W) const;
    static TZelFileHeader Read(TZelByteReader& R);
};

/// Header of a file of a version below 5.0, 116 bytes: the description is ANSI
/// (Windows-1252).
struct TZelAnsiFileHeader {
    static constexpr int ByteSize = 116;
    static constexpr int DescriptionBytes = 101;

    std::array<char, 3> Name{'Z', 'E', 'L'};
    qint32 Key = ZelFileKey;
    float Version = 4.0f;
    qint32 HeaderLen = 0;
    std::array<char, DescriptionBytes> Description{};

    QString DescriptionText() const;
    void SetDescriptionText(const QString& Text);

    void Write(TZelByteWriter& W) const;
    static TZelAnsiFileHeader Read(TZelByteReader& R);
};

/// Counts and resolution of a page file, 10 bytes.
struct TZelFileInfo {
    static constexpr int ByteSize = 10;

    qint32 Pages = 0;
    quint16 Objects = 0;
    quint16 PixelsPerInchX = 0;
    quint16 PixelsPerInchY = 0;

    void Write(TZelByteWriter& W) const;
    static TZelFileInfo Read(TZelByteReader& R);
};

/// Printer settings of files below version 4.0 and of record 100, 37 bytes; files
/// below version 3.0 hold only the first 36 (no CollatedCopies).
struct TZelFilePrinterInfo {
    static constexpr int ByteSize = 37;
    static constexpr int ByteSizeBelow30 = 36;

    quint16 Orientation = 0;
    quint16 PaperSize = 0;
    double Length = 0; ///< inches
    double Width = 0;  ///< inches
    quint16 Scale = 0;
    quint16 Copies = 0;
    quint16 Source = 0;
    qint16 PrintQuality = 0;
    quint16 Color = 0;
    quint16 Duplex = 0;
    quint16 YResolution = 0;
    quint16 TTOption = 0;
    bool CollatedCopies = true;

    void Write(TZelByteWriter& W) const;
    /// Reads 37 bytes, or 36 with WithCollatedCopies false (CollatedCopies is then true).
    static TZelFilePrinterInfo Read(TZelByteReader& R, bool WithCollatedCopies = true);
};

/// The first 18 bytes of both font records.
struct TZelLogFontAttributes {
    static constexpr int ByteSize = 18;

    qint32 Color = 0;   ///< TColor value; may be a system colour
    quint16 Size = 0;   ///< point size
    quint8 Italic = 0;
    quint8 Underline = 0;
    quint8 StrikeOut = 0;
    quint16 Escapement = 0; ///< tenths of a degree
    quint16 Weight = 0;
    quint8 CharSet = 0;
    quint8 OutPrecision = 0;
    quint8 ClipPrecision = 0;
    quint8 Quality = 0;
    quint8 PitchAndFamily = 0;

    friend bool operator==(const TZelLogFontAttributes&, const TZelLogFontAttributes&) = default;

    void Write(TZelByteWriter& W) const;
    static TZelLogFontAttributes Read(TZelByteReader& R);
};

/// Font of the object table in files of version 5.0, 82 bytes.
struct TZelLogFont : TZelLogFontAttributes {
    static constexpr int ByteSize = 82;
    static constexpr int NameUnits = 32;

    /// Zero-terminated UTF-16 face name; units after the terminator carry no meaning.
    std::array<char16_t, NameUnits> Name{};

    /// The face name up to its terminator.
    QString FaceName() const;
    /// Clears the field and stores Text cut to 31 characters.
    void SetFaceName(const QString& Text);

    void Write(TZelByteWriter& W) const;
    static TZelLogFont Read(TZelByteReader& R);
};

/// Font of the object table in files below version 5.0, 50 bytes: an ANSI face name.
struct TZelAnsiLogFont : TZelLogFontAttributes {
    static constexpr int ByteSize = 50;
    static constexpr int NameBytes = 32;

    std::array<char, NameBytes> Name{};

    QString FaceName() const;
    void SetFaceName(const QString& Text);
    /// The same font with its name as UTF-16.
    TZelLogFont ToLogFont() const;

    void Write(TZelByteWriter& W) const;
    static TZelAnsiLogFont Read(TZelByteReader& R);
};

/// Pen of the object table, 8 bytes.
struct TZelLogPen {
    static constexpr int ByteSize = 8;

    qint32 Color = 0;
    quint8 Style = 0;  ///< TPenStyle ordinal
    quint16 Width = 0; ///< page-file pixels
    quint8 Mode = 0;   ///< TPenMode ordinal

    friend bool operator==(const TZelLogPen&, const TZelLogPen&) = default;

    void Write(TZelByteWriter& W) const;
    static TZelLogPen Read(TZelByteReader& R);
};

/// Brush of the object table, 5 bytes.
struct TZelLogBrush {
    static constexpr int ByteSize = 5;

    qint32 Color = 0;
    quint8 Style = 0; ///< TBrushStyle ordinal: 0 solid, 1 clear, then the hatches

    friend bool operator==(const TZelLogBrush&, const TZelLogBrush&) = default;

    void Write(TZelByteWriter& W) const;
    static TZelLogBrush Read(TZelByteReader& R);
};

} // namespace kiv
