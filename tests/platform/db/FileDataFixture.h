#pragma once

#include "kiv/platform/db/DataSet.h"
#include "kiv/platform/db/Field.h"

#include <QDir>
#include <QFile>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace kiv::test {

/// Datasets over files that one test writes, and what the tests read from them.
class TFileDataFixture : public ::testing::Test {
protected:
    /// A dataset of class T over a new file holding Bytes.
    template <class T>
    T& Over(const QByteArray& Bytes, const char* Suffix)
    {
        const QString path = FDir.filePath(QStringLiteral("data%1.%2").arg(++FFiles).arg(QLatin1String(Suffix)));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(Bytes);
        file.close();
        auto* data = new T(&FOwner);
        data->SetFileName(path);
        return *data;
    }

    /// The values of Column over all records, opening the dataset when it is closed
    /// ("null" for null, '|' between).
    static QString Column(TDataSet& Data, const char* Column)
    {
        QStringList values;
        if (!Data.Active())
            Data.Open();
        for (Data.First(); !Data.Eof(); Data.Next()) {
            TField* field = Data.FieldByName(QString::fromLatin1(Column));
            values << (field->IsNull() ? QStringLiteral("null") : field->AsString());
        }
        return values.join(QLatin1Char('|'));
    }

    /// Reads every record; fails the test when that raises.
    static void ReadAll(TDataSet& Data)
    {
        EXPECT_NO_THROW({
            Data.Open();
            while (!Data.Eof())
                Data.Next();
        });
    }

    /// Writes Bytes as seed Name of fuzz target Target when KIV_FUZZ_CORPUS names the
    /// corpus folder (fuzz/run.sh sets it).
    static void WriteSeed(const char* Target, const QString& Name, const QByteArray& Bytes)
    {
        const QString Corpus = qEnvironmentVariable("KIV_FUZZ_CORPUS");
        if (Corpus.isEmpty())
            return;
        const QString Folder = Corpus + QLatin1Char('/') + QLatin1String(Target);
        ASSERT_TRUE(QDir().mkpath(Folder));
        QFile File(Folder + QLatin1Char('/') + Name);
        ASSERT_TRUE(File.open(QIODevice::WriteOnly));
        ASSERT_EQ(File.write(Bytes), Bytes.size());
    }

    QTemporaryDir FDir;
    TComponent FOwner;
    int FFiles = 0;
};

} // namespace kiv::test
