#pragma once

#include "kiv/platform/db/DataSet.h"

#include <QByteArray>
#include <QStringList>
#include <QVariant>
#include <variant>
#include <vector>

namespace kiv {

/// A dataset whose columns and records are held in memory, filled by the application
/// (AddField, AppendRecord) or by a form file.
///
/// In a form file the table is two string lists. Columns holds one "Name:Type" or
/// "Name:Type:Size" line per column, Type being a field type identifier (ftInteger,
/// ftString ...). Rows holds one line per record with the values in column order,
/// separated by commas: a value is written as it is, or in double quotes ("" for a
/// quote) when it holds a comma, a quote or surrounding blanks; an empty unquoted value
/// is null, "" is the empty text; numbers use '.' decimals, dates and times ISO 8601
/// ("2024-03-01", "2024-03-01T13:45:00"), Booleans True and False, binary blobs
/// x'hex digits'.
class TMemDataSet : public TDataSet {
    KIV_PERSISTENT(TMemDataSet, TDataSet)
public:
    explicit TMemDataSet(TComponent* AOwner = nullptr);
    ~TMemDataSet() override;

    /// Adds a column; the dataset must be closed. Raises for a duplicate name.
    void AddField(const QString& Name, TFieldType Type, int Size = 0);
    /// Removes every column and record; the dataset must be closed.
    void ClearFields();
    /// Appends a record (the dataset must be closed): one value per column in order,
    /// missing values are null. Raises EDatabaseError for extra values and
    /// EConvertError for a value the column's type cannot hold.
    void AppendRecord(const QVariantList& Values);
    /// Removes every record; the dataset must be closed.
    void ClearRecords();
    /// Changes a value of the current record and tells the data links.
    void SetFieldValue(const QString& FieldName, const QVariant& Value);

    /// The column definitions in their form-file form.
    QStringList Columns() const;
    void SetColumns(const QStringList& Value);
    /// The records in their form-file form.
    QStringList Rows() const;
    void SetRows(const QStringList& Value);

    bool IsRecordCountCheap() const override { return true; }

protected:
    void Loaded() override;

    bool InternalOpen() override;
    void InternalClose() override {}
    bool InternalFirst() override;
    bool InternalNext() override;
    int InternalRecordCount() override { return int(FRecords.size()); }
    void InternalInitFieldDefs() override;

    TFieldStorage FieldStorage(int FieldNo) const override;
    qint64 FieldInteger(int FieldNo) const override;
    double FieldFloat(int FieldNo) const override;
    QString FieldText(int FieldNo) const override;
    QByteArray FieldBytes(int FieldNo) const override;

private:
    struct TDateTimeValue {
        double Value;
    };
    /// A stored value; the alternatives are in the order of TFieldStorage.
    using TValue = std::variant<std::monostate, qint64, double, QString, QByteArray, TDateTimeValue>;
    using TRecord = std::vector<TValue>;

    void CheckClosed(const char* Operation) const;
    const TValue& Current(int FieldNo) const;
    TValue FromVariant(const QVariant& Value, const TFieldDef& Def) const;
    TValue FromText(const QString& Text, bool Quoted, const TFieldDef& Def) const;
    TRecord ParseRow(const QString& Line, int Row) const;
    QString ToText(const TValue& Value, const TFieldDef& Def) const;

    TFieldDefs FColumns;
    std::vector<TRecord> FRecords;
    int FRecNo = -1;
    QStringList FStreamedRows; // rows read before Loaded, when the columns may follow
};

} // namespace kiv
