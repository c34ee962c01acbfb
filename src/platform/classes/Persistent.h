#pragma once

#include <QString>
#include <functional>

namespace kiv {

class TClassInfo;
class TFiler;

/// The root of the class tree: every object that is handed to an event as its sender.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject();
};

/// The plain event: something happened to `Sender`.
using TNotifyEvent = std::function<void(TObject* Sender)>;

/// An object that can copy itself from another (Assign) and that form files store:
/// its published properties come from its class's property table (ClassInfo), extra
/// values from DefineProperties.
///
/// Every subclass with properties of its own starts with KIV_PERSISTENT(Class, Base)
/// and defines its table in its source file with KIV_PROPERTIES (PropertyTable.h).
class TPersistent : public TObject {
public:
    using inherited = TObject;

    /// Copies `Source` into this object. The base asks the source (AssignTo) and
    /// raises EConvertError "Cannot assign a TX to a TY" when neither side knows how.
    virtual void Assign(const TPersistent* Source);
    /// The path of this object in messages and designers: "Owner.Object".
    virtual QString GetNamePath() const;
    /// The object that owns this one for GetNamePath (a component, a collection ...).
    virtual TPersistent* GetOwner() const;

    /// Stores values that are not published properties: a subclass calls
    /// `Filer.DefineProperty(Name, Reader, Writer, HasData)` once per value, then the
    /// base class's DefineProperties.
    virtual void DefineProperties(TFiler& Filer);

    static const TClassInfo& StaticClassInfo();
    /// The class's name and published properties.
    virtual const TClassInfo& ClassInfo() const;
    QString ClassName() const;

protected:
    /// Copies this object into `Dest`; the base raises the assignment error.
    virtual void AssignTo(TPersistent* Dest) const;
    [[noreturn]] void AssignError(const TPersistent* Source) const;
};

} // namespace kiv

/// Opens the declaration of a persistent class: `class TFont : public TPersistent {
/// KIV_PERSISTENT(TFont, TPersistent) ...`. Leaves the access at public.
#define KIV_PERSISTENT(Class, Base)                                    \
public:                                                                \
    using inherited = Base;                                            \
    static const ::kiv::TClassInfo& StaticClassInfo();                 \
    const ::kiv::TClassInfo& ClassInfo() const override;
