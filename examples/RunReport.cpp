// Builds a small report in code, runs it over the sample database and writes the
// pages as a PDF: orders grouped by region, a total per region, page numbers.
//
//   kiv-run-report DATABASE OUT.pdf

#include "kiv/controls/KivCtrl.h"
#include "kiv/engine/KivRep.h"
#include "kiv/library/KivLibrary.h"
#include "kiv/output/ZelConvert.h"
#include "kiv/output/ZelFile.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/forms/WindowFactories.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/KivData.h"
#include "kiv/values/KivVar.h"

#include <QGuiApplication>
#include <cstdio>
#include <memory>

using namespace kiv;

namespace {

/// A band on Page with its own update level.
TKivBand* AddBand(TForm& Form, TKivPage* Page, int Height)
{
    auto* Band = new TKivBand(&Form);
    Band->SetParent(Page);
    Band->SetHeight(Height);
    auto* Level = new TKivLevel(&Form);
    Level->SetParent(Page);
    Band->SetUpdatelevel(Level);
    return Band;
}

/// A label printing Var at Left on Band.
TKivvarlabel* AddField(TForm& Form, TKivBand* Band, TKivVar* Var, int Left, int Width)
{
    auto* Label = new TKivvarlabel(&Form);
    Label->SetVariable(Var);
    Label->SetBounds(Left, 0, Width, Band->Height());
    Label->SetParent(Band);
    return Label;
}

/// A variable over a column of the query behind Source.
TKivDBVar* AddColumn(TForm& Form, TKivPage* Page, TDataSource* Source, const char* Column)
{
    auto* Var = new TKivDBVar(&Form);
    Var->SetParent(Page);
    Var->SetDataSource(Source);
    Var->SetDataField(QString::fromLatin1(Column));
    Var->SetUpdateLevel(Page->Detail()->Updatelevel());
    return Var;
}

} // namespace

int main(int argc, char** argv)
{
    PrepareGuiEnvironment();
    QGuiApplication App(argc, argv);
    if (argc != 3) {
        std::fprintf(stderr, "usage: kiv-run-report DATABASE OUT.pdf\n");
        return 2;
    }
    KivInitialize();
    try {
        // The data: a connection, a query and the data source the report reads.
        TForm Form;
        auto* Database = new TSqliteConnection(&Form);
        Database->SetDatabase(QString::fromLocal8Bit(argv[1]));
        auto* Orders = new TSqliteQuery(&Form);
        Orders->SetConnection(Database);
        Orders->SetSQL({QStringLiteral("SELECT r.name AS region, c.name AS customer, o.order_date, o.amount "
                                       "FROM orders o JOIN customers c ON c.id = o.customer_id "
                                       "JOIN regions r ON r.id = c.region_id ORDER BY r.name, o.order_date")});
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(Orders);

        // The report, its page and the bands.
        auto* Report = new TKivReport(&Form);
        Report->SetPrompt(false);
        TKivGrouppage* Page = Report->ToolAddPage();
        Page->SetDataSource(Source);
        Page->SetDetail(AddBand(Form, Page, 18));
        Page->SetPageFoot(AddBand(Form, Page, 24));

        TKivDBVar* Region = AddColumn(Form, Page, Source, "region");
        AddField(Form, Page->Detail(), AddColumn(Form, Page, Source, "customer"), 0, 240);
        AddField(Form, Page->Detail(), AddColumn(Form, Page, Source, "order_date"), 250, 100);
        TKivDBVar* Amount = AddColumn(Form, Page, Source, "amount");
        AddField(Form, Page->Detail(), Amount, 360, 120)->SetAlignHorizontal(laRight);

        // Page numbers in the page footer.
        auto* PageNumber = new TKivPageVar(&Form);
        PageNumber->SetParent(Page);
        PageNumber->SetUpdateLevel(Page->PageFoot()->Updatelevel());
        AddField(Form, Page->PageFoot(), PageNumber, 0, 480)->SetAlignHorizontal(laCenter);

        // A group per region: its name in the header, the total of its amounts below.
        auto* Group = new TKivGroup(&Form);
        Group->SetParent(Page);
        Group->SetVariable(Region);
        Group->AddBands(Page);
        AddField(Form, Group->Header(), Region, 0, 240);
        auto* Total = new TKivTotalvar(&Form);
        Total->SetParent(Page);
        Total->SetVariable(Amount);
        Total->SetUpdateLevel(Page->Detail()->Updatelevel()); // adds up every record
        auto* TotalLabel = new TKivTotalvarLabel(&Form);
        TotalLabel->SetTotalVariable(Total);
        TotalLabel->DataFormat()->SetDisplayFormat(QStringLiteral("#,##0.00"));
        TotalLabel->SetBounds(360, 0, 120, Group->Footer()->Height());
        TotalLabel->SetParent(Group->Footer());

        // Run it: the screen destination without a preview window hands the finished
        // page file over, which is then written as a PDF.
        Page->PageSetup()->SetDestination(destScreen);
        std::unique_ptr<TZelZelFile> Pages;
        SetPreviewReceiver([&](std::unique_ptr<TZelZelFile> File) { Pages = std::move(File); });
        Report->Run();
        if (!Pages)
            throw Exception(QStringLiteral("the report made no pages"));
        ZelConvertToPdf(*Pages, QString::fromLocal8Bit(argv[2]), 1, Pages->PageCount());
        std::printf("%d pages written to %s\n", Pages->PageCount(), argv[2]);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "kiv-run-report: %s\n", E.what());
        return 1;
    }
    return 0;
}
