/*
 * Checks conversion between bytes and text: Windows-1252 both ways, and the choice of encoding for
 * bytes of unknown origin. Detection looks for a byte order mark first, then accepts valid UTF-8,
 * and otherwise falls back to Windows-1252.
 */
#include "QStringPrinter.h"
#include "kiv/platform/rtl/Encoding.h"

#include <gtest/gtest.h>

using namespace kiv;

TEST(Windows1252, RoundTripOfEveryByte)
{
    QByteArray all(256, '\0');
    for (int i = 0; i < 256; ++i)
        all[i] = char(i);
    const QString text = DecodeWindows1252(all);
    ASSERT_EQ(text.size(), 256);
    EXPECT_EQ(text[0x80], QChar(0x20AC));
    EXPECT_EQ(text[0x9F], QChar(0x0178));
    // Windows-1252 assigns no character to 0x81; mapping it to U+0081 keeps the round trip
    // lossless.
    EXPECT_EQ(text[0x81], QChar(0x0081));
    EXPECT_EQ(text[0xE4], QChar(0x00E4));
    EXPECT_EQ(EncodeWindows1252(text), all);
    // The emoji takes two UTF-16 units and so becomes two question marks.
    EXPECT_EQ(EncodeWindows1252(QStringLiteral("\u20ac \u0100 \U0001F600")), QByteArray("\x80 ? ??"));
}

TEST(TextDecoding, ByteOrderMarkThenUtf8ThenWindows1252)
{
    // UTF-16 samples carry explicit lengths because they may contain zero bytes. An odd trailing
    // byte decodes to U+FFFD.
    const struct {
        QByteArray Bytes;
        TTextEncoding Encoding;
        int BomLength;
        QString Text;
    } cases[] = {
        {QByteArray("\xEF\xBB\xBF\xC3\xA4"), teUtf8, 3, QStringLiteral("\u00e4")},
        {QByteArray("\xFF\xFE\x61\x00\xAC\x20", 6), teUtf16LE, 2, QStringLiteral("a\u20ac")},
        {QByteArray("\xFE\xFF\x00\x61\x20\xAC", 6), teUtf16BE, 2, QStringLiteral("a\u20ac")},
        {QByteArray("\xFF\xFE\x61", 3), teUtf16LE, 2, QStringLiteral("\ufffd")},
        {QByteArray("\xC3\xA4x"), teUtf8, 0, QStringLiteral("\u00e4x")},
        {QByteArray("\xE4x"), teWindows1252, 0, QStringLiteral("\u00e4x")},
        {QByteArray("ok \x80"), teWindows1252, 0, QStringLiteral("ok \u20ac")},
        {QByteArray("\xC3"), teWindows1252, 0, QStringLiteral("\u00c3")}, // cut-off UTF-8
        {QByteArray("\xEF\xBB"), teWindows1252, 0, QStringLiteral("\u00ef\u00bb")},
        {QByteArray(), teUtf8, 0, QString()},
    };
    for (const auto& c : cases) {
        // Starting at -1 proves that a length of 0 was really written.
        int bomLength = -1;
        EXPECT_EQ(DetectTextEncoding(c.Bytes, bomLength), c.Encoding) << c.Bytes.toHex().constData();
        EXPECT_EQ(bomLength, c.BomLength) << c.Bytes.toHex().constData();
        EXPECT_EQ(DecodeText(c.Bytes), c.Text) << c.Bytes.toHex().constData();
    }
}
