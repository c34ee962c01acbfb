#pragma once

#include "kiv/engine/ZelDataLink.h"
#include "kiv/platform/classes/Control.h"

namespace kiv {

class TDataSource;
class TKivLevel;
class TKivPage;

/// A data source of the form that a report page keeps note of, with the update level
/// the database variables made for it get, and whether a design environment is to
/// make such variables at all. Never visible; placed on a TKivGrouppage only. At run
/// time a guide only holds its settings: the variables it stands for are made at
/// design time.
class TKivDSGuide : public TControl {
    KIV_PERSISTENT(TKivDSGuide, TControl)
public:
    explicit TKivDSGuide(TComponent* AOwner = nullptr);
    ~TKivDSGuide() override;

    /// Only a TKivGrouppage or nullptr; any other parent raises EAbort and nothing
    /// changes.
    void SetParent(TWinControl* AParent) override;

    TKivPage* Page() const { return FPage; }
    bool CreateVariables() const { return FCreateVariables; }
    virtual void SetCreateVariables(bool Value) { FCreateVariables = Value; }
    TKivLevel* UpdateLevel() const { return FUpdateLevel; }
    /// nullptr stands for the page's detail level, which the guide then takes.
    virtual void SetUpdateLevel(TKivLevel* Value);
    virtual TDataSource* GetDataSource() const { return FDataLink.DataSource(); }
    TDataSource* DataSource() const { return GetDataSource(); }
    virtual void SetDataSource(TDataSource* Value);
    TZelDataLink& DataLink() { return FDataLink; }

protected:
    void Notification(TComponent* AComponent, TOperation Operation) override;

private:
    /// The page's detail level, unless the page is going away.
    TKivLevel* FallbackLevel() const;

    TKivPage* FPage = nullptr;
    bool FCreateVariables = true;
    TKivLevel* FUpdateLevel = nullptr;
    TZelDataLink FDataLink{this};
};

} // namespace kiv
