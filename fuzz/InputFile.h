#pragma once

#include <QByteArrayView>
#include <QString>

/// Writes Bytes to the file Name in a temporary folder of the process, made on first
/// use, and answers its path: for the targets whose readers take a file name. A file
/// that cannot be written aborts the run, since every input would then go untested.
QString WriteInputFile(const QString& Name, QByteArrayView Bytes);
