#pragma once

#include "kiv/platform/graphics/PdfDeviceContext.h"
#include "kiv/platform/printer/CupsQueue.h"
#include "kiv/platform/printer/PrinterBackend.h"

#include <memory>
#include <vector>

typedef struct cups_dest_s cups_dest_t;
typedef struct _cups_dinfo_s cups_dinfo_t;

namespace kiv {

class TCupsConnection;
class TCupsDocumentStream;

/// A print job on a CUPS queue: pages drawn on a PDF device whose document streams to
/// the server while it is drawn. The CUPS job is created with the first page; a page
/// whose job attributes differ from those of the page before ends the CUPS job and
/// creates the next, so one print job may become several CUPS jobs.
class TCupsPrintJob : public TPrinterJob {
public:
    /// Raises EPrinter when the queue does not exist.
    TCupsPrintJob(std::unique_ptr<TCupsConnection> Connection, TCupsQueue Queue, QString Title);
    /// A job neither ended nor aborted is aborted.
    ~TCupsPrintJob() override;

    TDeviceContext& DeviceContext() override { return FDC; }
    void StartPage(const TDeviceMode& Mode) override;
    void EndPage() override;
    void EndDoc() override;
    /// Cancels every CUPS job this print job created.
    void Abort() override;

private:
    void StartCupsJob(const TCupsJobOptions& Options, const TDeviceMode& Mode);
    void FinishCupsJob();
    /// Raises EPrinter when writing the document to the server failed.
    void CheckStream() const;
    /// "the printer "NAME" on "SERVER"", and the same to begin a sentence.
    QString Subject() const;
    QString SubjectFirst() const;

    std::unique_ptr<TCupsConnection> FConnection;
    TCupsQueue FQueue;
    QString FTitle;
    cups_dest_t* FDest = nullptr;
    cups_dinfo_t* FInfo = nullptr;
    std::unique_ptr<TCupsDocumentStream> FStream;
    TPdfDeviceContext FDC;
    bool FDocumentOpen = false;
    bool FEnded = false;
    TCupsJobOptions FOptions;
    std::vector<int> FJobIds;
};

} // namespace kiv
