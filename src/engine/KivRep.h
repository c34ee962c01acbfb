#pragma once
// The report definition: the report, its page, the bands and groups on the page, and
// the typed member lists the containers keep of them. Attaching is done only by
// parenting: each class's SetParent keeps its container's lists in step, and removal
// notifications take deleted members out again.

#include "kiv/engine/KivBandControl.h"
#include "kiv/engine/KivDSGuide.h"
#include "kiv/engine/KivGroupHeights.h"
#include "kiv/engine/ZelDS.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/classes/Control.h"
#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/classes/Set.h"
#include "kiv/platform/db/DataLink.h"
#include "kiv/platform/graphics/Geometry.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/util/KivUtil.h"
#include "kiv/values/KivVar.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <vector>

namespace kiv {

class TBrush;
class TDataSet;
class TDataSource;
class TKivBand;
class TKivGroup;
class TKivGrouppage;
class TKivPage;
class TKivRtfFile;
class TKivPageSetup;
class TKivReport;
class TKivSubDataBand;
class TPen;
class TReportStatusWindow;
class TZelCanvas;
class TZelOutput;
enum TZelDestination : std::uint8_t;

/// Format version of a stored report definition.
KIV_ENUM(TKivVersion, std::uint8_t, vZEL1_0);

/// Border of a band or a page.
KIV_ENUM(TKivBorderType, std::uint8_t, btNone, btSingle, btUnderLine, btSmall);
/// The class of a band, known without a cast: the page asks it for every band of
/// every record. bkDataFoot is also a data header band by class.
enum TKivBandKind : std::uint8_t { bkMain, bkAttached, bkSub, bkOverlay, bkSubData, bkDataHead, bkDataFoot };

/// Draws a border of `BorderType` round `Rect` (page pixels): btSingle fills the four
/// edges one pixel wide in black, the right and bottom ones on Rect's Right and Bottom;
/// btUnderLine only the bottom one; btSmall the edges inside Rect in light grey. When
/// `Painting` (a designer shows the control) every type but btSingle also gets a
/// one-pixel frame, dotted except for btSmall. The canvas brush ends clear.
void KivDrawBorder(TZelCanvas& Canvas, const TRect& Rect, TKivBorderType BorderType, bool Painting);

/// What a page produces: a page file or an RTF document.
KIV_ENUM(TKivOutputType, std::uint8_t, otNormal, otRichText);

/// How many records of a dataset a page or sub-data band prints.
KIV_ENUM(TKivDataRange, std::uint8_t, drAllRecords, drSingleRecord);

/// The order in which a band printed in columns fills them: a row at a time, or each
/// column down the page before the next.
KIV_ENUM(TKivColumnOrder, std::uint8_t, coAcrossThenDown, coDownThenAcross);

/// Status of a page sent to OnUpdateStatus and the status windows.
enum TKivStatus : std::uint8_t { ssBegin, ssEnd, ssPrinting, ssNoWhere, ssGenerating };

enum TKivBandStateItem : std::uint8_t { bsPrinting };
using TKivBandState = TSet<TKivBandStateItem>;

/// Re-entrance guards of a page.
enum TKivPageStateItem : std::uint8_t { psArrangeBands, psUpdateVarList, psInsertBand };
using TKivPageState = TSet<TKivPageStateItem>;

/// What a page is printing during a run; page breaks, footers and repeats follow it.
enum TKivGroupPageStateItem : std::uint8_t {
    gpsPrintHead,      // the report header's band list
    gpsPrintPageHead,  // the page header's band list
    gpsPrintDetail,    // the records (from the end of StartReport until EndReport)
    gpsPrintPageFoot,  // the page footer
    gpsPrintFoot,      // the report footer's band list
    gpsPrintRepeats,   // the repeats at the top of a new page
    gpsPrintGroupHead, // group headers
    gpsPrintGroupFoot, // group footers
    gpsPrintOverLays,  // overlay bands
};
using TKivGroupPageState = TSet<TKivGroupPageStateItem>;

// Events. A `bool&` result is false when the handler is entered.
using TKivPrintWhenEvent = std::function<void(TKivBand* Band, bool& Result)>;
using TKivBandPrintEvent = std::function<void(TKivBand* Band)>;
using TKivOnUpdateStatus = std::function<void(TKivPage* Page, TKivStatus Stat)>;
using TKivDataFilterEvent = std::function<void(TObject* Sender, bool& Result)>;
using TKivOnNewPage = std::function<void(TKivGrouppage* Page, TZelOutput* ZelOutput, int PageNum)>;
using TKivOnBeforeNewPage = std::function<void(TKivPage* Page, bool& DoNewPage)>;
using TKivPageAfterSkipEvent = std::function<void(TKivGrouppage* Page)>;
using TKivBandAfterSkipEvent = std::function<void(TKivSubDataBand* Band)>;
using TKivPromptPrintEvent = std::function<void(TKivPage* Page, bool& Result)>;
using TKivReportPrintEvent = std::function<void(TKivReport* Report)>;
using TKivOverridePromptEvent = std::function<void(TKivPage* Page, bool& Result)>;
using TKivOverrideEvent = std::function<void(TKivPage* Page)>;

/// Process-wide hooks a program or a design environment may set (all empty at start):
/// CustomPrompt answers the destination prompt when the report has no OnPromptPrint;
/// CustomStatus replaces the status window of a run; CustomPreview replaces the
/// preview window when the page has no OnPreview.
extern TKivOverridePromptEvent CustomPrompt;
extern TKivOverrideEvent CustomStatus;
extern TKivOverrideEvent CustomPreview;

/// Gives a control's own font (not one it follows from its parent) the resolution
/// `PixelsPerInch`, keeping its height in pixels: a definition stored at one resolution
/// then lays out in the same pixels at the report's.
void KivKeepFontPixels(TControl& Control, int PixelsPerInch);

/// Whether a member of a report may be deleted: always at run time, while it is being
/// destroyed anyway or has no parent; at design time only when the design environment
/// allows it (`AllowDelete`).
bool KivOkDelete(const TControl& Control, bool AllowDelete);

/// Space that must fit on the page together with the band that owns it: BandCount
/// times the height of Band, plus Space pixels.
class TKivReserveSpace : public TPersistent {
    KIV_PERSISTENT(TKivReserveSpace, TPersistent)
public:
    explicit TKivReserveSpace(TKivBand* AOwner);

    void Assign(const TPersistent* Source) override;
    TPersistent* GetOwner() const override;

    TKivBand* Owner() const { return FOwner; }
    TKivBand* Band() const { return FBand; }
    void SetBand(TKivBand* Value);
    int BandCount() const { return FBandCount; }
    void SetBandCount(int Value) { FBandCount = Value; }
    int Space() const { return FSpace; }
    void SetSpace(int Value) { FSpace = Value; }
    /// Band height x BandCount + Space with a band, else Space.
    int Reserve() const;

private:
    TKivBand* FOwner;
    TKivBand* FBand = nullptr;
    int FBandCount = 1;
    int FSpace = 0;
};

/// A horizontal band of a page. As a main band (report or page header and footer,
/// detail, group header or footer) it is placed on any page; the attached kinds below
/// only on a TKivGrouppage.
class TKivBand : public TCustomPanel {
    KIV_PERSISTENT(TKivBand, TCustomPanel)
public:
    explicit TKivBand(TComponent* AOwner = nullptr);
    ~TKivBand() override;

    /// Only a page that accepts this kind of band (AcceptsPage), or nullptr; any other
    /// parent raises EAbort and nothing changes.
    void SetParent(TWinControl* AParent) override;

    TKivPage* Page() const { return FPage; }
    TKivBandKind Kind() const { return FKind; }
    /// The report the page belongs to, or nullptr.
    TKivReport* Report() const;
    /// The band itself; attached bands answer the main band of the band they are on.
    virtual TKivBand* MainBand() const;
    /// The band an attached band is attached to (nullptr for main and overlay bands).
    TKivBand* Band() const { return FBand; }
    void SetBand(TKivBand* Value);
    /// Resolution of the band: its page's.
    int PixelsPerInch() const;

    const QString& BandName() const { return FBandName; }
    void SetBandName(const QString& Value) { FBandName = Value; }
    bool Stretch() const { return FStretch; }
    virtual void SetStretch(bool Value) { FStretch = Value; }
    bool NewPage() const { return FNewPage; }
    virtual void SetNewPage(bool Value) { FNewPage = Value; }
    bool NewPageRepeat() const { return FNewPageRepeat; }
    virtual void SetNewPageRepeat(bool Value) { FNewPageRepeat = Value; }
    TKivBorderType BorderType() const { return FBorderType; }
    virtual void SetBorderType(TKivBorderType Value) { FBorderType = Value; }
    TZelShadePercent Shade() const { return FShade; }
    virtual void SetShade(TZelShadePercent Value) { FShade = Value; }
    bool KeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool Value) { FKeepTogether = Value; }
    TKivLevel* Updatelevel() const { return FUpdateLevel; }
    void SetUpdatelevel(TKivLevel* Value) { SetReference(FUpdateLevel, Value); }
    TKivReserveSpace* ReserveSpace() const { return FReserveSpace.get(); }
    /// Copies `Value` into the band's reserve space.
    void SetReserveSpace(const TKivReserveSpace* Value) { FReserveSpace->Assign(Value); }
    TBrush* Brush() const { return FBrush.get(); }
    TPen* Pen() const { return FPen.get(); }
    /// Order among the bands attached to the same band.
    int Order() const { return FOrder; }
    virtual void SetOrder(int Value) { FOrder = Value; }
    /// A band that does not stretch prints in this many columns of equal width side by
    /// side (labels, address lists), filled in ColumnOrder; 1 (the default) is one band
    /// across the page. Values below 1 count as 1.
    int Columns() const { return FColumns; }
    void SetColumns(int Value) { FColumns = Value; }
    TKivColumnOrder ColumnOrder() const { return FColumnOrder; }
    void SetColumnOrder(TKivColumnOrder Value) { FColumnOrder = Value; }
    /// Whether the band prints in columns now: more than one, and it does not stretch.
    bool InColumns() const { return FColumns > 1 && !FStretch; }

    /// Index of the band's own list in the page's band-list table.
    int ListPos() const { return FListPos; }
    void SetListPos(int Value) { FListPos = Value; }
    TKivBandState BandState() const { return FBandState; }
    void SetBandState(TKivBandState Value) { FBandState = Value; }
    bool Continued() const { return FContinued; }
    void SetContinued(bool Value) { FContinued = Value; }
    bool AllowDelete() const { return FAllowDelete; }
    void SetAllowDelete(bool Value) { FAllowDelete = Value; }
    /// Deletion is allowed: always outside design time.
    bool OkDelete() const;

    const TKivPrintWhenEvent& OnPrintWhen() const { return FOnPrintWhen; }
    void SetOnPrintWhen(TKivPrintWhenEvent Value) { FOnPrintWhen = std::move(Value); }
    const TKivBandPrintEvent& OnBeforePrint() const { return FOnBeforePrint; }
    void SetOnBeforePrint(TKivBandPrintEvent Value) { FOnBeforePrint = std::move(Value); }
    const TKivBandPrintEvent& OnAfterPrint() const { return FOnAfterPrint; }
    void SetOnAfterPrint(TKivBandPrintEvent Value) { FOnAfterPrint = std::move(Value); }

    /// The printable controls on the band, in the order they were placed.
    const std::vector<TKivBandControl*>& Labels() const { return FLabels; }
    /// Called by a control parented to the band, and by one taken off it.
    void InsertLabel(TKivBandControl* Label);
    void RemoveLabel(TKivBandControl* Label);

    // Printing: the page places the band at its XPos, YPos and drives these.

    /// Whether the band prints now: visible, and while repeats print on a new page only
    /// with NewPageRepeat; then OnPrintWhen decides.
    bool GetPrintOk();
    bool PrintOk() { return GetPrintOk(); }
    /// The band's height when it prints now, else 0.
    int PHeight();
    /// Draws a band that does not stretch in one go: background, shade, border, then
    /// every control. Outside the page range only the events fire.
    void Print(TKivPage& APage);
    /// Begins a stretching band.
    void StartPrint();
    /// The height a stretching band needs within `Space` pixels (-1: no limit), or the
    /// height of one that does not stretch when it fits; measured without drawing.
    int SpendHeight(TKivPage& APage, int Space);
    /// Draws the next slice of a stretching band into at most `Space` pixels and
    /// answers the height it used; EndPrint is set after the last slice.
    virtual int PrintHeight(TKivPage& APage, int Space);
    /// Ends a stretching band.
    void FinishedPrint();
    /// Writes the band as tab-separated rows of the RTF document.
    void PrintRtf(TKivPage& APage, TKivRtfFile& Rtf);
    /// Fire OnBeforePrint and OnAfterPrint; an exception ends the run.
    virtual void BeforePrint();
    virtual void AfterPrint();
    /// Outside the page range the output records nothing while the controls draw;
    /// PopDest restores the destination PushDest found.
    void PushDest(TKivPage& APage);
    void PopDest(TKivPage& APage);
    /// A stretching band has printed its last slice.
    bool EndPrint() const { return FEndPrint; }
    void SetEndPrint(bool Value) { FEndPrint = Value; }
    /// The next slice is the band's first.
    bool FirstPass() const { return FFirstPass; }
    /// A control drew something in the last slice (answered a height above 0).
    bool SliceProgress() const { return FSliceProgress; }
    /// NewPage as saved while a group header must not start a page.
    bool SaveNewPage() const { return FSaveNewPage; }
    void SetSaveNewPage(bool Value) { FSaveNewPage = Value; }

protected:
    TKivBand(TComponent* AOwner, TKivBandKind Kind);

    void Notification(TComponent* AComponent, TOperation Operation) override;
    /// Outside design time: the band's own font takes the page's resolution.
    void Loaded() override;
    /// True when this kind of band may be placed on `APage`.
    virtual bool AcceptsPage(const TKivPage& APage) const;
    /// Adds the band to the page's lists, or takes it out of them.
    virtual void InsertInto(TKivPage& APage);
    virtual void RemoveFrom(TKivPage& APage);

private:
    /// Shade, fill and border of the band area, `AHeight` pixels high.
    void DrawBackground(TKivPage& APage, int AHeight);
    /// The largest SpendHeight of the controls that have not ended.
    int LabelSpendHeight(TKivPage& APage, int Space);

    const TKivBandKind FKind;
    TKivPage* FPage = nullptr;
    TKivBand* FBand = nullptr;
    TKivLevel* FUpdateLevel = nullptr;
    QString FBandName;
    bool FStretch = false;
    bool FNewPage = false;
    bool FNewPageRepeat = false;
    bool FKeepTogether = false;
    bool FContinued = false;
    bool FAllowDelete = false;
    bool FEndPrint = false;
    bool FFirstPass = false;
    bool FSliceProgress = false;
    bool FSaveNewPage = false;
    TZelDestination FSaveDest{};
    TKivBorderType FBorderType = btNone;
    TZelShadePercent FShade = spNone;
    TKivBandState FBandState;
    int FListPos = -1;
    int FOrder = 0;
    int FColumns = 1;
    TKivColumnOrder FColumnOrder = coAcrossThenDown;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TPen> FPen;
    std::unique_ptr<TKivReserveSpace> FReserveSpace;
    std::vector<TKivBandControl*> FLabels;
    TKivPrintWhenEvent FOnPrintWhen;
    TKivBandPrintEvent FOnBeforePrint;
    TKivBandPrintEvent FOnAfterPrint;
};

/// The bands that only a TKivGrouppage holds; each kind lives in one typed list of it.
class TKivAttachedBand : public TKivBand {
    KIV_PERSISTENT(TKivAttachedBand, TKivBand)
public:
    explicit TKivAttachedBand(TComponent* AOwner = nullptr);

protected:
    TKivAttachedBand(TComponent* AOwner, TKivBandKind Kind);

    bool AcceptsPage(const TKivPage& APage) const override;
};

/// A band printed right above (Above) or below its Band, each time that band prints.
class TKivSubBand : public TKivAttachedBand {
    KIV_PERSISTENT(TKivSubBand, TKivAttachedBand)
public:
    explicit TKivSubBand(TComponent* AOwner = nullptr);

    TKivBand* MainBand() const override;
    bool Above() const { return FAbove; }
    virtual void SetAbove(bool Value) { FAbove = Value; }

protected:
    void InsertInto(TKivPage& APage) override;
    void RemoveFrom(TKivPage& APage) override;

private:
    bool FAbove = false;
};

/// A band printed at a fixed position on every page, under (First) or over the
/// page's other content.
class TKivOverlayBand : public TKivAttachedBand {
    KIV_PERSISTENT(TKivOverlayBand, TKivAttachedBand)
public:
    explicit TKivOverlayBand(TComponent* AOwner = nullptr);

    bool First() const { return FFirst; }
    virtual void SetFirst(bool Value) { FFirst = Value; }
    int TopOffset() const { return FTopOffset; }
    void SetTopOffset(int Value) { FTopOffset = Value; }
    int LeftOffset() const { return FLeftOffset; }
    void SetLeftOffset(int Value) { FLeftOffset = Value; }
    bool UseMargins() const { return FUseMargins; }
    void SetUseMargins(bool Value) { FUseMargins = Value; }

protected:
    void InsertInto(TKivPage& APage) override;
    void RemoveFrom(TKivPage& APage) override;

private:
    bool FFirst = true;
    int FTopOffset = 0;
    int FLeftOffset = 0;
    bool FUseMargins = true;
};

/// A band printed once per record of its own dataset each time its Band prints,
/// between its data header and footer bands (typically the detail records of the
/// master record its band shows). Its iteration starts afresh each time: DataStart
/// moves to the first record, DataSkip to the next accepted one, DataFinish ends the
/// pass over the records. An error of the data or of a handler ends the run.
class TKivSubDataBand : public TKivAttachedBand {
    KIV_PERSISTENT(TKivSubDataBand, TKivAttachedBand)
public:
    explicit TKivSubDataBand(TComponent* AOwner = nullptr);
    ~TKivSubDataBand() override;

    TKivBand* MainBand() const override;
    /// Reads (and drops) the legacy "DataSet" value.
    void DefineProperties(TFiler& Filer) override;

    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    /// The data source's dataset, or nullptr.
    TDataSet* DataSet() const;
    bool CloseDataSet() const { return FCloseDataSet; }
    void SetCloseDataSet(bool Value) { FCloseDataSet = Value; }
    TKivDataRange DataRange() const { return FDataRange; }
    void SetDataRange(TKivDataRange Value) { FDataRange = Value; }

    const TNotifyEvent& OnDataStart() const { return FOnDataStart; }
    void SetOnDataStart(TNotifyEvent Value) { FOnDataStart = std::move(Value); }
    const TNotifyEvent& OnDataSkip() const { return FOnDataSkip; }
    void SetOnDataSkip(TNotifyEvent Value) { FOnDataSkip = std::move(Value); }
    const TNotifyEvent& OnDataFinish() const { return FOnDataFinish; }
    void SetOnDataFinish(TNotifyEvent Value) { FOnDataFinish = std::move(Value); }
    const TKivBandAfterSkipEvent& OnAfterDataSkip() const { return FOnAfterDataSkip; }
    void SetOnAfterDataSkip(TKivBandAfterSkipEvent Value) { FOnAfterDataSkip = std::move(Value); }
    const TKivDataFilterEvent& OnDataFilter() const { return FOnDataFilter; }
    void SetOnDataFilter(TKivDataFilterEvent Value) { FOnDataFilter = std::move(Value); }

    /// The band's records are exhausted; OnDataStart and OnDataSkip handlers set it.
    bool DataIsFinished() const { return FDataIsFinished; }
    void SetDataIsFinished(bool Value) { FDataIsFinished = Value; }
    TDataLink& DataLink() const { return *FDataLink; }

    /// Starts the records: OnDataStart, or the dataset (opened through the page's
    /// data-source manager) at its first record (drAllRecords) or where it stands
    /// (drSingleRecord); without either there are none. The first record the filter
    /// rejects is skipped.
    void DataStart();
    /// Moves to the next record that OnDataFilter accepts (OnDataSkip replaces the
    /// move); drSingleRecord ends after one. Pumps the message queue.
    void DataSkip();
    /// OnDataFinish, or closes the dataset when CloseDataSet is set.
    void DataFinish();
    /// Fires OnAfterDataSkip.
    void AfterDataSkip();
    /// OnDataFilter's answer for the current record (false unless the handler sets it).
    bool DoOnDataFilter();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void InsertInto(TKivPage& APage) override;
    void RemoveFrom(TKivPage& APage) override;

private:
    /// The first record after DataStart: accepted, or skipped past.
    void CheckFirstRecord();
    /// Moves the dataset on past the records the filter rejects.
    void MoveNext(TDataSet& Data);

    std::unique_ptr<TDataLink> FDataLink;
    bool FDataIsFinished = false;
    bool FCloseDataSet = false;
    TKivDataRange FDataRange = drAllRecords;
    TNotifyEvent FOnDataStart;
    TNotifyEvent FOnDataSkip;
    TNotifyEvent FOnDataFinish;
    TKivBandAfterSkipEvent FOnAfterDataSkip;
    TKivDataFilterEvent FOnDataFilter;
};

/// Printed before the first record of its sub-data band's dataset.
class TKivDataHeadBand : public TKivAttachedBand {
    KIV_PERSISTENT(TKivDataHeadBand, TKivAttachedBand)
public:
    explicit TKivDataHeadBand(TComponent* AOwner = nullptr);

    TKivBand* MainBand() const override;

protected:
    TKivDataHeadBand(TComponent* AOwner, TKivBandKind Kind);

    void InsertInto(TKivPage& APage) override;
    void RemoveFrom(TKivPage& APage) override;
};

/// Printed after the last record of its sub-data band's dataset.
class TKivDataFootBand : public TKivDataHeadBand {
    KIV_PERSISTENT(TKivDataFootBand, TKivDataHeadBand)
public:
    explicit TKivDataFootBand(TComponent* AOwner = nullptr);
};

/// A group of records with the same value of Variable, with a header and a footer
/// band. Never visible; placed on a TKivGrouppage only.
class TKivGroup : public TControl {
    KIV_PERSISTENT(TKivGroup, TControl)
public:
    explicit TKivGroup(TComponent* AOwner = nullptr);
    ~TKivGroup() override;

    /// Only a TKivGrouppage or nullptr; any other parent raises EAbort.
    void SetParent(TWinControl* AParent) override;
    /// Keeps the bounds at 0, 0, 0, 0.
    void SetBounds(int ALeft, int ATop, int AWidth, int AHeight) override;
    /// Also names the header "<name> Header" and the footer "<name> Footer".
    void SetName(const QString& NewName) override;
    /// Stores "Level".
    void DefineProperties(TFiler& Filer) override;

    TKivPage* Page() const { return FPage; }
    TKivVar* Variable() const { return FVariable; }
    void SetVariable(TKivVar* Value) { SetReference(FVariable, Value); }
    TKivBand* Header() const { return FHeader; }
    void SetHeader(TKivBand* Value) { SetReference(FHeader, Value); }
    TKivBand* Footer() const { return FFooter; }
    void SetFooter(TKivBand* Value) { SetReference(FFooter, Value); }
    bool ShowHead() const { return FShowHead; }
    void SetShowHead(bool Value) { FShowHead = Value; }
    bool ShowFoot() const { return FShowFoot; }
    void SetShowFoot(bool Value) { FShowFoot = Value; }
    /// Page numbers (GroupPageNumber, GroupPageCount) count from 1 again on the page
    /// where each of the group's records starts. Off by default.
    bool RestartPageNumbers() const { return FRestartPageNumbers; }
    void SetRestartPageNumbers(bool Value) { FRestartPageNumbers = Value; }
    /// The header starts a new page unless the first detail row fits below it, so that
    /// no header stands alone at the bottom of a page. Off by default.
    bool KeepWithFirstDetail() const { return FKeepWithFirstDetail; }
    void SetKeepWithFirstDetail(bool Value) { FKeepWithFirstDetail = Value; }
    /// The header starts a new page when the whole group record (header, details,
    /// sub-data, inner groups, footer) does not fit in the rest of the page but fits on
    /// a fresh one; a taller record starts where it is. The heights come from a
    /// measuring pass, which a run over a page with such a group adds. Off by default.
    bool KeepTogether() const { return FKeepTogether; }
    void SetKeepTogether(bool Value) { FKeepTogether = Value; }
    /// Nesting level: 0 is the outermost group.
    int Level() const { return FLevel; }
    /// Sets the level and names the group "Group: <level>".
    virtual void SetLevel(int Value);
    const QString& GroupName() const { return FGroupName; }
    virtual void SetGroupName(const QString& Value) { FGroupName = Value; }
    /// The result of the last break check; OnCheckBroken may set it.
    bool Broken() const { return FBroken; }
    void SetBroken(bool Value) { FBroken = Value; }
    /// Checks for a break: the variable's current value differs from its last one as
    /// text; then OnCheckBroken may decide otherwise (an exception from it ends the
    /// run). Answers Broken.
    bool CheckBroken();
    bool IsBroken() { return CheckBroken(); }
    bool AllowDelete() const { return FAllowDelete; }
    void SetAllowDelete(bool Value) { FAllowDelete = Value; }
    bool OkDelete() const;

    const TNotifyEvent& OnCheckBroken() const { return FOnCheckBroken; }
    void SetOnCheckBroken(TNotifyEvent Value) { FOnCheckBroken = std::move(Value); }

    /// Creates the header and footer bands (owned by the group's owner, parented to
    /// `AParent`, 20 pixels high, each with a new update level) and names them.
    void AddBands(TWinControl* AParent);
    /// Deletes the header and footer bands with their update levels.
    void DeleteBands();

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TKivBand* AddBand(TWinControl* AParent, const QString& Suffix, bool IsHeader);

    TKivPage* FPage = nullptr;
    TKivVar* FVariable = nullptr;
    TKivBand* FHeader = nullptr;
    TKivBand* FFooter = nullptr;
    bool FShowHead = true;
    bool FShowFoot = true;
    bool FKeepWithFirstDetail = false;
    bool FRestartPageNumbers = false;
    bool FKeepTogether = false;
    bool FBroken = false;
    bool FAllowDelete = false;
    int FLevel = 0;
    QString FGroupName;
    TNotifyEvent FOnCheckBroken;
};

/// The data-source guide placed on report pages.
class TKivDataSourceGuide : public TKivDSGuide {
    KIV_PERSISTENT(TKivDataSourceGuide, TKivDSGuide)
public:
    explicit TKivDataSourceGuide(TComponent* AOwner = nullptr);
};

/// The band-list table of a run: one list per band, the band itself and what is
/// attached to it in band order; a band's ListPos indexes its list.
using TKivBandList = std::vector<TKivBand*>;
using TKivBandListTable = std::vector<TKivBandList>;

/// A report page: the bands, groups, variables and update levels of a report, its
/// page setup, its data and the settings of its run. Its typed member lists are kept
/// in step by the members' SetParent and by removal notifications; an empty list
/// stands for none.
class TKivPage : public TScrollBox, public TKivVarContainer {
    KIV_PERSISTENT(TKivPage, TScrollBox)
public:
    explicit TKivPage(TComponent* AOwner = nullptr);
    ~TKivPage() override;

    /// Only a TKivReport or nullptr; any other parent raises EAbort.
    void SetParent(TWinControl* AParent) override;
    /// Stores "Order", "NoDsgList" (when not empty) and reads the legacy "DataSet".
    void DefineProperties(TFiler& Filer) override;

    TKivReport* Report() const { return FReport; }
    /// The report's resolution, or the screen's without a report.
    int PixelsPerInch() const;
    /// The page setup's printable width and height in pixels.
    int PageWidth() const;
    int PageHeight() const;
    TKivPageSetup* PageSetup() const { return FPageSetup.get(); }
    /// Copies `Value` into the page's page setup.
    void SetPageSetup(const TKivPageSetup* Value);
    TKivUnits Units() const;

    // Where a run draws. Bands draw at (XPos, YPos); their controls at that position
    // plus their own Left and Top.

    int XPos() const { return FXPos; }
    void SetXPos(int Value) { FXPos = Value; }
    int YPos() const { return FYPos; }
    void SetYPos(int Value) { FYPos = Value; }
    /// XPos := X + the left margin in pixels, YPos := Y + the top margin in pixels:
    /// Position(0, 0) is the top-left corner of the printable area.
    void Position(int X, int Y);
    /// The left and top margins of the page setup in report pixels.
    int LeftMarginPixels() const;
    int TopMarginPixels() const;
    /// The output of the run; nullptr outside a run and for rich-text output.
    TZelOutput* PrintTo() const { return FPrintTo; }
    void SetPrintTo(TZelOutput* Value) { FPrintTo = Value; }
    /// The output's recording canvas; nullptr without an output.
    TZelCanvas* Canvas() const;
    /// The RTF document of a rich-text run; nullptr otherwise.
    TKivRtfFile* RtfWriter() const { return FRtfWriter.get(); }
    /// Whether the page being generated lies in the page setup's page range and is
    /// drawn. Passing the end of the range sets AbortPrinting.
    bool PrintOk();
    /// Every page generated in this pass, from 1.
    int PgNum() const { return FPgNum; }
    void SetPgNum(int Value) { FPgNum = Value; }
    /// The number printed on the page; stops counting past the page range.
    int PageNumber() const override { return FPageNumber; }
    void SetPageNumber(int Value) { FPageNumber = Value; }

    // Member lists.
    const std::vector<TKivBand*>& Bands() const { return FBands; }
    const std::vector<TKivSubBand*>& SubBands() const { return FSubBands; }
    const std::vector<TKivSubDataBand*>& SubDataBands() const { return FSubDataBands; }
    const std::vector<TKivDataHeadBand*>& DataHFBands() const { return FDataHFBands; }
    const std::vector<TKivOverlayBand*>& OverLayBands() const { return FOverLayBands; }
    const std::vector<TKivGroup*>& Groups() const { return FGroups; }

    /// Adds a band to Bands unless it is there (nested calls do nothing).
    virtual void InsertBand(TKivBand* Band);
    virtual void RemoveBand(TKivBand* Band);
    void InsertSubBand(TKivSubBand* Band);
    void RemoveSubBand(TKivSubBand* Band);
    void InsertOverLayBand(TKivOverlayBand* Band);
    void RemoveOverLayBand(TKivOverlayBand* Band);
    void InsertSubDataBand(TKivSubDataBand* Band);
    void RemoveSubDataBand(TKivSubDataBand* Band);
    void InsertDataHFBand(TKivDataHeadBand* Band);
    void RemoveDataHFBand(TKivDataHeadBand* Band);
    virtual void InsertGroup(TKivGroup* Group);
    virtual void RemoveGroup(TKivGroup* Group);
    /// Called by a data-source guide parented to the page, and by one taken off it.
    void InsertDataSourceGuide(TKivDSGuide* Guide);
    void RemoveDataSourceGuide(TKivDSGuide* Guide);
    /// The data-source guides on the page.
    const std::vector<TKivDSGuide*>& DataSourceList() const { return FDataSourceList; }
    /// Every data source a design environment found, and its full name at the same
    /// index; empty unless one fills them.
    const std::vector<TDataSource*>& FullDSList() const { return FFullDSList; }
    const QStringList& FullDSNames() const { return FFullDSNames; }
    void SetFullDSLists(std::vector<TDataSource*> Sources, QStringList Names);
    /// The first guide of the data source whose full name is `FullDSName` (compared
    /// without case); nullptr for an empty or unknown name or a source without guide.
    TKivDSGuide* GetDataSourceGuide(const QString& FullDSName) const;

    /// Renumbers the groups by level and puts Bands in print order: report header,
    /// page header, group headers (outermost first), detail, group footers (innermost
    /// first), page footer, report footer, each with what is attached to it, then the
    /// overlay bands. Missing main bands are left out. Does nothing while the page is
    /// read or a band is being inserted.
    virtual void OrderBands();
    /// Builds the band-list table, the overlay list and the main list.
    void MakeList();
    const TKivBandListTable& PageList() const { return FPageList; }
    const std::vector<TKivBand*>& MainList() const { return FMainList; }
    const std::vector<TKivOverlayBand*>& OverLayList() const { return FOverLayList; }
    /// The list of `Band` in the table (Band first among its attachments in band
    /// order); raises EListError when the band has none.
    const TKivBandList& BandListOf(const TKivBand& Band) const;

    // The five main bands.
    TKivBand* Head() const { return FHead; }
    void SetHead(TKivBand* Value) { SetReference(FHead, Value); }
    TKivBand* PageHead() const { return FPageHead; }
    void SetPageHead(TKivBand* Value) { SetReference(FPageHead, Value); }
    TKivBand* Detail() const { return FDetail; }
    void SetDetail(TKivBand* Value) { SetReference(FDetail, Value); }
    TKivBand* PageFoot() const { return FPageFoot; }
    void SetPageFoot(TKivBand* Value) { SetReference(FPageFoot, Value); }
    TKivBand* Foot() const { return FFoot; }
    void SetFoot(TKivBand* Value) { SetReference(FFoot, Value); }

    // Variables.
    TKivLevel* BandLevel(TKivLevelBand Band) const override;
    /// The page number within the current group of a group with RestartPageNumbers,
    /// and the group's page count from the previous pass (0 in the first).
    int GroupPageNumber() const override { return FPageNumber - FGroupPageFirst + 1; }
    int GroupPageCount() const override;
    bool ActivateDataSource(TDataSource* DataSource) override;
    TZelDataSourceManager& DataSourceManager() { return FDataSourceManager; }

    // Data.
    TDataSource* DataSource() const { return FDataLink->DataSource(); }
    void SetDataSource(TDataSource* Value);
    /// The data source's dataset when there is a data source, else the page's own.
    TDataSet* DataSet() const override;
    void SetDataSet(TDataSet* Value);
    TDataLink& DataLink() const { return *FDataLink; }

    // Settings.
    bool TwoPass() const { return FTwoPass; }
    void SetTwoPass(bool Value) { FTwoPass = Value; }
    /// The passes a run of the page makes: one, one more for the page count (TwoPass,
    /// or a variable of the page prints it), and one more in front that measures the
    /// groups kept together.
    int PassesNeeded() const;
    bool ClipLabels() const { return FClipLabels; }
    void SetClipLabels(bool Value) { FClipLabels = Value; }
    TKivBorderType BorderType() const { return FBorderType; }
    void SetBorderType(TKivBorderType Value) { FBorderType = Value; }
    TKivOutputType OutputType() const { return FOutputType; }
    void SetOutputType(TKivOutputType Value) { FOutputType = Value; }
    const QString& ZelFileName() const { return FZelFileName; }
    void SetZelFileName(const QString& Value) { FZelFileName = Value; }
    const QString& Description() const { return FDescription; }
    void SetDescription(const QString& Value) { FDescription = Value; }
    /// The Description.
    QString ReportTitle() const override { return FDescription; }
    const QString& RtfFile() const { return FRtfFile; }
    void SetRtfFile(const QString& Value) { FRtfFile = Value; }
    bool CloseDataSet() const { return FCloseDataSet; }
    void SetCloseDataSet(bool Value) { FCloseDataSet = Value; }
    TKivDataRange DataRange() const { return FDataRange; }
    void SetDataRange(TKivDataRange Value) { FDataRange = Value; }
    bool OmitLastPgFt() const { return FOmitLastPgFt; }
    void SetOmitLastPgFt(bool Value) { FOmitLastPgFt = Value; }
    bool CloseDataSources() const { return FCloseDataSources; }
    void SetCloseDataSources(bool Value) { FCloseDataSources = Value; }
    bool NoDataQuit() const { return FNoDataQuit; }
    void SetNoDataQuit(bool Value) { FNoDataQuit = Value; }
    bool NoRecordCount() const { return FNoRecordCount; }
    void SetNoRecordCount(bool Value) { FNoRecordCount = Value; }
    bool GroupPageBreaks() const { return FGroupPageBreaks; }
    void SetGroupPageBreaks(bool Value) { FGroupPageBreaks = Value; }
    /// Full names of data sources that must not get a data-source guide.
    const QStringList& NoDsgList() const { return FNoDsgList; }
    void SetNoDsgList(const QStringList& Value) { FNoDsgList = Value; }

    int Order() const { return FOrder; }
    /// Sets the order and names the page "Page: <order>".
    virtual void SetOrder(int Value);
    const QString& PageName() const { return FPageName; }
    virtual void SetPageName(const QString& Value) { FPageName = Value; }
    TDateTime StartDateTime() const { return FStartDateTime; }
    TKivPageState PageState() const { return FPageState; }
    bool AllowDelete() const { return FAllowDelete; }
    void SetAllowDelete(bool Value) { FAllowDelete = Value; }
    bool OkDelete() const;
    bool AbortPrinting() const { return FAbortPrinting; }
    void SetAbortPrinting(bool Value) { FAbortPrinting = Value; }
    /// Pages of the previous pass.
    int PageCount() const override { return FPageCount; }
    void SetPageCount(int Value) { FPageCount = Value; }

    // The run of the page. The report calls, per pass: PageStart, InitReport, BeginDoc,
    // StartReport, Process while Printing, EndReport, EndDoc, PageEnd; after the last
    // pass UnInitReport.

    /// Switches the page setup to inches for the pass; PageEnd sends ssEnd and puts the
    /// unit back.
    void PageStart();
    void PageEnd();
    /// Prepares a pass: band lists, variables, the data. False when the pass must not
    /// run (no data with NoDataQuit). A dataset that does not open, a variable naming
    /// a field its dataset lacks or a failing handler raise.
    bool InitReport();
    /// Raises when the page setup's margins leave no printable height.
    void CheckPrintableHeight() const;
    /// Raises when a band of the run was deleted during it.
    void CheckNoBandDeleted() const;
    /// Begins the output's document (and the preview of the screen destination).
    void BeginDoc();
    /// Prints the report header, starts the first page and prints the group headers.
    void StartReport();
    /// One record: group breaks, the detail band list, the move to the next record.
    /// A nested call (from a message pumped inside the step) does nothing. An error
    /// stops the generation and is raised.
    void Process();
    /// The end of the data: group footers, report footer, the last page footer and
    /// overlays; nothing of that after an abort.
    void EndReport();
    /// Delivers the pass: ends the output's document (the printer job, the file, the
    /// preview window's page file).
    void EndDoc();
    /// Ends the run: the data finishes, the variables stop, the band lists and the RTF
    /// document are finished. Every step runs; the first error is raised afterwards.
    void UnInitReport();
    /// Shows the page file of the screen destination while it grows.
    void Preview();
    /// The user closed the preview window during generation: generation stops and the
    /// window gets what was recorded.
    void AbortGeneration();
    /// Sends `Stat` to the report (which pumps messages), OnUpdateStatus and OnUpdate.
    virtual void UpdateStatus(TKivStatus Stat);

    /// Prints `Band`'s list of the band-list table: its attachments and itself.
    void PrintBandList(TKivBand* Band, bool PageFootBand = false);
    /// Group headers from `GroupLevel` inwards; group footers from the innermost out to
    /// `GroupLevel`.
    void PrintGroupHeads(int GroupLevel);
    void PrintGroupFeet(int GroupLevel);
    /// Notes `Band`'s level as being printed and advances it.
    virtual void AddUpdateBand(TKivBand* Band);
    /// Whether a control, a total or a group of the page refers to `Var`.
    bool VarUsed(const TKivVar* Var) const;

    // The page's data.
    void DataStart();
    void DataSkip();
    void DoSkip();
    void DataFinish();
    void AfterDataSkip();
    /// OnDataFilter's answer for the current record; true without a handler.
    bool DoOnDataFilter();
    /// Pumps the message queue when the time slice since the last pump is used up.
    void PumpMessages();

    // Placing bands and breaking pages.

    /// A new page when `nH` pixels do not fit above the page footer.
    void CheckHeight(int nH);
    void CheckBandHeight(TKivBand* Band);
    /// The page footer's height; 0 while the report header prints.
    int GetPageFootHeight() const;
    /// Places `Band` at YPos: checks the space, draws it (in slices when it stretches)
    /// and moves YPos below it.
    void PrintBand(TKivBand* Band, bool PageFootBand);
    /// Ends the current page (footer, overlays) and starts the next (overlays, border,
    /// page header, repeats). Refused on a page that is still empty.
    virtual void NewPage();
    void PrintPageFoot();
    virtual void PrintOverLays(bool First);
    void PrintBorder();
    /// Saves and clears (or restores) NewPage of every band in `Band`'s list.
    void BandListSaveNewPage(TKivBand* Band, bool Restore);
    void PrintNewPageRepeats();
    void PrintRepeats(TKivBand* Band);
    void RepeatPrintBandList(TKivBand* Band);
    void RepeatPrintBand(TKivBand* Band);
    /// The repeat of a sub-data band with NewPageRepeat that is not printing its
    /// records now: all its records again; otherwise what is attached to it.
    void RepeatSubDataList(TKivSubDataBand* Band, const TKivBandList& List);
    /// Draw at (X, Y) offset by XPos and YPos, only on pages inside the page range.
    void MoveTo(int X, int Y);
    void LineTo(int X, int Y);
    void FillRect(const TRect& Rect);

    // State of the run.

    /// Finished pages inside the page range.
    int PagesPrinted() const { return FPagesPrinted; }
    /// Progress of the pass, 0..100. A run that shows no progress counts its records
    /// only when this is first read.
    int PercentDone() const;
    /// The page is generating records.
    bool Printing() const { return FPrinting; }
    /// The dataset's record count (0 when not asked), and the records moved over.
    int Records() const;
    void SetRecords(int Value)
    {
        FRecords = Value;
        FRecordCountPending = false;
    }
    int Skipped() const { return FSkipped; }
    /// No more records; an OnDataSkip or OnDataStart handler sets it at the end.
    bool DataIsFinished() const { return FDataIsFinished; }
    void SetDataIsFinished(bool Value) { FDataIsFinished = Value; }
    TKivGroupPageState GroupPageState() const { return FGroupPageState; }
    /// The group whose header printed last (-1: none).
    int AtGroupLevel() const { return FAtGroupLevel; }
    /// Where the content at the top of the current page ends.
    int LastPagePos() const { return FLastPagePos; }
    /// No band but the page header has printed in this pass yet.
    bool FirstNewPage() const { return FFirstNewPage; }
    /// Height of the page footer's band list.
    int PFHeight() const { return FPFHeight; }
    /// Rich-text output: bands follow each other without page geometry.
    bool Continuous() const { return FContinuous; }
    /// Bands whose lists are being printed, outermost first.
    const std::vector<TKivBand*>& PrintList() const { return FPrintList; }
    const std::vector<TKivSubDataBand*>& PrintDataList() const { return FPrintDataList; }
    /// Levels of the bands being printed, in the order they were added.
    const std::vector<TKivLevel*>& UpdateBandLevelList() const { return FUpdateBandLevelList; }

    // Events.
    const TNotifyEvent& OnPreview() const { return FOnPreview; }
    void SetOnPreview(TNotifyEvent Value) { FOnPreview = std::move(Value); }
    const TKivOnUpdateStatus& OnUpdateStatus() const { return FOnUpdateStatus; }
    void SetOnUpdateStatus(TKivOnUpdateStatus Value) { FOnUpdateStatus = std::move(Value); }
    const TNotifyEvent& OnUpdate() const { return FOnUpdate; }
    void SetOnUpdate(TNotifyEvent Value) { FOnUpdate = std::move(Value); }
    const TNotifyEvent& OnDataStart() const { return FOnDataStart; }
    void SetOnDataStart(TNotifyEvent Value) { FOnDataStart = std::move(Value); }
    const TNotifyEvent& OnDataSkip() const { return FOnDataSkip; }
    void SetOnDataSkip(TNotifyEvent Value) { FOnDataSkip = std::move(Value); }
    const TNotifyEvent& OnDataFinish() const { return FOnDataFinish; }
    void SetOnDataFinish(TNotifyEvent Value) { FOnDataFinish = std::move(Value); }
    const TKivDataFilterEvent& OnDataFilter() const { return FOnDataFilter; }
    void SetOnDataFilter(TKivDataFilterEvent Value) { FOnDataFilter = std::move(Value); }
    const TNotifyEvent& OnNoData() const { return FOnNoData; }
    void SetOnNoData(TNotifyEvent Value) { FOnNoData = std::move(Value); }
    const TKivOnNewPage& OnNewPage() const { return FOnNewPage; }
    void SetOnNewPage(TKivOnNewPage Value) { FOnNewPage = std::move(Value); }
    const TKivOnBeforeNewPage& OnBeforeNewPage() const { return FOnBeforeNewPage; }
    void SetOnBeforeNewPage(TKivOnBeforeNewPage Value) { FOnBeforeNewPage = std::move(Value); }
    const TKivPageAfterSkipEvent& OnAfterDataSkip() const { return FOnAfterDataSkip; }
    void SetOnAfterDataSkip(TKivPageAfterSkipEvent Value) { FOnAfterDataSkip = std::move(Value); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    /// Outside design time: the page's own font takes the report's resolution.
    void Loaded() override;

private:
    friend class TKivReport;
    /// The detail band's update level, or nullptr.
    TKivLevel* DetailLevel() const;
    /// Whether something sees the run's progress as it goes: a window or a handler.
    bool ShowsProgress() const;
    void UpdatePercentDone() const;
    /// Counts the records now when the count was put off.
    void TakePendingRecordCount() const;
    /// Ends a put-off count at the end of the data, from the records moved over.
    void SettlePendingRecordCount();
    /// Removes one occurrence of `Band`'s level from UpdateBandLevelList.
    void RemoveUpdateBand(const TKivBand* Band);
    /// Runs `Body` with `Item` in GroupPageState; afterwards, also after an exception,
    /// the item is as before.
    template <class F>
    void WithState(TKivGroupPageStateItem Item, F&& Body)
    {
        struct TRestore {
            TKivGroupPageState& State;
            TKivGroupPageStateItem Item;
            bool Was;
            ~TRestore()
            {
                if (!Was)
                    State.Exclude(Item);
            }
        } Restore{FGroupPageState, Item, FGroupPageState.Contains(Item)};
        FGroupPageState.Include(Item);
        Body();
    }
    /// The data header and footer in a sub-data band's list (nullptr when missing).
    struct TDataBands {
        TKivBand* Head = nullptr;
        TKivBand* Foot = nullptr;
    };
    static TDataBands DataBandsOf(const TKivBandList& List);
    /// The height the group headers from `GroupLevel` inwards and the first detail row
    /// take: the visible main and sub bands of their lists.
    int HeightToFirstDetail(int GroupLevel) const;
    /// Starts a new page before the group record at `GroupLevel` when the previous
    /// pass measured it fitting on a fresh page but not in the rest of this one.
    void KeepGroupOnPage(int GroupLevel);
    /// Where the body has reached: YPos, or below the lowest column in progress.
    int BodyBottom() const;
    /// Starts a new page before `Band` when it asks for one, else makes room for it,
    /// then places it.
    void PlaceBand(TKivBand* Band, bool PageFootBand);
    /// Places a band that prints in columns: in the next column of the current row
    /// (across) or below the last one in the current column (down), starting the next
    /// row, column or page when needed.
    void PlaceColumnBand(TKivBand* Band);
    /// Ends the columns in progress: YPos goes below the lowest of them.
    void CloseColumns();
    /// A group that restarts page numbers begins on the current page.
    void StartGroupPages();
    /// A band of the body prints on the current page: a pending group starts here.
    void NoteGroupPage();
    /// The width of a column of `Band`.
    int ColumnWidth(const TKivBand& Band) const;
    /// The records of a sub-data band: its data header, the band and what is attached
    /// to it once per record, its data footer.
    void PrintSubDataList(TKivSubDataBand* Band, const TKivBandList& List, bool PageFootBand);
    /// Case A and B of PrintBand, and the slices of a stretching band.
    void PrintFixedBand(TKivBand* Band, bool PageFootBand);
    void PrintStretchBand(TKivBand* Band);
    void PrintSlices(TKivBand* Band, int FootHeight);
    /// Draws `Band` through the RTF writer or the canvas and moves YPos below it.
    void DrawBand(TKivBand* Band);
    /// A page that ends: PagesPrinted, PgNum, PageNumber; answers whether the next is
    /// inside the page range.
    bool CountFinishedPage();
    /// Ends the output's page and starts the next with the page's settings (after
    /// OnNewPage); nothing for the first page inside the range, which the document
    /// started.
    void StartOutputPage();
    /// Sets or clears Continued on every band.
    void SetBandsContinued(bool Value);
    /// The output calls of a pass, skipped while no document runs (after an abort).
    bool OutputRunning() const;
    /// Appends `Band`, its data headers, its sub bands above, itself, its sub-data
    /// bands, its sub bands below and its data footers.
    void AddSubBand(TKivBand* Band, std::vector<TKivBand*>& NewBands);
    void AddBand(TKivBand* Band, std::vector<TKivBand*>& NewBands);
    void MakeBandList(TKivBand* Band);
    void OrderGroups();
    /// The main bands (report header, page header, group headers outermost first,
    /// detail, group footers, page footer, report footer); missing ones are left out.
    /// Bands print their footers innermost first; the band-list table takes them in
    /// group order.
    enum TFooterOrder : std::uint8_t { foInnermostFirst, foGroupOrder };
    std::vector<TKivBand*> MainBandsInOrder(TFooterOrder FooterOrder) const;

    TKivReport* FReport = nullptr;
    std::unique_ptr<TKivPageSetup> FPageSetup;
    // A length of the page setup in pixels with the page setup's revision and the
    // resolution it was worked out at: bands ask for the margins and the page height
    // several times each, and events may change the page setup at any time.
    struct TSetupPixels {
        quint64 Revision = 0; // no page setup's: worked out at the first question
        int PixelsPerInch = 0;
        int Pixels = 0;
    };
    mutable TSetupPixels FPageWidthPixels;
    mutable TSetupPixels FPageHeightPixels;
    mutable TSetupPixels FLeftMarginPixels;
    mutable TSetupPixels FTopMarginPixels;
    /// The pixels of Cache, worked out again from Length (in the page setup's units)
    /// when the page setup or the resolution has changed since.
    int SetupPixels(TSetupPixels& Cache, double Length) const;
    int FXPos = 0;
    int FYPos = 0;
    TZelOutput* FPrintTo = nullptr;
    std::unique_ptr<TKivRtfFile> FRtfWriter;
    int FPgNum = 1;
    int FPageNumber = 1;
    std::unique_ptr<TDataLink> FDataLink;
    TDataSource* FLinkedSource = nullptr; // the link's source, for its removal
    TDataSet* FDataSet = nullptr;
    TZelDataSourceManager FDataSourceManager;

    std::vector<TKivBand*> FBands;
    std::vector<TKivSubBand*> FSubBands;
    std::vector<TKivSubDataBand*> FSubDataBands;
    std::vector<TKivDataHeadBand*> FDataHFBands;
    std::vector<TKivOverlayBand*> FOverLayBands;
    std::vector<TKivGroup*> FGroups;
    std::vector<TKivDSGuide*> FDataSourceList;
    std::vector<TDataSource*> FFullDSList;
    QStringList FFullDSNames;
    TKivBandListTable FPageList;
    std::vector<TKivBand*> FMainList;
    std::vector<TKivOverlayBand*> FOverLayList;

    TKivBand* FHead = nullptr;
    TKivBand* FPageHead = nullptr;
    TKivBand* FDetail = nullptr;
    TKivBand* FPageFoot = nullptr;
    TKivBand* FFoot = nullptr;

    bool FTwoPass = false;
    bool FClipLabels = false;
    TKivBorderType FBorderType = btNone;
    TKivOutputType FOutputType = otNormal;
    QString FZelFileName;
    QString FDescription;
    QString FRtfFile;
    bool FCloseDataSet = false;
    TKivDataRange FDataRange = drAllRecords;
    bool FOmitLastPgFt = false;
    bool FCloseDataSources = true;
    bool FNoDataQuit = false;
    bool FNoRecordCount = false;
    bool FGroupPageBreaks = false;
    QStringList FNoDsgList;
    int FOrder = 0;
    QString FPageName;
    TDateTime FStartDateTime;
    TKivPageState FPageState;
    bool FAllowDelete = false;
    bool FAbortPrinting = false;
    int FPageCount = 0;

    // Run state.
    TKivUnits FSavedUnits{};
    std::vector<TKivBand*> FPrintList;
    std::vector<TKivSubDataBand*> FPrintDataList;
    std::vector<TKivLevel*> FUpdateBandLevelList;
    TKivGroupPageState FGroupPageState;
    int FAtGroupLevel = -1;
    bool FFirstNewPage = true;
    bool FFirstBorder = true;
    bool FPrintedHead = false;
    int FLastPagePos = 0;
    int FPFHeight = 0;
    bool FContinuous = false;
    int FPagesPrinted = 0;
    mutable int FPercentDone = 0;
    int FSkipped = 0;
    mutable int FRecords = 0;
    mutable bool FRecordCountPending = false; // counted when first asked for
    bool FDataIsFinished = false;
    bool FPrinting = false;
    bool FFirstTime = false;
    bool FInProcess = false;
    bool FBandListsBuilt = false;
    bool FInRun = false;        // from InitReport to the end of UnInitReport
    // Pages of the groups that restart page numbers: the page where the current one
    // started and the last it printed on, its index in the pass, whether the next
    // starts with the band or page now coming, and the page counts of this pass and
    // the previous one.
    int FGroupPageFirst = 1;
    int FGroupLastPage = 1;
    int FGroupInstance = -1;
    bool FGroupStartPending = false;
    std::vector<int> FGroupPageCounts;
    std::vector<int> FLastGroupPageCounts;
    TKivGroupHeights FGroupHeights;
    // The band whose columns are in progress on the current page, the column its last
    // print used, where the columns start and how far down the lowest one reaches.
    TKivBand* FColumnBand = nullptr;
    int FColumn = 0;
    int FColumnTop = 0;
    int FColumnBottom = 0;
    QString FDeletedInRun;      // a band deleted while the run walked its lists
    std::int64_t FLastPump = 0; // monotonic milliseconds of the last message pump

    TNotifyEvent FOnPreview;
    TKivOnUpdateStatus FOnUpdateStatus;
    TNotifyEvent FOnUpdate;
    TNotifyEvent FOnDataStart;
    TNotifyEvent FOnDataSkip;
    TNotifyEvent FOnDataFinish;
    TKivDataFilterEvent FOnDataFilter;
    TNotifyEvent FOnNoData;
    TKivOnNewPage FOnNewPage;
    TKivOnBeforeNewPage FOnBeforeNewPage;
    TKivPageAfterSkipEvent FOnAfterDataSkip;
};

/// The report page that attached bands and groups are placed on.
class TKivGrouppage : public TKivPage {
    KIV_PERSISTENT(TKivGrouppage, TKivPage)
public:
    explicit TKivGrouppage(TComponent* AOwner = nullptr);
};

/// The component that holds a report definition: the root of the report tree, with
/// its pages. Never visible.
class TKivReport : public TScrollBox {
    KIV_PERSISTENT(TKivReport, TScrollBox)
public:
    explicit TKivReport(TComponent* AOwner = nullptr);
    ~TKivReport() override;

    /// Stores "PixelsPerInch", "STop", "SLeft", "SWidth", "SHeight", "MTop", "MLeft",
    /// "SAlign" and "Version".
    void DefineProperties(TFiler& Filer) override;
    /// The report control is never shown: it stays invisible.
    void SetVisible(bool Value) override;

    /// The report's pages in insertion order; the first is the one a run uses.
    const std::vector<TKivPage*>& Pages() const { return FPages; }
    /// The current page: the one inserted last, nullptr when it was removed.
    TKivPage* Page() const { return FPage; }
    /// Called by a page parented to this report: adds it, makes it the current page.
    void InsertPage(TKivPage* APage);
    /// Called by a page taken out of this report.
    void RemovePage(TKivPage* APage);
    /// Creates a TKivGrouppage owned by the report's owner, parented here, named
    /// automatically from "ReportPage", with Order = the number of pages.
    TKivGrouppage* ToolAddPage();

    int PixelsPerInch() const { return FPixelsPerInch; }
    void SetPixelsPerInch(int Value) { FPixelsPerInch = Value; }
    bool Prompt() const { return FPrompt; }
    void SetPrompt(bool Value) { FPrompt = Value; }
    bool AutoRun() const { return FAutoRun; }
    void SetAutoRun(bool Value) { FAutoRun = Value; }
    bool SuppressStatus() const { return FSuppressStatus; }
    void SetSuppressStatus(bool Value) { FSuppressStatus = Value; }
    bool Minimized() const { return FMinimized; }
    void SetMinimized(bool Value) { FMinimized = Value; }
    bool DesignPreview() const { return FDesignPreview; }
    void SetDesignPreview(bool Value) { FDesignPreview = Value; }
    TKivVersion Version() const { return FVersion; }
    void SetVersion(TKivVersion Value) { FVersion = Value; }
    bool OkDelete() const;

    // Design-time bounds, stored with the definition.
    int STop() const { return FSTop; }
    void SetSTop(int Value) { FSTop = Value; }
    int SLeft() const { return FSLeft; }
    void SetSLeft(int Value) { FSLeft = Value; }
    int SWidth() const { return FSWidth; }
    void SetSWidth(int Value) { FSWidth = Value; }
    int SHeight() const { return FSHeight; }
    void SetSHeight(int Value) { FSHeight = Value; }
    int MTop() const { return FMTop; }
    void SetMTop(int Value) { FMTop = Value; }
    int MLeft() const { return FMLeft; }
    void SetMLeft(int Value) { FMLeft = Value; }
    TAlign SAlign() const { return FSAlign; }
    void SetSAlign(TAlign Value) { FSAlign = Value; }

    const TKivPromptPrintEvent& OnPromptPrint() const { return FOnPromptPrint; }
    void SetOnPromptPrint(TKivPromptPrintEvent Value) { FOnPromptPrint = std::move(Value); }
    const TKivReportPrintEvent& OnBeforePrint() const { return FOnBeforePrint; }
    void SetOnBeforePrint(TKivReportPrintEvent Value) { FOnBeforePrint = std::move(Value); }
    const TKivReportPrintEvent& OnAfterPrint() const { return FOnAfterPrint; }
    void SetOnAfterPrint(TKivReportPrintEvent Value) { FOnAfterPrint = std::move(Value); }

    // The run.

    /// Runs the report to its end (every pass) over its first page. Any error of the
    /// run (a dataset that does not open, a handler that raises, a write that fails,
    /// the printer) ends it at once: what was recorded is discarded, the run is torn
    /// down, and the first error is raised again here. Does nothing while a run is in
    /// progress.
    void Run();
    /// Stops the generation after the record in progress; nothing outside a run.
    void AbortReport();
    /// Prepares a run; true when one has started.
    bool InitReport();
    /// One step of a run: a record, the end of a pass or the start of the next.
    void ProcessReport();
    /// Starts a pass.
    void Process();
    /// Ends the run and frees what it made; the page setup is as before the run.
    void EndReport();
    /// Asks whether and where to print: OnPromptPrint, else CustomPrompt, else the
    /// destination dialog; without any of them the answer is true.
    virtual bool PromptPrint(TKivPage* APage);
    /// Fire OnBeforePrint and OnAfterPrint at the start and end of every pass; an
    /// exception ends the run.
    virtual void BeforePrint();
    virtual void AfterPrint();
    /// Called by the page on every status change: pumps messages unless
    /// SuppressStatus.
    void UpdateStatus(int pg);

    bool Printing() const { return FPrinting; }
    /// The user chose to discard the report being generated.
    bool CancelPrintJob() const { return FCancelPrintJob; }
    void SetCancelPrintJob(bool Value) { FCancelPrintJob = Value; }
    /// The error Run raises at its end; empty when none.
    const QString& ExceptionText() const { return FExceptionText; }
    /// The pass in progress (0 before the first) and the number of passes.
    int Pass() const { return FPass; }
    int PassCount() const { return FPassCount; }
    /// The page a run uses: the first of Pages; nullptr outside a run.
    TKivPage* RunPage() const { return FGroupPage; }
    /// The output of the run; nullptr outside a run and for rich-text output.
    TZelOutput* PrintTo() const { return FPrintTo.get(); }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    /// Outside design time: the report's own font takes its resolution.
    void Loaded() override;
    /// Outside design time: runs the report when AutoRun is set.
    void LoadCompleted() override;

private:
    std::vector<TKivPage*> FPages;
    TKivPage* FPage = nullptr;
    bool FPrompt = true;
    int FPixelsPerInch;
    bool FAutoRun = false;
    int FSTop = 0;
    int FSLeft = 0;
    int FSWidth = 800;
    int FSHeight = 400;
    int FMTop = 0;
    int FMLeft = 0;
    TAlign FSAlign = alNone;
    bool FMinimized = false;
    TKivVersion FVersion = vZEL1_0;
    bool FDesignPreview = false;
    bool FSuppressStatus = false;
    TKivPromptPrintEvent FOnPromptPrint;
    TKivReportPrintEvent FOnBeforePrint;
    TKivReportPrintEvent FOnAfterPrint;

    friend class TKivPage;
    /// Shows the status window of a pass when the destination calls for one.
    void ShowStatus();
    /// Closes the status window and gives the page its own status handler back.
    void CloseStatus();
    /// The destination of the output for the pass now starting.
    TZelDestination PassDestination() const;
    /// The output takes the run page's printer settings.
    void ApplyPrinterSettings();
    /// Keeps the first error of the run for Run to raise: a text (as the printer
    /// reports it), or the exception itself, which Run raises again as it was.
    void NoteException(const QString& Text);
    void NoteException(std::exception_ptr Error);
    /// Called while an exception of the run is handled: keeps it, discards what the
    /// pass recorded and tears the run down.
    void FailRun();
    /// What the run made is to be dropped: the user cancelled it, or it failed.
    bool Discarding() const { return FCancelPrintJob || FRunError || !FExceptionText.isEmpty(); }

    bool FPrinting = false;
    bool FCancelPrintJob = false;
    bool FSavePrompt = false;
    TKivPage* FGroupPage = nullptr;
    std::unique_ptr<TKivPageSetup> FSaveSetup;
    std::unique_ptr<TZelOutput> FPrintTo;
    std::unique_ptr<TReportStatusWindow> FStatusWin;
    int FPassCount = 1;
    int FPass = 0;
    QString FExceptionText;
    std::exception_ptr FRunError;
    // The page's own status handlers, given back when a run no longer needs its own.
    TKivOnUpdateStatus FSavedOnUpdateStatus;
    TNotifyEvent FSavedOnUpdate;
};

/// The SetParent of a member that only a TKivGrouppage holds (a group, a data-source
/// guide): nullptr or a TKivGrouppage, anything else raises EAbort before anything
/// changes; the member moves from its old page's list (`Remove`) to the new one's
/// (`Insert`), and `Page` follows.
template <class M>
void KivSetGrouppageParent(M* Member, TWinControl* AParent, TKivPage*& Page, void (TKivPage::*Remove)(M*),
                           void (TKivPage::*Insert)(M*))
{
    if (AParent == Member->Parent())
        return;
    auto* const NewPage = dynamic_cast<TKivGrouppage*>(AParent);
    if (AParent && !NewPage)
        Abort();
    Member->TControl::SetParent(AParent);
    if (Page)
        (Page->*Remove)(Member);
    Page = NewPage;
    if (Page) {
        // The page must hear of the member's deletion whoever owns the two.
        Member->FreeNotification(Page);
        (Page->*Insert)(Member);
    }
}

} // namespace kiv
