/*
 * Wraps the SVG markup of the pages, gathered by the inherited page walk, in a single HTML
 * document. BeginDoc records the title while the page file is at hand, the walk collects the
 * pages, and Document then builds the style sheet and the body from them, so the document is put
 * together only after the walk has ended. With a file per page, the inherited file writer calls
 * Document once for each page.
 */
#include "kiv/export/ZelHtmlFilter.h"

#include "kiv/output/ZelFile.h"
#include "kiv/platform/classes/Streams.h"

namespace kiv {

TZelHtmlFilter::TZelHtmlFilter(TComponent* AOwner) : TZelSvgFilter(AOwner)
{
    SetDisplayName(QStringLiteral("Web page"));
    SetFileExtension(QStringLiteral("*.html;*.htm"));
}

void TZelHtmlFilter::GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage)
{
    if (FFilePerPage)
        WritePageFiles(ZelFile, FileName, CurrentPage);
    else // the single-file walk of the base filter, not the page files of the SVG one
        TZelExportFilter::GenerateToFile(ZelFile, FileName, CurrentPage);
}

void TZelHtmlFilter::GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage)
{
    UserStream.WriteBytes(Document(SvgPages(ZelFile, UserStream, CurrentPage, 0)));
}

void TZelHtmlFilter::BeginDoc()
{
    TZelSvgFilter::BeginDoc();
    FTitle = ZelFile()->Description();
}

QByteArray TZelHtmlFilter::Document(const std::vector<TSvgPage>& Pages) const
{
    // Each page is a named page of its own sheet, so that printing keeps mixed sizes
    // and orientations.
    QString Style = QStringLiteral("body { margin: 0; background: #808080; }\n"
                                   ".page { break-after: page; margin: 0 auto 8px; width: max-content; }\n"
                                   ".page svg { display: block; }\n"
                                   "@media print { body { background: none; } .page { margin: 0; } }\n");
    // Page 3 on an 8.5 by 11 inch sheet gets a page rule p3 of size 8.5in 11in, and the class p3
    // that its div in the body carries.
    for (const TSvgPage& Page : Pages)
        Style += QStringLiteral("@page p%1 { size: %2in %3in; margin: 0; }\n.p%1 { page: p%1; }\n")
                     .arg(Page.Number)
                     .arg(Page.Sheet.width())
                     .arg(Page.Sheet.height());
    // Title and style are filled in by one call, so a %2 in the title stays text.
    QByteArray Html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                     "<style>\n%2</style>\n</head>\n<body>\n")
                          .arg(FTitle.toHtmlEscaped(), Style)
                          .toUtf8();
    for (const TSvgPage& Page : Pages) {
        Html += QStringLiteral("<div class=\"page p%1\">\n").arg(Page.Number).toUtf8();
        Html += Page.Svg;
        Html += "</div>\n";
    }
    Html += "</body>\n</html>\n";
    return Html;
}

} // namespace kiv
