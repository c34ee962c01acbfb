/*
 * Compiles the text of an expression into a tree of typed nodes and evaluates that tree, as often
 * as asked, to one value that may be null. A recursive-descent parser pulls tokens from a lexer,
 * settles every type and inserts the conversions while it builds the tree, so a type mismatch is
 * reported before anything is evaluated. Evaluation starts at the root: a node evaluates the
 * arguments it needs, reads their values and leaves its own result in itself until the next run.
 * Names and page numbers are read through the context again each time. Both phases report errors
 * with a one-based column.
 */
#include "kiv/values/KivExpr.h"

#include "kiv/platform/db/Field.h"
#include "kiv/platform/rtl/Conversions.h"
#include "kiv/platform/rtl/DateTime.h"
#include "kiv/platform/rtl/EnumInfo.h"

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace kiv {

// --- TKivExprValue ----------------------------------------------------------------------

namespace {

// Shared by cells and dataset fields, which offer the same getters. Only the member that belongs
// to Type is filled and the others keep what they held, so a reader must know the type and test
// Null first; for a null source nothing but Null is written.
template <class S>
void ReadFrom(TKivExprValue& Value, const S& Source, TKivDataTypes Type)
{
    Value.Null = Source.IsNull();
    if (Value.Null)
        return;
    switch (Type) {
    case dtypeInteger: Value.Integer = Source.AsInteger(); break;
    case dtypeFloat: Value.Float = Source.AsFloat(); break;
    // A date travels in Float as its number of days. That is why float arithmetic and AsDouble
    // work on dates without a case of their own.
    case dtypeDateTime: Value.Float = Source.AsDateTime(); break;
    case dtypeCurrency: Value.Money = Source.AsCurrency(); break;
    case dtypeBoolean: Value.Boolean = Source.AsBoolean(); break;
    default: Value.Text = Source.AsString(); break;
    }
}

} // namespace

void TKivExprValue::Read(const TKivData& Data, TKivDataTypes Type)
{
    ReadFrom(*this, Data, Type);
}

void TKivExprValue::Read(const TField& Field, TKivDataTypes Type)
{
    ReadFrom(*this, Field, Type);
}

void TKivExprValue::Write(TKivData& Data, TKivDataTypes Type) const
{
    // A null leaves before the switch, so the members of this value, which may be left over from
    // an earlier read, never reach the cell.
    if (Null) {
        Data.SetIsNull(true);
        return;
    }
    // A number cell keeps running figures of what it was given: it must hold this
    // value alone.
    Data.Reset();
    switch (Type) {
    case dtypeInteger: Data.SetAsInteger(Integer); break;
    case dtypeFloat: Data.SetAsFloat(Float); break;
    case dtypeDateTime: Data.SetAsDateTime(Float); break;
    case dtypeCurrency: Data.SetAsCurrency(Money); break;
    case dtypeBoolean: Data.SetAsBoolean(Boolean); break;
    default: Data.SetAsString(Text); break;
    }
    Data.SetIsNull(false);
}

// The base class is initialised first, so What is still whole when the message is built and is
// moved only afterwards. FWhat keeps the text without the column, which lets ParsePrimary raise
// the same error again with another column.
EKivExprError::EKivExprError(int Column, QString What)
    : Exception(QStringLiteral("column %1: %2").arg(Column).arg(What)), FColumn(Column), FWhat(std::move(What))
{
}

// --- Nodes ------------------------------------------------------------------------------

/// A node of a compiled expression: its static type, the column it came from (for
/// run-time errors) and the value its last evaluation left.
class TKivExpression::TNode {
public:
    // The type is fixed while parsing and is what tells a parent which member of Value to read.
    TNode(TKivDataTypes Type, int Column) : FType(Type), FColumn(Column) {}
    TNode(const TNode&) = delete;
    TNode& operator=(const TNode&) = delete;
    virtual ~TNode() = default;

    /// Computes Value.
    virtual void Eval() = 0;
    /// Value holds the node's value for good (a literal).
    virtual bool Constant() const { return false; }

    TKivDataTypes Type() const { return FType; }
    int Column() const { return FColumn; }
    // Parents read this after calling Eval. It is overwritten by the next evaluation, and when
    // Null is set the other members may hold leftovers.
    TKivExprValue Value;

protected:
    [[noreturn]] void Fail(const QString& What) const { throw EKivExprError(FColumn, What); }
    void SetType(TKivDataTypes Type) { FType = Type; }

private:
    TKivDataTypes FType;
    int FColumn;
};

namespace {

using TNode = TKivExpression::TNode;
using TNodePtr = std::unique_ptr<TNode>;

/// The type of the literal null: it takes the type of what it meets.
constexpr TKivDataTypes dtypeNull = dtypeUnknown;

bool IsNumber(TKivDataTypes Type)
{
    return Type == dtypeInteger || Type == dtypeFloat || Type == dtypeCurrency;
}

/// The rank of a number type when two meet: an amount stays an amount when a float
/// factor scales it, so currency outranks float.
int NumberRank(TKivDataTypes Type)
{
    // Integer with float gives float, and float with currency gives currency. The last case stands
    // for currency alone, because Common asks for a rank only after IsNumber has accepted both
    // types.
    switch (Type) {
    case dtypeInteger: return 0;
    case dtypeFloat: return 1;
    default: return 2;
    }
}

QString TypeName(TKivDataTypes Type)
{
    switch (Type) {
    case dtypeString: return QStringLiteral("a text");
    case dtypeInteger: return QStringLiteral("an integer");
    case dtypeFloat: return QStringLiteral("a float");
    case dtypeCurrency: return QStringLiteral("a currency amount");
    case dtypeDateTime: return QStringLiteral("a date");
    case dtypeBoolean: return QStringLiteral("a boolean");
    default: return QStringLiteral("null");
    }
}

double AsDouble(const TNode& Node)
{
    // The default case serves floats and dates alike. The node must have been evaluated, must not
    // be null and must not be a text or a boolean, since Float would then hold something
    // unrelated.
    switch (Node.Type()) {
    case dtypeInteger: return Node.Value.Integer;
    case dtypeCurrency: return Node.Value.Money.ToDouble();
    default: return Node.Value.Float;
    }
}

Currency AsMoney(const TNode& Node)
{
    // Turning a float into an amount rounds it and can raise an error that knows no column, so the
    // callers wrap this in a try block and report the failure through Fail.
    switch (Node.Type()) {
    case dtypeInteger: return Currency::FromInt64(Node.Value.Integer);
    case dtypeCurrency: return Node.Value.Money;
    default: return Currency::FromDouble(Node.Value.Float);
    }
}

class TConstNode : public TNode {
public:
    // The value is set once, here, and Eval does nothing. A parent must therefore never write into
    // the Value of an argument: nothing would restore a literal for the next evaluation.
    TConstNode(TKivDataTypes Type, int Column, TKivExprValue Literal) : TNode(Type, Column)
    {
        Value = std::move(Literal);
    }
    void Eval() override {}
    bool Constant() const override { return true; }
};

class TNameNode : public TNode {
public:
    TNameNode(TKivExprName Name, int Column) : TNode(Name.Type, Column), FRead(std::move(Name.Read)) {}
    // The reader runs at every evaluation, once for each place the name occurs, so the result
    // follows the current record or variable without a new parse.
    void Eval() override { FRead(Value); }

private:
    std::function<void(TKivExprValue&)> FRead;
};

/// Converts a number to a number type of higher rank, or null to any type.
class TConvertNode : public TNode {
public:
    // The base class is initialised before FArg, so Arg can still be asked for its column before
    // it is moved away.
    TConvertNode(TNodePtr Arg, TKivDataTypes Type) : TNode(Type, Arg->Column()), FArg(std::move(Arg)) {}
    void Eval() override
    {
        FArg->Eval();
        Value.Null = FArg->Value.Null;
        if (Value.Null)
            return;
        try {
            // Two targets are enough here. A conversion to a text, boolean, date or integer is
            // made only for the literal null, which has already returned above. The float branch
            // also receives currency amounts, when a comparison sets one against a float.
            if (Type() == dtypeCurrency)
                Value.Money = AsMoney(*FArg);
            else
                Value.Float = AsDouble(*FArg);
        } catch (const Exception& E) {
            Fail(E.Message());
        }
    }

private:
    TNodePtr FArg;
};

/// Text of a value of any type, as a cell of that type prints it.
class TToTextNode : public TNode {
public:
    // FCell is created for the type of FArg and so depends on FArg being declared, and therefore
    // initialised, before it. By then the parameter Arg is empty and must not be used.
    explicit TToTextNode(TNodePtr Arg)
        : TNode(dtypeString, Arg->Column()), FArg(std::move(Arg)), FCell(KivNewData(FArg->Type()))
    {
    }
    void Eval() override
    {
        FArg->Eval();
        Value.Null = FArg->Value.Null;
        if (Value.Null)
            return;
        // One cell is reused for every evaluation; Write resets it first, so nothing of the
        // previous value is printed.
        FArg->Value.Write(*FCell, FArg->Type());
        try {
            Value.Text = FCell->AsString();
        } catch (const Exception& E) {
            Fail(E.Message());
        }
    }

private:
    TNodePtr FArg;
    std::unique_ptr<TKivData> FCell;
};

/// A node over a fixed list of arguments.
class TArgsNode : public TNode {
public:
    TArgsNode(TKivDataTypes Type, int Column, std::vector<TNodePtr> Args)
        : TNode(Type, Column), FArgs(std::move(Args))
    {
    }

protected:
    // The index is not checked. The parser fixes the number of arguments before it creates the
    // node.
    TNode& Arg(std::size_t Index) { return *FArgs[Index]; }
    std::size_t ArgCount() const { return FArgs.size(); }
    /// Evaluates every argument; answers False (and makes Value null) when one is null.
    bool EvalStrict()
    {
        // The loop stops at the first null, so later arguments are not evaluated and cannot raise
        // an error: null + 1 div 0 is null, while 1 div 0 + null fails. Code that runs after a
        // False answer must not read the arguments.
        for (const TNodePtr& A : FArgs) {
            A->Eval();
            if (A->Value.Null) {
                Value.Null = true;
                return false;
            }
        }
        Value.Null = false;
        return true;
    }

private:
    std::vector<TNodePtr> FArgs;
};

/// A node of one of several functions of a family, told apart by `K`, that are null
/// when any argument is.
template <class K>
class TFuncNode : public TArgsNode {
public:
    TFuncNode(K Func, TKivDataTypes Type, int Column, std::vector<TNodePtr> Args)
        : TArgsNode(Type, Column, std::move(Args)), FFunc(Func)
    {
    }
    // Final, so a derived class supplies Compute alone and cannot bypass the null test.
    void Eval() final
    {
        if (EvalStrict())
            Compute();
    }

protected:
    /// Computes Value from the arguments, none of them null.
    virtual void Compute() = 0;

    const K FFunc;
};

// aoDivide is the operator / and gives a float or an amount; aoDiv and aoMod are the keywords div
// and mod, which take and give integers.
enum TArithOp : std::uint8_t { aoAdd, aoSubtract, aoMultiply, aoDivide, aoDiv, aoMod };

/// + - * / div mod over numbers, and + - over dates. The arithmetic is that of
/// `Calc`: integers checked for overflow, floats, exact currency amounts.
class TArithNode : public TArgsNode {
public:
    // Calc selects the arithmetic and Type tells parents what the result is. They differ for dates
    // only: a date plus 7 is computed as floats and typed as a date.
    TArithNode(TArithOp Op, TKivDataTypes Calc, TKivDataTypes Type, int Column, TNodePtr Left, TNodePtr Right)
        : TArgsNode(Type, Column, Pack(std::move(Left), std::move(Right))), FOp(Op), FCalc(Calc)
    {
    }
    void Eval() override
    {
        if (!EvalStrict())
            return;
        switch (FCalc) {
        case dtypeInteger: EvalInteger(); break;
        case dtypeCurrency: EvalMoney(); break;
        default: EvalFloat(); break;
        }
    }

private:
    // The vector is filled by hand because an initializer list would copy its elements, and unique
    // pointers cannot be copied.
    static std::vector<TNodePtr> Pack(TNodePtr Left, TNodePtr Right)
    {
        std::vector<TNodePtr> Args;
        Args.push_back(std::move(Left));
        Args.push_back(std::move(Right));
        return Args;
    }
    void EvalInteger()
    {
        // Both sides are widened to 64 bits, where no sum, difference or product of two 32-bit
        // integers can overflow. The range is then checked once, at the end: 2147483647 + 1 gives
        // 2147483648 there and is refused.
        const std::int64_t L = Arg(0).Value.Integer;
        const std::int64_t R = Arg(1).Value.Integer;
        std::int64_t Result = 0;
        switch (FOp) {
        case aoAdd: Result = L + R; break;
        case aoSubtract: Result = L - R; break;
        case aoMultiply: Result = L * R; break;
        default:
            // Only div and mod arrive here, because Arith turns / between integers into float
            // arithmetic. Both cut towards zero: -7 div 2 is -3 and -7 mod 2 is -1. Dividing the
            // lowest integer by -1 yields 2147483648, which the range check below refuses.
            if (R == 0)
                Fail(QStringLiteral("division by zero"));
            Result = FOp == aoDiv ? L / R : L % R;
            break;
        }
        if (Result < std::numeric_limits<std::int32_t>::min() || Result > std::numeric_limits<std::int32_t>::max())
            Fail(QStringLiteral("the integer result %1 is beyond 32 bits").arg(Result));
        Value.Integer = std::int32_t(Result);
    }
    void EvalFloat()
    {
        // Used for floats, for dates as days, and by EvalMoney when one side is a float, hence the
        // conversion of each side by its own type. In the switch, the default case can only be
        // aoDivide.
        const double L = AsDouble(Arg(0));
        const double R = AsDouble(Arg(1));
        switch (FOp) {
        case aoAdd: Value.Float = L + R; break;
        case aoSubtract: Value.Float = L - R; break;
        case aoMultiply: Value.Float = L * R; break;
        default:
            if (R == 0.0)
                Fail(QStringLiteral("division by zero"));
            Value.Float = L / R;
            break;
        }
    }
    void EvalMoney()
    {
        try {
            // A float factor scales an amount: the product is rounded, not the factor.
            if (Arg(0).Type() == dtypeFloat || Arg(1).Type() == dtypeFloat) {
                // Value.Float serves as scratch space here; parents of a currency node read Money.
                // For 100 * 0.33333 the product 33.333 is kept, whereas a factor first rounded to
                // four decimals would give 33.33.
                EvalFloat();
                Value.Money = Currency::FromDouble(Value.Float);
                return;
            }
            // With no float involved, both sides are amounts or integers, and the work stays in
            // Currency without a detour through doubles.
            const Currency L = AsMoney(Arg(0));
            const Currency R = AsMoney(Arg(1));
            switch (FOp) {
            case aoAdd: Value.Money = L + R; break;
            case aoSubtract: Value.Money = L - R; break;
            case aoMultiply: Value.Money = L * R; break;
            default:
                if (R.Raw() == 0)
                    Fail(QStringLiteral("division by zero"));
                Value.Money = L / R;
                break;
            }
        } catch (const EKivExprError&) {
            // This handler has to stand before the general one. The division by zero raised above
            // already carries its column, and catching it as a plain Exception would put the
            // column in front of the message a second time.
            throw;
        } catch (const Exception& E) {
            Fail(E.Message());
        }
    }

    TArithOp FOp;
    TKivDataTypes FCalc;
};

class TNegateNode : public TArgsNode {
public:
    using TArgsNode::TArgsNode;
    void Eval() override
    {
        if (!EvalStrict())
            return;
        const TNode& A = Arg(0);
        switch (Type()) {
        case dtypeInteger:
            // The 32-bit range reaches one further below zero than above it, so the lowest integer
            // has no negative that fits.
            if (A.Value.Integer == std::numeric_limits<std::int32_t>::min())
                Fail(QStringLiteral("the integer result is beyond 32 bits"));
            Value.Integer = -A.Value.Integer;
            break;
        case dtypeCurrency:
            try {
                Value.Money = -A.Value.Money;
            } catch (const Exception& E) {
                Fail(E.Message());
            }
            break;
        default: Value.Float = -A.Value.Float; break;
        }
    }
};

enum TCompareOp : std::uint8_t { coEqual, coNotEqual, coLess, coLessEqual, coGreater, coGreaterEqual };

/// A comparison, in the form `Calc` of both sides.
class TCompareNode : public TArgsNode {
public:
    TCompareNode(TCompareOp Op, TKivDataTypes Calc, int Column, std::vector<TNodePtr> Args)
        : TArgsNode(dtypeBoolean, Column, std::move(Args)), FOp(Op), FCalc(Calc)
    {
    }
    void Eval() override
    {
        if (!EvalStrict())
            return;
        // The two sides are first reduced to an order of -1, 0 or 1, or for texts to some negative
        // or positive number, and the operator then tests only its sign. When a side is null the
        // comparison itself is null, neither true nor false, so isnull is the way to test for
        // null.
        const TKivExprValue& L = Arg(0).Value;
        const TKivExprValue& R = Arg(1).Value;
        int Order = 0;
        switch (FCalc) {
        // Texts are compared by their character codes and with regard to case, not by the rules of
        // a language: 'B' comes before 'a'.
        case dtypeString: Order = L.Text.compare(R.Text); break;
        case dtypeBoolean: Order = int(L.Boolean) - int(R.Boolean); break;
        case dtypeInteger: Order = (L.Integer > R.Integer) - (L.Integer < R.Integer); break;
        case dtypeCurrency: Order = (L.Money > R.Money) - (L.Money < R.Money); break;
        // Dates and floats end up here. The parser has already brought both sides to one type, so
        // AsDouble reads Float directly.
        default: {
            const double A = AsDouble(Arg(0));
            const double B = AsDouble(Arg(1));
            Order = (A > B) - (A < B);
            break;
        }
        }
        switch (FOp) {
        case coEqual: Value.Boolean = Order == 0; break;
        case coNotEqual: Value.Boolean = Order != 0; break;
        case coLess: Value.Boolean = Order < 0; break;
        case coLessEqual: Value.Boolean = Order <= 0; break;
        case coGreater: Value.Boolean = Order > 0; break;
        case coGreaterEqual: Value.Boolean = Order >= 0; break;
        }
    }

private:
    TCompareOp FOp;
    TKivDataTypes FCalc;
};

/// and / or in three-valued logic: False and null is False, True or null is True.
class TLogicNode : public TArgsNode {
public:
    TLogicNode(bool IsAnd, int Column, std::vector<TNodePtr> Args)
        : TArgsNode(dtypeBoolean, Column, std::move(Args)), FIsAnd(IsAnd)
    {
    }
    void Eval() override
    {
        // The value that decides alone: False for and, True for or.
        const bool Decides = !FIsAnd;
        // The left side is evaluated alone first. When it decides, the right side is never
        // touched, so x <> 0 and 10 div x > 1 raises nothing for an x of 0. A null on the left
        // decides nothing and leaves the answer to the right side.
        Arg(0).Eval();
        const TKivExprValue& L = Arg(0).Value;
        if (!L.Null && L.Boolean == Decides) {
            Value.Null = false;
            Value.Boolean = Decides;
            return;
        }
        Arg(1).Eval();
        const TKivExprValue& R = Arg(1).Value;
        // The right side can still decide when the left one is null: null and false gives false,
        // null or true gives true.
        if (!R.Null && R.Boolean == Decides) {
            Value.Null = false;
            Value.Boolean = Decides;
            return;
        }
        // Neither side decided, so each is either null or the opposite value. One null makes the
        // result null; otherwise both are true for and, or both false for or. Boolean is set even
        // when the result is null, which does no harm as long as readers test Null first.
        Value.Null = L.Null || R.Null;
        Value.Boolean = !Decides;
    }

private:
    bool FIsAnd;
};

class TNotNode : public TArgsNode {
public:
    using TArgsNode::TArgsNode;
    void Eval() override
    {
        // The negation of null is null, so a condition and its negation can both fail to hold.
        if (EvalStrict())
            Value.Boolean = !Arg(0).Value.Boolean;
    }
};

class TConcatNode : public TArgsNode {
public:
    using TArgsNode::TArgsNode;
    void Eval() override
    {
        // A null on either side makes the whole text null instead of being joined as an empty
        // text; coalesce(x, '') avoids that.
        if (!EvalStrict())
            return;
        Value.Text = Arg(0).Value.Text;
        Value.Text += Arg(1).Value.Text;
    }
};

/// if(condition, then, else): a null condition takes the else branch, as SQL's CASE.
class TIfNode : public TArgsNode {
public:
    using TArgsNode::TArgsNode;
    void Eval() override
    {
        // Only the branch taken is evaluated, so if(x = 0, 0, 10 div x) is never asked to divide
        // by zero. The other branch keeps the value of an earlier run. Copying the whole Value is
        // right because the parser has brought both branches to the type of this node.
        TNode& Condition = Arg(0);
        Condition.Eval();
        TNode& Branch = !Condition.Value.Null && Condition.Value.Boolean ? Arg(1) : Arg(2);
        Branch.Eval();
        Value = Branch.Value;
    }
};

class TIsNullNode : public TArgsNode {
public:
    using TArgsNode::TArgsNode;
    void Eval() override
    {
        // The argument is evaluated directly rather than through EvalStrict, since null is the
        // very thing asked about. The result itself is never null.
        Arg(0).Eval();
        Value.Null = false;
        Value.Boolean = Arg(0).Value.Null;
    }
};

class TCoalesceNode : public TArgsNode {
public:
    using TArgsNode::TArgsNode;
    void Eval() override
    {
        // Arguments are tried from left to right and evaluation stops at the first one that is not
        // null, so errors in the later ones do not arise. All of them share the type of this node,
        // which is why the Value can be copied whole.
        for (std::size_t I = 0; I < ArgCount(); ++I) {
            Arg(I).Eval();
            if (!Arg(I).Value.Null) {
                Value = Arg(I).Value;
                return;
            }
        }
        Value.Null = true;
    }
};

/// format(value, picture): the value as a label's display format prints it.
class TFormatNode : public TArgsNode {
public:
    // Args has been moved into the base class by the time FCell is initialised, so the type is
    // asked of Arg(0) and not of the emptied parameter.
    TFormatNode(int Column, std::vector<TNodePtr> Args)
        : TArgsNode(dtypeString, Column, std::move(Args)), FCell(KivNewData(Arg(0).Type()))
    {
    }
    void Eval() override
    {
        // A null value or a null picture gives null, so the null handling inside the format object
        // is not reached from here.
        if (!EvalStrict())
            return;
        // The picture is an expression and may differ from record to record. It is handed on only
        // when it changed, so the format does not work out its flags again each time.
        if (Arg(1).Value.Text != FFormat.DisplayFormat())
            FFormat.SetDisplayFormat(Arg(1).Value.Text);
        Arg(0).Value.Write(*FCell, Arg(0).Type());
        try {
            Value.Text = FFormat.FormatAsString(*FCell);
        } catch (const Exception& E) {
            Fail(E.Message());
        }
    }

private:
    std::unique_ptr<TKivData> FCell;
    TKivFormat FFormat;
};

// The order matters: the parser takes every function up to tfLen as one with a single argument. A
// new function must be placed on the proper side of it.
enum TTextFunc : std::uint8_t { tfUpper, tfLower, tfTrim, tfLen, tfLeft, tfRight, tfSubstr };

class TTextNode : public TFuncNode<TTextFunc> {
public:
    using TFuncNode::TFuncNode;

protected:
    void Compute() override
    {
        const QString& S = Arg(0).Value.Text;
        // Negative counts become 0. QString::left and right return the whole text for a negative
        // count, so without this left('abc', -1) would be 'abc' instead of an empty text.
        const auto Count = [this](std::size_t I) { return std::max<qsizetype>(0, Arg(I).Value.Integer); };
        switch (FFunc) {
        case tfUpper: Value.Text = S.toUpper(); break;
        case tfLower: Value.Text = S.toLower(); break;
        case tfTrim: Value.Text = S.trimmed(); break;
        case tfLen: Value.Integer = std::int32_t(S.size()); break;
        case tfLeft: Value.Text = S.left(Count(1)); break;
        case tfRight: Value.Text = S.right(Count(1)); break;
        case tfSubstr: {
            // 1-based start; a start before the text shortens the part as SQL does.
            const qint64 Start = qint64(Arg(1).Value.Integer) - 1;
            // Positions are held in 64 bits, so that taking 1 from the lowest 32-bit start cannot
            // overflow. Without a third argument the length is that of the whole text and is cut
            // down below.
            qint64 Length = ArgCount() > 2 ? qint64(Count(2)) : qint64(S.size());
            qint64 From = Start;
            // The positions before the text use up part of the requested length. substr('hello',
            // 0, 3) starts at -1, so 3 shrinks to 2 and the result is 'he'; with a start of -5
            // nothing is left. Without a length, an early start simply gives the whole text.
            if (From < 0) {
                Length = ArgCount() > 2 ? std::max<qint64>(0, Length + From) : Length;
                From = 0;
            }
            // A start behind the end gives an empty text rather than an error, and the length is
            // limited to what remains after the start.
            Value.Text = From >= S.size() ? QString() : S.mid(From, std::min<qint64>(Length, S.size() - From));
            break;
        }
        }
    }

};

enum TNumberFunc : std::uint8_t { nfRound, nfAbs };

class TNumberNode : public TFuncNode<TNumberFunc> {
public:
    using TFuncNode::TFuncNode;

protected:
    void Compute() override
    {
        const TKivExprValue& A = Arg(0).Value;
        // Only round can have a second argument; abs always sees 0 here and passes the range
        // check.
        const int Digits = ArgCount() > 1 ? Arg(1).Value.Integer : 0;
        if (Digits < -15 || Digits > 15)
            Fail(QStringLiteral("round takes from -15 to 15 digits, not %1").arg(Digits));
        switch (Type()) {
        case dtypeInteger:
            if (FFunc == nfAbs) {
                if (A.Integer == std::numeric_limits<std::int32_t>::min())
                    Fail(QStringLiteral("the integer result is beyond 32 bits"));
                Value.Integer = std::abs(A.Integer);
            } else {
                Value.Integer = Digits >= 0 ? A.Integer : std::int32_t(RoundAway(A.Integer, Digits));
            }
            break;
        case dtypeCurrency: {
            const std::int64_t Raw = A.Money.Raw();
            if (FFunc == nfAbs) {
                // The lowest raw amount has no positive counterpart in 64 bits, so std::abs could
                // not represent the result.
                if (Raw == std::numeric_limits<std::int64_t>::min())
                    Fail(QStringLiteral("the amount is beyond the currency range"));
                Value.Money = Currency::FromRaw(std::abs(Raw));
            } else if (Digits >= 4) {
                // Amounts have four decimals, so rounding to four or more changes nothing.
                // Returning the amount as it is also spares it the trip through a double.
                Value.Money = A.Money;
            } else {
                try {
                    Value.Money = Currency::FromDouble(RoundAway(A.Money.ToDouble(), Digits));
                } catch (const Exception& E) {
                    Fail(E.Message());
                }
            }
            break;
        }
        default: Value.Float = FFunc == nfAbs ? std::fabs(A.Float) : RoundAway(A.Float, Digits); break;
        }
    }

private:
    /// Rounds half away from zero to `Digits` decimals (negative: tens, hundreds...).
    static double RoundAway(double Value, int Digits)
    {
        // The scale may be below 1. With -2 digits it is 0.01, so 1250 becomes 12.5, is rounded to
        // 13 and scaled back to 1300; -1250 gives -1300, because std::round takes halves away from
        // zero.
        const double Scale = std::pow(10.0, Digits);
        return std::round(Value * Scale) / Scale;
    }

};

enum TDateFunc : std::uint8_t { dfEncode, dfDateOf, dfParse, dfYear, dfMonth, dfDay };

class TDateNode : public TFuncNode<TDateFunc> {
public:
    using TFuncNode::TFuncNode;

protected:
    void Compute() override
    {
        const TKivExprValue& A = Arg(0).Value;
        switch (FFunc) {
        case dfEncode: Encode(A.Integer, Arg(1).Value.Integer, Arg(2).Value.Integer); break;
        // The time of day is the fraction and is dropped. Cutting towards zero also suits dates
        // before day 0, where the fraction still counts forward from midnight: -1.25 is 6:00 on
        // day -1.
        case dfDateOf: Value.Float = std::trunc(A.Float); break;
        case dfParse: Parse(A.Text); break;
        default: {
            // The range is checked before DecodeDate is called. The test for a finite number is
            // needed by itself, because a NaN is neither below the lowest date nor above the
            // highest.
            if (!std::isfinite(A.Float) || A.Float < MinDateTime || A.Float > MaxDateTime)
                Fail(QStringLiteral("the date is out of range"));
            int Year = 0;
            int Month = 0;
            int Day = 0;
            DecodeDate(A.Float, Year, Month, Day);
            Value.Integer = FFunc == dfYear ? Year : FFunc == dfMonth ? Month : Day;
            break;
        }
        }
    }

private:
    void Encode(int Year, int Month, int Day)
    {
        // The date is written straight into Value.Float. A day that does not exist, such as
        // 2023-2-29, becomes an error and not a null.
        if (!TryEncodeDate(Year, Month, Day, Value.Float))
            Fail(QStringLiteral("there is no date %1-%2-%3").arg(Year).arg(Month).arg(Day));
    }
    /// An ISO date, YYYY-MM-DD.
    void Parse(const QString& Text)
    {
        const QString T = Text.trimmed();
        // The size is tested first, so the characters at 4 and 7 exist when they are looked at.
        // For "2024-03-15" the loop cuts out 2024, 3 and 15; the first part that is no number
        // clears Ok and ends it.
        bool Ok = T.size() == 10 && T[4] == u'-' && T[7] == u'-';
        int Parts[3] = {};
        const int Starts[3] = {0, 5, 8};
        const int Lengths[3] = {4, 2, 2};
        for (int I = 0; Ok && I < 3; ++I)
            Parts[I] = QStringView(T).mid(Starts[I], Lengths[I]).toInt(&Ok);
        // Only the first 40 characters are quoted, which keeps the message short when a long text
        // was passed.
        if (!Ok)
            Fail(QStringLiteral("expected a date as YYYY-MM-DD, not \"%1\"").arg(Text.left(40)));
        Encode(Parts[0], Parts[1], Parts[2]);
    }

};

/// pagenumber() and pagecount(): read from the context at every evaluation.
class TPageNode : public TNode {
public:
    // Null is cleared once, because Eval sets nothing but Integer. The node keeps a reference to
    // the context, which must therefore outlive the expression.
    TPageNode(TKivExprContext& Context, bool Count, int Column)
        : TNode(dtypeInteger, Column), FContext(Context), FCount(Count)
    {
        Value.Null = false;
    }
    void Eval() override { Value.Integer = FCount ? FContext.PageCount() : FContext.PageNumber(); }

private:
    TKivExprContext& FContext;
    bool FCount;
};

// --- Lexer ------------------------------------------------------------------------------

enum TTokenKind : std::uint8_t { tkEnd, tkNumber, tkString, tkName, tkSymbol };

struct TToken {
    TTokenKind Kind = tkEnd;
    int Column = 1;
    QString Text; // a name, a symbol, or a string's contents
    // Also set for whole numbers too large for 32 bits, so the parser can cast any other number to
    // an integer without a check.
    bool IsFloat = false;
    /// A [bracketed] name: never a keyword or a function.
    bool Quoted = false;
    double Number = 0.0;
};

class TLexer {
public:
    // The text is held by reference and has to outlive the lexer. Tokens are read forward only,
    // and once the end is reached each further call returns tkEnd again.
    explicit TLexer(const QString& Text) : FText(Text) {}

    TToken Next()
    {
        while (FPos < FText.size() && FText[FPos].isSpace())
            ++FPos;
        TToken Token;
        // The column is taken after the spaces and before the token is read, so an error points at
        // the first character of the token.
        Token.Column = int(FPos) + 1;
        if (FPos >= FText.size())
            return Token;
        const QChar C = FText[FPos];
        // A dot starts a number only when a digit follows, as in .5; a dot alone falls through to
        // the error for an unexpected character.
        if (IsDigit(C) || (C == u'.' && FPos + 1 < FText.size() && IsDigit(FText[FPos + 1])))
            return Number(Token);
        if (C == u'\'' || C == u'"')
            return String(Token, C);
        if (C.isLetter() || C == u'_')
            return Name(Token);
        if (C == u'[')
            return Bracketed(Token);
        static const QString Pairs[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">=")};
        // The two-character symbols must be tried before the single ones, otherwise <= would be
        // read as < followed by =.
        for (const QString& Pair : Pairs)
            if (QStringView(FText).mid(FPos, 2) == Pair) {
                FPos += 2;
                Token.Kind = tkSymbol;
                Token.Text = Pair;
                return Token;
            }
        if (QStringLiteral("+-*/&()=<>,").contains(C)) {
            ++FPos;
            Token.Kind = tkSymbol;
            Token.Text = C;
            return Token;
        }
        throw EKivExprError(Token.Column, QStringLiteral("unexpected character \"%1\"").arg(C));
    }

private:
    /// Numbers are written in ASCII digits.
    static bool IsDigit(QChar C) { return C >= u'0' && C <= u'9'; }

    TToken Number(TToken& Token)
    {
        const qsizetype Start = FPos;
        const auto Digits = [this] {
            while (FPos < FText.size() && IsDigit(FText[FPos]))
                ++FPos;
        };
        Digits();
        if (FPos < FText.size() && FText[FPos] == u'.') {
            Token.IsFloat = true;
            ++FPos;
            Digits();
        }
        // An e directly behind a number always starts an exponent, so digits must follow. For
        // "1e+" the error names column 4, where the first digit was expected, and not the start of
        // the number.
        if (FPos < FText.size() && (FText[FPos] == u'e' || FText[FPos] == u'E')) {
            Token.IsFloat = true;
            ++FPos;
            if (FPos < FText.size() && (FText[FPos] == u'+' || FText[FPos] == u'-'))
                ++FPos;
            const qsizetype ExponentStart = FPos;
            Digits();
            if (FPos == ExponentStart)
                throw EKivExprError(int(FPos) + 1, QStringLiteral("expected the digits of an exponent"));
        }
        bool Ok = false;
        Token.Number = QStringView(FText).mid(Start, FPos - Start).toDouble(&Ok);
        // The digits may be well formed and still describe a number too large for a double, such
        // as 1e999.
        if (!Ok || !std::isfinite(Token.Number))
            throw EKivExprError(Token.Column, QStringLiteral("the number is out of range"));
        // The sign is not part of the number, so 2147483648 is judged alone and becomes a float.
        // In consequence -2147483648 is a negated float, not the lowest integer.
        if (!Token.IsFloat && Token.Number > std::numeric_limits<std::int32_t>::max())
            Token.IsFloat = true;
        Token.Kind = tkNumber;
        return Token;
    }

    TToken String(TToken& Token, QChar Quote)
    {
        ++FPos;
        Token.Kind = tkString;
        for (;;) {
            // The column reported is that of the opening quote, since the end of the text would
            // say little about where the mistake is.
            if (FPos >= FText.size())
                throw EKivExprError(Token.Column, QStringLiteral("the text is not closed by %1").arg(Quote));
            const QChar C = FText[FPos++];
            // The other kind of quote is an ordinary character here, so "it's" needs no doubling,
            // while within single quotes it is written 'it''s'.
            if (C != Quote) {
                Token.Text += C;
                continue;
            }
            // A doubled quote stands for the quote itself.
            if (FPos < FText.size() && FText[FPos] == Quote) {
                Token.Text += Quote;
                ++FPos;
                continue;
            }
            return Token;
        }
    }

    TToken Name(TToken& Token)
    {
        const qsizetype Start = FPos;
        // Digits are accepted without a special case, because Next comes here only when the first
        // character is a letter or an underscore.
        while (FPos < FText.size() && (FText[FPos].isLetterOrNumber() || FText[FPos] == u'_'))
            ++FPos;
        Token.Kind = tkName;
        Token.Text = FText.mid(Start, FPos - Start);
        return Token;
    }

    /// [a name with spaces]: a name of a field that is no identifier.
    TToken Bracketed(TToken& Token)
    {
        // The name ends at the next closing bracket and there is no way to write one inside it.
        // Spaces within the brackets belong to the name.
        const qsizetype End = FText.indexOf(u']', FPos + 1);
        if (End < 0)
            throw EKivExprError(Token.Column, QStringLiteral("the name is not closed by ]"));
        Token.Kind = tkName;
        Token.Quoted = true;
        Token.Text = FText.mid(FPos + 1, End - FPos - 1);
        FPos = End + 1;
        return Token;
    }

    const QString& FText;
    qsizetype FPos = 0;
};

// --- Parser -----------------------------------------------------------------------------

class TParser {
public:
    // The moment is taken once, so today() and now() agree wherever they occur in one expression.
    // From loosest to tightest, the parse methods handle or, and, not, comparisons, &, + and -,
    // then * / div mod, signs, and single values.
    TParser(const QString& Text, TKivExprContext& Context, bool& UsesPageCount)
        : FLexer(Text), FContext(Context), FUsesPageCount(UsesPageCount), FMoment(Now())
    {
        Advance();
    }

    TNodePtr ParseAll()
    {
        TNodePtr Root = ParseOr();
        // The parse methods stop at the first token they cannot use. Without this check the
        // remainder of "1 2" or "a < b < c" would be ignored in silence.
        if (FToken.Kind != tkEnd)
            Fail(QStringLiteral("expected an operator or the end of the expression"));
        // An expression that is nothing but null is given the type text, so a finished expression
        // never reports dtypeNull.
        if (Root->Type() == dtypeNull)
            Root = Convert(std::move(Root), dtypeString);
        return Root;
    }

private:
    /// Counts the nesting of the parse; raises beyond MaxDepth.
    class TDepth {
    public:
        explicit TDepth(TParser& Parser) : FParser(Parser)
        {
            // Limits the recursion of the parser. When this raises, the destructor does not run
            // and the count stays one too high, which has no effect because the error ends the
            // parse.
            if (++FParser.FDepth > TKivExpression::MaxDepth)
                FParser.Fail(QStringLiteral("the expression nests deeper than %1 levels").arg(TKivExpression::MaxDepth));
        }
        ~TDepth() { --FParser.FDepth; }

    private:
        TParser& FParser;
    };

    void Advance() { FToken = FLexer.Next(); }
    // Reports the token the parser is looking at, which suits errors of syntax. FailAt points back
    // at a node already parsed, for errors of type.
    [[noreturn]] void Fail(const QString& What) const { throw EKivExprError(FToken.Column, What); }
    [[noreturn]] static void FailAt(const TNode& Node, const QString& What) { throw EKivExprError(Node.Column(), What); }
    bool IsSymbol(const char* Symbol) const { return FToken.Kind == tkSymbol && FToken.Text == QLatin1String(Symbol); }
    bool IsKeyword(const char* Word) const
    {
        return FToken.Kind == tkName && !FToken.Quoted && FToken.Text.compare(QLatin1String(Word), Qt::CaseInsensitive) == 0;
    }
    void Expect(const char* Symbol)
    {
        if (!IsSymbol(Symbol))
            Fail(QStringLiteral("expected \"%1\"").arg(QLatin1String(Symbol)));
        Advance();
    }

    static TNodePtr Convert(TNodePtr Node, TKivDataTypes Type)
    {
        // No check is made that the conversion makes sense: callers pass a null, or a number that
        // is to become a float or an amount.
        if (Node->Type() == Type)
            return Node;
        return std::make_unique<TConvertNode>(std::move(Node), Type);
    }
    static std::vector<TNodePtr> Pair(TNodePtr A, TNodePtr B)
    {
        std::vector<TNodePtr> Args;
        Args.push_back(std::move(A));
        Args.push_back(std::move(B));
        return Args;
    }
    /// `Node` must be of `Type` (or null, which takes it).
    static TNodePtr Require(TNodePtr Node, TKivDataTypes Type, const QString& Where)
    {
        if (Node->Type() == dtypeNull)
            return Convert(std::move(Node), Type);
        if (Node->Type() != Type)
            FailAt(*Node, QStringLiteral("expected %1 %2, not %3").arg(TypeName(Type), Where, TypeName(Node->Type())));
        return Node;
    }
    static TNodePtr RequireNumber(TNodePtr Node, const QString& Where)
    {
        // Integer is the lowest number type, so a null does not influence the result type: null *
        // 2.5 is typed as a float.
        if (Node->Type() == dtypeNull)
            return Convert(std::move(Node), dtypeInteger);
        if (!IsNumber(Node->Type()))
            FailAt(*Node, QStringLiteral("expected a number %1, not %2").arg(Where, TypeName(Node->Type())));
        return Node;
    }
    /// The type two values of `A` and `B` share, or dtypeUnknown when there is none.
    static TKivDataTypes Common(TKivDataTypes A, TKivDataTypes B)
    {
        // dtypeNull and dtypeUnknown are the same constant, so for two nulls the answer looks the
        // same as for two types that do not fit. A caller to whom this matters must look at the
        // arguments as well.
        if (A == dtypeNull)
            return B;
        if (B == dtypeNull || A == B)
            return A;
        if (IsNumber(A) && IsNumber(B))
            return NumberRank(A) >= NumberRank(B) ? A : B;
        return dtypeUnknown;
    }
    /// Brings `Args` to one type (for if, coalesce and comparisons); raises naming the
    /// first argument that does not fit.
    static TKivDataTypes Unify(std::vector<TNodePtr>& Args, std::size_t From)
    {
        // Two passes are needed, because a later argument can still raise the type. For if(c, 1,
        // 2.5) the first pass goes from integer to float, and the second then converts the 1 too.
        TKivDataTypes Type = dtypeNull;
        for (std::size_t I = From; I < Args.size(); ++I) {
            const TKivDataTypes Next = Common(Type, Args[I]->Type());
            // The second condition separates a real mismatch from a series that has held only
            // nulls so far.
            if (Next == dtypeUnknown && Args[I]->Type() != dtypeNull)
                FailAt(*Args[I], QStringLiteral("expected %1, not %2").arg(TypeName(Type), TypeName(Args[I]->Type())));
            Type = Next;
        }
        if (Type == dtypeNull)
            Type = dtypeString;
        for (std::size_t I = From; I < Args.size(); ++I)
            Args[I] = Convert(std::move(Args[I]), Type);
        return Type;
    }

    TNodePtr ParseOr()
    {
        // Every nested expression, in parentheses or as an argument, enters through here, which
        // makes it the place to count the depth.
        const TDepth Depth(*this);
        return ParseLogic(false);
    }

    /// A chain of or (IsAnd False) over and-chains, or of and over not-terms.
    TNodePtr ParseLogic(bool IsAnd)
    {
        const char* const Word = IsAnd ? "and" : "or";
        // One method handles both levels: the operands of or are chains of and, the operands of
        // and are terms with an optional not. So a or b and c is read as a or (b and c).
        const auto Operand = [this, IsAnd] { return IsAnd ? ParseNot() : ParseLogic(true); };
        TNodePtr Left = Operand();
        while (IsKeyword(Word)) {
            const int Column = FToken.Column;
            Advance();
            // The left side must be a boolean only once an operator has been seen; a single
            // operand passes through with whatever type it has.
            Left = Require(std::move(Left), dtypeBoolean, QStringLiteral("before %1").arg(QLatin1String(Word)));
            TNodePtr Right = Require(Operand(), dtypeBoolean, QStringLiteral("after %1").arg(QLatin1String(Word)));
            Left = std::make_unique<TLogicNode>(IsAnd, Column, Pair(std::move(Left), std::move(Right)));
        }
        return Left;
    }

    TNodePtr ParseNot()
    {
        // not binds more loosely than a comparison, so not a = b means not (a = b). Its operand is
        // parsed by this same method, which permits not not x.
        if (!IsKeyword("not"))
            return ParseComparison();
        const TDepth Depth(*this);
        const int Column = FToken.Column;
        Advance();
        std::vector<TNodePtr> Args;
        Args.push_back(Require(ParseNot(), dtypeBoolean, QStringLiteral("after not")));
        return std::make_unique<TNotNode>(dtypeBoolean, Column, std::move(Args));
    }

    TNodePtr ParseComparison()
    {
        // At most one comparison is parsed at this level. A second one, as in a < b < c, is left
        // over and refused by the caller; parentheses are needed to compare a result again.
        TNodePtr Left = ParseConcat();
        static const std::pair<const char*, TCompareOp> Ops[] = {{"=", coEqual},      {"<>", coNotEqual},
                                                                 {"<", coLess},       {"<=", coLessEqual},
                                                                 {">", coGreater},    {">=", coGreaterEqual}};
        for (const auto& [Symbol, Op] : Ops) {
            if (!IsSymbol(Symbol))
                continue;
            const int Column = FToken.Column;
            Advance();
            std::vector<TNodePtr> Args = Pair(std::move(Left), ParseConcat());
            const TKivDataTypes L = Args[0]->Type();
            const TKivDataTypes R = Args[1]->Type();
            if (Common(L, R) == dtypeUnknown)
                FailAt(*Args[1], QStringLiteral("cannot compare %1 with %2").arg(TypeName(L), TypeName(R)));
            // A float meets an amount as a float: turning it into an amount would round it.
            TKivDataTypes Calc = dtypeFloat;
            // Comparing 0.1 as an amount with the float 0.10004 shows the reason: rounded to four
            // decimals the two would be equal, as floats they differ. Without a float, Unify finds
            // the common type.
            if (L == dtypeFloat || R == dtypeFloat)
                for (TNodePtr& A : Args)
                    A = Convert(std::move(A), dtypeFloat);
            else
                Calc = Unify(Args, 0);
            return std::make_unique<TCompareNode>(Op, Calc, Column, std::move(Args));
        }
        return Left;
    }

    TNodePtr ParseConcat()
    {
        TNodePtr Left = ParseAdditive();
        // & binds more loosely than + and -, so 'Total ' & 1 + 2 adds first and gives 'Total 3'.
        while (IsSymbol("&")) {
            const int Column = FToken.Column;
            Advance();
            TNodePtr Right = ParseAdditive();
            std::vector<TNodePtr> Args = Pair(Text(std::move(Left)), Text(std::move(Right)));
            Left = std::make_unique<TConcatNode>(dtypeString, Column, std::move(Args));
        }
        return Left;
    }

    static TNodePtr Text(TNodePtr Node)
    {
        if (Node->Type() == dtypeString)
            return Node;
        // The literal null has no type that a cell could be created for, so it is converted to a
        // null text instead of being printed.
        if (Node->Type() == dtypeNull)
            return Convert(std::move(Node), dtypeString);
        return std::make_unique<TToTextNode>(std::move(Node));
    }

    TNodePtr ParseAdditive()
    {
        TNodePtr Left = ParseMultiplicative();
        // The loop hangs each result on the left of the next operator, so 10 - 3 - 2 is (10 - 3) -
        // 2, which is 5.
        while (IsSymbol("+") || IsSymbol("-")) {
            const TArithOp Op = IsSymbol("+") ? aoAdd : aoSubtract;
            const int Column = FToken.Column;
            Advance();
            TNodePtr Right = ParseMultiplicative();
            Left = Arith(Op, Column, std::move(Left), std::move(Right));
        }
        return Left;
    }

    TNodePtr ParseMultiplicative()
    {
        // Signs belong to the operand, so they are applied before the multiplication, and 2 * -3
        // needs no parentheses.
        TNodePtr Left = ParseUnary();
        for (;;) {
            TArithOp Op;
            if (IsSymbol("*"))
                Op = aoMultiply;
            else if (IsSymbol("/"))
                Op = aoDivide;
            else if (IsKeyword("div"))
                Op = aoDiv;
            else if (IsKeyword("mod"))
                Op = aoMod;
            else
                return Left;
            const int Column = FToken.Column;
            Advance();
            TNodePtr Right = ParseUnary();
            Left = Arith(Op, Column, std::move(Left), std::move(Right));
        }
    }

    /// The node of `Left Op Right`, with the types the operator takes.
    static TNodePtr Arith(TArithOp Op, int Column, TNodePtr Left, TNodePtr Right)
    {
        // Both types are noted before the nodes are moved into a new one.
        const TKivDataTypes L = Left->Type();
        const TKivDataTypes R = Right->Type();
        if (Op == aoAdd || Op == aoSubtract) {
            // The days between two dates; days added to or taken from a date.
            if (Op == aoSubtract && L == dtypeDateTime && R == dtypeDateTime)
                return std::make_unique<TArithNode>(Op, dtypeFloat, dtypeFloat, Column, std::move(Left),
                                                    std::move(Right));
            // Reached for a date on the left with anything but a date being subtracted. A date
            // plus a date ends in the error of RequireNumber, and a number minus a date fails in
            // the same way further down.
            if (L == dtypeDateTime)
                return std::make_unique<TArithNode>(Op, dtypeFloat, dtypeDateTime, Column, std::move(Left),
                                                    RequireNumber(std::move(Right), QStringLiteral("as days")));
            if (Op == aoAdd && R == dtypeDateTime && IsNumber(L))
                return std::make_unique<TArithNode>(Op, dtypeFloat, dtypeDateTime, Column, std::move(Left),
                                                    std::move(Right));
        }
        const QString Where = QStringLiteral("for this operator");
        Left = RequireNumber(std::move(Left), Where);
        Right = RequireNumber(std::move(Right), Where);
        if (Op == aoDiv || Op == aoMod) {
            // A literal null has become an integer by now, so this turns away floats and amounts
            // only.
            Left = Require(std::move(Left), dtypeInteger, QStringLiteral("for div and mod"));
            Right = Require(std::move(Right), dtypeInteger, QStringLiteral("for div and mod"));
            return std::make_unique<TArithNode>(Op, dtypeInteger, dtypeInteger, Column, std::move(Left),
                                                std::move(Right));
        }
        TKivDataTypes Type = Common(Left->Type(), Right->Type());
        // / between integers gives a float, so 7 / 2 is 3.5 while 7 div 2 is 3. With an amount on
        // either side the result stays an amount.
        if (Op == aoDivide && Type == dtypeInteger)
            Type = dtypeFloat;
        return std::make_unique<TArithNode>(Op, Type, Type, Column, std::move(Left), std::move(Right));
    }

    TNodePtr ParseUnary()
    {
        if (!IsSymbol("-") && !IsSymbol("+"))
            return ParsePrimary();
        // Each sign recurses once, so a long row of signs is counted as nesting too.
        const TDepth Depth(*this);
        const bool Negate = IsSymbol("-");
        const int Column = FToken.Column;
        Advance();
        TNodePtr Operand = RequireNumber(ParseUnary(), QStringLiteral("after the sign"));
        // A plus sign leaves no node behind, but its operand has still been checked to be a
        // number.
        if (!Negate)
            return Operand;
        const TKivDataTypes Type = Operand->Type();
        std::vector<TNodePtr> Args;
        Args.push_back(std::move(Operand));
        return std::make_unique<TNegateNode>(Type, Column, std::move(Args));
    }

    TNodePtr ParsePrimary()
    {
        // A copy is needed, because Advance overwrites FToken while the text and column are still
        // used below.
        const TToken Token = FToken;
        switch (Token.Kind) {
        case tkEnd: Fail(QStringLiteral("expected a value"));
        case tkNumber: {
            Advance();
            TKivExprValue Literal;
            Literal.Null = false;
            if (Token.IsFloat) {
                Literal.Float = Token.Number;
                return std::make_unique<TConstNode>(dtypeFloat, Token.Column, std::move(Literal));
            }
            // The cast loses nothing: the lexer marks every number with a fraction, an exponent or
            // a size beyond 32 bits as a float.
            Literal.Integer = std::int32_t(Token.Number);
            return std::make_unique<TConstNode>(dtypeInteger, Token.Column, std::move(Literal));
        }
        case tkString: {
            Advance();
            TKivExprValue Literal;
            Literal.Null = false;
            Literal.Text = Token.Text;
            return std::make_unique<TConstNode>(dtypeString, Token.Column, std::move(Literal));
        }
        case tkSymbol: {
            if (!IsSymbol("("))
                Fail(QStringLiteral("expected a value, not \"%1\"").arg(Token.Text));
            // A pair of parentheses costs two levels, one here and one in ParseOr.
            const TDepth Depth(*this);
            Advance();
            TNodePtr Inner = ParseOr();
            Expect(")");
            return Inner;
        }
        case tkName: break;
        }
        if (!Token.Quoted) {
            // IsKeyword looks at the current token, so these tests, and the one that picks true or
            // false, must come before Advance.
            if (IsKeyword("true") || IsKeyword("false")) {
                TKivExprValue Literal;
                Literal.Null = false;
                Literal.Boolean = IsKeyword("true");
                Advance();
                return std::make_unique<TConstNode>(dtypeBoolean, Token.Column, std::move(Literal));
            }
            if (IsKeyword("null")) {
                Advance();
                return std::make_unique<TConstNode>(dtypeNull, Token.Column, TKivExprValue());
            }
            // These words are refused here so that a misplaced operator is reported as such and
            // not looked up as a name. In brackets, as in [and], they can still name a field.
            static const char* const Reserved[] = {"and", "or", "not", "div", "mod"};
            for (const char* Word : Reserved)
                if (IsKeyword(Word))
                    Fail(QStringLiteral("expected a value, not \"%1\"").arg(Token.Text));
        }
        Advance();
        // A function name counts as one only when a parenthesis follows. Elsewhere left or year
        // can be the name of a field, and [left] is never a call.
        if (!Token.Quoted && IsSymbol("("))
            return ParseCall(Token);
        std::optional<TKivExprName> Name;
        try {
            Name = FContext.FindName(Token.Text);
        } catch (const EKivExprError& Error) {
            // Column 0 marks an error raised without a position, which is given that of the name.
            // An error that already has a column passes unchanged.
            if (Error.Column() != 0)
                throw;
            throw EKivExprError(Token.Column, Error.What());
        }
        if (!Name)
            throw EKivExprError(Token.Column, QStringLiteral("unknown name \"%1\": expected a variable, a field or a "
                                                             "parameter")
                                                  .arg(Token.Text));
        // From here on a memo is a text, so the type checks and nodes need no case for it.
        if (Name->Type == dtypeMemo)
            Name->Type = dtypeString;
        // A name without a known type is refused as well, so dtypeNull in the tree can come only
        // from the literal null.
        if (Name->Type != dtypeString && Name->Type != dtypeBoolean && Name->Type != dtypeDateTime &&
            !IsNumber(Name->Type))
            throw EKivExprError(Token.Column, QStringLiteral("\"%1\" holds a value of type %2, which expressions "
                                                             "cannot read")
                                                  .arg(Token.Text, KivEnumInfo(Name->Type).Name(Name->Type)));
        return std::make_unique<TNameNode>(std::move(*Name), Token.Column);
    }

    std::vector<TNodePtr> ParseArgs()
    {
        const TDepth Depth(*this);
        Expect("(");
        std::vector<TNodePtr> Args;
        // An empty list is accepted here and left to the argument count of the function. After a
        // comma a value must follow, so f(1,) is an error.
        if (!IsSymbol(")"))
            for (;;) {
                Args.push_back(ParseOr());
                if (!IsSymbol(","))
                    break;
                Advance();
            }
        Expect(")");
        return Args;
    }

    TNodePtr ParseCall(const TToken& Function)
    {
        const QString Name = Function.Text.toLower();
        const int Column = Function.Column;
        // The arguments are parsed before the name is examined, so a mistake inside them is
        // reported ahead of an unknown function.
        std::vector<TNodePtr> Args = ParseArgs();
        // Must be called before Arg or any access by index, since it is what guarantees that the
        // arguments exist.
        const auto Count = [&](std::size_t Min, std::size_t Max) {
            if (Args.size() < Min || Args.size() > Max) {
                const QString Expected = Min == Max ? QString::number(Min)
                                                    : QStringLiteral("%1 to %2").arg(Min).arg(Max);
                throw EKivExprError(Column, QStringLiteral("%1 takes %2 arguments, not %3")
                                                .arg(Name, Expected).arg(Args.size()));
            }
        };
        const auto Arg = [&](std::size_t I, TKivDataTypes Type) {
            Args[I] = Require(std::move(Args[I]), Type, QStringLiteral("as argument %1 of %2").arg(I + 1).arg(Name));
        };
        if (Name == QLatin1String("if")) {
            Count(3, 3);
            Arg(0, dtypeBoolean);
            // Starts at 1, so the condition stays a boolean and only the two branches are brought
            // to one type.
            const TKivDataTypes Type = Unify(Args, 1);
            return std::make_unique<TIfNode>(Type, Column, std::move(Args));
        }
        if (Name == QLatin1String("isnull")) {
            Count(1, 1);
            return std::make_unique<TIsNullNode>(dtypeBoolean, Column, std::move(Args));
        }
        if (Name == QLatin1String("coalesce")) {
            Count(1, 64);
            const TKivDataTypes Type = Unify(Args, 0);
            return std::make_unique<TCoalesceNode>(Type, Column, std::move(Args));
        }
        if (Name == QLatin1String("format")) {
            Count(2, 2);
            // The node creates a cell for the type of this argument, so the literal null has to be
            // given a type first.
            if (Args[0]->Type() == dtypeNull)
                Args[0] = Convert(std::move(Args[0]), dtypeString);
            Arg(1, dtypeString);
            return std::make_unique<TFormatNode>(Column, std::move(Args));
        }
        static const std::pair<const char*, TTextFunc> TextFuncs[] = {
            {"upper", tfUpper}, {"lower", tfLower}, {"trim", tfTrim},     {"len", tfLen},
            {"left", tfLeft},   {"right", tfRight}, {"substr", tfSubstr}};
        for (const auto& [FuncName, Func] : TextFuncs) {
            if (Name != QLatin1String(FuncName))
                continue;
            if (Func <= tfLen)
                Count(1, 1);
            else if (Func == tfSubstr)
                Count(2, 3);
            else
                Count(2, 2);
            Arg(0, dtypeString);
            for (std::size_t I = 1; I < Args.size(); ++I)
                Arg(I, dtypeInteger);
            const TKivDataTypes Type = Func == tfLen ? dtypeInteger : dtypeString;
            return std::make_unique<TTextNode>(Func, Type, Column, std::move(Args));
        }
        if (Name == QLatin1String("round") || Name == QLatin1String("abs")) {
            const bool IsRound = Name == QLatin1String("round");
            Count(1, IsRound ? 2 : 1);
            Args[0] = RequireNumber(std::move(Args[0]), QStringLiteral("as argument 1 of %1").arg(Name));
            if (Args.size() > 1)
                Arg(1, dtypeInteger);
            // The result keeps the type of the argument, so rounding an amount gives an amount.
            // The type is read beforehand, because Args is moved in the call below.
            const TKivDataTypes Type = Args[0]->Type();
            return std::make_unique<TNumberNode>(IsRound ? nfRound : nfAbs, Type, Column, std::move(Args));
        }
        if (Name == QLatin1String("date")) {
            Count(1, 3);
            // One and three arguments are both allowed but two are not; the second check then
            // raises an error that asks for 3.
            if (Args.size() == 2)
                Count(3, 3);
            if (Args.size() == 3) {
                for (std::size_t I = 0; I < 3; ++I)
                    Arg(I, dtypeInteger);
                return std::make_unique<TDateNode>(dfEncode, dtypeDateTime, Column, std::move(Args));
            }
            // The type of the argument chooses the meaning: a text is parsed as an ISO date, and a
            // date loses its time. date(null) takes the second way and is a null date.
            if (Args[0]->Type() == dtypeString)
                return std::make_unique<TDateNode>(dfParse, dtypeDateTime, Column, std::move(Args));
            Arg(0, dtypeDateTime);
            return std::make_unique<TDateNode>(dfDateOf, dtypeDateTime, Column, std::move(Args));
        }
        static const std::pair<const char*, TDateFunc> Parts[] = {{"year", dfYear}, {"month", dfMonth}, {"day", dfDay}};
        for (const auto& [FuncName, Func] : Parts) {
            if (Name != QLatin1String(FuncName))
                continue;
            Count(1, 1);
            Arg(0, dtypeDateTime);
            return std::make_unique<TDateNode>(Func, dtypeInteger, Column, std::move(Args));
        }
        if (Name == QLatin1String("today") || Name == QLatin1String("now")) {
            Count(0, 0);
            // The moment the run started: every record of a run sees the same day.
            TKivExprValue Moment;
            Moment.Null = false;
            // FMoment dates from the creation of the parser and is stored as a literal, so
            // evaluating again later gives the same day and time; only compiling the expression
            // anew moves it.
            Moment.Float = Name == QLatin1String("today") ? std::trunc(FMoment) : FMoment;
            return std::make_unique<TConstNode>(dtypeDateTime, Column, std::move(Moment));
        }
        if (Name == QLatin1String("pagenumber") || Name == QLatin1String("pagecount")) {
            Count(0, 0);
            const bool IsCount = Name == QLatin1String("pagecount");
            // The flag is only ever raised, so a later pagenumber() does not clear it. It is set
            // even if pagecount() stands in a branch that is never evaluated.
            FUsesPageCount = FUsesPageCount || IsCount;
            return std::make_unique<TPageNode>(FContext, IsCount, Column);
        }
        throw EKivExprError(Column, QStringLiteral("unknown function \"%1\"").arg(Function.Text));
    }

    TLexer FLexer;
    TKivExprContext& FContext;
    bool& FUsesPageCount;
    TDateTime FMoment;
    TToken FToken;
    int FDepth = 0;
};

} // namespace

// --- TKivExpression ---------------------------------------------------------------------

TKivExpression::TKivExpression(const QString& Text, TKivExprContext& Context)
{
    // The limit also bounds long chains such as 1 + 1 + 1, which build a deep tree in a loop and
    // so escape the nesting count.
    if (Text.size() > MaxLength)
        throw EKivExprError(MaxLength + 1, QStringLiteral("the expression is longer than %1 characters").arg(MaxLength));
    if (Text.trimmed().isEmpty())
        throw EKivExprError(1, QStringLiteral("expected an expression"));
    // The parser lives for this statement alone, and the nodes keep copies of the texts they need,
    // so Text may go away afterwards. An error leaves the constructor, so no expression without a
    // root comes into being.
    FRoot = TParser(Text, Context, FUsesPageCount).ParseAll();
}

TKivExpression::~TKivExpression() = default;

TKivDataTypes TKivExpression::Type() const
{
    return FRoot->Type();
}

const TKivExprValue& TKivExpression::Evaluate()
{
    FRoot->Eval();
    // The reference points into the root node and its content changes with the next call, so a
    // caller that wants to keep the value has to copy it. The nodes hold the intermediate results,
    // which rules out overlapping evaluations of one expression.
    return FRoot->Value;
}

} // namespace kiv
