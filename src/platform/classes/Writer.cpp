/*
 * Turns a tree of live components into TFormObject records. WriteComponent fills one record with
 * the component's stored properties, then with what its DefineProperties adds, and calls itself
 * for the children. Values written by a DefineProperty callback pass through Put and gather in
 * FValues, or in the innermost open list of FLists, before they become one property. FOut, FScope
 * and FPrefix hold the current context, and the recursive steps set and put them back as they go
 * down and up.
 */
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

namespace {
// Nested objects deeper than this point back at themselves somewhere.
constexpr int MaxObjectDepth = 32;
} // namespace

TWriter::TWriter() = default;
TWriter::~TWriter() = default;

TFormObject TWriter::WriteRootComponent(TComponent& Root)
{
    FRoot = &Root;
    FScope = &Root;
    return WriteComponent(Root, Root);
}

TFormObject TWriter::WriteComponent(TComponent& Component, const TComponent& Root)
{
    TFormObject Object;
    // The root is written as foObject even when it carries csInline; the kind matters only for a
    // component placed inside another root.
    const bool Inline = &Component != &Root && Component.ComponentState().Contains(csInline);
    Object.Kind = Inline ? foInline : foObject;
    Object.Name = Component.Name();
    Object.ClassName = Component.ClassName();

    // Clears csWriting when an exception leaves the function too. It lives until the return, so
    // the flag stays set while the children are written.
    struct TWritingGuard {
        TComponent& C;
        ~TWritingGuard() { C.Exclude(csWriting); }
    } Guard{Component};
    Component.Include(csWriting);

    FOut = &Object.Properties;
    WriteProperties(Component, QString(), 0);
    FOut = nullptr;

    // The children of an inline component get that component as root and scope, so references
    // among them stay short names. Its own properties were written above, still in the outer
    // scope.
    const TComponent& ChildRoot = Inline ? Component : Root;
    const TComponent* const OuterScope = FScope;
    FScope = &ChildRoot;
    Component.GetChildren([&](TComponent* Child) { Object.Children.push_back(WriteComponent(*Child, ChildRoot)); },
                          &ChildRoot);
    FScope = OuterScope;
    return Object;
}

// Prefix ends with a dot or is empty: an object property Font with a property Size yields "Font."
// and then "Font.Size". Depth 32 is still written, 33 raises. Object and component properties that
// count as stored must not be null, since they are dereferenced here.
void TWriter::WriteProperties(TPersistent& Instance, const QString& Prefix, int Depth)
{
    if (Depth > MaxObjectDepth)
        throw EWriteError(QStringLiteral("%1 nests objects too deeply").arg(Prefix));
    for (const TPropertyInfo* Property : Instance.ClassInfo().Properties()) {
        if (!Property->IsStored(Instance))
            continue;
        const QString Name = Prefix + Property->Name();
        if (Property->Kind() == pkObject) {
            WriteProperties(*Property->Object(Instance), Name + QLatin1Char('.'), Depth + 1);
            continue;
        }
        TFormProperty Stored;
        Stored.Name = Property->Kind() == pkStringList ? Name + QLatin1String(".Strings") : Name;
        Stored.Value = Property->Kind() == pkComponent ? TFormValue::MakeIdent(ReferenceName(*Property->Reference(Instance)))
                                                       : Property->Save(Instance);
        FOut->push_back(std::move(Stored));
    }
    // DefineProperty receives only the bare name and takes the path from FPrefix.
    const QString OuterPrefix = FPrefix;
    FPrefix = Prefix;
    Instance.DefineProperties(*this);
    FPrefix = OuterPrefix;
}

QString TWriter::ReferenceName(const TComponent& Target) const
{
    // As the reader looks names up: in the scope being written, else from the root
    // down through the owners (Frame1.Label1).
    if (&Target == FScope || Target.Owner() == FScope)
        return Target.Name();
    // With root Form1 owning Frame1, which owns Label1, the path starts as "Label1", becomes
    // "Frame1.Label1" and stops at the root, whose own name is left out.
    QString Path = Target.Name();
    for (const TComponent* Owner = Target.Owner(); Owner && Owner != FRoot; Owner = Owner->Owner())
        Path = Owner->Name() + QLatin1Char('.') + Path;
    return Path;
}

void TWriter::DefineProperty(const QString& Name, const TReaderProc&, const TWriterProc& WriteData,
                             bool HasData)
{
    if (!HasData || !WriteData)
        return;
    // Leftovers of an earlier callback that raised would otherwise count as values of this one.
    FValues.clear();
    FLists.clear();
    WriteData(*this);
    // A list counts as one value however many items it has, but it must be closed by then.
    if (!FLists.empty() || FValues.size() != 1)
        throw EWriteError(QStringLiteral("The stored value %1 must be written as exactly one value").arg(Name));
    TFormProperty Stored;
    Stored.Name = FPrefix + Name;
    Stored.Value = std::move(FValues.front());
    FValues.clear();
    FOut->push_back(std::move(Stored));
}

void TWriter::DefineBinaryProperty(const QString& Name, const TBinaryReaderProc&,
                                   const TBinaryWriterProc& WriteData, bool HasData)
{
    if (!HasData || !WriteData)
        return;
    TFormProperty Stored;
    Stored.Name = FPrefix + Name;
    Stored.Value = TFormValue::MakeBinary(WriteData());
    FOut->push_back(std::move(Stored));
}

void TWriter::Put(TFormValue Value)
{
    if (!FOut)
        throw EWriteError(QStringLiteral("Values are written only inside DefineProperty"));
    if (FLists.empty())
        FValues.push_back(std::move(Value));
    else
        FLists.back().Items.push_back(std::move(Value));
}

void TWriter::WriteInteger(std::int64_t Value)
{
    Put(TFormValue::MakeInteger(Value));
}

void TWriter::WriteBoolean(bool Value)
{
    Put(PropertyCodec::EncodeBoolean(Value));
}

void TWriter::WriteFloat(double Value)
{
    Put(PropertyCodec::EncodeFloat(Value));
}

void TWriter::WriteString(const QString& Value)
{
    Put(TFormValue::MakeString(Value));
}

void TWriter::WriteIdent(const QString& Value)
{
    if (!IsValidIdent(Value))
        throw EWriteError(QStringLiteral("'%1' is not an identifier").arg(Value));
    Put(TFormValue::MakeIdent(Value));
}

void TWriter::WriteListBegin()
{
    FLists.push_back(TFormValue::MakeList());
}

void TWriter::WriteListEnd()
{
    if (FLists.empty())
        throw EWriteError(QStringLiteral("WriteListEnd without WriteListBegin"));
    // The list leaves FLists before Put runs, so that Put adds it to the enclosing list, or to
    // FValues when it was the outermost, and not to itself.
    TFormValue List = std::move(FLists.back());
    FLists.pop_back();
    Put(std::move(List));
}

} // namespace kiv
