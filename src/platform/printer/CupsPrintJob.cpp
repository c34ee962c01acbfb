/*
 * Prints by drawing pages on a PDF device whose output goes straight into the body of an open CUPS
 * request. StartPage compares the page's job options with those of the running CUPS job and opens
 * a new job when they differ. Write errors travel indirectly: the stream remembers a refusal, and
 * CheckStream raises it after the drawing step. Until EndDoc succeeds, the destructor cancels what
 * was created.
 */
#include "kiv/platform/printer/CupsPrintJob.h"

#include "kiv/platform/printer/CupsApi.h"
#include "kiv/platform/printer/CupsConnection.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QIODevice>

namespace kiv {

/// The body of the document being sent, handed to the server as it is written.
class TCupsDocumentStream : public QIODevice {
public:
    // The stream is open from construction, but bytes may flow only after StartCupsJob has begun a
    // document on the connection.
    explicit TCupsDocumentStream(http_t* Http) : FHttp(Http) { open(QIODevice::WriteOnly); }

    bool isSequential() const override { return true; }
    /// False once a write was refused; the document is lost then.
    bool Ok() const { return FOk; }
    void Reset() { FOk = true; }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* Data, qint64 Size) override
    {
        // CONTINUE is libcups' sign that the data was taken. After a refusal nothing more is sent
        // until Reset, so the rest of a lost document is not pushed at the server.
        if (FOk && Cups().cupsWriteRequestData(FHttp, Data, size_t(Size)) != HTTP_STATUS_CONTINUE)
            FOk = false;
        return FOk ? Size : -1;
    }

private:
    http_t* FHttp;
    bool FOk = true;
};

namespace {

QPageSize PageSizeOf(const QSize& Tenths)
{
    return QPageSize(QSizeF(Tenths.width() / 10.0, Tenths.height() / 10.0), QPageSize::Millimeter, QString(),
                     QPageSize::ExactMatch);
}

} // namespace

TCupsPrintJob::TCupsPrintJob(std::unique_ptr<TCupsConnection> Connection, TCupsQueue Queue, QString Title)
    : FConnection(std::move(Connection)),
      FQueue(std::move(Queue)),
      FTitle(std::move(Title)),
      FStream(std::make_unique<TCupsDocumentStream>(FConnection->Http())),
      FDC(*FStream)
{
    FDest = Cups().cupsGetNamedDest(FConnection->Http(), FQueue.Name().toUtf8().constData(), nullptr);
    if (!FDest)
        FConnection->Fail(QStringLiteral("Cannot print on %1").arg(Subject()));
    FInfo = Cups().cupsCopyDestInfo(FConnection->Http(), FDest);
    if (!FInfo) {
        // A constructor that throws gets no destructor call, so FDest is freed by hand here.
        Cups().cupsFreeDests(1, FDest);
        FConnection->Fail(QStringLiteral("Cannot print on %1").arg(Subject()));
    }
}

TCupsPrintJob::~TCupsPrintJob()
{
    // A job that failed or was dropped half-way is not left waiting on the server.
    if (!FEnded)
        Abort();
    // These go after Abort, which still needs FDest to cancel the jobs.
    Cups().cupsFreeDestInfo(FInfo);
    Cups().cupsFreeDests(1, FDest);
}

QString TCupsPrintJob::Subject() const
{
    return QStringLiteral("the printer \"%1\" on \"%2\"").arg(FQueue.Name(), TCupsConnection::ServerName());
}

QString TCupsPrintJob::SubjectFirst() const
{
    QString Text = Subject();
    // Subject starts with "the", so there is a first letter to raise.
    Text[0] = Text[0].toUpper();
    return Text;
}

void TCupsPrintJob::StartPage(const TDeviceMode& Mode)
{
    // Closes the page before while its own CUPS job is still open, since the next lines may end
    // that job.
    EndPage();
    const TCupsJobOptions Options = FQueue.JobOptions(Mode);
    // The first page comes here with no document open and so creates the first job. An A4 page
    // followed by an A3 page gives different options and a second job.
    if (!FDocumentOpen || Options != FOptions) {
        FinishCupsJob();
        StartCupsJob(Options, Mode);
    }
    const auto [Size, Margins] = FQueue.Sheet(Mode);
    FDC.SetPageLayout(PageSizeOf(Size),
                      Mode.Orientation == DMORIENT_LANDSCAPE ? QPageLayout::Landscape : QPageLayout::Portrait,
                      Margins);
    FDC.StartPage();
    CheckStream();
}

void TCupsPrintJob::EndPage()
{
    FDC.EndPage();
    CheckStream();
}

void TCupsPrintJob::EndDoc()
{
    EndPage();
    FinishCupsJob();
    // Set last: when finishing raises, the destructor still cancels the jobs.
    FEnded = true;
}

void TCupsPrintJob::StartCupsJob(const TCupsJobOptions& Options, const TDeviceMode& Mode)
{
    cups_option_t* CupsOptions = nullptr;
    int Count = 0;
    // cupsAddOption may move the array and returns the new count, so both are carried through the
    // loop.
    for (const auto& [Name, Value] : Options)
        Count = Cups().cupsAddOption(Name.constData(), Value.constData(), Count, &CupsOptions);
    int JobId = 0;
    const QByteArray Title = FTitle.toUtf8();
    const ipp_status_t Created =
        Cups().cupsCreateDestJob(FConnection->Http(), FDest, FInfo, &JobId, Title.constData(), Count, CupsOptions);
    Cups().cupsFreeOptions(Count, CupsOptions);
    // Statuses up to OK_CONFLICTING are successes, including those where the server ignored or
    // replaced an attribute.
    if (Created > IPP_STATUS_OK_CONFLICTING || JobId <= 0)
        FConnection->Fail(QStringLiteral("%1 refused the job").arg(SubjectFirst()));
    // Recorded before the document starts, so that Abort can cancel a job whose document is then
    // refused.
    FJobIds.push_back(JobId);
    if (Cups().cupsStartDestDocument(FConnection->Http(), FDest, FInfo, JobId, Title.constData(), CUPS_FORMAT_PDF, 0,
                                     nullptr, 1) != HTTP_STATUS_CONTINUE)
        FConnection->Fail(QStringLiteral("%1 refused the document of job %2").arg(SubjectFirst()).arg(JobId));
    FOptions = Options;
    FDocumentOpen = true;
    // The stream must accept data again before StartDoc lets the PDF device write to it.
    FStream->Reset();
    FDC.SetResolution(FQueue.Resolution(Mode).Horz);
    FDC.StartDoc(FTitle);
}

void TCupsPrintJob::FinishCupsJob()
{
    if (!FDocumentOpen)
        return;
    // Cleared before the steps that can raise, so that a failed finish is not tried a second time.
    FDocumentOpen = false;
    // The PDF has to be written to its end before the request is closed below.
    FDC.EndDoc();
    CheckStream();
    if (Cups().cupsFinishDestDocument(FConnection->Http(), FDest, FInfo) > IPP_STATUS_OK_CONFLICTING)
        FConnection->Fail(QStringLiteral("%1 did not take job %2").arg(SubjectFirst()).arg(FJobIds.back()));
}

void TCupsPrintJob::CheckStream() const
{
    if (!FStream->Ok())
        FConnection->Fail(QStringLiteral("Cannot send the job to %1").arg(Subject()));
}

void TCupsPrintJob::Abort()
{
    // Set first, so that the destructor does not abort again. The ids outlive EndDoc, so an
    // explicit Abort afterwards still cancels those jobs.
    FEnded = true;
    FDC.AbortDoc();
    FDocumentOpen = false;
    if (FJobIds.empty())
        return;
    // The connection may be in the middle of a document: cancel on a fresh one.
    try {
        TCupsConnection Canceller(std::chrono::seconds(5));
        for (const int JobId : FJobIds)
            Cups().cupsCancelDestJob(Canceller.Http(), FDest, JobId);
    } catch (const EPrinter&) {
        // A server that cannot be reached has nothing left to cancel for us.
    }
    FJobIds.clear();
}

} // namespace kiv
