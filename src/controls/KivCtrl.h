#pragma once
// The printable labels of a band: the label base and the text, variable, total and
// check-box labels. A band drives them through TKivBandControl; they draw on the
// page's recording canvas or write rows of the page's RTF document.

#include "kiv/engine/KivBandControl.h"
#include "kiv/engine/KivRep.h"
#include "kiv/export/KivRtf.h"
#include "kiv/output/ZelUtil.h"
#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/values/KivData.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <memory>

namespace kiv {

class TBrush;
class TPen;
class TKivDBVar;
class TKivExpression;
class TKivLevel;
class TKivTotalvar;
class TKivVar;
class TKivVarExprContext;
class TZelCanvas;
class TZelMemo;

/// Whether a label's text is clipped to its rectangle.
KIV_ENUM(TKivClipTypes, std::uint8_t,
    ctDefault, // as the page's ClipLabels says
    ctClip,
    ctNoClip);

/// Vertical placement of a label's text: laMiddle puts the base line on the centre,
/// laCenterVert centres a box of four thirds of the character height.
KIV_ENUM(TKivVerticalAlign, std::uint8_t, laTop, laMiddle, laBottom, laCenterVert);

/// The mark of a check label.
KIV_ENUM(TKivCheckStyle, std::uint8_t, csCross, csCheck);

/// Text angle in degrees, 0..360.
using TKivRotateFont = std::uint16_t;
/// Line pitch of wrapped text in percent of the font's height, 25..300.
using TKivWrapHeightPercent = std::uint16_t;

class TKivLabel;
/// Decides whether a label prints now; `Result` is false on entry.
using TKivLabelPrintWhenEvent = std::function<void(TKivLabel* lb, bool& Result)>;
using TKivLabelPrintEvent = std::function<void(TKivLabel* lb)>;

/// The base of every printable control: alignment, border, background (colour, shade
/// or transparent), clipping, rotation, the print-when decision and the print events.
/// It prints DataNow as one line of text; subclasses change the text and the drawing.
///
/// A label sits on a band; its bounds are report pixels relative to the band, and its
/// font is sized in report pixels once the form is loaded. There is no designer: what
/// only a designer paints or sizes (the design frame, AutoSize's sizing) is not done.
class TKivLabel : public TKivBandControl {
    KIV_PERSISTENT(TKivLabel, TKivBandControl)
public:
    /// Transparent, 65 x 17 pixels, left and bottom aligned, border margin 2.
    explicit TKivLabel(TComponent* AOwner = nullptr);
    ~TKivLabel() override;

    /// Reads a stored "AutoSize" and drops it (subclasses that use it publish it).
    void DefineProperties(TFiler& Filer) override;

    // --- look --------------------------------------------------------------------------
    /// Nothing is filled behind the text.
    bool Transparent() const { return FTransparent; }
    void SetTransparent(bool Value) { FTransparent = Value; }
    bool AutoSize() const { return FAutoSize; }
    virtual void SetAutoSize(bool Value) { FAutoSize = Value; }
    TKivClipTypes ClipType() const { return FClipType; }
    void SetClipType(TKivClipTypes Value) { FClipType = Value; }
    TKivVerticalAlign AlignVertical() const { return FVerticalAlign; }
    void SetAlignVertical(TKivVerticalAlign Value) { FVerticalAlign = Value; }
    TKivHorizontalAlign AlignHorizontal() const override { return FHorizontalAlign; }
    void SetAlignHorizontal(TKivHorizontalAlign Value) { FHorizontalAlign = Value; }
    TKivBorderType BorderType() const { return FBorderType; }
    virtual void SetBorderType(TKivBorderType Value) { FBorderType = Value; }
    bool WrapText() const { return FWrapText; }
    /// True also sets Stretch, except while the label is read from a form file.
    virtual void SetWrapText(bool Value);
    /// The label may grow downwards beyond its height (wrapped text).
    bool Stretch() const { return FStretch; }
    virtual void SetStretch(bool Value) { FStretch = Value; }
    TKivRotateFont RotateFont() const { return FRotateFont; }
    /// Raises ERangeError above 360.
    virtual void SetRotateFont(TKivRotateFont Value);
    TZelShadePercent Shade() const { return FShade; }
    /// A shade other than spNone also makes the label opaque.
    virtual void SetShade(TZelShadePercent Value);
    /// Pixels between the rectangle's edge and the text.
    int BorderMargin() const { return FBorderMargin; }
    void SetBorderMargin(int Value) { FBorderMargin = Value; }
    /// The background colour of an opaque, unshaded label is the control's Color.
    TBrush* Brush() const { return FBrush.get(); }
    void SetBrush(const TBrush* Value);
    /// The pen of lines, shapes and check marks.
    TPen* Pen() const { return FPen.get(); }
    void SetPen(const TPen* Value);

    // --- printing ----------------------------------------------------------------------
    /// Run-time switch: False keeps the label from printing.
    bool IsVisible() const { return FIsVisible; }
    void SetIsVisible(bool Value) { FIsVisible = Value; }
    /// First slice of a print that may take several; used by subclasses.
    bool FirstTime() const { return FFirstTime; }
    void SetFirstTime(bool Value) { FFirstTime = Value; }
    /// The rich-text row of the band the label is written in.
    int Row() const { return FRow; }
    void SetRow(int Value) { FRow = Value; }
    /// The label takes part in rich-text output.
    bool RtfPrint() const { return FRtfPrint; }
    void SetRtfPrint(bool Value) { FRtfPrint = Value; }

    /// A condition in the expression language (see docs/form-files.md, "Expressions")
    /// over the page's variables, fields and parameters; empty means none. The label
    /// prints only where it is True (null counts as False).
    const QString& PrintWhen() const { return FPrintWhen; }
    void SetPrintWhen(const QString& Value);
    const TKivLabelPrintWhenEvent& LabelPrintWhen() const { return FLabelPrintWhen; }
    void SetLabelPrintWhen(TKivLabelPrintWhenEvent Value) { FLabelPrintWhen = std::move(Value); }
    const TKivLabelPrintEvent& OnBeforePrint() const { return FOnBeforePrint; }
    void SetOnBeforePrint(TKivLabelPrintEvent Value) { FOnBeforePrint = std::move(Value); }
    const TKivLabelPrintEvent& OnAfterPrint() const { return FOnAfterPrint; }
    void SetOnAfterPrint(TKivLabelPrintEvent Value) { FOnAfterPrint = std::move(Value); }

    /// The band's resolution, or the screen's off a band.
    int PixelsPerInch() const;
    /// The text is clipped: ctClip, or ctDefault on a page with ClipLabels.
    bool ClipRect() const;
    /// The text-alignment flags (TA_...) of the alignment.
    quint16 AlignFlags() const;
    /// The anchor point in the band: one pixel inside the edge the text aligns to, or
    /// the middle.
    int XPos() const;
    int YPos() const;
    /// The text to print.
    QString DataNow() { return GetDataNow(); }
    /// The text to show: the caption here.
    QString DisplayText() const { return GetDisplayText(); }
    /// IsVisible, not yet ended, PrintWhen (when set, on a page) is True, and
    /// LabelPrintWhen (when assigned) said so. PrintWhen is compiled at the first call
    /// of a pass, when the page's data has started; a fault in it raises an Exception
    /// naming the label and the column.
    bool PrintOk();
    /// A pass begins: PrintWhen is compiled again at its first use.
    void StartPass() override;

    /// EndPrint := not PrintOk.
    void StartPrint() override;
    /// Top + Height when PrintOk, else 0.
    int SpendHeight(TKivPage& Page, int Space) override;
    /// Prints when PrintOk and answers Top + Height (else 0); the label has ended.
    int PrintHeight(TKivPage& Page, int Space, int Taking) override;
    /// Draws the label at the page's position plus Left and Top, between the print
    /// events, when PrintOk; the label has ended.
    void Print(TKivPage& Page, int Space) override;
    /// In row Row: the tab stop of the label's anchor (left edge, middle or right edge).
    void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    /// In row Row: a tab and DataNow, between the print events. A label ends once its
    /// row has passed; with RtfPrint False it ends at once.
    void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    /// Draws the label into `Rect` (page pixels); `Space` is what the page has left.
    virtual void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space);

    /// Call OnBeforePrint / OnAfterPrint; an error ends the run.
    void BeforePrint();
    void AfterPrint();
    /// The text's reference point for a rectangle starting at X (Y).
    int GetXSpot(int X) const;
    int GetYSpot(int Y) const;
    /// The background: nothing when transparent, else shaded or filled with Color;
    /// the canvas brush is clear afterwards.
    void InitPrint(TZelCanvas& ZelCanvas, const TRect& Rect);
    void PrintBorder(TZelCanvas& ZelCanvas, const TRect& Rect);

protected:
    virtual QString GetDataNow();
    virtual QString GetDisplayText() const;
    /// At run time the label's own font is given the band's resolution, keeping its
    /// height in pixels.
    void Loaded() override;
    /// Called by Print before the label draws; answers the space PrintLabel gets.
    virtual int BeginPrint(int Space) { return Space; }

    /// The label's rectangle on the page, `TopOffset` below the band's top.
    TRect PageRect(const TKivPage& Page, int TopOffset) const;
    /// The page's recording canvas; raises EInvalidOperation when it has none.
    TZelCanvas& CanvasOf(const TKivPage& Page) const;
    /// One line of text as the base label draws it: background, font, alignment,
    /// angle, clipped or not, border.
    void PrintText(TZelCanvas& ZelCanvas, const TRect& Rect, const QString& Text);
    /// Twips of `Pixels` at the label's resolution.
    int Twips(int Pixels) const;
    TKivTabAlignment TabAlignment() const;
    /// Defines the tab stop of the label's anchor.
    void DefineOwnTab(TKivRtfFile& Rtf) const;
    /// Switches to the font without underline, so that the gap before the text is
    /// never underlined, moves to the next tab stop and writes `Text` in the font.
    void WriteTabbedText(TKivRtfFile& Rtf, const QString& Text) const;
    /// Writes `Text` as the label's cell of a row, between the print events.
    void WriteRtfCell(TKivRtfFile& Rtf, const QString& Text);

private:
    TKivClipTypes FClipType = ctDefault;
    TKivVerticalAlign FVerticalAlign = laBottom;
    TKivHorizontalAlign FHorizontalAlign = laLeft;
    bool FFirstTime = false;
    bool FWrapText = false;
    bool FStretch = false;
    bool FTransparent = true;
    TKivBorderType FBorderType = btNone;
    std::unique_ptr<TBrush> FBrush;
    std::unique_ptr<TBrush> FBrushSet; // working brush handed to the canvas
    std::unique_ptr<TPen> FPen;
    /// True when the label's PrintWhen condition holds; compiles it first.
    bool PrintWhenHolds();

    QString FPrintWhen;
    std::unique_ptr<TKivVarExprContext> FPrintWhenContext;
    std::unique_ptr<TKivExpression> FPrintWhenExpression;
    TKivLabelPrintWhenEvent FLabelPrintWhen;
    TKivLabelPrintEvent FOnBeforePrint;
    TKivLabelPrintEvent FOnAfterPrint;
    int FRow = 0;
    bool FRtfPrint = true;
    TKivRotateFont FRotateFont = 0;
    TZelShadePercent FShade = spNone;
    int FBorderMargin = 2;
    bool FIsVisible = true;
    bool FAutoSize = false;
};

/// The common base of text and variable labels: one line like the base label, or,
/// when the text wraps (WrapText, or a memo or blob variable), a block of lines laid
/// out by the label's memo, which may stretch its band and continue on the following
/// pages line by line.
///
/// The text comes from, in this order: an active variable through DataFormat, the
/// caption, the fixed Lines, DisplayText.
class TKivTVLabel : public TKivLabel {
    KIV_PERSISTENT(TKivTVLabel, TKivLabel)
public:
    explicit TKivTVLabel(TComponent* AOwner = nullptr);
    ~TKivTVLabel() override;

    /// The variable printed (not owned); cleared when it is deleted.
    TKivVar* Variable() const { return FVariable; }
    void SetVariable(TKivVar* Value);
    /// The next wrapped line to print.
    int DataRow() const { return FDataRow; }
    void SetDataRow(int Value) { FDataRow = Value; }
    TKivWrapHeightPercent WrapHeightPercent() const { return FWrapHeightPercent; }
    /// Raises ERangeError outside 25..300.
    void SetWrapHeightPercent(TKivWrapHeightPercent Value);
    /// Wrapped lines are justified, whatever the horizontal alignment.
    bool JustifyMemo() const { return FJustifyMemo; }
    void SetJustifyMemo(bool Value) { FJustifyMemo = Value; }
    TKivFormat* DataFormat() const { return FDataFormat.get(); }
    /// A value equal to the previous record's is not printed (the first record of a
    /// pass always is).
    bool SuppressRepeats() const { return FSuppressRepeats; }
    void SetSuppressRepeats(bool Value) { FSuppressRepeats = Value; }
    /// Fixed text lines.
    const QStringList& Lines() const { return FLines; }
    void SetLines(const QStringList& Value) { FLines = Value; }
    bool SuppressBlankLines() const { return FSuppressBlankLines; }
    void SetSuppressBlankLines(bool Value) { FSuppressBlankLines = Value; }
    /// Empty lines at the start and end, and at the top of a continuation, are dropped.
    bool SuppressWhiteSpace() const { return FSuppressWhiteSpace; }
    void SetSuppressWhiteSpace(bool Value) { FSuppressWhiteSpace = Value; }
    /// A database variable prints its field's display text instead of the value.
    bool UseDisplayText() const { return FUseDisplayText; }
    void SetUseDisplayText(bool Value) { FUseDisplayText = Value; }
    TZelMemo& ZelMemo() const { return *FZelMemo; }

    /// The label prints through the memo: a memo or blob variable, or WrapText.
    bool IsMemo() const;
    /// Fills the memo with the label's settings and text, and lays it out.
    virtual void UpdateMemo();
    /// Draws the wrapped lines from DataRow on into Rect, advances DataRow and answers
    /// the height used. Stretching, it draws the whole lines that fit `Space` (the
    /// first slice at least one and at least Height tall); a later slice that fits no
    /// line takes all of `Space`, so that the band breaks, unless the line is taller
    /// than any page: it is then drawn alone. Without Stretch it draws the lines that
    /// fit Height, at least one, and ends.
    int PrintMemo(TZelCanvas& ZelCanvas, const TRect& Rect, int Space);
    /// The height the coming slice needs, drawing nothing.
    int SpendMemo(TKivPage& Page, int Space);

    void StartPass() override;
    void StartPrint() override;
    int SpendHeight(TKivPage& Page, int Space) override;
    int PrintHeight(TKivPage& Page, int Space, int Taking) override;
    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;
    void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    bool UsesVariable(const TKivVar* Var) const override;

protected:
    QString GetDataNow() override;
    int BeginPrint(int Space) override;
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    /// The variable when it is set and active.
    TKivVar* ActiveVariable() const;
    /// The database variable whose display text prints, or nullptr.
    TKivDBVar* DisplayTextVariable() const;
    /// The one-line text: an active database variable's display text with
    /// UseDisplayText, else DataNow.
    QString LineText();
    /// Whether the active variable repeats the previous record's value (and so is
    /// not printed).
    bool IsRepeated(TKivVar& Var);
    /// A copy of FFormatted, or FFormatted itself when its buffer is shared.
    QString HandOutFormatted();
    /// The memo's line pitch, at least 1.
    int LineHeight() const;
    /// Wrapped lines that fit a later slice of `Space` pixels, at most those left.
    int LinesThatFit(int Space) const;
    /// Replaces the memo's text with `Text` as UTF-16 with a byte-order mark.
    void SetMemoText(const QString& Text);
    /// One tab stop per tab part of wrapped line `Line`.
    void DefineWrappedTabs(TKivRtfFile& Rtf, int Line);

    TKivVar* FVariable = nullptr;
    int FDataRow = 0;
    TKivWrapHeightPercent FWrapHeightPercent = 100;
    std::unique_ptr<TZelMemo> FZelMemo;
    bool FJustifyMemo = false;
    std::unique_ptr<TKivFormat> FDataFormat;
    // What the variable's values are formatted into. GetDataNow hands out a copy of a
    // number or date written here; once that copy is gone, the next value is formatted
    // into the same buffer.
    QString FFormatted;
    bool FSuppressRepeats = false;
    QStringList FLines;
    bool FSuppressBlankLines = false;
    bool FSuppressWhiteSpace = false;
    bool FUseDisplayText = false;
    bool FRepeatsStarted = false; // a value was printed in this pass
    bool FStarved = false;        // the last slice fitted no line
    int FMostSpace = 0;           // the most space a slice of this print was given
};

/// A label that prints its caption or, without one, its fixed lines.
class TKivTextLabel : public TKivTVLabel {
    KIV_PERSISTENT(TKivTextLabel, TKivTVLabel)
public:
    explicit TKivTextLabel(TComponent* AOwner = nullptr);
};

/// A label that prints the current value of a report variable through its format.
class TKivvarlabel : public TKivTVLabel {
    KIV_PERSISTENT(TKivvarlabel, TKivTVLabel)
public:
    explicit TKivvarlabel(TComponent* AOwner = nullptr);

protected:
    /// The variable's name, or empty.
    QString GetDisplayText() const override;
};

/// A label that prints one total of a total variable at an update level: the band's
/// own level with AutoLevel (or without Level), else Level. Right aligned.
class TKivTotalvarLabel : public TKivLabel {
    KIV_PERSISTENT(TKivTotalvarLabel, TKivLabel)
public:
    explicit TKivTotalvarLabel(TComponent* AOwner = nullptr);
    ~TKivTotalvarLabel() override;

    TKivTotalvar* TotalVariable() const { return FTotalVariable; }
    void SetTotalVariable(TKivTotalvar* Value) { SetReference(FTotalVariable, Value); }
    TKivLevel* Level() const { return FLevel; }
    void SetLevel(TKivLevel* Value) { SetReference(FLevel, Value); }
    bool AutoLevel() const { return FAutoLevel; }
    void SetAutoLevel(bool Value) { FAutoLevel = Value; }
    TKivTotalType TotalType() const { return FTotalType; }
    void SetTotalType(TKivTotalType Value) { FTotalType = Value; }
    TKivFloatFormat* DataFormat() const { return FDataFormat.get(); }
    /// The level whose total prints.
    TKivLevel* PrintLevel() const;

    bool UsesVariable(const TKivVar* Var) const override;
    /// A run does not start while the label has no total variable to print.
    void StartPass() override;

protected:
    QString GetDataNow() override;
    /// The total variable's name, or "Fill in variable.".
    QString GetDisplayText() const override;

private:
    TKivTotalvar* FTotalVariable = nullptr;
    bool FAutoLevel = true;
    TKivLevel* FLevel = nullptr;
    TKivTotalType FTotalType = ttSum;
    std::unique_ptr<TKivFloatFormat> FDataFormat;
};

/// A check box that is marked while its boolean variable is True (and always without
/// a variable); in rich-text output it writes "Y" or "N". 12 x 12 pixels.
class TKivCheckLabel : public TKivLabel {
    KIV_PERSISTENT(TKivCheckLabel, TKivLabel)
public:
    explicit TKivCheckLabel(TComponent* AOwner = nullptr);

    TKivVar* Variable() const { return FVariable; }
    void SetVariable(TKivVar* Value) { SetReference(FVariable, Value); }
    TKivCheckStyle CheckStyle() const { return FCheckStyle; }
    void SetCheckStyle(TKivCheckStyle Value) { FCheckStyle = Value; }
    /// The box is marked.
    bool Marked();

    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;
    /// Nothing: the check label defines its tab stop with its text.
    void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    bool UsesVariable(const TKivVar* Var) const override;

protected:
    /// "Y" when marked, else "N".
    QString GetDataNow() override;
    /// The variable's name, or "Fill in variable.".
    QString GetDisplayText() const override;

private:
    TKivVar* FVariable = nullptr;
    TKivCheckStyle FCheckStyle = csCross;
};

} // namespace kiv
