/*
 * Wraps one libcups HTTP connection and turns its failures into EPrinter messages that a user can
 * act on. Requests pass through Request, which checks the status and hands failures to Fail. The
 * timeout callback and Fail share FTimedOut, so a silent server is told apart from one that
 * answered with an error.
 */
#include "kiv/platform/printer/CupsConnection.h"

#include "kiv/platform/printer/CupsApi.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/LibraryModule.h"

#include <cerrno>
#include <cstring>

namespace kiv {

const TCupsApi& Cups()
{
    // Initialised once; when loading throws, the static stays uninitialised and the next call
    // tries again.
    static const TCupsApi& Api = LibraryModule<TCupsApi>("cups", "Printing");
    return Api;
}

void TIppDeleter::operator()(ipp_t* Ipp) const
{
    Cups().ippDelete(Ipp);
}

namespace {

QString LastCupsError()
{
    const char* Text = Cups().cupsLastErrorString();
    // When libcups has no text of its own, the system error in errno is used.
    return Text && *Text ? QString::fromUtf8(Text) : QString::fromUtf8(std::strerror(errno));
}

} // namespace

TCupsConnection::TCupsConnection(std::chrono::milliseconds Timeout) : FTimeout(Timeout)
{
    FHttp = Cups().httpConnect2(Cups().cupsServer(), Cups().ippPort(), nullptr, AF_UNSPEC, Cups().cupsEncryption(), 1,
                                int(FTimeout.count()), nullptr);
    if (!FHttp)
        throw EPrinter(QStringLiteral("Cannot reach the print server \"%1\": %2").arg(ServerName(), LastCupsError()));
    // The connect call takes milliseconds and this one seconds: 10000 becomes 10.0. The callback
    // keeps this pointer, so the object must stay at its address.
    Cups().httpSetTimeout(FHttp, double(FTimeout.count()) / 1000.0, &TCupsConnection::KeepWaiting, this);
}

TCupsConnection::~TCupsConnection()
{
    Cups().httpClose(FHttp);
}

int TCupsConnection::KeepWaiting(http_t*, void* Self)
{
    // One timeout is enough: a server that has not answered by then is not going to.
    static_cast<TCupsConnection*>(Self)->FTimedOut = true;
    // Zero tells libcups to give up the wait.
    return 0;
}

QString TCupsConnection::ServerName()
{
    const QString Server = QString::fromUtf8(Cups().cupsServer());
    if (Server.startsWith(QLatin1Char('/')))
        return Server;
    // The server "printhost" with port 631 becomes "printhost:631"; a name that already has a
    // colon stays as it is.
    return Server.contains(QLatin1Char(':')) ? Server : QStringLiteral("%1:%2").arg(Server).arg(Cups().ippPort());
}

void TCupsConnection::Fail(const QString& What) const
{
    if (FTimedOut)
        throw EPrinter(QStringLiteral("%1: the print server \"%2\" did not answer within %3 s")
                           .arg(What, ServerName())
                           .arg(double(FTimeout.count()) / 1000.0));
    throw EPrinter(QStringLiteral("%1: %2").arg(What, LastCupsError()));
}

TIppPtr TCupsConnection::Request(ipp_t* Request, const QString& What, bool NullWhenNotFound)
{
    // Cleared here so that an earlier timeout does not colour the message of this request.
    FTimedOut = false;
    // cupsDoRequest frees the request whether or not it succeeds, so callers must not touch it
    // again.
    TIppPtr Response(Cups().cupsDoRequest(FHttp, Request, "/"));
    if (NullWhenNotFound && Cups().cupsLastError() == IPP_STATUS_ERROR_NOT_FOUND)
        return nullptr;
    if (!Response || Cups().cupsLastError() > IPP_STATUS_OK_CONFLICTING)
        Fail(What);
    return Response;
}

TIppPtr TCupsConnection::PrinterAttributes(const QString& Queue, const char* const* Attributes)
{
    ipp_t* Ask = Cups().ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    char Uri[HTTP_MAX_URI];
    // The coding flag escapes characters in the queue name, such as blanks, that a URI cannot
    // hold.
    Cups().httpAssembleURIf(HTTP_URI_CODING_ALL, Uri, sizeof Uri, "ipp", nullptr, "localhost", Cups().ippPort(),
                            "/printers/%s", Queue.toUtf8().constData());
    Cups().ippAddString(Ask, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, Uri);
    Cups().ippAddString(Ask, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, Cups().cupsUser());
    if (Attributes) {
        int Count = 0;
        // libcups wants a count, not a terminator: a list of one name and the null gives 1.
        while (Attributes[Count])
            ++Count;
        Cups().ippAddStrings(Ask, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", Count, nullptr,
                             Attributes);
    }
    TIppPtr Response = Request(Ask, QStringLiteral("Cannot ask the printer \"%1\" on \"%2\"").arg(Queue, ServerName()), true);
    if (!Response)
        throw EPrinter(
            QStringLiteral("The printer \"%1\" does not exist on the print server \"%2\"").arg(Queue, ServerName()));
    return Response;
}

} // namespace kiv
