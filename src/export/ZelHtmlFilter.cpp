#include "export/ZelHtmlFilter.h"

#include "output/ZelFile.h"
#include "platform/classes/Streams.h"

namespace kiv {

TZelHtmlFilter::TZelHtmlFilter(TComponent* AOwner) : TZelSvgFilter(AOwner)
{
    SetDisplayName(QStringLiteral("Web page"));
    SetFileExtension(QStringLiteral("*.html;*.htm"));
}

void TZelHtmlFilter::GenerateToFile(TZelZelFile& ZelFile, const QString& FileName, int CurrentPage)
{
    // The single-file walk of the base filter, not the page files of the SVG one.
    TZelExportFilter::GenerateToFile(ZelFile, FileName, CurrentPage);
}

void TZelHtmlFilter::GenerateToStream(TZelZelFile& ZelFile, TStream& UserStream, int CurrentPage)
{
    const std::vector<TSvgPage> Pages = SvgPages(ZelFile, UserStream, CurrentPage, 0);
    // Each page is a named page of its own sheet, so that printing keeps mixed sizes
    // and orientations.
    QString Style = QStringLiteral("body { margin: 0; background: #808080; }\n"
                                   ".page { break-after: page; margin: 0 auto 8px; width: max-content; }\n"
                                   ".page svg { display: block; }\n"
                                   "@media print { body { background: none; } .page { margin: 0; } }\n");
    for (std::size_t Page = 0; Page < Pages.size(); ++Page)
        Style += QStringLiteral("@page p%1 { size: %2in %3in; margin: 0; }\n.p%1 { page: p%1; }\n")
                     .arg(Page + 1)
                     .arg(Pages[Page].Sheet.width())
                     .arg(Pages[Page].Sheet.height());
    QByteArray Html = QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>%1</title>\n"
                                     "<style>\n%2</style>\n</head>\n<body>\n")
                          .arg(ZelFile.Description().toHtmlEscaped(), Style)
                          .toUtf8();
    for (std::size_t Page = 0; Page < Pages.size(); ++Page) {
        Html += QStringLiteral("<div class=\"page p%1\">\n").arg(Page + 1).toUtf8();
        Html += Pages[Page].Svg;
        Html += "</div>\n";
    }
    Html += "</body>\n</html>\n";
    UserStream.WriteBytes(Html);
}

} // namespace kiv
