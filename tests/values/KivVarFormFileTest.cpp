/*
 * Loads a page of report variables from form text, together with the SQLite connection, query and
 * data source they read, and checks that the objects find each other. The fixture registers the
 * classes and creates a small orders database in a temporary folder, where the form files go too.
 * The main test then runs the page over the query by hand, row by row, and finally saves, reloads
 * and saves again to compare the two texts. The other test looks at the error for an unknown enum
 * name.
 */
#include "ValuesTestSupport.h"
#include "VarTestPage.h"

#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/DbRegistration.h"
#include "kiv/platform/db/SqliteQuery.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/values/KivVar.h"
#include "kiv/values/ValueRegistration.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <sqlite3.h>

using namespace kiv;
using namespace kiv::test;

namespace {

// Variables on a page next to the connection, query and data source they read; some
// name their level, the others take the default one of their kind when loaded.
const char* const FormText = R"(object Report: TForm
  object Page: TVarTestPage
    ReportHeaderLevel = HeadLevel
    PageHeaderLevel = PageLevel
    DetailLevel = DetailLevel
    object HeadLevel: TKivLevel
      IsHeader = True
    end
    object PageLevel: TKivLevel
      IsHeader = True
    end
    object DetailLevel: TKivLevel
    end
    object AmountTotal: TKivTotalvar
      Variable = Amount
      IgnoreNulls = True
    end
    object Customer: TKivDBVar
      DataField = 'customer'
      DataSource = OrdersSource
      AutoVar = False
      ID = VIDAUTODATAVAR
    end
    object Amount: TKivDBVar
      DataField = 'amount'
      DataSource = OrdersSource
      UpdateLevel = DetailLevel
    end
    object PageNumber: TKivPageVar
      AutoVar = True
      ID = vidPageVar
    end
    object Today: TKivDateTimeVar
    end
    object Caption: TKivExprVar
      DataType = dtypeString
      OnGetData = CaptionGetData
    end
  end
  object Sales: TSqliteConnection
    Database = 'sales.db'
  end
  object Orders: TSqliteQuery
    Connection = Sales
    SQL.Strings = (
      'SELECT customer, amount FROM orders ORDER BY id')
  end
  object OrdersSource: TDataSource
    DataSet = Orders
  end
end
)";

class VarFormFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The text names its objects by class, so the classes have to be registered before Load
        // can create them.
        RegisterDbComponents();
        RegisterValueComponents();
        RegisterClass<TVarTestPage>();
        ASSERT_TRUE(FDir.isValid());
        sqlite3* Db = nullptr;
        // The text names the database as plain sales.db, and Load writes the form file into this
        // same folder.
        ASSERT_EQ(sqlite3_open(QFile::encodeName(FDir.filePath("sales.db")).constData(), &Db), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(Db,
                               "CREATE TABLE orders(id INTEGER, customer TEXT, amount MONEY);"
                               "INSERT INTO orders VALUES(1, 'Ann', 10.25), (2, 'Bob', NULL), (3, 'Cy', 0.5);",
                               nullptr, nullptr, nullptr),
                  SQLITE_OK);
        sqlite3_close(Db);
    }

    // Returns nothing because ASSERT macros need a void function; when one fails, it ends this
    // helper and not the test.
    void Load(const QString& Text, TForm& Form, const QString& Name = QStringLiteral("report.kfm"))
    {
        QFile File(FDir.filePath(Name));
        ASSERT_TRUE(File.open(QIODevice::WriteOnly | QIODevice::Truncate));
        File.write(Text.toUtf8());
        // Closed first, so that the text has left the write buffer when the form reads the file.
        File.close();
        Form.LoadFromFile(File.fileName());
    }

    // Hands back the text and not the path, as the next call overwrites the same file.
    QString Saved(TForm& Form)
    {
        const QString Name = FDir.filePath("saved.kfm");
        Form.SaveToFile(Name);
        QFile File(Name);
        EXPECT_TRUE(File.open(QIODevice::ReadOnly));
        return QString::fromUtf8(File.readAll());
    }

    // A missing component and one of another class both give null and a recorded failure, but the
    // caller goes on, so it must check the result before using it.
    template <class T>
    static T* Find(TForm& Form, const char* Name)
    {
        auto* Component = dynamic_cast<T*>(Form.FindComponent(QLatin1String(Name)));
        EXPECT_NE(Component, nullptr) << Name;
        return Component;
    }

    // Call it before Load, since the text names CaptionGetData. Customer is looked up when the
    // event runs, as it does not exist yet at registration. The lambda keeps a reference to Form,
    // so a second form needs its own call.
    void Handlers(TForm& Form)
    {
        Form.RegisterHandler<TGetDataEvent>("CaptionGetData", [&Form](TKivVar* Var) {
            Var->SetAsString("Order of " + Find<TKivVar>(Form, "Customer")->AsString());
        });
    }

    TScopedFormatSettings English{EnglishSettings()};
    QTemporaryDir FDir;
};

TEST_F(VarFormFile, LoadsResolvesAndRunsTheVariables)
{
    TForm Form;
    Handlers(Form);
    Load(QString::fromUtf8(FormText), Form);

    auto* Page = Find<TVarTestPage>(Form, "Page");
    auto* Head = Find<TKivLevel>(Form, "HeadLevel");
    auto* PageLevel = Find<TKivLevel>(Form, "PageLevel");
    auto* Detail = Find<TKivLevel>(Form, "DetailLevel");
    auto* Customer = Find<TKivDBVar>(Form, "Customer");
    auto* Amount = Find<TKivDBVar>(Form, "Amount");
    auto* Total = Find<TKivTotalvar>(Form, "AmountTotal");
    auto* Number = Find<TKivPageVar>(Form, "PageNumber");
    auto* Today = Find<TKivDateTimeVar>(Form, "Today");
    auto* Caption = Find<TKivExprVar>(Form, "Caption");
    ASSERT_TRUE(Page && Head && PageLevel && Detail && Customer && Amount && Total && Number && Today && Caption);

    EXPECT_EQ(Page->Levels(), (std::vector<TKivLevel*>{Head, PageLevel, Detail}));
    EXPECT_EQ(Page->VarList().size(), 6u);
    EXPECT_EQ(Page->TotalVars(), (std::vector<TKivTotalvar*>{Total}));
    EXPECT_TRUE(Head->IsHeader() && PageLevel->IsHeader() && !Detail->IsHeader());
    // The text spells it VIDAUTODATAVAR, so reading an enum name does not depend on its case.
    EXPECT_EQ(Customer->Id(), vidAutoDataVar);
    EXPECT_EQ(Number->Id(), vidPageVar);
    EXPECT_TRUE(Number->AutoVar());
    // AmountTotal stands before Amount in the text, so this reference points forward and can be
    // resolved just after Amount was read.
    EXPECT_EQ(Total->Variable(), Amount);
    EXPECT_TRUE(Total->IgnoreNulls());
    EXPECT_EQ(Customer->DataSource()->DataSet(), Find<TSqliteQuery>(Form, "Orders"));
    // Levels given in the file, and the defaults of each kind for the others.
    EXPECT_EQ(Amount->UpdateLevel(), Detail);
    EXPECT_EQ(Customer->UpdateLevel(), Detail);
    EXPECT_EQ(Total->UpdateLevel(), Detail);
    EXPECT_EQ(Caption->UpdateLevel(), Detail);
    EXPECT_EQ(Number->UpdateLevel(), PageLevel);
    EXPECT_EQ(Today->UpdateLevel(), Head);

    // A run over the query, which the page opens.
    auto* Orders = Find<TSqliteQuery>(Form, "Orders");
    ASSERT_FALSE(Orders->Active());
    Page->NumberLevels();
    Page->InitializeVars(TKivVarContainer::vpPlain, true);
    Page->InitializeVars(TKivVarContainer::vpData, true);
    ASSERT_TRUE(Orders->Active());
    EXPECT_EQ(Amount->DataType(), dtypeCurrency);
    EXPECT_TRUE(Total->IsCurrency());
    // Counts the one page of this run, which is why Number reads 1 at the end.
    Page->UpdateDataLevel(PageLevel);
    QStringList Rows;
    for (Orders->First(); !Orders->Eof(); Orders->Next()) {
        Page->UpdateDataLevel(Detail);
        Rows << Caption->AsString() + ": " + (Amount->IsNull() ? QStringLiteral("null") : Amount->AsString());
        Page->BringTotalsToLevel(Detail);
    }
    EXPECT_EQ(Rows.join(", "), QStringLiteral("Order of Ann: 10.25, Order of Bob: null, Order of Cy: 0.5"));
    EXPECT_EQ(Total->GetLevelNow(Head, ttSum).AsString(), QStringLiteral("0")); // a header level
    EXPECT_EQ(Total->GetLevelNow(PageLevel, ttSum).AsString(), QStringLiteral("0"));
    // The last row alone: 0.5, not the 10.75 that the rows add up to, as the loop brought the
    // totals to this level after each row.
    EXPECT_EQ(Total->GetLevelNow(Detail, ttSum).AsString(), QStringLiteral("0.5"));
    EXPECT_EQ(Number->AsInteger(), 1);
    Page->StopVars();

    // Writing and reading again gives the same file.
    const QString First = Saved(Form);
    EXPECT_TRUE(First.contains("ID = vidAutoDataVar"));
    EXPECT_TRUE(First.contains("AutoVar = True"));
    EXPECT_TRUE(First.contains("IsHeader = True"));
    TForm Again;
    Handlers(Again);
    Load(First, Again, "again.kfm");
    EXPECT_EQ(Saved(Again), First);
}

TEST_F(VarFormFile, AnUnknownKindFailsTheLoadNamingIt)
{
    TForm Form;
    const QString Text = QStringLiteral("object Report: TForm\n"
                                        "  object Page: TVarTestPage\n"
                                        "    object V: TKivPageVar\n"
                                        "      ID = vidNothing\n"
                                        "    end\n"
                                        "  end\n"
                                        "end\n");
    const QString Result = Outcome([&] { Load(Text, Form); });
    EXPECT_TRUE(Result.contains("report.kfm:4:")) << Result.toStdString();
    EXPECT_TRUE(Result.endsWith(": Cannot find vidNothing in TKivVarId")) << Result.toStdString();
}

} // namespace
