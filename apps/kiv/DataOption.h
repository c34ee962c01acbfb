#pragma once

#include <QStringList>

namespace kiv {
class TForm;
}

namespace kiv::cli {

/// Carries out --data NAME=FILE.csv and NAME=FILE.json[#/json/pointer]: the dataset
/// component NAME of Form, whatever its class, is replaced by a CSV or JSON dataset
/// over FILE under the same name, and the data sources that showed it show the new one. A NAME that names no dataset, and a file
/// kiv cannot read as data, are usage errors naming them. Call before anything opens
/// the datasets.
void ReplaceDataSets(TForm& Form, const QStringList& Arguments);

} // namespace kiv::cli
