#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace kiv {

/// The identifiers of an enumeration in ordinal order, as form files store them.
/// Every enumeration that a property table publishes has one, found by overload on
/// the enumeration type: `const TEnumInfo& KivEnumInfo(TAlign);`, defined with
/// KIV_DEFINE_ENUM_INFO.
class TEnumInfo {
public:
    /// `Names` is the comma-separated list of the identifiers; `Values` are the same
    /// identifiers as numbers, which must run 0, 1, 2 ... (checked once, at start-up).
    TEnumInfo(const char* TypeName, const char* Names, std::initializer_list<int> Values);

    const QString& TypeName() const { return FTypeName; }
    int Count() const { return int(FNames.size()); }
    /// The identifier of `Ordinal`, or an empty string outside the enumeration.
    QString Name(int Ordinal) const;
    /// The ordinal of `Ident` compared without regard to case, or -1.
    int IndexOf(const QString& Ident) const;

private:
    QString FTypeName;
    QStringList FNames;
};

} // namespace kiv

/// Defines `KivEnumInfo(Type)` for an enumeration whose values are listed in order.
#define KIV_DEFINE_ENUM_INFO(Type, ...)                                             \
    const ::kiv::TEnumInfo& KivEnumInfo(Type)                                       \
    {                                                                               \
        static const ::kiv::TEnumInfo Info(#Type, #__VA_ARGS__, {__VA_ARGS__});     \
        return Info;                                                                \
    }
