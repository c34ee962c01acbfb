#pragma once

#include "kiv/platform/classes/Control.h"
#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/db/DataLink.h"
#include "kiv/platform/db/DataSet.h"
#include "kiv/values/KivData.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace kiv {

class TDataSource;
class TField;
class EKivExprError;
class TKivExpression;
class TKivVarExprContext;
class TKivLevel;
class TKivTotalvar;
class TKivVar;

/// Lazy-update state of a variable.
enum TKivUpdateMode : std::uint8_t { umNeedUpdate, umUpdating, umNoUpdate };

/// The kind of a variable, as stored in form files ("ID").
KIV_ENUM(TKivVarId, std::uint8_t,
    vidAbstract,
    vidDBVar,
    vidExprVar,
    vidTotalVar,
    vidAutoDataVar, // a database variable a design tool made for a data-source guide
    vidDateTimeVar,
    vidPageVar,
    vidPageCountVar,
    vidTitleVar,
    vidRecordVar,
    vidParamVar,
    vidFormulaVar);

/// The handler of an expression variable: sets the variable's value through its
/// As... setters.
using TGetDataEvent = std::function<void(TKivVar* oVar)>;

/// The value type of a dataset field type: ftString ... give dtypeString, ftInteger ...
/// dtypeInteger; 64-bit and unsigned 32-bit integers dtypeFloat; types without a value
/// form dtypeUnknown.
TKivDataTypes GetZelDataType(TFieldType FieldType);

/// The main bands whose update levels variables take when they name none.
enum TKivLevelBand : std::uint8_t { lbReportHeader, lbPageHeader, lbDetail };

/// What a report page is to its variables and update levels: it keeps the typed lists
/// of them (kept in step by their SetParent), answers the page's own things a variable
/// needs (default levels, opening data sources), and drives the update levels through
/// the operations at the bottom. A page is a TWinControl that also derives from this
/// class; variables and levels refuse any other parent.
///
/// A list never holds a member twice and loses it when it is unparented or destroyed.
class TKivVarContainer {
public:
    TKivVarContainer() = default;
    TKivVarContainer(const TKivVarContainer&) = delete;
    TKivVarContainer& operator=(const TKivVarContainer&) = delete;
    virtual ~TKivVarContainer();

    /// Every variable of the page, in insertion order.
    const std::vector<TKivVar*>& VarList() const { return FVarList; }
    /// The total variables among them.
    const std::vector<TKivTotalvar*>& TotalVars() const { return FTotalVars; }
    /// The update levels of the page; NumberLevels gives each its index here.
    const std::vector<TKivLevel*>& Levels() const { return FLevels; }

    void InsertVar(TKivVar* Var);
    void RemoveVar(TKivVar* Var);
    void InsertLevel(TKivLevel* Level);
    void RemoveLevel(TKivLevel* Level);

    // What the page answers.

    /// The update level of one of the page's main bands; nullptr when it has none.
    virtual TKivLevel* BandLevel(TKivLevelBand Band) const = 0;
    /// Opens the dataset of `DataSource` for a run when it is not open (once per run;
    /// the page closes what it opened at the end) and answers whether it is usable.
    virtual bool ActivateDataSource(TDataSource* DataSource) = 0;
    /// A variable's name changed (design-time page manager); the default ignores it.
    virtual void UpdatePageManager() {}
    /// A variable's level, type or totalled variable changed; the default ignores it.
    virtual void VarChanged() {}
    /// The number of pages of the run's previous pass; 0 in its first pass.
    virtual int PageCount() const { return 0; }
    /// The title of the report.
    virtual QString ReportTitle() const { return {}; }
    /// The page number counted from the first page of the group whose page numbers
    /// restart, and that group's page count from the previous pass (0 when unknown);
    /// without such a group the page number and 0.
    virtual int GroupPageNumber() const { return 0; }
    virtual int GroupPageCount() const { return 0; }
    /// The number of the page being printed; 0 off a run.
    virtual int PageNumber() const { return 0; }
    /// The dataset the page runs over, whose fields expressions can name; may be
    /// nullptr.
    virtual TDataSet* DataSet() const { return nullptr; }

    // The level protocol the page drives during a run.

    /// Gives each level its index in Levels.
    void NumberLevels();
    /// Sets the variables running (when `SetRunning`) and initialises them. The first
    /// phase takes every variable that is neither a database nor a total variable; the
    /// second, after the page's data has started, the database variables, the formula
    /// variables and then the totals, so that each sees the types of what it reads.
    enum TVarPhase : std::uint8_t { vpPlain, vpData };
    void InitializeVars(TVarPhase Phase, bool SetRunning);
    /// Sets every variable not running, which initialises it again (plain variables,
    /// then database variables, then totals).
    void StopVars();
    /// Every variable of `Level` saves its value (UpdateLast).
    virtual void UpdateVars(TKivLevel* Level);
    /// Every variable of `Level` gets `Mode`.
    void VarMarkUpdate(TKivLevel* Level, TKivUpdateMode Mode);
    /// Advances `Level`: save, mark as needing an update, update.
    void UpdateDataLevel(TKivLevel* Level);
    /// As UpdateDataLevel, but the variables take their reset (null) value.
    void ResetDataLevel(TKivLevel* Level);
    /// The variables of `Level` go back to their saved values.
    void ReverseUpdateDataLevel(TKivLevel* Level);
    /// Every total marks `Level` for a reset at its next update.
    void ResetTotalLevel(TKivLevel* Level);
    /// After the bands of `Level` printed: ResetTotalLevel, then every total saves the
    /// level (UpdateAtlevel).
    void BringTotalsToLevel(TKivLevel* Level);
    /// Every variable runs UpdateData.
    void UpdateData();

private:
    /// Calls `Action` for every variable whose update level is `Level` (none for nullptr).
    template <class F>
    void ForEachAt(const TKivLevel* Level, F&& Action);

    std::vector<TKivVar*> FVarList;
    std::vector<TKivTotalvar*> FTotalVars;
    std::vector<TKivLevel*> FLevels;
};

/// The container `Parent` is, or nullptr.
TKivVarContainer* KivVarContainer(TWinControl* Parent);

/// An update level: the rate (report, page, group, detail) at which the variables that
/// name it move to the next value. Never shown; a child of a page.
class TKivLevel : public TControl {
    KIV_PERSISTENT(TKivLevel, TControl)
public:
    explicit TKivLevel(TComponent* AOwner = nullptr);
    ~TKivLevel() override;

    /// The index of the level among its page's levels (set by the page before a run),
    /// and the index of its entries in total variables.
    std::int32_t Level() const { return FLevel; }
    void SetLevel(std::int32_t Value) { FLevel = Value; }
    /// The level belongs to a header band: totals do not accumulate at it.
    bool IsHeader() const { return FIsHeader; }
    void SetIsHeader(bool Value) { FIsHeader = Value; }
    /// The page the level is on, or nullptr.
    TKivVarContainer* Page() const { return KivVarContainer(Parent()); }

    /// Only a page (a TKivVarContainer) or nullptr; any other parent is refused with
    /// EAbort and nothing changes.
    void SetParent(TWinControl* AParent) override;
    void DefineProperties(TFiler& Filer) override;

private:
    std::int32_t FLevel = 0;
    bool FIsHeader = false;
};

/// A report variable: one typed value (a value cell) that labels print, groups test
/// and totals accumulate, recomputed lazily at the rate of its update level. The page
/// marks the variables of a level umNeedUpdate when the level advances; the first read
/// (or the page's UpdateData) then computes the value, so one variable's handler can
/// read another and always sees its current value.
///
/// A variable always has its two cells: before Initialize they are cells of the type
/// the kind starts with (an unknown-type cell for database and expression variables).
class TKivVar : public TControl {
    KIV_PERSISTENT(TKivVar, TControl)
public:
    ~TKivVar() override;

    bool Initialized() const { return FInitialized; }
    /// A report run is in progress. Setting it False initialises the variable again.
    bool Running() const { return FRunning; }
    void SetRunning(bool Value);

    /// The current value, computed first when an update is pending.
    virtual TKivData& DataNow();
    /// The value before the most recent update.
    virtual TKivData& DataLast();
    /// The value readers use: DataNow.
    TKivData& Data() { return DataNow(); }

    QString AsString() { return Data().AsString(); }
    std::int32_t AsInteger() { return Data().AsInteger(); }
    double AsFloat() { return Data().AsFloat(); }
    Currency AsCurrency() { return Data().AsCurrency(); }
    TDateTime AsDateTime() { return Data().AsDateTime(); }
    bool AsBoolean() { return Data().AsBoolean(); }
    TStream& AsStream() { return Data().AsStream(); }
    const QStringList& AsStrings() { return Data().AsStrings(); }
    void SetAsString(const QString& Value) { DataNow().SetAsString(Value); }
    void SetAsInteger(std::int32_t Value) { DataNow().SetAsInteger(Value); }
    void SetAsFloat(double Value) { DataNow().SetAsFloat(Value); }
    void SetAsCurrency(Currency Value) { DataNow().SetAsCurrency(Value); }
    void SetAsDateTime(TDateTime Value) { DataNow().SetAsDateTime(Value); }
    void SetAsBoolean(bool Value) { DataNow().SetAsBoolean(Value); }
    void SetAsStream(TStream& Value) { DataNow().SetAsStream(Value); }
    void SetAsStrings(const QStringList& Value) { DataNow().SetAsStrings(Value); }
    bool IsNull() { return DataNow().IsNull(); }
    void SetIsNull(bool Value) { DataNow().SetIsNull(Value); }

    /// The type of the value: the declared one, or what the kind derives it from.
    virtual TKivDataTypes DataType() const { return FDataType; }
    void SetDataType(TKivDataTypes Value);
    TKivUpdateMode UpdateMode() const { return FUpdateMode; }
    /// The page marks a level's variables umNeedUpdate before it updates them.
    void SetUpdateMode(TKivUpdateMode Value) { FUpdateMode = Value; }
    /// The variable can deliver a value.
    virtual bool Active() const { return FActive; }
    void SetActive(bool Value) { FActive = Value; }
    /// The page made the variable by itself (page number, date and time).
    bool AutoVar() const { return FAutovar; }
    void SetAutoVar(bool Value) { FAutovar = Value; }
    TKivVarId Id() const { return FId; }
    void SetId(TKivVarId Value) { FId = Value; }
    /// The variable prints the run's page count, which only a second pass knows: a run
    /// over a page holding such a variable makes two passes.
    virtual bool NeedsPageCount() const { return false; }
    /// The level at which the page updates the variable; may be nullptr.
    TKivLevel* UpdateLevel() const { return FUpdateLevel; }
    void SetUpdateLevel(TKivLevel* Value);
    /// The page the variable is on, or nullptr.
    TKivVarContainer* Page() const { return KivVarContainer(Parent()); }

    /// Recomputes the value when an update is pending (umNeedUpdate). The base keeps
    /// the value that was set from outside.
    virtual void UpdateData();
    /// DataLast becomes a copy of the current value (a pending update runs first).
    virtual void UpdateLast();
    /// The current value goes back to DataLast.
    virtual void ReverseUpdate();
    /// Makes new cells of the type DataType names. Initialized is True unless that
    /// type is dtypeUnknown. At design time, outside a run, the next read computes a
    /// value for display.
    virtual void Initialize();
    /// The current value becomes its zero value (not null).
    virtual void Reset();
    /// When an update is pending, the value becomes null instead.
    virtual void ResetData();

    /// Only a page (a TKivVarContainer) or nullptr; any other parent is refused with
    /// EAbort and nothing changes.
    void SetParent(TWinControl* AParent) override;
    void SetName(const QString& NewName) override;
    /// "AutoVar" (always) and "ID" (the kind's identifier).
    void DefineProperties(TFiler& Filer) override;

protected:
    TKivVar(TComponent* AOwner, TKivVarId Id, TKivDataTypes DataType);

    void Loaded() override;
    /// The band whose level a variable of this kind takes when it names none.
    virtual TKivLevelBand DefaultLevelBand() const { return lbDetail; }
    bool Designing() const { return ComponentState().Contains(csDesigning); }
    /// The current cell without a pending update, for the kinds' own updates.
    TKivData& Cell() { return *FDataNow; }
    /// Initialize, then both cells hold `Value`: for the kinds whose value is fixed
    /// when the run starts.
    void InitializeWith(const TKivValue& Value);
    /// Runs `Compute` in umUpdating when an update is pending; the mode is umNoUpdate
    /// afterwards, or umNeedUpdate again when `Compute` raised (the error propagates).
    /// Answers whether it ran.
    template <class F>
    bool RunUpdate(F&& Compute)
    {
        if (FUpdateMode != umNeedUpdate)
            return false;
        FUpdateMode = umUpdating;
        try {
            Compute();
        } catch (...) {
            FUpdateMode = umNeedUpdate;
            throw;
        }
        FUpdateMode = umNoUpdate;
        return true;
    }
    void SetInitialized(bool Value) { FInitialized = Value; }
    /// The page's design-time list learns of a change.
    void Changed();

private:
    void ReadId(TReader& Reader);

    std::unique_ptr<TKivData> FDataLast;
    std::unique_ptr<TKivData> FDataNow;
    bool FAutovar = false;
    TKivDataTypes FDataType;
    TKivUpdateMode FUpdateMode = umNoUpdate;
    TKivLevel* FUpdateLevel = nullptr;
    TKivVarId FId;
    bool FActive = true;
    bool FInitialized = false;
    bool FRunning = false;
};

/// A variable holding a field of a dataset, through a data source and a field name.
/// Its type follows the field's type; a field that does not exist gives an unknown
/// value ("Unknown type, check to see if field exists.").
class TKivDBVar : public TKivVar {
    KIV_PERSISTENT(TKivDBVar, TKivVar)
public:
    explicit TKivDBVar(TComponent* AOwner = nullptr);
    ~TKivDBVar() override;

    const QString& DataField() const { return FDataField; }
    void SetDataField(const QString& Value);
    TDataSource* DataSource() const { return FDataLink.DataSource(); }
    void SetDataSource(TDataSource* Value);

    /// The bound field, or nullptr.
    TField* Field() const { return FFieldNo < 0 ? nullptr : FDataLink.Field(); }
    /// The bound field's type; without one, the type of the field definition named
    /// DataField; ftUnknown when there is none.
    TFieldType FieldDataType() const;
    /// The field's display text at the last update. Updates keep it once something
    /// that prints it asked for that (KeepDisplayText); before, it is read from the
    /// field when asked, which differs only when the dataset has moved since the
    /// variable's last update. Reason: formatting every field twice per record is a
    /// large part of a report's run, and few labels print the display text.
    QString DisplayText() const;
    /// From now on every update keeps the field's display text.
    void KeepDisplayText()
    {
        FKeepDisplayText = true;
        FRead.Forget(); // read without the display text
    }

    TKivDataTypes DataType() const override;
    /// Reads the field: its value, null for a null field or a field that cannot be
    /// read, the reset value without a bound field.
    void UpdateData() override;
    /// Opens the data source (while running, through the page) and binds the field,
    /// then makes the cells of the field's type. While running, a dataset that does
    /// not open and a DataField the open dataset lacks raise (EDatabaseError naming
    /// the variable, the field and the dataset); otherwise the variable stays inactive
    /// or without a field.
    void Initialize() override;

private:
    /// What the field gave at one version of its dataset's record, in the form of the
    /// current cell's type. The page reads a record's variables more than once (it
    /// peeks at the next record to see whether a group breaks, goes back, and reads it
    /// again to print it); the values are the same while the record is, so they are
    /// converted once.
    struct TFieldRead {
        /// roNoValue: the unknown type, whose cell is reset; roFailed: the field could
        /// not be read.
        enum TOutcome : std::uint8_t { roNull, roValue, roNoValue, roFailed };
        const TField* Field = nullptr;
        quint64 RowVersion = 0;
        TKivDataTypes CellType = dtypeUnknown;
        TOutcome Outcome = roNoValue;
        TKivValue Value;
        TMemoryStream Bytes; // the blob kinds: Value points to it

        bool Holds(const TField& Source, TKivDataTypes Type) const;
        void Forget() { Field = nullptr; }
    };

    void BindField(TDataSet& DataSet);
    void ActiveChange();
    /// Reads the field into FRead.
    void ReadField(const TField& Field);
    /// Gives the current cell what FRead holds, as reading the field into it would.
    void StoreRead();

    std::int32_t FFieldNo = -1;
    QString FDataField;
    TFieldDataLink FDataLink;
    QString FDisplayText;
    TFieldRead FRead;
    bool FKeepDisplayText = false;
    bool FInInitialize = false;
};

/// A variable whose value an application handler computes (OnGetData), of the type
/// chosen at design time.
class TKivExprVar : public TKivVar {
    KIV_PERSISTENT(TKivExprVar, TKivVar)
public:
    explicit TKivExprVar(TComponent* AOwner = nullptr);

    const TGetDataEvent& OnGetData() const { return FOnGetData; }
    void SetOnGetData(TGetDataEvent Value) { FOnGetData = std::move(Value); }

    /// Resets the value and calls OnGetData. Raises "Circular variable reference for
    /// variable: X" when called again from inside its own update, and "Datatype is bad
    /// for variable: X" when the cells are not of DataType (not initialised since the
    /// type was set). An error leaves the update pending and propagates.
    void UpdateData() override;

private:
    TGetDataEvent FOnGetData;
};

/// A variable whose value an expression computes (see docs/form-files.md,
/// "Expressions"): it reads the page's other variables, the fields of the page's
/// dataset and the run's parameters by name. Its type is the expression's.
class TKivFormulaVar : public TKivVar {
    KIV_PERSISTENT(TKivFormulaVar, TKivVar)
public:
    explicit TKivFormulaVar(TComponent* AOwner = nullptr);
    ~TKivFormulaVar() override;

    const QString& Expression() const { return FExpression; }
    void SetExpression(const QString& Value) { FExpression = Value; }

    /// The expression names pagecount (known before it is compiled, from its text).
    bool NeedsPageCount() const override;
    /// The type of the expression, compiling it first when it has not been since the
    /// run started (a formula that reads this one needs the type before this one's
    /// turn to initialise comes).
    TKivDataTypes PrepareType();
    /// While running, compiles the expression against the page (raising an Exception
    /// that names the variable, the column and what was expected there) and makes
    /// cells of its type; off a run, drops the compiled form.
    void Initialize() override;
    /// Evaluates the expression into the current cell. Raises "Circular variable
    /// reference for variable: X" when called again from inside its own update; a
    /// run-time fault of the expression raises naming the variable and the column.
    void UpdateData() override;

private:
    void Compile();
    [[noreturn]] void ExpressionError(const EKivExprError& Error) const;

    QString FExpression;
    std::unique_ptr<TKivVarExprContext> FContext;
    std::unique_ptr<TKivExpression> FCompiled;
    bool FCompiling = false;
};

/// A variable whose value is fixed when a pass starts: Initialize gives both cells
/// StartValue, and updates keep it.
class TKivStartValueVar : public TKivVar {
    KIV_PERSISTENT(TKivStartValueVar, TKivVar)
public:
    void Initialize() override { InitializeWith(StartValue()); }

protected:
    using TKivVar::TKivVar;
    /// The value for the pass now starting, in the form of a cell of the kind's type.
    virtual TKivValue StartValue() const = 0;
    TKivLevelBand DefaultLevelBand() const override { return lbReportHeader; }
};

/// The moment the variable was last initialised (the start of the run).
class TKivDateTimeVar : public TKivStartValueVar {
    KIV_PERSISTENT(TKivDateTimeVar, TKivStartValueVar)
public:
    explicit TKivDateTimeVar(TComponent* AOwner = nullptr);

protected:
    /// The current date and time.
    TKivValue StartValue() const override;
};

/// A counter advanced at every update of its level: the page number on the page
/// header's level.
class TKivPageVar : public TKivVar {
    KIV_PERSISTENT(TKivPageVar, TKivVar)
public:
    explicit TKivPageVar(TComponent* AOwner = nullptr);

    /// Adds 1 when an update is pending; with PerGroup takes the page's group page
    /// number instead.
    void UpdateData() override;
    /// Counts the pages of each group whose page numbers restart (off by default).
    bool PerGroup() const { return FPerGroup; }
    void SetPerGroup(bool Value) { FPerGroup = Value; }

protected:
    TKivPageVar(TComponent* AOwner, TKivVarId Id);
    TKivLevelBand DefaultLevelBand() const override { return lbPageHeader; }

private:
    bool FPerGroup = false;
};

/// The number of the record: a counter on the detail band's level, 1 for the first
/// record the report prints.
class TKivRecordVar : public TKivPageVar {
    KIV_PERSISTENT(TKivRecordVar, TKivPageVar)
public:
    explicit TKivRecordVar(TComponent* AOwner = nullptr);

protected:
    TKivLevelBand DefaultLevelBand() const override { return lbDetail; }
};

/// The number of pages of the report ("Page 3 of 12"). Only a second pass knows it, so
/// a run over a page holding this variable makes two passes; the value is 0 in the
/// first.
class TKivPageCountVar : public TKivStartValueVar {
    KIV_PERSISTENT(TKivPageCountVar, TKivStartValueVar)
public:
    explicit TKivPageCountVar(TComponent* AOwner = nullptr);

    bool NeedsPageCount() const override { return true; }
    /// With PerGroup takes the page's group page count when an update is pending;
    /// otherwise keeps the count the pass started with.
    void UpdateData() override;
    /// Counts the pages of each group whose page numbers restart ("Page 1 of 2" per
    /// invoice) instead of the report's (off by default).
    bool PerGroup() const { return FPerGroup; }
    void SetPerGroup(bool Value) { FPerGroup = Value; }

protected:
    /// The page's count of the previous pass.
    TKivValue StartValue() const override;
    TKivLevelBand DefaultLevelBand() const override { return lbPageHeader; }

private:
    bool FPerGroup = false;
};

/// The title of the report (its page's Description).
class TKivTitleVar : public TKivStartValueVar {
    KIV_PERSISTENT(TKivTitleVar, TKivStartValueVar)
public:
    explicit TKivTitleVar(TComponent* AOwner = nullptr);

protected:
    TKivValue StartValue() const override;
};

/// A value the caller of a run binds by name (a command-line parameter): text, or a
/// value of the type it was given as. Unbound, it is a null text.
class TKivParamVar : public TKivVar {
    KIV_PERSISTENT(TKivParamVar, TKivVar)
public:
    explicit TKivParamVar(TComponent* AOwner = nullptr);

    /// The name the value is bound under; empty means the variable's own Name.
    const QString& ParamName() const { return FParamName; }
    void SetParamName(const QString& Value) { FParamName = Value; }
    /// ParamName, or the variable's Name without one.
    QString BoundName() const;

    /// Binds `Value`, of type `Type` (string, integer, float, currency, date-time or
    /// boolean, in the TKivValue form of that type); takes effect at the next
    /// Initialize, and stays bound for later runs. Raises EConvertError for a value of
    /// another form than the type's.
    void Bind(TKivDataTypes Type, const TKivValue& Value);
    bool Bound() const { return FBound.has_value(); }

    /// The cells take the bound value's type and hold it; a null text unbound.
    void Initialize() override;

protected:
    TKivLevelBand DefaultLevelBand() const override { return lbReportHeader; }

private:
    QString FParamName;
    std::optional<TKivValue> FBound;
};

/// Running totals of another variable: one calculator cell per update level of the
/// page, each holding the sum, count, extremes, average and last value of what was
/// added since that level was reset. A total is read per level (GetLevelNow), never as
/// one value: DataNow and every As... raise "Invalid access to totalvar: X".
///
/// Per-level operations take a level of the page the total was initialised on and
/// raise ERangeError for any other (or nullptr).
class TKivTotalvar : public TKivVar {
    KIV_PERSISTENT(TKivTotalvar, TKivVar)
public:
    explicit TKivTotalvar(TComponent* AOwner = nullptr);
    ~TKivTotalvar() override;

    /// The totalled variable (not owned).
    TKivVar* Variable() const { return FVariable; }
    void SetVariable(TKivVar* Value);
    /// Null values of the totalled variable are not added.
    bool IgnoreNulls() const { return FIgnoreNulls; }
    void SetIgnoreNulls(bool Value) { FIgnoreNulls = Value; }
    /// The cells are currency cells (the totalled variable is a currency one).
    bool IsCurrency() const { return FIsCurrency; }

    /// The number of levels the total was initialised with.
    int LevelCount() const { return int(FLevels.size()); }
    /// As GetLevelNow.
    TKivData& Getlevel(TKivLevel* Level, TKivTotalType TotalType) { return GetLevelNow(Level, TotalType); }
    /// The current cell of `Level` answering `TotalType`, after a pending update.
    TKivData& GetLevelNow(TKivLevel* Level, TKivTotalType TotalType);
    /// The saved cell of `Level` answering `TotalType`.
    TKivData& GetLevelLast(TKivLevel* Level, TKivTotalType TotalType);
    /// Marks `Level`: its current cell is reset at the next update (or ResetData,
    /// ResetMarkedLevel), so that its footers still read the finished totals.
    void ResetLevel(TKivLevel* Level);
    /// True while `Level` is marked for a reset.
    bool ResetPending(TKivLevel* Level) const;
    /// Carries out the mark of `Level`, if any.
    void ResetMarkedLevel(TKivLevel* Level);
    /// Resets the current cell of `Level` at once.
    void ResetAtlevel(TKivLevel* Level);
    /// The saved cell of `Level` becomes a copy of its current cell.
    void UpdateAtlevel(TKivLevel* Level);
    /// Builds one current and one saved cell per level of the page.
    void AddLevels();
    void DeleteLevels();

    TKivDataTypes DataType() const override;
    /// The totalled variable's Active; False without one.
    bool Active() const override;
    /// Raises: a total is read per level.
    TKivData& DataNow() override;
    TKivData& DataLast() override;
    /// Adds the totalled variable's value to every level that is not a header level,
    /// after carrying out the pending resets. Raises "Circular variable reference for
    /// variable: X" when entered again; an error reading the totalled variable leaves
    /// the update pending and propagates.
    void UpdateData() override;
    void UpdateLast() override;
    void ReverseUpdate() override;
    /// Builds and resets the per-level cells.
    void Initialize() override;
    /// Does nothing: the levels are reset one by one.
    void Reset() override {}
    /// Carries out the pending resets when an update is pending.
    void ResetData() override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    struct TLevelCells {
        TKivLevel* Level;
        std::unique_ptr<TKivData> Now;
        std::unique_ptr<TKivData> Last;
        bool ResetNow = false;
        bool ResetLast = false;
        /// Resets the current cell when the level is marked, and clears the mark.
        void CarryOutReset();
    };
    struct TContribution {
        double Float = 0.0;
        Currency Amount;
        bool IsNull = false;
    };

    TLevelCells& Entry(TKivLevel* Level);
    const TLevelCells& Entry(const TKivLevel* Level) const;
    TContribution Contribution();
    [[noreturn]] void InvalidAccess() const;

    TKivVar* FVariable = nullptr;
    std::vector<TLevelCells> FLevels;
    bool FIgnoreNulls = false;
    bool FIsCurrency = false;
};

} // namespace kiv
