/*
 * Fills a fixed set of named cells in the constructor and answers name lookups from them. A lookup
 * returns the cell's type with a reader that fetches the value when it is called, not when the
 * name is found.
 */
#include "ExprTestContext.h"

#include "kiv/platform/rtl/DateTime.h"

namespace kiv::test {

TExprTestContext::TExprTestContext()
{
    Add("Price", dtypeCurrency).SetAsCurrency(Currency::FromRaw(199900));
    Add("Qty", dtypeInteger).SetAsInteger(3);
    Add("Rate", dtypeFloat).SetAsFloat(0.25);
    Add("Name", dtypeString).SetAsString(QStringLiteral("  Ada Lovelace "));
    Add("Due", dtypeDateTime).SetAsDateTime(EncodeDate(2024, 2, 29));
    Add("Paid", dtypeBoolean).SetAsBoolean(false);
    Add("Missing", dtypeInteger).SetIsNull(true);
    Add("NoText", dtypeString).SetIsNull(true);
    Add("Picture", dtypeGraphic);
}

TExprTestContext::~TExprTestContext() = default;

std::optional<TKivExprName> TExprTestContext::FindName(const QString& Name)
{
    // The map orders names case-sensitively, so ignoring case needs a scan.
    for (auto& [Key, Cell] : FCells)
        if (Key.compare(Name, Qt::CaseInsensitive) == 0) {
            TKivData* const Data = Cell.get();
            const TKivDataTypes Type = Data->DataType();
            // The reader keeps a plain pointer to the cell and must not outlive this context.
            return TKivExprName{Type, [Data, Type](TKivExprValue& Value) { Value.Read(*Data, Type); }};
        }
    return std::nullopt;
}

TKivData& TExprTestContext::Add(const char* Name, TKivDataTypes Type)
{
    std::unique_ptr<TKivData>& Cell = FCells[QLatin1String(Name)];
    Cell = KivNewData(Type);
    return *Cell;
}

} // namespace kiv::test
