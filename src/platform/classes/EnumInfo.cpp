#include "platform/classes/EnumInfo.h"

#include <QtGlobal>

namespace kiv {

TEnumInfo::TEnumInfo(const char* TypeName, const char* Names, std::initializer_list<int> Values)
    : FTypeName(QString::fromLatin1(TypeName))
{
    for (const QString& Name : QString::fromLatin1(Names).split(QLatin1Char(',')))
        FNames.append(Name.trimmed());
    // A table out of step with its enumeration would store wrong identifiers in every
    // file: stop at once rather than write them.
    int Expected = 0;
    for (int Value : Values)
        if (Value != Expected++)
            qFatal("KivEnumInfo(%s): the values must be listed in ordinal order", TypeName);
    if (FNames.size() != qsizetype(Values.size()))
        qFatal("KivEnumInfo(%s): bad identifier list", TypeName);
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
