#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>

#include <gtest/gtest.h>

namespace kiv::test {

/// Writes Bytes as the file FileName of the seed corpus of the fuzz target Target,
/// when the environment variable KIV_FUZZ_CORPUS names the corpus folder (fuzz/run.sh
/// sets it; the seeds go to its subfolder Target). Does nothing otherwise.
inline void WriteFuzzSeed(const QString& Target, const QString& FileName, const QByteArray& Bytes)
{
    const QString Corpus = qEnvironmentVariable("KIV_FUZZ_CORPUS");
    if (Corpus.isEmpty())
        return;
    const QString Folder = Corpus + QLatin1Char('/') + Target;
    ASSERT_TRUE(QDir().mkpath(Folder)) << Folder.toStdString();
    QFile File(Folder + QLatin1Char('/') + FileName);
    ASSERT_TRUE(File.open(QIODevice::WriteOnly)) << File.fileName().toStdString();
    ASSERT_EQ(File.write(Bytes), Bytes.size()) << File.fileName().toStdString();
}

} // namespace kiv::test
