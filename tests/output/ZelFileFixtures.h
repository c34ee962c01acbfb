#pragma once

// Page files for the tests of the page-file format: recorded samples, files of the
// older versions built byte by byte, and small helpers to save, load and patch them.

#include "kiv/output/ZelFile.h"

#include <QByteArray>
#include <QString>

#include <memory>

namespace kiv::testing {

/// Bytes from hex digits; spaces are ignored.
QByteArray Hex(const char* Digits);

TZelLogFont SampleFont(const QString& FaceName);
TZelLogPen SamplePen();

QByteArray SaveBytes(TZelZelFile& File);
void LoadBytes(TZelZelFile& File, const QByteArray& Bytes);
void PatchWord(QByteArray& Bytes, int At, quint16 Value);
void PatchLongInt(QByteArray& Bytes, int At, qint32 Value);

/// A document of two pages whose layout the corrupt-file tests patch: fresh printer
/// settings, no user data, one pen; page 1 holds at record-stream offsets 24 a pen
/// selection, 28 a text "Hi", 42 a one-point polyline, 56 a rich text "{}", 85 a
/// shaded rectangle and 97 its page end; page 2 starts at 99.
std::unique_ptr<TZelZelFile> RecordedSample();
/// The record stream's offset in a saved file (its HeaderLen).
int SampleHeaderLen(const QByteArray& Saved);

/// Records three pages with different settings that hold every record kind, user
/// data, a description and several fonts, pens and brushes, at 300 x 200 pixels per inch.
void RecordEveryKind(TZelZelFile& File);

/// A file of an older version (4.x, 3.x, below 3.0, 1.0) with the description
/// "Réport", a font "Courier New" of 12 points, a pen of width 3, and two pages whose
/// orientation is their number, each with the text "Café <page>" and a justified
/// text "Zoë" (with a full rectangle above version 1.0). The document's paper is 9
/// (A4); its copies are collated only below version 3.0.
QByteArray OldVersionFile(float Version);

struct OldPageContent {
    QString Text;
    QString Justified;
};
/// The two texts of a page of OldVersionFile, read through the page file's readers.
OldPageContent ReadOldPage(TZelZelFile& File, int Page);

} // namespace kiv::testing
