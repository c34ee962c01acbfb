#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

namespace kiv {

/// The Windows-1252 ("ANSI") form of Text; characters without one become '?'.
QByteArray EncodeWindows1252(const QString& Text);
/// Windows-1252 bytes as text. The five undefined bytes 81 8D 8F 90 9D map to the
/// control characters of the same value, so a round trip keeps every byte.
QString DecodeWindows1252(QByteArrayView Bytes);

/// The encodings of a text stream.
enum TTextEncoding : unsigned char { teUtf8, teUtf16LE, teUtf16BE, teWindows1252 };

/// The encoding of Bytes: a byte-order mark (UTF-8, UTF-16 LE, UTF-16 BE) decides,
/// BomLength then tells its size; without one, UTF-8 when the bytes are valid UTF-8,
/// else Windows-1252.
TTextEncoding DetectTextEncoding(QByteArrayView Bytes, int& BomLength);
/// The text of a stream's bytes in the encoding DetectTextEncoding finds, without the
/// byte-order mark. A lone last byte of UTF-16 text becomes U+FFFD.
QString DecodeText(QByteArrayView Bytes);

} // namespace kiv
