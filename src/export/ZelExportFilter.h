#pragma once

#include "kiv/output/ZelRecordReceiver.h"
#include "kiv/platform/classes/Component.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

namespace kiv {

class TStream;
class TZelZelFile;

/// Base of the export filters: a component that turns the pages of a page file into
/// another document format. A format derives one class, sets its display name and file
/// patterns, and overrides the record operations it writes (TZelRecordReceiver) and the
/// document and page calls; GenerateToFile and GenerateToStream walk the pages.
///
/// A filter is registered in ExportFiltersList while it is Active (from its creation on)
/// and unregistered when it goes away.
class TZelExportFilter : public TComponent, public TZelRecordReceiver {
    KIV_PERSISTENT(TZelExportFilter, TComponent)
public:
    /// Active from the start, and so registered.
    explicit TZelExportFilter(TComponent* AOwner = nullptr);
    ~TZelExportFilter() override;

    /// Whether the filter is registered; setting it registers or unregisters it.
    bool Active() const { return FActive; }
    virtual void SetActive(bool Value);
    /// The name of the filter's file type, shown to the user.
    const QString& DisplayName() const { return FDisplayName; }
    void SetDisplayName(const QString& Value) { FDisplayName = Value; }
    /// File patterns ("*.csv", several separated by ";").
    const QString& FileExtension() const { return FFileExtension; }
    void SetFileExtension(const QString& Value) { FFileExtension = Value; }
    /// The extensions of FileExtension, lower case and without "*.".
    QStringList Extensions() const;
    /// True for a filter that draws pages itself rather than taking their records; it
    /// overrides GenerateToStream.
    bool IsGraphicExport() const override { return FIsGraphicExport; }

    /// Exports every page of ZelFile to the file FileName, written atomically: it
    /// appears only when the export succeeded. CurrentPage is the page shown when the
    /// export was asked for (1-based, 0 for none), for filters that use it.
    virtual void GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage);
    /// Exports the pages of ZelFile (FirstPage to LastPage) to UserStream: BeginDoc, then for each page its
    /// printer settings made current, BeginPage, the page's records, EndPage; then
    /// EndDoc. A page that holds a record of an unknown code raises EReadError naming
    /// it. The page file is set exporting to this filter for the time of the call.
    virtual void GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage);
    /// The pages exported: FirstPage to LastPage (1-based), 0 for the first and the
    /// last page of the file. Pages outside the file are not exported.
    int FirstPage() const { return FFirstPage; }
    void SetFirstPage(int Value) { FFirstPage = Value; }
    int LastPage() const { return FLastPage; }
    void SetLastPage(int Value) { FLastPage = Value; }
    /// The files the last GenerateToFile wrote: the file it was given, unless the
    /// format writes several.
    const QStringList& WrittenFiles() const { return FWrittenFiles; }

    /// The text records all come to TextAt unless a filter overrides them: X and Y
    /// where the text starts (the rectangle's left for justified text), to be read
    /// with the last SetTextAlign, as a device does.
    void Textout(int X, int Y, const QString& Text) override;
    void PTextout(int X, int Y, const QChar* Text, int Count) override;
    void ExtTextout(int X, int Y, quint16 Options, const TRect& Rect, const QChar* Text, int Count) override;
    void TextRect(const TRect& Rect, int X, int Y, const QString& Text) override;
    void TextJustify(const TRect& Rect, int X, int Y, const QString& Text, bool EndParagraph,
                     const TRect& FullRect) override;
    /// Does nothing here.
    virtual void TextAt(int /*X*/, int /*Y*/, const QString& /*Text*/) {}

    virtual void BeginDoc() {}
    virtual void EndDoc() {}
    /// ZelFile()->ZelPrinterSetup() holds the page's settings (paper, orientation).
    virtual void BeginPage() {}
    virtual void EndPage() {}

protected:
    void SetIsGraphicExport(bool Value) { FIsGraphicExport = Value; }
    void SetWrittenFiles(const QStringList& Value) { FWrittenFiles = Value; }
    /// For formats whose writer makes files only: Write makes the file of the name it
    /// is given in a temporary folder, whose bytes then go to Target.
    static void WriteThroughFile(const QString& Name, TStream& Target, const std::function<void(const QString&)>& Write);
    /// During an export: the stream written to, the file name (empty for a stream),
    /// the page file, the page being exported (1-based) and the current page given.
    TStream* MainStream() const { return FMainStream; }
    const QString& FileName() const { return FFileName; }
    TZelZelFile* ZelFile() const { return FZelFile; }
    int Page() const { return FPage; }
    int CurrentPage() const { return FCurrentPage; }

private:
    bool FActive = false;
    QString FDisplayName;
    QString FFileExtension;
    bool FIsGraphicExport = false;
    TStream* FMainStream = nullptr;
    QString FFileName;
    QStringList FWrittenFiles;
    TZelZelFile* FZelFile = nullptr;
    int FPage = 0;
    int FCurrentPage = 0;
    int FFirstPage = 0;
    int FLastPage = 0;
};

/// The registered filters, in registration order.
const std::vector<TZelExportFilter*>& ExportFiltersList();
/// Adds the filter to ExportFiltersList; a filter already there is not added again.
void RegisterZelFilter(TZelExportFilter* Filter);
/// Removes the filter from ExportFiltersList.
void UnRegisterZelFilter(TZelExportFilter* Filter);
/// The first registered filter one of whose extensions is Extension (without the dot,
/// any case), or null.
TZelExportFilter* ZelFindExportFilter(const QString& Extension);

} // namespace kiv
