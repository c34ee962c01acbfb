#pragma once

#include "kiv/platform/db/TextCursor.h"

#include <QString>
#include <string>
#include <vector>

namespace kiv {

/// Reads the records of a JSON array streamed from a device: the array is the
/// document, or the value a JSON pointer (RFC 6901) names in it. Each element must be
/// an object; its members become named scalar values, those of nested objects named
/// with dots ("address.city"). Whatever the file's size, the reader holds one element.
///
/// Bad bytes raise EDatabaseError naming the line and column (from 1, the column in
/// bytes); so do an array inside an element, nesting deeper than MaxDepth and an
/// element over 64 MiB.
class TJsonReader {
public:
    static constexpr int MaxDepth = 64;

    enum TKind : quint8 { jkNull, jkFalse, jkTrue, jkNumber, jkString };

    /// One scalar member of the current element.
    struct TValue {
        std::string Name;  // dotted path of the member
        TKind Kind = jkNull;
        size_t Offset = 0; // jkNumber, jkString: the bytes (UTF-8, escapes resolved)
        size_t Length = 0;
        qint64 Line = 1;
        int Column = 1;
    };

    TJsonReader(QIODevice& Device, QString Source);

    /// Finds the array at Pointer ("" for the document itself, else "/a/0/b") and
    /// stops before its first element.
    void Open(const QString& Pointer);
    /// Goes back before the first element.
    void Rewind();
    /// Reads the next element; false after the last one.
    bool ReadRecord();
    const std::vector<TValue>& Values() const { return FValues; }
    const std::string& Bytes() const { return FBytes; }
    qint64 Line() const { return FRecordLine; }
    [[noreturn]] void Fail(qint64 Line, int Column, const QString& Problem) const
    {
        FCursor.Fail(Line, Column, Problem);
    }

private:
    void SkipBlanks();
    void Expect(char C, const char* What);
    /// Reads a string into FBytes (from its opening quote); answers its length.
    size_t ReadString();
    void ReadNumber();
    void ReadLiteral(const char* Text);
    /// Skips any value; Depth counts the nesting.
    void SkipValue(int Depth);
    /// Reads the members of an object (from its '{') under Prefix.
    void ReadObject(const std::string& Prefix, int Depth);
    void CheckSize() const;
    QString Pointer() const { return FPointer.isEmpty() ? QStringLiteral("the document") : FPointer; }

    TTextCursor FCursor;
    QString FPointer;
    qint64 FStart = 0;
    qint64 FStartLine = 1;
    int FStartColumn = 1;
    bool FFirst = true;
    bool FEnded = false;
    qint64 FRecordLine = 1;
    std::vector<TValue> FValues;
    std::string FBytes;
    std::string FKey;
};

} // namespace kiv
