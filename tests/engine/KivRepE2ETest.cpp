// A report built in code over a SQLite file, run headless to a page file.
#include "RunFixture.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/SqliteConnection.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/printing/PSetup.h"
#include "kiv/values/KivVar.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sqlite3.h>

using namespace kiv;
using namespace kiv::test;

namespace {

/// Orders of three customers in a real SQLite file: A 10 and 20, B 5, C 45 times 1.
QString MakeOrders(const QTemporaryDir& Dir)
{
    const QString Path = QDir(Dir.path()).filePath("orders.db");
    sqlite3* Db = nullptr;
    EXPECT_EQ(sqlite3_open(Path.toUtf8().constData(), &Db), SQLITE_OK);
    QString Sql = "create table orders (id integer primary key, customer varchar(10), amount integer);"
                  "insert into orders (customer, amount) values ('A', 10), ('A', 20), ('B', 5);";
    for (int I = 0; I < 45; ++I)
        Sql += "insert into orders (customer, amount) values ('C', 1);";
    // One sqlite3_exec call runs the whole text, statement by statement. The ids rise with the
    // inserts, so A's 10 stays ahead of its 20.
    EXPECT_EQ(sqlite3_exec(Db, Sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(Db);
    return Path;
}

TEST(KivRepE2E, GroupedOrdersWithTotalsBreakOntoASecondPage)
{
    // Dir is declared before R and so destroyed after it: the form that owns the connection goes
    // first, then the directory with the database file.
    QTemporaryDir Dir;
    TRunReport R;
    auto* Connection = new TSqliteConnection(&R.Form);
    Connection->SetDatabase(MakeOrders(Dir));
    auto* Query = new TSqliteQuery(&R.Form);
    Query->SetConnection(Connection);
    // Rows of one customer must come together, because a group breaks where its variable changes;
    // id then fixes the order within the group.
    Query->SetSQL({"select customer, amount from orders order by customer, id"});
    auto* Source = new TDataSource(&R.Form);
    Source->SetDataSet(Query);
    R.Page->SetDataSource(Source);

    R.Page->SetPageHead(R.NewBand(30, "PH", true));
    TKivBand* Detail = R.NewBand(20, "D");
    R.Page->SetDetail(Detail);
    R.Page->SetPageFoot(R.NewBand(40, "PF"));
    TKivBand* Foot = R.NewBand(20, "RF");
    R.Page->SetFoot(Foot);
    const auto FieldVar = [&](const QString& Field) {
        auto* Var = new TKivDBVar(&R.Form);
        Var->SetParent(R.Page);
        Var->SetDataSource(Source);
        Var->SetDataField(Field);
        Var->SetUpdateLevel(Detail->Updatelevel());
        return Var;
    };
    TKivDBVar* Customer = FieldVar("customer");
    TKivDBVar* Amount = FieldVar("amount");
    auto* Total = new TKivTotalvar(&R.Form);
    Total->SetParent(R.Page);
    Total->SetVariable(Amount);
    Total->SetUpdateLevel(Detail->Updatelevel());
    R.LabelOf(Detail)->SetVariable(Amount);
    TKivGroup* Group = R.NewGroup(Customer, "G");
    // One total is shown at two levels: a group footer prints the sum of its own group, 30, 5 or
    // 45, and the report foot prints 80, the sum of the three.
    for (TKivBand* Band : {Group->Footer(), Foot})
        R.LabelOf(Band)->SetTotal(Total, Band->Updatelevel());

    // An entry holds page, left, top and text. Tops add up band heights: PH at 48 is 30 high, so
    // GH=A starts at 78, and its 20 puts D=10 at 98.
    QStringList Expected{"1: 48,48 PH",     "1: 48,78 GH=A", "1: 48,98 D=10",  "1: 48,118 D=20", "1: 48,138 GF=30",
                         "1: 48,158 GH=B", "1: 48,178 D=5", "1: 48,198 GF=5", "1: 48,218 GH=C"};
    // Rows of C fill page 1 down to the footer at 968, the rest go on page 2.
    for (int Y = 238; Y <= 938; Y += 20)
        Expected << QStringLiteral("1: 48,%1 D=1").arg(Y);
    Expected << "1: 48,968 PF"
             << "2: 48,48 PH";
    // Page 1 took 36 rows of C, since a 37th at 958 would end at 978, past the footer. The other
    // nine run from 78 to 238, with no group header repeated above them.
    for (int Y = 78; Y <= 238; Y += 20)
        Expected << QStringLiteral("2: 48,%1 D=1").arg(Y);
    Expected << "2: 48,258 GF=45"
             << "2: 48,278 RF=80"
             << "2: 48,968 PF";

    const QStringList Texts = R.RunTexts();
    EXPECT_EQ(Texts, Expected);
    ASSERT_EQ(R.Capture.Files.size(), 1u);
    EXPECT_EQ(R.Capture.Files.back()->PageCount(), 2);
    EXPECT_EQ(R.Page->PageCount(), 2);
    EXPECT_TRUE(R.Capture.Errors.isEmpty()) << R.Capture.Errors.join('\n').toStdString();
    // The engine opened the query and closes it again.
    EXPECT_FALSE(Query->Active());
}

} // namespace
