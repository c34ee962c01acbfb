/*
 * Converts between text and bytes in Windows-1252, and decodes streams whose encoding must first
 * be found out. DecodeText asks DetectTextEncoding for the encoding and the length of the
 * byte-order mark, cuts the mark off and hands the rest to the matching decoder. Both Windows-1252
 * directions share one table for the bytes 80 to 9F, so a change there alters reading and writing
 * together.
 */
#include "kiv/platform/rtl/Encoding.h"

#include <QStringDecoder>

#include <array>

namespace kiv {

namespace {

/// Characters of the bytes 80..9F; the undefined ones keep their own value.
constexpr std::array<char16_t, 32> HighControls = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// Codes equal to their byte pass straight through and the rest are looked up: U+20AC gives byte
// 80, U+0081 gives 81, and U+0080, which the table lacks, gives '?'.
char EncodeChar(char16_t Char)
{
    if (Char < 0x80 || (Char >= 0xA0 && Char <= 0xFF))
        return char(Char);
    for (std::size_t i = 0; i < HighControls.size(); ++i)
        if (HighControls[i] == Char)
            return char(0x80 + i);
    return '?';
}

bool StartsWith(QByteArrayView Bytes, std::initializer_list<unsigned char> Prefix)
{
    if (Bytes.size() < qsizetype(Prefix.size()))
        return false;
    qsizetype i = 0;
    // char may be signed, so each byte is made unsigned first; otherwise EF would compare as -17
    // and never match.
    for (const unsigned char byte : Prefix)
        if (static_cast<unsigned char>(Bytes[i++]) != byte)
            return false;
    return true;
}

bool IsValidUtf8(QByteArrayView Bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The decoder does its work when the result is turned into a QString, so text is needed before
    // hasError is asked.
    const QString text = decoder.decode(Bytes);
    return !decoder.hasError();
}

QString DecodeUtf16(QByteArrayView Bytes, bool BigEndian)
{
    QString text;
    text.reserve(Bytes.size() / 2 + 1);
    const qsizetype pairs = Bytes.size() / 2;
    for (qsizetype i = 0; i < pairs; ++i) {
        const auto first = static_cast<unsigned char>(Bytes[2 * i]);
        const auto second = static_cast<unsigned char>(Bytes[2 * i + 1]);
        text.append(QChar(BigEndian ? char16_t(first << 8 | second) : char16_t(second << 8 | first)));
    }
    if (Bytes.size() % 2 != 0)
        text.append(QChar::ReplacementCharacter);
    return text;
}

} // namespace

// Works on UTF-16 units, so a surrogate pair becomes two '?'.
QByteArray EncodeWindows1252(const QString& Text)
{
    QByteArray bytes(Text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < Text.size(); ++i)
        bytes[i] = EncodeChar(Text[i].unicode());
    return bytes;
}

QString DecodeWindows1252(QByteArrayView Bytes)
{
    QString text(Bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char byte : Bytes) {
        const auto code = static_cast<unsigned char>(byte);
        *out++ = QChar(code >= 0x80 && code < 0xA0 ? HighControls[code - 0x80] : char16_t(code));
    }
    return text;
}

TTextEncoding DetectTextEncoding(QByteArrayView Bytes, int& BomLength)
{
    if (StartsWith(Bytes, {0xEF, 0xBB, 0xBF})) {
        BomLength = 3;
        return teUtf8;
    }
    // Both UTF-16 marks are two bytes long. Without the reset to 0 below, DecodeText would cut off
    // real text.
    BomLength = 2;
    if (StartsWith(Bytes, {0xFF, 0xFE}))
        return teUtf16LE;
    if (StartsWith(Bytes, {0xFE, 0xFF}))
        return teUtf16BE;
    BomLength = 0;
    return IsValidUtf8(Bytes) ? teUtf8 : teWindows1252;
}

QString DecodeText(QByteArrayView Bytes)
{
    int bomLength = 0;
    const TTextEncoding encoding = DetectTextEncoding(Bytes, bomLength);
    const QByteArrayView body = Bytes.sliced(bomLength);
    switch (encoding) {
    case teUtf8:
        return QString::fromUtf8(body);
    case teUtf16LE:
        return DecodeUtf16(body, false);
    case teUtf16BE:
        return DecodeUtf16(body, true);
    case teWindows1252:
        break;
    }
    return DecodeWindows1252(body);
}

} // namespace kiv
