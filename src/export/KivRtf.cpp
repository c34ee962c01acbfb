/*
 * Builds an RTF document in two parts: the body collects in memory as callers add text and control
 * words, and the header is made last, when the font table is complete. Body output passes through
 * Write, or TextOutStream for ready-made RTF, and both refuse once the document is finished. Each
 * font change becomes a brace group, so closing the group drops bold, italic and size without
 * switching them off. Finish has to come last: it closes the groups, writes header and body to the
 * file stream and commits it.
 */
#include "kiv/export/KivRtf.h"

#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <algorithm>

namespace kiv {

namespace {

constexpr int TwipsPerInch = 1440;

/// A control word with its numeric parameter, "\wordN".
QByteArray ControlWord(QByteArrayView Word, qint64 Value)
{
    return Word.toByteArray() + QByteArray::number(Value);
}

/// The font-table family word of a pitch-and-family byte (the family in its high bits).
QByteArrayView FamilyWord(std::uint8_t PitchAndFamily)
{
    static constexpr QByteArrayView Words[] = {"nil", "roman", "swiss", "modern", "script", "decor"};
    // The family is the high four bits: 0x22 gives 2, "swiss". Values above 5 have no word and
    // fall back to "nil".
    const unsigned Family = PitchAndFamily >> 4;
    return Family < std::size(Words) ? Words[Family] : QByteArrayView("nil");
}

// The \fprq digit: 0 default, 1 fixed, 2 variable pitch.
int PitchDigit(TFontPitch Pitch)
{
    switch (Pitch) {
    case fpVariable: return 2;
    case fpFixed: return 1;
    case fpDefault: break;
    }
    return 0;
}

} // namespace

// Works byte by byte on the Windows-1252 form and looks back at the UTF-16 text for what that form
// cannot hold. This needs exactly one byte per code unit, so that Ansi[i] and Text[i] are the same
// character.
QByteArray KivRtfText(const QString& Text)
{
    const QByteArray Ansi = EncodeWindows1252(Text);
    QByteArray Rtf;
    Rtf.reserve(Ansi.size());
    for (qsizetype i = 0; i < Ansi.size(); ++i) {
        const char Byte = Ansi[i];
        if (Byte == '?' && Text[i] != u'?') {
            // RTF counts \u in signed 16-bit code units; a pair of surrogates gives two.
            Rtf += "\\u" + QByteArray::number(std::int16_t(Text[i].unicode())) + '?';
            continue;
        }
        if (Byte == '\\' || Byte == '{' || Byte == '}') {
            Rtf += '\\';
            Rtf += Byte;
        } else if (static_cast<unsigned char>(Byte) >= 0x80) {
            // RTF is 7-bit text: the upper half of Windows-1252 goes as \'hh.
            Rtf += "\\'" + QByteArray::number(static_cast<unsigned char>(Byte), 16);
        } else {
            Rtf += Byte;
        }
    }
    return Rtf;
}

// TKivRtfFont

TKivRtfFont::TKivRtfFont() = default;

TKivRtfFont::~TKivRtfFont() = default;

// The derived fields come from the entry's own copy, at that copy's resolution, so they always
// match FFont. The entry number is left alone.
void TKivRtfFont::SetFont(const TFont& Value)
{
    FFont.Assign(&Value);
    const LOGFONTW Log = LogFontOf(FFont, FFont.PixelsPerInch());
    FPitchAndFamily = Log.lfPitchAndFamily;
    FCharSet = Log.lfCharSet;
    FName = FaceName(Log);
}

void TKivRtfFont::Assign(const TKivRtfFont& Source)
{
    SetFont(Source.Font());
}

bool TKivRtfFont::FontSame(const TFont& F) const
{
    return F.Style() == FFont.Style() && F.Size() == FFont.Size() && F.Color() == FFont.Color()
           && DefinitionSame(F);
}

// Size and style are left out on purpose: WriteFont puts them in the body, so regular and bold
// text of one face share a table entry.
bool TKivRtfFont::DefinitionSame(const TFont& F) const
{
    return F.Pitch() == FFont.Pitch() && F.Name() == FFont.Name();
}

// Only switches that are on get written, so the caller must start from formatting without bold,
// italic or underline, as a fresh group or \plain gives. A 12-point font in entry 1 gives
// "\f1\fs24 ".
void TKivRtfFont::WriteFont(TKivRtfFile& RtfFile) const
{
    QByteArray Rtf = ControlWord("\\f", FNumber) + ControlWord("\\fs", 2 * qint64(FFont.Size()));
    const TFontStyles Style = FFont.Style();
    if (Style.Contains(fsBold))
        Rtf += "\\b";
    if (Style.Contains(fsItalic))
        Rtf += "\\i";
    if (Style.Contains(fsUnderline))
        Rtf += "\\ul";
    // The space ends the last control word; without it, following text could be read as part of
    // that word.
    Rtf += ' ';
    RtfFile.Write(Rtf);
}

void TKivRtfFont::WriteHeader(TStream& Stream) const
{
    // The character set is always declared as 0: the text itself is Windows-1252 with
    // \u escapes for everything else, whatever the font's character set.
    const QByteArray Rtf = "{" + ControlWord("\\f", FNumber) + "\\f" + FamilyWord(FPitchAndFamily).toByteArray()
                           + "\\fcharset0" + ControlWord("\\fprq", PitchDigit(FFont.Pitch())) + ' '
                           + KivRtfText(FName) + ";}";
    Stream.WriteBytes(Rtf);
}

// TKivRtfFile

TKivRtfFile::TKivRtfFile(const QString& FileName)
    : FWriteStream(std::make_unique<TAtomicFileStream>(FileName)),
      FPageSetup(std::make_unique<TKivPageSetup>())
{
    // The default font becomes entry 1 and is written outside any group, so it applies wherever no
    // font group is open. ParagraphDefault relies on this entry being first.
    AddFont(std::make_unique<TKivRtfFont>());
    FRtfFont->SetFont(FFont);
    Write("\\pard\\plain ");
    FRtfFont->WriteFont(*this);
}

TKivRtfFile::~TKivRtfFile() = default;

void TKivRtfFile::Finish()
{
    CheckOpen();
    while (FBraceCount > 0)
        PopBrace();
    // Matches the opening brace that WriteFile puts before the body. It must be written before
    // FFinished is set, because Write refuses afterwards.
    Write("}");
    // Set before the file is written, so a failed write cannot be followed by a second Finish that
    // appends another brace.
    FFinished = true;
    WriteFile();
    FWriteStream->Commit();
}

void TKivRtfFile::CheckOpen() const
{
    if (FFinished)
        throw EInvalidOperation(QStringLiteral("The RTF document \"%1\" is already finished")
                                    .arg(FWriteStream->FileName()));
}

void TKivRtfFile::SetRtfFont(TKivRtfFont* Value)
{
    // Compares addresses, not fonts: the table owns its entries, and a pointer from elsewhere
    // could dangle.
    const auto Entry = std::find_if(FFontList.begin(), FFontList.end(),
                                    [Value](const auto& Font) { return Font.get() == Value; });
    if (Entry == FFontList.end())
        throw EInvalidOperation(QStringLiteral("The font is not in the font table of the RTF document"));
    FRtfFont = Value;
}

void TKivRtfFile::SetFont(const TFont& Value)
{
    if (FRtfFont->FontSame(Value))
        return;
    // Reuses an entry of the same face even when size or style differ; the entry then takes the
    // new font, so the next FontSame check compares with what was written last.
    const auto Entry = std::find_if(FFontList.begin(), FFontList.end(),
                                    [&Value](const auto& Font) { return Font->DefinitionSame(Value); });
    if (Entry != FFontList.end())
        FRtfFont = Entry->get();
    else
        AddFont(std::make_unique<TKivRtfFont>());
    FFont.Assign(&Value);
    FRtfFont->SetFont(FFont);
    // Font groups replace each other and do not nest. On the first change no group is open, and
    // PopBrace writes nothing.
    PopBrace();
    PushBrace();
    FRtfFont->WriteFont(*this);
}

void TKivRtfFile::SetPageSetup(const TKivPageSetup& Value)
{
    FPageSetup->Assign(&Value);
}

void TKivRtfFile::AddFont(std::unique_ptr<TKivRtfFont> Font)
{
    if (!Font)
        throw EInvalidOperation(QStringLiteral("No font to add to the font table of the RTF document"));
    FFontList.push_back(std::move(Font));
    FRtfFont = FFontList.back().get();
    // The number is the table size after the append, so numbering starts at 1. Entries live on the
    // heap, so FRtfFont stays valid when the vector grows.
    FRtfFont->SetNumber(int(FFontList.size()));
}

void TKivRtfFile::StartBorder()
{
    FBorder = true;
}

void TKivRtfFile::EndBorder()
{
    // Cleared before ParagraphDefault, which would otherwise give the closing paragraph a border
    // too.
    FBorder = false;
    if (FBorderType == rbtBottom)
        return;
    ParagraphDefault();
    NewParagraph();
}

void TKivRtfFile::Write(QByteArrayView Rtf)
{
    CheckOpen();
    FStream.WriteBuffer(Rtf.data(), Rtf.size());
}

void TKivRtfFile::TextOut(const QString& Text)
{
    Write(KivRtfText(Text));
}

void TKivRtfFile::TextOutStream(TStream& Source)
{
    // The copy bypasses Write, so the check is made here.
    CheckOpen();
    FStream.CopyFrom(Source, 0);
}

void TKivRtfFile::NewParagraph()
{
    Write("\\par ");
}

void TKivRtfFile::PushBrace()
{
    Write("{");
    ++FBraceCount;
}

void TKivRtfFile::PopBrace()
{
    if (FBraceCount <= 0)
        return;
    Write("}");
    --FBraceCount;
}

// The order matters: the font group is closed first so that the paragraph's formatting lands
// outside it, and \pard comes before the border because it resets paragraph properties.
void TKivRtfFile::ParagraphDefault()
{
    PopBrace();
    Write("\\pard");
    if (FPageBreak)
        Write(" \\page");
    if (FBorder)
        Write(FBorderType == rbtBox ? "\\box\\brdrs " : "\\brdrb\\brdrs ");
    // Font 1 keeps the last font of its face that was set, bold or underlined perhaps;
    // outside the font groups that would carry over into every later group, so the
    // paragraph goes back to the document's default font.
    TKivRtfFont& DefaultFont = *FFontList.front();
    DefaultFont.SetFont(TFont());
    FRtfFont = &DefaultFont;
    DefaultFont.WriteFont(*this);
}

void TKivRtfFile::StartFrame(int X, int Y, int Width, int Height)
{
    // The position words must follow the \pard written here, which would otherwise reset them.
    ParagraphDefault();
    QByteArray Rtf = "\\posyt\\phmrg" + ControlWord("\\posx", X) + ControlWord("\\posy", Y);
    if (Width > 0)
        Rtf += ControlWord("\\absw", Width);
    if (Height > 0)
        Rtf += ControlWord("\\absh", Height);
    Rtf += "\\dxfrtext180\\dfrmtxtx180\\dfrmtxty0 ";
    Write(Rtf);
}

void TKivRtfFile::EndFrame()
{
    // The framed paragraph has to end before \pard, or the reset would apply to the frame's own
    // text.
    NewParagraph();
    ParagraphDefault();
}

void TKivRtfFile::DefineTab(int XPos, TKivTabAlignment Alignment)
{
    // RTF puts the alignment before the position it applies to: a right tab at 2880 is
    // "\tqr\tx2880 ". A left tab needs no alignment word.
    QByteArray Rtf;
    if (Alignment == taCenter)
        Rtf = "\\tqc";
    else if (Alignment == taRight)
        Rtf = "\\tqr";
    Write(Rtf + ControlWord("\\tx", XPos) + ' ');
}

void TKivRtfFile::Tab()
{
    Write("\\tab ");
}

qint64 TKivRtfFile::Twips(double Length) const
{
    // Converts to inches first, then rounds once: half an inch gives 720.
    return Round(FPageSetup->UM().ToIn(Length, FPageSetup->Units()) * TwipsPerInch);
}

QByteArray TKivRtfFile::PageFormatting() const
{
    const TKivPageSetup& Setup = *FPageSetup;
    const qint64 Width = Twips(Setup.Width());
    const qint64 Height = Twips(Setup.Height());
    const int Paper = Setup.ZelPrinterSetup().PaperSize();
    QByteArray Rtf;
    // With psUseCurrent no paper size is written; margins and orientation still are.
    if (Setup.Size() == psCustom)
        Rtf = ControlWord("\\paperw", Width) + ControlWord("\\paperh", Height) + ControlWord("\\psz", Paper);
    else if (Setup.Size() != psUseCurrent)
        Rtf = ControlWord("\\paperh", Height) + ControlWord("\\paperw", Width) + ControlWord("\\psz", Paper);
    // A length of 0 keeps its number: a bare control word takes a reader's default.
    Rtf += ControlWord("\\margl", Twips(Setup.LeftMargin())) + ControlWord("\\margr", Twips(Setup.RightMargin()))
           + ControlWord("\\margt", Twips(Setup.TopMargin()))
           + ControlWord("\\margb", Twips(Setup.BottomMargin()));
    if (Setup.Orientation() == poLandscape)
        Rtf += "\\landscape";
    return Rtf;
}

void TKivRtfFile::WriteFile()
{
    // The font table can only be written now, since body text may add fonts until the end. The
    // brace after the loop closes the table, and the final space ends the last page control word.
    TMemoryStream Head;
    Head.WriteBytes(QByteArrayLiteral("{\\rtf1\\ansi {\\fonttbl"));
    for (const auto& Font : FFontList)
        Font->WriteHeader(Head);
    Head.WriteBytes("}" + PageFormatting() + ' ');
    Head.SaveToStream(*FWriteStream);
    FStream.SaveToStream(*FWriteStream);
}

} // namespace kiv
