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

TField* TKivDBVar::Field() const
{
    return FFieldNo < 0 ? nullptr : FDataLink.Field();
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
        if (const TField* Bound = Field())
            ReadField(*Bound);
        else
            Cell().Reset();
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

void TKivDBVar::ReadField(const TField& Source)
{
    TKivData& Value = Cell();
    try {
        if (FKeepDisplayText)
            FDisplayText = Source.DisplayText();
        if (Source.IsNull()) {
            Value.Reset();
            Value.SetIsNull(true);
            return;
        }
        Value.SetIsNull(false);
        switch (Value.DataType()) {
        case dtypeString:
            // The display text of a text field is its text (only the memo kinds show
            // their class instead): one conversion serves both.
            Value.SetValue(IsBlobFieldType(Source.DataType()) || !FKeepDisplayText ? Source.AsString()
                                                                                  : FDisplayText);
            break;
        case dtypeInteger:
            Value.SetValue(std::int32_t(Source.AsInteger()));
            break;
        case dtypeBoolean:
            Value.SetValue(Source.AsBoolean());
            break;
        case dtypeFloat:
            Value.SetValue(Source.AsFloat());
            break;
        case dtypeCurrency:
            Value.SetValue(Source.AsCurrency());
            break;
        case dtypeDateTime:
            Value.SetValue(double(Source.AsDateTime()));
            break;
        case dtypeBlob:
        case dtypeMemo:
        case dtypeGraphic: {
            // The bytes as the field stores them: memo text stays whole (no line
            // wrapping, no code-page loss); the memo cell decodes it when read.
            TMemoryStream Bytes;
            Bytes.WriteBytes(Source.AsBytes());
            Value.Reset();
            Value.SetValue(&Bytes);
            break;
        }
        case dtypeUnknown:
            Value.Reset();
            break;
        }
    } catch (const Exception&) {
        // A value that cannot be read is absent: it neither prints nor counts as 0.
        FDisplayText.clear();
        Value.Reset();
        Value.SetIsNull(true);
    }
}

} // namespace kiv
