#pragma once

#include "kiv/controls/KivCtrl.h"

#include <memory>

namespace kiv {

class TZelRtfDraw;

/// Prints rich text (an RTF document, or plain text) from a report variable, normally
/// a memo or blob field. The label measures how much of the document fits in the space
/// left with a TZelRtfDraw, records that character range on the canvas, and, when it
/// stretches, goes on with the next range on the following pages until the whole
/// document is printed. It writes nothing in rich-text output.
class TKivRichTextLabel : public TKivLabel {
    KIV_PERSISTENT(TKivRichTextLabel, TKivLabel)
public:
    explicit TKivRichTextLabel(TComponent* AOwner = nullptr);
    ~TKivRichTextLabel() override;

    /// The variable whose stream holds the document; not owned.
    TKivVar* Variable() const { return FVariable; }
    void SetVariable(TKivVar* Value);
    /// Pixels kept free below the text inside the label; 20 at first.
    int BottomMargin() const { return FBottomMargin; }
    void SetBottomMargin(int Value) { FBottomMargin = Value; }
    /// Apply the label's font as the document's default font.
    bool SetDefaultFont() const { return FSetDefaultFont; }
    void SetSetDefaultFont(bool Value) { FSetDefaultFont = Value; }

    /// Loads the document and starts it at its first character.
    void StartPrint() override;
    int SpendHeight(TKivPage& Page, int Space) override;
    int PrintHeight(TKivPage& Page, int Space, int Taking) override;
    /// The whole label in a band that does not stretch: what fits in its height.
    void Print(TKivPage& Page, int Space) override;
    void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) override;
    void PrintLabel(TZelCanvas& ZelCanvas, const TRect& Rect, int Space) override;
    bool UsesVariable(const TKivVar* Var) const override;

    /// Draws the next range into Rect: with Stretch as much as fits in Space, else what
    /// fits in the label's height. Answers the height taken.
    int PrintMemo(TZelCanvas& ZelCanvas, const TRect& Rect, int Space);

protected:
    /// The variable's name, or "Fill in variable.".
    QString GetDataNow() override;
    QString GetDisplayText() const override;

private:
    /// A fresh engine with the label's font and SetDefaultFont, at the label's
    /// resolution; with an active variable its document loaded.
    void PrepareEngine();
    /// Sets what every measurement needs again: count cleared, resolution, font.
    void PrepareMeasure();
    bool VariableActive() const;

    TKivVar* FVariable = nullptr;
    std::unique_ptr<TZelRtfDraw> FRtfDraw;
    int FBottomMargin = 20;
    bool FSetDefaultFont = false;
};

} // namespace kiv
