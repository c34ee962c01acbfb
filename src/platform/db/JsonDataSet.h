#pragma once

#include "kiv/platform/db/FileDataSet.h"

#include <QHash>

namespace kiv {

class TJsonReader;

/// A read-only dataset over the records of a JSON file: an array of objects, the
/// document itself or the array the JSON pointer Pointer ("/data/items") names. The
/// file is streamed: however large it is, the dataset holds one record.
///
/// A member of an element is a field; the members of nested objects are fields named
/// with dots ("address.city"). The fields are those the first InferRecords elements
/// hold, in the order they first appear, typed by their values there: numbers
/// ftInteger (integers that fit 32 bits), ftLargeint or ftFloat, true and false
/// ftBoolean, strings ftDate or ftDateTime when all are ISO 8601 dates or moments,
/// else (and when all are null) ftString. A member missing from an element is null; a
/// member no early element has is not read. An array inside an element is refused.
class TJsonDataSet : public TFileDataSet {
    KIV_PERSISTENT(TJsonDataSet, TFileDataSet)
public:
    explicit TJsonDataSet(TComponent* AOwner = nullptr);
    ~TJsonDataSet() override;

    /// The JSON pointer (RFC 6901) to the array; empty: the document is the array.
    const QString& Pointer() const { return FPointer; }
    void SetPointer(const QString& Value);

protected:
    /// Finds the array and reads the fields from its first elements.
    std::unique_ptr<TPass> OpenPass(TFieldDefs& Defs) const override;
    void FieldsRead() override;
    bool ReadRow(TPass& Pass) override;

private:
    QString FPointer;
    /// Field numbers by lower-case name.
    QHash<QString, int> FFieldNos;
};

} // namespace kiv
