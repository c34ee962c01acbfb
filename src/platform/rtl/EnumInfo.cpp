#include "kiv/platform/rtl/EnumInfo.h"

#include <QtGlobal>

namespace kiv {

TEnumInfo::TEnumInfo(const char* TypeName, const char* Names, std::initializer_list<int> Values)
    : FTypeName(QString::fromLatin1(TypeName))
{
    // A table out of step with its enumeration would store wrong identifiers in every
    // file: stop at once rather than write them.
    if (!IsOrdinalList(Names, Values))
        qFatal("KivEnumInfo(%s): the identifiers must be plain names in ordinal order", TypeName);
    for (const QString& Name : QString::fromLatin1(Names).split(QLatin1Char(','))) {
        const QString Ident = Name.trimmed();
        if (!Ident.isEmpty()) // after a comma that ends the list
            FNames.append(Ident);
    }
}

QString TEnumInfo::Name(int Ordinal) const
{
    return Ordinal >= 0 && Ordinal < FNames.size() ? FNames[Ordinal] : QString();
}

int TEnumInfo::IndexOf(const QString& Ident) const
{
    for (int I = 0; I < FNames.size(); ++I)
        if (FNames[I].compare(Ident, Qt::CaseInsensitive) == 0)
            return I;
    return -1;
}

} // namespace kiv
