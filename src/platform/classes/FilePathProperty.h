#pragma once

#include "kiv/platform/classes/Filer.h"
#include "kiv/platform/classes/PropertyTable.h"

#include <QFileInfo>

namespace kiv {

/// A published file path: a string property that, read from a form file, also tells
/// the instance the file's folder (through SetBase), against which the instance
/// resolves a relative path. Written out as it stands.
template <class T>
class TFilePathProperty final : public TPropertyInfo {
public:
    using TGetter = const QString& (T::*)() const;
    using TSetter = void (T::*)(const QString&);

    TFilePathProperty(const char* Name, TGetter Get, TSetter Set, TSetter SetBase)
        : TPropertyInfo(Name, pkString), FGet(Get), FSet(Set), FSetBase(SetBase)
    {
    }

    TFormValue Save(const TPersistent& Instance) const override
    {
        return PropertyCodec::EncodeString((Of(Instance).*FGet)());
    }
    void Load(TPersistent& Instance, const TFormValue& Value, TReader& Reader) const override
    {
        T& target = static_cast<T&>(Instance);
        (target.*FSet)(PropertyCodec::DecodeString(Value));
        if (!Reader.FileName().isEmpty())
            (target.*FSetBase)(QFileInfo(Reader.FileName()).absolutePath());
    }
    void ClearDefault() override {}

protected:
    bool IsDefault(const TPersistent& Instance) const override { return (Of(Instance).*FGet)().isEmpty(); }

private:
    static const T& Of(const TPersistent& Instance) { return static_cast<const T&>(Instance); }

    TGetter FGet;
    TSetter FSet;
    TSetter FSetBase;
};

} // namespace kiv
