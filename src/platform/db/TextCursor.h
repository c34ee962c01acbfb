#pragma once

#include <QByteArray>
#include <QString>
#include <string>

class QIODevice;

namespace kiv {

/// Reads a device byte by byte through a block buffer, keeping the line and column
/// (both from 1, the column in bytes) for messages: the common ground of the CSV and
/// JSON readers, which must take the memory of a block, not of the file.
class TTextCursor {
public:
    /// Source names the device in messages; the device must stay open.
    TTextCursor(QIODevice& Device, QString Source);

    /// The byte at the read position, or -1 at the end; fills the buffer as needed.
    int Peek()
    {
        if (FNext < FBlock.size())
            return static_cast<unsigned char>(FBlock[FNext]);
        return Fill();
    }
    /// Moves past the byte Peek gave (which must not be the end).
    void Advance()
    {
        if (FBlock[FNext] == '\n') {
            ++FLine;
            FColumn = 1;
        } else {
            ++FColumn;
        }
        ++FNext;
    }
    qint64 Line() const { return FLine; }
    int Column() const { return FColumn; }
    /// The device position of the byte Peek gives.
    qint64 Position() const { return FBlockStart + FNext; }
    /// Continues at device position Position, which is on Line at Column.
    void Seek(qint64 Position, qint64 Line, int Column);

    /// Raises EDatabaseError "Source:line:column: Problem".
    [[noreturn]] void Fail(qint64 Line, int Column, const QString& Problem) const;
    /// As Fail, at the read position.
    [[noreturn]] void Fail(const QString& Problem) const { Fail(FLine, FColumn, Problem); }

private:
    int Fill();

    QIODevice& FDevice;
    QString FSource;
    QByteArray FBlock;
    qsizetype FNext = 0;
    qint64 FBlockStart = 0;
    bool FAtEnd = false;
    qint64 FLine = 1;
    int FColumn = 1;
};

/// Appends the UTF-8 bytes of the code point Code.
void AppendUtf8(char32_t Code, std::string& Out);

} // namespace kiv
