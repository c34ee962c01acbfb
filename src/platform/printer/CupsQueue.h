#pragma once

#include "kiv/platform/printer/PrinterBackend.h"

#include <QByteArray>
#include <QMarginsF>
#include <QSize>

#include <utility>
#include <vector>

typedef struct _ipp_s ipp_t;

namespace kiv {

class TCupsConnection;

/// IPP job template attributes, name and value, in a fixed order.
using TCupsJobOptions = std::vector<std::pair<QByteArray, QByteArray>>;

/// A CUPS queue as read from its IPP printer attributes: what it offers in the
/// settings vocabulary of the printer object, with the IPP keyword behind each paper
/// and bin, and the translation of settings into job attributes.
class TCupsQueue {
public:
    /// Asks the server for the queue's attributes; raises EPrinter for an unknown
    /// queue or a server that does not answer.
    static TCupsQueue Read(TCupsConnection& Connection, const QString& Name);

    const QString& Name() const { return FName; }
    /// printer-config-change-time when the attributes were read.
    quint64 Revision() const { return FRevision; }
    const TPrinterCapabilities& Capabilities() const { return FCapabilities; }
    /// The queue's defaults: media, source, orientation, sides, resolution, colour,
    /// one collated copy.
    const TDeviceMode& Defaults() const { return FDefaults; }
    /// Mode with what the queue does not offer replaced by its defaults.
    TDeviceMode Apply(const TDeviceMode& Mode) const;
    TPrinterPageGeometry Geometry(const TDeviceMode& Mode) const;
    /// The sheet of Mode in tenths of a millimetre, portrait, and its unprintable
    /// margins in millimetres, turned as Mode's orientation turns the sheet.
    std::pair<QSize, QMarginsF> Sheet(const TDeviceMode& Mode) const;
    /// Horizontal and vertical resolution Mode prints with.
    TPrinterResolution Resolution(const TDeviceMode& Mode) const;
    /// The job attributes of a page printed with Mode: media, orientation, sides,
    /// source, colour, quality, resolution, copies and collation.
    TCupsJobOptions JobOptions(const TDeviceMode& Mode) const;

private:
    struct TMedia {
        QByteArray Keyword;
        QMarginsF Margins; // millimetres, portrait
    };

    void ReadPapers(ipp_t* Ipp);
    void ReadBins(ipp_t* Ipp);
    void ReadDefaults(ipp_t* Ipp);
    int PaperIndex(const TDeviceMode& Mode) const;
    int BinIndex(qint16 Number) const;

    QString FName;
    quint64 FRevision = 0;
    TPrinterCapabilities FCapabilities;
    std::vector<TMedia> FMedia;          // one per paper of FCapabilities
    std::vector<QByteArray> FBinKeywords; // one per bin of FCapabilities
    QMarginsF FCustomMargins;             // of a paper size the queue does not list
    std::vector<QByteArray> FColorModes;
    std::vector<int> FQualities;
    TDeviceMode FDefaults;
};

} // namespace kiv
