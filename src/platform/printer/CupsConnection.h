#pragma once

#include <QByteArray>
#include <QString>

#include <chrono>
#include <memory>

typedef struct _http_s http_t;
typedef struct _ipp_s ipp_t;

namespace kiv {

/// Frees an IPP message.
struct TIppDeleter {
    void operator()(ipp_t* Ipp) const;
};
using TIppPtr = std::unique_ptr<ipp_t, TIppDeleter>;

/// One HTTP connection to the CUPS server the client is configured for, whose every
/// wait (connecting, each answer, each write) ends after the timeout.
class TCupsConnection {
public:
    /// Connects; raises EPrinter naming the server when it cannot be reached.
    explicit TCupsConnection(std::chrono::milliseconds Timeout);
    ~TCupsConnection();
    TCupsConnection(const TCupsConnection&) = delete;
    TCupsConnection& operator=(const TCupsConnection&) = delete;

    http_t* Http() const { return FHttp; }
    /// The server as the messages name it: "host:port", or the socket's path.
    static QString ServerName();

    /// The attributes of a queue (Get-Printer-Attributes); Attributes is a
    /// null-terminated list of names, or null for all of them. Raises EPrinter for
    /// an unknown queue or a failed request.
    TIppPtr PrinterAttributes(const QString& Queue, const char* const* Attributes);
    /// Sends Request (consumed) and answers the response; raises EPrinter with What
    /// when the request fails. With NullWhenNotFound, a server that does not know
    /// what the request names answers null instead.
    TIppPtr Request(ipp_t* Request, const QString& What, bool NullWhenNotFound = false);
    /// Raises EPrinter: What, then what went wrong on this connection (the last
    /// libcups error, or that the server did not answer in time).
    [[noreturn]] void Fail(const QString& What) const;

private:
    static int KeepWaiting(http_t* Http, void* Self);

    http_t* FHttp = nullptr;
    std::chrono::milliseconds FTimeout;
    bool FTimedOut = false;
};

} // namespace kiv
