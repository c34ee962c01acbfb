/*
 * Swaps datasets of a form for ones that read a CSV or JSON file. Each argument is split and
 * checked, the old dataset is looked up and deleted, and a new one takes over its name and its
 * data sources. Arguments are carried out in turn, so those before a faulty one have already taken
 * effect when the error is raised.
 */
#include "DataOption.h"
#include "CommandLine.h"

#include "kiv/platform/db/CsvDataSet.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/JsonDataSet.h"
#include "kiv/platform/forms/Form.h"

#include <QFileInfo>
#include <vector>

namespace kiv::cli {

namespace {

QStringList DataSetNames(const TForm& Form)
{
    QStringList Names;
    for (int I = 0; I < Form.ComponentCount(); ++I)
        if (dynamic_cast<TDataSet*>(Form.Components(I)))
            Names << Form.Components(I)->Name();
    return Names;
}

} // namespace

void ReplaceDataSets(TForm& Form, const QStringList& Arguments)
{
    for (const QString& Argument : Arguments) {
        const qsizetype Equals = Argument.indexOf(QLatin1Char('='));
        // Refuses text without '=', with an empty name ("=a.csv", Equals 0) or with an empty file
        // ("Sales=", Equals 5 of size 6). The first '=' splits, so the file name may contain more
        // of them.
        if (Equals <= 0 || Equals == Argument.size() - 1)
            throw TUsageError{QStringLiteral("--data '%1': write NAME=FILE.csv or NAME=FILE.json[#/pointer]").arg(Argument)};
        const QString Name = Argument.left(Equals);
        const QString File = Argument.mid(Equals + 1);
        auto* Old = dynamic_cast<TDataSet*>(Form.FindComponent(Name));
        if (!Old) {
            const QStringList Names = DataSetNames(Form);
            throw TUsageError{Names.isEmpty() ? QStringLiteral("--data '%1': the form has no dataset").arg(Argument)
                                              : QStringLiteral("--data: the form has no dataset '%1'; it has %2")
                                                    .arg(Name, Names.join(QStringLiteral(", ")))};
        }
        // FILE.json#/pointer names the array inside the file.
        QString Path = File;
        QString Pointer;
        // "a.json#/rows" gives Path "a.json" and Pointer "/rows". Without ".json" before the last
        // '#', as in "a#1.csv", the whole text is the path.
        const qsizetype Hash = File.lastIndexOf(QLatin1Char('#'));
        if (Hash > 0 && File.left(Hash).endsWith(QLatin1String(".json"), Qt::CaseInsensitive)) {
            Path = File.left(Hash);
            Pointer = File.mid(Hash + 1);
        }
        const QString Suffix = QFileInfo(Path).suffix().toLower();
        if (Suffix != QLatin1String("csv") && Suffix != QLatin1String("json"))
            throw TUsageError{QStringLiteral("--data '%1': kiv reads data from .csv and .json files").arg(Argument)};

        // Collected while Old exists, because the sources can be recognised only by their link to
        // it.
        std::vector<TDataSource*> Showing;
        for (int I = 0; I < Form.ComponentCount(); ++I)
            if (auto* Source = dynamic_cast<TDataSource*>(Form.Components(I)); Source && Source->DataSet() == Old)
                Showing.push_back(Source);
        const QString OldName = Old->Name();
        // Deleted before the new dataset is named, so that two components never bear the name
        // together. Any pointer to Old kept elsewhere dangles from here on.
        delete Old; // the sources forget it
        TFileDataSet* Data = nullptr;
        if (Suffix == QLatin1String("json")) {
            auto* Json = new TJsonDataSet(&Form);
            Json->SetPointer(Pointer);
            Data = Json;
        } else {
            Data = new TCsvDataSet(&Form);
        }
        Data->SetName(OldName);
        // A file named on the command line is found from the working directory.
        Data->SetFileName(QFileInfo(Path).absoluteFilePath());
        for (TDataSource* Source : Showing)
            Source->SetDataSet(Data);
    }
}

} // namespace kiv::cli
