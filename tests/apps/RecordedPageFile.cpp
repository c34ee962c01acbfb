/*
 * Records a small page file for tests: each sheet sets up the printer, starts a page and writes
 * one line of text, and the finished document is saved and then looked for on disk.
 */
#include "RecordedPageFile.h"

#include "kiv/output/ZelFile.h"

#include <QFileInfo>

namespace kiv::testing {

TZelLogFont TextFont()
{
    TZelLogFont Font;
    Font.Size = 12;
    Font.Weight = 400;
    Font.SetFaceName(QStringLiteral("Liberation Sans"));
    return Font;
}

bool RecordPageFile(const QString& FileName, const std::vector<TSheet>& Sheets)
{
    TZelZelFile File;
    File.SetPixelsPerInchX(96);
    File.SetPixelsPerInchY(96);
    File.SetDescription(QStringLiteral("Three sheets"));
    for (size_t Page = 1; Page <= Sheets.size(); ++Page) {
        const TSheet& Sheet = Sheets[Page - 1];
        // The setup is filled in before BeginDoc or NewPage, so that the page they start takes
        // this sheet's paper and not that of the sheet before.
        TZelPrinterSetup& Settings = File.ZelPrinterSetup();
        Settings.SetPaperSize(Sheet.Paper);
        Settings.SetOrientation(Sheet.Landscape ? 2 : 1);
        Settings.SetWidth(Sheet.Width);
        Settings.SetLength(Sheet.Height);
        if (Page == 1)
            File.BeginDoc();
        else
            File.NewPage();
        File.SetLogFont(TextFont());
        File.Textout(96, 96, QStringLiteral("Sheet%1Text").arg(Page));
    }
    File.EndDoc();
    File.SaveToFile(FileName);
    return QFileInfo::exists(FileName);
}

} // namespace kiv::testing
