#include "Fixtures.h"

#include "library/KivLibrary.h"
#include "platform/db/MemDataSet.h"
#include "platform/forms/WindowFactories.h"

#include "platform/graphics/Color.h"

namespace kiv::testing {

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
        if (Page == 1)
            File->BeginDoc();
        else
            File->NewPage();
        File->SetLogFont(Font);
        File->SetBrush(TZelLogBrush{clBlack, bsSolid});
        File->FillRect({96, 96, 192, 192});
        File->SetBrush(TZelLogBrush{clGray, bsSolid});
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
    static_cast<TMemDataSet*>(Form.FindComponent(QStringLiteral("Rows")))->SetRows(Rows);
    Report = static_cast<TKivReport*>(Form.FindComponent(QStringLiteral("Report")));
    Page = Report->Pages().front();
}

TScreenReport::~TScreenReport()
{
    SetPreviewWindowFactory({});
}

} // namespace kiv::testing
