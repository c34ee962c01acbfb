/*
 * Hands the joining of PDF parts to a module fetched by name and passes the bytes it produces
 * straight to the target stream.
 */
#include "kiv/platform/graphics/PdfFileJoin.h"

#include "kiv/platform/classes/Streams.h"
#include "kiv/platform/graphics/PdfJoinApi.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/platform/rtl/LibraryModule.h"

namespace kiv {

void JoinPdfFiles(const QStringList& Parts, TStream& Target, const std::vector<TPdfUnicodeGaps>& Gaps)
{
    // Join needs at least one part, so an empty list is refused before the module is asked for.
    if (Parts.isEmpty())
        throw EReadError(QStringLiteral("There are no PDF parts to join"));
    const auto& Api = LibraryModule<TPdfJoinApi>("pdfjoin", "Joining PDF parts");
    const QString Error = Api.Join(Parts, Gaps, [&Target](const unsigned char* Data, std::size_t Length) {
        Target.WriteBuffer(Data, qint64(Length));
    });
    if (!Error.isEmpty())
        throw EReadError(Error);
}

} // namespace kiv
