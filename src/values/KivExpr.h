#pragma once

#include "kiv/platform/rtl/Currency.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/Exceptions.h"
#include "kiv/values/KivData.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>

namespace kiv {

class TField;

/// A value of the expression language. Its type is known when the expression is
/// compiled (a node's type), so the value keeps only what that type reads: Integer,
/// Float (also a date-time), Money, Boolean or Text, and the null mark.
struct TKivExprValue {
    bool Null = true;
    bool Boolean = false;
    std::int32_t Integer = 0;
    double Float = 0.0;
    Currency Money;
    QString Text;

    /// Takes the value of `Data`, read in the form of `Type`.
    void Read(const TKivData& Data, TKivDataTypes Type);
    /// Takes the value of `Field`, read in the form of `Type`.
    void Read(const TField& Field, TKivDataTypes Type);
    /// Stores the value into `Data`, a cell of `Type`.
    void Write(TKivData& Data, TKivDataTypes Type) const;
};

/// A name an expression reads: the type of its value and how to read the value now.
struct TKivExprName {
    TKivDataTypes Type = dtypeUnknown;
    std::function<void(TKivExprValue& Value)> Read;
};

/// What an expression refers to outside itself: its names, looked up when it is
/// compiled, and the page's counters, read when it is evaluated.
class TKivExprContext {
public:
    virtual ~TKivExprContext() = default;
    /// The name `Name` (compared without regard to letter case); nullopt when the
    /// context has none. May raise EKivExprError with column 0 for a name that exists
    /// but cannot be read; the compiler gives it the column of the name.
    virtual std::optional<TKivExprName> FindName(const QString& Name) = 0;
    /// The number of the page being printed.
    virtual std::int32_t PageNumber() = 0;
    /// The number of pages of the run (0 before the run knows it).
    virtual std::int32_t PageCount() = 0;
};

/// An error in an expression: the column (1-based) where it was found and what was
/// expected there.
class EKivExprError : public Exception {
public:
    EKivExprError(int Column, QString What);
    int Column() const { return FColumn; }
    /// The message without the column.
    const QString& What() const { return FWhat; }

private:
    int FColumn;
    QString FWhat;
};

/// A compiled expression of the report's expression language (see docs/form-files.md,
/// "Expressions"): a tree of typed nodes, each holding its own value, so that
/// evaluating it allocates nothing beyond the texts it builds.
class TKivExpression {
public:
    /// The longest expression text accepted, in characters.
    static constexpr int MaxLength = 4096;
    /// The deepest nesting of parentheses, calls and operators accepted.
    static constexpr int MaxDepth = 64;

    /// Compiles `Text` against `Context` (kept for evaluation). Raises EKivExprError
    /// for a fault of the text, its names or its types.
    TKivExpression(const QString& Text, TKivExprContext& Context);
    TKivExpression(const TKivExpression&) = delete;
    TKivExpression& operator=(const TKivExpression&) = delete;
    ~TKivExpression();

    /// The type of the value: string, integer, float, currency, date-time or boolean.
    TKivDataTypes Type() const;
    /// The expression reads the run's page count (a run then makes two passes).
    bool UsesPageCount() const { return FUsesPageCount; }
    /// Computes the value. Raises EKivExprError for a run-time fault (a division by
    /// zero, an overflow, a date that does not exist), with the column of the operator
    /// or call.
    const TKivExprValue& Evaluate();

    class TNode;

private:
    std::unique_ptr<TNode> FRoot;
    bool FUsesPageCount = false;
};

} // namespace kiv
