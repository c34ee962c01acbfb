#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <vector>

namespace kiv {

/// A place in a form file, both counted from 1.
struct TFormPosition {
    int Line = 0;
    int Column = 0;
};

/// The kinds of value of the text form syntax.
enum TFormValueKind : std::uint8_t {
    fvInteger,    // 12, -3, $FF
    fvFloat,      // 1.5, 2E3
    fvString,     // 'text'#13#10'more' + 'continued'
    fvIdent,      // clRed, True, nil, Form2.Button1
    fvSet,        // [fsBold, fsItalic]
    fvList,       // ( value value ... )
    fvBinary,     // { 0A1B ... }
    fvCollection, // < item ... end item ... end >
};

struct TFormProperty;

/// One item of a collection value: its properties.
struct TFormCollectionItem {
    TFormPosition Position;
    std::vector<TFormProperty> Properties;
};

/// A value as the form file spells it; what it means depends on the property it is
/// given to.
struct TFormValue {
    TFormValueKind Kind = fvInteger;
    TFormPosition Position;
    std::int64_t Integer = 0;
    double Float = 0;
    QString Text;                  // fvString, fvIdent
    QStringList Idents;            // fvSet
    QByteArray Bytes;              // fvBinary
    std::vector<TFormValue> Items; // fvList
    std::vector<TFormCollectionItem> CollectionItems;

    static TFormValue MakeInteger(std::int64_t V);
    static TFormValue MakeFloat(double V);
    static TFormValue MakeString(const QString& V);
    static TFormValue MakeIdent(const QString& V);
    static TFormValue MakeSet(const QStringList& V);
    static TFormValue MakeBinary(const QByteArray& V);
    static TFormValue MakeList();

    /// The kind as a word for messages ("an integer", "a string" ...).
    static const char* KindName(TFormValueKind Kind);

private:
    template <class M>
    static TFormValue Make(TFormValueKind Kind, M TFormValue::*Field, const M& Value);
};

/// `Name = Value`; the name may be dotted (`Font.Style`).
struct TFormProperty {
    TFormPosition Position;
    QString Name;
    TFormValue Value;
};

/// How an object entry begins.
enum TFormObjectKind : std::uint8_t {
    foObject,    // object: a new component
    foInherited, // inherited: a component that already exists
    foInline,    // inline: a new component that owns the components inside it
};

/// `object Name: TClass ... end` with its properties and nested objects.
struct TFormObject {
    TFormObjectKind Kind = foObject;
    TFormPosition Position;
    QString Name; // may be empty
    QString ClassName;
    int Index = -1; // the optional "[n]" after the class name; -1 when absent
    std::vector<TFormProperty> Properties;
    std::vector<TFormObject> Children;
};

} // namespace kiv
