/*
 * Reports what a page file holds, as text or as JSON. InfoCommand loads the file, checks that its
 * pages are complete and works out the sheet of every page before it prints anything, so an error
 * in one of these steps leaves stdout empty. Both printers work from the same list of sheets, in
 * page order: the JSON has an entry for each page, the text a line for each run of equal sheets.
 */
#include "CommandLine.h"
#include "Commands.h"
#include "IncompletePages.h"
#include "PageFileOutput.h"

#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/printing/ZelPSet.h"
#include "kiv/printing/ZelSetup.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>

namespace kiv::cli {

namespace {

// A page with this paper number is given no paper name, so only its measurements are reported.
constexpr int UserPaperNumber = 256;

// The sheet of one page as the converters lay it out.
struct TPageSheet {
    double Width = 0; // inches, as oriented
    double Height = 0;
    QString PaperName;

    // A square sheet counts as portrait.
    bool Landscape() const { return Width > Height; }
    QString Orientation() const { return Landscape() ? QStringLiteral("landscape") : QStringLiteral("portrait"); }
    // Compares the unrounded sizes, so sheets of 8.267 and 8.268 inches, both shown as 8.27, are
    // different and do not share a line.
    bool operator==(const TPageSheet&) const = default;
};

// Starts from the document's setup and lets GetPagePrinterInfo work on that copy for the page. An
// empty PaperName means that there is no name to show, and both printers then leave it out.
TPageSheet SheetOf(TZelZelFile& File, int Page)
{
    TZelPrinterSetup Settings = File.DocumentPrinterSetup();
    File.GetPagePrinterInfo(Settings, Page);
    const QSizeF Size = ZelPageSheet(Settings);
    const int Paper = Settings.PaperSize();
    return {Size.width(), Size.height(),
            Paper == UserPaperNumber || !TZelPrinterInfo::HasPaperName(Paper) ? QString()
                                                                               : TZelPrinterInfo::GetPaperName(Paper)};
}

// Inches to two decimals, as printed and as stored in the JSON.
double Rounded(double Inches)
{
    // 8.2677 becomes 826.77, then 827, then 8.27.
    return std::round(Inches * 100) / 100;
}

// A whole version gets one decimal (5 gives "5.0"), others two (5.5 gives "5.50"). The fixed
// decimals also hide the tail a float such as 5.51 shows when widened to double.
QString VersionText(float Version)
{
    return QString::number(double(Version), 'f', Version == std::floor(Version) ? 1 : 2);
}

void PrintJson(const QString& FileName, TZelZelFile& File, const std::vector<TPageSheet>& Sheets)
{
    QJsonArray Pages;
    for (std::size_t I = 0; I < Sheets.size(); ++I) {
        QJsonObject Page{{QStringLiteral("page"), int(I + 1)},
                         {QStringLiteral("width"), Rounded(Sheets[I].Width)},
                         {QStringLiteral("height"), Rounded(Sheets[I].Height)},
                         {QStringLiteral("orientation"), Sheets[I].Orientation()}};
        if (!Sheets[I].PaperName.isEmpty())
            Page.insert(QStringLiteral("paper"), Sheets[I].PaperName);
        Pages.append(Page);
    }
    // The version goes through its text and back to a number, so that 5.51 is stored as 5.51 and
    // not with the error of the float.
    const QJsonObject Info{
        {QStringLiteral("file"), FileName},
        {QStringLiteral("version"), VersionText(File.Version()).toDouble()},
        {QStringLiteral("description"), File.Description()},
        {QStringLiteral("pages"), File.PageCount()},
        {QStringLiteral("resolution"),
         QJsonObject{{QStringLiteral("x"), File.PixelsPerInchX()}, {QStringLiteral("y"), File.PixelsPerInchY()}}},
        {QStringLiteral("pageSizes"), Pages}};
    std::fputs(QJsonDocument(Info).toJson(QJsonDocument::Indented).constData(), stdout);
}

QString SheetText(const TPageSheet& Sheet)
{
    // The fixed format keeps trailing zeros: 11 inches reads "11.00".
    QString Text = QStringLiteral("%1 x %2 in").arg(Rounded(Sheet.Width), 0, 'f', 2).arg(Rounded(Sheet.Height), 0, 'f', 2);
    if (!Sheet.PaperName.isEmpty())
        Text += QStringLiteral(" (%1)").arg(Sheet.PaperName);
    return Text + QStringLiteral(", ") + Sheet.Orientation();
}

// Runs of pages on the same sheet share a line: "pages 1-12: 8.27 x 11.69 in (A4), portrait".
void PrintText(const QString& FileName, TZelZelFile& File, const std::vector<TPageSheet>& Sheets)
{
    std::printf("file:         %s\n", qPrintable(FileName));
    std::printf("version:      %s\n", qPrintable(VersionText(File.Version())));
    std::printf("description:  %s\n", qPrintable(File.Description()));
    std::printf("pages:        %d\n", File.PageCount());
    std::printf("resolution:   %d x %d pixels per inch\n", File.PixelsPerInchX(), File.PixelsPerInchY());
    // First and Last are 0-based, the printed pages 1-based. For three sheets of which the first
    // two are equal, Last stops at 1 and "pages 1-2:" is printed; First then becomes 2 and gives
    // "page 3:". A file without pages prints no such line.
    for (std::size_t First = 0; First < Sheets.size();) {
        std::size_t Last = First;
        while (Last + 1 < Sheets.size() && Sheets[Last + 1] == Sheets[First])
            ++Last;
        const QString Pages = First == Last ? QStringLiteral("page %1:").arg(First + 1)
                                            : QStringLiteral("pages %1-%2:").arg(First + 1).arg(Last + 1);
        // Thirteen columns and a space line the sizes up with the values above.
        std::printf("%-13s %s\n", qPrintable(Pages), qPrintable(SheetText(Sheets[First])));
        First = Last + 1;
    }
}

} // namespace

int InfoCommand(const QStringList& Args)
{
    const TArguments Arguments(Args, {{"--json", false}, LenientOption});
    const QString FileName = Arguments.SingleOperand("page file");
    TZelZelFile File;
    LoadPageFile(File, FileName);
    CheckPagesComplete(File, FileName, {1, File.PageCount()}, Arguments.Has(LenientOption.Name));
    std::vector<TPageSheet> Sheets;
    ReadingPageFile(FileName, [&] {
        for (int Page = 1; Page <= File.PageCount(); ++Page)
            Sheets.push_back(SheetOf(File, Page));
    });
    if (Arguments.Has("--json"))
        PrintJson(FileName, File, Sheets);
    else
        PrintText(FileName, File, Sheets);
    return 0;
}

} // namespace kiv::cli
