/*
 * Joins PDF files into one by copying their objects as bytes and changing just the numbers that
 * tie them together. TPart reads a part's cross-reference table and trailer into offsets by object
 * number, using TLexer to split the text into tokens. JoinPdfParts gives the parts consecutive
 * number ranges, has WriteObject copy the objects with shifted numbers, and hangs the page trees
 * under one new root before it writes a fresh table and trailer. Stream data is copied unparsed.
 * Parts need a plain cross-reference table and objects of generation 0; a part that breaks this
 * raises EReadError.
 */
#include "platform/graphics/PdfJoin.h"
#include "platform/rtl/Exceptions.h"

#include <algorithm>
#include <limits>

namespace kiv {

namespace {

bool IsWhite(char C)
{
    return C == ' ' || C == '\n' || C == '\r' || C == '\t' || C == '\f' || C == '\0';
}

bool IsDelimiter(char C)
{
    return C == '(' || C == ')' || C == '<' || C == '>' || C == '[' || C == ']' || C == '{' || C == '}'
           || C == '/' || C == '%';
}

// Begin and End are offsets into the part's bytes, End being one past the token. Open and Close
// cover arrays as well as dictionaries, so code that needs a dictionary also compares the text.
struct TToken {
    enum TKind { Integer, Number, Name, String, Open, Close, Keyword } Kind;
    qsizetype Begin;
    qsizetype End;
};

/// The tokens of one part, read up to a given end; strings are taken whole, so that
/// nothing inside them is mistaken for a reference.
class TLexer {
public:
    TLexer(const QByteArray& Bytes, int Part, qsizetype Position, qsizetype End)
        : FBytes(Bytes), FPart(Part), FPos(Position), FEnd(End)
    {
    }

    /// The next token, or false at the end.
    bool Next(TToken& Token)
    {
        SkipWhiteAndComments();
        if (FPos >= FEnd)
            return false;
        const qsizetype Begin = FPos;
        const char C = FBytes[FPos];
        TToken::TKind Kind;
        if (C == '(') {
            SkipLiteralString();
            Kind = TToken::String;
        } else if (C == '<' && At(FPos + 1) == '<') {
            // The pair is tested before the single '<' below, or a dictionary would be read as a
            // hexadecimal string.
            FPos += 2;
            Kind = TToken::Open;
        } else if (C == '>' && At(FPos + 1) == '>') {
            FPos += 2;
            Kind = TToken::Close;
        } else if (C == '<') {
            const qsizetype Close = FBytes.indexOf('>', FPos);
            if (Close < 0 || Close >= FEnd)
                Fail(QStringLiteral("an unterminated hexadecimal string"), Begin);
            FPos = Close + 1;
            Kind = TToken::String;
        } else if (C == '[' || C == '{') {
            ++FPos;
            Kind = TToken::Open;
        } else if (C == ']' || C == '}') {
            ++FPos;
            Kind = TToken::Close;
        } else if (C == '/') {
            ++FPos;
            SkipRegular();
            Kind = TToken::Name;
        } else if (C == ')' || C == '>') {
            Fail(QStringLiteral("an unexpected '%1'").arg(QLatin1Char(C)), Begin);
        } else {
            SkipRegular();
            Kind = Classify(Begin, FPos);
        }
        Token = {Kind, Begin, FPos};
        return true;
    }

    qsizetype Position() const { return FPos; }

    [[noreturn]] void Fail(const QString& What, qsizetype Offset) const
    {
        throw EReadError(QStringLiteral("PDF part %1: %2 at offset %3").arg(FPart + 1).arg(What).arg(Offset));
    }

private:
    char At(qsizetype I) const { return I < FEnd ? FBytes[I] : '\0'; }

    void SkipWhiteAndComments()
    {
        while (FPos < FEnd) {
            if (IsWhite(FBytes[FPos])) {
                ++FPos;
            } else if (FBytes[FPos] == '%') {
                while (FPos < FEnd && FBytes[FPos] != '\n' && FBytes[FPos] != '\r')
                    ++FPos;
            } else {
                break;
            }
        }
    }

    void SkipRegular()
    {
        while (FPos < FEnd && !IsWhite(FBytes[FPos]) && !IsDelimiter(FBytes[FPos]))
            ++FPos;
    }

    // Counts nested parentheses, which PDF allows unescaped: in "(a(b)c)" Depth goes 1, 2, 1, 0
    // and the string ends at the last one. A backslash skips the character after it, so an escaped
    // parenthesis does not count. If the backslash is the last character, FPos passes FEnd, the
    // loop ends and the string is reported as unterminated.
    void SkipLiteralString()
    {
        const qsizetype Begin = FPos;
        int Depth = 0;
        while (FPos < FEnd) {
            const char C = FBytes[FPos++];
            if (C == '\\')
                ++FPos;
            else if (C == '(')
                ++Depth;
            else if (C == ')' && --Depth == 0)
                return;
        }
        Fail(QStringLiteral("an unterminated string"), Begin);
    }

    // "12" and "-7" are Integer, "0.5" is Number, "obj" and "R" are Keyword. A sign counts in the
    // first place only, so "1-2" is a Keyword.
    TToken::TKind Classify(qsizetype Begin, qsizetype End) const
    {
        bool Digits = Begin < End;
        bool Numeric = Begin < End;
        for (qsizetype I = Begin; I < End; ++I) {
            const char C = FBytes[I];
            const bool Sign = I == Begin && (C == '+' || C == '-');
            if (!(C >= '0' && C <= '9') && !Sign)
                Digits = false;
            if (!(C >= '0' && C <= '9') && !Sign && C != '.')
                Numeric = false;
        }
        return Digits ? TToken::Integer : Numeric ? TToken::Number : TToken::Keyword;
    }

    const QByteArray& FBytes;
    int FPart;
    qsizetype FPos;
    qsizetype FEnd;
};

// QPdfWriter names a font subset "/Q" + five letters that encode the object number of
// its descriptor, so that subsets differ. Renumbered, the tags must follow.
constexpr int TagLetters = 5;

// The first letter is the lowest base-26 digit, so the loop runs from the last letter down:
// "/QCBAAA+Name" gives 2 + 1 * 26 = 28. Five letters stay below 26^5 = 11,881,376, which fits an
// int. On false, Number may hold a partial value.
bool DecodeTag(const QByteArray& Name, int& Number)
{
    if (Name.size() < 3 + TagLetters || Name[0] != '/' || Name[1] != 'Q' || Name[2 + TagLetters] != '+')
        return false;
    Number = 0;
    for (int I = TagLetters - 1; I >= 0; --I) {
        const char C = Name[2 + I];
        if (C < 'A' || C > 'Z')
            return false;
        Number = Number * 26 + (C - 'A');
    }
    return true;
}

// The reverse of DecodeTag, lowest digit first and filled up with 'A': 28 gives "CBAAA".
QByteArray EncodeTag(int Number)
{
    QByteArray Tag;
    for (int I = 0; I < TagLetters; ++I) {
        Tag += char('A' + Number % 26);
        Number /= 26;
    }
    return Tag;
}

// The object table of one input file. The constructor reads it or raises EReadError, so Root and
// Pages name objects in use, and Info is 0 when there is no usable one. The bytes are held by
// reference and must outlive the part.
class TPart {
public:
    TPart(const QByteArray& Bytes, int Index) : FBytes(Bytes), FIndex(Index) { ReadXref(); }

    int Size() const { return FSize; }
    int Root() const { return FRoot; }
    int Info() const { return FInfo; }
    /// The page tree's root, from the catalog.
    int Pages() const { return FPages; }
    int PageCount() const { return FPageCount; }
    /// Where the first object starts: everything before is the header.
    qsizetype FirstObject() const { return FOrder.empty() ? FXref : FOffsets[std::size_t(FOrder.front())]; }
    /// The object numbers in file order.
    const std::vector<int>& Order() const { return FOrder; }
    const QByteArray& Bytes() const { return FBytes; }

    /// Object Number renumbered by Base into Out. PagesParent, when not 0, is made the
    /// parent of this part's page tree; CatalogPages, when not 0, becomes the page
    /// tree of the catalog.
    void WriteObject(int Number, int Base, int PagesParent, int CatalogPages, QByteArray& Out) const
    {
        const qsizetype Begin = FOffsets[std::size_t(Number)];
        const qsizetype End = ObjectEnd(Number);
        TLexer Lexer(FBytes, FIndex, Begin, End);
        std::vector<TToken> Tokens = ObjectTokens(Lexer, Number);
        // Tokens[0..2] are "n g obj"; the body follows.
        qsizetype Copied = Begin;
        // Copied marks how far the input has been taken over. It only moves forward, so tokens
        // must be replaced in file order; the bytes between them pass unchanged.
        auto CopyTo = [&](qsizetype Position) {
            Out.append(FBytes.constData() + Copied, Position - Copied);
            Copied = Position;
        };
        auto Replace = [&](const TToken& Token, const QByteArray& Text) {
            CopyTo(Token.Begin);
            Out += Text;
            Copied = Token.End;
        };
        Replace(Tokens[0], QByteArray::number(Number + Base));
        bool ParentAdded = false;
        for (std::size_t I = 3; I < Tokens.size(); ++I) {
            const TToken& T = Tokens[I];
            if (PagesParent && !ParentAdded && T.Kind == TToken::Open && Text(T) == "<<") {
                // The first "<<" opens the object's own dictionary; ParentAdded keeps nested ones
                // from getting a parent too. PagesParent is already a number of the joined file,
                // so Base is not added.
                CopyTo(T.End);
                Out += "\n/Parent " + QByteArray::number(PagesParent) + " 0 R";
                ParentAdded = true;
            } else if (T.Kind == TToken::Name) {
                // With Base 10, "/QDAAAA+Name" (3) becomes "/QNAAAA+Name" (13). A name whose
                // number is outside this part's objects is kept as it is.
                int Tagged = 0;
                const QByteArray Name = Text(T);
                if (DecodeTag(Name, Tagged) && Tagged > 0 && Tagged < FSize)
                    Replace(T, "/Q" + EncodeTag(Tagged + Base) + Name.mid(2 + TagLetters));
            } else if (IsReference(Tokens, I)) {
                // Of "n g R" just the first number is replaced: with Base 10, "3 0 R" becomes "13
                // 0 R". When CatalogPages is set, the reference after /Pages goes to the new root
                // instead, without Base.
                const bool ToCatalogPages = CatalogPages && I > 0 && Tokens[I - 1].Kind == TToken::Name
                                            && Text(Tokens[I - 1]) == "/Pages";
                Replace(T, QByteArray::number(ToCatalogPages ? CatalogPages : Reference(T) + Base));
            }
        }
        // Takes the rest in one go, including stream data, whose bytes may look like references
        // but must not change.
        CopyTo(End);
        if (!Out.endsWith('\n'))
            Out += '\n';
    }

private:
    QByteArray Text(const TToken& T) const { return FBytes.mid(T.Begin, T.End - T.Begin); }

    // The limit of 12 characters keeps toLongLong from overflowing, and sums of two such values
    // fit too.
    qint64 Integer(const TToken& T, TLexer& Lexer) const
    {
        if (T.Kind != TToken::Integer || T.End - T.Begin > 12)
            Lexer.Fail(QStringLiteral("a number was expected"), T.Begin);
        return Text(T).toLongLong();
    }

    // Looks two tokens ahead: in "5 3 0 R" the 5 fails, as its third token is 0, and the 3 is the
    // reference.
    bool IsReference(const std::vector<TToken>& Tokens, std::size_t I) const
    {
        return I + 2 < Tokens.size() && Tokens[I].Kind == TToken::Integer && Tokens[I + 1].Kind == TToken::Integer
               && Tokens[I + 2].Kind == TToken::Keyword && Text(Tokens[I + 2]) == "R";
    }

    // The number must lie in this part's table and be in use. One beyond FSize would, with Base
    // added, land on an object of the next part.
    int Reference(const TToken& T) const
    {
        const qint64 Number = Text(T).toLongLong();
        if (Number < 1 || Number >= FSize || FOffsets[std::size_t(Number)] < 0)
            throw EReadError(QStringLiteral("PDF part %1: a reference to the missing object %2 at offset %3")
                                 .arg(FIndex + 1).arg(Number).arg(T.Begin));
        return int(Number);
    }

    // An object runs to the next higher offset, or to the cross-reference table if it is the last.
    // With objects at 15, 90 and 200, the one at 90 ends at 200. Number must be in use.
    qsizetype ObjectEnd(int Number) const
    {
        const auto It = std::upper_bound(FSortedOffsets.begin(), FSortedOffsets.end(), FOffsets[std::size_t(Number)]);
        return It == FSortedOffsets.end() ? FXref : *It;
    }

    /// "n g obj" and the body up to "stream" or "endobj".
    std::vector<TToken> ObjectTokens(TLexer& Lexer, int Number) const
    {
        std::vector<TToken> Tokens;
        TToken T;
        while (Lexer.Next(T)) {
            const bool Keyword = T.Kind == TToken::Keyword;
            // Stops before stream data, which is binary and could make the lexer fail or yield
            // false tokens.
            if (Keyword && (Text(T) == "stream" || Text(T) == "endobj"))
                break;
            Tokens.push_back(T);
        }
        // Confirms that the table's offset leads to this very object; otherwise bytes of another
        // would be copied under its number.
        if (Tokens.size() < 3 || Integer(Tokens[0], Lexer) != Number || Tokens[2].Kind != TToken::Keyword
            || Text(Tokens[2]) != "obj")
            Lexer.Fail(QStringLiteral("object %1 was expected").arg(Number), FOffsets[std::size_t(Number)]);
        return Tokens;
    }

    // The order matters: offsets first, then the trailer, then the sorted lists. The lookups
    // inside objects come last, because they go through ObjectEnd and Reference, which need
    // FSortedOffsets and FSize.
    void ReadXref()
    {
        const qsizetype Start = FBytes.lastIndexOf("startxref");
        if (Start < 0)
            throw EReadError(QStringLiteral("PDF part %1: no cross-reference table").arg(FIndex + 1));
        TLexer Tail(FBytes, FIndex, Start + 9, FBytes.size());
        TToken T;
        if (!Tail.Next(T))
            Tail.Fail(QStringLiteral("the cross-reference offset is missing"), Start);
        FXref = Integer(T, Tail);
        if (FXref < 0 || FXref >= Start)
            Tail.Fail(QStringLiteral("the cross-reference offset %1 is outside the file").arg(FXref), T.Begin);

        TLexer Lexer(FBytes, FIndex, FXref, Start);
        auto Expect = [&](const char* Word) {
            if (!Lexer.Next(T) || T.Kind != TToken::Keyword || Text(T) != Word)
                Lexer.Fail(QStringLiteral("\"%1\" was expected").arg(QLatin1String(Word)), Lexer.Position());
        };
        // A part that keeps its table in a cross-reference stream has an object here instead of
        // this word and is refused.
        Expect("xref");
        // Subsections "first count" with count entries "offset generation n|f".
        while (Lexer.Next(T) && T.Kind == TToken::Integer) {
            const qint64 First = Integer(T, Lexer);
            // If the input ends here, T is still an integer, so the "trailer" check after the loop
            // raises the error.
            if (!Lexer.Next(T))
                break;
            const qint64 Count = Integer(T, Lexer);
            // 8 << 20 is 8,388,608. The limit keeps a damaged section header from asking for a
            // huge table before its entries are read.
            constexpr qint64 MaxObjects = 8 << 20;
            if (First < 0 || Count < 0 || First + Count > MaxObjects)
                Lexer.Fail(QStringLiteral("a cross-reference section of %1 objects from %2").arg(Count).arg(First), T.Begin);
            if (qint64(FOffsets.size()) < First + Count)
                FOffsets.resize(std::size_t(First + Count), -1);
            for (qint64 I = 0; I < Count; ++I) {
                TToken Offset;
                TToken Generation;
                TToken Use;
                if (!Lexer.Next(Offset) || !Lexer.Next(Generation) || !Lexer.Next(Use))
                    Lexer.Fail(QStringLiteral("the cross-reference table ends early"), Lexer.Position());
                const qint64 Position = Integer(Offset, Lexer);
                if (Text(Use) == "n") {
                    // Generation 0 is required because XrefEntry writes 00000 for objects in use.
                    // The offset must precede the table, since the last object is cut off there.
                    if (Integer(Generation, Lexer) != 0 || Position < 0 || Position >= FXref)
                        Lexer.Fail(QStringLiteral("an object outside the file or of a later generation"), Offset.Begin);
                    FOffsets[std::size_t(First + I)] = Position;
                } else if (Text(Use) != "f") {
                    Lexer.Fail(QStringLiteral("an entry neither in use nor free"), Use.Begin);
                }
            }
        }
        if (T.Kind != TToken::Keyword || Text(T) != "trailer")
            Lexer.Fail(QStringLiteral("\"trailer\" was expected"), T.Begin);
        // The trailer: << /Size n /Info i 0 R /Root r 0 R >>, in any order.
        std::vector<TToken> Trailer;
        while (Lexer.Next(T) && !(T.Kind == TToken::Close && Text(T) == ">>"))
            Trailer.push_back(T);
        FSize = -1;
        for (std::size_t I = 0; I + 1 < Trailer.size(); ++I) {
            const QByteArray Key = Text(Trailer[I]);
            if (Key == "/Size")
                FSize = int(std::clamp<qint64>(Integer(Trailer[I + 1], Lexer), 0, std::numeric_limits<int>::max()));
            else if (Key == "/Root" && IsReference(Trailer, I + 1))
                FRoot = int(Text(Trailer[I + 1]).toLongLong());
            else if (Key == "/Info" && IsReference(Trailer, I + 1))
                FInfo = int(Text(Trailer[I + 1]).toLongLong());
        }
        // From here on FSize can serve as the bound for indexes into FOffsets.
        if (FSize < 1 || qint64(FSize) != qint64(FOffsets.size()))
            Lexer.Fail(QStringLiteral("the trailer's /Size does not match the table"), FXref);
        for (int N = 1; N < FSize; ++N)
            if (FOffsets[std::size_t(N)] >= 0)
                FOrder.push_back(N);
        // Offset order lets ObjectEnd find where an object stops, and makes the join write the
        // objects in the sequence they had.
        std::sort(FOrder.begin(), FOrder.end(), [&](int A, int B) { return FOffsets[std::size_t(A)] < FOffsets[std::size_t(B)]; });
        for (int N : FOrder)
            FSortedOffsets.push_back(FOffsets[std::size_t(N)]);
        if (FRoot < 1 || FRoot >= FSize || FOffsets[std::size_t(FRoot)] < 0)
            Lexer.Fail(QStringLiteral("the trailer names no catalog"), FXref);
        // The info entry is optional, so an unusable one is dropped instead of raising an error.
        if (FInfo >= FSize || (FInfo > 0 && FOffsets[std::size_t(FInfo)] < 0))
            FInfo = 0;
        FPages = DictionaryReference(FRoot, "/Pages");
        FPageCount = DictionaryInteger(FPages, "/Count");
        // WriteObject adds a /Parent to this object, and a dictionary must not hold the same key
        // twice.
        if (DictionaryHas(FPages, "/Parent"))
            Lexer.Fail(QStringLiteral("the page tree has a parent already"), FOffsets[std::size_t(FPages)]);
    }

    std::vector<TToken> Body(int Number, TLexer& Lexer) const
    {
        std::vector<TToken> Tokens = ObjectTokens(Lexer, Number);
        Tokens.erase(Tokens.begin(), Tokens.begin() + 3);
        return Tokens;
    }

    // Keys of an object's own dictionary (depth 1) only.
    template <typename TUse>
    bool FindKey(int Number, const char* Key, TUse Use) const
    {
        // Use gets the index after the key, which may be past the last token, and its answer for
        // the first match is returned. Arrays raise Depth too, so names inside them are passed
        // over. In "<< /Resources << /Count 1 >> /Count 5 >>" the first /Count is at depth 2 and
        // the second one is taken.
        TLexer Lexer(FBytes, FIndex, FOffsets[std::size_t(Number)], ObjectEnd(Number));
        const std::vector<TToken> Tokens = Body(Number, Lexer);
        int Depth = 0;
        for (std::size_t I = 0; I < Tokens.size(); ++I) {
            if (Tokens[I].Kind == TToken::Open)
                ++Depth;
            else if (Tokens[I].Kind == TToken::Close)
                --Depth;
            else if (Depth == 1 && Tokens[I].Kind == TToken::Name && Text(Tokens[I]) == Key)
                return Use(Tokens, I + 1, Lexer);
        }
        return false;
    }

    bool DictionaryHas(int Number, const char* Key) const
    {
        return FindKey(Number, Key, [](const std::vector<TToken>&, std::size_t, TLexer&) { return true; });
    }

    int DictionaryReference(int Number, const char* Key) const
    {
        int Result = 0;
        const bool Found = FindKey(Number, Key, [&](const std::vector<TToken>& Tokens, std::size_t I, TLexer&) {
            // A value of another form counts as not found and raises the error below; a reference
            // to a missing object raises its own in Reference.
            if (!IsReference(Tokens, I))
                return false;
            Result = Reference(Tokens[I]);
            return true;
        });
        if (!Found)
            throw EReadError(QStringLiteral("PDF part %1: object %2 has no reference %3")
                                 .arg(FIndex + 1).arg(Number).arg(QLatin1String(Key)));
        return Result;
    }

    int DictionaryInteger(int Number, const char* Key) const
    {
        // Stays -1 when the key is absent, which the range check below turns into an error.
        qint64 Result = -1;
        FindKey(Number, Key, [&](const std::vector<TToken>& Tokens, std::size_t I, TLexer& Lexer) {
            if (I < Tokens.size())
                Result = Integer(Tokens[I], Lexer);
            return true;
        });
        if (Result < 0 || Result > std::numeric_limits<int>::max())
            throw EReadError(QStringLiteral("PDF part %1: object %2 has no count %3")
                                 .arg(FIndex + 1).arg(Number).arg(QLatin1String(Key)));
        return int(Result);
    }

    const QByteArray& FBytes;
    int FIndex;
    qint64 FXref = 0;
    int FSize = 0;
    int FRoot = 0;
    int FInfo = 0;
    int FPages = 0;
    int FPageCount = 0;
    std::vector<qint64> FOffsets;   // by object number; -1 = free
    std::vector<int> FOrder;
    std::vector<qint64> FSortedOffsets;
};

// The format fixes an entry at 20 bytes, so that readers can compute its place: ten digits, a
// space, five digits, a space, a letter, and a line end of space and newline. Offset 1234 gives
// "0000001234 00000 n ". A free entry's 65535 bars the number from reuse.
QByteArray XrefEntry(qint64 Offset, bool Used)
{
    return Used ? QByteArray::number(Offset).rightJustified(10, '0') + " 00000 n \n" : QByteArrayLiteral("0000000000 65535 f \n");
}

} // namespace

// Pages come out in the order of Parts. The first part supplies the header, the catalog and the
// info entry, and its numbers stay as they are, since its base is 0. Later catalogs are copied
// along, but the trailer does not name them.
QByteArray JoinPdfParts(const std::vector<QByteArray>& Parts)
{
    if (Parts.empty())
        throw EReadError(QStringLiteral("No PDF parts to join"));
    std::vector<TPart> Read;
    Read.reserve(Parts.size());
    for (std::size_t I = 0; I < Parts.size(); ++I)
        Read.emplace_back(Parts[I], int(I));

    // Part k's objects follow those of the parts before it; one new object, the root
    // of the page tree, comes last.
    std::vector<int> Bases;
    // Parts of /Size 6 and 4 hold objects 1 to 5 and 1 to 3. Their bases are 0 and 5, so the
    // second part's objects become 6 to 8, the new root is 9 and Size is 10. Object 0 is not
    // carried over, hence the - 1.
    qint64 Next = 0;
    int PageCount = 0;
    for (const TPart& Part : Read) {
        Bases.push_back(int(Next));
        Next += Part.Size() - 1;
        PageCount += Part.PageCount();
        // Checked after each part, so that the casts of Next to int hold, as do PagesRoot and
        // Size.
        if (Next >= std::numeric_limits<int>::max() / 2)
            throw EReadError(QStringLiteral("The PDF parts hold too many objects to join"));
    }
    const int PagesRoot = int(Next) + 1;
    const int Size = PagesRoot + 1;

    QByteArray Out;
    qsizetype Total = 0;
    for (const QByteArray& Part : Parts)
        Total += Part.size();
    Out.reserve(Total + 20 * qsizetype(Size) + 1024);
    Out += Parts[0].left(Read[0].FirstObject());
    std::vector<qint64> Offsets(std::size_t(Size), -1);
    for (std::size_t I = 0; I < Read.size(); ++I) {
        const TPart& Part = Read[I];
        for (int Number : Part.Order()) {
            // Noted before the object is written, as the table needs the offset where it starts.
            // Numbers free in their part keep -1.
            Offsets[std::size_t(Number + Bases[I])] = Out.size();
            const bool Catalog = I == 0 && Number == Part.Root();
            Part.WriteObject(Number, Bases[I], Number == Part.Pages() ? PagesRoot : 0, Catalog ? PagesRoot : 0, Out);
        }
    }
    Offsets[std::size_t(PagesRoot)] = Out.size();
    Out += QByteArray::number(PagesRoot) + " 0 obj\n<<\n/Type /Pages\n/Kids [";
    // Each part's old page tree becomes one child. /Count means the pages beneath and not the
    // children, hence the sum in PageCount.
    for (std::size_t I = 0; I < Read.size(); ++I)
        Out += ' ' + QByteArray::number(Read[I].Pages() + Bases[I]) + " 0 R";
    Out += " ]\n/Count " + QByteArray::number(PageCount) + "\n>>\nendobj\n";

    // Taken before the keyword is appended, because startxref must give the offset of "xref"
    // itself.
    const qsizetype Xref = Out.size();
    Out += "xref\n0 " + QByteArray::number(Size) + '\n';
    Out += XrefEntry(0, false);
    // Gaps are written as free entries, so that a single section covers 0 to Size - 1.
    for (int N = 1; N < Size; ++N)
        Out += XrefEntry(Offsets[std::size_t(N)], Offsets[std::size_t(N)] >= 0);
    Out += "trailer\n<<\n/Size " + QByteArray::number(Size) + '\n';
    if (Read[0].Info())
        Out += "/Info " + QByteArray::number(Read[0].Info()) + " 0 R\n";
    Out += "/Root " + QByteArray::number(Read[0].Root()) + " 0 R\n>>\nstartxref\n" + QByteArray::number(Xref)
           + "\n%%EOF\n";
    return Out;
}

} // namespace kiv
