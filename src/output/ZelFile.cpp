/*
 * Records drawing calls as a stream of little-endian records that open with a 16-bit code, and
 * plays, exports, checks, saves and loads that stream. Fonts, pens and brushes are kept in an
 * object table and selected by index, and a page table holds the offsets at which the pages begin.
 * Recording runs from BeginDoc through NewPage to EndDoc, which also writes the file when one is
 * wanted. Reading goes through ReadPage to ReadRecord, which sends a record to a device, to an
 * export filter or nowhere. Writers and readers must agree field by field, as must FileHead and
 * LoadParts.
 */
#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelMissingCharacters.h"

#include "kiv/drawing/ZelBitmap.h"
#include "kiv/drawing/ZelCtrl.h"
#include "kiv/drawing/ZelRtfP.h"
#include "kiv/drawing/ZelSymbol.h"
#include "kiv/output/ZelRecordReceiver.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/forms/Screen.h"
#include "kiv/platform/graphics/DeviceContext.h"
#include "kiv/platform/graphics/Graphic.h"
#include "kiv/platform/rtl/Encoding.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/Rounding.h"

#include <QtEndian>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <type_traits>

namespace kiv {

namespace {

// Page offsets and length fields are stored as signed 32-bit numbers, which sets this limit for
// the record stream and for a single blob or text.
constexpr qint64 MaxStreamSize = std::numeric_limits<qint32>::max();
// A selection stores its index as a signed 16-bit number, so indexes run from 0 to 32766 and -1
// stays free for "nothing selected".
constexpr int MaxObjects = 32767;
// The point count of a polygon record is a signed 16-bit field as well.
constexpr int MaxPolyPoints = 32767;

// These predicates are the one place where layouts are tied to versions. A file of version 3.5,
// for example, has one-byte text, 16-bit string counts, a printer-info header with the collate
// flag, and justified text with its full rectangle; one of version 4.5 has one-byte text but
// 32-bit counts.
bool IsAnsiVersion(float Version) { return Version < 5.0f; }
bool HasWordStringCounts(float Version) { return Version < 4.0f; }
bool HasPrinterInfoHeader(float Version) { return Version < 4.0f; }
bool HasCollatedCopies(float Version) { return Version >= 3.0f; }
bool HasJustifyFullRect(float Version) { return Version > 1.0f; }

// Restores a stream's position when a read through it ends, also by an error.
class TPositionKeeper {
public:
    // Only a reference is held, so the stream must outlive the keeper and must not be replaced
    // while one is alive.
    explicit TPositionKeeper(TStream& Stream) : FStream(Stream), FPosition(Stream.Position()) {}
    ~TPositionKeeper() { FStream.SetPosition(FPosition); }
    TPositionKeeper(const TPositionKeeper&) = delete;
    TPositionKeeper& operator=(const TPositionKeeper&) = delete;

private:
    TStream& FStream;
    qint64 FPosition;
};

// Runs Work, which reads records of page Page; a malformed record's error then names
// the page ("Page 2: Bad length ..."), since the offsets it gives mean little alone.
template <typename TWork>
auto WithinPage(int Page, TWork&& Work) -> decltype(Work())
{
    // Only EReadError gets the page number. Others, such as the ERangeError for a zoom below 1
    // percent, pass through with their own message.
    try {
        return Work();
    } catch (EReadError& E) {
        // The caught object itself is changed and thrown on, so its type and the offsets in its
        // text survive.
        E.SetMessage(QStringLiteral("Page ") + QString::number(Page) + QStringLiteral(": ") + E.Message());
        throw;
    }
}

// Reads Count bytes of the part What of a page file being loaded.
QByteArray ReadPart(TStream& Stream, qint64 Count, const QString& What)
{
    // Checked before any byte is taken, so on a short file the position still stands at the start
    // of the part and the message can give it. Count must not be negative here; callers with
    // counts from the file test them first.
    const qint64 Remaining = Stream.Size() - Stream.Position();
    if (Count > Remaining)
        throw EReadError(QStringLiteral("Page file truncated at offset %1: %2 needs %3 bytes, %4 remain")
                             .arg(Stream.Position())
                             .arg(What)
                             .arg(Count)
                             .arg(Remaining));
    return Stream.ReadBytes(Count);
}

// Size of the body that follows an object-table kind code; an unknown code has none.
int ObjectBodySize(quint16 Kind, bool AnsiFont)
{
    // LoadParts reads the kind code, asks here how many bytes follow, and hands both to
    // TZelZelFileObject::Read. The sizes must therefore match what that method consumes, or the
    // next entry would be read from the wrong place.
    switch (Kind) {
    case zokFont: return AnsiFont ? TZelAnsiLogFont::ByteSize : TZelLogFont::ByteSize;
    case zokPen: return TZelLogPen::ByteSize;
    case zokBrush: return TZelLogBrush::ByteSize;
    default: return 0;
    }
}

[[noreturn]] Q_DECL_COLD_FUNCTION void RaiseTooLong(qint64 Size, const char* What)
{
    throw EWriteError(QStringLiteral("%1 of %2 bytes is too large for a page file (at most 2 GiB)")
                          .arg(QString::fromLatin1(What))
                          .arg(Size));
}

[[noreturn]] Q_DECL_COLD_FUNCTION void RaiseNotRecording()
{
    throw EInvalidOperation(QStringLiteral("The page file is not recording; BeginDoc starts it"));
}

// Every text record checks its length: the message is made apart, so that the check
// stays a compare where it is inlined.
inline qint32 CheckedLength(qint64 Size, const char* What)
{
    // A text of 1,073,741,824 UTF-16 units takes 2,147,483,648 bytes, one more than a signed
    // 32-bit length can give, and is the first to be refused.
    if (Size > MaxStreamSize)
        RaiseTooLong(Size, What);
    return qint32(Size);
}

void AppendUtf16(TZelBytes& Out, const QChar* Text, qsizetype Count)
{
    // Count is in UTF-16 units, so a character outside the BMP counts as two and takes four bytes.
    TZelByteWriter W(Out);
    // On such a machine the units already lie in memory as the file wants them and are copied in
    // one piece; otherwise each unit is turned on its own.
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        W.Bytes(Text, Count * 2);
    } else {
        for (qsizetype I = 0; I < Count; ++I)
            W.Word(Text[I].unicode());
    }
}

QString Utf16FromLittleEndian(const QByteArray& Bytes)
{
    // The division rounds down: 7 bytes give 3 units. The uninitialized text is filled completely
    // by the next call, which converts just as many units.
    QString Text(Bytes.size() / 2, Qt::Uninitialized);
    qFromLittleEndian<quint16>(Bytes.constData(), Text.size(), Text.data());
    return Text;
}

} // namespace

// --- TZelZelFileObject ------------------------------------------------------------

std::string TZelZelFileObject::Key() const
{
    // The key is the entry's bytes as they would be recorded, led by the kind. Without that first
    // byte a pen and a brush with the same field bytes could be taken for one object.
    TZelBytes Bytes;
    TZelByteWriter W(Bytes);
    W.Byte(ObjectType);
    switch (ObjectType) {
    case zotNone: break;
    case zotFont: {
        // The cast writes the fixed attributes without the name array. The name follows as text,
        // so what lies in the array behind its terminator does not tell two equal fonts apart.
        static_cast<const TZelLogFontAttributes&>(LogFont).Write(W);
        const QString Name = LogFont.FaceName();
        AppendUtf16(Bytes, Name.constData(), Name.size());
        break;
    }
    case zotPen: LogPen.Write(W); break;
    case zotBrush: LogBrush.Write(W); break;
    }
    // The length is given because the fields contain zero bytes, at which a C string would end.
    return std::string(Bytes.Data(), std::size_t(Bytes.Size()));
}

namespace {

// Equal records of the object table, in the sense of TZelZelFileObject::Key.
bool SameLog(const TZelLogPen& A, const TZelLogPen& B) { return A == B; }
bool SameLog(const TZelLogBrush& A, const TZelLogBrush& B) { return A == B; }

bool SameLog(const TZelLogFont& A, const TZelLogFont& B)
{
    // The cast compares the attributes alone; the raw name arrays may differ behind their
    // terminators and still hold the same name.
    if (!(static_cast<const TZelLogFontAttributes&>(A) == static_cast<const TZelLogFontAttributes&>(B)))
        return false;
    for (std::size_t I = 0; I < A.Name.size(); ++I) {
        // The difference is tested before the terminator, so "Arial" and "Arial Black" part at the
        // sixth unit, where one holds zero and the other a space.
        if (A.Name[I] != B.Name[I])
            return false;
        if (A.Name[I] == 0)
            return true;
    }
    // Reached by names that fill the array without a terminator and agree in every unit.
    return true;
}

// Whether two logical fonts agree in every field that a font entry takes from them
// (SelectNewFont): the entry's size, colour and face name come from the font. Only
// these are compared: the canvas has just stored the height and the angle, and a
// wider load over those fresh 4-byte stores would wait for them to reach the cache.
bool SameRecordedFields(const LOGFONTW& A, const LOGFONTW& B)
{
    // The eight one-byte fields from lfItalic to lfPitchAndFamily, without padding.
    constexpr std::size_t ByteFields = offsetof(LOGFONTW, lfFaceName) - offsetof(LOGFONTW, lfItalic);
    // The block is compared with memcmp, which would also compare padding or a wider field that
    // came between. This stops the build if the structure changes.
    static_assert(ByteFields == 8);
    // The height and the face name are left out here; SetLogFont compares them from the TFont
    // instead.
    return A.lfEscapement == B.lfEscapement && A.lfWeight == B.lfWeight
        && std::memcmp(&A.lfItalic, &B.lfItalic, ByteFields) == 0;
}

} // namespace

bool TZelZelFileObject::SameAs(const TZelZelFileObject& Other) const
{
    // The kind decides which of the three logs has a meaning, so the other two are not compared.
    if (ObjectType != Other.ObjectType)
        return false;
    switch (ObjectType) {
    case zotNone: return true;
    case zotPen: return SameLog(LogPen, Other.LogPen);
    case zotBrush: return SameLog(LogBrush, Other.LogBrush);
    case zotFont: return SameLog(LogFont, Other.LogFont);
    }
    return false;
}

void TZelZelFileObject::Write(TZelByteWriter& W, bool AnsiFont) const
{
    // The kind code goes first as a word of its own, because LoadParts needs it to know how long
    // the rest of the entry is.
    switch (ObjectType) {
    case zotNone:
        // The kind code alone keeps the table's count and the entries after it.
        W.Word(zokNone);
        break;
    case zotFont:
        W.Word(zokFont);
        // AnsiFont follows from the file version. In memory fonts are in the wide form, so they
        // are narrowed here for files below version 5.
        if (AnsiFont) {
            TZelAnsiLogFont Ansi;
            // Copies the attributes that both font forms share; the face name is stored
            // differently and is set apart from them.
            static_cast<TZelLogFontAttributes&>(Ansi) = LogFont;
            Ansi.SetFaceName(LogFont.FaceName());
            Ansi.Write(W);
        } else {
            LogFont.Write(W);
        }
        break;
    case zotPen:
        W.Word(zokPen);
        LogPen.Write(W);
        break;
    case zotBrush:
        W.Word(zokBrush);
        LogBrush.Write(W);
        break;
    }
}

TZelZelFileObject TZelZelFileObject::Read(TZelByteReader& R, bool AnsiFont)
{
    // Starts as zotNone with default logs; a known kind fills just the log that belongs to it.
    TZelZelFileObject Object;
    const quint16 Kind = R.Word();
    switch (Kind) {
    case zokFont:
        Object.ObjectType = zotFont;
        // Fonts of older files are widened as they are read, so playing and comparing deal with
        // one form. Write turns them back when such a file is saved.
        Object.LogFont = AnsiFont ? TZelAnsiLogFont::Read(R).ToLogFont() : TZelLogFont::Read(R);
        break;
    case zokPen:
        Object.ObjectType = zotPen;
        Object.LogPen = TZelLogPen::Read(R);
        break;
    case zokBrush:
        Object.ObjectType = zotBrush;
        Object.LogBrush = TZelLogBrush::Read(R);
        break;
    default:
        // An entry of a kind this library does not know has no body; it stays zotNone
        // and selects nothing.
        break;
    }
    return Object;
}

// --- TZelFile -----------------------------------------------------------------------

TZelFile::TZelFile() = default;

TZelFile::~TZelFile() = default;

void TZelFile::Clear()
{
    // The page table goes together with the stream, since its entries are offsets into it.
    FStream.reset();
    FPages.clear();
}

// --- TZelZelFile: properties ----------------------------------------------------------

TZelZelFile::TZelZelFile()
{
    // A default only: the setters store into FZelFileInfo, which LoadParts and PlaybackCopy later
    // overwrite as a whole.
    const int Ppi = Screen().PixelsPerInch();
    SetPixelsPerInchX(Ppi);
    SetPixelsPerInchY(Ppi);
}

TZelZelFile::~TZelZelFile()
{
    // No device is at hand any more, so the objects left from playing single records are deleted
    // without selecting stock objects first.
    DeleteObjects(nullptr);
}

int TZelZelFile::PageWidth() const
{
    // The setup gives inches: 8.5 inches at 96 pixels per inch make 816 pixels.
    return int(Round(FZelPrinterSetup.Width() * PixelsPerInchX()));
}

int TZelZelFile::PageHeight() const
{
    return int(Round(FZelPrinterSetup.Length() * PixelsPerInchY()));
}

void TZelZelFile::SetPixelsPerInchX(int Value)
{
    // The field is an unsigned 16-bit number. Zero can be stored, but ReadRecord refuses to play
    // such a file because it divides by the resolution.
    if (Value < 0 || Value > 0xFFFF)
        throw ERangeError(QStringLiteral("A page file resolution of %1 pixels per inch is out of range").arg(Value));
    FZelFileInfo.PixelsPerInchX = quint16(Value);
}

void TZelZelFile::SetPixelsPerInchY(int Value)
{
    if (Value < 0 || Value > 0xFFFF)
        throw ERangeError(QStringLiteral("A page file resolution of %1 pixels per inch is out of range").arg(Value));
    FZelFileInfo.PixelsPerInchY = quint16(Value);
}

void TZelZelFile::SetUserStream(TStream& Value)
{
    // Earlier data is replaced, not added to. Clear empties this stream too, so application data
    // has to be set after BeginDoc or a load, or it is lost.
    FUserStream.Clear();
    FUserStream.CopyFrom(Value, 0);
}

// --- recording ----------------------------------------------------------------------

void TZelZelFile::BeginDoc()
{
    FPercentDone = 0;
    // The version of a file loaded before must not survive: readers and FileHead go by it, while
    // the records made from now on have the current layout.
    FZelFileHeader = TZelFileHeader();
    Clear();
    // Comes after Clear, which drops the old stream along with its pages and objects.
    FStream = std::make_unique<TZelStream>();
    if (FCreateFile && !FFileName.isEmpty())
        SpillIntoFile();
    // A copy of the settings at the start of the document. Later pages may change
    // FZelPrinterSetup, but the head of the file is written from this copy.
    FDocumentPrinterSetup.Assign(FZelPrinterSetup);
    // The first page begins at offset 0, before anything is in the stream; StartPageRecords then
    // writes its first records there.
    FPages.push_back({0});
    StartPageRecords();
    // Set only when the first page's opening records are in the stream. From here the last page
    // counts as incomplete, and saving does nothing until EndDoc.
    FRunning = true;
}

void TZelZelFile::SpillIntoFile()
{
    // The records go to the file's replacement as they are made and are written once.
    // A file that cannot be made now is made again by EndDoc, which then tells why it
    // cannot, as it did before a spill of its own was recorded.
    try {
        // Only the failure to create the file is swallowed. In that case the records stay in the
        // stream's own storage and SpillsInto later sends SaveToFile down its ordinary path.
        FStream->SpillInto(std::make_unique<TAtomicFileStream>(FFileName));
    } catch (const EFCreateError&) {
    }
}

void TZelZelFile::StartPageRecords()
{
    // The settings have to be the first record of the page: GetPagePrinterInfo goes to the page's
    // offset and looks at that one record only.
    FZelPrinterSetup.WriteToStream(*FStream);
    WriteType(zrcPageStart);
}

void TZelZelFile::NewPage()
{
    WriteType(zrcPageEnd);
    // Must come before the next line, which narrows the position to 32 bits. A page that starts
    // beyond the limit would get a wrong offset.
    CheckStreamLimit();
    // The position is the end of the stream here, since reading a page during recording puts it
    // back.
    FPages.push_back({qint32(FStream->Position())});
    StartPageRecords();
    // PlayPage forgets all selections at the start of a page, so that pages can be played in any
    // order. What is selected now must therefore be recorded again on the new page, or its first
    // text and shapes would have no font, pen or brush.
    for (const TSelected& Selected : {FCurrFont, FCurrPen, FCurrBrush}) {
        if (Selected.Current != -1)
            WriteSelection(Selected.Current);
    }
}

void TZelZelFile::EndDoc()
{
    // Closes the last page, which no NewPage follows, so that reading it stops at its mark.
    WriteType(zrcPageEnd);
    // The counts are set here for a document that is not written; FileHead works them out again
    // for one that is.
    FZelFileInfo.Pages = qint32(FPages.size());
    FZelFileInfo.Objects = quint16(FObjects.size());
    FZelFileHeader.SetDescriptionText(FDescription);
    // Must be cleared before SaveToFile, which returns without writing as long as recording is on.
    FRunning = false;
    FPercentDone = 100;
    // The document's settings stay apart in FDocumentPrinterSetup; only a page file
    // that is not written takes them back as its current settings, as before.
    if (FCreateFile)
        SaveToFile(FFileName);
    else
        FZelPrinterSetup.Assign(FDocumentPrinterSetup);
}

void TZelZelFile::CheckStreamLimit() const
{
    // Tested at each new page and again when a head is made, not for each record. Without a stream
    // there is nothing to test.
    if (FStream && FStream->Size() > MaxStreamSize)
        throw EWriteError(QStringLiteral("The page file has grown beyond 2 GiB of records (%1 bytes); "
                                         "its pages can no longer be addressed")
                              .arg(FStream->Size()));
}

int TZelZelFile::ObjectIndexOf(const TZelZelFileObject& Object)
{
    // Small tables are searched directly; making a key costs more than a few compares.
    constexpr std::size_t SmallTable = 16;
    // A miss in the small table goes on to the key, which has to be made anyway to add the entry.
    if (FObjects.size() <= SmallTable) {
        for (std::size_t I = 0; I < FObjects.size(); ++I)
            if (FObjects[I].SameAs(Object))
                return int(I);
    }
    std::string Key = Object.Key();
    if (const auto Found = FObjectIndex.find(Key); Found != FObjectIndex.end())
        return Found->second;
    // Only a new object is refused; one that is already in the table can still be selected when it
    // is full.
    if (FObjects.size() >= std::size_t(MaxObjects))
        throw EWriteError(QStringLiteral("A page file holds at most %1 different fonts, pens and brushes")
                              .arg(MaxObjects));
    // The entry's position becomes its index in the records, so entries are added at the end and
    // not moved or removed during recording. FObjectIndex maps the key to that same position.
    FObjects.push_back(Object);
    const int Index = int(FObjects.size()) - 1;
    FObjectIndex.emplace(std::move(Key), Index);
    return Index;
}

void TZelZelFile::WriteSelection(int Index)
{
    // MaxObjects keeps the index within 16 bits. The whole record is 4 bytes: the code and the
    // index.
    WriteFixedRecord(zrcSelectObject, qint16(Index));
}

// The object table only grows while recording and holds each object once, so the
// index finds the first equal entry.
template <typename TLog>
void TZelZelFile::SelectLog(TZelZelFileObjectTypes Kind, TLog TZelZelFileObject::*Field, const TLog& Log,
                            TSelected& Selected)
{
    // The bounds are tested first because Current and Previous are -1 as long as nothing was
    // selected. The kind is tested too, since Field has a meaning only in entries of that kind.
    const auto Holds = [&](int Index) {
        return Index >= 0 && Index < int(FObjects.size()) && FObjects[std::size_t(Index)].ObjectType == Kind
            && SameLog(FObjects[std::size_t(Index)].*Field, Log);
    };
    // A report selects the same few objects again and again, mostly the current one
    // or, where a band and its labels take turns, the one before: that is known
    // without making an entry to compare.
    if (!Holds(Selected.Current))
        Selected.Take(Holds(Selected.Previous) ? Selected.Previous : EntryIndexOf(Kind, Field, Log));
    // A record is written even when the object is already current, so playing does not depend on
    // what the recorder left out.
    WriteSelection(Selected.Current);
}

// Out of line, so that the entry it makes takes no room in the frame of every selection.
template <typename TLog>
Q_NEVER_INLINE int TZelZelFile::EntryIndexOf(TZelZelFileObjectTypes Kind, TLog TZelZelFileObject::*Field,
                                             const TLog& Log)
{
    // Only the log of this kind is filled; SameAs and Key ignore the rest.
    TZelZelFileObject Object;
    Object.ObjectType = Kind;
    Object.*Field = Log;
    return ObjectIndexOf(Object);
}

void TZelZelFile::SetLogFont(const TZelLogFont& Font)
{
    // The three kinds share SelectLog and the object table but remember their current entries
    // apart, so choosing a pen does not disturb the known font.
    SelectLog(zotFont, &TZelZelFileObject::LogFont, Font, FCurrFont);
}

void TZelZelFile::SetPen(const TZelLogPen& Pen)
{
    SelectLog(zotPen, &TZelZelFileObject::LogPen, Pen, FCurrPen);
}

void TZelZelFile::SetBrush(const TZelLogBrush& Brush)
{
    SelectLog(zotBrush, &TZelZelFileObject::LogBrush, Brush, FCurrBrush);
}

template <typename T>
T CheckedField(int Value, const char* What)
{
    // Refusing is needed because the cast would wrap: a pen width of 70000 would be recorded as
    // 4464.
    if (Value < std::numeric_limits<T>::min() || Value > std::numeric_limits<T>::max())
        throw ERangeError(QStringLiteral("%1 %2 does not fit a page file").arg(QString::fromLatin1(What)).arg(Value));
    return T(Value);
}

void TZelZelFile::SetLogFont(const TFont& Font, const LOGFONTW& LogFont)
{
    TFontSelection& Last = FFontSelection;
    // The short way for a font that was selected last: when nothing recorded has changed, its
    // index is reused without building a record or comparing table entries. Index is -1 or
    // stale-free because Clear resets it along with the table. The face name, the dearest
    // comparison, comes last.
    if (Last.Index >= 0 && SameRecordedFields(Last.LogFont, LogFont) && Last.Height == Font.Height()
        && Last.PixelsPerInch == Font.PixelsPerInch() && Last.Color == Font.Color()
        && SameFaceName(Last.Name, Font.Name())) {
        WriteSelection(Last.Index);
        // FCurrFont must follow here as well; NewPage repeats the selection from it, and SelectLog
        // compares against it.
        FCurrFont.Take(Last.Index);
        return;
    }
    SelectNewFont(Font, LogFont);
}

// Out of line, so that the record it makes takes no room in the frame of every
// selection of the same font.
Q_NEVER_INLINE void TZelZelFile::SelectNewFont(const TFont& Font, const LOGFONTW& LogFont)
{
    TZelLogFont Record;
    Record.Color = Font.Color();
    // The size is stored in points, independent of the resolution. A negative size does not fit
    // the unsigned field and raises ERangeError.
    Record.Size = CheckedField<quint16>(Font.Size(), "A font size of");
    Record.Italic = LogFont.lfItalic;
    Record.Underline = LogFont.lfUnderline;
    Record.StrikeOut = LogFont.lfStrikeOut;
    // A negative angle wraps into the unsigned field and comes back when played: -900 is stored as
    // 64636, which RealizeObject reads as a signed 16-bit number, again -900.
    Record.Escapement = quint16(LogFont.lfEscapement);
    Record.Weight = quint16(LogFont.lfWeight);
    Record.CharSet = LogFont.lfCharSet;
    Record.OutPrecision = LogFont.lfOutPrecision;
    Record.ClipPrecision = LogFont.lfClipPrecision;
    Record.Quality = LogFont.lfQuality;
    Record.PitchAndFamily = LogFont.lfPitchAndFamily;
    Record.SetFaceName(Font.Name());
    // Has to run before the next statement, which takes the index that this call puts into
    // FCurrFont.
    SetLogFont(Record);
    FFontSelection =
        TFontSelection{Font.Name(), Font.Color(), Font.Height(), Font.PixelsPerInch(), LogFont, FCurrFont.Current};
}

void TZelZelFile::SetPen(const TPen& Pen)
{
    // Only the width is tested, because it is a free number; style and mode are enumerations
    // stored in a byte each.
    SetPen(TZelLogPen{Pen.Color(), quint8(Pen.Style()), CheckedField<quint16>(Pen.Width(), "A pen width of"),
                      quint8(Pen.Mode())});
}

void TZelZelFile::SetBrush(const TBrush& Brush)
{
    SetBrush(TZelLogBrush{Brush.Color(), quint8(Brush.Style())});
}

// --- record composition ---------------------------------------------------------------

// The most frequent records are small and of one size: they are composed on the stack
// and go to the stream without the record buffer. They are put together in whole
// 64-bit words, each stored at once: stored field by field, the 2-byte pieces could
// not be forwarded to the wider reads that copy the record into the stream, and each
// such record waited for its stores to reach the cache.
template <typename... TField>
void TZelZelFile::WriteFixedRecord(TZelRecordCode Code, TField... Fields)
{
    // Every field must consist of whole 16-bit units, since Put places values by such units.
    // One-byte flags and texts need the record buffer instead.
    static_assert(((std::is_integral_v<TField> && (sizeof(TField) == 2 || sizeof(TField) == 4)) && ...));
    // The code counts as a field. LineTo takes 2 + 2 + 2 = 6 bytes in one word, the head of
    // Textout 2 + 2 + 2 + 4 = 10 bytes in two.
    constexpr std::size_t Size = (sizeof(quint16) + ... + sizeof(TField));
    // Must start as zero, because the units are put in with a bitwise or.
    quint64 Words[(Size + 7) / 8] = {};
    std::size_t Unit = 0; // 16-bit units placed so far
    const auto Put = [&](auto Value) {
        // Made unsigned first, so that shifting a negative coordinate brings no sign bits into
        // play.
        const auto Bits = std::make_unsigned_t<decltype(Value)>(Value);
        // A 32-bit value goes in as its low half, then its high half. In MoveTo the code takes
        // bits 0 to 15, X bits 16 to 31 and Y bits 32 to 47.
        for (std::size_t Part = 0; Part < sizeof Value / 2; ++Part, ++Unit)
            Words[Unit / 4] |= quint64(quint16(Bits >> (16 * Part))) << (16 * (Unit % 4));
    };
    Put(quint16(Code));
    (Put(Fields), ...);
    // Gives the same bytes on machines of either byte order.
    for (quint64& Word : Words)
        Word = qToLittleEndian(Word);
    // Only Size bytes go out; the unused end of the last word stays behind.
    RecordStream().WriteBuffer(Words, Size);
}

void TZelZelFile::BeginRecord(TZelRecordCode Code)
{
    // FRecord is one buffer shared by the writers. Between BeginRecord and WriteRecord no other
    // record or single field may be written, or the one begun is lost.
    FRecord.Clear();
    TZelByteWriter(FRecord).Word(Code);
}

void TZelZelFile::BeginPointRecord(TZelRecordCode Code, int X, int Y)
{
    BeginRecord(Code);
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(X));
    W.SmallInt(qint16(Y));
}

// Every record goes through here: the message is made apart, so that the check is
// inlined into the writers.
TZelStream& TZelZelFile::RecordStream()
{
    if (!FStream)
        RaiseNotRecording();
    return *FStream;
}

void TZelZelFile::WriteRecord()
{
    // The buffer keeps its content after this; the next writer that uses it clears it.
    RecordStream().WriteBuffer(FRecord.Data(), FRecord.Size());
}

void TZelZelFile::PutRect(const TRect& Rect)
{
    // Four signed 16-bit numbers, 8 bytes, in the order in which ReadRect takes them. The writer
    // appends, so this can follow fields put in by another writer on the same buffer.
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(Rect.Left));
    W.SmallInt(qint16(Rect.Top));
    W.SmallInt(qint16(Rect.Right));
    W.SmallInt(qint16(Rect.Bottom));
}

void TZelZelFile::WriteUtf16(const QChar* Text, qsizetype Count)
{
    if constexpr (Q_BYTE_ORDER == Q_LITTLE_ENDIAN) {
        // The text is written from the string's own memory, past the record buffer.
        RecordStream().WriteBuffer(Text, qint64(Count) * 2);
    } else {
        // The buffer is overwritten here, so whatever belongs before the text must already be in
        // the stream.
        FRecord.Clear();
        AppendUtf16(FRecord, Text, Count);
        WriteRecord();
    }
}

void TZelZelFile::PutString(const QString& Text)
{
    // The length in front counts bytes, not characters: "AB" is preceded by 4.
    const qint32 Bytes = CheckedLength(qint64(Text.size()) * 2, "A text");
    TZelByteWriter(FRecord).LongInt(Bytes);
    AppendUtf16(FRecord, Text.constData(), Text.size());
}

void TZelZelFile::PutPChar(const QChar* Text, int Count)
{
    // A negative count would pass CheckedLength, which looks only at the upper bound.
    if (Count < 0)
        throw EInvalidOperation(QStringLiteral("A counted text cannot have %1 characters").arg(Count));
    TZelByteWriter(FRecord).LongInt(CheckedLength(qint64(Count) * 2, "A text"));
    AppendUtf16(FRecord, Text, Count);
}

// A blob is the last field of every record that has one: the record so far is
// written first, then the source's bytes go straight to the record stream.
void TZelZelFile::PutBlob(TStream& Source)
{
    // The length is checked before the part already composed is written, so a blob that is too
    // large leaves no half record behind.
    const qint32 Size = CheckedLength(Source.Size(), "A picture or rich text");
    TZelByteWriter(FRecord).LongInt(Size);
    WriteRecord();
    if (Size > 0) {
        // The whole source is recorded, wherever its position stood.
        Source.SetPosition(0);
        // FStream can be used directly, because WriteRecord has raised an error if there is none.
        FStream->CopyFrom(Source, Size);
    }
}

void TZelZelFile::SetTextAlign(quint16 Flags)
{
    WriteFixedRecord(zrcSetTextAlign, Flags);
}

void TZelZelFile::Textout(int X, int Y, const QString& Text)
{
    // One record per label printed: the head is composed on the stack, the text goes
    // straight to the stream.
    WriteFixedRecord(zrcTextout, qint16(X), qint16(Y), CheckedLength(qint64(Text.size()) * 2, "A text"));
    WriteUtf16(Text.constData(), Text.size());
}

void TZelZelFile::MoveTo(int X, int Y)
{
    WriteFixedRecord(zrcMoveTo, qint16(X), qint16(Y));
}

void TZelZelFile::LineTo(int X, int Y)
{
    WriteFixedRecord(zrcLineTo, qint16(X), qint16(Y));
}

void TZelZelFile::PTextout(int X, int Y, const QChar* Text, int Count)
{
    // Same layout as Textout under another code; the reader keeps them apart because a filter has
    // a separate call for each.
    BeginPointRecord(zrcPTextout, X, Y);
    PutPChar(Text, Count);
    WriteRecord();
}

void TZelZelFile::ExtTextout(int X, int Y, quint16 Options, const TRect& Rect, const QChar* Text,
                             int Count)
{
    BeginPointRecord(zrcExtTextout, X, Y);
    TZelByteWriter(FRecord).Word(Options);
    PutRect(Rect);
    PutPChar(Text, Count);
    WriteRecord();
}

void TZelZelFile::TextRect(const TRect& Rect, int X, int Y, const QString& Text)
{
    BeginRecord(zrcTextRect);
    PutRect(Rect);
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(X));
    W.SmallInt(qint16(Y));
    PutString(Text);
    WriteRecord();
}

void TZelZelFile::FillRect(const TRect& Rect)
{
    WriteFixedRecord(zrcFillRect, qint16(Rect.Left), qint16(Rect.Top), qint16(Rect.Right), qint16(Rect.Bottom));
}

void TZelZelFile::Rectangle(int X1, int Y1, int X2, int Y2)
{
    BeginRecord(zrcRectangle);
    // The corners are stored as a rectangle, but ReadRecord reads them as two points; both are
    // four 16-bit numbers.
    PutRect({X1, Y1, X2, Y2});
    WriteRecord();
}

void TZelZelFile::RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3)
{
    BeginRecord(zrcRoundRect);
    PutRect({X1, Y1, X2, Y2});
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(X3));
    W.SmallInt(qint16(Y3));
    WriteRecord();
}

void TZelZelFile::Ellipse(int X1, int Y1, int X2, int Y2)
{
    BeginRecord(zrcEllipse);
    PutRect({X1, Y1, X2, Y2});
    WriteRecord();
}

void TZelZelFile::Draw(int X, int Y, TZelGraphicKind Kind, TStream& Graphic)
{
    BeginPointRecord(zrcDraw, X, Y);
    TZelByteWriter(FRecord).Word(Kind);
    // PutBlob writes the record itself, so no WriteRecord may follow: it would put the head into
    // the stream a second time.
    PutBlob(Graphic);
}

void TZelZelFile::StretchDraw(const TRect& Rect, TZelGraphicKind Kind, TStream& Graphic)
{
    BeginRecord(zrcStretchDraw);
    PutRect(Rect);
    TZelByteWriter(FRecord).Word(Kind);
    PutBlob(Graphic);
}

void TZelZelFile::ShadeRect(const TRect& Rect, int Shade)
{
    BeginRecord(zrcShadeRect);
    PutRect(Rect);
    TZelByteWriter(FRecord).SmallInt(qint16(Shade));
    WriteRecord();
}

void TZelZelFile::SetBkColor(quint32 Color)
{
    WriteFixedRecord(zrcSetBkColor, qint32(Color));
}

void TZelZelFile::TextJustify(const TRect& Rect, int X, int Y, const QString& Text,
                              bool EndParagraph, const TRect& FullRect)
{
    BeginRecord(zrcTextJustify);
    PutRect(Rect);
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(X));
    W.SmallInt(qint16(Y));
    PutString(Text);
    // W can go on after PutString used a writer of its own, because both append to the same
    // buffer.
    W.Bool(EndParagraph);
    // The last field, and the one that files of version 1.0 lack; ReadRecord puts Rect in its
    // place for them.
    PutRect(FullRect);
    WriteRecord();
}

void TZelZelFile::DrawBitmap(int X, int Y, TStream& Bitmap)
{
    BeginPointRecord(zrcDrawBitmap, X, Y);
    PutBlob(Bitmap);
}

void TZelZelFile::StretchDrawBitmap(const TRect& Rect, TStream& Bitmap)
{
    BeginRecord(zrcStretchDrawBitmap);
    PutRect(Rect);
    PutBlob(Bitmap);
}

void TZelZelFile::RtfDraw(const TRect& Rect, TStream& RichText, int StartPos, int EndPos,
                          bool SetDefFont)
{
    // Covers the fixed fields and the rich text. ReadRecord forms the same sum from what it has
    // read and refuses the record when the two differ, so a change of the fields needs a change of
    // RtfRecordFixedBytes.
    const qint64 Length = qint64(RtfRecordFixedBytes) + RichText.Size();
    BeginRecord(zrcRtfDraw);
    TZelByteWriter W(FRecord);
    // Raises an error for a length beyond 32 bits while the record is still in the buffer.
    W.LongInt(CheckedLength(Length, "A rich text"));
    PutRect(Rect);
    W.Bool(SetDefFont);
    W.LongInt(StartPos);
    W.LongInt(EndPos);
    PutBlob(RichText);
}

void TZelZelFile::DrawCheckBox(const TRect& Rect, int CheckStyle, qint32 Color, int Thickness)
{
    BeginRecord(zrcDrawCheckBox);
    PutRect(Rect);
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(CheckStyle));
    W.LongInt(Color);
    W.SmallInt(qint16(Thickness));
    WriteRecord();
}

void TZelZelFile::DrawShapeType(int Shape, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4,
                                int Y4)
{
    BeginRecord(zrcDrawShapeType);
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(Shape));
    // All X values come first and all Y values after them, in 32 bits each. The reader pairs them
    // again, the first with the fifth and so on.
    for (int X : {X1, X2, X3, X4})
        W.LongInt(X);
    for (int Y : {Y1, Y2, Y3, Y4})
        W.LongInt(Y);
    WriteRecord();
}

void TZelZelFile::PolyDrawType(int Kind, const std::vector<TPoint>& Points)
{
    // Tested before the record is begun, because the count is stored in 16 signed bits.
    if (Points.size() > std::size_t(MaxPolyPoints))
        throw EWriteError(QStringLiteral("A polygon or polyline in a page file has at most %1 points, not %2")
                              .arg(MaxPolyPoints)
                              .arg(Points.size()));
    BeginRecord(zrcPolyDrawType);
    TZelByteWriter W(FRecord);
    W.SmallInt(qint16(Kind));
    W.SmallInt(qint16(Points.size()));
    for (const TPoint& P : Points) {
        W.LongInt(P.X);
        W.LongInt(P.Y);
    }
    WriteRecord();
}

void TZelZelFile::PrintBarcode(TZelRecordCode Code, int Left, int Top, int Width, int Height,
                               int NarrowWidth, int WideWidth, bool Inches, bool Vertical,
                               const QString& BarData)
{
    BeginRecord(Code);
    TZelByteWriter W(FRecord);
    // Both barcode codes have this layout, so the reader handles them in one case. The widths are
    // in page-file pixels, or in thousandths of an inch when Inches is set.
    for (int Value : {Left, Top, Width, Height, NarrowWidth, WideWidth})
        W.SmallInt(qint16(Value));
    W.Bool(Inches);
    W.Bool(Vertical);
    PutString(BarData);
    WriteRecord();
}

void TZelZelFile::Print3of9Barcode(int Left, int Top, int Width, int Height, int NarrowWidth,
                                   int WideWidth, bool Inches, bool Vertical, const QString& BarData)
{
    PrintBarcode(zrc3of9Barcode, Left, Top, Width, Height, NarrowWidth, WideWidth, Inches, Vertical,
                 BarData);
}

void TZelZelFile::Print2of5Barcode(int Left, int Top, int Width, int Height, int NarrowWidth,
                                   int WideWidth, bool Inches, bool Vertical, const QString& BarData)
{
    PrintBarcode(zrc2of5Barcode, Left, Top, Width, Height, NarrowWidth, WideWidth, Inches, Vertical,
                 BarData);
}

void TZelZelFile::PrintSymbol(int Left, int Top, int Width, int Height, int ModuleWidth, bool Inches,
                              bool Vertical, const TZelSymbol& Symbol)
{
    // The record has no byte count for the modules: the reader works it out from rows and columns.
    // Bits of any other size would shift everything after them, so such a symbol is refused before
    // recording.
    if (Symbol.Rows < 1 || Symbol.Rows > TZelSymbol::MaxRows || Symbol.Columns < 1
        || Symbol.Columns > TZelSymbol::MaxColumns
        || Symbol.Bits.size() != std::size_t(Symbol.Rows * TZelSymbol::RowBytes(Symbol.Columns)))
        throw EWriteError(QStringLiteral("A barcode of %1 x %2 modules cannot be recorded")
                              .arg(Symbol.Rows)
                              .arg(Symbol.Columns));
    BeginRecord(zrcSymbol);
    TZelByteWriter W(FRecord);
    W.LongInt(0); // the length, known at the end
    for (int Value : {Left, Top, Width, Height, ModuleWidth})
        W.SmallInt(qint16(Value));
    W.Bool(Inches);
    W.Bool(Vertical);
    W.Word(Symbol.Symbology);
    PutString(Symbol.Text);
    W.Word(quint16(Symbol.Rows));
    W.Word(quint16(Symbol.Columns));
    // Append makes room at the end of the record and gives its address, into which the packed
    // modules are copied as they are.
    std::memcpy(FRecord.Append(qsizetype(Symbol.Bits.size())), Symbol.Bits.data(), Symbol.Bits.size());
    // The length counts itself but not the code, hence the 2 in both places. A record with the
    // text "AB" and 4 bytes of modules has 28 + 4 + 4 = 36 bytes and gets the length 34.
    qToLittleEndian(qint32(FRecord.Size() - 2), FRecord.Data() + 2);
    WriteRecord();
}

// --- field writers ------------------------------------------------------------------------

void TZelZelFile::WriteWord(quint16 Value)
{
    // Writes one bare field without a code. Like the other single-field writers it uses the shared
    // record buffer and sends it off at once, so fields reach the stream in the order of the
    // calls.
    FRecord.Clear();
    TZelByteWriter(FRecord).Word(Value);
    WriteRecord();
}

void TZelZelFile::WriteLongInt(qint32 Value)
{
    FRecord.Clear();
    TZelByteWriter(FRecord).LongInt(Value);
    WriteRecord();
}

void TZelZelFile::WriteBoolean(bool Value)
{
    FRecord.Clear();
    TZelByteWriter(FRecord).Bool(Value);
    WriteRecord();
}

void TZelZelFile::WriteRect(const TRect& Rect)
{
    FRecord.Clear();
    PutRect(Rect);
    WriteRecord();
}

void TZelZelFile::WriteString(const QString& Text)
{
    FRecord.Clear();
    PutString(Text);
    WriteRecord();
}

void TZelZelFile::WritePChar(const QChar* Text, int Count)
{
    FRecord.Clear();
    PutPChar(Text, Count);
    WriteRecord();
}

void TZelZelFile::WriteStream(TStream& Source)
{
    FRecord.Clear();
    // Nothing precedes the blob in the buffer, so only its length and its bytes are written.
    PutBlob(Source);
}

void TZelZelFile::WritePrinterInfo(const TZelFilePrinterInfo& Info)
{
    BeginRecord(zrcPrinterInfo);
    TZelByteWriter W(FRecord);
    Info.Write(W);
    WriteRecord();
}

// --- field readers ------------------------------------------------------------------------

void TZelZelFile::ReadChecked(void* Buffer, qint64 Count, const char* What)
{
    // The field readers come through here, which turns a missing stream into an error instead of a
    // null access.
    if (!FStream)
        throw EReadError(QStringLiteral("The page file holds no records"));
    // On a short stream nothing is read and the position stays, so the message names the offset
    // where the field begins.
    const qint64 Remaining = FStream->Size() - FStream->Position();
    if (Count > Remaining)
        throw EReadError(QStringLiteral("Page file records truncated at offset %1 of the record stream: "
                                        "%2 needs %3 bytes, %4 remain")
                             .arg(FStream->Position())
                             .arg(QString::fromLatin1(What))
                             .arg(Count)
                             .arg(Remaining));
    FStream->ReadBuffer(Buffer, Count);
}

quint16 TZelZelFile::ReadWord()
{
    char Bytes[2];
    ReadChecked(Bytes, 2, "a 16-bit field");
    // Assembled from bytes, so neither the machine's byte order nor the alignment matters.
    return qFromLittleEndian<quint16>(Bytes);
}

qint16 TZelZelFile::ReadSmallInt()
{
    // The same two bytes taken as signed: 65535 becomes -1.
    return qint16(ReadWord());
}

qint32 TZelZelFile::ReadLongInt()
{
    char Bytes[4];
    ReadChecked(Bytes, 4, "a 32-bit field");
    return qFromLittleEndian<qint32>(Bytes);
}

bool TZelZelFile::ReadBoolean()
{
    char Byte;
    ReadChecked(&Byte, 1, "a flag");
    // Any byte other than zero counts as true.
    return Byte != 0;
}

TRect TZelZelFile::ReadRect()
{
    char Bytes[8];
    // The rectangle is read in one piece, so it is either complete or refused as a whole.
    ReadChecked(Bytes, 8, "a rectangle");
    return {qFromLittleEndian<qint16>(Bytes), qFromLittleEndian<qint16>(Bytes + 2),
            qFromLittleEndian<qint16>(Bytes + 4), qFromLittleEndian<qint16>(Bytes + 6)};
}

qint32 TZelZelFile::ReadCount(const char* What)
{
    // Taken before the count is read, so that the message points at the count and not behind it.
    // Without a stream ReadLongInt raises the error, before FStream is used below.
    const qint64 At = FStream ? FStream->Position() : 0;
    const qint32 Count = ReadLongInt();
    const qint64 Remaining = FStream->Size() - FStream->Position();
    // Bounds the count by the bytes that are there, so a damaged length cannot make a caller
    // allocate gigabytes. Zero is valid and means empty.
    if (Count < 0 || Count > Remaining)
        throw EReadError(QStringLiteral("Bad length %1 of %2 at offset %3 of the record stream: "
                                        "%4 bytes remain")
                             .arg(Count)
                             .arg(QString::fromLatin1(What))
                             .arg(At)
                             .arg(Remaining));
    return Count;
}

// Count bytes of text in the encoding of the file's version.
QString TZelZelFile::ReadText(qint64 Count, const char* What)
{
    // The caller's count is at most 65535 or has passed ReadCount, which limits this allocation.
    QByteArray Bytes(Count, Qt::Uninitialized);
    ReadChecked(Bytes.data(), Count, What);
    // Below version 5 a text has one byte a character; from there on it is UTF-16.
    if (IsAnsiVersion(Version()))
        return DecodeWindows1252(Bytes);
    // An odd trailing byte belongs to no character; it is consumed and dropped.
    return Utf16FromLittleEndian(Bytes);
}

QString TZelZelFile::ReadString()
{
    // A 16-bit count cannot be negative, and ReadChecked compares it with what remains, so
    // ReadCount is not needed on this way.
    if (HasWordStringCounts(Version()))
        return ReadText(ReadWord(), "a text");
    return ReadText(ReadCount("a text"), "a text");
}

QString TZelZelFile::ReadPChar()
{
    // The count is read as 32 bits whatever the version, unlike that of ReadString.
    return ReadText(ReadCount("a counted text"), "a counted text");
}

void TZelZelFile::ReadStream(TStream& Target)
{
    // An empty blob leaves Target untouched. Otherwise the bytes go in at its current position,
    // and callers go back to the start before they read them.
    const qint32 Count = ReadCount("a picture or rich text");
    if (Count > 0)
        Target.CopyFrom(*FStream, Count);
}

TZelFilePrinterInfo TZelZelFile::ReadPrinterInfo()
{
    QByteArray Bytes(TZelFilePrinterInfo::ByteSize, Qt::Uninitialized);
    const qint64 At = FStream ? FStream->Position() : 0;
    ReadChecked(Bytes.data(), Bytes.size(), "a printer-info record");
    // The reader is told where its bytes come from, so its errors give offsets in the record
    // stream rather than in this small array.
    TZelByteReader R(Bytes, At, QStringLiteral("a printer-info record"));
    return TZelFilePrinterInfo::Read(R);
}

int TZelZelFile::ReadObjectIndex()
{
    const qint64 At = FStream ? FStream->Position() : 0;
    const int Index = ReadSmallInt();
    // After this test callers may use the index on FObjects directly.
    if (Index < 0 || Index >= int(FObjects.size()))
        throw EReadError(QStringLiteral("A selection at offset %1 of the record stream names object %2, "
                                        "but the object table holds %3")
                             .arg(At)
                             .arg(Index)
                             .arg(FObjects.size()));
    return Index;
}

std::vector<TPoint> TZelZelFile::ReadPoints()
{
    const qint64 At = FStream ? FStream->Position() : 0;
    const int Count = ReadSmallInt();
    const qint64 Remaining = FStream->Size() - FStream->Position();
    // A point takes 8 bytes, so the count is checked against the rest of the stream before the
    // points are allocated. The largest count, 32767, needs 262,136 bytes.
    if (Count < 0 || qint64(Count) * 8 > Remaining)
        throw EReadError(QStringLiteral("Bad point count %1 at offset %2 of the record stream: "
                                        "%3 bytes remain")
                             .arg(Count)
                             .arg(At)
                             .arg(Remaining));
    std::vector<TPoint> Points(static_cast<std::size_t>(Count));
    for (TPoint& Point : Points) {
        Point.X = ReadLongInt();
        Point.Y = ReadLongInt();
    }
    return Points;
}

// --- reading and playing records ------------------------------------------------------------

namespace {

// (Value * Numerator) / Denominator in 64 bits, rounded half away from zero as MulDiv
// rounds, and kept within 32 bits instead of wrapping.
int ScaleRounded(qint64 Value, qint64 Numerator, qint64 Denominator)
{
    // Denominator must be above zero; ReadRecord makes sure of this before it plays. With 150 over
    // 100, 1 becomes (150 + 50) / 100 = 2 and -1 becomes -2, so both sides of the origin round
    // alike.
    const qint64 Product = Value * Numerator;
    const qint64 Half = Denominator / 2;
    const qint64 Result = Product >= 0 ? (Product + Half) / Denominator : -((-Product + Half) / Denominator);
    return int(std::clamp<qint64>(Result, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

struct TRecordHandler {
    qint16 RecordType;
    TZelRecordPrintEvent RecordPrintEvent;
};

std::vector<TRecordHandler>& RecordHandlers()
{
    // One list for all page files of the process, made at its first use.
    static std::vector<TRecordHandler> Handlers;
    return Handlers;
}

} // namespace

LOGBRUSH ZelDeviceBrush(const TZelLogBrush& Brush)
{
    LOGBRUSH Log;
    Log.lbColor = ColorToRGB(Brush.Color);
    // The solid and clear styles have device styles of their own; the rest are hatches.
    if (Brush.Style == bsSolid) {
        Log.lbStyle = BS_SOLID;
    } else if (Brush.Style == bsClear) {
        Log.lbStyle = BS_NULL;
    } else {
        Log.lbStyle = BS_HATCHED;
        // Relies on the hatched styles following bsHorizontal in the order of the device's hatch
        // numbers, so that bsHorizontal itself gives 0.
        Log.lbHatch = unsigned(Brush.Style - bsHorizontal);
    }
    return Log;
}

void ZelAddRecordType(qint16 RecordType, TZelRecordPrintEvent RecordPrintEvent)
{
    // A code registered twice is kept twice; ReadRecord then calls the handler added first.
    RecordHandlers().push_back({RecordType, std::move(RecordPrintEvent)});
}

void ZelRemoveRecordType(qint16 RecordType)
{
    // Removes all handlers of the code. Unknown codes are no error here.
    std::erase_if(RecordHandlers(), [&](const TRecordHandler& H) { return H.RecordType == RecordType; });
}

bool ZelHasRecordTypes()
{
    // PdfPartCount asks this to keep documents on one thread as long as handlers are registered.
    return !RecordHandlers().empty();
}

/// Page-file pixels to device pixels: the device's resolution times the zoom over the
/// page file's resolution. Lengths are scaled on their own, so that equal sizes stay
/// equal wherever they lie.
struct TZelZelFile::TPlayScale {
    // With ones everywhere scaling changes nothing, which is what ReadRecord uses when it only
    // checks a record.
    qint64 DeviceX = 1;
    qint64 DeviceY = 1;
    qint64 FileX = 1;
    qint64 FileY = 1;

    // A file at 96 pixels per inch on a device of 600 at 50 percent has DeviceX 300 and FileX 96,
    // so 96 pixels, an inch, become 300.
    int X(qint64 Value) const { return ScaleRounded(Value, DeviceX, FileX); }
    int Y(qint64 Value) const { return ScaleRounded(Value, DeviceY, FileY); }
    TPoint Point(qint64 PX, qint64 PY) const { return {X(PX), Y(PY)}; }
    /// A barcode element's width, across or Down: page-file pixels scale, thousandths
    /// of an inch become device pixels at the zoomed resolution.
    int Element(qint64 Value, bool Inches, bool Down) const
    {
        // 13 thousandths of an inch at 600 pixels per inch are 7.8 and become 8 pixels. The zoom
        // is already part of DeviceX and DeviceY.
        if (Inches)
            return ScaleRounded(Value, Down ? DeviceY : DeviceX, 1000);
        return Down ? Y(Value) : X(Value);
    }
    TRect Rect(const TRect& R) const
    {
        // From 96 to 144 pixels per inch the edges 1, 2 and 3 land on 2, 3 and 5. Scaling edges
        // would make two boxes of width 1 come out 1 and 2 wide; scaling the width makes both 2.
        const int Left = X(R.Left);
        const int Top = Y(R.Top);
        const auto Sum = [](int A, int B) {
            // Added in 64 bits and cut to the 32-bit range, since two clamped numbers can overflow
            // together.
            return int(std::clamp<qint64>(qint64(A) + B, std::numeric_limits<int>::min(),
                                          std::numeric_limits<int>::max()));
        };
        return {Left, Top, Sum(Left, X(qint64(R.Right) - R.Left)), Sum(Top, Y(qint64(R.Bottom) - R.Top))};
    }
};

// The range is laid out at the page file's resolution in the recorded rectangle and
// drawn scaled into the device's, so that its lines break where they broke when it was
// measured, at any zoom.
void TZelZelFile::PlayRtfDraw(TDeviceContext& DC, const TRect& Recorded, const TRect& OnDevice, TStream& RichText,
                              int StartPos, int EndPos, bool SetDefFont, const TZelLogFont* Font) const
{
    TZelRtfDraw Rtf;
    // Without a font selected on the page the drawing keeps its own default.
    if (Font) {
        TFont Default;
        Default.SetName(Font->FaceName());
        // A recorded size of 0 is raised to 1 point.
        Default.SetSize(std::max(1, int(Font->Size)));
        TFontStyles Style;
        if (Font->Weight >= 600)
            Style.Include(fsBold);
        if (Font->Italic)
            Style.Include(fsItalic);
        if (Font->Underline)
            Style.Include(fsUnderline);
        if (Font->StrikeOut)
            Style.Include(fsStrikeOut);
        Default.SetStyle(Style);
        Default.SetColor(Font->Color);
        Rtf.SetFont(Default);
    }
    Rtf.SetSetDefaultFont(SetDefFont);
    Rtf.SetRangeStart(StartPos);
    Rtf.SetRangeEnd(EndPos);
    // Layout uses the page file's resolution, not the device's; the change of scale lies only in
    // the two rectangles below.
    Rtf.SetPixelsPerInchX(PixelsPerInchX());
    Rtf.SetPixelsPerInchY(PixelsPerInchY());
    Rtf.SetOutRect(Recorded);
    Rtf.SetDrawRect(OnDevice);
    Rtf.SetHandle(&DC);
    Rtf.LoadFromStream(RichText);
    Rtf.Print();
}

// Makes the device object of an entry for this page, once.
HGDIOBJ TZelZelFile::RealizeObject(int Index, const TPlayScale& Scale)
{
    // The list runs beside the object table, index for index. It is empty at the start of a page
    // and may lag behind a table that has grown.
    if (FRealized.size() < FObjects.size())
        FRealized.resize(FObjects.size(), 0);
    // A reference, so that assigning below stores the new handle in the list; the list must not be
    // resized after this line.
    HGDIOBJ& Handle = FRealized[std::size_t(Index)];
    // Zero stands for "not made yet". An entry of an unknown kind keeps it, as there is nothing to
    // make.
    if (Handle)
        return Handle;
    const TZelZelFileObject& Object = FObjects[std::size_t(Index)];
    switch (Object.ObjectType) {
    case zotNone: break;
    case zotFont: {
        // The size is stored in points, so the font comes out right for any device
        // and zoom.
        const TZelLogFont& F = Object.LogFont;
        LOGFONTW Log;
        // A point is 1/72 inch: 12 points at 600 pixels per inch give 100 pixels. The minus sign
        // asks for that height of the characters themselves, without the leading, as in GDI.
        Log.lfHeight = -ScaleRounded(F.Size, Scale.DeviceY, 72);
        // Escapements are stored in 16 bits; negative angles come back negative.
        Log.lfEscapement = qint16(F.Escapement);
        Log.lfWeight = F.Weight;
        Log.lfItalic = F.Italic;
        Log.lfUnderline = F.Underline;
        Log.lfStrikeOut = F.StrikeOut;
        Log.lfCharSet = F.CharSet;
        Log.lfOutPrecision = F.OutPrecision;
        Log.lfClipPrecision = F.ClipPrecision;
        Log.lfQuality = F.Quality;
        Log.lfPitchAndFamily = F.PitchAndFamily;
        SetFaceName(Log, F.FaceName());
        Handle = CreateFontIndirect(Log);
        break;
    }
    case zotPen: {
        // The width is in page-file pixels and scales with the device, for lines as for
        // the outlines of shapes.
        const TZelLogPen& P = Object.LogPen;
        // The horizontal scale serves for lines in both directions, so a pen keeps one width.
        Handle = CreatePen(P.Style, Scale.X(P.Width), ColorToRGB(P.Color));
        break;
    }
    case zotBrush: Handle = CreateBrushIndirect(ZelDeviceBrush(Object.LogBrush)); break;
    }
    return Handle;
}

// Selects the stock objects back into DC (when given) and deletes the objects made
// for the page.
void TZelZelFile::DeleteObjects(TDeviceContext* DC)
{
    if (DC) {
        // An object must not be deleted while a device has it selected, so the stock objects go in
        // first.
        DC->SelectObject(GetStockObject(SYSTEM_FONT));
        DC->SelectObject(GetStockObject(NULL_BRUSH));
        DC->SelectObject(GetStockObject(BLACK_PEN));
    }
    for (HGDIOBJ Handle : FRealized) {
        if (Handle)
            DeleteObject(Handle);
    }
    // Handles belong to the scale at which they were made. Emptying the list makes the next page
    // build its own for its device and zoom.
    FRealized.clear();
}

namespace {

EReadError UnknownRecordError(quint16 Code, qint64 Offset)
{
    return EReadError(QStringLiteral("Unknown record code %1 at offset %2 of the record stream").arg(Code).arg(Offset));
}

} // namespace

void TZelZelFile::CheckRecord(quint16 Code)
{
    // The code has been read already and an unknown one consumes nothing more, so it lies 2 bytes
    // before the position.
    if (!ReadRecord(Code, nullptr))
        throw UnknownRecordError(Code, FStream ? FStream->Position() - 2 : 0);
}

bool TZelZelFile::PlayRecord(quint16 RecType, TDeviceContext& DC)
{
    // No filter is passed, so a single record goes to the device even during an export. Selections
    // made by earlier calls stay in force.
    return ReadRecord(RecType, &DC);
}

namespace {

// Loads the bitmap of a record; a damaged one names the record as well as its own fault.
void LoadRecordBitmap(TZelBitmap& Bitmap, TMemoryStream& Bytes, qint64 RecordAt)
{
    // Reading the blob has left the position at its end.
    Bytes.SetPosition(0);
    try {
        Bitmap.LoadFromStream(Bytes);
    } catch (const EZelBitmapError& E) {
        // Turned into EReadError so that WithinPage can add the page number, which it does for
        // that type only.
        throw EReadError(QStringLiteral("The bitmap in the record at offset %1 of the record stream cannot be read: %2")
                             .arg(RecordAt)
                             .arg(E.Message()));
    }
}

// The objects an export filter is handed for a selection, made from the entry as the
// device objects are: fonts at the zoomed resolution, pens and brushes as recorded.
void MakeFilterFont(TFont& Font, const TZelLogFont& F, int PixelsPerInch)
{
    // PixelsPerInch comes in zoomed, while the size stays in points.
    Font.SetPixelsPerInch(PixelsPerInch);
    Font.SetName(F.FaceName());
    Font.SetSize(F.Size);
    Font.SetColor(F.Color);
    Font.SetCharset(TFontCharset(F.CharSet));
    TFontStyles Style;
    if (F.Weight >= 700)
        Style.Include(fsBold);
    if (F.Italic)
        Style.Include(fsItalic);
    if (F.Underline)
        Style.Include(fsUnderline);
    if (F.StrikeOut)
        Style.Include(fsStrikeOut);
    Font.SetStyle(Style);
}

void MakeFilterPen(TPen& Pen, const TZelLogPen& P)
{
    Pen.SetColor(P.Color);
    Pen.SetStyle(TPenStyle(P.Style));
    Pen.SetWidth(P.Width);
    Pen.SetMode(TPenMode(P.Mode));
}

void MakeFilterBrush(TBrush& Brush, const TZelLogBrush& B)
{
    Brush.SetColor(B.Color);
    Brush.SetStyle(TBrushStyle(B.Style));
}

} // namespace

TZelRecordReceiver* TZelZelFile::RoutedFilter() const
{
    // An export that takes graphics gets the page drawn on a device like any other, so it yields
    // no filter here; one that takes records gets them in place of the device.
    return FExporting && FExportFilter && !FExportFilter->IsGraphicExport() ? FExportFilter : nullptr;
}

// The one reader of every record body: it checks each field and, given a device or an
// export filter (Filter, which takes the device's place), plays the record on it.
// With neither it only reads, for CheckRecord.
bool TZelZelFile::ReadRecord(quint16 Code, TDeviceContext* DC, TZelRecordReceiver* Filter)
{
    // The caller has read the code, so the record starts 2 bytes back. Error messages use this
    // offset.
    const qint64 At = FStream ? FStream->Position() - 2 : 0;
    // Max itself is allowed. The value is given back so that a field can be read, checked and
    // converted in one expression.
    const auto CheckRange = [At](int Value, int Max, const char* What) {
        if (Value < 0 || Value > Max)
            throw EReadError(QStringLiteral("Unknown %1 %2 in the record at offset %3 of the record stream")
                                 .arg(QString::fromLatin1(What))
                                 .arg(Value)
                                 .arg(At));
        return Value;
    };
    TPlayScale Scale;
    // Resolution and zoom matter only when something is played; a record can be checked in a file
    // whose resolution is zero.
    if (DC || Filter) {
        // These become the denominators of the scale, so zero has to be caught here.
        if (PixelsPerInchX() == 0 || PixelsPerInchY() == 0)
            throw EReadError(QStringLiteral("The page file gives a resolution of %1 x %2 pixels per inch; "
                                            "its pages cannot be scaled")
                                 .arg(PixelsPerInchX())
                                 .arg(PixelsPerInchY()));
        if (FHorzScale < 1 || FVertScale < 1)
            throw ERangeError(
                QStringLiteral("A zoom of %1 x %2 percent cannot be played").arg(FHorzScale).arg(FVertScale));
        // A filter without a device gets page-file pixels, zoomed.
        Scale.DeviceX = DC ? DC->GetDeviceCaps(LOGPIXELSX) : PixelsPerInchX();
        Scale.DeviceY = DC ? DC->GetDeviceCaps(LOGPIXELSY) : PixelsPerInchY();
        // The zoom goes into the device resolution once: 96 at 33 percent is 31.68, rounded to 32,
        // and all lengths of the record then use 32.
        if (FHorzScale != 100)
            Scale.DeviceX = ScaleRounded(Scale.DeviceX, FHorzScale, 100);
        if (FVertScale != 100)
            Scale.DeviceY = ScaleRounded(Scale.DeviceY, FVertScale, 100);
        Scale.FileX = PixelsPerInchX();
        Scale.FileY = PixelsPerInchY();
    }
    // From here on a filter plays instead of the device; handlers of further record
    // codes still draw on the device.
    TDeviceContext* const Device = DC;
    // With DC null the branches below need only ask for the filter first and then for the device.
    if (Filter)
        DC = nullptr;
    const auto ReadPoint = [&] {
        // X is stored before Y is read, because C++ does not fix the order in which arguments of
        // one call are evaluated.
        const int X = ReadSmallInt();
        return Scale.Point(X, ReadSmallInt());
    };
    const auto ReadScaledRect = [&] { return Scale.Rect(ReadRect()); };
    const auto Selected = [this](int Index) -> const TZelZelFileObject* {
        // Null when nothing is selected, which is -1.
        return Index < 0 || Index >= int(FObjects.size()) ? nullptr : &FObjects[std::size_t(Index)];
    };
    TMemoryStream Blob;
    // A blob's bytes, read from the start.
    const auto ReadBlob = [&]() -> TStream& {
        // Blob serves a single record; ReadRecord makes a new one at each call, so this appends to
        // an empty stream.
        ReadStream(Blob);
        Blob.SetPosition(0);
        return Blob;
    };
    switch (Code) {
    case zrcSelectObject: {
        // Raises an error for an index outside the table, also when only checking.
        const int Index = ReadObjectIndex();
        const TZelZelFileObject& Object = FObjects[std::size_t(Index)];
        if (Filter) {
            switch (Object.ObjectType) {
            case zotNone: break;
            case zotBrush: {
                // Lives for the duration of the call alone; the filter has to take what it wants
                // from it.
                TBrush Brush;
                MakeFilterBrush(Brush, Object.LogBrush);
                Filter->SetBrush(Brush);
                // Kept for later records, which test whether a brush is selected at all.
                FLastBrush = Index;
                break;
            }
            case zotFont: {
                TFont Font;
                MakeFilterFont(Font, Object.LogFont, int(Scale.DeviceY));
                Filter->SetLogFont(Font, Object.LogFont);
                FLastFont = Index;
                break;
            }
            case zotPen: {
                TPen Pen;
                MakeFilterPen(Pen, Object.LogPen);
                Filter->SetPen(Pen);
                FLastPen = Index;
                break;
            }
            }
            break;
        }
        // A mere check stops here: it makes no device object and leaves the selections as they
        // are.
        if (!DC)
            break;
        const HGDIOBJ Handle = RealizeObject(Index, Scale);
        switch (Object.ObjectType) {
        case zotNone: break;
        case zotBrush:
            DC->SelectObject(Handle);
            // A brush also sets the background of text that follows: opaque in the brush's colour
            // for a solid brush, transparent for the others.
            DC->SetBkColor(ColorToRGB(Object.LogBrush.Color));
            DC->SetBkMode(Object.LogBrush.Style == bsSolid ? OPAQUE : TRANSPARENT);
            FLastBrush = Index;
            break;
        case zotFont:
            DC->SelectObject(Handle);
            // The text colour is part of the recorded font, since a device font has none.
            DC->SetTextColor(ColorToRGB(Object.LogFont.Color));
            FLastFont = Index;
            break;
        case zotPen:
            DC->SelectObject(Handle);
            FLastPen = Index;
            break;
        }
        break;
    }
    // Marks have no body. ReadPage stops at the end mark by itself, so that one arrives here only
    // through CheckRecord or PlayRecord.
    case zrcPageStart:
    case zrcPageEnd: break;
    case zrcSetTextAlign: {
        const quint16 Flags = ReadWord();
        if (Filter)
            Filter->SetTextAlign(Flags);
        else if (DC)
            DC->SetTextAlign(Flags);
        break;
    }
    case zrcTextout:
    case zrcPTextout: {
        const TPoint P = ReadPoint();
        // The two texts differ in their counts below version 4, so each needs its own reader.
        const QString Text = Code == zrcTextout ? ReadString() : ReadPChar();
        if (Filter && Code == zrcTextout)
            Filter->Textout(P.X, P.Y, Text);
        else if (Filter)
            Filter->PTextout(P.X, P.Y, Text.constData(), int(Text.size()));
        else if (DC)
            DC->TextOut(P.X, P.Y, Text);
        break;
    }
    case zrcMoveTo:
    case zrcLineTo: {
        const TPoint P = ReadPoint();
        if (Filter && Code == zrcMoveTo)
            Filter->MoveTo(P.X, P.Y);
        else if (Filter)
            Filter->LineTo(P.X, P.Y);
        else if (DC && Code == zrcMoveTo)
            DC->MoveToEx(P.X, P.Y);
        else if (DC)
            DC->LineTo(P.X, P.Y);
        break;
    }
    case zrcExtTextout: {
        const TPoint P = ReadPoint();
        const quint16 Options = ReadWord();
        const TRect R = ReadScaledRect();
        // All fields are read before the target is looked at. This holds for the cases in general:
        // the stream must stand behind the record even when nothing is drawn.
        const QString Text = ReadPChar();
        if (Filter)
            Filter->ExtTextout(P.X, P.Y, Options, R, Text.constData(), int(Text.size()));
        else if (DC)
            DC->ExtTextOut(P.X, P.Y, Options, &R, Text);
        break;
    }
    case zrcTextRect: {
        const TRect R = ReadScaledRect();
        const TPoint P = ReadPoint();
        const QString Text = ReadString();
        if (Filter) {
            Filter->TextRect(R, P.X, P.Y, Text);
            break;
        }
        if (!DC)
            break;
        const TZelZelFileObject* Brush = Selected(FLastBrush);
        // The background is filled when a brush other than a clear one is selected. Without a
        // brush the text is only clipped to the rectangle.
        const unsigned Options = Brush && Brush->LogBrush.Style != bsClear ? ETO_CLIPPED | ETO_OPAQUE : ETO_CLIPPED;
        DC->ExtTextOut(P.X, P.Y, Options, &R, Text);
        break;
    }
    case zrcFillRect: {
        TRect R = ReadScaledRect();
        // Comes after the rectangle is read, so that the next record is found although nothing is
        // filled.
        if (FLastBrush == -1)
            break;
        if (Filter) {
            Filter->FillRect(R);
            break;
        }
        if (!DC)
            break;
        // Hairlines stay visible on a screen.
        if (ZelIsScreen(*DC)) {
            // A rectangle 1 pixel wide recorded at 600 pixels per inch scales to 0.16 and so to 0
            // on a screen of 96; it is widened to 1 here.
            if (R.Right <= R.Left)
                R.Right = R.Left + 1;
            if (R.Bottom <= R.Top)
                R.Bottom = R.Top + 1;
        }
        // Gives the handle made when the brush was selected, not a new one.
        DC->FillRect(R, RealizeObject(FLastBrush, Scale));
        break;
    }
    case zrcRectangle:
    case zrcEllipse:
    case zrcRoundRect: {
        // The corners are scaled as two points, unlike the rectangles of other records, whose size
        // is scaled on its own.
        const TPoint P1 = ReadPoint();
        const TPoint P2 = ReadPoint();
        // Only a rounded rectangle has a third pair, the size of its corners, so it must not be
        // read for the other two.
        const TPoint Corner = Code == zrcRoundRect ? ReadPoint() : TPoint{};
        // The device and the filter have the same operations.
        const auto Draw = [&](auto& Target) {
            if (Code == zrcRectangle)
                Target.Rectangle(P1.X, P1.Y, P2.X, P2.Y);
            else if (Code == zrcEllipse)
                Target.Ellipse(P1.X, P1.Y, P2.X, P2.Y);
            else
                Target.RoundRect(P1.X, P1.Y, P2.X, P2.Y, Corner.X, Corner.Y);
        };
        if (Filter)
            Draw(*Filter);
        else if (DC)
            Draw(*DC);
        break;
    }
    // Pictures, rich text and barcodes are read whole. The kind a graphic record gives
    // is not used for drawing: the bytes tell what they hold, and bytes no picture class
    // reads are skipped. Rich text and barcodes are drawn by their own subsystems.
    case zrcDraw:
    case zrcStretchDraw: {
        const bool AtPoint = Code == zrcDraw;
        const TPoint P = AtPoint ? ReadPoint() : TPoint{};
        // A record has either a point or a rectangle; reading the wrong one would shift all that
        // follows.
        const TRect R = AtPoint ? TRect{} : ReadScaledRect();
        const quint16 Kind = ReadWord();
        TStream& Bytes = ReadBlob();
        if (Filter) {
            if (AtPoint)
                Filter->Draw(P.X, P.Y, Kind, Bytes);
            else
                Filter->StretchDraw(R, Kind, Bytes);
            break;
        }
        if (!DC)
            break;
        const std::unique_ptr<TGraphic> Graphic = ZelGetGraphic(Blob);
        // Bytes that give no picture are no error, and the page goes on with the next record.
        if (!Graphic)
            break;
        ZelStretchDrawBitMap(
            *DC, AtPoint ? TRect{P.X, P.Y, P.X + Scale.X(Graphic->Width()), P.Y + Scale.Y(Graphic->Height())} : R,
            *Graphic);
        break;
    }
    case zrcDrawBitmap:
    case zrcStretchDrawBitmap: {
        const bool AtPoint = Code == zrcDrawBitmap;
        const TPoint P = AtPoint ? ReadPoint() : TPoint{};
        const TRect R = AtPoint ? TRect{} : ReadScaledRect();
        TStream& Bytes = ReadBlob();
        if (Filter) {
            if (AtPoint)
                Filter->DrawBitmap(P.X, P.Y, Bytes);
            else
                Filter->StretchDrawBitmap(R, Bytes);
            break;
        }
        if (!DC)
            break;
        // A bitmap drawn at its own size follows the zoom when it records no resolution.
        TZelBitmap Bitmap;
        // A zoom of 200 percent turns 96 into 48 pixels per inch; the same pixels then cover twice
        // the length.
        Bitmap.SetPixelsPerInch(MulDiv(PixelsPerInchX(), 100, FVertScale));
        LoadRecordBitmap(Bitmap, Blob, At);
        if (AtPoint)
            Bitmap.Draw(*DC, P.X, P.Y);
        else
            Bitmap.StretchDraw(*DC, R);
        break;
    }
    case zrcRtfDraw: {
        const qint32 Length = ReadLongInt();
        // Read without scaling, because PlayRtfDraw needs the recorded rectangle for the layout as
        // well as the scaled one for the output.
        const TRect Rect = ReadRect();
        const bool SetDefFont = ReadBoolean();
        const qint32 StartPos = ReadLongInt();
        const qint32 EndPos = ReadLongInt();
        TStream& RichText = ReadBlob();
        // The length is stored twice in effect, here and in front of the blob. A mismatch means
        // that the fields were not read where they were written.
        if (qint64(Length) != RtfRecordFixedBytes + Blob.Size())
            throw EReadError(QStringLiteral("The rich-text record at offset %1 of the record stream gives "
                                            "length %2, but holds %3 bytes")
                                 .arg(At)
                                 .arg(Length)
                                 .arg(RtfRecordFixedBytes + Blob.Size()));
        if (Filter)
            Filter->RtfDraw(Scale.Rect(Rect), RichText, StartPos, EndPos, SetDefFont);
        else if (DC && Blob.Size() > 0)
        {
            // The font selected on the page becomes the default font of the text; the kind is
            // tested because the log of another kind would be meaningless.
            const TZelZelFileObject* Font = Selected(FLastFont);
            PlayRtfDraw(*DC, Rect, Scale.Rect(Rect), Blob, StartPos, EndPos, SetDefFont,
                        Font && Font->ObjectType == zotFont ? &Font->LogFont : nullptr);
        }
        break;
    }
    case zrc3of9Barcode:
    case zrc2of5Barcode: {
        const TPoint P = ReadPoint();
        const int Width = ReadSmallInt();
        const int Height = ReadSmallInt();
        const int Narrow = ReadSmallInt();
        const int Wide = ReadSmallInt();
        const bool Inches = ReadBoolean();
        const bool Vertical = ReadBoolean();
        const QString Data = ReadString();
        // Bars are drawn with the selected brush, so without one there is nothing to draw, for a
        // filter as for a device.
        if (FLastBrush == -1)
            break;
        if (Filter) {
            // Thousandths of an inch are passed on unscaled, together with the flag that says so.
            // Pixels scale along the direction in which the bars follow each other: down the page
            // for a vertical code.
            const int Across = Inches ? Narrow : (Vertical ? Scale.Y(Narrow) : Scale.X(Narrow));
            const int WideAcross = Inches ? Wide : (Vertical ? Scale.Y(Wide) : Scale.X(Wide));
            const auto Print = Code == zrc3of9Barcode ? &TZelRecordReceiver::Print3of9Barcode
                                                      : &TZelRecordReceiver::Print2of5Barcode;
            (Filter->*Print)(P.X, P.Y, Scale.X(Width), Scale.Y(Height), Across, WideAcross, Inches, Vertical, Data);
            break;
        }
        if (!DC)
            break;
        TZel3of9BarCode Code39;
        TZel2of5BarCode Code2of5;
        // Both objects exist for this record, but only the one that the code names is set up and
        // printed.
        TZelBarCode& BarCode = Code == zrc3of9Barcode ? static_cast<TZelBarCode&>(Code39) : Code2of5;
        // Element has already turned inches or page-file pixels into device pixels.
        BarCode.SetUp(Scale.X(Width), Scale.Y(Height), Scale.Element(Narrow, Inches, Vertical),
                      Scale.Element(Wide, Inches, Vertical), false, Vertical);
        BarCode.PrintDC(*DC, RealizeObject(FLastBrush, Scale), P.X, P.Y, Data);
        break;
    }
    case zrcSymbol: {
        // Stands behind the code, at the length field, from which the recorded length counts.
        const qint64 Start = FStream->Position();
        const qint32 Length = ReadLongInt();
        const TPoint P = ReadPoint();
        const int Width = ReadSmallInt();
        const int Height = ReadSmallInt();
        const int Module = ReadSmallInt();
        const bool Inches = ReadBoolean();
        const bool Vertical = ReadBoolean();
        TZelSymbol Symbol;
        Symbol.Symbology = TZelSymbology(CheckRange(ReadWord(), ZelSymbologyCount - 1, "barcode symbology"));
        Symbol.Text = ReadString();
        // Rows and columns are limited before they are multiplied, so a damaged record cannot ask
        // for a huge buffer below.
        Symbol.Rows = CheckRange(ReadWord(), TZelSymbol::MaxRows, "barcode row count");
        Symbol.Columns = CheckRange(ReadWord(), TZelSymbol::MaxColumns, "barcode column count");
        Symbol.Bits.resize(std::size_t(Symbol.Rows * TZelSymbol::RowBytes(Symbol.Columns)));
        ReadChecked(Symbol.Bits.data(), qint64(Symbol.Bits.size()), "the modules of a barcode");
        // Everything from the length field to the last module must add up to the recorded length,
        // as PrintSymbol set it.
        if (FStream->Position() - Start != Length)
            throw EReadError(QStringLiteral("The barcode record at offset %1 of the record stream gives length %2, "
                                            "but holds %3 bytes")
                                 .arg(At)
                                 .arg(Length)
                                 .arg(FStream->Position() - Start));
        // A symbol without rows or columns passes the checks but draws nothing.
        if (FLastBrush == -1 || Symbol.Rows == 0 || Symbol.Columns == 0)
            break;
        // Turning matters for the module width only in linear codes, whose bars then follow each
        // other down the page.
        const bool AlongY = Vertical && Symbol.IsLinear();
        if (Filter) {
            const int ModuleWidth = Inches ? Module : (AlongY ? Scale.Y(Module) : Scale.X(Module));
            Filter->PrintSymbol(P.X, P.Y, Scale.X(Width), Scale.Y(Height), ModuleWidth, Inches, Vertical, Symbol);
            break;
        }
        if (!DC)
            break;
        TZelSymbolBarCode BarCode(Symbol.Symbology);
        const int Across = Scale.Element(Module, Inches, AlongY);
        BarCode.SetUp(Scale.X(Width), Scale.Y(Height), Across, Across, false, Vertical);
        // The height of a row always follows the vertical scale, so modules keep their shape where
        // the two resolutions differ.
        BarCode.SetRowHeight(Scale.Element(Module, Inches, true));
        // Copied first, because the next line moves Symbol, and its text with it, into the
        // barcode.
        const QString Text = Symbol.Text;
        BarCode.SetSymbol(std::move(Symbol));
        BarCode.PrintDC(*DC, RealizeObject(FLastBrush, Scale), P.X, P.Y, Text);
        break;
    }
    case zrcShadeRect: {
        const TRect R = ReadScaledRect();
        // The value becomes an enumeration below, so numbers beyond its last member are refused,
        // also when only checking.
        const int Shade = CheckRange(ReadSmallInt(), spLight, "shade");
        if (Filter)
            Filter->ShadeRect(R, Shade);
        else if (DC)
            ZelShadeRect(*DC, R, TZelShadePercent(Shade));
        break;
    }
    case zrcSetBkColor: {
        const quint32 Color = quint32(ReadLongInt());
        if (Filter)
            Filter->SetBkColor(Color);
        else if (DC)
            DC->SetBkColor(Color);
        break;
    }
    case zrcTextJustify: {
        const TRect R = ReadScaledRect();
        const TPoint P = ReadPoint();
        const QString Text = ReadString();
        const bool EndParagraph = ReadBoolean();
        // Older files end the record before this rectangle; reading it anyway would eat the start
        // of the next record.
        const TRect Full = HasJustifyFullRect(Version()) ? ReadScaledRect() : R;
        if (FLastFont == -1)
            break;
        if (Filter)
            Filter->TextJustify(R, P.X, P.Y, Text, EndParagraph, Full);
        else if (DC)
            ZelTextJustify(*DC, R, P.X, P.Y, Text, EndParagraph, Full);
        break;
    }
    case zrcDrawCheckBox: {
        const TRect R = ReadScaledRect();
        const int Style = CheckRange(ReadSmallInt(), zcsCheck, "check style");
        const qint32 Color = ReadLongInt();
        // One number serves for all strokes of the box, taken at the horizontal scale.
        const int Thickness = Scale.X(ReadSmallInt());
        if (Filter)
            Filter->DrawCheckBox(R, Style, Color, Thickness);
        else if (DC)
            ZelDrawCheckBox(*DC, R, TZelCheckStyle(Style), Color, Thickness);
        break;
    }
    case zrcDrawShapeType: {
        const int Shape = CheckRange(ReadSmallInt(), dtPie, "shape");
        // V holds X1 to X4 and then Y1 to Y4, as DrawShapeType wrote them.
        qint32 V[8];
        for (qint32& Value : V)
            Value = ReadLongInt();
        // Puts the pairs together: V[0] with V[4], V[1] with V[5], up to V[3] with V[7].
        const int S[8] = {Scale.X(V[0]), Scale.Y(V[4]), Scale.X(V[1]), Scale.Y(V[5]),
                          Scale.X(V[2]), Scale.Y(V[6]), Scale.X(V[3]), Scale.Y(V[7])};
        if (Filter)
            Filter->DrawShapeType(Shape, S[0], S[1], S[2], S[3], S[4], S[5], S[6], S[7]);
        else if (DC)
            ZelDrawShapeType(*DC, TZelDrawType(Shape), S[0], S[1], S[2], S[3], S[4], S[5], S[6], S[7]);
        break;
    }
    case zrcPolyDrawType: {
        const int Kind = CheckRange(ReadSmallInt(), ptPolyLine, "polygon kind");
        std::vector<TPoint> Points = ReadPoints();
        // The points had to be read to get past them and to check their count; scaling has no use
        // without a target.
        if (!DC && !Filter)
            break;
        for (TPoint& P : Points)
            P = Scale.Point(P.X, P.Y);
        if (Filter)
            Filter->PolyDrawType(Kind, Points.data(), int(Points.size()));
        else
            ZelPolyDrawType(*DC, TZelPolyType(Kind), Points.data(), int(Points.size()));
        break;
    }
    case zrcPrinterInfo: {
        const TZelFilePrinterInfo Info = ReadPrinterInfo();
        // A check must leave the page file as it was, so the settings are kept only when the page
        // is played or exported.
        if (DC || Filter)
            FZelFilePrinterInfo = Info;
        break;
    }
    case zrcPrinterSetup: {
        if (DC || Filter) {
            // Playing a page makes its printer settings the current ones; the document's own stay
            // in FDocumentPrinterSetup.
            FZelPrinterSetup.ReadFromStream(*FStream);
        } else {
            // Read into a local object just to move past the record.
            TZelPrinterSetup Settings;
            Settings.ReadFromStream(*FStream);
        }
        break;
    }
    default: {
        // Only a handler knows how long the body of its record is, and it needs a device. Without
        // one the code counts as unknown, so ScanPage and ExportPage stop at such a record.
        if (!Device)
            return false;
        // A handler may register or remove handlers; it is called from a copy.
        const std::vector<TRecordHandler> Handlers = RecordHandlers();
        const auto Found = std::find_if(Handlers.begin(), Handlers.end(),
                                        [&](const TRecordHandler& H) { return quint16(H.RecordType) == Code; });
        if (Found == Handlers.end())
            return false;
        // The handler reads its fields from this page file and must consume exactly its record,
        // since the next code is read where it stops.
        Found->RecordPrintEvent(*Device, *this);
        break;
    }
    }
    return true;
}

TZelPageResult TZelZelFile::PlayPage(TDeviceContext& DC, int Page)
{
    // Nothing to play, or the page still being recorded: answers the default result without
    // raising an error.
    if (!FStream || PageCount() == 0 || (FRunning && Page == PageCount()))
        return {};
    CheckPageNumber(Page);
    // The page's objects are freed also after an error, so that the device keeps no
    // object of the page.
    struct TPageEnd {
        // The members are references to objects that outlive this guard, which ends with the
        // function.
        TZelZelFile& File;
        TDeviceContext& DC;
        ~TPageEnd() { File.DeleteObjects(&DC); }
    } PageEnd{*this, DC};
    // Every page starts from nothing selected, so it plays the same whichever page was
    // played before.
    FLastFont = FLastPen = FLastBrush = -1;
    // While a filter that takes records is active, it gets the page and DC is used only for its
    // resolution and by record handlers.
    const TZelPageResult Result = ReadPage(Page, &DC, RoutedFilter());
    // Taken from the device after the page is read, so an error on the way skips the report.
    ZelReportMissingCharacters(DC.TakeMissingCharacters(), Page);
    return Result;
}

TZelPageResult TZelZelFile::ExportPage(int Page)
{
    TZelRecordReceiver* const Filter = RoutedFilter();
    // Unlike PlayPage there is no device to fall back on, so a missing filter is an error of the
    // caller.
    if (!Filter)
        throw EInvalidOperation(QStringLiteral("The page file is not exporting to a filter that takes records"));
    if (!FStream || PageCount() == 0 || (FRunning && Page == PageCount()))
        return {};
    CheckPageNumber(Page);
    FLastFont = FLastPen = FLastBrush = -1;
    // Without a device coordinates are page-file pixels, zoomed, and no device objects are made
    // that would need deleting.
    return ReadPage(Page, nullptr, Filter);
}

void TZelZelFile::CheckPage(int Page)
{
    // Raises an error where ScanPage only reports: an unknown code is given back as a result
    // there, while damaged fields raise in both.
    const TZelPageResult Result = ScanPage(Page);
    if (!Result.Complete)
        throw UnknownRecordError(Result.UnknownCode, Result.Offset);
}

TZelPageResult TZelZelFile::ScanPage(int Page)
{
    // Also guards against a missing stream: without one the page table is empty, so each page
    // number is refused before ReadPage uses the stream.
    CheckPageNumber(Page);
    return ReadPage(Page, nullptr);
}

void TZelZelFile::CheckPageNumber(int Page) const
{
    // Pages count from 1, so page 1 is entry 0 of the page table.
    if (Page < 1 || Page > PageCount())
        throw ERangeError(QStringLiteral("Page %1 does not exist; the page file has %2 pages")
                              .arg(Page)
                              .arg(PageCount()));
}

TZelPageResult TZelZelFile::ReadPage(int Page, TDeviceContext* DC, TZelRecordReceiver* Filter)
{
    // The position is restored also after an error, so that recording goes on at the
    // end of the stream.
    TPositionKeeper Keeper(*FStream);
    FStream->SetPosition(FPages[std::size_t(Page - 1)].Pos);
    return WithinPage(Page, [&]() -> TZelPageResult {
        // A page ends at its mark or, when the mark is missing on the last page, at the end of the
        // stream.
        while (FStream->Position() < FStream->Size()) {
            const qint64 Offset = FStream->Position();
            const quint16 Code = ReadType();
            if (Code == zrcPageEnd)
                break;
            // An unknown record has an unknown length, so the rest of the page cannot be read. The
            // result names the code and the offset where it lies.
            if (!ReadRecord(Code, DC, Filter))
                return {false, Code, Offset};
        }
        return {};
    });
}

// --- pages ----------------------------------------------------------------------------------

bool TZelZelFile::GetPagePrinterInfo(TZelPrinterSetup& Settings, int Page)
{
    // While recording, the last page is incomplete and its settings may still change.
    const int Complete = FRunning ? PageCount() - 1 : PageCount();
    // With no complete page the current settings are given, and false tells that they come from no
    // page.
    if (!FStream || Complete < 1) {
        Settings.Assign(FZelPrinterSetup);
        return false;
    }
    // Numbers outside are moved to the nearest page: of 5 pages, 0 gives page 1 and 9 gives page
    // 5.
    Page = std::clamp(Page, 1, Complete);
    TPositionKeeper Keeper(*FStream);
    FStream->SetPosition(FPages[std::size_t(Page - 1)].Pos);
    return WithinPage(Page, [&] {
        // Looks at the first record only, where StartPageRecords puts the settings. Anything else
        // there leaves Settings unchanged and answers false.
        switch (ReadType()) {
        case zrcPrinterInfo:
            Settings.SetPrintInfo(ReadPrinterInfo());
            return true;
        case zrcPrinterSetup:
            return Settings.ReadFromStream(*FStream);
        default:
            return false;
        }
    });
}

void TZelZelFile::Clear()
{
    TZelFile::Clear();
    // Selections are indexes into the object table and mean nothing once it is emptied, so all of
    // them are reset here.
    FCurrFont = FCurrPen = FCurrBrush = TSelected();
    FLastFont = FLastPen = FLastBrush = -1;
    // The handles run parallel to FObjects and go before it.
    DeleteObjects(nullptr);
    FObjects.clear();
    FObjectIndex.clear();
    // Holds an index too. Kept, it would let SetLogFont select an entry of the old table.
    FFontSelection = {};
    FUserStream.Clear();
}

// --- saving ---------------------------------------------------------------------------------

void TZelZelFile::SaveToFile(const QString& FileName)
{
    // Saving during recording is passed over without an error, so EndDoc has to end the recording
    // first.
    if (FRunning)
        return;
    // The records already lie in the file's replacement, made by SpillIntoFile; only the head has
    // to be added before it takes the file's place.
    if (FStream && FStream->SpillsInto(FileName)) {
        FStream->CommitWithHead(FileHead());
        return;
    }
    // Writes to a replacement first: when WriteFile raises an error, Commit is not reached and an
    // existing file stays.
    TAtomicFileStream File(FileName);
    WriteFile(File);
    File.Commit();
}

void TZelZelFile::SaveToStream(TStream& SaveStream)
{
    if (FRunning)
        return;
    WriteFile(SaveStream);
}

void TZelZelFile::WriteFile(TStream& Out)
{
    // The head goes first; its HeaderLen gives the offset at which the records follow.
    Out.WriteBytes(FileHead());
    if (FStream && FStream->Size() > 0) {
        // Saving must not move the position from which the stream is read or written next.
        TPositionKeeper Keeper(*FStream);
        FStream->SetPosition(0);
        Out.CopyFrom(*FStream, FStream->Size());
    }
}

// Everything before the records, in the layout of the page file's version: a loaded
// file of an older version keeps its layout, because its records are copied as they are.
QByteArray TZelZelFile::FileHead()
{
    CheckStreamLimit();
    const float FileVersion = Version();
    const bool Ansi = IsAnsiVersion(FileVersion);
    // The description and the counts are brought up to date here, since they may have changed
    // after EndDoc or a load.
    FZelFileHeader.SetDescriptionText(FDescription);
    FZelFileInfo.Pages = qint32(FPages.size());
    FZelFileInfo.Objects = quint16(FObjects.size());

    // Everything before the record stream is composed first, so that the header
    // carries the record stream's offset when it is written.
    TMemoryStream Head;
    // Starts with as many bytes as the header has. They hold its place until the header is written
    // over them at the end, when its length field is known.
    TZelBytes Bytes(Ansi ? TZelAnsiFileHeader::ByteSize : TZelFileHeader::ByteSize);
    TZelByteWriter W(Bytes);
    const auto Flush = [&] {
        Head.WriteBuffer(Bytes.Data(), Bytes.Size());
        // W writes into Bytes, so after this it begins again with an empty buffer.
        Bytes.Clear();
    };
    FZelFileInfo.Write(W);
    if (HasPrinterInfoHeader(FileVersion)) {
        TZelFilePrinterInfo Info;
        FDocumentPrinterSetup.GetPrintInfo(Info);
        Info.Write(W);
        // The collate flag is the last byte of the settings and does not exist below version 3.0.
        if (!HasCollatedCopies(FileVersion))
            Bytes.Chop(1);
        Flush();
    } else {
        // The setup writes directly into Head, so the file info still waiting in Bytes must get
        // there first.
        Flush();
        FDocumentPrinterSetup.WriteToStream(Head);
    }
    W.LongInt(CheckedLength(FUserStream.Size(), "The application data"));
    W.Bytes(FUserStream.Memory(), qsizetype(FUserStream.Size()));
    // Offsets count from the start of the records, not of the file, so they stay right whatever
    // length the head has.
    for (const TZelPagePosition& Page : FPages)
        W.LongInt(Page.Pos);
    // Written in table order, because the records name objects by their position.
    for (const TZelZelFileObject& Object : FObjects)
        Object.Write(W, Ansi);
    Flush();

    // Counts the header's reserved place too, so it is the offset in the file where the records
    // begin. LoadParts refuses a file in which the two differ.
    FZelFileHeader.HeaderLen = CheckedLength(Head.Size(), "The file header");
    if (Ansi) {
        // Files below version 5 have a header with a one-byte description; the remaining fields
        // are carried over.
        TZelAnsiFileHeader Header;
        Header.Name = FZelFileHeader.Name;
        Header.Key = FZelFileHeader.Key;
        Header.Version = FZelFileHeader.Version;
        Header.HeaderLen = FZelFileHeader.HeaderLen;
        Header.SetDescriptionText(FDescription);
        Header.Write(W);
    } else {
        FZelFileHeader.Write(W);
    }
    // Goes back to the reserved place; the header has the same size, so nothing behind it is
    // touched.
    Head.SetPosition(0);
    Flush();
    return Head.Bytes();
}

// --- loading --------------------------------------------------------------------------------

void TZelZelFile::LoadFromFile(const QString& FileName)
{
    TFileStream File(FileName, fmOpenRead);
    LoadFromStream(File);
}

void TZelZelFile::LoadFromStream(TStream& LoadStream)
{
    // Clear does not touch the header and the description; LoadParts sets both from the file.
    Clear();
    try {
        LoadParts(LoadStream);
    } catch (...) {
        // Nothing of the malformed file stays, not even its version.
        Clear();
        FZelFileHeader = TZelFileHeader();
        FDescription.clear();
        throw;
    }
    FPercentDone = 100;
}

std::unique_ptr<TZelZelFile> TZelZelFile::PlaybackCopy()
{
    if (FRunning)
        throw EInvalidOperation(QStringLiteral("A page file cannot be played elsewhere while it is recording"));
    // Builds a new page file that shares no object with this one but the stored records, so each
    // can play on its own. Export filter, application data and realized device objects are not
    // handed on; the copy makes its device objects itself.
    auto Copy = std::make_unique<TZelZelFile>();
    Copy->FZelFileHeader = FZelFileHeader;
    Copy->FZelFileInfo = FZelFileInfo;
    Copy->FZelFilePrinterInfo = FZelFilePrinterInfo;
    Copy->FZelPrinterSetup.Assign(FZelPrinterSetup);
    Copy->FDocumentPrinterSetup.Assign(FDocumentPrinterSetup);
    Copy->FDescription = FDescription;
    // The index of keys is not copied: it serves recording only.
    Copy->FObjects = FObjects;
    Copy->FPages = FPages;
    Copy->FHorzScale = FHorzScale;
    Copy->FVertScale = FVertScale;
    Copy->FOrgX = FOrgX;
    Copy->FOrgY = FOrgY;
    Copy->FSetOrigin = FSetOrigin;
    Copy->FIgnorePrinterSettings = FIgnorePrinterSettings;
    if (FStream)
        Copy->FStream = FStream->OpenReader();
    return Copy;
}

void TZelZelFile::LoadParts(TStream& S)
{
    S.SetPosition(0);
    // Name, Key and Version decide which header follows.
    float FileVersion;
    {
        const QByteArray Start = ReadPart(S, 15, QStringLiteral("the file header"));
        // Version has to be known before the header can be read, as the two header forms differ in
        // size. The fields taken here lie at the same place in both.
        TZelByteReader R(Start, 0, QStringLiteral("the file header"));
        R.Bytes(FZelFileHeader.Name.data(), 3);
        if (R.LongInt() != ZelFileKey)
            throw EReadError(QStringLiteral("ERROR: not an ZEL file"));
        FileVersion = R.Single();
        // NaN fails this test too.
        if (!(FileVersion > 0.0f && FileVersion <= ZelFileVersion))
            throw EReadError(QStringLiteral("This ZEL File Version is not supported"));
    }
    // The header is now read again from its start, this time whole.
    S.SetPosition(0);
    const bool Ansi = IsAnsiVersion(FileVersion);
    if (Ansi) {
        const QByteArray Bytes = ReadPart(S, TZelAnsiFileHeader::ByteSize, QStringLiteral("the file header"));
        TZelByteReader R(Bytes, 0, QStringLiteral("the file header"));
        const TZelAnsiFileHeader Header = TZelAnsiFileHeader::Read(R);
        FZelFileHeader.Name = Header.Name;
        FZelFileHeader.Key = Header.Key;
        FZelFileHeader.Version = Header.Version;
        FZelFileHeader.HeaderLen = Header.HeaderLen;
        FZelFileHeader.SetDescriptionText(Header.DescriptionText());
    } else {
        const QByteArray Bytes = ReadPart(S, TZelFileHeader::ByteSize, QStringLiteral("the file header"));
        TZelByteReader R(Bytes, 0, QStringLiteral("the file header"));
        FZelFileHeader = TZelFileHeader::Read(R);
    }
    // FDescription is what FileHead writes, so without this a loaded file would lose its
    // description when saved.
    FDescription = FZelFileHeader.DescriptionText();

    {
        // Offsets are taken before each part, so that errors point into the page file and not into
        // the part.
        const qint64 At = S.Position();
        TZelByteReader R(ReadPart(S, TZelFileInfo::ByteSize, QStringLiteral("the file info")), At,
                         QStringLiteral("the file info"));
        FZelFileInfo = TZelFileInfo::Read(R);
    }
    // The field could hold up to 65535, but a selection cannot name an object beyond the signed
    // 16-bit range.
    if (FZelFileInfo.Objects > MaxObjects)
        throw EReadError(QStringLiteral("The page file names %1 fonts, pens and brushes; at most %2 are possible")
                             .arg(FZelFileInfo.Objects)
                             .arg(MaxObjects));

    if (HasPrinterInfoHeader(FileVersion)) {
        const bool Collated = HasCollatedCopies(FileVersion);
        const qint64 At = S.Position();
        const QString What = QStringLiteral("the printer settings");
        // The size must follow the version here as in FileHead, which drops the last byte below
        // 3.0.
        TZelByteReader R(ReadPart(S, Collated ? TZelFilePrinterInfo::ByteSize : TZelFilePrinterInfo::ByteSizeBelow30, What),
                         At, What);
        FZelFilePrinterInfo = TZelFilePrinterInfo::Read(R, Collated);
        FZelPrinterSetup.SetPrintInfo(FZelFilePrinterInfo);
    } else {
        const qint64 At = S.Position();
        TZelByteReader R(ReadPart(S, 2, QStringLiteral("the printer settings")), At, {});
        // The settings are stored as a record, code first. The code is taken here, and
        // ReadFromStream goes on behind it.
        const quint16 Code = R.Word();
        if (Code != zrcPrinterSetup)
            throw EReadError(QStringLiteral("Expected the printer settings (code %1) at offset %2 of the page file, "
                                            "found code %3")
                                 .arg(int(zrcPrinterSetup))
                                 .arg(At)
                                 .arg(Code));
        FZelPrinterSetup.ReadFromStream(S);
    }
    // Playing changes FZelPrinterSetup page by page; this copy keeps the file's own settings for
    // saving it again.
    FDocumentPrinterSetup.Assign(FZelPrinterSetup);

    {
        const qint64 At = S.Position();
        TZelByteReader R(ReadPart(S, 4, QStringLiteral("the application data")), At, {});
        const qint32 Count = R.LongInt();
        const qint64 Remaining = S.Size() - S.Position();
        // The length is tested before the copy, so it is neither negative nor beyond the end of
        // the file.
        if (Count < 0 || Count > Remaining)
            throw EReadError(QStringLiteral("Bad length %1 of the application data at offset %2 of the page file: "
                                            "%3 bytes remain")
                                 .arg(Count)
                                 .arg(At)
                                 .arg(Remaining));
        if (Count > 0)
            FUserStream.CopyFrom(S, Count);
        // Leaves the application data ready to be read from its beginning.
        FUserStream.SetPosition(0);
    }

    {
        const qint64 At = S.Position();
        const qint64 Remaining = S.Size() - At;
        // Multiplied in 64 bits: 1,073,741,824 pages would need 4,294,967,296 bytes, which wraps
        // to 0 in 32 bits and would pass. The test comes before the table is allocated.
        if (FZelFileInfo.Pages < 0 || qint64(FZelFileInfo.Pages) * 4 > Remaining)
            throw EReadError(QStringLiteral("Bad page count %1 at offset 4 of the file info: the page table at "
                                            "offset %2 cannot hold it, %3 bytes remain")
                                 .arg(FZelFileInfo.Pages)
                                 .arg(At)
                                 .arg(Remaining));
        const QByteArray Table = ReadPart(S, qint64(FZelFileInfo.Pages) * 4, QStringLiteral("the page table"));
        TZelByteReader R(Table, At, QStringLiteral("the page table"));
        FPages.resize(std::size_t(FZelFileInfo.Pages));
        for (TZelPagePosition& Page : FPages)
            Page.Pos = R.LongInt();
    }

    // Entries differ in length, so they are read one by one: two bytes for the kind, then the body
    // that the kind calls for.
    for (int I = 0; I < FZelFileInfo.Objects; ++I) {
        const qint64 At = S.Position();
        const QString What = QStringLiteral("object %1 of the object table").arg(I);
        QByteArray Entry = ReadPart(S, 2, What);
        const quint16 Kind = qFromLittleEndian<quint16>(Entry.constData());
        Entry += ReadPart(S, ObjectBodySize(Kind, Ansi), What);
        TZelByteReader R(Entry, At, What);
        // An entry of an unknown kind is kept as well; dropping it would shift the indexes of
        // those behind it.
        FObjects.push_back(TZelZelFileObject::Read(R, Ansi));
    }

    // By now each part of the head has been read, so the position must be where the header says
    // the records start. A difference means that some part was misread or the length is wrong.
    if (S.Position() != FZelFileHeader.HeaderLen)
        throw EReadError(QStringLiteral("The header places the records at offset %1, but they start at offset %2")
                             .arg(FZelFileHeader.HeaderLen)
                             .arg(S.Position()));
    const qint64 RecordsSize = S.Size() - S.Position();
    if (RecordsSize > MaxStreamSize)
        throw EReadError(QStringLiteral("The records of the page file take %1 bytes; at most 2 GiB are possible")
                             .arg(RecordsSize));
    for (std::size_t I = 0; I < FPages.size(); ++I) {
        const qint32 Pos = FPages[I].Pos;
        // Pages must lie within the records and start strictly one after the other: with the
        // offsets 0, 120 and 120 the third page is refused. With no records at all, any page is
        // refused. ReadPage can then go to these offsets without testing them.
        if (Pos < 0 || Pos >= RecordsSize || (I > 0 && Pos <= FPages[I - 1].Pos))
            throw EReadError(QStringLiteral("Page %1 starts at offset %2, which is %3")
                                 .arg(I + 1)
                                 .arg(Pos)
                                 .arg(Pos < 0 || Pos >= RecordsSize
                                          ? QStringLiteral("outside the %1 bytes of records").arg(RecordsSize)
                                          : QStringLiteral("not after page %1 at offset %2").arg(I).arg(FPages[I - 1].Pos)));
    }
    // Made even for a file without records, so that a loaded file has a stream.
    FStream = std::make_unique<TZelStream>();
    if (RecordsSize > 0)
        FStream->CopyFrom(S, RecordsSize);
}

} // namespace kiv
