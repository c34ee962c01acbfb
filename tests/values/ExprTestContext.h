#pragma once

#include "kiv/values/KivExpr.h"

#include <map>
#include <memory>

namespace kiv::test {

/// The names of the expression tests and the fuzz target, held in cells: Price
/// (currency 19.99), Qty (integer 3), Rate (float 0.25), Name (text "  Ada Lovelace "),
/// Due (date 2024-02-29), Paid (False), Missing (a null integer), NoText (a null text),
/// Picture (a graphic, which expressions cannot read). Page 2 of 7.
class TExprTestContext : public TKivExprContext {
public:
    TExprTestContext();
    ~TExprTestContext() override;

    std::optional<TKivExprName> FindName(const QString& Name) override;
    std::int32_t PageNumber() override { return 2; }
    std::int32_t PageCount() override { return 7; }

private:
    /// A new cell called `Name` of `Type`, not null.
    TKivData& Add(const char* Name, TKivDataTypes Type);

    std::map<QString, std::unique_ptr<TKivData>> FCells;
};

} // namespace kiv::test
