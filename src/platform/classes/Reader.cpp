/*
 * Applies a parsed form tree to live components: objects are found or created, named, parented and
 * given their properties in tree order, then references between components are bound and Loaded is
 * called. References wait in a list because they may name a component further down the tree.
 * Values that a class reads itself go through the TFiler callbacks, which share the current value
 * and a stack of open lists. Errors of the library get a file position on their way out, and a
 * failure before the LoadCompleted calls deletes the components the read created.
 */
#include "kiv/platform/classes/ClassRegistry.h"
#include "kiv/platform/classes/EventHandlers.h"
#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

#include <algorithm>
#include <limits>

namespace kiv {

TFiler::~TFiler() = default;

// A reference held back until the whole tree exists. Scope keeps FScope as it was when the
// property was read, because FScope has moved on by the time the name is resolved. The pointers
// are borrowed, so Cleanup drops the fixups before it deletes components.
struct TReader::TFixup {
    TPersistent* Instance;
    const TPropertyInfo* Property;
    TComponent* Scope;
    QString Name;
    TFormPosition Position;
};

// An open list and the index of its next unread item. List points into the form tree, which must
// therefore stay alive and unchanged during the read.
struct TReader::TListCursor {
    const TFormValue* List;
    size_t Index;
};

TReader::TReader(QString FileName, TReadOptions Options)
    : FFileName(std::move(FileName)), FOptions(Options)
{
}

TReader::~TReader() = default;

QString TReader::Location(const TFormPosition& Where) const
{
    return QStringLiteral("%1:%2:%3: ").arg(FFileName, QString::number(Where.Line), QString::number(Where.Column));
}

void TReader::Error(const TFormPosition& Where, const QString& Message) const
{
    throw EReadError(Location(Where) + Message);
}

namespace {

/// Runs `Step`; an error of the library that does not carry a place yet gets `Where`.
template <class F>
void At(const TReader& Reader, const TFormPosition& Where, F&& Step)
{
    try {
        Step();
    } catch (const EReadError&) {
        // Passed on unchanged, so that with nested At calls the innermost position stays and the
        // prefix is not added twice.
        throw;
    } catch (const Exception& E) {
        // The message is kept but the type becomes EReadError, so an outer At lets it through.
        Reader.Error(Where, E.Message());
    }
}

} // namespace

void TReader::ReadRootComponent(const TFormObject& Tree, TComponent& Root)
{
    try {
        ReadInto(Tree, Root);
    } catch (...) {
        // The lists of created and loaded components are still filled here, and Cleanup needs them
        // to undo the read. Root itself is not deleted: it belongs to the caller.
        Cleanup(Root);
        throw;
    }
}

std::unique_ptr<TComponent> TReader::ReadComponent(const TFormObject& Tree)
{
    const TComponentClass* Class = GetClass(Tree.ClassName);
    if (!Class)
        Error(Tree.Position, QStringLiteral("Class %1 not found").arg(Tree.ClassName));
    // Created without an owner, so the unique_ptr alone holds it. When the read fails, Cleanup
    // runs while the root still exists, and the root is deleted after that.
    std::unique_ptr<TComponent> Root(Class->Create(nullptr));
    ReadRootComponent(Tree, *Root);
    return Root;
}

void TReader::ReadInto(const TFormObject& Tree, TComponent& Root)
{
    FRoot = &Root;
    FScope = &Root;
    Root.Include(csLoading);
    Root.Include(csReading);
    // The root comes first and the others follow as ReadObject meets them, so Loaded and
    // LoadCompleted reach a parent before its children.
    FLoaded.push_back(TLoaded{&Root, Tree.Position});
    At(*this, Tree.Position, [&] { Root.SetName(Tree.Name); });
    ReadProperties(Root, Tree.Properties);
    for (const TFormObject& Child : Tree.Children)
        ReadObject(Child, &Root, &Root);
    Root.Exclude(csReading);

    // References are set before the first Loaded call, so a Loaded method can already use them.
    ResolveFixups();
    for (const TLoaded& Loaded : FLoaded)
        At(*this, Loaded.Position, [&] { Loaded.Component->Loaded(); });
    // From here on the file is read: what LoadCompleted starts is the caller's, and
    // an error there does not take the components away again.
    const std::vector<TLoaded> Loaded = std::move(FLoaded);
    // With FLoaded moved away and FCreated empty, Cleanup finds nothing to delete if LoadCompleted
    // throws.
    FCreated.clear();
    if (!FOptions.CompleteLoading)
        return;
    for (const TLoaded& Component : Loaded)
        Component.Component->LoadCompleted();
}

void TReader::ReadObject(const TFormObject& Object, TComponent* Owner, TComponent* Parent)
{
    TComponent* Instance = nullptr;
    // An inherited object must already be owned by Owner and have the class the tree names. It is
    // not entered in FCreated, so Cleanup leaves it in place.
    if (Object.Kind == foInherited) {
        Instance = Owner->FindComponent(Object.Name);
        if (!Instance)
            Error(Object.Position, QStringLiteral("There is no inherited component named %1").arg(Object.Name));
        if (Instance->ClassName().compare(Object.ClassName, Qt::CaseInsensitive) != 0)
            Error(Object.Position, QStringLiteral("The inherited component %1 is a %2, not a %3")
                                       .arg(Object.Name, Instance->ClassName(), Object.ClassName));
    } else {
        const TComponentClass* Class = GetClass(Object.ClassName);
        if (!Class)
            Error(Object.Position, QStringLiteral("Class %1 not found").arg(Object.ClassName));
        At(*this, Object.Position, [&] { Instance = Class->Create(Owner); });
        // Recorded before SetName, which may throw: Cleanup could not find the new component
        // otherwise.
        FCreated.push_back(TCreated{Instance, Owner});
        At(*this, Object.Position, [&] { Instance->SetName(Object.Name); });
        if (Object.Kind == foInline)
            Instance->Include(csInline);
    }
    Instance->Include(csLoading);
    Instance->Include(csReading);
    FLoaded.push_back(TLoaded{Instance, Object.Position});
    // The parent is set before the properties are read, so a property's setter can already rely on
    // it.
    At(*this, Object.Position, [&] { Instance->SetParentComponent(Parent); });
    ReadProperties(*Instance, Object.Properties);

    // FScope changes only after the object's own properties are read: the references of an inline
    // component are looked up in the scope around it, those of its children inside it.
    TComponent* const OuterScope = FScope;
    // An inline component owns its children, while other objects pass their own owner on. A button
    // in a panel on a form is thus owned by the form, but a button in an inline frame by the
    // frame. The parent is Instance in both cases.
    TComponent* const ChildOwner = Object.Kind == foInline ? Instance : Owner;
    FScope = ChildOwner;
    for (const TFormObject& Child : Object.Children)
        ReadObject(Child, ChildOwner, Instance);
    FScope = OuterScope;
    Instance->Exclude(csReading);
}

void TReader::ReadProperties(TPersistent& Instance, const std::vector<TFormProperty>& Properties)
{
    for (const TFormProperty& Property : Properties)
        ReadProperty(Instance, Property);
}

void TReader::ReadProperty(TPersistent& Instance, const TFormProperty& Property)
{
    // The loop walks the dotted name one part at a time. For "Font.Size", Font is an object
    // property, so Target moves to that object, and Size is then looked up in its class and
    // loaded.
    const QStringList Path = Property.Name.split(QLatin1Char('.'));
    TPersistent* Target = &Instance;
    for (qsizetype I = 0; I < Path.size(); ++I) {
        const bool Last = I == Path.size() - 1;
        const TPropertyInfo* Info = Target->ClassInfo().FindProperty(Path[I]);
        if (!Info) {
            // Only the last part can name a value the class reads itself. ReadDefined is tried
            // after the published properties, so a published property of the same name wins.
            if (!(Last && ReadDefined(*Target, Path[I], Property.Value)))
                Unknown(*Target, Property, Path, I);
            return;
        }
        // An object property in last place is not entered: its value goes to Load below like any
        // other.
        if (Info->Kind() == pkObject && !Last) {
            Target = Info->Object(*Target);
            if (!Target)
                Error(Property.Position, QStringLiteral("%1 has no object to set").arg(Path[I]));
            continue;
        }
        // A string list is written as the host library does: Lines.Strings = (...).
        const bool StringListItems = Info->Kind() == pkStringList && I == Path.size() - 2
                                     && Path[I + 1].compare(QLatin1String("Strings"), Qt::CaseInsensitive) == 0;
        // "Lines.Strings" passes with I = 0, as Path has two parts, and the value is loaded into
        // Lines itself. "Lines.Strings.X" has three parts, so I = 0 is not the last but one and
        // the name is unknown.
        if (!Last && !StringListItems) {
            Unknown(*Target, Property, Path, Path.size()); // a value has no parts to suggest
            return;
        }
        At(*this, Property.Value.Position, [&] { Info->Load(*Target, Property.Value, *this); });
        return;
    }
}

bool TReader::ReadDefined(TPersistent& Instance, const QString& Name, const TFormValue& Value)
{
    // These fields are the state DefineProperty and TakeValue work on for this one value.
    // DefineProperties announces the names the class knows, and the callback that matches
    // FPropName reads the value.
    FPropName = Name;
    FValue = &Value;
    FValueTaken = false;
    FHandled = false;
    FLists.clear();
    At(*this, Value.Position, [&] { Instance.DefineProperties(*this); });
    FValue = nullptr;
    // False means that no announced name matched, and the caller then reports the property as
    // unknown.
    return FHandled;
}

namespace {

/// The edit distance of two names without regard to case: insertions, deletions,
/// substitutions and swaps of neighbours ("Captoin" is one step from "Caption").
qsizetype NameDistance(const QString& A, const QString& B)
{
    const QString S = A.toLower(), T = B.toLower();
    const qsizetype Columns = T.size() + 1;
    std::vector<qsizetype> D(std::size_t((S.size() + 1) * Columns));
    const auto At = [&](qsizetype I, qsizetype J) -> qsizetype& { return D[std::size_t(I * Columns + J)]; };
    for (qsizetype I = 0; I <= S.size(); ++I)
        At(I, 0) = I;
    for (qsizetype J = 0; J <= T.size(); ++J)
        At(0, J) = J;
    for (qsizetype I = 1; I <= S.size(); ++I)
        for (qsizetype J = 1; J <= T.size(); ++J) {
            const qsizetype Cost = S[I - 1] == T[J - 1] ? 0 : 1;
            At(I, J) = std::min({At(I - 1, J) + 1, At(I, J - 1) + 1, At(I - 1, J - 1) + Cost});
            // A swap of neighbours counts as one step. For "captoin" and "caption" the cell (4, 4)
            // is 0, so (6, 6) becomes 1, where two substitutions would give 2.
            if (I > 1 && J > 1 && S[I - 1] == T[J - 2] && S[I - 2] == T[J - 1])
                At(I, J) = std::min(At(I, J), At(I - 2, J - 2) + 1);
        }
    return At(S.size(), T.size());
}

/// Collects the names of the values an object stores beside its published properties.
class TDefinedNames final : public TFiler {
public:
    // The procedures are ignored, so asking an object for its names neither reads nor writes a
    // value.
    void DefineProperty(const QString& Name, const TReaderProc&, const TWriterProc&, bool) override { Names << Name; }
    void DefineBinaryProperty(const QString& Name, const TBinaryReaderProc&, const TBinaryWriterProc&, bool) override
    {
        Names << Name;
    }
    QStringList Names;
};

/// The names `Instance` reads that are nearest to `Name`, when near enough to be a
/// slip of the keyboard (at most three, in the class's order).
QStringList ClosestNames(TPersistent& Instance, const QString& Name)
{
    QStringList Candidates;
    for (const TPropertyInfo* Info : Instance.ClassInfo().Properties())
        Candidates << Info->Name();
    TDefinedNames Defined;
    Instance.DefineProperties(Defined);
    Candidates << Defined.Names;
    // Short names may differ by 2 steps, longer ones by a third of their length: 7 letters allow
    // 2, 12 allow 4. Best starts one above the limit, so a candidate further away is not taken.
    const qsizetype Limit = std::max<qsizetype>(2, Name.size() / 3);
    qsizetype Best = Limit + 1;
    QStringList Closest;
    for (const QString& Candidate : Candidates) {
        const qsizetype Distance = NameDistance(Name, Candidate);
        // A nearer candidate throws out those collected so far, so the names in Closest are all
        // equally near.
        if (Distance < Best) {
            Best = Distance;
            Closest.clear();
        }
        if (Distance == Best && !Closest.contains(Candidate) && Closest.size() < 3)
            Closest << Candidate;
    }
    return Closest;
}

/// "A", "A or B", "A, B or C".
QString Alternatives(const QStringList& Names)
{
    if (Names.size() < 2)
        return Names.join(QString());
    return Names.mid(0, Names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" or ") + Names.back();
}

} // namespace

void TReader::Unknown(TPersistent& Instance, const TFormProperty& Property, const QStringList& Path, qsizetype Part)
{
    QString Message = QStringLiteral("%1 has no property %2").arg(Instance.ClassName(), Property.Name);
    if (Part < Path.size()) {
        QStringList Suggestions;
        for (const QString& Name : ClosestNames(Instance, Path[Part])) {
            // The suggestion ends at the corrected part, since the parts after it were not looked
            // up: "Fnot.Size" suggests "Font".
            QStringList Corrected = Path.mid(0, Part + 1);
            Corrected[Part] = Name;
            Suggestions << Corrected.join(u'.');
        }
        if (!Suggestions.isEmpty())
            Message += QStringLiteral("; did you mean %1?").arg(Alternatives(Suggestions));
    }
    // Error throws, so the line below is reached only when unknown properties are warnings. The
    // property is then skipped and the read goes on.
    if (!FOptions.UnknownPropertiesAsWarnings)
        Error(Property.Position, Message);
    FWarnings.append(Location(Property.Position) + Message);
}

void TReader::DefineProperty(const QString& Name, const TReaderProc& ReadData,
                             const TWriterProc&, bool)
{
    // A class announces all its names for every value, so calls that do not match are normal and
    // do nothing. A matching name without a read procedure stays unhandled too, and the property
    // counts as unknown.
    if (FHandled || !FValue || !ReadData || Name.compare(FPropName, Qt::CaseInsensitive) != 0)
        return;
    FHandled = true;
    ReadData(*this);
}

void TReader::DefineBinaryProperty(const QString& Name, const TBinaryReaderProc& ReadData,
                                   const TBinaryWriterProc&, bool)
{
    if (FHandled || !FValue || !ReadData || Name.compare(FPropName, Qt::CaseInsensitive) != 0)
        return;
    FHandled = true;
    // The bytes are taken whole before the procedure runs, so it gets them as an argument and not
    // the reader.
    ReadData(ReadBinary());
}

const TFormValue& TReader::TakeValue(TFormValueKind Expected)
{
    // Outside a list the value itself can be taken once. Inside one, the next item of the
    // innermost list is taken and its cursor moves on. The reference returned points into the form
    // tree.
    const TFormValue* Value = nullptr;
    if (!FValue) {
        throw EReadError(QStringLiteral("No defined value is being read"));
    } else if (FLists.empty()) {
        if (FValueTaken)
            Error(FValue->Position, QStringLiteral("%1 holds one value only").arg(FPropName));
        FValueTaken = true;
        Value = FValue;
    } else {
        TListCursor& Cursor = FLists.back();
        if (Cursor.Index >= Cursor.List->Items.size())
            Error(Cursor.List->Position, QStringLiteral("The list of %1 has too few values").arg(FPropName));
        Value = &Cursor.List->Items[Cursor.Index++];
    }
    // A whole number may stand where a float is expected, as ReadFloat converts it, but a float is
    // refused where an integer is expected.
    if (Value->Kind != Expected && !(Expected == fvFloat && Value->Kind == fvInteger))
        Error(Value->Position, QStringLiteral("%1: expected %2 but found %3")
                                   .arg(FPropName, QLatin1String(TFormValue::KindName(Expected)),
                                        QLatin1String(TFormValue::KindName(Value->Kind))));
    return *Value;
}

TFormValueKind TReader::NextValue()
{
    if (!FValue)
        throw EReadError(QStringLiteral("No defined value is being read"));
    if (FLists.empty())
        return FValue->Kind;
    // Looks at the next item without moving the cursor, so a caller can choose the read method by
    // its kind.
    const TListCursor& Cursor = FLists.back();
    if (Cursor.Index >= Cursor.List->Items.size())
        Error(Cursor.List->Position, QStringLiteral("The list of %1 has too few values").arg(FPropName));
    return Cursor.List->Items[Cursor.Index].Kind;
}

std::int64_t TReader::ReadInt64()
{
    return TakeValue(fvInteger).Integer;
}

int TReader::ReadInteger()
{
    const TFormValue& Value = TakeValue(fvInteger);
    // Checked before the cast, which would change the value silently: with a 32-bit int,
    // 2147483648 is refused.
    if (Value.Integer < std::numeric_limits<int>::min() || Value.Integer > std::numeric_limits<int>::max())
        Error(Value.Position, QStringLiteral("%1: %2 is too large").arg(FPropName, QString::number(Value.Integer)));
    return int(Value.Integer);
}

bool TReader::ReadBoolean()
{
    const TFormValue& Value = TakeValue(fvIdent);
    bool Result = false;
    At(*this, Value.Position, [&] { Result = PropertyCodec::DecodeBoolean(Value); });
    return Result;
}

double TReader::ReadFloat()
{
    const TFormValue& Value = TakeValue(fvFloat);
    return Value.Kind == fvInteger ? double(Value.Integer) : Value.Float;
}

QString TReader::ReadString()
{
    return TakeValue(fvString).Text;
}

QString TReader::ReadIdent()
{
    return TakeValue(fvIdent).Text;
}

QByteArray TReader::ReadBinary()
{
    return TakeValue(fvBinary).Bytes;
}

void TReader::ReadListBegin()
{
    // TakeValue moves the cursor of the enclosing list past this one before the new cursor is
    // pushed. In ((1 2) 3) the outer index is 1 while the inner list is read, so 3 comes next
    // after ReadListEnd.
    FLists.push_back(TListCursor{&TakeValue(fvList), 0});
}

bool TReader::EndOfList() const
{
    // Also true when no list is open, so a loop that runs until the end of the list stops.
    return FLists.empty() || FLists.back().Index >= FLists.back().List->Items.size();
}

void TReader::ReadListEnd()
{
    if (FLists.empty())
        throw EReadError(QStringLiteral("%1: no list is open").arg(FPropName));
    // Items left unread are an error, so a reader must consume the whole list before it closes it.
    if (!EndOfList())
        Error(FLists.back().List->Position, QStringLiteral("The list of %1 has too many values").arg(FPropName));
    FLists.pop_back();
}

const TEventHandlers& TReader::Handlers(const TFormPosition& Where) const
{
    // Handlers given in the options go before those of the root. FRoot is set by ReadInto, so this
    // needs a read that has begun.
    const TEventHandlers* Handlers = FOptions.Handlers ? FOptions.Handlers : FRoot->EventHandlers();
    if (!Handlers)
        Error(Where, QStringLiteral("%1 has no event handlers to bind to").arg(FRoot->ClassName()));
    return *Handlers;
}

void TReader::AddFixup(TPersistent& Instance, const TPropertyInfo& Property, const TFormValue& Value)
{
    FFixups.push_back(TFixup{&Instance, &Property, FScope, Value.Text, Value.Position});
}

namespace {

/// The component `Name` means inside `Scope`: its own name, an owned component, or a
/// dotted path through owned components.
TComponent* Resolve(TComponent* Scope, const QString& Name)
{
    const QStringList Path = Name.split(QLatin1Char('.'));
    TComponent* Found = Scope;
    for (qsizetype I = 0; I < Path.size() && Found; ++I) {
        // A name without dots may mean the scope itself. In a dotted path the first part must be
        // an owned component: "Frame1.Edit1" finds Frame1 in Scope, then Edit1 in Frame1. A part
        // that is not found ends the loop with null.
        if (I == 0 && Scope->Name().compare(Path[0], Qt::CaseInsensitive) == 0 && Path.size() == 1)
            return Scope;
        Found = Found->FindComponent(Path[I]);
    }
    return Found;
}

} // namespace

void TReader::ResolveFixups()
{
    for (const TFixup& Fixup : FFixups) {
        TComponent* Target = Resolve(Fixup.Scope, Fixup.Name);
        // The scope goes first, so a name inside an inline component finds its own part before one
        // of the same name in the root.
        if (!Target && Fixup.Scope != FRoot)
            Target = Resolve(FRoot, Fixup.Name);
        if (!Target)
            Error(Fixup.Position, QStringLiteral("%1 refers to %2, which does not exist")
                                      .arg(Fixup.Property->Name(), Fixup.Name));
        At(*this, Fixup.Position, [&] { Fixup.Property->SetReference(*Fixup.Instance, Target); });
    }
    FFixups.clear();
}

void TReader::Cleanup(TComponent& Root)
{
    FFixups.clear();
    // Components that were there before the read (the root, inherited ones) stay;
    // they must not keep the loading state, which only Loaded would have cleared.
    for (const TLoaded& Loaded : FLoaded) {
        const bool Created = std::any_of(FCreated.begin(), FCreated.end(),
                                         [&](const TCreated& C) { return C.Component == Loaded.Component; });
        // Created components are skipped, since the loop below deletes them.
        if (!Created) {
            Loaded.Component->Exclude(csLoading);
            Loaded.Component->Exclude(csReading);
        }
    }
    FLoaded.clear();
    // Last created first. A component may already have gone with another (an inline
    // component takes what it owns along): it is deleted only while its owner, which
    // was created before it and so is still there, still lists it.
    while (!FCreated.empty()) {
        const TCreated Created = FCreated.back();
        FCreated.pop_back();
        const auto& Siblings = Created.Owner->ComponentList();
        // The pointer is only compared here, so it may belong to a component that is already gone.
        if (std::find(Siblings.begin(), Siblings.end(), Created.Component) != Siblings.end())
            delete Created.Component;
    }
    // Repeated for the root because FLoaded is already empty when LoadCompleted is what failed.
    Root.Exclude(csLoading);
    Root.Exclude(csReading);
}

} // namespace kiv
