// A program of one's own over the installed library: it builds a report in code over
// rows of an in-memory SQLite database and writes the pages as a PDF.
//
//   kiv-consumer OUT.pdf

#include "kiv/controls/KivCtrl.h"
#include "kiv/engine/KivRep.h"
#include "kiv/library/KivLibrary.h"
#include "kiv/library/KivVersion.h"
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

// Exits with 2 for a wrong argument count, 1 when anything in the try block throws, and 0 once the
// PDF is written.
int main(int argc, char** argv)
{
    PrepareGuiEnvironment();
    QGuiApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv-consumer OUT.pdf\n");
        return 2;
    }
    KivInitialize();
    try {
        // Each component below is created with this form as its owner, so nothing here deletes
        // one, and the form must outlive the report run.
        TForm Form;
        auto* Database = new TSqliteConnection(&Form);
        Database->SetDatabase(QStringLiteral(":memory:"));
        auto* Fruit = new TSqliteQuery(&Form);
        Fruit->SetConnection(Database);
        // Constant rows, so the empty in-memory database needs no table. The alias in the first
        // SELECT names the column that SetDataField asks for below.
        Fruit->SetSQL({QStringLiteral("SELECT 'Apples' AS name UNION ALL SELECT 'Pears' "
                                      "UNION ALL SELECT 'Plums'")});
        auto* Source = new TDataSource(&Form);
        Source->SetDataSet(Fruit);

        // One detail band printing the name of each row.
        auto* Report = new TKivReport(&Form);
        Report->SetPrompt(false);
        TKivGrouppage* Page = Report->ToolAddPage();
        Page->SetDataSource(Source);
        auto* Detail = new TKivBand(&Form);
        Detail->SetParent(Page);
        Detail->SetHeight(18);
        auto* Level = new TKivLevel(&Form);
        Level->SetParent(Page);
        // The band and the variable below share this level, which ties the variable's updates to
        // the detail rows.
        Detail->SetUpdatelevel(Level);
        Page->SetDetail(Detail);

        auto* Name = new TKivDBVar(&Form);
        Name->SetParent(Page);
        Name->SetDataSource(Source);
        Name->SetDataField(QStringLiteral("name"));
        Name->SetUpdateLevel(Level);
        auto* Label = new TKivvarlabel(&Form);
        Label->SetVariable(Name);
        // Takes the band's height, 18, so the band must be sized before this line.
        Label->SetBounds(0, 0, 240, Detail->Height());
        Label->SetParent(Detail);

        Page->PageSetup()->SetDestination(destScreen);
        std::unique_ptr<TZelZelFile> Pages;
        // Must be set before Run, which hands over the finished pages here. The lambda holds a
        // reference to Pages, so Pages has to live as long as the receiver can be called.
        SetPreviewReceiver([&](std::unique_ptr<TZelZelFile> File) { Pages = std::move(File); });
        Report->Run();
        // Still null if the receiver was never called.
        if (!Pages)
            throw Exception(QStringLiteral("the report made no pages"));
        ZelConvertToPdf(*Pages, QString::fromLocal8Bit(argv[1]), 1, Pages->PageCount());
        std::printf("Kiv Report %s: %d page(s) written to %s\n", KIV_VERSION_STRING, Pages->PageCount(),
                    argv[1]);
    } catch (const std::exception& E) {
        std::fprintf(stderr, "kiv-consumer: %s\n", E.what());
        return 1;
    }
    return 0;
}
