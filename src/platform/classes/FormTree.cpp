/*
 * Makes form values in code, without parsing text. The makers go through Make, which sets the kind
 * and, by way of a member pointer, the one field that belongs to it. The other fields keep their
 * defaults, and Position stays 0:0, since such a value comes from no file.
 */
#include "kiv/platform/classes/FormTree.h"

namespace kiv {

template <class M>
TFormValue TFormValue::Make(TFormValueKind Kind, M TFormValue::*Field, const M& Value)
{
    TFormValue Result;
    Result.Kind = Kind;
    Result.*Field = Value;
    return Result;
}

TFormValue TFormValue::MakeInteger(std::int64_t V)
{
    return Make(fvInteger, &TFormValue::Integer, V);
}

TFormValue TFormValue::MakeFloat(double V)
{
    return Make(fvFloat, &TFormValue::Float, V);
}

TFormValue TFormValue::MakeString(const QString& V)
{
    return Make(fvString, &TFormValue::Text, V);
}

TFormValue TFormValue::MakeIdent(const QString& V)
{
    return Make(fvIdent, &TFormValue::Text, V);
}

TFormValue TFormValue::MakeSet(const QStringList& V)
{
    return Make(fvSet, &TFormValue::Idents, V);
}

TFormValue TFormValue::MakeBinary(const QByteArray& V)
{
    return Make(fvBinary, &TFormValue::Bytes, V);
}

TFormValue TFormValue::MakeList()
{
    // M is deduced from the member pointer alone, as {} has no type of its own; the list starts
    // empty.
    return Make(fvList, &TFormValue::Items, {});
}

const char* TFormValue::KindName(TFormValueKind Kind)
{
    switch (Kind) {
    case fvInteger: return "an integer";
    case fvFloat: return "a number";
    case fvString: return "a string";
    case fvIdent: return "an identifier";
    case fvSet: return "a set";
    case fvList: return "a list";
    case fvBinary: return "binary data";
    case fvCollection: return "a collection";
    }
    return "a value";
}

} // namespace kiv
