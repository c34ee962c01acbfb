#pragma once

// The PDF joining of JoinPdfFiles, which the module kivreport-pdfjoin.so holds, so that
// the library loads libqpdf (with its TLS and image libraries) only when parts are
// joined.

#include "kiv/platform/graphics/PdfUnicodeGaps.h"

#include <QString>
#include <QStringList>

#include <cstddef>
#include <functional>
#include <vector>

namespace kiv {

/// Receives the bytes of the joined document, in order.
using TPdfJoinWrite = std::function<void(const unsigned char* Data, std::size_t Length)>;

struct TPdfJoinApi {
    /// Writes through Write one document holding the pages of the PDF files Parts (at
    /// least one) in order, as JoinPdfFiles describes, each part's ToUnicode maps
    /// completed with its entry of Gaps where it has one. Answers why a part cannot be
    /// read or the pages cannot be joined, or an empty text when the document was
    /// written; what Write raises passes through.
    QString (*Join)(const QStringList& Parts, const std::vector<TPdfUnicodeGaps>& Gaps, const TPdfJoinWrite& Write);
};

} // namespace kiv
