#include "kiv/engine/KivRep.h"
#include "kiv/engine/ZelDS.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/MemDataSet.h"
#include "kiv/platform/forms/Form.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <gtest/gtest.h>

using namespace kiv;

namespace {

/// An in-memory dataset that counts its openings and can be made to fail them.
class TCountingDataSet : public TMemDataSet {
public:
    using TMemDataSet::TMemDataSet;
    int Opens = 0;
    bool Fail = false;

protected:
    bool InternalOpen() override
    {
        // Counted before the throw, so failed attempts show up in Opens too.
        ++Opens;
        if (Fail)
            throw EDatabaseError(QStringLiteral("cannot open"));
        return TMemDataSet::InternalOpen();
    }
};

class DataSources : public ::testing::Test {
protected:
    void SetUp() override
    {
        Data->AddField("id", ftInteger);
        Data->AppendRecord({1});
        Source->SetDataSet(Data);
    }

    TForm Form;
    TCountingDataSet* Data = new TCountingDataSet(&Form);
    TDataSource* Source = new TDataSource(&Form);
    TZelDataSourceManager Manager;
};

TEST_F(DataSources, OpensAClosedDatasetOnceAndClosesOnlyWhatItOpened)
{
    EXPECT_FALSE(Manager.ActivateDataSource(nullptr));
    EXPECT_TRUE(Manager.ActivateDataSource(Source));
    EXPECT_TRUE(Manager.ActivateDataSource(Source));
    EXPECT_EQ(Data->Opens, 1);
    ASSERT_EQ(Manager.DSList().size(), 1u);
    // This mark tells CloseDataSources that the dataset was closed before and may be closed again.
    EXPECT_TRUE(Manager.DSList()[0]->CloseDataSource());
    Manager.CloseDataSources();
    EXPECT_FALSE(Data->Active());
    EXPECT_TRUE(Manager.DSList().empty());

    // Open before the engine asked: it stays open.
    Data->Open();
    EXPECT_TRUE(Manager.ActivateDataSource(Source));
    Manager.CloseDataSources();
    EXPECT_TRUE(Data->Active());
}

TEST_F(DataSources, ADatasetThatFailsToOpenIsTriedOnceInARun)
{
    Data->Fail = true;
    // The error goes to the run, which fails; asked again, the manager says no.
    EXPECT_THROW(Manager.ActivateDataSource(Source), Exception);
    EXPECT_FALSE(Manager.ActivateDataSource(Source));
    EXPECT_EQ(Data->Opens, 1);
    EXPECT_TRUE(Manager.DSList()[0]->UnableToActivate());
    Manager.CloseDataSources();
    // The next run tries again.
    Data->Fail = false;
    EXPECT_TRUE(Manager.ActivateDataSource(Source));
    EXPECT_EQ(Data->Opens, 2);
}

TEST_F(DataSources, ADataSourceWithoutDatasetIsNotUsable)
{
    EXPECT_FALSE(Manager.ActivateDataSource(new TDataSource(&Form)));
}

TEST_F(DataSources, PageOpensThroughItsManagerAndForgetsADeletedSource)
{
    auto* Page = new TKivGrouppage(&Form);
    EXPECT_TRUE(Page->ActivateDataSource(Source));
    EXPECT_EQ(Page->DataSourceManager().DSList().size(), 1u);
    delete Source;
    EXPECT_TRUE(Page->DataSourceManager().DSList().empty());
    Page->DataSourceManager().CloseDataSources();
    // The entry went with its source, so the manager no longer closes the dataset it had opened.
    EXPECT_TRUE(Data->Active());

    // A source of another owner (a data module) that goes first is forgotten too.
    {
        // Leaving this block destroys Module and with it Other, while Page lives on.
        TForm Module;
        auto* Other = new TDataSource(&Module);
        Other->SetDataSet(Data);
        EXPECT_TRUE(Page->ActivateDataSource(Other));
    }
    EXPECT_TRUE(Page->DataSourceManager().DSList().empty());
}

} // namespace
