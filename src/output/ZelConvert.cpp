#include "kiv/output/ZelConvert.h"

#include "kiv/output/ZelFile.h"
#include "kiv/output/ZelStr.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/classes/StreamDevice.h"
#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/PdfDeviceContext.h"
#include "kiv/platform/graphics/PdfFileJoin.h"
#include "kiv/platform/graphics/RasterDeviceContext.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/ZelSetup.h"

#include <QBuffer>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

#include <malloc.h>

namespace kiv {

namespace {

constexpr int LandscapeOrientation = 2;
constexpr int LetterPaper = 1;

// Both limits are included, and NaN fails the comparisons, so a missing or absurd size falls
// through to the next source in ZelPageSheet.
bool IsSheetSize(double Width, double Length)
{
    const auto InRange = [](double V) { return V >= 0.1 && V <= 200; };
    return InRange(Width) && InRange(Length);
}

// Pages are played at actual size, whatever zoom a viewer has set on the page file.
class TActualSize {
public:
    // The zooms are read in the initialiser list, before the body sets 100. The destructor puts
    // them back also when a page fails, so the viewer's zoom survives a broken conversion. File
    // must outlive this object.
    explicit TActualSize(TZelZelFile& File) : FFile(File), FHorz(File.HorzScale()), FVert(File.VertScale())
    {
        File.SetHorzScale(100);
        File.SetVertScale(100);
    }
    ~TActualSize()
    {
        FFile.SetHorzScale(FHorz);
        FFile.SetVertScale(FVert);
    }
    TActualSize(const TActualSize&) = delete;
    TActualSize& operator=(const TActualSize&) = delete;

private:
    TZelZelFile& FFile;
    int FHorz;
    int FVert;
};

// While the file is recording, its last page is still open and does not count: with 3 pages begun,
// pages 1 to 2 pass. PlayPage draws nothing for the open page, so without this check the caller
// would get a blank result instead of an error.
void CheckPages(const TZelZelFile& File, int FirstPage, int LastPage)
{
    const int Complete = File.Running() ? File.PageCount() - 1 : File.PageCount();
    if (FirstPage < 1 || LastPage > Complete || FirstPage > LastPage)
        throw ERangeError(QStringLiteral("Pages %1 to %2 cannot be converted; the page file has %3 complete pages")
                              .arg(FirstPage)
                              .arg(LastPage)
                              .arg(std::max(Complete, 0)));
}

void CheckResolution(int Resolution)
{
    if (Resolution < 1 || Resolution > 4800)
        throw ERangeError(QStringLiteral("An image resolution of %1 pixels per inch is outside 1 to 4800").arg(Resolution));
}

QSizeF PageSheet(TZelZelFile& File, int Page)
{
    // Settings begins as the document's setup, which stays in force when the page does not start
    // with printer settings, so the answer of GetPagePrinterInfo can go unused.
    TZelPrinterSetup Settings = File.DocumentPrinterSetup();
    File.GetPagePrinterInfo(Settings, Page);
    return ZelPageSheet(Settings);
}

// The page's number goes before the extension: "report.png" -> "report-3.png".

// Pages FirstPage .. LastPage as a document of DC, each on its own sheet.
void PlayToPdf(TZelZelFile& ZelFile, TPdfDeviceContext& DC, int FirstPage, int LastPage, const QString& FileName,
               TZelStopQuery Stop)
{
    TActualSize ActualSize(ZelFile);
    DC.StartDoc(ZelFile.Description());
    for (int Page = FirstPage; Page <= LastPage; ++Page) {
        if (Stop && Stop())
            throw EAbort();
        const QSizeF Sheet = PageSheet(ZelFile, Page);
        const bool Landscape = Sheet.width() > Sheet.height();
        const QSizeF Portrait = Landscape ? Sheet.transposed() : Sheet;
        DC.SetPageLayout(QPageSize(Portrait, QPageSize::Inch, QString(), QPageSize::FuzzyMatch),
                         Landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
        DC.StartPage();
        ZelFile.PlayPage(DC, Page);
        DC.EndPage();
    }
    if (!DC.EndDoc())
        throw EWriteError(QStringLiteral("The PDF file \"%1\" could not be completed").arg(FileName));
}

// Qt's PDF engine writes a document on one thread. A document of some length is drawn
// in page ranges on several threads, each into a writer of its own, and the parts are
// joined. Each writer and each thread's heap take some 15 MB, and the join holds the
// object tables of every page (14-20 KB a page): the parts are few, and documents
// longer than the join keeps small are drawn by one writer, whose memory stays the
// same whatever the page count (and which makes some 1,000-1,250 pages a second). The
// application's record handlers expect to be called on the main thread, and a page
// file still recording cannot be shared: those documents take one writer too.
int PdfPartCount(const TZelZelFile& ZelFile, int Pages)
{
    constexpr int MinPagesPerPart = 25;
    constexpr int MaxParts = 4;
    constexpr int MaxJoinedPages = 10000;
    if (ZelFile.Running() || ZelHasRecordTypes() || Pages > MaxJoinedPages)
        return 1;
    return std::max(1, std::min({QThread::idealThreadCount(), MaxParts, Pages / MinPagesPerPart}));
}

// The parts of a document drawn on several threads: each worker plays its page range
// from a playback copy of the page file (which reads the same record stream) into a
// part of its own, kept in a page stream, so that a long part goes to an unnamed
// temporary file instead of memory.
class TPdfParts {
public:
    /// Parts of the document FileName.
    TPdfParts(TZelZelFile& ZelFile, int Parts, const QString& FileName) : FFileName(FileName)
    {
        // The copies are made here: a page file asks the screen for its defaults,
        // which only the main thread may do. Copying moves the page file's records
        // to its temporary file.
        WritingPart([&] {
            for (int Part = 0; Part < Parts; ++Part) {
                FCopies.push_back(ZelFile.PlaybackCopy());
                FStreams.push_back(std::make_unique<TZelStream>());
            }
            FGaps.resize(std::size_t(Parts));
        });
    }

    /// Plays pages FirstPage .. LastPage, split evenly between the parts, each on a
    /// thread of its own; raises the first part's error once every thread has ended.
    void Play(int FirstPage, int LastPage, int Resolution, const TZelStopQuery& Stop)
    {
        const std::size_t Parts = FCopies.size();
        std::vector<std::exception_ptr> Errors(Parts);
        std::vector<std::unique_ptr<QThread>> Threads;
        // Every started thread is waited for, also when starting the next one fails.
        struct TWaitAll {
            std::vector<std::unique_ptr<QThread>>& Threads;
            ~TWaitAll()
            {
                for (const auto& Thread : Threads)
                    Thread->wait();
            }
        } WaitAll{Threads};
        const qint64 Pages = LastPage - FirstPage + 1;
        for (std::size_t Part = 0; Part < Parts; ++Part) {
            const int From = FirstPage + int(Pages * qint64(Part) / qint64(Parts));
            const int To = FirstPage + int(Pages * qint64(Part + 1) / qint64(Parts)) - 1;
            TZelZelFile& Copy = *FCopies[Part];
            TZelStream& Stream = *FStreams[Part];
            TPdfUnicodeGaps& Gaps = FGaps[Part];
            std::exception_ptr& Error = Errors[Part];
            Threads.emplace_back(QThread::create([this, &Copy, &Stream, &Gaps, &Error, From, To, Resolution, &Stop] {
                try {
                    WritingPart([&] {
                        TStreamDevice Device(Stream);
                        {
                            TPdfDeviceContext DC(Device, Resolution);
                            PlayToPdf(Copy, DC, From, To, FFileName, Stop);
                            Gaps = DC.UnicodeGaps();
                        }
                        Device.CheckWritten();
                    });
                } catch (...) {
                    Error = std::current_exception();
                }
            }));
            Threads.back()->start();
        }
        for (const auto& Thread : Threads)
            Thread->wait();
        // The threads' heaps are free now: give their memory back before the join.
        malloc_trim(0);
        for (const std::exception_ptr& Error : Errors)
            if (Error)
                std::rethrow_exception(Error);
    }

    /// Writes the parts, played, as one document into Target.
    void Join(TStream& Target)
    {
        // Each part is read through a file of its own, open while the join reads it.
        std::vector<std::unique_ptr<TZelStream>> Readers;
        QStringList Files;
        WritingPart([&] {
            for (const auto& Stream : FStreams) {
                Readers.push_back(Stream->OpenReader());
                Files << Readers.back()->TempFileName();
            }
        });
        JoinPdfFiles(Files, Target, FGaps);
    }

private:
    // The parts lie in the temporary folder; their write errors are the document's.
    template <typename TWork>
    void WritingPart(const TWork& Work) const
    {
        try {
            Work();
        } catch (const EWriteError& Failed) {
            throw EWriteError(QStringLiteral("Cannot write file \"%1\": %2").arg(FFileName, Failed.Message()));
        }
    }

    QString FFileName;
    std::vector<std::unique_ptr<TZelZelFile>> FCopies;
    std::vector<std::unique_ptr<TZelStream>> FStreams;
    std::vector<TPdfUnicodeGaps> FGaps; // what each part's text layer lacks
};

// Page as a PNG file complete under a temporary name beside FileName; Commit puts it in
// place. The image is encoded in memory, so that a failed write is the file's error
// with the system's reason, not the encoder's.
std::unique_ptr<TAtomicFileStream> WritePageImage(TZelZelFile& ZelFile, int Page, int Resolution,
                                                  const QString& FileName)
{
    const QImage Image = ZelPageToImage(ZelFile, Page, Resolution);
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    if (!Image.save(&Buffer, "PNG"))
        throw EWriteError(QStringLiteral("Cannot encode page %1 as a PNG image for \"%2\"")
                              .arg(QString::number(Page), FileName));
    auto File = std::make_unique<TAtomicFileStream>(FileName);
    File->WriteBytes(Png);
    File->Finish();
    return File;
}

} // namespace

QString ZelNumberedFileName(const QString& FileName, int Page)
{
    const QFileInfo Info(FileName);
    const QString Suffix = Info.suffix();
    QString Base = FileName;
    if (!Suffix.isEmpty())
        Base.chop(Suffix.size() + 1);
    return Base + QLatin1Char('-') + QString::number(Page) + (Suffix.isEmpty() ? QString() : QLatin1Char('.') + Suffix);
}

QSizeF ZelPageSheet(const TZelPrinterSetup& Settings)
{
    if (IsSheetSize(Settings.Width(), Settings.Length()))
        return QSizeF(Settings.Width(), Settings.Length());
    double Width = 0;
    double Length = 0;
    if (ZelPaperSizeInch(Settings.Orientation(), Settings.PaperSize(), Width, Length) && IsSheetSize(Width, Length))
        return QSizeF(Width, Length);
    // Reached when neither the stored size nor the paper number is usable. The orientation is
    // narrowed to 1 or 2, so an odd number in the settings does not reach this last lookup.
    ZelPaperSizeInch(Settings.Orientation() == LandscapeOrientation ? LandscapeOrientation : 1, LetterPaper,
                     Width, Length);
    return QSizeF(Width, Length);
}

QImage ZelPageToImage(TZelZelFile& ZelFile, int Page, int Resolution)
{
    CheckResolution(Resolution);
    CheckPages(ZelFile, Page, Page);
    const QSizeF Sheet = PageSheet(ZelFile, Page);
    // 8.5 x 11 inches at 300 pixels per inch give 2550 x 3300 pixels.
    TRasterDeviceContext DC(int(std::lround(Sheet.width() * Resolution)),
                            int(std::lround(Sheet.height() * Resolution)), Resolution);
    TActualSize ActualSize(ZelFile);
    ZelFile.PlayPage(DC, Page);
    return DC.TakeImage();
}

void ZelSavePageImage(TZelZelFile& ZelFile, int Page, int Resolution, const QString& FileName)
{
    WritePageImage(ZelFile, Page, Resolution, FileName)->Commit();
}

QStringList ZelConvertToPng(TZelZelFile& ZelFile, const QString& FileName, int Resolution, int FirstPage,
                            int LastPage, const std::function<void(int Page)>& OnPage)
{
    CheckPages(ZelFile, FirstPage, LastPage);
    QStringList Names;
    std::vector<std::unique_ptr<TAtomicFileStream>> Files;
    for (int Page = FirstPage; Page <= LastPage; ++Page) {
        if (OnPage)
            OnPage(Page);
        Names << ZelNumberedFileName(FileName, Page);
        Files.push_back(WritePageImage(ZelFile, Page, Resolution, Names.back()));
    }
    // The images of an earlier conversion are replaced only once every page is written.
    for (const auto& File : Files)
        File->Commit();
    return Names;
}

void ZelConvertToPdf(TZelZelFile& ZelFile, const QString& FileName, int FirstPage, int LastPage, int Resolution,
                     TZelStopQuery Stop)
{
    CheckPages(ZelFile, FirstPage, LastPage);
    const int Parts = PdfPartCount(ZelFile, LastPage - FirstPage + 1);
    if (Parts == 1) {
        TPdfDeviceContext DC(FileName, Resolution);
        PlayToPdf(ZelFile, DC, FirstPage, LastPage, FileName, Stop);
        return;
    }
    // Opened first, so that a path that cannot be written fails before any drawing.
    TAtomicFileStream File(FileName);
    TPdfParts PdfParts(ZelFile, Parts, FileName);
    PdfParts.Play(FirstPage, LastPage, Resolution, Stop);
    PdfParts.Join(File);
    // A stop asked for while the parts were joined keeps the earlier file.
    if (Stop && Stop())
        throw EAbort();
    File.Commit();
}

} // namespace kiv
