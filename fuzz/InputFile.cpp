/*
 * Turns a fuzz input into a file on disk, overwriting the previous input of the same name.
 */
#include "InputFile.h"

#include <QFile>
#include <QTemporaryDir>

#include <cstdlib>

QString WriteInputFile(const QString& Name, QByteArrayView Bytes)
{
    static QTemporaryDir Dir;
    const QString Path = Dir.filePath(Name);
    QFile File(Path);
    // A short write also counts as failure.
    if (!Dir.isValid() || !File.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        File.write(Bytes.data(), Bytes.size()) != Bytes.size())
        std::abort();
    return Path;
}
