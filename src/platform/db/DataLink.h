#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace kiv {

class TDataSet;
class TDataSource;
class TField;

/// What a dataset tells its data sources and their links.
enum TDataEvent : quint8 {
    deUpdateState,   ///< the dataset opened or closed
    deDataSetChange, ///< back to the first record, or the records were read again
    deDataSetScroll, ///< moved to the next record
    deRecordChange   ///< a value of the current record changed
};

/// The receiving end of a data source: a subclass overrides the hooks it needs. The
/// link is not a component; whoever holds it clears its DataSource when the source
/// component goes away (the source also detaches its links when it is destroyed).
class TDataLink {
public:
    TDataLink() = default;
    virtual ~TDataLink();
    TDataLink(const TDataLink&) = delete;
    TDataLink& operator=(const TDataLink&) = delete;

    TDataSource* DataSource() const { return FDataSource; }
    void SetDataSource(TDataSource* Value);
    /// The source's dataset, nullptr without a source.
    TDataSet* DataSet() const;
    /// True while the source is enabled and its dataset is open.
    bool Active() const { return FActive; }

protected:
    /// The dataset opened or closed (or the link's source changed so that it did).
    virtual void ActiveChanged() {}
    /// The cursor went back to the first record or the records were read again.
    virtual void DataSetChanged() { RecordChanged(nullptr); }
    /// The cursor moved Distance records on.
    virtual void DataSetScrolled(int Distance);
    /// A value of the current record changed: Field, or every field when nullptr.
    virtual void RecordChanged(TField* Field);

private:
    friend class TDataSource;
    void UpdateState();
    void DataEvent(TDataEvent Event, TField* Field);

    TDataSource* FDataSource = nullptr;
    bool FActive = false;
};

/// A link to one field of a data source's dataset, found by name whenever the dataset
/// opens; Field is nullptr while it is closed or has no field of that name.
class TFieldDataLink final : public TDataLink {
public:
    using TLinkEvent = std::function<void(TFieldDataLink* Sender)>;

    const QString& FieldName() const { return FFieldName; }
    void SetFieldName(const QString& Value);
    TField* Field() const { return FField; }

    /// Called after the dataset opened or closed (Field is already up to date).
    TLinkEvent OnActiveChange;
    /// Called when the cursor moved or the current record changed.
    TLinkEvent OnDataChange;

protected:
    void ActiveChanged() override;
    // Every move reaches every link: these go to RecordChanged directly rather than
    // through the base's chain of virtual calls.
    void DataSetChanged() override { RecordChanged(nullptr); }
    void DataSetScrolled(int) override { RecordChanged(nullptr); }
    void RecordChanged(TField* Field) override;

private:
    void UpdateField();

    QString FFieldName;
    TField* FField = nullptr;
};

} // namespace kiv
