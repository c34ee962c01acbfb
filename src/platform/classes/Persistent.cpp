/*
 * Copies one object into another by double dispatch, and builds the class names and paths used in
 * messages. Assign hands the request to the source's AssignTo, whose base version raises the
 * error, so either class can supply the copy by overriding its half.
 */
#include "kiv/platform/classes/Persistent.h"

#include "kiv/platform/classes/PropertyTable.h"
#include "kiv/platform/rtl/Exceptions.h"

namespace kiv {

TObject::~TObject() = default;

void TPersistent::Assign(const TPersistent* Source)
{
    if (!Source)
        AssignError(nullptr);
    Source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* Dest) const
{
    // The roles swap: the receiver raises the error with this object as the source, which keeps "a
    // source to a destination" the right way round.
    Dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* Source) const
{
    const QString SourceName = Source ? Source->ClassName() : QStringLiteral("nil");
    throw EConvertError(QStringLiteral("Cannot assign a %1 to a %2").arg(SourceName, ClassName()));
}

QString TPersistent::GetNamePath() const
{
    QString Result = ClassName();
    if (const TPersistent* Owner = GetOwner()) {
        // Recurses up the owners; an empty owner path adds no dot.
        const QString OwnerPath = Owner->GetNamePath();
        if (!OwnerPath.isEmpty())
            Result = OwnerPath + QLatin1Char('.') + Result;
    }
    return Result;
}

TPersistent* TPersistent::GetOwner() const
{
    return nullptr;
}

void TPersistent::DefineProperties(TFiler&) {}

const TClassInfo& TPersistent::StaticClassInfo()
{
    static const TClassInfo Info("TPersistent", nullptr, [](TClassInfo&) {});
    return Info;
}

const TClassInfo& TPersistent::ClassInfo() const
{
    return StaticClassInfo();
}

QString TPersistent::ClassName() const
{
    return ClassInfo().Name();
}

} // namespace kiv
