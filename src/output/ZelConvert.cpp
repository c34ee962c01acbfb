#include "output/ZelConvert.h"

#include "output/ZelFile.h"
#include "output/ZelUtil.h"
#include "platform/classes/Streams.h"
#include "platform/graphics/PdfDeviceContext.h"
#include "platform/graphics/PdfJoin.h"
#include "platform/graphics/RasterDeviceContext.h"
#include "platform/rtl/Exceptions.h"
#include "printing/ZelSetup.h"

#include <QBuffer>
#include <QFileInfo>
#include <QThread>

#include <cmath>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace kiv {

namespace {

constexpr int LandscapeOrientation = 2;
constexpr int LetterPaper = 1;

bool IsSheetSize(double Width, double Length)
{
    const auto InRange = [](double V) { return V >= 0.1 && V <= 200; };
    return InRange(Width) && InRange(Length);
}

// Pages are played at actual size, whatever zoom a viewer has set on the page file.
class TActualSize {
public:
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

// Qt's PDF engine writes a document on one thread. A long document is drawn in page
// ranges on several threads, each into a writer of its own, and the parts are joined.
// The application's record handlers expect to be called on the main thread, and a
// page file still recording cannot be copied: those documents take one writer.
int PdfPartCount(const TZelZelFile& ZelFile, int Pages)
{
    constexpr int MinPagesPerPart = 25;
    constexpr int MaxParts = 16;
    if (ZelFile.Running() || ZelHasRecordTypes())
        return 1;
    return std::max(1, std::min({QThread::idealThreadCount(), MaxParts, Pages / MinPagesPerPart}));
}

std::vector<QByteArray> PlayPdfParts(TZelZelFile& ZelFile, int FirstPage, int LastPage, int Resolution,
                                     int Parts, const QString& FileName, TZelStopQuery Stop)
{
    // Playing moves through the page file, so every part plays a copy of its own. The
    // copies are made here: a page file asks the screen for its defaults, which only
    // the main thread may do.
    TMemoryStream Saved;
    ZelFile.SaveToStream(Saved);
    std::vector<std::unique_ptr<TZelZelFile>> Copies;
    std::vector<QByteArray> Documents(static_cast<std::size_t>(Parts));
    std::vector<std::exception_ptr> Errors(static_cast<std::size_t>(Parts));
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
    for (int Part = 0; Part < Parts; ++Part) {
        const int From = FirstPage + int(Pages * Part / Parts);
        const int To = FirstPage + int(Pages * (Part + 1) / Parts) - 1;
        TZelZelFile& Copy = *Copies.emplace_back(std::make_unique<TZelZelFile>());
        QByteArray& Document = Documents[std::size_t(Part)];
        std::exception_ptr& Error = Errors[std::size_t(Part)];
        Threads.emplace_back(QThread::create([&Saved, &Copy, &Document, &Error, From, To, Resolution, &FileName, Stop] {
            try {
                TMemoryStream Stream;
                Stream.Write(Saved.Memory(), Saved.Size());
                Copy.LoadFromStream(Stream);
                QBuffer Buffer(&Document);
                Buffer.open(QIODevice::WriteOnly);
                TPdfDeviceContext DC(Buffer, Resolution);
                PlayToPdf(Copy, DC, From, To, FileName, Stop);
            } catch (...) {
                Error = std::current_exception();
            }
        }));
        Threads.back()->start();
    }
    for (const auto& Thread : Threads)
        Thread->wait();
    for (const std::exception_ptr& Error : Errors)
        if (Error)
            std::rethrow_exception(Error);
    return Documents;
}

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
    ZelPaperSizeInch(Settings.Orientation() == LandscapeOrientation ? LandscapeOrientation : 1, LetterPaper,
                     Width, Length);
    return QSizeF(Width, Length);
}

QImage ZelPageToImage(TZelZelFile& ZelFile, int Page, int Resolution)
{
    CheckResolution(Resolution);
    CheckPages(ZelFile, Page, Page);
    const QSizeF Sheet = PageSheet(ZelFile, Page);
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
    TAtomicFileStream File(FileName);
    File.WriteBytes(JoinPdfParts(PlayPdfParts(ZelFile, FirstPage, LastPage, Resolution, Parts, FileName, Stop)));
    File.Commit();
}

} // namespace kiv
