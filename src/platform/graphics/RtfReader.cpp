/*
 * Parses RTF bytes and rebuilds them as text, tables and pictures in a QTextDocument whose lengths
 * are twips. One pass walks the bytes while a stack of groups holds the current formatting and
 * says where content goes. Text collects first as undecoded bytes, then as a decoded run, and
 * enters the document when something calls Flush, so a flush has to come before any change of
 * state that affects the run. Font and colour tables are filled on the way and looked up when
 * formats are built. Malformed structure ends the reading with EReadError; unknown control words
 * and unreadable pictures are passed over.
 */
#include "kiv/platform/graphics/RtfReader.h"

#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QImage>
#include <QStringDecoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QUrl>

#include <algorithm>
#include <map>
#include <vector>

namespace kiv {

namespace {

// Two kinds of limit. Too many document bytes, control word letters or parameter digits raise an
// error, while surplus table columns, tab stops, fonts and colours are not added and the reading
// goes on.
constexpr qint64 MaxDocumentBytes = 64 * 1024 * 1024;
constexpr int MaxControlWordLetters = 32;
constexpr int MaxParameterDigits = 10;
constexpr int MaxTableColumns = 256;
constexpr int MaxTabStops = 64;
constexpr int MaxFonts = 4096;
constexpr int MaxColors = 4096;
constexpr int MaxUnicodeSkip = 16;
// Lengths in twips are held to 22 inches either way; font sizes to 1..500 points.
constexpr int MaxTwips = 22 * 1440;
constexpr int MaxHalfPoints = 1000;
// A half-point is 10 twips, so the default of 24 half-points is 240 twips, or 12 points.
constexpr int TwipsPerHalfPoint = 10;
constexpr int DefaultHalfPoints = 24;
constexpr int TwipsPerScreenPixel = 15; // a picture without a size is shown at 96 ppi

int Bounded(int Value, int Low, int High) { return std::clamp(Value, Low, High); }

/// The value of a hexadecimal digit, -1 for any other byte.
int HexDigit(char Byte)
{
    // The parser relies on -1 twice: to reject a bad \' escape, and to tell white space from a
    // digit in picture data.
    if (Byte >= '0' && Byte <= '9')
        return Byte - '0';
    if (Byte >= 'a' && Byte <= 'f')
        return Byte - 'a' + 10;
    if (Byte >= 'A' && Byte <= 'F')
        return Byte - 'A' + 10;
    return -1;
}

/// Code page of a font's \fcharset, 0 for "the document's".
int CodePageOfCharset(int Charset)
{
    // Charsets not listed, 0 among them, give 0, and CodePage() then falls back to the document's
    // code page. With charset 204 the byte 0xC0 decodes through 1251 to a Cyrillic letter, where
    // 1252 would give an accented A.
    switch (Charset) {
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 163: return 1258;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

// The decoder is made anew for each call and remembers nothing between calls. The bytes of a
// multi-byte character must therefore arrive together, which is why the parser gathers them in
// FPendingBytes first.
QString DecodeCodePage(int CodePage, QByteArrayView Bytes)
{
    if (CodePage == 1252 || CodePage <= 0)
        return DecodeWindows1252(Bytes);
    if (CodePage == 65001)
        return QString::fromUtf8(Bytes);
    // These code pages go by other names in the decoder's list; the rest follow the pattern
    // windows-N, so 1251 becomes windows-1251.
    const QByteArray Name = CodePage == 10000 ? QByteArrayLiteral("macintosh")
                            : CodePage == 932 ? QByteArrayLiteral("Shift_JIS")
                            : CodePage == 936 ? QByteArrayLiteral("GBK")
                            : CodePage == 949 ? QByteArrayLiteral("windows-949")
                            : CodePage == 950 ? QByteArrayLiteral("Big5")
                            : CodePage == 874 ? QByteArrayLiteral("windows-874")
                                              : "windows-" + QByteArray::number(CodePage);
    QStringDecoder Decoder(Name.constData());
    if (!Decoder.isValid())
        return DecodeWindows1252(Bytes); // a code page this Qt does not know
    return Decoder.decode(Bytes);
}

/// Lone surrogates (a \u pair cut apart) become U+FFFD, so the model holds valid text.
void RepairSurrogates(QString& Text)
{
    // A valid pair is stepped over as a whole, otherwise its low half would be met next and taken
    // for a lone one.
    for (qsizetype I = 0; I < Text.size(); ++I) {
        const QChar C = Text.at(I);
        if (C.isHighSurrogate() && I + 1 < Text.size() && Text.at(I + 1).isLowSurrogate())
            ++I;
        else if (C.isSurrogate())
            Text[I] = QChar::ReplacementCharacter;
    }
}

// Says what becomes of the bytes in a group. A nested group starts with its parent's destination,
// so everything inside a skipped group stays skipped until that group closes.
enum TDestination : std::uint8_t { dText, dSkip, dFontTable, dColorTable, dPicture };
enum TVerticalPosition : std::uint8_t { vpNone, vpSuper, vpSub };
enum TPictureType : std::uint8_t { ptNone, ptPng, ptJpeg, ptDib };

// Character formatting as the control words set it. It becomes a QTextCharFormat when a run is
// inserted, so fonts and colours are kept as table numbers and looked up then.
struct TCharState {
    int Font = -1; // -1: the document's default font
    int HalfPoints = DefaultHalfPoints;
    bool Bold = false;
    bool Italic = false;
    bool Underline = false;
    bool Strike = false;
    bool Hidden = false;
    int Color = 0;     // colour table index; 0 = automatic
    int Highlight = 0; // 0 = none
    TVerticalPosition Vertical = vpNone;
};

// Paragraph formatting, with lengths in twips. \pard replaces the whole structure, which also
// clears the tab stops and ends table membership.
struct TParaState {
    Qt::Alignment Align = Qt::AlignLeft;
    int Left = 0, Right = 0, First = 0, Before = 0, After = 0;
    // Zero leaves the line height to the font, a positive value is a minimum and a negative one an
    // exact height. With Multiple set, a positive value is instead a proportion in which 240 means
    // single spacing.
    int Spacing = 0;
    bool Multiple = false;
    QList<QTextOption::Tab> Tabs;
    // Applies to the next tab stop, after which it returns to LeftTab.
    QTextOption::TabType NextTabType = QTextOption::LeftTab;
    bool InTable = false;
};

struct TGroup {
    TCharState Char;
    TParaState Para;
    TDestination Destination = dText;
    int UnicodeSkip = 1;
};

struct TFontEntry {
    QString Name;
    // 0 means the font names no code page of its own and the document's is used.
    int CodePage = 0;
};

struct TPicture {
    TPictureType Type = ptNone;
    int Width = 0, Height = 0;             // \picw, \pich
    int GoalWidth = 0, GoalHeight = 0;     // twips
    int ScaleX = 100, ScaleY = 100;        // percent
    QByteArray Data;
    // The first digit of a byte still waiting for its second, or -1 when none waits. Kept here
    // because line breaks or a group boundary may part the two digits.
    int HexHigh = -1;
};

/// One reading of one document; TRtfReader::Read makes one per call.
class TRtfParser {
public:
    TRtfParser(QTextDocument& Document, QByteArrayView Bytes, const QTextCharFormat& Default, bool UseDefault)
        : FDocument(Document), FBytes(Bytes), FCursor(&Document), FDefault(Default)
    {
        // The default's size is in twips while the state counts half-points, so 240 gives 24.
        // These values also become what \plain returns to. The default's font family is not copied
        // here: CharFormat falls back on it whatever UseDefault says.
        if (UseDefault) {
            FInitialChar.Bold = Default.fontWeight() >= QFont::DemiBold;
            FInitialChar.Italic = Default.fontItalic();
            FInitialChar.Underline = Default.fontUnderline();
            FInitialChar.Strike = Default.fontStrikeOut();
            const int PixelSize = Default.property(QTextFormat::FontPixelSize).toInt();
            if (PixelSize > 0)
                FInitialChar.HalfPoints = Bounded(PixelSize / TwipsPerHalfPoint, 1, MaxHalfPoints);
            if (Default.hasProperty(QTextFormat::ForegroundBrush))
                FAutoColor = Default.foreground().color();
        }
    }

    void Run();

private:
    // Throws EReadError with the byte offset and line number, so callers need no return after it.
    [[noreturn]] void Fail(qint64 Offset, const QString& What) const;
    // Needs an open group. The reference stays valid until a group is opened or closed, since
    // either changes the vector.
    TGroup& State() { return FGroups.back(); }

    void ReadControl();
    void ControlWord(const QByteArray& Word, bool HasParameter, int Parameter, qint64 At);
    void ControlSymbol(char Symbol, qint64 At);
    void TextByte(char Byte);
    bool SkippedByUnicode();
    void OpenGroup(qint64 At);
    void CloseGroup(qint64 At);

    // Text
    void AppendText(const QString& Text);
    void DecodePending();
    void Flush();
    QTextCharFormat CharFormat() const;
    QTextBlockFormat BlockFormat() const;
    void EndParagraph();
    int CodePage() const;

    // Tables
    void EnterTableIfNeeded();
    void LeaveTableIfNeeded();

    // Destinations
    void FontTableWord(const QByteArray& Word, int Parameter);
    void ColorTableWord(const QByteArray& Word, int Parameter);
    void PictureWord(const QByteArray& Word, bool HasParameter, int Parameter, qint64 At);
    void PictureByte(char Byte, qint64 At);
    void FinishPicture();
    void ReadBinary(int Count, qint64 At);

    QTextDocument& FDocument;
    // A view that owns nothing; the caller's bytes must stay alive until Run returns.
    QByteArrayView FBytes;
    // Offset of the next byte to read. ReadControl and ReadBinary move it themselves, while for
    // plain bytes and braces Run does.
    qint64 FAt = 0;
    QTextCursor FCursor;
    QTextCharFormat FDefault;
    TCharState FInitialChar;
    QColor FAutoColor = Qt::black;

    std::vector<TGroup> FGroups;
    bool FIgnorableNext = false;   // \* seen: the next control word opens an ignorable destination
    bool FGroupStart = false;      // the next control word is the first of its group
    int FUnicodeSkipLeft = 0;

    int FDocumentCodePage = 1252;
    int FDefaultFont = 0;
    std::map<int, TFontEntry> FFonts;
    // Number of the font being defined, -1 until the font table has named one.
    int FFontEntry = -1;
    QByteArray FFontName;
    int FFontCharset = 0, FFontCodePage = 0;
    std::vector<QColor> FColors;
    int FRed = 0, FGreen = 0, FBlue = 0;
    // Tells an entry with components from an empty one. An empty entry becomes an invalid QColor,
    // which CharFormat reads as the automatic colour.
    bool FColorSet = false;

    QByteArray FPendingBytes;
    QString FRun;

    TPicture FPicture;
    int FPictureCount = 0;

    // The table being filled, or null outside one. The document owns it, so dropping the pointer
    // leaves the table in place.
    QTextTable* FTable = nullptr;
    // The cell that the next content goes to. Either number may lie one past the table's edge; the
    // row or column is added when content arrives, so a final \row or \cell leaves no empty one
    // behind.
    int FRow = 0, FColumn = 0;
    // Right edges of the cells in twips, gathered from \cellx since the last \trowd. They are read
    // when a table is created, so later rows keep the first row's widths.
    std::vector<int> FCellRights;
    bool FRowBorders = false;
    int FCellGap = 0;
};

void TRtfParser::Fail(qint64 Offset, const QString& What) const
{
    const qint64 Line = 1 + std::count(FBytes.begin(), FBytes.begin() + std::min(Offset, FBytes.size()), '\n');
    throw EReadError(QStringLiteral("RTF document, byte %1 (line %2): %3").arg(Offset).arg(Line).arg(What));
}

void TRtfParser::Run()
{
    // The size and signature are tested before the document is cleared, so bytes that fail here
    // leave its old content untouched. A failure further on leaves a partly filled document.
    if (FBytes.size() > MaxDocumentBytes)
        Fail(0, QStringLiteral("the document is larger than %1 MB").arg(MaxDocumentBytes / (1024 * 1024)));
    while (FAt < FBytes.size() && QChar::isSpace(uchar(FBytes[FAt])))
        ++FAt;
    if (!FBytes.sliced(FAt).startsWith("{\\rtf"))
        Fail(FAt, QStringLiteral("this is not an RTF document (it must begin with {\\rtf)"));

    // Font sizes, margins and table widths are all given in twips, so the document is set up
    // without a margin of its own and with design metrics, which do not depend on a screen's
    // resolution.
    FDocument.clear();
    FDocument.setDocumentMargin(0);
    FDocument.setUseDesignMetrics(true);
    FCursor = QTextCursor(&FDocument);
    FGroups.reserve(64);

    bool Finished = false;
    // The signature test guarantees that the first byte is {, so a group is open whenever State()
    // is called here. The loop stops at the brace that closes the outermost group.
    while (FAt < FBytes.size() && !Finished) {
        const char C = FBytes[FAt];
        switch (C) {
        case '{': OpenGroup(FAt); ++FAt; break;
        case '}':
            CloseGroup(FAt);
            ++FAt;
            Finished = FGroups.empty();
            break;
        case '\\': ReadControl(); break;
        case '\r':
        case '\n': ++FAt; break;
        default:
            if (State().Destination == dPicture)
                PictureByte(C, FAt);
            else
                TextByte(C);
            ++FAt;
            break;
        }
    }
    if (!FGroups.empty())
        Fail(FBytes.size(), QStringLiteral("the document ends inside %1 open groups").arg(FGroups.size()));
    // Zero bytes and white space after the last brace are accepted; anything else is an error.
    while (FAt < FBytes.size() && (FBytes[FAt] == '\0' || QChar::isSpace(uchar(FBytes[FAt]))))
        ++FAt;
    if (FAt < FBytes.size())
        Fail(FAt, QStringLiteral("the document goes on after its closing }"));
    Flush();
    FCursor.setBlockFormat(BlockFormat());
}

void TRtfParser::OpenGroup(qint64 At)
{
    if (int(FGroups.size()) >= TRtfReader::MaxDepth)
        Fail(At, QStringLiteral("groups are nested deeper than %1 levels").arg(TRtfReader::MaxDepth));
    // The waiting run has to be inserted while its own group is still on top, because its format
    // is taken from there.
    Flush();
    FGroups.push_back(FGroups.empty() ? TGroup{FInitialChar, {}, dText, 1} : FGroups.back());
    FGroupStart = true;
    FIgnorableNext = false;
    FUnicodeSkipLeft = 0;
}

void TRtfParser::CloseGroup(qint64 At)
{
    if (FGroups.empty())
        Fail(At, QStringLiteral("a } closes no group"));
    // Remembered now because FinishPicture changes the destination of the group being closed.
    const TDestination Destination = State().Destination;
    Flush();
    // A group inside \pict inherits dPicture. Finishing when it closes would cut the data short,
    // so the picture is finished when the outermost picture group closes.
    if (Destination == dPicture && (FGroups.size() < 2 || FGroups[FGroups.size() - 2].Destination != dPicture))
        FinishPicture();
    if (Destination == dFontTable && FFontEntry >= 0 && !FFontName.isEmpty()) {
        // An entry whose name lacks its closing ';' still counts.
        FFonts[FFontEntry].Name = DecodeCodePage(FFontCodePage, FFontName).trimmed();
        FFontName.clear();
    }
    FGroups.pop_back();
    FGroupStart = false;
    FUnicodeSkipLeft = 0;
}

// Reads a backslash and what belongs to it: a symbol, or a word of letters with an optional number
// and one delimiting space. For \li-720 followed by a space it passes on li and -720 and leaves
// FAt after the space.
void TRtfParser::ReadControl()
{
    const qint64 Start = FAt;
    ++FAt; // the backslash
    if (FAt >= FBytes.size())
        Fail(Start, QStringLiteral("the document ends after a backslash"));
    const char C = FBytes[FAt];
    if (!((C >= 'a' && C <= 'z') || (C >= 'A' && C <= 'Z'))) {
        ++FAt;
        ControlSymbol(C, Start);
        return;
    }
    const qint64 WordStart = FAt;
    while (FAt < FBytes.size() && ((FBytes[FAt] >= 'a' && FBytes[FAt] <= 'z') || (FBytes[FAt] >= 'A' && FBytes[FAt] <= 'Z')))
        ++FAt;
    if (FAt - WordStart > MaxControlWordLetters)
        Fail(Start, QStringLiteral("a control word is longer than %1 letters").arg(MaxControlWordLetters));
    const QByteArray Word = FBytes.sliced(WordStart, FAt - WordStart).toByteArray();
    bool Negative = false;
    // A minus belongs to the word only when a digit follows; otherwise it stays in the input as
    // text.
    if (FAt < FBytes.size() && FBytes[FAt] == '-' && FAt + 1 < FBytes.size() && FBytes[FAt + 1] >= '0' && FBytes[FAt + 1] <= '9') {
        Negative = true;
        ++FAt;
    }
    const qint64 DigitsStart = FAt;
    qint64 Value = 0;
    while (FAt < FBytes.size() && FBytes[FAt] >= '0' && FBytes[FAt] <= '9') {
        // Ten digits always fit into 64 bits, so the sum cannot overflow here and the 32-bit range
        // is tested once afterwards.
        if (FAt - DigitsStart >= MaxParameterDigits)
            Fail(Start, QStringLiteral("the number of \\%1 has more than %2 digits").arg(QString::fromLatin1(Word)).arg(MaxParameterDigits));
        Value = Value * 10 + (FBytes[FAt] - '0');
        ++FAt;
    }
    // An absent number is passed on as 0. HasParameter lets ControlWord tell \b, which switches
    // bold on, from \b0, which switches it off.
    const bool HasParameter = FAt > DigitsStart;
    if (Negative)
        Value = -Value;
    if (Value > std::numeric_limits<qint32>::max() || Value < std::numeric_limits<qint32>::min())
        Fail(Start, QStringLiteral("the number of \\%1 is out of range").arg(QString::fromLatin1(Word)));
    if (FAt < FBytes.size() && FBytes[FAt] == ' ')
        ++FAt; // the delimiter belongs to the control word
    ControlWord(Word, HasParameter, int(Value), Start);
}

// Uses up one character of the fallback and tells whether there was one to drop. Asking changes
// the count, so it must be called once per character.
bool TRtfParser::SkippedByUnicode()
{
    if (FUnicodeSkipLeft <= 0)
        return false;
    --FUnicodeSkipLeft;
    return true;
}

void TRtfParser::ControlSymbol(char Symbol, qint64 At)
{
    if (Symbol == '\'') {
        // FAt already stands behind the quote, so both digits must lie within the remaining bytes.
        // For \'e9 the byte is 14 * 16 + 9 = 233.
        if (FAt + 2 > FBytes.size())
            Fail(At, QStringLiteral("\\' needs two hexadecimal digits"));
        const int High = HexDigit(FBytes[FAt]);
        const int Low = HexDigit(FBytes[FAt + 1]);
        if (High < 0 || Low < 0)
            Fail(At, QStringLiteral("\\' needs two hexadecimal digits"));
        const int Byte = High * 16 + Low;
        FAt += 2;
        if (State().Destination == dPicture)
            return;
        // The byte takes the same way as plain text, so a double-byte character written as two
        // escapes, or as an escape and a letter, is still decoded in one piece.
        TextByte(char(Byte));
        return;
    }
    if (Symbol == '*') {
        // The mark waits for the next control word, which takes and clears it; an opening brace
        // clears it too.
        FIgnorableNext = true;
        return;
    }
    if (Symbol == '\\' || Symbol == '{' || Symbol == '}') {
        if (State().Destination == dPicture)
            return;
        TextByte(Symbol);
        return;
    }
    if (Symbol == '\r' || Symbol == '\n') {
        ControlWord("par", false, 0, At);
        return;
    }
    // The destination is tested first, so symbols outside the text do not use up the fallback
    // count. A dropped symbol counts as one character.
    if (State().Destination != dText || SkippedByUnicode())
        return;
    switch (Symbol) {
    case '~': AppendText(QString(QChar(0x00A0))); break;
    case '-': AppendText(QString(QChar(0x00AD))); break;
    case '_': AppendText(QString(QChar(0x2011))); break;
    case '\t': AppendText(QStringLiteral("\t")); break;
    default: break; // \: and the other symbols carry nothing to show
    }
}

void TRtfParser::TextByte(char Byte)
{
    switch (State().Destination) {
    case dText:
        // The fallback test comes first because a hidden byte must still be counted.
        if (SkippedByUnicode() || State().Char.Hidden || Byte == '\0')
            return;
        FPendingBytes.append(Byte);
        return;
    case dFontTable:
        if (Byte == ';') {
            // The name is decoded at its semicolon, with the code page known by then, so \fcharset
            // or \cpg has to come before the name to affect it.
            if (FFontEntry >= 0)
                FFonts[FFontEntry].Name = DecodeCodePage(FFontCodePage, FFontName).trimmed();
            FFontName.clear();
        } else if (FFontName.size() < 256) {
            FFontName.append(Byte);
        }
        return;
    case dColorTable:
        if (Byte == ';') {
            // A semicolon closes an entry. For ";\red255;" the table gets an invalid colour at
            // index 0 and red at index 1, so \cf1 gives red.
            if (int(FColors.size()) < MaxColors)
                FColors.push_back(FColorSet ? QColor(FRed, FGreen, FBlue) : QColor());
            FRed = FGreen = FBlue = 0;
            FColorSet = false;
        }
        return;
    case dPicture:
    case dSkip: return;
    }
}

int TRtfParser::CodePage() const
{
    // The order is the current font's code page, then the document's. A font number of -1 stands
    // for the document's default font.
    const int Font = FGroups.empty() || FGroups.back().Char.Font < 0 ? FDefaultFont : FGroups.back().Char.Font;
    const auto Entry = FFonts.find(Font);
    if (Entry != FFonts.end() && Entry->second.CodePage > 0)
        return Entry->second.CodePage;
    return FDocumentCodePage;
}

void TRtfParser::DecodePending()
{
    if (FPendingBytes.isEmpty())
        return;
    FRun += DecodeCodePage(CodePage(), FPendingBytes);
    FPendingBytes.clear();
}

void TRtfParser::AppendText(const QString& Text)
{
    if (State().Char.Hidden)
        return;
    // Bytes read earlier must be decoded before the new characters are added, or they would end up
    // behind them.
    DecodePending();
    FRun += Text;
}

// Inserts the waiting run with the formatting in force now. It has to be called before a group
// opens or closes and before a property changes. Without a waiting run it neither moves the cursor
// nor creates a table.
void TRtfParser::Flush()
{
    DecodePending();
    if (FRun.isEmpty())
        return;
    if (State().Para.InTable)
        EnterTableIfNeeded();
    else
        LeaveTableIfNeeded();
    RepairSurrogates(FRun);
    FCursor.insertText(FRun, CharFormat());
    FRun.clear();
}

QTextCharFormat TRtfParser::CharFormat() const
{
    const TCharState& S = FGroups.back().Char;
    QTextCharFormat F;
    // An undefined or nameless font falls back on the first family of the default format; if that
    // is missing too, the family is left unset.
    const auto Entry = FFonts.find(S.Font < 0 ? FDefaultFont : S.Font);
    const QString Family = Entry != FFonts.end() && !Entry->second.Name.isEmpty() ? Entry->second.Name
                                                                                   : FDefault.fontFamilies().toStringList().value(0);
    if (!Family.isEmpty())
        F.setFontFamilies({Family});
    F.setProperty(QTextFormat::FontPixelSize, S.HalfPoints * TwipsPerHalfPoint);
    F.setFontWeight(S.Bold ? QFont::Bold : QFont::Normal);
    F.setFontItalic(S.Italic);
    F.setFontUnderline(S.Underline);
    F.setFontStrikeOut(S.Strike);
    F.setFontHintingPreference(QFont::PreferNoHinting);
    F.setFontKerning(false);
    // Colour numbers are stored unchecked and tested here. Zero, negative or too large numbers and
    // empty entries give the automatic colour.
    const QColor Color = S.Color > 0 && S.Color < int(FColors.size()) && FColors[S.Color].isValid() ? FColors[S.Color] : FAutoColor;
    F.setForeground(Color);
    if (S.Highlight > 0 && S.Highlight < int(FColors.size()) && FColors[S.Highlight].isValid())
        F.setBackground(FColors[S.Highlight]);
    if (S.Vertical != vpNone)
        F.setVerticalAlignment(S.Vertical == vpSuper ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
    return F;
}

QTextBlockFormat TRtfParser::BlockFormat() const
{
    const TParaState& P = FGroups.empty() ? TParaState{} : FGroups.back().Para;
    QTextBlockFormat F;
    F.setAlignment(P.Align);
    F.setLeftMargin(P.Left);
    F.setRightMargin(P.Right);
    F.setTextIndent(P.First);
    F.setTopMargin(P.Before);
    F.setBottomMargin(P.After);
    // For \sl360\slmult1 this gives 360 * 100 / 240 = 150 percent. Without \slmult the same 360 is
    // a minimum of 360 twips, and \sl-360 is exactly 360 twips.
    if (P.Spacing > 0 && P.Multiple)
        F.setLineHeight(P.Spacing * 100.0 / 240.0, QTextBlockFormat::ProportionalHeight);
    else if (P.Spacing > 0)
        F.setLineHeight(P.Spacing, QTextBlockFormat::MinimumHeight);
    else if (P.Spacing < 0)
        F.setLineHeight(-P.Spacing, QTextBlockFormat::FixedHeight);
    if (!P.Tabs.isEmpty())
        F.setTabPositions(P.Tabs);
    return F;
}

// Paragraph properties may change up to the \par, so the block gets its format at its end. The new
// block starts with the same format, as RTF carries paragraph properties on until they are
// changed.
void TRtfParser::EndParagraph()
{
    Flush();
    if (State().Para.InTable)
        EnterTableIfNeeded();
    else
        LeaveTableIfNeeded();
    FCursor.setBlockFormat(BlockFormat());
    FCursor.insertBlock(BlockFormat(), CharFormat());
}

// Creates the table on first use and otherwise brings the cursor to the cell at FRow and FColumn.
// FTable is set on return, which \cell relies on.
void TRtfParser::EnterTableIfNeeded()
{
    if (!FTable) {
        QTextTableFormat Format;
        const int Columns = std::max(1, int(FCellRights.size()));
        QList<QTextLength> Widths;
        int Left = 0;
        for (const int Right : FCellRights) {
            // Edges become widths by subtraction: \cellx1440\cellx4320 gives 1440 and 2880. Edges
            // that stand still or run backwards give a width of 1.
            Widths.append(QTextLength(QTextLength::FixedLength, std::max(1, Right - Left)));
            Left = Right;
        }
        Format.setColumnWidthConstraints(Widths);
        Format.setCellPadding(FCellGap);
        Format.setCellSpacing(0);
        Format.setBorder(FRowBorders ? TwipsPerScreenPixel : 0);
        Format.setBorderStyle(FRowBorders ? QTextFrameFormat::BorderStyle_Solid : QTextFrameFormat::BorderStyle_None);
        Format.setAlignment(Qt::AlignLeft);
        Format.setMargin(0);
        FTable = FCursor.insertTable(1, Columns, Format);
        FRow = FColumn = 0;
        return;
    }
    const QTextTableCell Cell = FTable->cellAt(FCursor);
    // When the cursor is already in the right cell it must stay where it is, since moving to the
    // cell's first position would put new text in front of the old.
    if (Cell.isValid() && Cell.row() == FRow && Cell.column() == FColumn)
        return;
    // \row and \cell move at most one past the table's last row and column.
    if (FRow >= FTable->rows())
        FTable->appendRows(FRow - FTable->rows() + 1);
    if (FColumn >= FTable->columns())
        FTable->appendColumns(FColumn - FTable->columns() + 1);
    FCursor = FTable->cellAt(FRow, FColumn).firstCursorPosition();
}

void TRtfParser::LeaveTableIfNeeded()
{
    if (!FTable)
        return;
    FTable = nullptr;
    // The cursor still stands in a cell, so it is moved to the end of the document, where the text
    // after the table goes.
    FCursor.movePosition(QTextCursor::End);
}

void TRtfParser::ControlWord(const QByteArray& Word, bool HasParameter, int Parameter, qint64 At)
{
    const bool FirstOfGroup = FGroupStart;
    const bool Ignorable = FIgnorableNext;
    FGroupStart = false;
    FIgnorableNext = false;
    TGroup& G = State();

    // Comes before the destination tests because the raw bytes after \bin must be stepped over
    // even in a skipped group; they may contain braces and backslashes that would upset the group
    // count.
    if (Word == "bin") {
        ReadBinary(Parameter, At);
        return;
    }
    if (G.Destination == dSkip)
        return;
    if (G.Destination == dPicture) {
        PictureWord(Word, HasParameter, Parameter, At);
        return;
    }
    if (G.Destination == dFontTable) {
        FontTableWord(Word, Parameter);
        return;
    }
    if (G.Destination == dColorTable) {
        ColorTableWord(Word, Parameter);
        return;
    }

    // Destinations
    if (Word == "fonttbl" || Word == "colortbl" || Word == "pict") {
        // Text waiting in this group still belongs to the old destination, so it is inserted
        // before the switch.
        Flush();
        G.Destination = Word == "fonttbl" ? dFontTable : Word == "colortbl" ? dColorTable : dPicture;
        if (G.Destination == dPicture)
            FPicture = TPicture{};
        if (G.Destination == dColorTable)
            FColors.clear(), FColorSet = false, FRed = FGreen = FBlue = 0;
        return;
    }
    // Tested before the ignorable rule below, so the content of a group such as {\*\shppict is
    // read although it carries the \* mark.
    if (Word == "shppict" || Word == "fldrslt" || Word == "field" || Word == "shprslt" || Word == "result")
        return; // their text or picture is what a reader shows
    static const QByteArrayList Skipped = {
        "stylesheet", "info",     "header",   "headerl",     "headerr",   "headerf",   "footer",     "footerl",
        "footerr",    "footerf",  "footnote", "annotation",  "xe",        "tc",        "nonshppict", "fldinst",
        "objdata",    "objclass", "objname",  "bkmkstart",   "bkmkend",   "pn",        "listtable",  "listoverridetable",
        "revtbl",     "rsidtbl",  "generator", "themedata",  "latentstyles", "datastore", "xmlnstbl", "filetbl",
        "pgdsctbl",   "private",  "template", "docvar",      "ftnsep",    "ftnsepc",   "ftncn",      "aftnsep",
        "aftnsepc",   "aftncn",   "sn",       "sv",          "shpinst",   "colorschememapping", "mmathPr", "atnid",
        "atnauthor",  "txe",      "rxe",      "userprops",   "nesttableprops", "passwordhash", "wgrffmtfilter"};
    // Listed words are skipped with or without \*. For other words the mark counts when they are
    // the first control word of their group, so unknown ignorable groups vanish with their
    // content.
    if (Skipped.contains(Word) || (Ignorable && FirstOfGroup)) {
        Flush();
        G.Destination = dSkip;
        return;
    }

    if (FUnicodeSkipLeft > 0 && Word != "u") {
        --FUnicodeSkipLeft; // a control word in the place of the fallback counts as one character
        return;
    }

    // Text-producing words
    if (Word == "u") {
        // RTF writes code units above 32767 as negative numbers: -10179 becomes 55357, or 0xD83D,
        // the first half of a surrogate pair. Numbers that still do not fit 16 bits become U+FFFD.
        int Code = Parameter < 0 ? Parameter + 65536 : Parameter;
        if (Code < 0 || Code > 0xFFFF)
            Code = 0xFFFD;
        AppendText(QString(QChar(char16_t(Code))));
        FUnicodeSkipLeft = G.UnicodeSkip;
        return;
    }
    static const std::map<QByteArray, char16_t> Symbols = {
        {"tab", u'\t'},      {"line", 0x2028},     {"emdash", 0x2014},  {"endash", 0x2013},  {"bullet", 0x2022},
        {"lquote", 0x2018},  {"rquote", 0x2019},   {"ldblquote", 0x201C}, {"rdblquote", 0x201D}, {"emspace", 0x2003},
        {"enspace", 0x2002}, {"qmspace", 0x2005},  {"zwj", 0x200D},     {"zwnj", 0x200C},    {"nestcell", u'\t'},
        {"nestrow", 0x2028}, {"ltrmark", 0x200E},  {"rtlmark", 0x200F}};
    if (const auto Symbol = Symbols.find(Word); Symbol != Symbols.end()) {
        AppendText(QString(QChar(Symbol->second)));
        return;
    }

    // From here on words may change formatting, so the run collected so far is inserted first with
    // the old state. Flushing also decodes its bytes in the old font's code page before \f can
    // change it.
    Flush();
    TCharState& C = G.Char;
    TParaState& P = G.Para;
    const bool On = !HasParameter || Parameter != 0;
    if (Word == "par" || Word == "page" || Word == "sect") {
        EndParagraph();
    } else if (Word == "cell") {
        EnterTableIfNeeded();
        FCursor.setBlockFormat(BlockFormat());
        // Ends the cell by moving the target column on; the table grows later if content follows.
        // The column stays at or below MaxTableColumns - 1, so surplus cells share the last one.
        FColumn = std::min(FColumn + 1, std::min(FTable->columns(), MaxTableColumns - 1));
    } else if (Word == "row") {
        if (FTable) {
            // Without a table there is no row to end and the word does nothing.
            FRow = std::min(FRow + 1, FTable->rows());
            FColumn = 0;
        }
    } else if (Word == "trowd") {
        // Starts a new row definition. A table already begun keeps its columns and borders, as
        // these are read at its creation.
        FCellRights.clear();
        FRowBorders = false;
    } else if (Word == "cellx") {
        if (int(FCellRights.size()) < MaxTableColumns)
            FCellRights.push_back(Bounded(Parameter, 0, MaxTwips));
    } else if (Word == "trgaph") {
        FCellGap = Bounded(Parameter, 0, 1440);
    } else if (Word == "clbrdrt" || Word == "clbrdrl" || Word == "clbrdrb" || Word == "clbrdrr") {
        FRowBorders = true;
    } else if (Word == "intbl") {
        P.InTable = true;
    } else if (Word == "pard") {
        P = TParaState{};
    } else if (Word == "plain") {
        C = FInitialChar;
    } else if (Word == "b") {
        C.Bold = On;
    } else if (Word == "i") {
        C.Italic = On;
    } else if (Word == "ul" || Word == "uld" || Word == "uldb" || Word == "uldash" || Word == "ulth" || Word == "ulw" || Word == "ulwave") {
        C.Underline = On;
    } else if (Word == "ulnone") {
        C.Underline = false;
    } else if (Word == "strike" || Word == "striked") {
        C.Strike = On;
    } else if (Word == "v") {
        C.Hidden = On;
    } else if (Word == "fs") {
        C.HalfPoints = HasParameter ? Bounded(Parameter, 1, MaxHalfPoints) : DefaultHalfPoints;
    } else if (Word == "f") {
        C.Font = Bounded(Parameter, 0, std::numeric_limits<int>::max());
    } else if (Word == "cf") {
        C.Color = Parameter;
    } else if (Word == "highlight" || Word == "cb" || Word == "chcbpat") {
        C.Highlight = Parameter;
    } else if (Word == "super") {
        C.Vertical = On ? vpSuper : vpNone;
    } else if (Word == "sub") {
        C.Vertical = On ? vpSub : vpNone;
    } else if (Word == "nosupersub") {
        C.Vertical = vpNone;
    } else if (Word == "ql") {
        P.Align = Qt::AlignLeft;
    } else if (Word == "qc") {
        P.Align = Qt::AlignHCenter;
    } else if (Word == "qr") {
        P.Align = Qt::AlignRight;
    } else if (Word == "qj") {
        P.Align = Qt::AlignJustify;
    } else if (Word == "li") {
        P.Left = Bounded(Parameter, -MaxTwips, MaxTwips);
    } else if (Word == "ri") {
        P.Right = Bounded(Parameter, -MaxTwips, MaxTwips);
    } else if (Word == "fi") {
        P.First = Bounded(Parameter, -MaxTwips, MaxTwips);
    } else if (Word == "sb") {
        P.Before = Bounded(Parameter, 0, MaxTwips);
    } else if (Word == "sa") {
        P.After = Bounded(Parameter, 0, MaxTwips);
    } else if (Word == "sl") {
        P.Spacing = Bounded(Parameter, -MaxTwips, MaxTwips);
    } else if (Word == "slmult") {
        P.Multiple = On;
    } else if (Word == "tqr") {
        P.NextTabType = QTextOption::RightTab;
    } else if (Word == "tqc") {
        P.NextTabType = QTextOption::CenterTab;
    } else if (Word == "tqdec") {
        P.NextTabType = QTextOption::DelimiterTab;
    } else if (Word == "tx" || Word == "tb") {
        // A decimal tab aligns on a full stop. The tab type returns to left even when the stop is
        // not added, so it cannot pass to a later one.
        if (P.Tabs.size() < MaxTabStops)
            P.Tabs.append(QTextOption::Tab(Bounded(Parameter, 0, MaxTwips), P.NextTabType,
                                           P.NextTabType == QTextOption::DelimiterTab ? QChar(u'.') : QChar()));
        P.NextTabType = QTextOption::LeftTab;
    } else if (Word == "uc") {
        G.UnicodeSkip = Bounded(Parameter, 0, MaxUnicodeSkip);
    } else if (Word == "ansicpg") {
        FDocumentCodePage = Parameter > 0 ? Parameter : 1252;
    } else if (Word == "mac") {
        FDocumentCodePage = 10000;
    } else if (Word == "pc") {
        FDocumentCodePage = 437;
    } else if (Word == "pca") {
        FDocumentCodePage = 850;
    } else if (Word == "deff") {
        FDefaultFont = Bounded(Parameter, 0, std::numeric_limits<int>::max());
    } else if (Word == "deftab") {
        QTextOption Option = FDocument.defaultTextOption();
        // At least 1 twip, so \deftab0 does not set a distance of zero.
        Option.setTabStopDistance(Bounded(Parameter, 1, MaxTwips));
        FDocument.setDefaultTextOption(Option);
    }
    // Any other control word changes nothing this model shows.
}

void TRtfParser::FontTableWord(const QByteArray& Word, int Parameter)
{
    if (Word == "f") {
        if (int(FFonts.size()) >= MaxFonts && !FFonts.count(Parameter))
            return;
        FFontEntry = Parameter;
        FFontName.clear();
        FFontCharset = 0;
        FFontCodePage = 0;
        // A repeated font number starts over, dropping the earlier name and code page.
        FFonts[FFontEntry] = TFontEntry{};
    } else if (Word == "fcharset" && FFontEntry >= 0) {
        FFontCharset = Parameter;
        FFontCodePage = CodePageOfCharset(Parameter);
        FFonts[FFontEntry].CodePage = FFontCodePage;
    } else if (Word == "cpg" && FFontEntry >= 0) {
        // \cpg and \fcharset write the same field, so the later of the two decides.
        FFontCodePage = Parameter > 0 ? Parameter : 0;
        FFonts[FFontEntry].CodePage = FFontCodePage;
    }
}

void TRtfParser::ColorTableWord(const QByteArray& Word, int Parameter)
{
    // One component is enough to make the entry a real colour; those not named stay 0.
    const int Component = Bounded(Parameter, 0, 255);
    if (Word == "red")
        FRed = Component, FColorSet = true;
    else if (Word == "green")
        FGreen = Component, FColorSet = true;
    else if (Word == "blue")
        FBlue = Component, FColorSet = true;
}

// Records the type, size and scale of the picture. Nothing is drawn until FinishPicture, so these
// words may come in any order.
void TRtfParser::PictureWord(const QByteArray& Word, bool HasParameter, int Parameter, qint64 At)
{
    Q_UNUSED(HasParameter);
    Q_UNUSED(At);
    if (Word == "pngblip")
        FPicture.Type = ptPng;
    else if (Word == "jpegblip")
        FPicture.Type = ptJpeg;
    else if (Word == "dibitmap")
        FPicture.Type = ptDib;
    else if (Word == "emfblip" || Word == "wmetafile" || Word == "wbitmap" || Word == "macpict" || Word == "pmmetafile")
        FPicture.Type = ptNone; // no renderer for these: the picture is left out
    else if (Word == "picw")
        FPicture.Width = Bounded(Parameter, 0, MaxTwips);
    else if (Word == "pich")
        FPicture.Height = Bounded(Parameter, 0, MaxTwips);
    else if (Word == "picwgoal")
        FPicture.GoalWidth = Bounded(Parameter, 0, MaxTwips);
    else if (Word == "pichgoal")
        FPicture.GoalHeight = Bounded(Parameter, 0, MaxTwips);
    else if (Word == "picscalex")
        FPicture.ScaleX = Bounded(Parameter, 1, 1000);
    else if (Word == "picscaley")
        FPicture.ScaleY = Bounded(Parameter, 1, 1000);
}

void TRtfParser::PictureByte(char Byte, qint64 At)
{
    // Two digits make a byte, the high one first: "89" gives 8 * 16 + 9 = 137. White space is
    // passed over even between the two, and an odd digit at the very end is dropped.
    const int Digit = HexDigit(Byte);
    if (Digit < 0 && QChar::isSpace(uchar(Byte)))
        return;
    if (Digit < 0)
        Fail(At, QStringLiteral("picture data holds a character that is no hexadecimal digit"));
    if (FPicture.HexHigh < 0) {
        FPicture.HexHigh = Digit;
    } else {
        FPicture.Data.append(char(FPicture.HexHigh * 16 + Digit));
        FPicture.HexHigh = -1;
    }
}

void TRtfParser::ReadBinary(int Count, qint64 At)
{
    // ReadControl has already consumed the delimiting space, so the data begins exactly at FAt. A
    // count without a number is 0 and reads nothing.
    if (Count < 0 || Count > FBytes.size() - FAt)
        Fail(At, QStringLiteral("\\bin%1 runs past the end of the document").arg(Count));
    if (State().Destination == dPicture)
        FPicture.Data.append(FBytes.sliced(FAt, Count));
    FAt += Count;
}

/// A device-independent bitmap as the BMP file Qt reads: the file header the RTF omits.
QByteArray BmpFileOfDib(const QByteArray& Dib)
{
    // An empty result means the header is too short or claims a size that cannot be right;
    // FinishPicture then leaves the picture out.
    if (Dib.size() < 16)
        return {};
    const auto U32 = [&](int At) { return quint32(uchar(Dib[At])) | quint32(uchar(Dib[At + 1])) << 8 | quint32(uchar(Dib[At + 2])) << 16 | quint32(uchar(Dib[At + 3])) << 24; };
    const quint32 HeaderSize = U32(0);
    if (HeaderSize < 12 || HeaderSize > quint32(Dib.size()))
        return {};
    quint32 Palette = 0;
    if (HeaderSize >= 40 && Dib.size() >= 40) {
        const int BitCount = uchar(Dib[14]) | uchar(Dib[15]) << 8;
        const quint32 Used = U32(32);
        const quint32 Compression = U32(16);
        // The pixel offset has to step over the colour table. With 8 bits per pixel and no
        // explicit count that is 256 entries of 4 bytes, so the offset is 14 + 40 + 1024 = 1078.
        Palette = (Used ? std::min<quint32>(Used, 256) : (BitCount <= 8 ? 1u << BitCount : 0)) * 4;
        // With the 40-byte header the colour masks follow the header as separate data; larger
        // headers contain them, so nothing is added there.
        if (HeaderSize == 40 && (Compression == 3 || Compression == 6))
            Palette += Compression == 3 ? 12 : 16;
    }
    const quint32 Offset = 14 + HeaderSize + Palette;
    const quint32 FileSize = 14 + quint32(Dib.size());
    QByteArray File("BM", 2);
    // The file header is 14 bytes: the two letters and three little-endian numbers, written byte
    // by byte so that the machine's byte order does not matter.
    for (const quint32 V : {FileSize, 0u, Offset})
        for (int Shift = 0; Shift < 32; Shift += 8)
            File.append(char((V >> Shift) & 0xFF));
    File.append(Dib);
    return File;
}

void TRtfParser::FinishPicture()
{
    // Taken out and reset at once, so no way out of this method leaves old data for the next
    // picture.
    TPicture Picture = std::move(FPicture);
    FPicture = TPicture{};
    if (Picture.Type == ptNone || Picture.Data.isEmpty())
        return;
    QImage Image;
    const QByteArray Bytes = Picture.Type == ptDib ? BmpFileOfDib(Picture.Data) : Picture.Data;
    const char* Format = Picture.Type == ptPng ? "PNG" : Picture.Type == ptJpeg ? "JPEG" : "BMP";
    if (Bytes.isEmpty() || !Image.loadFromData(Bytes, Format) || Image.isNull())
        return; // a picture that cannot be read is left out, the text around it stays
    // Without a goal size the pixels count at 15 twips each, so an image 100 pixels wide becomes
    // 1500 twips; a horizontal scale of 50 then halves it to 750.
    const int Width = Picture.GoalWidth > 0 ? Picture.GoalWidth : Image.width() * TwipsPerScreenPixel;
    const int Height = Picture.GoalHeight > 0 ? Picture.GoalHeight : Image.height() * TwipsPerScreenPixel;
    // The counter gives each picture its own name. The image is registered under that name before
    // it is inserted, because the text refers to it by name alone.
    const QString Name = QStringLiteral("rtf-picture:%1").arg(++FPictureCount);
    FDocument.addResource(QTextDocument::ImageResource, QUrl(Name), Image);
    QTextImageFormat Format2;
    Format2.setName(Name);
    Format2.setWidth(std::min<qint64>(MaxTwips, qint64(Width) * Picture.ScaleX / 100));
    Format2.setHeight(std::min<qint64>(MaxTwips, qint64(Height) * Picture.ScaleY / 100));
    FGroups.back().Destination = dText; // the parent group's state decides the place
    // Paragraph words inside \pict went to PictureWord and not to the state, so the surrounding
    // group decides, through InTable, whether the picture belongs in a cell.
    if (FGroups.size() >= 2)
        FGroups.back().Para = FGroups[FGroups.size() - 2].Para;
    if (FGroups.back().Para.InTable)
        EnterTableIfNeeded();
    else
        LeaveTableIfNeeded();
    FCursor.insertImage(Format2);
}

} // namespace

TRtfReader::TRtfReader(QTextDocument& Document, const QTextCharFormat& DefaultFormat, bool UseDefaultFormat)
    : FDocument(Document), FDefaultFormat(DefaultFormat), FUseDefaultFormat(UseDefaultFormat)
{
}

void TRtfReader::Read(QByteArrayView Bytes)
{
    // Replaces the document's content. EReadError passes through to the caller.
    TRtfParser(FDocument, Bytes, FDefaultFormat, FUseDefaultFormat).Run();
}

bool TRtfReader::IsRtf(QByteArrayView Bytes)
{
    // The same test that Run makes before it parses, with leading white space allowed. A true
    // result speaks for the beginning alone; Read may still throw.
    qsizetype At = 0;
    while (At < Bytes.size() && QChar::isSpace(uchar(Bytes[At])))
        ++At;
    return Bytes.sliced(At).startsWith("{\\rtf");
}

} // namespace kiv
