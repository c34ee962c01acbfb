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
    // The list holds identifiers, commas and white space only (checked above); each
    // identifier becomes one string, without a list of pieces in between: every
    // enumeration is described at start.
    FNames.reserve(qsizetype(Values.size()));
    for (const char* P = Names; *P;) {
        while (IsSpace(*P) || *P == ',')
            ++P;
        const char* Start = P;
        while (*P && IsIdentifierChar(*P, P == Start))
            ++P;
        if (P > Start)
            FNames.append(QString::fromLatin1(Start, P - Start));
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
