/*
 * Parses JSON by recursive descent, one character at a time from a forward-moving cursor. Open
 * walks to the wanted array and notes the place after its '[', which is where Rewind returns;
 * ReadRecord then reads one element per call. Strings and numbers are appended to the shared
 * buffer FBytes, and text that is not wanted, such as keys and skipped values, is removed by
 * cutting the buffer back to an earlier size. The offsets in FValues point into that buffer, so
 * they hold until the next ReadRecord or Open.
 */
#include "kiv/platform/db/JsonReader.h"

#include <QStringDecoder>
#include <QStringList>

namespace kiv {

namespace {

/// A longer element is refused before it fills memory.
constexpr size_t MaxRecordBytes = size_t(64) << 20;

// Takes an int because the cursor answers a negative number at the end of the file, which is no
// digit here.
bool IsDigit(int C)
{
    return C >= '0' && C <= '9';
}

// Answers -1 for anything but a hexadecimal digit, the end of the file included.
int HexValue(int C)
{
    if (C >= '0' && C <= '9')
        return C - '0';
    if (C >= 'a' && C <= 'f')
        return C - 'a' + 10;
    if (C >= 'A' && C <= 'F')
        return C - 'A' + 10;
    return -1;
}

} // namespace

TJsonReader::TJsonReader(QIODevice& Device, QString Source) : FCursor(Device, std::move(Source)) {}

void TJsonReader::SkipBlanks()
{
    for (int c = FCursor.Peek(); c == ' ' || c == '\t' || c == '\n' || c == '\r'; c = FCursor.Peek())
        FCursor.Advance();
}

void TJsonReader::Expect(char C, const char* What)
{
    // Blanks before the expected character are allowed. What is the wording used for it in the
    // message.
    SkipBlanks();
    if (FCursor.Peek() != C)
        FCursor.Fail(FCursor.Peek() < 0 ? QStringLiteral("the file ends where %1 belongs").arg(QLatin1String(What))
                                        : QStringLiteral("%1 expected").arg(QLatin1String(What)));
    FCursor.Advance();
}

void TJsonReader::CheckSize() const
{
    // Measures the bytes gathered in FBytes; exactly 64 MiB still passes. It is called as bytes
    // are added, so a huge string or number stops early rather than after it was read.
    if (FBytes.size() > MaxRecordBytes)
        FCursor.Fail(FRecordLine, 1, QStringLiteral("the element starting on this line runs over 64 MiB"));
}

size_t TJsonReader::ReadString()
{
    const qint64 line = FCursor.Line();
    const int column = FCursor.Column();
    Expect('"', "a string");
    // The string goes behind whatever FBytes already holds, so the caller finds it in the last
    // length bytes of the buffer.
    const size_t start = FBytes.size();
    for (;;) {
        const int atColumn = FCursor.Column();
        const int c = FCursor.Peek();
        // The end of the file is negative and would also pass the control character test below, so
        // it is tested first.
        if (c < 0)
            FCursor.Fail(line, column, QStringLiteral("the string opened here is never closed"));
        if (c < 0x20)
            FCursor.Fail(QStringLiteral("a control character inside a string (write it as an escape)"));
        FCursor.Advance();
        if (c == '"')
            break;
        // Bytes of a multi-byte UTF-8 character are copied one by one; whether they form valid
        // text is checked once the string is complete.
        if (c != '\\') {
            FBytes.push_back(char(c));
            CheckSize();
            continue;
        }
        // If the file ends after the backslash, e is negative and falls into the default case.
        const int e = FCursor.Peek();
        if (e >= 0)
            FCursor.Advance();
        switch (e) {
        case '"': FBytes.push_back('"'); break;
        case '\\': FBytes.push_back('\\'); break;
        case '/': FBytes.push_back('/'); break;
        case 'b': FBytes.push_back('\b'); break;
        case 'f': FBytes.push_back('\f'); break;
        case 'n': FBytes.push_back('\n'); break;
        case 'r': FBytes.push_back('\r'); break;
        case 't': FBytes.push_back('\t'); break;
        case 'u': {
            auto hex4 = [&] {
                char32_t value = 0;
                for (int i = 0; i < 4; ++i) {
                    const int digit = HexValue(FCursor.Peek());
                    if (digit < 0)
                        FCursor.Fail(QStringLiteral("\\u must be followed by four hexadecimal digits"));
                    FCursor.Advance();
                    // Each digit shifts the value by four bits: "00e9" gives 0xE9, which
                    // AppendUtf8 receives as one code point.
                    value = value * 16 + char32_t(digit);
                }
                return value;
            };
            char32_t code = hex4();
            if (code >= 0xD800 && code < 0xDC00) {
                if (FCursor.Peek() != '\\')
                    FCursor.Fail(QStringLiteral("a high surrogate without its low surrogate"));
                FCursor.Advance();
                if (FCursor.Peek() != 'u')
                    FCursor.Fail(QStringLiteral("a high surrogate without its low surrogate"));
                FCursor.Advance();
                const char32_t low = hex4();
                if (low < 0xDC00 || low >= 0xE000)
                    FCursor.Fail(QStringLiteral("a high surrogate without its low surrogate"));
                code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code < 0xE000) {
                FCursor.Fail(QStringLiteral("a low surrogate without its high surrogate"));
            }
            AppendUtf8(code, FBytes);
            break;
        }
        default:
            FCursor.Fail(FCursor.Line(), atColumn, QStringLiteral("an unknown escape in a string"));
        }
        CheckSize();
    }
    const size_t length = FBytes.size() - start;
    // The conversion to QString makes the decoder run; its result is dropped and just the error
    // state counts. Stateless makes a character cut off at the end of the string an error instead
    // of something to continue later.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    (void)QString(decoder(QByteArrayView(FBytes.data() + start, qsizetype(length))));
    if (decoder.hasError())
        FCursor.Fail(line, column, QStringLiteral("the string is not valid UTF-8"));
    return length;
}

void TJsonReader::ReadNumber()
{
    // At least one digit is required, so "-", "1." and "1e" are refused.
    const auto digits = [&] {
        if (!IsDigit(FCursor.Peek()))
            FCursor.Fail(QStringLiteral("a digit expected in the number"));
        while (IsDigit(FCursor.Peek())) {
            FBytes.push_back(char(FCursor.Peek()));
            FCursor.Advance();
            CheckSize();
        }
    };
    if (FCursor.Peek() == '-') {
        FBytes.push_back('-');
        FCursor.Advance();
    }
    // After a leading 0 no further digit may follow: "0", "-0" and "0.5" pass, "01" does not.
    if (FCursor.Peek() == '0') {
        FBytes.push_back('0');
        FCursor.Advance();
        if (IsDigit(FCursor.Peek()))
            FCursor.Fail(QStringLiteral("a number must not start with 0"));
    } else {
        digits();
    }
    if (FCursor.Peek() == '.') {
        FBytes.push_back('.');
        FCursor.Advance();
        digits();
    }
    if (FCursor.Peek() == 'e' || FCursor.Peek() == 'E') {
        // An upper-case E is stored in lower case, so "1E+5" becomes "1e+5".
        FBytes.push_back('e');
        FCursor.Advance();
        if (FCursor.Peek() == '+' || FCursor.Peek() == '-') {
            FBytes.push_back(char(FCursor.Peek()));
            FCursor.Advance();
        }
        digits();
    }
}

void TJsonReader::ReadLiteral(const char* Text)
{
    // Adds nothing to FBytes; the kind of the value tells the whole story. Text directly behind
    // the word, as in "truex", is refused by the caller, which looks for a comma or a closing
    // bracket next.
    for (const char* p = Text; *p; ++p) {
        if (FCursor.Peek() != static_cast<unsigned char>(*p))
            FCursor.Fail(QStringLiteral("'%1' expected").arg(QLatin1String(Text)));
        FCursor.Advance();
    }
}

void TJsonReader::SkipValue(int Depth)
{
    // The method calls itself for each level, so this limit also bounds the use of the stack.
    if (Depth > MaxDepth)
        FCursor.Fail(QStringLiteral("nested deeper than %1 levels").arg(MaxDepth));
    SkipBlanks();
    // FBytes is back at this size whenever the method returns, so skipped values leave no trace.
    // They are still parsed and checked like the ones that are read.
    const size_t mark = FBytes.size();
    const int c = FCursor.Peek();
    if (c == '{' || c == '[') {
        const char close = c == '{' ? '}' : ']';
        FCursor.Advance();
        SkipBlanks();
        if (FCursor.Peek() == close) {
            FCursor.Advance();
            return;
        }
        for (;;) {
            if (c == '{') {
                ReadString();
                // Cuts the key off at once; otherwise the keys of a large skipped object would add
                // up towards the size limit.
                FBytes.resize(mark);
                Expect(':', "':'");
            }
            SkipValue(Depth + 1);
            SkipBlanks();
            if (FCursor.Peek() == close) {
                FCursor.Advance();
                return;
            }
            // The loop demands a value or key after the comma, so a trailing comma as in [1,] is
            // an error.
            Expect(',', close == '}' ? "',' or '}'" : "',' or ']'");
        }
    }
    if (c == '"')
        ReadString();
    else if (c == '-' || IsDigit(c))
        ReadNumber();
    else if (c == 't')
        ReadLiteral("true");
    else if (c == 'f')
        ReadLiteral("false");
    else if (c == 'n')
        ReadLiteral("null");
    else
        FCursor.Fail(c < 0 ? QStringLiteral("the file ends where a value belongs") : QStringLiteral("a value expected"));
    FBytes.resize(mark);
}

void TJsonReader::Open(const QString& Pointer)
{
    FPointer = Pointer;
    if (!Pointer.isEmpty() && !Pointer.startsWith(QLatin1Char('/')))
        FCursor.Fail(1, 1, QStringLiteral("the JSON pointer '%1' must start with '/'").arg(Pointer));
    // "/data/items" gives the tokens "data" and "items". A lone "/" gives one empty token, which
    // names a member whose key is empty.
    QStringList tokens = Pointer.isEmpty() ? QStringList() : Pointer.mid(1).split(QLatin1Char('/'));
    // "~1" must be replaced before "~0". The token "~01" then becomes "~1" as intended; the other
    // way round it would end as "/".
    for (QString& token : tokens)
        token.replace(QLatin1String("~1"), QLatin1String("/")).replace(QLatin1String("~0"), QLatin1String("~"));
    int depth = 0;
    // Each round moves the cursor to the start of the value the token names. The walk goes forward
    // through the stream, skipping what lies before that value and never looking at what follows.
    for (const QString& token : tokens) {
        SkipBlanks();
        const int c = FCursor.Peek();
        bool found = false;
        if (c == '{') {
            FCursor.Advance();
            SkipBlanks();
            if (FCursor.Peek() != '}')
                for (;;) {
                    // Emptying the buffer puts the key at its start, which the comparison below
                    // relies on.
                    FBytes.clear();
                    const size_t length = ReadString();
                    Expect(':', "':'");
                    // Keys are compared exactly, case included, and the first of several equal
                    // keys wins.
                    if (QString::fromUtf8(FBytes.data(), qsizetype(length)) == token) {
                        found = true;
                        break;
                    }
                    SkipValue(depth + 1);
                    SkipBlanks();
                    if (FCursor.Peek() == '}')
                        break;
                    Expect(',', "',' or '}'");
                }
        } else if (c == '[') {
            bool isIndex = false;
            const int index = token.toInt(&isIndex);
            FCursor.Advance();
            SkipBlanks();
            if (isIndex && index >= 0 && FCursor.Peek() != ']')
                for (int i = 0;; ++i) {
                    // Tested before skipping: for index 2 the elements 0 and 1 are skipped with
                    // their commas, and the cursor stops before the third.
                    if (i == index) {
                        found = true;
                        break;
                    }
                    SkipValue(depth + 1);
                    SkipBlanks();
                    if (FCursor.Peek() == ']')
                        break;
                    Expect(',', "',' or ']'");
                }
        }
        // Reached with found still false for a missing key, an index that is no number or past the
        // end, and a scalar where the path should go deeper.
        if (!found)
            FCursor.Fail(QStringLiteral("the JSON pointer '%1' names nothing here (no '%2')").arg(Pointer, token));
        if (++depth > MaxDepth)
            FCursor.Fail(QStringLiteral("nested deeper than %1 levels").arg(MaxDepth));
    }
    SkipBlanks();
    if (FCursor.Peek() != '[')
        FCursor.Fail(QStringLiteral("%1 must be an array of objects").arg(this->Pointer()));
    FCursor.Advance();
    // Line and column are kept along with the position so that messages still point to the right
    // place after a Rewind.
    FStart = FCursor.Position();
    FStartLine = FCursor.Line();
    FStartColumn = FCursor.Column();
    FFirst = true;
    FEnded = false;
}

void TJsonReader::Rewind()
{
    // Needs an earlier Open, which sets the three values used here.
    FCursor.Seek(FStart, FStartLine, FStartColumn);
    FFirst = true;
    FEnded = false;
}

bool TJsonReader::ReadRecord()
{
    FValues.clear();
    FBytes.clear();
    // Once the closing bracket was read, further calls keep answering false until Rewind or Open.
    if (FEnded)
        return false;
    SkipBlanks();
    // Reading stops at the bracket. With a pointer, the rest of the enclosing document may follow
    // it.
    if (FCursor.Peek() == ']') {
        FCursor.Advance();
        FEnded = true;
        return false;
    }
    // The comma is read before an element rather than after it, so FFirst must tell the first one
    // apart. After a trailing comma the '{' test below meets the bracket and fails.
    if (!FFirst)
        Expect(',', "',' or ']'");
    FFirst = false;
    SkipBlanks();
    FRecordLine = FCursor.Line();
    if (FCursor.Peek() != '{')
        FCursor.Fail(FCursor.Peek() < 0 ? QStringLiteral("the file ends inside the array")
                                        : QStringLiteral("an element of %1 is not an object").arg(Pointer()));
    ReadObject(std::string(), 1);
    return true;
}

void TJsonReader::ReadObject(const std::string& Prefix, int Depth)
{
    if (Depth > MaxDepth)
        FCursor.Fail(QStringLiteral("nested deeper than %1 levels").arg(MaxDepth));
    Expect('{', "'{'");
    SkipBlanks();
    if (FCursor.Peek() == '}') {
        FCursor.Advance();
        return;
    }
    for (;;) {
        SkipBlanks();
        const size_t mark = FBytes.size();
        const size_t length = ReadString();
        // Nested members carry the path so far: for {"address":{"city":"Bern"}} the inner call
        // gets the prefix "address" and builds "address.city".
        std::string name = Prefix.empty() ? std::string() : Prefix + '.';
        name.append(FBytes, mark, length);
        // Keys do not stay in the buffer. After {"a":"xy","b":12} it holds "xy12", with a at
        // offset 0 and b at offset 2, both of length 2.
        FBytes.resize(mark);
        Expect(':', "':'");
        SkipBlanks();
        TValue value;
        // The place of the value itself is kept, so that a conversion which fails later can still
        // be reported there.
        value.Line = FCursor.Line();
        value.Column = FCursor.Column();
        const int c = FCursor.Peek();
        if (c == '{') {
            // A nested object adds no value of its own, just its scalar members; an empty one adds
            // nothing.
            ReadObject(name, Depth + 1);
        } else if (c == '[') {
            FCursor.Fail(QStringLiteral("the member '%1' holds an array, which is no field value")
                             .arg(QString::fromStdString(name)));
        } else {
            value.Name = std::move(name);
            value.Offset = FBytes.size();
            if (c == '"') {
                value.Kind = jkString;
                ReadString();
            } else if (c == '-' || IsDigit(c)) {
                value.Kind = jkNumber;
                ReadNumber();
            } else if (c == 't') {
                value.Kind = jkTrue;
                ReadLiteral("true");
            } else if (c == 'f') {
                value.Kind = jkFalse;
                ReadLiteral("false");
            } else if (c == 'n') {
                value.Kind = jkNull;
                ReadLiteral("null");
            } else {
                FCursor.Fail(c < 0 ? QStringLiteral("the file ends where a value belongs")
                                   : QStringLiteral("a value expected"));
            }
            // Zero for true, false and null, whose literals put no bytes in the buffer.
            value.Length = FBytes.size() - value.Offset;
            FValues.push_back(std::move(value));
        }
        SkipBlanks();
        if (FCursor.Peek() == '}') {
            FCursor.Advance();
            return;
        }
        Expect(',', "',' or '}'");
    }
}

} // namespace kiv
