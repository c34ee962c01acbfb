#pragma once

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/printing/PSetup.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace kiv {

class TKivRtfFile;

/// The border a bordered paragraph gets: a box around it or a line below it.
enum TKivRtfBorderType : std::uint8_t { rbtBox, rbtBottom };
/// How text aligns at a tab stop.
enum TKivTabAlignment : std::uint8_t { taLeft, taCenter, taRight };

/// The RTF form of plain text: backslashes and braces are escaped, characters of
/// Windows-1252 are written as its single bytes (the upper half as "\'hh"), every
/// other UTF-16 code unit as "\uN?" (N signed, "?" the fallback a reader without
/// Unicode shows).
QByteArray KivRtfText(const QString& Text);

/// One entry of an RTF document's font table: a font number and the face, pitch and
/// character set of the font last given to the entry, whose copy it keeps.
class TKivRtfFont {
public:
    TKivRtfFont();
    TKivRtfFont(const TKivRtfFont&) = delete;
    TKivRtfFont& operator=(const TKivRtfFont&) = delete;
    virtual ~TKivRtfFont();

    /// The number ("\fN") of the entry in the font table; the first entry is 1.
    int Number() const { return FNumber; }
    void SetNumber(int Value) { FNumber = Value; }
    /// The pitch-and-family byte of the font's logical font.
    std::uint8_t PitchAndFamily() const { return FPitchAndFamily; }
    /// The character set of the font's logical font.
    std::uint8_t CharSet() const { return FCharSet; }
    /// The face name of the font's logical font.
    const QString& Name() const { return FName; }

    const TFont& Font() const { return FFont; }
    /// Copies `Value` and takes pitch-and-family, character set and face name from the
    /// copy's logical font.
    virtual void SetFont(const TFont& Value);
    /// Takes the font of another entry.
    virtual void Assign(const TKivRtfFont& Source);
    /// True when `F` has this entry's style, point size, colour, pitch and name (the
    /// name compared exactly): setting it changes nothing in the document.
    virtual bool FontSame(const TFont& F) const;
    /// True when `F` has this entry's pitch and name: it can share the table entry.
    virtual bool DefinitionSame(const TFont& F) const;
    /// Writes the character formatting of the font to the body of `RtfFile`: number,
    /// size in half points, bold, italic and underline (strike-out is not written).
    void WriteFont(TKivRtfFile& RtfFile) const;
    /// Writes the entry's font-table definition "{\fN\ffamily\fcharset0\fprqP name;}".
    virtual void WriteHeader(TStream& Stream) const;

private:
    int FNumber = 0;
    std::uint8_t FPitchAndFamily = 0;
    std::uint8_t FCharSet = 0;
    QString FName;
    TFont FFont;
};

/// Writes the RTF document of a report page with the rich-text output type. Bands and
/// labels write paragraphs, tab stops, fonts and text into a body held in memory; the
/// font table grows as fonts are met. Finish writes the whole document (header, font
/// table, paper and margins from the page setup, body) to the file in one go: the
/// bytes go to a temporary file beside the target, which replaces the target only
/// when everything was written. A writer destroyed without Finish leaves the target
/// as it was.
///
/// Each font change opens a group that starts with the font's formatting; the next
/// font change, the next default paragraph or the end of the document closes it.
class TKivRtfFile {
public:
    using TFontList = std::vector<std::unique_ptr<TKivRtfFont>>;

    /// Starts a document for `FileName` with a default page setup and the default
    /// font as font 1. Raises EFCreateError when the file's folder takes no file.
    explicit TKivRtfFile(const QString& FileName);
    TKivRtfFile(const TKivRtfFile&) = delete;
    TKivRtfFile& operator=(const TKivRtfFile&) = delete;
    /// Frees everything; without Finish nothing reaches the file.
    virtual ~TKivRtfFile();

    /// Closes every open group and the document, writes it to the file and renames it
    /// into place. Raises EWriteError naming the file when that fails (the target is
    /// then left as it was), and EInvalidOperation when called a second time.
    void Finish();
    /// True once Finish has been called; the writer takes nothing more then.
    bool Finished() const { return FFinished; }

    /// The document body written so far.
    const TMemoryStream& Stream() const { return FStream; }
    /// The stream of the output file (a temporary file until Finish).
    const TStream& WriteStream() const { return *FWriteStream; }
    /// The font table, in number order.
    const TFontList& FontList() const { return FFontList; }
    /// The number of groups opened with PushBrace and not yet closed.
    int BraceCount() const { return FBraceCount; }
    /// Paragraphs started by ParagraphDefault get a border.
    bool Border() const { return FBorder; }
    void SetBorder(bool Value) { FBorder = Value; }
    TKivRtfBorderType BorderType() const { return FBorderType; }
    void SetBorderType(TKivRtfBorderType Value) { FBorderType = Value; }
    /// The next ParagraphDefault also breaks the page.
    bool PageBreak() const { return FPageBreak; }
    void SetPageBreak(bool Value) { FPageBreak = Value; }

    /// The current font-table entry.
    TKivRtfFont* RtfFont() const { return FRtfFont; }
    /// Makes `Value`, an entry of the font table, current; writes nothing. Raises
    /// EInvalidOperation for anything else.
    virtual void SetRtfFont(TKivRtfFont* Value);
    /// The font most recently set.
    const TFont& Font() const { return FFont; }
    /// Switches the text to `Value`: unless the current entry already has that font, the
    /// first entry of the same pitch and name (or a new one) becomes current, the open
    /// font group is closed and a new one opened with the font's formatting.
    void SetFont(const TFont& Value);
    const TKivPageSetup& PageSetup() const { return *FPageSetup; }
    /// Copies `Value` into the writer's own page setup.
    void SetPageSetup(const TKivPageSetup& Value);

    /// Appends `Font` to the font table with the next number and makes it current.
    virtual void AddFont(std::unique_ptr<TKivRtfFont> Font);
    /// Starts bordered paragraphs.
    virtual void StartBorder();
    /// Ends bordered paragraphs; after a box, a default paragraph is started and ended.
    virtual void EndBorder();
    /// Appends ready-made RTF (control words) to the body as it stands.
    void Write(QByteArrayView Rtf);
    /// Appends plain text to the body in its RTF form (KivRtfText).
    virtual void TextOut(const QString& Text);
    /// Appends the whole of `Source`, read from its start, to the body byte for byte
    /// (ready-made RTF of rich-text labels).
    virtual void TextOutStream(TStream& Source);
    /// Ends the paragraph ("\par ").
    virtual void NewParagraph();
    /// Opens a group.
    virtual void PushBrace();
    /// Closes the last group opened with PushBrace; nothing when none is open.
    virtual void PopBrace();
    /// Closes the open group and starts a paragraph with default formatting, a page
    /// break when PageBreak is set, the border when Border is set, and the document's
    /// default font (font 1).
    void ParagraphDefault();
    /// Starts a default paragraph in a frame at (`X`, `Y`) from the margins, `Width`
    /// wide and `Height` high (twips; 0 or less leaves a size to the text).
    void StartFrame(int X, int Y, int Width, int Height);
    /// Ends the frame's paragraph and starts a default one.
    void EndFrame();
    /// Defines a tab stop at `XPos` twips.
    virtual void DefineTab(int XPos, TKivTabAlignment Alignment);
    /// Moves to the next tab stop.
    virtual void Tab();

protected:
    /// Writes the document (header, font table, paper, margins, orientation, body) to
    /// the file stream.
    virtual void WriteFile();

private:
    /// A length of the page setup in twips.
    qint64 Twips(double Length) const;
    QByteArray PageFormatting() const;
    void CheckOpen() const;

    std::unique_ptr<TAtomicFileStream> FWriteStream;
    TMemoryStream FStream;
    TFont FFont;
    TKivRtfFont* FRtfFont = nullptr;
    TFontList FFontList;
    int FBraceCount = 0;
    std::unique_ptr<TKivPageSetup> FPageSetup;
    bool FBorder = false;
    TKivRtfBorderType FBorderType = rbtBox;
    bool FPageBreak = false;
    bool FFinished = false;
};

} // namespace kiv
