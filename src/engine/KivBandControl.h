#pragma once
// What a band needs of the printable controls placed on it. The labels of the controls
// folder derive from TKivBandControl; the engine drives them through this interface
// only, so that it knows nothing of any particular kind of label.

#include "kiv/platform/classes/Control.h"
#include "kiv/platform/rtl/EnumInfo.h"

namespace kiv {

class TKivBand;
class TKivPage;
class TKivRtfFile;
class TKivVar;

/// Horizontal placement of a control's text, also the anchor by which a band orders
/// its controls in rich-text rows.
KIV_ENUM(TKivHorizontalAlign, std::uint8_t, laLeft, laCenter, laRight);

/// A printable control on a band. Its Left, Top, Width and Height are report pixels
/// relative to the band. A band that does not stretch calls Print on each control; a
/// stretching band calls StartPrint, then per slice SpendHeight on the controls that
/// have not ended and PrintHeight on all of them, until every control has EndPrint
/// set. In rich-text output the band calls PrintTab and PrintRtf per row.
class TKivBandControl : public TGraphicControl {
    KIV_PERSISTENT(TKivBandControl, TGraphicControl)
public:
    explicit TKivBandControl(TComponent* AOwner = nullptr);
    ~TKivBandControl() override;

    /// Only a band or nullptr; any other parent raises EAbort, saying that labels
    /// belong on bands, and nothing changes.
    void SetParent(TWinControl* AParent) override;

    /// The band the control is on, or nullptr.
    TKivBand* Band() const { return FBand; }
    /// The band's page, or nullptr.
    TKivPage* Page() const;

    /// The control has finished its part of the band in the current print.
    bool EndPrint() const { return FEndPrint; }
    void SetEndPrint(bool Value) { FEndPrint = Value; }
    virtual TKivHorizontalAlign AlignHorizontal() const { return laLeft; }

    /// The band begins a print that may take several slices.
    virtual void StartPrint() = 0;
    /// How far down the band the control reaches in the coming slice, given `Space`
    /// pixels left on the page (-1: no limit); draws nothing.
    virtual int SpendHeight(TKivPage& Page, int Space) = 0;
    /// Draws the coming slice (`Taking` is the height the band takes for it) and
    /// answers how far down the band the control reached.
    virtual int PrintHeight(TKivPage& Page, int Space, int Taking) = 0;
    /// Draws the control once at the band's position on the page.
    virtual void Print(TKivPage& Page, int Space) = 0;
    /// Defines the control's tab stop for rich-text row `PrintRow`.
    virtual void PrintTab(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) = 0;
    /// Writes the control's text into rich-text row `PrintRow`.
    virtual void PrintRtf(TKivPage& Page, TKivRtfFile& Rtf, int PrintRow) = 0;
    /// Whether the control prints `Var` (as its variable, its total or otherwise); the
    /// page asks before it lets a variable go unused.
    virtual bool UsesVariable(const TKivVar* Var) const;
    /// A pass of the run begins: the control forgets what it kept of earlier records
    /// (a label's last value, whose repeats it may suppress). The page calls it on the
    /// controls of its bands before the first record; the base keeps nothing.
    virtual void StartPass() {}

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    TKivBand* FBand = nullptr;
    bool FEndPrint = false;
};

} // namespace kiv
