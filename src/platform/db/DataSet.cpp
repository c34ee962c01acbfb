/*
 * Keeps the state every dataset shares, while subclasses supply the records through the Internal
 * methods. Opening lets InternalOpen fill the field definitions, builds one field object for each,
 * sets the cursor flags and then tells the attached sources. First and Next follow the same order:
 * move, update the flags, notify. That way a link that reads the dataset from its hook finds it in
 * its new state. Lookup and naming of field types live here too.
 */
#include "kiv/platform/db/DataSet.h"

#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <QVarLengthArray>
#include <array>
#include <atomic>

namespace kiv {

namespace {

// Indexed by the ordinal of TFieldType, so the order must match the enum exactly. A name left out
// would still compile: the later names would shift and the last entry would be a null pointer.
constexpr std::array<const char*, ftSingle + 1> FieldTypeNames = {
    "ftUnknown", "ftString", "ftSmallint", "ftInteger", "ftWord", "ftBoolean", "ftFloat",
    "ftCurrency", "ftBCD", "ftDate", "ftTime", "ftDateTime", "ftBytes", "ftVarBytes",
    "ftAutoInc", "ftBlob", "ftMemo", "ftGraphic", "ftFmtMemo", "ftParadoxOle",
    "ftDBaseOle", "ftTypedBinary", "ftCursor", "ftFixedChar", "ftWideString",
    "ftLargeint", "ftADT", "ftArray", "ftReference", "ftDataSet", "ftOraBlob", "ftOraClob",
    "ftVariant", "ftInterface", "ftIDispatch", "ftGuid", "ftTimeStamp", "ftFMTBcd",
    "ftFixedWideChar", "ftWideMemo", "ftOraTimeStamp", "ftOraInterval", "ftLongWord",
    "ftShortint", "ftByte", "ftExtended", "ftConnection", "ftParams", "ftStream",
    "ftTimeStampOffset", "ftObject", "ftSingle"};

} // namespace

QString FieldTypeName(TFieldType Type)
{
    // The range check covers ordinals cast from stored numbers: 51 is ftSingle, the last name, and
    // 52 already gives ftUnknown.
    return Type < FieldTypeNames.size() ? QString::fromLatin1(FieldTypeNames[Type])
                                        : QStringLiteral("ftUnknown");
}

// Type is left untouched when no name matches.
bool FindFieldType(const QString& Name, TFieldType& Type)
{
    for (size_t i = 0; i < FieldTypeNames.size(); ++i)
        if (Name.compare(QLatin1String(FieldTypeNames[i]), Qt::CaseInsensitive) == 0) {
            Type = TFieldType(i);
            return true;
        }
    return false;
}

bool IsBlobFieldType(TFieldType Type)
{
    // The range relies on the enum keeping the seven types from ftBlob to ftTypedBinary next to
    // each other.
    return (Type >= ftBlob && Type <= ftTypedBinary) || Type == ftOraBlob
        || Type == ftOraClob || Type == ftWideMemo;
}

bool IsMemoFieldType(TFieldType Type)
{
    return Type == ftMemo || Type == ftFmtMemo || Type == ftWideMemo || Type == ftOraClob;
}

TFieldStorage VariantStorage(const QVariant& Value)
{
    // Tested before the type, because a null QVariant can still carry one, such as an empty
    // integer.
    if (Value.isNull())
        return fsNull;
    switch (Value.typeId()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::Short:
        return fsInteger;
    case QMetaType::Double:
    case QMetaType::Float:
        return fsFloat;
    case QMetaType::QByteArray:
        return fsBlob;
    case QMetaType::QDate:
    case QMetaType::QTime:
    case QMetaType::QDateTime:
        return fsDateTime;
    default:
        return fsText;
    }
}

const TFieldDef& TFieldDefs::Items(int Index) const
{
    if (Index < 0 || Index >= Count())
        throw EListError(QStringLiteral("Field definition index out of bounds (%1 of %2)")
                             .arg(Index)
                             .arg(Count()));
    return FItems[size_t(Index)];
}

int TFieldDefs::IndexOf(const QString& Name) const
{
    for (size_t i = 0; i < FItems.size(); ++i)
        if (FItems[i].Name().compare(Name, Qt::CaseInsensitive) == 0)
            return int(i);
    return -1;
}

const TFieldDef& TFieldDefs::Find(const QString& Name) const
{
    const int index = IndexOf(Name);
    if (index < 0)
        throw EDatabaseError(QStringLiteral("Field '%1' not found").arg(Name));
    return FItems[size_t(index)];
}

void TFieldDefs::Add(const QString& Name, TFieldType DataType, int Size)
{
    if (Name.isEmpty())
        throw EDatabaseError(QStringLiteral("A field needs a name"));
    // Names are unique ignoring case, so "id" is refused after "ID". This makes the first match in
    // IndexOf and FindField the only one.
    if (IndexOf(Name) >= 0)
        throw EDatabaseError(QStringLiteral("Duplicate field name '%1'").arg(Name));
    FItems.emplace_back(Name, DataType, Size);
}

KIV_PROPERTIES(TDataSet, P)
{
    // Setting Active from a form file goes through SetActive, which holds the value back until
    // Loaded.
    P.Boolean("Active", &TDataSet::Active, &TDataSet::SetActive, false);
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

// The loop ends only if SetDataSet(nullptr) takes the source out of FDataSources.
TDataSet::~TDataSet()
{
    // Concrete datasets close themselves in their destructors (InternalClose is
    // theirs); what is left is to tell the sources that this dataset is gone.
    while (!FDataSources.empty())
        FDataSources.back()->SetDataSet(nullptr);
}

void TDataSet::Open()
{
    SetActive(true);
}

void TDataSet::Close()
{
    // Only an open dataset: a close on the way (a new SQL text, a reference resolved
    // while a form file is read) must not cancel an Active = True read from the file.
    if (FActive)
        SetActive(false);
}

bool TDataSet::Active() const
{
    return FActive;
}

void TDataSet::SetActive(bool Value)
{
    if (ComponentState().Contains(csLoading)) {
        // Opening now could use properties that are not read yet, so the wish is only remembered.
        FStreamedActive = Value;
        return;
    }
    if (Value == FActive)
        return;
    if (Value) {
        // A FieldDefs call on the closed dataset may have left definitions behind, and Add would
        // refuse the same names again.
        FFieldDefs.Clear();
        bool hasRecord = false;
        try {
            hasRecord = InternalOpen();
            // Needs the definitions InternalOpen has just filled. It stays inside the try block so
            // that a failure here also undoes the open.
            CreateFields();
        } catch (...) {
            FFields.clear();
            FFieldDefs.Clear();
            // This also runs when InternalOpen itself failed, so an implementation must cope with
            // being closed half open. FActive is still False and no source has been told anything.
            InternalClose();
            throw;
        }
        FActive = true;
        FHasRecord = hasRecord;
        FBof = true;
        FEof = !hasRecord;
    } else {
        InternalClose();
        FActive = false;
        FFields.clear();
        FHasRecord = false;
        FBof = FEof = true;
    }
    // Comes last, so that links looking up their fields from this event find the new ones, or find
    // the dataset closed.
    NotifySources(deUpdateState);
}

void TDataSet::Loaded()
{
    // Must run first: while csLoading is set, SetActive would only store the value again.
    TComponent::Loaded();
    if (FStreamedActive) {
        // Cleared before opening, so a failed open leaves no request behind.
        FStreamedActive = false;
        SetActive(true);
    }
}

void TDataSet::First()
{
    CheckActive();
    DataSetChangedAt(InternalFirst());
}

void TDataSet::Next()
{
    CheckActive();
    if (FEof)
        return;
    if (!InternalNext()) {
        // The flags tell "on the last record" from "past it": with three records two calls move
        // and the third only sets Eof. No event is sent, since the record has not changed. Bof
        // stays as it was, so a set of one record ends with both flags True.
        FEof = true;
        return;
    }
    FBof = false;
    NotifySources(deDataSetScroll);
}

void TDataSet::CheckActive() const
{
    if (!FActive)
        throw EDatabaseError(QStringLiteral("%1: Cannot perform this operation on a closed dataset")
                                 .arg(DisplayName()));
}

void TDataSet::DataSetChangedAt(bool HasRecord)
{
    FHasRecord = HasRecord;
    FBof = true;
    // An empty result sets both Bof and Eof, so a loop until Eof does not run at all.
    FEof = !HasRecord;
    NotifySources(deDataSetChange);
}

int TDataSet::RecordCount()
{
    return FActive ? InternalRecordCount() : 0;
}

void TDataSet::FieldIndexError(int Index) const
{
    throw EListError(QStringLiteral("%1: Field index out of range (%2 of %3)")
                         .arg(DisplayName(), QString::number(Index), QString::number(FieldCount())));
}

TField* TDataSet::FindField(const QString& FieldName) const
{
    for (const auto& field : FFields)
        if (field->FieldName().compare(FieldName, Qt::CaseInsensitive) == 0)
            return field.get();
    return nullptr;
}

TField* TDataSet::FieldByName(const QString& FieldName) const
{
    if (TField* field = FindField(FieldName))
        return field;
    throw EDatabaseError(QStringLiteral("%1: Field '%2' not found").arg(DisplayName(), FieldName));
}

const TFieldDefs& TDataSet::FieldDefs()
{
    // An open dataset keeps the definitions it was opened with; a closed one asks its subclass on
    // each call.
    if (!FActive)
        InternalInitFieldDefs();
    return FFieldDefs;
}

void TDataSet::RecordChangedBy(TField* Field)
{
    // This gives the row no new version. The dataset calls RowChanged beforehand, or links would
    // be shown values the fields converted before the edit.
    NotifySources(deRecordChange, Field);
}

QString TDataSet::DisplayName() const
{
    return Name().isEmpty() ? ClassName() : Name();
}

std::optional<TDateTime> TDataSet::FieldTextDateTime(int FieldNo) const
{
    // Works for any dataset at the cost of building a QString for each call.
    return IsoTextToDateTime(FieldText(FieldNo));
}

bool TDataSet::FieldTextIs(int /*FieldNo*/, const QString& /*Text*/) const
{
    return false;
}

void TDataSet::NotifySources(TDataEvent Event, TField* Field)
{
    // A source's links may attach or detach sources: walk a copy, skipping sources
    // gone. The copy lies on the stack; this runs for every move of the cursor.
    QVarLengthArray<TDataSource*, 8> sources;
    // Room for eight sources is inline; a longer list makes the array allocate on the heap.
    sources.append(FDataSources.data(), qsizetype(FDataSources.size()));
    for (TDataSource* source : sources)
        if (std::find(FDataSources.begin(), FDataSources.end(), source) != FDataSources.end())
            source->DataEvent(Event, Field);
}

quint64 TDataSet::NewRowVersion()
{
    // Runs of a batch may share the process.
    static std::atomic<quint64> Last{1};
    // Relaxed order is enough, because only the uniqueness of the number matters and no other data
    // is published with it. The first version given out is 2.
    return Last.fetch_add(1, std::memory_order_relaxed) + 1;
}

void TDataSet::CreateFields()
{
    FFields.clear();
    for (int i = 0; i < FFieldDefs.Count(); ++i) {
        // The position is handed to the field, so field and definition share one index, and
        // Fields(2) belongs to the third definition.
        const TFieldDef& def = FFieldDefs.Items(i);
        if (IsBlobFieldType(def.DataType()))
            FFields.push_back(std::make_unique<TBlobField>(this, i, def));
        else
            FFields.push_back(std::make_unique<TField>(this, i, def));
    }
}

} // namespace kiv
