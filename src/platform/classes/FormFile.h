#pragma once

#include "kiv/platform/classes/Filer.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <memory>

namespace kiv {

class TComponent;

/// Reads the form file `FileName` into `Root` (see TReader::ReadRootComponent) and
/// returns the warnings collected under Options.UnknownPropertiesAsWarnings. Raises
/// EFOpenError when the file cannot be read, EReadError "file:line:column: ..." for
/// what is wrong inside it.
QStringList ReadComponentFile(const QString& FileName, TComponent& Root, const TReadOptions& Options = {});
/// The same for form text in memory; `FileName` only names it in messages. The bytes
/// are UTF-8 or UTF-16 with a byte-order mark, UTF-8 when valid, else Windows-1252.
QStringList ReadComponentBytes(const QByteArray& Bytes, const QString& FileName, TComponent& Root,
                               const TReadOptions& Options = {});
/// Creates the root of the form file from the class registry, without owner.
std::unique_ptr<TComponent> CreateComponentFromBytes(const QByteArray& Bytes, const QString& FileName,
                                                     const TReadOptions& Options = {});

/// The form text of `Root` and the components it owns.
QString WriteComponentText(TComponent& Root);
/// Writes the form text of `Root` to `FileName` (UTF-8) through a temporary file in the
/// same folder, renamed on success. Raises EFCreateError or EWriteError.
void WriteComponentFile(const QString& FileName, TComponent& Root);

} // namespace kiv
