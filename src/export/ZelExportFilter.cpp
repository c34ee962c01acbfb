/*
 * Runs the export of a page file and keeps the list of active filters that can be looked up by
 * file extension. GenerateToFile wraps GenerateToStream, which makes the filter the page file's
 * record receiver and calls BeginDoc, then BeginPage and EndPage around each page's records, then
 * EndDoc. The text records handled here all end in TextAt. Stream, page file and page number are
 * members set only for the length of a run.
 */
#include "kiv/export/ZelExportFilter.h"

#include "kiv/output/ZelFile.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/ZelSetup.h"

#include <QFile>
#include <QTemporaryDir>

#include <algorithm>

namespace kiv {

KIV_PROPERTIES(TZelExportFilter, P)
{
    P.Boolean("Active", &TZelExportFilter::Active, &TZelExportFilter::SetActive, true);
    P.String("DisplayName", &TZelExportFilter::DisplayName, &TZelExportFilter::SetDisplayName);
    P.String("FileExtension", &TZelExportFilter::FileExtension, &TZelExportFilter::SetFileExtension);
}

namespace {

// Filters are registered and used on the thread that runs the application, like the
// other components.
std::vector<TZelExportFilter*>& Filters()
{
    // Created on first use, so a filter built during static initialization can already register.
    // The pointers are not owned; a filter's destructor removes its own.
    static std::vector<TZelExportFilter*> List;
    return List;
}

// Puts a member back to its value before an export when the export ends, also by an
// error, so that neither the page file nor the filter points at the other afterwards.
template <typename T>
class TRestore {
public:
    // The old value is saved in the initializer list, before the body overwrites the field.
    TRestore(T& Field, T Value) : FField(Field), FOld(Field) { FField = Value; }
    ~TRestore() { FField = FOld; }
    TRestore(const TRestore&) = delete;
    TRestore& operator=(const TRestore&) = delete;

private:
    T& FField;
    T FOld;
};

} // namespace

TZelExportFilter::TZelExportFilter(TComponent* AOwner) : TComponent(AOwner)
{
    SetActive(true);
}

TZelExportFilter::~TZelExportFilter()
{
    UnRegisterZelFilter(this);
}

// Being active means being in the list. Repeating a call is harmless, but switching off and on
// again moves the filter to the end, which matters when two filters share an extension.
void TZelExportFilter::SetActive(bool Value)
{
    if (Value)
        RegisterZelFilter(this);
    else
        UnRegisterZelFilter(this);
    FActive = Value;
}

// Gives bare lower-case extensions: "*.HTM; .html" becomes "htm" and "html". Parts that end up
// empty are dropped.
QStringList TZelExportFilter::Extensions() const
{
    QStringList Result;
    for (QString Pattern : FFileExtension.split(u';', Qt::SkipEmptyParts)) {
        Pattern = Pattern.trimmed();
        if (Pattern.startsWith(QLatin1String("*.")))
            Pattern.remove(0, 2);
        else if (Pattern.startsWith(u'.'))
            Pattern.remove(0, 1);
        if (!Pattern.isEmpty())
            Result << Pattern.toLower();
    }
    return Result;
}

void TZelExportFilter::GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage)
{
    TRestore<QString> Name(FFileName, FileName);
    // Cleared first and filled only after Commit, so a failed export lists no files.
    FWrittenFiles.clear();
    TAtomicFileStream Out(FileName);
    GenerateToStream(ZelFile, Out, CurrentPage);
    Out.Commit();
    FWrittenFiles = {FileName};
}

void TZelExportFilter::GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage)
{
    TRestore<TStream*> Stream(FMainStream, &UserStream);
    TRestore<TZelZelFile*> File(FZelFile, &ZelFile);
    TRestore<int> Current(FCurrentPage, CurrentPage);
    TRestore<int> Page(FPage, 0);
    // Records the page file's state in its member initializers, so it must be created before the
    // two setters below. Its destructor puts the state back when an error ends the export as well.
    struct TExporting {
        TZelZelFile& File;
        bool Was = File.Exporting();
        TZelRecordReceiver* Filter = File.ExportFilter();
        ~TExporting()
        {
            File.SetExporting(Was);
            File.SetExportFilter(Filter);
        }
    } Exporting{ZelFile};
    ZelFile.SetExporting(true);
    ZelFile.SetExportFilter(this);
    // While recording, the last page is not complete yet.
    const int Pages = ZelFile.Running() ? ZelFile.PageCount() - 1 : ZelFile.PageCount();
    // A last page of 0 or less means no limit. With 4 finished pages, a first page of 0 and a last
    // page of 10 export pages 1 to 4; a first page beyond the last exports none, though BeginDoc
    // and EndDoc still run.
    const int Last = FLastPage > 0 ? std::min(FLastPage, Pages) : Pages;
    BeginDoc();
    // The counter is the member itself, so the page hooks and record handlers can tell which page
    // they are in.
    for (FPage = std::max(1, FFirstPage); FPage <= Last; ++FPage) {
        TZelPrinterSetup Settings;
        // Each page may have its own paper settings; they are put in place before BeginPage so
        // that it can read them from the page file.
        ZelFile.GetPagePrinterInfo(Settings, FPage);
        ZelFile.SetZelPrinterSetup(Settings);
        BeginPage();
        // A graphic export draws the page on a device of its own in BeginPage or
        // EndPage; the others take the records now.
        if (!FIsGraphicExport) {
            const TZelPageResult Result = ZelFile.ExportPage(FPage);
            if (!Result.Complete)
                throw EReadError(QStringLiteral("Page %1 holds a record of unknown code %2 at offset %3 of the "
                                                "record stream; the rest of the page cannot be exported")
                                     .arg(FPage)
                                     .arg(Result.UnknownCode)
                                     .arg(Result.Offset));
        }
        EndPage();
    }
    EndDoc();
}

// Serves writers that need a file name instead of a stream: Write creates the file in a temporary
// folder, and its bytes are then copied to Target. The folder is removed on return or error, so
// Write must have finished with the file when it returns.
void TZelExportFilter::WriteThroughFile(const QString& Name, TStream& Target,
                                        const std::function<void(const QString&)>& Write)
{
    QTemporaryDir Dir;
    if (!Dir.isValid())
        throw EFCreateError(QStringLiteral("Cannot make a temporary folder for \"%1\": %2").arg(Name, Dir.errorString()));
    const QString Path = Dir.filePath(Name);
    Write(Path);
    QFile File(Path);
    if (!File.open(QIODevice::ReadOnly))
        throw EFOpenError(QStringLiteral("Cannot read back \"%1\": %2").arg(Path, File.errorString()));
    for (QByteArray Chunk; !(Chunk = File.read(1 << 20)).isEmpty();)
        Target.WriteBuffer(Chunk.constData(), Chunk.size());
    // An empty read means either the end of the file or a failure; only the error state tells a
    // complete copy from a cut one.
    if (File.error() != QFileDevice::NoError)
        throw EReadError(QStringLiteral("Cannot read back \"%1\": %2").arg(Path, File.errorString()));
}

void TZelExportFilter::Textout(int X, int Y, const QString& Text)
{
    TextAt(X, Y, Text);
}

// Takes exactly Count UTF-16 units, so Text needs no terminating null.
void TZelExportFilter::PTextout(int X, int Y, const QChar* Text, int Count)
{
    TextAt(X, Y, QString(Text, Count));
}

void TZelExportFilter::ExtTextout(int X, int Y, quint16, const TRect&, const QChar* Text, int Count)
{
    TextAt(X, Y, QString(Text, Count));
}

void TZelExportFilter::TextRect(const TRect&, int X, int Y, const QString& Text)
{
    TextAt(X, Y, Text);
}

// Places the text at the left edge of the rectangle and ignores the given X; the justification
// itself is not passed on.
void TZelExportFilter::TextJustify(const TRect& Rect, int, int Y, const QString& Text, bool, const TRect&)
{
    TextAt(Rect.Left, Y, Text);
}

// This is the live list: creating, destroying or switching a filter while looping over it can
// invalidate the iterators.
const std::vector<TZelExportFilter*>& ExportFiltersList()
{
    return Filters();
}

void RegisterZelFilter(TZelExportFilter* Filter)
{
    std::vector<TZelExportFilter*>& List = Filters();
    if (Filter && std::find(List.begin(), List.end(), Filter) == List.end())
        List.push_back(Filter);
}

// Does nothing for a filter that is not listed, so destroying an inactive one is fine.
void UnRegisterZelFilter(TZelExportFilter* Filter)
{
    std::erase(Filters(), Filter);
}

// Expects the extension without a dot, in any case: "PDF" finds a filter for "*.pdf". The earliest
// registered match wins, and inactive filters are not found.
TZelExportFilter* ZelFindExportFilter(const QString& Extension)
{
    const QString Wanted = Extension.toLower();
    for (TZelExportFilter* Filter : Filters()) {
        if (Filter->Extensions().contains(Wanted))
            return Filter;
    }
    return nullptr;
}

} // namespace kiv
