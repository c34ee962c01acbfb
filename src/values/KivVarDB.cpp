#include "kiv/values/KivVar.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/db/DataSource.h"
#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

KIV_PROPERTIES(TKivDBVar, P)
{
    P.String("DataField", &TKivDBVar::DataField, &TKivDBVar::SetDataField);
    P.Component("DataSource", &TKivDBVar::DataSource, &TKivDBVar::SetDataSource);
    P.Component("UpdateLevel", &TKivDBVar::UpdateLevel, &TKivDBVar::SetUpdateLevel);
}

TKivDBVar::TKivDBVar(TComponent* AOwner) : TKivVar(AOwner, vidDBVar, dtypeUnknown)
{
    SetActive(false);
    FDataLink.OnActiveChange = [this](TFieldDataLink*) { ActiveChange(); };
}

TKivDBVar::~TKivDBVar() = default;

void TKivDBVar::SetDataField(const QString& Value)
{
    FDataField = Value;
    FDataLink.SetFieldName(Value);
}

void TKivDBVar::SetDataSource(TDataSource* Value)
{
    if (Value == DataSource())
        return;
    FDataLink.SetDataSource(Value);
    if (Value)
        FreeNotification(Value);
}

TFieldType TKivDBVar::FieldDataType() const
{
    if (const TField* Bound = Field())
        return Bound->DataType();
    TDataSet* const DataSet = FDataLink.DataSet();
    if (FDataField.isEmpty() || !DataSet)
        return ftUnknown;
    try {
        const TFieldDefs& Defs = DataSet->FieldDefs();
        const int Index = Defs.IndexOf(FDataField);
        return Index < 0 ? ftUnknown : Defs.Items(Index).DataType();
    } catch (const Exception&) {
        return ftUnknown;
    }
}

TKivDataTypes TKivDBVar::DataType() const
{
    const TField* Bound = Field();
    return Bound ? GetZelDataType(Bound->DataType()) : dtypeUnknown;
}

void TKivDBVar::Initialize()
{
    // Opening the dataset here tells the data link, whose callback would start a
    // second initialisation inside this one.
    FInInitialize = true;
    SetActive(false);
    FFieldNo = -1;
    FRead.Forget();
    try {
        if (TDataSet* const DataSet = FDataLink.DataSet())
            BindField(*DataSet);
    } catch (...) {
        FInInitialize = false;
        throw;
    }
    FInInitialize = false;
    TKivVar::Initialize();
}

void TKivDBVar::BindField(TDataSet& DataSet)
{
    // While the report runs, a dataset that does not open raises (the run fails), and
    // so does a field the dataset lacks: a misspelt name would otherwise print the
    // unknown-type text in every row of a report that looks finished.
    TKivVarContainer* const Container = Page();
    SetActive(Running() && Container ? Container->ActivateDataSource(DataSource()) : DataSet.Active());
    if (!Active())
        return;
    if (const TField* Found = DataSet.FindField(FDataField))
        FFieldNo = Found->Index();
    else if (Running() && !FDataField.isEmpty())
        throw EDatabaseError(QStringLiteral("The variable %1 reads the field %2, which the dataset %3 does not have")
                                 .arg(Name(), FDataField, DataSet.Name().isEmpty() ? DataSet.ClassName() : DataSet.Name()));
}

void TKivDBVar::ActiveChange()
{
    FRead.Forget();
    if (FInInitialize || FDataLink.Active() == Active())
        return;
    if (FDataLink.Active()) {
        Initialize();
        return;
    }
    SetActive(false);
    FFieldNo = -1;
    Reset();
}

void TKivDBVar::UpdateData()
{
    RunUpdate([this] {
        const TField* Bound = Field();
        if (!Bound) {
            Cell().Reset();
            return;
        }
        if (!FRead.Holds(*Bound, Cell().DataType()))
            ReadField(*Bound);
        StoreRead();
    });
}

QString TKivDBVar::DisplayText() const
{
    if (FKeepDisplayText)
        return FDisplayText;
    const TField* Bound = Field();
    if (!Bound)
        return {};
    try {
        return Bound->DisplayText();
    } catch (const Exception&) {
        return {};
    }
}

bool TKivDBVar::TFieldRead::Holds(const TField& Source, TKivDataTypes Type) const
{
    return Field == &Source && RowVersion == Source.DataSet()->RowVersion() && CellType == Type;
}

void TKivDBVar::ReadField(const TField& Source)
{
    const TKivDataTypes Type = Cell().DataType();
    FRead.Field = &Source;
    FRead.RowVersion = Source.DataSet()->RowVersion();
    FRead.CellType = Type;
    try {
        if (FKeepDisplayText)
            FDisplayText = Source.DisplayText();
        if (Source.IsNull()) {
            FRead.Outcome = TFieldRead::roNull;
            return;
        }
        FRead.Outcome = TFieldRead::roValue;
        switch (Type) {
        case dtypeString:
            // The display text of a text field is its text (only the memo kinds show
            // their class instead): one conversion serves both.
            FRead.Value = IsBlobFieldType(Source.DataType()) || !FKeepDisplayText ? Source.AsString()
                                                                                 : FDisplayText;
            break;
        case dtypeInteger:
            FRead.Value = std::int32_t(Source.AsInteger());
            break;
        case dtypeBoolean:
            FRead.Value = Source.AsBoolean();
            break;
        case dtypeFloat:
            FRead.Value = Source.AsFloat();
            break;
        case dtypeCurrency:
            FRead.Value = Source.AsCurrency();
            break;
        case dtypeDateTime:
            FRead.Value = double(Source.AsDateTime());
            break;
        case dtypeBlob:
        case dtypeMemo:
        case dtypeGraphic:
            // The bytes as the field stores them: memo text stays whole (no line
            // wrapping, no code-page loss); the memo cell decodes it when read.
            FRead.Bytes.Clear();
            FRead.Bytes.WriteBytes(Source.AsBytes());
            FRead.Value = static_cast<TStream*>(&FRead.Bytes);
            break;
        case dtypeUnknown:
            FRead.Outcome = TFieldRead::roNoValue;
            break;
        }
    } catch (const Exception&) {
        FRead.Outcome = TFieldRead::roFailed;
    }
}

void TKivDBVar::StoreRead()
{
    TKivData& Value = Cell();
    try {
        switch (FRead.Outcome) {
        case TFieldRead::roNull:
            Value.Reset();
            Value.SetIsNull(true);
            return;
        case TFieldRead::roNoValue:
            Value.Reset();
            return;
        case TFieldRead::roValue:
            Value.SetIsNull(false);
            // A stream replaces the bytes whole.
            if (std::holds_alternative<TStream*>(FRead.Value))
                Value.Reset();
            // Through SetValue on every store, as every read did: a currency cell adds
            // the value to its running figures.
            Value.SetValue(FRead.Value);
            return;
        case TFieldRead::roFailed:
            break;
        }
    } catch (const Exception&) {
        // A value the cell refuses is absent as well.
    }
    // A value that cannot be read is absent: it neither prints nor counts as 0.
    FDisplayText.clear();
    Value.Reset();
    Value.SetIsNull(true);
}

} // namespace kiv
