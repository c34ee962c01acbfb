#pragma once

#include "kiv/output/ZelStr.h"
#include "kiv/output/ZelTypes.h"
#include "kiv/platform/graphics/Brush.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/GdiObjects.h"
#include "kiv/platform/graphics/Geometry.h"
#include "kiv/platform/graphics/Pen.h"
#include "kiv/printing/ZelSetup.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace kiv {

class TDeviceContext;
class TZelRecordReceiver;
class TZelZelFile;
struct TZelSymbol;

/// Plays a record whose code the library does not know: called with the device being
/// drawn on and the page file, whose record stream stands just after the code. The
/// handler reads the record's body itself, with the page file's field readers.
using TZelRecordPrintEvent = std::function<void(TDeviceContext& DC, TZelZelFile& ZelFile)>;

/// Registers a handler for a further record code. Handlers are searched in
/// registration order; the first of the code plays it.
void ZelAddRecordType(qint16 RecordType, TZelRecordPrintEvent RecordPrintEvent);
/// Removes every handler of the code.
void ZelRemoveRecordType(qint16 RecordType);
/// Whether any handler is registered.
bool ZelHasRecordTypes();

/// The device brush that playback makes of a recorded brush: solid, clear, or one of
/// the six hatches.
LOGBRUSH ZelDeviceBrush(const TZelLogBrush& Brush);

/// Kind of an object-table entry in memory (the file uses TZelObjectKindCode).
enum TZelZelFileObjectTypes : quint8 { zotNone = 0, zotBrush = 1, zotFont = 2, zotPen = 3 };

/// What a draw-graphic record (32, 33) says about the graphic it holds.
enum TZelGraphicKind : quint16 { zgkIcon = 0, zgkBitmap = 1, zgkMetafile = 2, zgkOther = 3 };

/// One entry of a page file's object table: a font, pen or brush that selection
/// records refer to by index.
struct TZelZelFileObject {
    TZelZelFileObjectTypes ObjectType = zotNone;
    TZelLogPen LogPen;
    TZelLogBrush LogBrush;
    TZelLogFont LogFont;

    /// Identifies the object for the search of equal entries: entries of one kind are
    /// equal when their records are; fonts compare their first 18 bytes and their face
    /// names (case-sensitive), not the bytes after the name's terminator.
    std::string Key() const;
    /// Whether the two are equal in the sense of Key, without making keys.
    bool SameAs(const TZelZelFileObject& Other) const;

    /// Appends the kind code and the body; an entry of kind zotNone writes the code
    /// zokNone alone. AnsiFont writes the 50-byte font record of files below version 5.0.
    void Write(TZelByteWriter& W, bool AnsiFont = false) const;
    /// Reads a kind code and its body; an unknown kind code has no body and gives an
    /// entry of kind zotNone.
    static TZelZelFileObject Read(TZelByteReader& R, bool AnsiFont = false);
};

/// How the reading of a page ended. A record whose code neither the library nor a
/// registered handler knows ends the page early, because the records after it cannot
/// be found: the rest of the page is lost, and the page is not complete.
struct TZelPageResult {
    bool Complete = true;
    /// The unknown record's code and its offset in the record stream, when not complete.
    quint16 UnknownCode = 0;
    qint64 Offset = 0;
};

/// Offset of a page's first record in the record stream.
struct TZelPagePosition {
    qint32 Pos = 0;
};

/// Base of the page file and of the consumers its pages are sent to: the record
/// stream (page files only), the page table, the printer settings and the playback
/// scale and origin.
class TZelFile {
public:
    TZelFile();
    TZelFile(const TZelFile&) = delete;
    TZelFile& operator=(const TZelFile&) = delete;
    virtual ~TZelFile();

    /// The record stream; null in consumers and in an empty page file.
    TZelStream* Stream() const { return FStream.get(); }
    const std::vector<TZelPagePosition>& Pages() const { return FPages; }
    int PageCount() const { return int(FPages.size()); }

    TZelPrinterSetup& ZelPrinterSetup() { return FZelPrinterSetup; }
    const TZelPrinterSetup& ZelPrinterSetup() const { return FZelPrinterSetup; }
    /// Copies Value into the owned settings.
    void SetZelPrinterSetup(const TZelPrinterSetup& Value) { FZelPrinterSetup.Assign(Value); }

    int HorzScale() const { return FHorzScale; }
    void SetHorzScale(int Value) { FHorzScale = Value; }
    int VertScale() const { return FVertScale; }
    void SetVertScale(int Value) { FVertScale = Value; }
    int OrgX() const { return FOrgX; }
    void SetOrgX(int Value) { FOrgX = Value; }
    int OrgY() const { return FOrgY; }
    void SetOrgY(int Value) { FOrgY = Value; }
    bool SetOrigin() const { return FSetOrigin; }
    void SetSetOrigin(bool Value) { FSetOrigin = Value; }
    bool IgnorePrinterSettings() const { return FIgnorePrinterSettings; }
    void SetIgnorePrinterSettings(bool Value) { FIgnorePrinterSettings = Value; }
    /// Message of an error caught while printing; empty otherwise.
    const QString& ExceptionText() const { return FExceptionText; }

    /// Receives a whole page file sent to this consumer.
    virtual void LoadZelFile(TZelFile& ZelFile) = 0;
    /// Receives one page of a page file.
    virtual void LoadPage(TZelFile& ZelFile, int Page) = 0;
    /// Receives the pages StartPage .. EndPage of a page file.
    virtual void LoadPages(TZelFile& ZelFile, int StartPage, int EndPage) = 0;
    virtual void LoadFromFile(const QString& FileName) = 0;
    virtual void LoadFromStream(TStream& LoadStream) = 0;
    /// Hands this page file to another consumer.
    virtual void Send(TZelFile& ZelFile) = 0;
    virtual void SendPage(TZelFile& ZelFile, int Page) = 0;
    virtual void SendPages(TZelFile& ZelFile, int StartPage, int EndPage) = 0;
    virtual void SaveToFile(const QString& FileName) = 0;
    virtual void SaveToStream(TStream& SaveStream) = 0;
    /// Frees the record stream and empties the page table.
    virtual void Clear();

protected:
    std::unique_ptr<TZelStream> FStream;
    std::vector<TZelPagePosition> FPages;
    TZelPrinterSetup FZelPrinterSetup;
    int FHorzScale = 100;
    int FVertScale = 100;
    int FOrgX = 0;
    int FOrgY = 0;
    bool FSetOrigin = false;
    bool FIgnorePrinterSettings = false;
    QString FExceptionText;
};

/// A page file in memory: recorded by the output's canvas, saved to and loaded from
/// .zel files, and read page by page for preview and printing.
///
/// The record stream holds each page as a printer-settings block, a page-start record,
/// the drawing records and a page-end record; fonts, pens and brushes sit once in the
/// shared object table and are selected by index. Every reader checks the counts,
/// lengths, offsets and indexes it meets against what remains and against the tables
/// and raises EReadError naming what is wrong and where.
class TZelZelFile : public TZelFile {
public:
    TZelZelFile();
    ~TZelZelFile() override;

    // --- properties -----------------------------------------------------------
    double PercentDone() const { return FPercentDone; }
    void SetPercentDone(double Value) { FPercentDone = Value; }
    /// Width and height of the paper in page-file pixels.
    int PageWidth() const;
    int PageHeight() const;
    int PixelsPerInchX() const { return FZelFileInfo.PixelsPerInchX; }
    void SetPixelsPerInchX(int Value);
    int PixelsPerInchY() const { return FZelFileInfo.PixelsPerInchY; }
    void SetPixelsPerInchY(int Value);
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    /// Application data stored with the file.
    TMemoryStream& UserStream() { return FUserStream; }
    /// Replaces the application data with the whole of Value.
    void SetUserStream(TStream& Value);
    bool Running() const { return FRunning; }
    /// Whether EndDoc writes the file FileName.
    bool CreateFile() const { return FCreateFile; }
    void SetCreateFile(bool Value) { FCreateFile = Value; }
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value) { FFileName = Value; }
    const std::vector<TZelZelFileObject>& Objects() const { return FObjects; }
    /// Playback: table index last selected of each kind, -1 for none.
    int LastFont() const { return FLastFont; }
    void SetLastFont(int Value) { FLastFont = Value; }
    int LastPen() const { return FLastPen; }
    void SetLastPen(int Value) { FLastPen = Value; }
    int LastBrush() const { return FLastBrush; }
    void SetLastBrush(int Value) { FLastBrush = Value; }
    /// Recording: table index currently selected of each kind, -1 for none.
    int CurrFont() const { return FCurrFont.Current; }
    int CurrPen() const { return FCurrPen.Current; }
    int CurrBrush() const { return FCurrBrush.Current; }

    const TZelFileHeader& ZelFileHeader() const { return FZelFileHeader; }
    const TZelFileInfo& ZelFileInfo() const { return FZelFileInfo; }
    /// The last printer-info record (code 100) read.
    TZelFilePrinterInfo& ZelFilePrinterInfo() { return FZelFilePrinterInfo; }
    /// Version of the layout of the record stream: 5.0 when recorded, else the
    /// version of the file loaded. Strings and counted text are read accordingly.
    float Version() const { return FZelFileHeader.Version; }
    /// The document's own printer settings: those captured at BeginDoc or read from
    /// the file's header. Playback changes ZelPrinterSetup page by page; saving stores
    /// these.
    const TZelPrinterSetup& DocumentPrinterSetup() const { return FDocumentPrinterSetup; }

    // --- recording ------------------------------------------------------------
    /// Starts recording: clears the file, records page 1 with ZelPrinterSetup and
    /// captures those settings as the document's. With CreateFile set and a FileName,
    /// the records that leave memory go straight into the temporary file that is to
    /// replace FileName, so that EndDoc writes only what goes before them.
    void BeginDoc();
    /// Ends the current page and starts the next with ZelPrinterSetup, selecting the
    /// current font, pen and brush again.
    void NewPage();
    /// Ends the last page and recording; with CreateFile set writes FileName
    /// atomically and raises when that fails.
    void EndDoc();

    /// Select a font, pen or brush: the entry of the object table equal to it (appended
    /// when there is none) is selected by a record 4.
    void SetLogFont(const TZelLogFont& Font);
    void SetPen(const TZelLogPen& Pen);
    void SetBrush(const TZelLogBrush& Brush);
    /// The same for a font given as the canvas holds it: colour, point size and face
    /// name (cut to 31 characters) from Font, the other attributes from LogFont, whose
    /// escapement and weight keep their low 16 bits.
    void SetLogFont(const TFont& Font, const LOGFONTW& LogFont);
    /// Colour, style, width and mode of the pen.
    void SetPen(const TPen& Pen);
    /// Colour and style of the brush.
    void SetBrush(const TBrush& Brush);

    /// One writer per drawing record; integer coordinates keep their low 16 bits,
    /// except in DrawShapeType and PolyDrawType.
    void SetTextAlign(quint16 Flags);
    void Textout(int X, int Y, const QString& Text);
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void PTextout(int X, int Y, const QChar* Text, int Count);
    void ExtTextout(int X, int Y, quint16 Options, const TRect& Rect, const QChar* Text, int Count);
    void TextRect(const TRect& Rect, int X, int Y, const QString& Text);
    void FillRect(const TRect& Rect);
    void Rectangle(int X1, int Y1, int X2, int Y2);
    void RoundRect(int X1, int Y1, int X2, int Y2, int X3, int Y3);
    void Ellipse(int X1, int Y1, int X2, int Y2);
    /// Graphic: the bytes the graphic's own save-to-stream writes (the whole stream).
    void Draw(int X, int Y, TZelGraphicKind Kind, TStream& Graphic);
    void StretchDraw(const TRect& Rect, TZelGraphicKind Kind, TStream& Graphic);
    /// Shade: a TZelShadePercent ordinal.
    void ShadeRect(const TRect& Rect, int Shade);
    void SetBkColor(quint32 Color);
    void TextJustify(const TRect& Rect, int X, int Y, const QString& Text, bool EndParagraph,
                     const TRect& FullRect);
    void DrawBitmap(int X, int Y, TStream& Bitmap);
    void StretchDrawBitmap(const TRect& Rect, TStream& Bitmap);
    void RtfDraw(const TRect& Rect, TStream& RichText, int StartPos, int EndPos, bool SetDefFont);
    /// CheckStyle: a TZelCheckStyle ordinal; Color: a TColor value.
    void DrawCheckBox(const TRect& Rect, int CheckStyle, qint32 Color, int Thickness);
    /// Shape: a TZelDrawType ordinal.
    void DrawShapeType(int Shape, int X1, int Y1, int X2, int Y2, int X3, int Y3, int X4, int Y4);
    /// Kind: a TZelPolyType ordinal; at most 32767 points.
    void PolyDrawType(int Kind, const std::vector<TPoint>& Points);
    void Print3of9Barcode(int Left, int Top, int Width, int Height, int NarrowWidth,
                          int WideWidth, bool Inches, bool Vertical, const QString& BarData);
    void Print2of5Barcode(int Left, int Top, int Width, int Height, int NarrowWidth,
                          int WideWidth, bool Inches, bool Vertical, const QString& BarData);
    /// Record 46: an encoded symbol with its modules, so that playback draws it
    /// without encoding. After the code: LongInt L (the bytes that follow), SmallInt
    /// left, top, width, height, module width, Bool inches, Bool vertical, Word
    /// symbology, String text, Word rows, Word columns, then the rows of module bits.
    void PrintSymbol(int Left, int Top, int Width, int Height, int ModuleWidth, bool Inches, bool Vertical,
                     const TZelSymbol& Symbol);

    // --- field writers and readers on the record stream ---------------------------
    void WriteType(quint16 Code) { WriteWord(Code); }
    void WriteWord(quint16 Value);
    void WriteSmallInt(qint16 Value) { WriteWord(quint16(Value)); }
    void WriteLongInt(qint32 Value);
    void WriteBoolean(bool Value);
    void WriteRect(const TRect& Rect);
    void WriteString(const QString& Text);
    void WritePChar(const QChar* Text, int Count);
    /// A blob of the whole of Source, from its start.
    void WriteStream(TStream& Source);
    /// Record 100 with its code.
    void WritePrinterInfo(const TZelFilePrinterInfo& Info);

    quint16 ReadType() { return ReadWord(); }
    quint16 ReadWord();
    qint16 ReadSmallInt();
    qint32 ReadLongInt();
    bool ReadBoolean();
    TRect ReadRect();
    /// A String field in the layout of the file's version.
    QString ReadString();
    /// Counted text: UTF-16 in version 5.0, ANSI before.
    QString ReadPChar();
    /// Appends the bytes of a blob to Target.
    void ReadStream(TStream& Target);
    /// The 37 bytes of a record 100.
    TZelFilePrinterInfo ReadPrinterInfo();
    /// The index of a select-object record, checked against the object table.
    int ReadObjectIndex();
    /// The point count and points of a record 43.
    std::vector<TPoint> ReadPoints();

    /// Reads the body of a record whose code has just been read, checking every field;
    /// raises EReadError for a malformed body or a code this library does not write.
    void CheckRecord(quint16 Code);
    /// Reads every record of a page (1-based) with CheckRecord, up to its page end;
    /// the record stream position is left unchanged. A malformed record's EReadError
    /// names the page.
    void CheckPage(int Page);
    /// Reads the records of a page (1-based) as CheckPage does, but answers an unknown
    /// record code instead of raising: it tells, without drawing, whether PlayPage
    /// would draw the whole page when no handler is registered. A malformed record
    /// raises EReadError.
    TZelPageResult ScanPage(int Page);

    // --- playback ---------------------------------------------------------------------
    /// Draws page Page (1-based) on DC, scaled from the page file's resolution to the
    /// device's and by HorzScale and VertScale (percent). Fonts, pens and brushes are
    /// made when the page first selects them and deleted at its end, after the stock
    /// font, brush and pen are selected back into DC. The page's printer settings
    /// become ZelPrinterSetup. Nothing happens for an empty page file, nor for the last
    /// page while recording (it is not complete); another page number outside the
    /// pages raises ERangeError, a malformed record EReadError naming the page. A record of an unknown
    /// code ends the page there; the result tells, so that the caller can report the
    /// page as incomplete. The record stream's position is left unchanged, also after
    /// an error.
    TZelPageResult PlayPage(TDeviceContext& DC, int Page);
    /// Draws a rich-text record on DC as playback does: the range laid out in Recorded
    /// at the file's resolution, drawn into OnDevice, with Font (the last selected
    /// font, may be null) as the document's default font. For filters that draw rich
    /// text on a device of their own.
    void PlayRtfDraw(TDeviceContext& DC, const TRect& Recorded, const TRect& OnDevice, TStream& RichText, int StartPos,
                     int EndPos, bool SetDefFont, const TZelLogFont* Font) const;
    /// Plays one record whose code has just been read, reading its body. A code
    /// neither the library nor a registered handler knows answers false with nothing
    /// read: its body cannot be told from the records after it.
    bool PlayRecord(quint16 RecType, TDeviceContext& DC);

    // --- export -----------------------------------------------------------------------
    /// While Exporting is set and ExportFilter is a receiver that is not a graphic
    /// export, playback hands every record to the receiver instead of drawing it.
    bool Exporting() const { return FExporting; }
    void SetExporting(bool Value) { FExporting = Value; }
    /// Not owned; the caller clears it before the receiver goes away.
    TZelRecordReceiver* ExportFilter() const { return FExportFilter; }
    void SetExportFilter(TZelRecordReceiver* Value) { FExportFilter = Value; }
    /// Hands the records of page Page (1-based) to the export filter, coordinates
    /// scaled by HorzScale and VertScale only, as PlayPage does with a device. Raises
    /// EInvalidOperation unless the page file is exporting to a receiver that takes
    /// records; otherwise as PlayPage.
    TZelPageResult ExportPage(int Page);

    // --- file and pages ---------------------------------------------------------
    /// Writes the page file atomically; nothing while recording.
    void SaveToFile(const QString& FileName) override;
    /// Writes the page file at SaveStream's position; nothing while recording.
    void SaveToStream(TStream& SaveStream) override;
    void LoadFromFile(const QString& FileName) override;
    /// Loads a page file from position 0 of LoadStream. On any error the page file is
    /// left cleared and the error (EReadError for a malformed file) propagates.
    void LoadFromStream(TStream& LoadStream) override;
    /// Copies the printer settings recorded for Page into Settings. False (Settings
    /// then holds ZelPrinterSetup, or is left unchanged when the page starts with no
    /// settings) when there is no such record.
    bool GetPagePrinterInfo(TZelPrinterSetup& Settings, int Page);
    /// Empties the page file: record stream, pages, object table and user data.
    void Clear() override;
    /// A page file that plays this one's pages on another thread: it reads the same
    /// record stream through a reader of its own (TZelStream::OpenReader) and copies
    /// the tables, the settings and the playback scale, not the records. Made on the
    /// main thread (a page file asks the screen for its defaults) and not while
    /// recording; this page file must not change while the copy is in use.
    std::unique_ptr<TZelZelFile> PlaybackCopy();

    void Send(TZelFile& ZelFile) override { ZelFile.LoadZelFile(*this); }
    void SendPage(TZelFile& ZelFile, int Page) override { ZelFile.LoadPage(*this, Page); }
    void SendPages(TZelFile& ZelFile, int StartPage, int EndPage) override
    {
        ZelFile.LoadPages(*this, StartPage, EndPage);
    }
    void LoadZelFile(TZelFile&) override {}
    void LoadPage(TZelFile&, int) override {}
    void LoadPages(TZelFile&, int, int) override {}

    /// Bytes of a rich-text record after its code, besides the rich text itself: the
    /// length field, the rectangle, the flag, the two positions and the blob count.
    static constexpr qint32 RtfRecordFixedBytes = 25;

private:
    struct TPlayScale;

    /// The record receiver playback hands records to now, or null.
    TZelRecordReceiver* RoutedFilter() const;
    bool ReadRecord(quint16 Code, TDeviceContext* DC, TZelRecordReceiver* Filter = nullptr);
    /// Raises ERangeError for a page number outside the pages.
    void CheckPageNumber(int Page) const;
    /// Reads the records of an existing page up to its end with ReadRecord.
    TZelPageResult ReadPage(int Page, TDeviceContext* DC, TZelRecordReceiver* Filter = nullptr);
    HGDIOBJ RealizeObject(int Index, const TPlayScale& Scale);
    void DeleteObjects(TDeviceContext* DC);
    // The entry of one kind (font, pen or brush) that the recording has selected and
    // the one it had selected before, -1 for none.
    struct TSelected {
        int Current = -1;
        int Previous = -1;
        void Take(int Index)
        {
            if (Index != Current)
                Previous = std::exchange(Current, Index);
        }
    };

    /// Selects the font, pen or brush Log, whose entries keep it in Field.
    template <typename TLog>
    void SelectLog(TZelZelFileObjectTypes Kind, TLog TZelZelFileObject::*Field, const TLog& Log,
                   TSelected& Selected);
    /// The index of the entry of Log, which is added when there is none.
    template <typename TLog>
    int EntryIndexOf(TZelZelFileObjectTypes Kind, TLog TZelZelFileObject::*Field, const TLog& Log);
    /// Selects a font other than the last one selected from a TFont.
    void SelectNewFont(const TFont& Font, const LOGFONTW& LogFont);
    /// The index of the entry equal to Object, which is added when there is none.
    int ObjectIndexOf(const TZelZelFileObject& Object);
    void WriteSelection(int Index);
    void StartPageRecords();
    void CheckStreamLimit() const;
    /// Lets the record stream spill into the replacement of FileName.
    void SpillIntoFile();
    void WriteFile(TStream& Out);
    QByteArray FileHead();
    void WriteRecord(); // appends FRecord to the record stream
    /// Writes a record of its code and Fields (16- and 32-bit integers, little-endian).
    template <typename... TField>
    void WriteFixedRecord(TZelRecordCode Code, TField... Fields);
    TZelStream& RecordStream(); // the stream being recorded; raises when not recording
    void BeginRecord(TZelRecordCode Code);
    void BeginPointRecord(TZelRecordCode Code, int X, int Y); // code, SmallInt X and Y
    void WriteUtf16(const QChar* Text, qsizetype Count); // little-endian, to the stream
    void PutString(const QString& Text);
    void PutPChar(const QChar* Text, int Count);
    void PutBlob(TStream& Source);
    void PutRect(const TRect& Rect);
    void PrintBarcode(TZelRecordCode Code, int Left, int Top, int Width, int Height,
                      int NarrowWidth, int WideWidth, bool Inches, bool Vertical,
                      const QString& BarData);
    void ReadChecked(void* Buffer, qint64 Count, const char* What);
    qint32 ReadCount(const char* What);
    QString ReadText(qint64 Count, const char* What);
    void LoadParts(TStream& LoadStream);

    // What the last font selection from a TFont was made of and the object it chose:
    // a report selects the same font over and over, and the table never changes an
    // entry, so equal inputs select the same index without building the record again.
    struct TFontSelection {
        QString Name;
        TColor Color = 0;
        int Height = 0;
        int PixelsPerInch = 0;
        LOGFONTW LogFont;
        int Index = -1;
    };

    std::vector<TZelZelFileObject> FObjects;
    std::unordered_map<std::string, int> FObjectIndex; // Key() -> index in FObjects
    TFontSelection FFontSelection;
    QString FFileName;
    int FLastFont = -1;
    int FLastPen = -1;
    int FLastBrush = -1;
    TSelected FCurrFont;
    TSelected FCurrPen;
    TSelected FCurrBrush;
    bool FRunning = false;
    bool FExporting = false;
    TZelRecordReceiver* FExportFilter = nullptr;
    double FPercentDone = 0;
    QString FDescription;
    TMemoryStream FUserStream;
    bool FCreateFile = false;
    TZelPrinterSetup FDocumentPrinterSetup;
    TZelFileHeader FZelFileHeader;
    TZelFileInfo FZelFileInfo;
    TZelFilePrinterInfo FZelFilePrinterInfo;
    TZelBytes FRecord; // the record being composed, written in one piece
    // Playback: the device object made for each entry of the object table, 0 while
    // the page being played has not selected it.
    std::vector<HGDIOBJ> FRealized;
};

} // namespace kiv
