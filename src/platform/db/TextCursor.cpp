/*
 * Turns a device into a stream of single bytes for parsers. Peek, in the header, hands out bytes
 * of the current block and calls Fill when the block is used up; Advance then moves the read
 * position, line and column. Fill and Seek keep FBlockStart and FNext in step, as Position is
 * their sum.
 */
#include "kiv/platform/db/TextCursor.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QIODevice>

namespace kiv {

namespace {

constexpr qint64 BlockSize = 1 << 16;

} // namespace

TTextCursor::TTextCursor(QIODevice& Device, QString Source) : FDevice(Device), FSource(std::move(Source)) {}

void TTextCursor::Fail(qint64 Line, int Column, const QString& Problem) const
{
    throw EDatabaseError(QStringLiteral("%1:%2:%3: %4")
                             .arg(FSource, QString::number(Line), QString::number(Column), Problem));
}

int TTextCursor::Fill()
{
    if (FAtEnd)
        return -1;
    // Adding the used block's size before replacing it keeps Position unchanged over a refill:
    // after a first block of 65536 bytes it is 65536 + 0.
    FBlockStart += FBlock.size();
    FBlock = FDevice.read(BlockSize);
    FNext = 0;
    if (FBlock.isEmpty()) {
        if (!FDevice.atEnd())
            Fail(QStringLiteral("reading failed: %1").arg(FDevice.errorString()));
        FAtEnd = true;
        return -1;
    }
    // Unsigned, so that byte 0xFF gives 255 and not the -1 of the end.
    return static_cast<unsigned char>(FBlock[0]);
}

void TTextCursor::Seek(qint64 Position, qint64 Line, int Column)
{
    if (!FDevice.seek(Position))
        Fail(Line, Column, QStringLiteral("cannot go back in the file: %1").arg(FDevice.errorString()));
    FBlock.clear();
    FNext = 0;
    FBlockStart = Position;
    // Without this, Fill would keep answering -1 after a jump back from the end.
    FAtEnd = false;
    FLine = Line;
    FColumn = Column;
}

// The lead byte tells the length and each further byte carries six bits: U+20AC gives E2 82 AC.
void AppendUtf8(char32_t Code, std::string& Out)
{
    if (Code < 0x80) {
        Out.push_back(char(Code));
    } else if (Code < 0x800) {
        Out.push_back(char(0xC0 | (Code >> 6)));
        Out.push_back(char(0x80 | (Code & 0x3F)));
    } else if (Code < 0x10000) {
        Out.push_back(char(0xE0 | (Code >> 12)));
        Out.push_back(char(0x80 | ((Code >> 6) & 0x3F)));
        Out.push_back(char(0x80 | (Code & 0x3F)));
    } else {
        Out.push_back(char(0xF0 | (Code >> 18)));
        Out.push_back(char(0x80 | ((Code >> 12) & 0x3F)));
        Out.push_back(char(0x80 | ((Code >> 6) & 0x3F)));
        Out.push_back(char(0x80 | (Code & 0x3F)));
    }
}

} // namespace kiv
