#pragma once

// Small component classes for the tests: one publishes a property of every kind and
// stores extra values through DefineProperties; the others are containers.

#include "kiv/platform/classes/Control.h"
#include "kiv/platform/rtl/EnumInfo.h"
#include "kiv/platform/graphics/Font.h"
#include "kiv/platform/graphics/Pen.h"

#include <QByteArray>
#include <QStringList>
#include <functional>
#include <vector>

namespace kiv::test {

class TTestItem;
using TTestEvent = std::function<void(TTestItem* Sender)>;
using TTestDecideEvent = std::function<void(TTestItem* Sender, bool& Result)>;

KIV_ENUM(TTestMode, std::uint8_t, tmFirst, tmSecond, tmThird);

/// Counts the live test components, to show that nothing leaks.
struct TLiveCount {
    static int Value;
    static QStringList Destroyed; // names of the test items, in the order they went
};

class TTestItem : public TGraphicControl {
    KIV_PERSISTENT(TTestItem, TGraphicControl)
public:
    explicit TTestItem(TComponent* AOwner = nullptr);
    ~TTestItem() override;

    int Count() const { return FCount; }
    void SetCount(int V) { FCount = V; }
    qint64 Big() const { return FBig; }
    void SetBig(qint64 V) { FBig = V; }
    bool Flag() const { return FFlag; }
    void SetFlag(bool V) { FFlag = V; }
    TTestMode Mode() const { return FMode; }
    void SetMode(TTestMode V) { FMode = V; }
    TFontStyles Styles() const { return FStyles; }
    void SetStyles(TFontStyles V) { FStyles = V; }
    double Ratio() const { return FRatio; }
    void SetRatio(double V) { FRatio = V; }
    QStringList Lines() const { return FLines; }
    void SetLines(const QStringList& V) { FLines = V; }
    TTestItem* Link() const { return FLink; }
    void SetLink(TTestItem* V) { SetReference(FLink, V); }
    TPen* Pen() const { return FPen.get(); }
    const TTestEvent& OnFire() const { return FOnFire; }
    void SetOnFire(TTestEvent V) { FOnFire = std::move(V); }
    const TTestDecideEvent& OnDecide() const { return FOnDecide; }
    void SetOnDecide(TTestDecideEvent V) { FOnDecide = std::move(V); }

    // Stored through DefineProperties.
    int Version = 0;           // "Version", integer, always
    TTestMode Kind = tmFirst;  // "Kind", identifier, always
    QStringList Names;         // "Names", list of strings, only when not empty
    QByteArray Blob;           // "Blob", binary, only when not empty
    bool SawLegacy = false;    // "Legacy": an identifier read and discarded

    // What the loading saw.
    bool LinkSetWhenLoaded = false;
    bool LoadingWhileRead = false; // csLoading and csReading while a stored value was read
    bool WritingWhileWritten = false;
    int LoadedCalls = 0;
    int CompletedCalls = 0;
    std::vector<std::pair<TComponent*, TOperation>> Notifications;

    void DefineProperties(TFiler& Filer) override;

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;
    void Loaded() override;
    void LoadCompleted() override;

private:
    int FCount = 7;
    qint64 FBig = 0;
    bool FFlag = false;
    TTestMode FMode = tmFirst;
    TFontStyles FStyles;
    double FRatio = 0;
    QStringList FLines;
    TTestItem* FLink = nullptr;
    std::unique_ptr<TPen> FPen;
    TTestEvent FOnFire;
    TTestDecideEvent FOnDecide;
};

/// A container that publishes colour and font.
class TTestPanel : public TCustomPanel {
    KIV_PERSISTENT(TTestPanel, TCustomPanel)
public:
    explicit TTestPanel(TComponent* AOwner = nullptr);
    ~TTestPanel() override;
};

/// A control that accepts only a TTestPanel as parent, refusing others with EAbort.
class TTestPicky : public TGraphicControl {
    KIV_PERSISTENT(TTestPicky, TGraphicControl)
public:
    explicit TTestPicky(TComponent* AOwner = nullptr);
    ~TTestPicky() override;
    void SetParent(TWinControl* AParent) override;
};

/// Registers the test classes once.
void RegisterTestClasses();

} // namespace kiv::test
