/*
 * Adds missing text mappings to the ToUnicode CMaps of composite fonts, so that glyphs without
 * text gain the characters listed in the gaps. CompletePdfToUnicode finds the fonts through the
 * page resources and CompleteFont handles each one. It counts the glyphs in the embedded TrueType
 * file, finds those the CMap leaves without text, and pairs them by position with the listed gaps
 * of the font of that name. The number of gaps and the glyph widths must agree before anything is
 * written; otherwise the font is left as it was.
 */
#include "PdfToUnicode.h"

#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace kiv {

namespace {

// Undoes general-purpose filters such as Flate, and copies the bytes so that they outlive the
// buffer.
std::string StreamData(QPDFObjectHandle Stream)
{
    const std::shared_ptr<Buffer> Data = Stream.getStreamData(qpdf_dl_generalized);
    return std::string(reinterpret_cast<const char*>(Data->getBuffer()), Data->getSize());
}

// The caller must have checked that At + Size lies within Bytes; Size may be at most 4, the width
// of the result. The bytes 01 02 give 258.
unsigned BigEndian(std::string_view Bytes, std::size_t At, std::size_t Size)
{
    unsigned Value = 0;
    for (std::size_t I = 0; I < Size; ++I)
        Value = (Value << 8) | static_cast<unsigned char>(Bytes[At + I]);
    return Value;
}

// The number of glyphs of an embedded TrueType font (its 'maxp' table), 0 when the
// file does not tell.
unsigned TrueTypeGlyphCount(std::string_view Font)
{
    constexpr std::size_t DirectorySize = 12;
    constexpr std::size_t RecordSize = 16;
    if (Font.size() < DirectorySize)
        return 0;
    const std::size_t Tables = BigEndian(Font, 4, 2);
    // Bounded by the table count and by the data itself, so a count larger than the file holds
    // does not read past its end.
    for (std::size_t Record = DirectorySize; Record + RecordSize <= Font.size()
                                             && Record < DirectorySize + Tables * RecordSize;
         Record += RecordSize) {
        if (Font.substr(Record, 4) != "maxp")
            continue;
        // A directory record is a four-byte tag, a checksum, the offset at byte 8 and the length
        // at byte 12.
        const std::size_t Offset = BigEndian(Font, Record + 8, 4);
        // The glyph count is the two bytes after the table's four-byte version, hence the 6 bytes
        // required. Comparing Offset first keeps the subtraction from wrapping around.
        return Offset <= Font.size() && Font.size() - Offset >= 6 ? BigEndian(Font, Offset + 4, 2) : 0;
    }
    return 0;
}

// The width of each glyph of a CID font in thousandths of the em (/W over /DW), or
// none when it has no embedded TrueType font to count them.
std::vector<int> GlyphWidths(QPDFObjectHandle Descendant)
{
    QPDFObjectHandle Descriptor = Descendant.getKey("/FontDescriptor");
    QPDFObjectHandle File = Descriptor.isDictionary() ? Descriptor.getKey("/FontFile2") : QPDFObjectHandle();
    if (!File.isStream())
        return {};
    // Every glyph starts with the default width, 1000 when /DW is absent; /W then overrides single
    // glyphs.
    std::vector<int> Widths(TrueTypeGlyphCount(StreamData(File)),
                            Descendant.getKey("/DW").isInteger() ? Descendant.getKey("/DW").getIntValueAsInt() : 1000);
    const auto Set = [&](long long Glyph, QPDFObjectHandle Width) {
        if (Glyph >= 0 && std::size_t(Glyph) < Widths.size() && Width.isNumber())
            Widths[std::size_t(Glyph)] = int(std::lround(Width.getNumericValue()));
    };
    // Entries are "first [w w ...]" or "first last w".
    std::vector<QPDFObjectHandle> W = Descendant.getKey("/W").isArray()
                                                ? Descendant.getKey("/W").getArrayAsVector()
                                                : std::vector<QPDFObjectHandle>();
    // "3 [500 600]" gives glyph 3 the width 500 and glyph 4 the width 600; "10 12 250" gives
    // glyphs 10 to 12 the width 250.
    for (std::size_t I = 0; I + 1 < W.size() && W[I].isInteger();) {
        const long long First = W[I].getIntValue();
        if (W[I + 1].isArray()) {
            std::vector<QPDFObjectHandle> List = W[I + 1].getArrayAsVector();
            for (std::size_t J = 0; J < List.size(); ++J)
                Set(First + (long long)J, List[J]);
            I += 2;
        } else if (I + 2 < W.size() && W[I + 1].isInteger()) {
            // Clamped to the glyphs that exist, so a huge last glyph costs no extra rounds.
            for (long long Glyph = std::max(First, 0LL); Glyph <= W[I + 1].getIntValue() && Glyph < (long long)Widths.size();
                 ++Glyph)
                Set(Glyph, W[I + 2]);
            I += 3;
        } else {
            // An entry of neither form ends the reading; the glyphs not yet set keep the default
            // width.
            break;
        }
    }
    return Widths;
}

// The words of a CMap: hexadecimal strings (as "<0a1f>"), names, brackets and
// operators; literal strings are of no concern here and dropped.
std::vector<std::string> CMapTokens(const std::string& CMap)
{
    std::vector<std::string> Tokens;
    for (std::size_t I = 0; I < CMap.size();) {
        const char C = CMap[I];
        if (C == '<' || C == '(') {
            const std::size_t End = CMap.find(C == '<' ? '>' : ')', I);
            if (End == std::string::npos)
                break;
            if (C == '<')
                Tokens.push_back(CMap.substr(I, End + 1 - I));
            I = End + 1;
        } else if (C == '[' || C == ']') {
            Tokens.emplace_back(1, C);
            ++I;
        } else if (std::isalnum(static_cast<unsigned char>(C)) || C == '/') {
            // A word ends at the first character that is not a letter or digit, so
            // "/Adobe-Identity" gives "/Adobe" and "Identity". The operators looked for later
            // consist of letters alone and stay whole.
            std::size_t End = I + 1;
            while (End < CMap.size() && std::isalnum(static_cast<unsigned char>(CMap[End])))
                ++End;
            Tokens.push_back(CMap.substr(I, End - I));
            I = End;
        } else {
            ++I;
        }
    }
    return Tokens;
}

bool IsHex(const std::string& Token)
{
    return Token.size() > 2 && Token.front() == '<';
}

// A code of at most four bytes, or -1.
long long HexCode(const std::string& Token)
{
    // Ten characters are eight digits and the two brackets. "<0a1f>" gives 2591.
    if (!IsHex(Token) || Token.size() > 10)
        return -1;
    char* End = nullptr;
    const long long Code = std::strtoll(Token.c_str() + 1, &End, 16);
    // The parse must stop at the closing bracket; any other character inside makes the token no
    // code.
    return *End == '>' ? Code : -1;
}

// True for "<0000>" and "<>", but not for "<0030>", which has a digit other than zero.
bool IsNoText(const std::string& Token)
{
    return Token.find_first_not_of("0<>") == std::string::npos;
}

// Which of the codes 0 .. Count - 1 the CMap gives text to (other than U+0000).
std::vector<bool> CodesWithText(const std::string& CMap, std::size_t Count)
{
    std::vector<bool> Mapped(Count, false);
    // Drops the -1 of an unreadable code as well as codes beyond the font's glyphs.
    const auto Map = [&](long long Code, const std::string& Text) {
        if (Code >= 0 && std::size_t(Code) < Count && !IsNoText(Text))
            Mapped[std::size_t(Code)] = true;
    };
    const std::vector<std::string> Tokens = CMapTokens(CMap);
    for (std::size_t I = 0; I < Tokens.size(); ++I) {
        if (Tokens[I] == "beginbfchar") {
            for (++I; I + 1 < Tokens.size() && Tokens[I] != "endbfchar"; I += 2)
                Map(HexCode(Tokens[I]), Tokens[I + 1]);
        } else if (Tokens[I] == "beginbfrange") {
            for (++I; I + 2 < Tokens.size() && Tokens[I] != "endbfrange";) {
                const long long Low = HexCode(Tokens[I]);
                const long long High = HexCode(Tokens[I + 1]);
                // A range gives either a list with one text per code or a single text for its
                // first code. "<0005> <0007> [<0041> <0042> <0043>]" maps 5, 6 and 7 one by one.
                if (Tokens[I + 2] == "[") {
                    I += 3;
                    for (long long Code = Low; I < Tokens.size() && Tokens[I] != "]"; ++I, ++Code)
                        Map(Code, Tokens[I]);
                    ++I;
                } else {
                    // Only whether a code has text matters here, so the text is not counted up
                    // along the range. Stopping at Count keeps a range up to FFFF short for a
                    // small font.
                    for (long long Code = Low; Code <= High && Code < (long long)Count; ++Code)
                        Map(Code, Tokens[I + 2]);
                    I += 3;
                }
            }
        }
    }
    return Mapped;
}

// Writes four digits, keeping only the low 16 bits.
std::string Hex16(unsigned Value)
{
    static constexpr char Digits[] = "0123456789ABCDEF";
    std::string Hex;
    for (int Shift = 12; Shift >= 0; Shift -= 4)
        Hex += Digits[(Value >> Shift) & 0xF];
    return Hex;
}

// "<code> <text>" in UTF-16, a surrogate pair outside the BMP.
std::string CharacterEntry(unsigned Code, char32_t Character)
{
    // U+1F600 less 0x10000 is 0xF600; its upper bits give D83D and its low ten bits DE00, so the
    // text is "D83DDE00".
    std::string Text = Character > 0xFFFF ? Hex16(0xD800 + ((Character - 0x10000) >> 10))
                                                + Hex16(0xDC00 + ((Character - 0x10000) & 0x3FF))
                                          : Hex16(Character);
    return "<" + Hex16(Code) + "> <" + Text + ">\n";
}

// The PostScript name a font resource names, without a subset's tag ("ABCDEF+").
std::string PostScriptName(QPDFObjectHandle Font)
{
    QPDFObjectHandle Base = Font.getKey("/BaseFont");
    if (!Base.isName())
        return {};
    // Skips the slash that qpdf keeps at the front of a name.
    std::string Name = Base.getName().substr(1);
    if (Name.size() > 7 && Name[6] == '+'
        && std::all_of(Name.begin(), Name.begin() + 6, [](char C) { return C >= 'A' && C <= 'Z'; }))
        Name.erase(0, 7);
    return Name;
}

void CompleteFont(QPDFObjectHandle Font, const TPdfUnicodeGaps& Gaps)
{
    if (!Font.isDictionary() || !Font.getKey("/Subtype").isNameAndEquals("/Type0"))
        return;
    QPDFObjectHandle ToUnicode = Font.getKey("/ToUnicode");
    QPDFObjectHandle Descendants = Font.getKey("/DescendantFonts");
    if (!ToUnicode.isStream() || !Descendants.isArray() || Descendants.getArrayNItems() != 1)
        return;
    const std::string Name = PostScriptName(Font);
    // The name is the only link between a font and its gaps, so the subset tag has to be gone from
    // it by now.
    const auto Gap = std::find_if(Gaps.Fonts.begin(), Gaps.Fonts.end(), [&](const TPdfUnicodeGaps::TFont& Gap) {
        return Gap.PostScriptName.toStdString() == Name;
    });
    if (Gap == Gaps.Fonts.end())
        return;
    const std::vector<int> Widths = GlyphWidths(Descendants.getArrayItem(0));
    std::string CMap = StreamData(ToUnicode);
    // Codes are compared with glyph numbers directly, so a code is taken to be the number of its
    // glyph. Without an embedded TrueType file Widths is empty and nothing gets added below.
    const std::vector<bool> Mapped = CodesWithText(CMap, Widths.size());
    // Glyph 0 is the missing glyph, which draws no character.
    std::vector<unsigned> Unmapped;
    for (unsigned Glyph = 1; Glyph < Widths.size(); ++Glyph)
        if (!Mapped[Glyph])
            Unmapped.push_back(Glyph);
    // The pairing is by position alone, so one glyph too many or too few would shift every
    // character after it.
    if (Unmapped.size() != Gap->Unmapped.size())
        return;
    std::vector<std::string> Entries;
    for (std::size_t I = 0; I < Unmapped.size(); ++I) {
        // A second check of the pairing, with one unit allowed for rounding. It can still return
        // here because the stream has not been touched yet.
        if (std::abs(Widths[Unmapped[I]] - Gap->Unmapped[I].Width) > 1)
            return;
        // A gap without a character keeps its place in the pairing but gets no entry.
        if (Gap->Unmapped[I].Character)
            Entries.push_back(CharacterEntry(Unmapped[I], Gap->Unmapped[I].Character));
    }
    // The new blocks must stand inside the CMap, so they go just before its last "endcmap".
    const std::size_t End = CMap.rfind("endcmap");
    if (Entries.empty() || End == std::string::npos)
        return;
    // A CMap block holds at most 100 entries.
    constexpr std::size_t BlockSize = 100;
    std::string Blocks;
    // 250 entries make blocks of 100, 100 and 50, each opened with its own count.
    for (std::size_t First = 0; First < Entries.size(); First += BlockSize) {
        const std::size_t Last = std::min(Entries.size(), First + BlockSize);
        Blocks += std::to_string(Last - First) + " beginbfchar\n";
        for (std::size_t I = First; I < Last; ++I)
            Blocks += Entries[I];
        Blocks += "endbfchar\n";
    }
    CMap.insert(End, Blocks);
    // The null filter and parameters mark the new data as uncompressed; the old filter would no
    // longer fit it.
    ToUnicode.replaceStreamData(CMap, QPDFObjectHandle::newNull(), QPDFObjectHandle::newNull());
}

} // namespace

void CompletePdfToUnicode(QPDF& Pdf, const TPdfUnicodeGaps& Gaps)
{
    if (Gaps.IsEmpty())
        return;
    std::set<QPDFObjGen> Done;
    for (QPDFPageObjectHelper& Page : QPDFPageDocumentHelper(Pdf).getAllPages()) {
        QPDFObjectHandle Fonts = Page.getAttribute("/Resources", false).getKey("/Font");
        if (!Fonts.isDictionary())
            continue;
        for (const std::string& Key : Fonts.getKeys()) {
            QPDFObjectHandle Font = Fonts.getKey(Key);
            // A font shared by several pages is handled once. Direct objects have no number of
            // their own to tell them apart, so they bypass the set.
            if (!Font.isIndirect() || Done.insert(Font.getObjGen()).second)
                CompleteFont(Font, Gaps);
        }
    }
}

} // namespace kiv
