/*
 * Builds what preview tests work with: a fake printer queue, a Letter document drawn page by page,
 * and a report form loaded from a data file and fed with numbered rows. LetterPages writes "Page n
 * of m" on each page, and PrintedPages looks for text of that form in the calls a fake backend
 * recorded, so the wording and the pattern must change together.
 */
#include "Fixtures.h"

#include "kiv/library/KivLibrary.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/WindowFactories.h"

#include "kiv/platform/graphics/Color.h"

#include <QRegularExpression>

namespace kiv::testing {

TFakeQueue LetterQueue(const QString& Name)
{
    TFakeQueue Queue;
    Queue.Name = Name;
    // Sizes are in tenths of a millimetre: 2159 by 2794 is 8.5 by 11 inches.
    Queue.Capabilities.Papers = {{QStringLiteral("Letter"), DMPAPER_LETTER, 2159, 2794},
                                 {QStringLiteral("A5"), DMPAPER_A5, 1480, 2100}};
    Queue.Capabilities.Bins = {{QStringLiteral("Upper"), DMBIN_UPPER}, {QStringLiteral("Manual"), DMBIN_MANUAL}};
    Queue.Capabilities.Resolutions = {{96, 96}};
    Queue.Capabilities.Duplex = true;
    Queue.Defaults.Set(DM_PAPERSIZE, DMPAPER_LETTER);
    Queue.Defaults.Set(DM_ORIENTATION, DMORIENT_PORTRAIT);
    Queue.Defaults.Set(DM_DUPLEX, DMDUP_SIMPLEX);
    Queue.Defaults.Set(DM_DEFAULTSOURCE, DMBIN_UPPER);
    Queue.Defaults.Set(DM_COPIES, 1);
    return Queue;
}

QString PrintedPages(const TFakePrinterBackend& Backend)
{
    // The leading quote ties the match to the start of a quoted text.
    static const QRegularExpression Number(QStringLiteral("\"Page (\\d+) of"));
    QStringList Jobs;
    for (const auto& Job : Backend.Jobs()) {
        QStringList Pages;
        for (const TFakePrintedPage& Page : Job->Pages) {
            const QRegularExpressionMatch Match = Number.match(Page.Calls.join(QLatin1Char('\n')));
            // A page without the text still takes its place as "?". Two jobs, with pages 1 and 2
            // and then page 3, give "1,2|3".
            Pages << (Match.hasMatch() ? Match.captured(1) : QStringLiteral("?"));
        }
        Jobs << Pages.join(QLatin1Char(','));
    }
    return Jobs.join(QLatin1Char('|'));
}

std::unique_ptr<TZelZelFile> LetterPages(int Count)
{
    auto File = std::make_unique<TZelZelFile>();
    File->SetPixelsPerInchX(96);
    File->SetPixelsPerInchY(96);
    TZelPrinterSetup& Settings = File->ZelPrinterSetup();
    Settings.SetPaperSize(1);
    Settings.SetOrientation(1);
    Settings.SetWidth(8.5);
    Settings.SetLength(11);
    TZelLogFont Font;
    Font.Size = 12;
    Font.Weight = 400;
    Font.SetFaceName(QStringLiteral("Liberation Sans"));
    for (int Page = 1; Page <= Count; ++Page) {
        // BeginDoc opens the first page itself, so NewPage is called only from the second on.
        // Count should be at least 1, or EndDoc runs without a BeginDoc.
        if (Page == 1)
            File->BeginDoc();
        else
            File->NewPage();
        File->SetLogFont(Font);
        File->SetBrush(TZelLogBrush{clBlack, bsSolid});
        File->FillRect({96, 96, 192, 192});
        File->SetBrush(TZelLogBrush{clGray, bsSolid});
        // At 96 pixels per inch the page is 816 by 1056, so both bars keep 10 pixels from the
        // edges.
        File->FillRect({10, 10, 806, 14});
        File->FillRect({10, 1040, 806, 1046});
        File->Textout(200, 120, QStringLiteral("Page %1 of %2").arg(Page).arg(Count));
    }
    File->EndDoc();
    return File;
}

TScreenReport::TScreenReport(int Count)
{
    KivInitialize();
    Form.LoadFromFile(QStringLiteral(KIV_TEST_DATA_DIR "/numbers.kfm"));
    QStringList Rows;
    for (int N = 1; N <= Count; ++N)
        Rows << QString::number(N);
    // The casts are unchecked: the form file must hold a TMemDataSet named Rows and a TKivReport
    // named Report, with at least one page.
    static_cast<TMemDataSet*>(Form.FindComponent(QStringLiteral("Rows")))->SetRows(Rows);
    Report = static_cast<TKivReport*>(Form.FindComponent(QStringLiteral("Report")));
    Page = Report->Pages().front();
}

TScreenReport::~TScreenReport()
{
    // The factory is global state; clearing it keeps one set during a test from reaching the next.
    SetPreviewWindowFactory({});
}

} // namespace kiv::testing
