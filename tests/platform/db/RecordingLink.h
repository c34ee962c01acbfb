#pragma once

#include "kiv/platform/db/DataLink.h"
#include "kiv/platform/db/Field.h"

#include <QStringList>

namespace kiv {

/// A data link that writes down what it hears: "open", "close", "changed",
/// "scrolled N", "record FIELD" ("record all" for every field).
class TRecordingLink : public TDataLink {
public:
    QStringList Events;

protected:
    void ActiveChanged() override { Events << (Active() ? "open" : "close"); }
    void DataSetChanged() override { Events << "changed"; }
    void DataSetScrolled(int Distance) override { Events << QStringLiteral("scrolled %1").arg(Distance); }
    void RecordChanged(TField* Field) override
    {
        Events << "record " + (Field ? Field->FieldName() : QStringLiteral("all"));
    }
};

} // namespace kiv
