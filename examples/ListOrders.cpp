// Loads the example form file, opens its query and lists the orders with their
// amounts formatted as a report would: the smallest complete use of the library's
// form files, data access and formatting.
//
//   kiv-list-orders FORM

#include "kiv/library/KivLibrary.h"
#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/forms/Application.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QGuiApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    kiv::PrepareGuiEnvironment();
    QGuiApplication App(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: kiv-list-orders FORM\n");
        return 2;
    }
    kiv::KivInitialize();
    try {
        kiv::TForm Form;
        Form.LoadFromFile(QString::fromLocal8Bit(argv[1]));
        auto* Orders = dynamic_cast<kiv::TDataSet*>(Form.FindComponent(QStringLiteral("OrderQuery")));
        if (!Orders)
            throw kiv::Exception(QStringLiteral("the form has no dataset called OrderQuery"));
        Orders->Open();
        double Total = 0;
        for (; !Orders->Eof(); Orders->Next()) {
            const double Amount = Orders->FieldByName(QStringLiteral("amount"))->AsFloat();
            Total += Amount;
            std::printf("%-8s %-20s %12s\n", qPrintable(Orders->FieldByName(QStringLiteral("region"))->AsString()),
                        qPrintable(Orders->FieldByName(QStringLiteral("customer"))->AsString()),
                        qPrintable(kiv::FormatFloat(QStringLiteral("#,##0.00"), Amount)));
        }
        std::printf("%-29s %12s\n", "Total", qPrintable(kiv::FormatFloat(QStringLiteral("#,##0.00"), Total)));
    } catch (const kiv::Exception& E) {
        std::fprintf(stderr, "kiv-list-orders: %s\n", qPrintable(E.Message()));
        return 1;
    }
    return 0;
}
