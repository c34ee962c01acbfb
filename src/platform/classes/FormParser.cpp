/*
 * Turns form text into a TFormObject tree with a hand-written lexer and a recursive-descent parser
 * that share one object. FToken holds the token looked at but not yet consumed, while FPos, FLine
 * and FColumn stand just past it in the text. A parse method starts with the first token of its
 * construct in FToken and leaves the token after the construct there, so one token of lookahead is
 * enough. Nothing is repaired: the first error throws through Fail, and the partly built tree is
 * dropped.
 */
#include "kiv/platform/classes/FormParser.h"

#include "kiv/platform/classes/Component.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <limits>

namespace kiv {

namespace {

// Deeper nesting than this is no real form file; it would only risk the stack.
constexpr int MaxDepth = 200;

bool IsDigit(QChar C)
{
    return C >= QLatin1Char('0') && C <= QLatin1Char('9');
}
// Returns 0 to 15, or -1 for anything else, including the null character that Peek gives at the
// end of the text; the digit loops stop on that -1.
int HexValue(QChar C)
{
    if (IsDigit(C))
        return C.unicode() - '0';
    if (C >= QLatin1Char('a') && C <= QLatin1Char('f'))
        return C.unicode() - 'a' + 10;
    if (C >= QLatin1Char('A') && C <= QLatin1Char('F'))
        return C.unicode() - 'A' + 10;
    return -1;
}

enum TTokenKind { tkEnd, tkIdent, tkInteger, tkFloat, tkString, tkSymbol };

// Kind decides which value field is filled; the others stay at their defaults. Position is where
// the token starts, not where the lexer stands after it.
struct TToken {
    TTokenKind Kind = tkEnd;
    TFormPosition Position;
    QString Text; // identifier, string value, or the symbol
    std::uint64_t Integer = 0; // without its sign, so that the most negative value fits
    double Float = 0;
};

class TParser {
public:
    // Loads the first token at once, since the parse methods expect FToken to be filled when they
    // are called.
    TParser(const QString& Text, const QString& FileName) : FText(Text), FFileName(FileName) { Next(); }

    TFormObject ParseRoot()
    {
        TFormObject Root = ParseObject(0);
        if (FToken.Kind != tkEnd)
            Fail(FToken.Position, QStringLiteral("Unexpected text after the end of the form"));
        return Root;
    }

private:
    // ---- lexer ----------------------------------------------------------------

    QChar Peek(int Ahead = 0) const
    {
        // Looking past the end gives a null character instead of failing, so the lexer can peek
        // one or two characters ahead without checking the size.
        const qsizetype I = FPos + Ahead;
        return I < FText.size() ? FText[I] : QChar();
    }
    bool AtEnd() const { return FPos >= FText.size(); }
    void Advance()
    {
        // The caller must make sure that a character is left. Only '\n' starts a new line; the
        // '\r' of a "\r\n" pair just takes up a column.
        if (FText[FPos] == QLatin1Char('\n')) {
            ++FLine;
            FColumn = 1;
        } else {
            ++FColumn;
        }
        ++FPos;
    }
    TFormPosition Here() const { return TFormPosition{FLine, FColumn}; }

    [[noreturn]] void Fail(const TFormPosition& Where, const QString& Message) const
    {
        throw EReadError(QStringLiteral("%1:%2:%3: %4").arg(FFileName, QString::number(Where.Line), QString::number(Where.Column), Message));
    }

    void SkipSpace()
    {
        // Line breaks and control characters count as space. AtEnd must be tested too: the null
        // character Peek returns there is also <= ' ', and the loop would run past the text.
        while (!AtEnd() && Peek().unicode() <= ' ')
            Advance();
    }

    void Next()
    {
        SkipSpace();
        // Clearing the token keeps old values out of the new one and makes tkEnd the result when
        // no text is left, however often Next is called.
        FToken = TToken();
        FToken.Position = Here();
        if (AtEnd())
            return;
        const QChar C = Peek();
        if (IsIdentStart(C))
            LexIdent();
        else if (IsDigit(C))
            LexNumber();
        else if (C == QLatin1Char('$'))
            LexHex();
        else if (C == QLatin1Char('\'') || C == QLatin1Char('#'))
            LexString();
        else if (QStringLiteral("=:[](){}<>,+-.").contains(C)) {
            FToken.Kind = tkSymbol;
            FToken.Text = C;
            Advance();
        } else {
            Fail(FToken.Position, QStringLiteral("Unexpected character '%1'").arg(C));
        }
    }

    void LexIdent()
    {
        const qsizetype Start = FPos;
        while (!AtEnd() && IsIdentChar(Peek()))
            Advance();
        FToken.Kind = tkIdent;
        FToken.Text = FText.mid(Start, FPos - Start);
    }

    void LexHex()
    {
        Advance(); // $
        std::uint64_t Value = 0;
        int Digits = 0;
        while (!AtEnd() && HexValue(Peek()) >= 0) {
            // Sixteen digits fill the 64 bits exactly, so Value cannot overflow; leading zeros
            // count too. $1F gives 1, then 1 * 16 + 15 = 31.
            if (++Digits > 16)
                Fail(FToken.Position, QStringLiteral("Hexadecimal number too large"));
            Value = Value * 16 + std::uint64_t(HexValue(Peek()));
            Advance();
        }
        if (Digits == 0)
            Fail(FToken.Position, QStringLiteral("Expected hexadecimal digits after '$'"));
        FToken.Kind = tkInteger;
        FToken.Integer = Value;
    }

    void LexNumber()
    {
        const qsizetype Start = FPos;
        bool IsFloat = false;
        while (IsDigit(Peek()))
            Advance();
        // The point belongs to the number only when a digit follows: "1.5" is a float, while "1."
        // gives the integer 1 and leaves the point as a symbol.
        if (Peek() == QLatin1Char('.') && IsDigit(Peek(1))) {
            IsFloat = true;
            Advance();
            while (IsDigit(Peek()))
                Advance();
        }
        // An exponent needs a digit right after the letter or after one sign, and it makes a float
        // even without a point, as in 2E3.
        if ((Peek() == QLatin1Char('e') || Peek() == QLatin1Char('E'))
            && (IsDigit(Peek(1)) || ((Peek(1) == QLatin1Char('+') || Peek(1) == QLatin1Char('-')) && IsDigit(Peek(2))))) {
            IsFloat = true;
            Advance();
            if (!IsDigit(Peek()))
                Advance();
            while (IsDigit(Peek()))
                Advance();
        }
        const QString Digits = FText.mid(Start, FPos - Start);
        bool Ok = false;
        if (IsFloat) {
            FToken.Kind = tkFloat;
            FToken.Float = Digits.toDouble(&Ok);
            // The host library marks single, currency and date values with a letter.
            if (Peek() == QLatin1Char('s') || Peek() == QLatin1Char('c') || Peek() == QLatin1Char('d'))
                if (!IsIdentChar(Peek(1)))
                    Advance();
        } else {
            FToken.Kind = tkInteger;
            FToken.Integer = Digits.toULongLong(&Ok);
        }
        // Ok is false for an integer above 18446744073709551615 or a float beyond the range of
        // double. The narrower signed range is checked later, in SignedInteger.
        if (!Ok)
            Fail(FToken.Position, QStringLiteral("Number %1 is out of range").arg(Digits));
        if (IsIdentStart(Peek()))
            Fail(Here(), QStringLiteral("Unexpected character '%1' in a number").arg(Peek()));
    }

    // Joins quoted pieces and # codes that touch each other into one token: 'It''s'#13 gives It's
    // and a carriage return. A blank ends the token; continuation with '+' is left to ParseValue.
    void LexString()
    {
        QString Value;
        for (;;) {
            if (Peek() == QLatin1Char('\'')) {
                const TFormPosition Open = Here();
                Advance();
                for (;;) {
                    if (AtEnd() || Peek() == QLatin1Char('\n') || Peek() == QLatin1Char('\r'))
                        Fail(Open, QStringLiteral("Unterminated string"));
                    // A doubled quote stands for one: the first is skipped here and the second is
                    // appended below. Any other character after a quote ends the piece.
                    if (Peek() == QLatin1Char('\'')) {
                        Advance();
                        if (Peek() != QLatin1Char('\''))
                            break;
                    }
                    Value.append(Peek());
                    Advance();
                }
            } else if (Peek() == QLatin1Char('#')) {
                const TFormPosition Hash = Here();
                Advance();
                std::uint32_t Code = 0;
                int Digits = 0;
                const bool Hex = Peek() == QLatin1Char('$');
                if (Hex)
                    Advance();
                while (!AtEnd() && (Hex ? HexValue(Peek()) >= 0 : IsDigit(Peek()))) {
                    Code = Code * (Hex ? 16 : 10) + std::uint32_t(Hex ? HexValue(Peek()) : Peek().unicode() - '0');
                    // Tested after each digit, so Code never exceeds 0xFFFFF and cannot wrap in 32
                    // bits.
                    if (Code > 0xFFFF)
                        Fail(Hash, QStringLiteral("Character code too large"));
                    ++Digits;
                    Advance();
                }
                if (Digits == 0)
                    Fail(Hash, QStringLiteral("Expected a character code after '#'"));
                Value.append(QChar(char16_t(Code)));
            } else {
                break;
            }
        }
        FToken.Kind = tkString;
        FToken.Text = Value;
    }

    // ---- parser ---------------------------------------------------------------

    bool IsSymbol(char C) const { return FToken.Kind == tkSymbol && FToken.Text == QLatin1Char(C); }
    // The lexer reserves no words: a keyword is an identifier token that matters only where a
    // parse method asks for it, so a quoted 'end' is never taken for one.
    bool IsKeyword(const char* Word) const
    {
        return FToken.Kind == tkIdent && FToken.Text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
    }
    QString Describe() const
    {
        switch (FToken.Kind) {
        case tkEnd: return QStringLiteral("the end of the file");
        case tkIdent: return QStringLiteral("'%1'").arg(FToken.Text);
        case tkString: return QStringLiteral("a string");
        case tkSymbol: return QStringLiteral("'%1'").arg(FToken.Text);
        default: return QStringLiteral("a number");
        }
    }
    [[noreturn]] void Expected(const QString& What) const
    {
        Fail(FToken.Position, QStringLiteral("Expected %1 but found %2").arg(What, Describe()));
    }
    void ExpectSymbol(char C)
    {
        if (!IsSymbol(C))
            Expected(QStringLiteral("'%1'").arg(QLatin1Char(C)));
        Next();
    }
    QString ExpectIdent(const char* What)
    {
        if (FToken.Kind != tkIdent)
            Expected(QLatin1String(What));
        QString Ident = FToken.Text;
        Next();
        return Ident;
    }
    // Called first in ParseObject and ParseValue, through which all recursion passes. Depth 200 is
    // accepted, 201 throws.
    void Enter(int Depth) const
    {
        if (Depth > MaxDepth)
            Fail(FToken.Position, QStringLiteral("Nested too deeply"));
    }
    bool AtObjectStart() const { return IsKeyword("object") || IsKeyword("inherited") || IsKeyword("inline"); }

    TFormObject ParseObject(int Depth)
    {
        Enter(Depth);
        TFormObject Object;
        Object.Position = FToken.Position;
        if (IsKeyword("object"))
            Object.Kind = foObject;
        else if (IsKeyword("inherited"))
            Object.Kind = foInherited;
        else if (IsKeyword("inline"))
            Object.Kind = foInline;
        else
            Expected(QStringLiteral("'object'"));
        Next();
        QString First = ExpectIdent("a component name");
        // The first identifier is a name only if ':' follows: "object Button1: TButton" gives
        // both, while "object TButton" gives the class and leaves Name empty.
        if (IsSymbol(':')) {
            Next();
            Object.Name = First;
            Object.ClassName = ExpectIdent("a class name");
        } else {
            Object.ClassName = First;
        }
        if (IsSymbol('[')) {
            Next();
            // The upper limit makes the cast to int exact. A negative index fails as well, because
            // its '-' is a symbol token, so -1 stays free to mean "no index".
            if (FToken.Kind != tkInteger || FToken.Integer > std::uint64_t(std::numeric_limits<int>::max()))
                Expected(QStringLiteral("an index"));
            Object.Index = int(FToken.Integer);
            Next();
            ExpectSymbol(']');
        }
        // Each pass consumes tokens or throws, so a missing 'end' is reported once tkEnd is
        // reached. Properties and children go to separate lists: the order within each is kept,
        // but not how they were mixed.
        while (!IsKeyword("end")) {
            if (AtObjectStart())
                Object.Children.push_back(ParseObject(Depth + 1));
            else if (FToken.Kind == tkIdent)
                Object.Properties.push_back(ParseProperty(Depth));
            else
                Expected(QStringLiteral("a property, an object or 'end'"));
        }
        Next();
        return Object;
    }

    QString ParseDottedName(const char* What)
    {
        QString Name = ExpectIdent(What);
        while (IsSymbol('.')) {
            Next();
            Name += QLatin1Char('.') + ExpectIdent("a name after '.'");
        }
        return Name;
    }

    TFormProperty ParseProperty(int Depth)
    {
        TFormProperty Property;
        Property.Position = FToken.Position;
        Property.Name = ParseDottedName("a property name");
        ExpectSymbol('=');
        Property.Value = ParseValue(Depth + 1);
        return Property;
    }

    // Depth counts lists and collections together with objects. The value of a root property is at
    // 1, a list item inside it at 2, and the value of a collection item's property at 3, because
    // ParseCollection and ParseProperty each add one.
    TFormValue ParseValue(int Depth)
    {
        Enter(Depth);
        TFormValue Value;
        Value.Position = FToken.Position;
        if (IsSymbol('-') || IsSymbol('+')) {
            const bool Negative = IsSymbol('-');
            Next();
            if (FToken.Kind == tkInteger) {
                Value.Kind = fvInteger;
                Value.Integer = SignedInteger(Negative);
            } else if (FToken.Kind == tkFloat) {
                Value.Kind = fvFloat;
                Value.Float = Negative ? -FToken.Float : FToken.Float;
            } else {
                Expected(QStringLiteral("a number"));
            }
            Next();
            return Value;
        }
        switch (FToken.Kind) {
        case tkInteger:
            Value.Kind = fvInteger;
            Value.Integer = SignedInteger(false);
            Next();
            return Value;
        case tkFloat:
            Value.Kind = fvFloat;
            Value.Float = FToken.Float;
            Next();
            return Value;
        case tkString:
            Value.Kind = fvString;
            Value.Text = FToken.Text;
            Next();
            // Strings separated by blanks or line breaks are joined only by '+'. In a list, ('a' +
            // 'b') is therefore one item and ('a' 'b') two.
            while (IsSymbol('+')) {
                Next();
                if (FToken.Kind != tkString)
                    Expected(QStringLiteral("a string after '+'"));
                Value.Text += FToken.Text;
                Next();
            }
            return Value;
        case tkIdent:
            Value.Kind = fvIdent;
            Value.Text = ParseDottedName("an identifier");
            return Value;
        case tkSymbol:
            break;
        case tkEnd:
            Expected(QStringLiteral("a value"));
        }
        if (IsSymbol('['))
            return ParseSet(Value);
        if (IsSymbol('('))
            return ParseList(Value, Depth);
        if (IsSymbol('{'))
            return ParseBinary(Value);
        if (IsSymbol('<'))
            return ParseCollection(Value, Depth);
        Expected(QStringLiteral("a value"));
    }

    std::int64_t SignedInteger(bool Negative) const
    {
        constexpr std::uint64_t Max = std::uint64_t(std::numeric_limits<std::int64_t>::max());
        // A negative number may be one larger in magnitude: 9223372036854775808 passes with '-'
        // and fails without. Hex numbers get the same test, so $FFFFFFFFFFFFFFFF is out of range
        // and not -1.
        if (FToken.Integer > Max + (Negative ? 1 : 0))
            Fail(FToken.Position, QStringLiteral("Number is out of range"));
        // Subtracting in unsigned arithmetic avoids signed overflow: 0 - 5 wraps to 2^64 - 5,
        // which converts to -5, and the most negative value needs no special case.
        return Negative ? std::int64_t(0 - FToken.Integer) : std::int64_t(FToken.Integer);
    }

    TFormValue ParseSet(TFormValue Value)
    {
        Value.Kind = fvSet;
        Next();
        // [] is an empty set, but an identifier must follow each comma, so [fsBold,] is an error.
        if (!IsSymbol(']')) {
            Value.Idents.append(ExpectIdent("an identifier"));
            while (IsSymbol(',')) {
                Next();
                Value.Idents.append(ExpectIdent("an identifier"));
            }
        }
        ExpectSymbol(']');
        return Value;
    }

    TFormValue ParseList(TFormValue Value, int Depth)
    {
        Value.Kind = fvList;
        Next();
        // Items have no separators, so (1 -2) holds two values. At the end of the text ParseValue
        // throws, which stops the loop.
        while (!IsSymbol(')'))
            Value.Items.push_back(ParseValue(Depth + 1));
        Next();
        return Value;
    }

    TFormValue ParseBinary(TFormValue Value)
    {
        // The braces hold raw hex digits, read straight from the text.
        Value.Kind = fvBinary;
        // FToken is still the '{' and FPos is just past it. Next must not run before the closing
        // brace, since the lexer would take 0A for a malformed number. High holds the first digit
        // of a pair, or -1 between pairs; it outlives SkipSpace, so a line break may split a pair.
        // For 0A the byte is 0 * 16 + 10 = 10.
        int High = -1;
        for (;;) {
            SkipSpace();
            if (AtEnd())
                Fail(Value.Position, QStringLiteral("Unterminated binary data"));
            const QChar C = Peek();
            if (C == QLatin1Char('}'))
                break;
            const int Digit = HexValue(C);
            if (Digit < 0)
                Fail(Here(), QStringLiteral("Unexpected character '%1' in binary data").arg(C));
            if (High < 0) {
                High = Digit;
            } else {
                Value.Bytes.append(char(High * 16 + Digit));
                High = -1;
            }
            Advance();
        }
        if (High >= 0)
            Fail(Here(), QStringLiteral("Binary data has an odd number of hex digits"));
        // The '}' was never made a token, so it is skipped by hand before Next loads what follows
        // the block.
        Advance(); // }
        Next();
        return Value;
    }

    TFormValue ParseCollection(TFormValue Value, int Depth)
    {
        Value.Kind = fvCollection;
        Next();
        while (!IsSymbol('>')) {
            if (!IsKeyword("item"))
                Expected(QStringLiteral("'item' or '>'"));
            TFormCollectionItem Item;
            Item.Position = FToken.Position;
            Next();
            while (!IsKeyword("end"))
                Item.Properties.push_back(ParseProperty(Depth + 1));
            Next();
            Value.CollectionItems.push_back(std::move(Item));
        }
        Next();
        return Value;
    }

    // Both are references, so the caller's strings must outlive the parser; in Parse it is a
    // temporary used within one expression.
    const QString& FText;
    const QString& FFileName;
    qsizetype FPos = 0;
    int FLine = 1;
    int FColumn = 1;
    TToken FToken;
};

} // namespace

TFormObject TFormParser::Parse(const QString& Text, const QString& FileName)
{
    return TParser(Text, FileName).ParseRoot();
}

} // namespace kiv
