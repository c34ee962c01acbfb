#pragma once

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSet.h"

#include <QByteArrayView>
#include <memory>
#include <string>
#include <vector>

namespace kiv {

/// What the datasets over text files (CSV, JSON) share: the file's path, relative to
/// the form file's folder, the current record held as converted values over one byte
/// buffer, and the types read from the values of the first records.
class TFileDataSet : public TDataSet {
    KIV_PERSISTENT(TFileDataSet, TDataSet)
public:
    /// How many records decide the type of a column not declared.
    static constexpr int InferRecords = 100;

    explicit TFileDataSet(TComponent* AOwner = nullptr);
    ~TFileDataSet() override;

    /// The file; a relative path is taken from the folder of the form file the
    /// dataset was read from, or from the working directory. Changing a setting
    /// closes the dataset.
    const QString& FileName() const { return FFileName; }
    void SetFileName(const QString& Value);
    /// The folder a relative FileName is resolved against; empty means the working
    /// directory. Set by the form reader to the folder of the file being read.
    const QString& BaseDirectory() const { return FBaseDirectory; }
    void SetBaseDirectory(const QString& Value) { FBaseDirectory = Value; }
    /// The absolute path of the file.
    QString FullFileName() const;

    /// Counting reads the file once more.
    bool IsRecordCountCheap() const override { return false; }

    /// One pass over the file: the open file and the reader over it.
    class TPass {
    public:
        virtual ~TPass() = default;
        /// Goes back before the first record.
        virtual void Rewind() = 0;
        /// Moves past the next record without keeping it; false at the end.
        virtual bool Skip() = 0;
    };

protected:
    /// Opens the file for a pass and reads its fields into Defs; the pass is then
    /// before the first record. Raises naming the file and the problem.
    virtual std::unique_ptr<TPass> OpenPass(TFieldDefs& Defs) const = 0;
    /// Called when the dataset opened, its field definitions read.
    virtual void FieldsRead() {}
    /// Reads the next record of Pass into the current row (StartRow, StoreValue);
    /// false at the end.
    virtual bool ReadRow(TPass& Pass) = 0;

    bool InternalOpen() final;
    void InternalClose() final;
    bool InternalFirst() final;
    bool InternalNext() final;
    int InternalRecordCount() final;
    void InternalInitFieldDefs() final;

    /// Sets a field and closes the dataset when the value changes.
    void Change(QString& Field, const QString& Value);

    /// What the values of a column not declared have shown so far.
    class TInference {
    public:
        /// Utf8 is a non-null value as text.
        void Add(QByteArrayView Utf8);
        TFieldType Type() const;

    private:
        bool FSeen = false;
        bool FInt32 = true, FInt64 = true, FFloat = true, FBoolean = true, FDate = true, FMoment = true;
    };

    /// Starts a record of Count null values.
    void StartRow(int Count);
    /// Drops the current record (on closing).
    void ClearRow();
    /// The text bytes (UTF-8) of the value being stored are appended here.
    std::string& RowBytes() { return FRowBytes; }
    /// Makes the bytes appended to RowBytes since Start the value of FieldNo, converted
    /// to Type; false when Type cannot hold them.
    bool StoreValue(int FieldNo, TFieldType Type, size_t Start);

    TFieldStorage FieldStorage(int FieldNo) const override;
    qint64 FieldInteger(int FieldNo) const override;
    double FieldFloat(int FieldNo) const override;
    QString FieldText(int FieldNo) const override;
    QByteArray FieldBytes(int FieldNo) const override;
    std::optional<TDateTime> FieldTextDateTime(int FieldNo) const override;

private:
    struct TCell {
        TFieldStorage Storage = fsNull;
        qint64 Integer = 0;
        double Float = 0.0;
        size_t Offset = 0;
        size_t Length = 0;
    };
    QByteArrayView CellBytes(int FieldNo) const;

    QString FFileName;
    QString FBaseDirectory;
    std::unique_ptr<TPass> FPass;
    bool FAtFirstRecord = false;
    int FRecordCount = -1;
    std::vector<TCell> FRow;
    std::string FRowBytes;
};

} // namespace kiv
