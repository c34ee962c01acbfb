#pragma once

#include "kiv/platform/classes/Component.h"
#include "kiv/platform/db/DataLink.h"
#include "kiv/platform/rtl/DateTime.h"

#include <QString>
#include <QVariant>
#include <memory>
#include <optional>
#include <vector>

namespace kiv {

class TField;
class TDataSource;

/// Type of a dataset field. The ordinals are those the host class library gives its
/// field types, so that stored values and tables indexed by them keep their meaning.
enum TFieldType : quint8 {
    ftUnknown, ftString, ftSmallint, ftInteger, ftWord, ftBoolean, ftFloat, ftCurrency,
    ftBCD, ftDate, ftTime, ftDateTime, ftBytes, ftVarBytes, ftAutoInc, ftBlob, ftMemo,
    ftGraphic, ftFmtMemo, ftParadoxOle, ftDBaseOle, ftTypedBinary, ftCursor, ftFixedChar,
    ftWideString, ftLargeint, ftADT, ftArray, ftReference, ftDataSet, ftOraBlob, ftOraClob,
    ftVariant, ftInterface, ftIDispatch, ftGuid, ftTimeStamp, ftFMTBcd, ftFixedWideChar,
    ftWideMemo, ftOraTimeStamp, ftOraInterval, ftLongWord, ftShortint, ftByte, ftExtended,
    ftConnection, ftParams, ftStream, ftTimeStampOffset, ftObject, ftSingle
};

/// The identifier of a field type as written in code and form files ("ftInteger").
QString FieldTypeName(TFieldType Type);
/// Looks a field type up by its identifier, ignoring case; false when there is none.
bool FindFieldType(const QString& Name, TFieldType& Type);
/// True for the types whose values are byte or text streams (TBlobField).
bool IsBlobFieldType(TFieldType Type);
/// True for the blob types whose bytes are text.
bool IsMemoFieldType(TFieldType Type);

/// Storage class of a field value in the current record: how the dataset holds it,
/// which can differ from the field's declared type (SQLite keeps any value anywhere).
enum TFieldStorage : quint8 { fsNull, fsInteger, fsFloat, fsText, fsBlob, fsDateTime };

/// The storage class a value given by the application is kept or bound as: Booleans
/// and integers fsInteger, floating point fsFloat, QByteArray fsBlob, QDate, QTime and
/// QDateTime fsDateTime, a null QVariant fsNull, everything else as its text.
TFieldStorage VariantStorage(const QVariant& Value);

/// Name, type and size of one column of a dataset.
class TFieldDef {
public:
    TFieldDef(QString Name, TFieldType DataType, int Size = 0)
        : FName(std::move(Name)), FDataType(DataType), FSize(Size) {}

    const QString& Name() const { return FName; }
    TFieldType DataType() const { return FDataType; }
    /// Declared length of a string field, scale of a BCD field, 0 otherwise.
    int Size() const { return FSize; }

private:
    QString FName;
    TFieldType FDataType;
    int FSize;
};

/// The column definitions of a dataset, in column order.
class TFieldDefs {
public:
    int Count() const { return int(FItems.size()); }
    /// The definition at Index; raises EListError when Index is out of range.
    const TFieldDef& Items(int Index) const;
    /// Position of the definition named Name (case-insensitive), -1 when there is none.
    int IndexOf(const QString& Name) const;
    /// The definition named Name; raises EDatabaseError when there is none.
    const TFieldDef& Find(const QString& Name) const;

    void Add(const QString& Name, TFieldType DataType, int Size = 0);
    void Clear() { FItems.clear(); }

private:
    std::vector<TFieldDef> FItems;
};

/// A dataset: a cursor over records with typed fields, in the form the report engine
/// walks it (Open, First, Next until Eof). Data sources attached to it are told when it
/// opens, closes, moves and when the current record changes.
///
/// At the end of the data (after Next moved past the last record) the fields still show
/// the last record, as the host library's datasets do: footers printed after the data
/// read the values of the final record.
class TDataSet : public TComponent {
    KIV_PERSISTENT(TDataSet, TComponent)
public:
    explicit TDataSet(TComponent* AOwner = nullptr);
    ~TDataSet() override;

    /// Opens the dataset and moves to its first record. Raises on failure, leaving
    /// the dataset closed.
    void Open();
    /// Closes the dataset and frees its fields; does nothing when it is closed.
    void Close();
    bool Active() const;
    void SetActive(bool Value);

    /// Moves to the first record (for a forward-only cursor: runs it again).
    void First();
    /// Moves to the next record; at the end Eof becomes True and the record stays.
    void Next();
    /// True when no record follows the current one (also for an empty or closed set).
    bool Eof() const { return FEof; }
    /// True on the first record, and for an empty or closed dataset.
    bool Bof() const { return FBof; }
    /// True when the open dataset has no records.
    bool IsEmpty() const { return FActive && !FHasRecord; }

    /// The number of records. Some datasets must run their query again to know it:
    /// ask IsRecordCountCheap first when that matters. A closed dataset answers 0.
    int RecordCount();
    /// True when RecordCount is answered without reading the records.
    virtual bool IsRecordCountCheap() const = 0;

    int FieldCount() const { return int(FFields.size()); }
    /// The field at Index of the open dataset; raises EListError out of range.
    TField* Fields(int Index) const
    {
        if (Index < 0 || Index >= FieldCount())
            FieldIndexError(Index);
        return FFields[size_t(Index)].get();
    }
    /// The field named FieldName (case-insensitive), nullptr when there is none.
    TField* FindField(const QString& FieldName) const;
    /// As FindField, but raises EDatabaseError naming the dataset and field.
    TField* FieldByName(const QString& FieldName) const;
    /// The column definitions; read from the data source when the dataset is closed.
    const TFieldDefs& FieldDefs();

    /// Called by an editable dataset after it changed a value of the current record.
    void RecordChangedBy(TField* Field);
    /// Which values the current record holds: changes whenever they change (a move, a
    /// new run, an edit, closing), so that a reader may keep what it converted from
    /// them while the version stays. No two rows of the process's datasets share one.
    quint64 RowVersion() const { return FRowVersion; }

protected:
    void Loaded() override;
    /// A name for messages: the component's name, or its class when it has none.
    QString DisplayName() const;

    // What a concrete dataset implements. InternalOpen fills FieldDefs (through
    // SetFieldDefs) and positions on the first record; InternalFirst repositions.
    // Both answer whether there is a current record. InternalNext answers False at the
    // end and then keeps the last record readable.
    virtual bool InternalOpen() = 0;
    virtual void InternalClose() = 0;
    virtual bool InternalFirst() = 0;
    virtual bool InternalNext() = 0;
    virtual int InternalRecordCount() = 0;
    /// Fills the field definitions of a closed dataset.
    virtual void InternalInitFieldDefs() = 0;

    TFieldDefs& FieldDefsRef() { return FFieldDefs; }
    /// Tells the attached data sources that the records changed under the cursor (a
    /// query ran again) and the cursor is on its first record.
    void DataSetChangedAt(bool HasRecord);

    /// A concrete dataset calls this whenever the values of its current record change
    /// (a move, a new run of its query, an edit, closing), before anyone reads them:
    /// the fields drop the values they converted from the record before.
    void RowChanged() { FRowVersion = NewRowVersion(); }

    friend class TField;
    friend class TBlobField;
    // The value of column FieldNo in the current record, by storage class.
    virtual TFieldStorage FieldStorage(int FieldNo) const = 0;
    virtual qint64 FieldInteger(int FieldNo) const = 0;
    /// fsFloat: the number; fsDateTime: the TDateTime.
    virtual double FieldFloat(int FieldNo) const = 0;
    /// fsText (and fsBlob, as UTF-8).
    virtual QString FieldText(int FieldNo) const = 0;
    /// fsBlob and fsText: the bytes as stored (text as UTF-8).
    virtual QByteArray FieldBytes(int FieldNo) const = 0;
    /// fsText: the moment the text gives as ISO 8601 (IsoTextToDateTime), nullopt when
    /// it gives none. A dataset that holds UTF-8 reads it without making a QString.
    virtual std::optional<TDateTime> FieldTextDateTime(int FieldNo) const;
    /// fsText and fsBlob: whether FieldText would give `Text`, for a dataset that can
    /// tell without making a QString (a grouped report reads the same text record after
    /// record). False when it cannot tell.
    virtual bool FieldTextIs(int FieldNo, const QString& Text) const;

private:
    friend class TDataSource;
    void NotifySources(TDataEvent Event, TField* Field = nullptr);
    void CheckActive() const;
    [[noreturn]] void FieldIndexError(int Index) const;
    void CreateFields();
    /// A row version no dataset has had yet: a reader that keeps a value by its field
    /// and version cannot take another dataset's row for it.
    static quint64 NewRowVersion();

    TFieldDefs FFieldDefs;
    std::vector<std::unique_ptr<TField>> FFields;
    std::vector<TDataSource*> FDataSources;
    bool FActive = false;
    bool FStreamedActive = false;
    bool FEof = true;
    bool FBof = true;
    bool FHasRecord = false;
    /// Which values the current record holds; a field's converted value is valid while
    /// it was made at the same version.
    quint64 FRowVersion = NewRowVersion();
};

} // namespace kiv
