#pragma once

#include <QString>
#include <QStringList>
#include <initializer_list>

namespace kiv {

/// The identifiers of an enumeration in ordinal order, as form files store them.
/// Every enumeration that a property table publishes is declared with KIV_ENUM, which
/// gives it a `const TEnumInfo& KivEnumInfo(E)` overload that the tables find through
/// the value type.
class TEnumInfo {
public:
    /// `Names` lists the identifiers separated by commas and any white space, as the
    /// preprocessor writes an argument list; `Values` are the same identifiers as
    /// numbers. A list that IsOrdinalList rejects is a fatal error.
    TEnumInfo(const char* TypeName, const char* Names, std::initializer_list<int> Values);

    const QString& TypeName() const { return FTypeName; }
    int Count() const { return int(FNames.size()); }
    /// The identifier of `Ordinal`, or an empty string outside the enumeration.
    QString Name(int Ordinal) const;
    /// The ordinal of `Ident` compared without regard to case, or -1.
    int IndexOf(const QString& Ident) const;

    /// Whether `Names` holds plain identifiers (a comma after the last one is allowed),
    /// one for each of `Values`, and the values run 0, 1, 2 ...
    static constexpr bool IsOrdinalList(const char* Names, std::initializer_list<int> Values)
    {
        int Expected = 0;
        for (int Value : Values)
            if (Value != Expected++)
                return false;
        return CountIdentifiers(Names) == int(Values.size());
    }

private:
    static constexpr bool IsSpace(char C)
    {
        return C == ' ' || C == '\t' || C == '\n' || C == '\r' || C == '\f' || C == '\v';
    }
    static constexpr bool IsIdentifierChar(char C, bool First)
    {
        return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'
            || (!First && C >= '0' && C <= '9');
    }
    /// The number of comma-separated identifiers in `Names`, or -1 if it holds anything else.
    static constexpr int CountIdentifiers(const char* Names)
    {
        int Count = 0;
        const char* P = Names;
        for (;;) {
            while (IsSpace(*P))
                ++P;
            if (*P == '\0')
                return Count;
            if (!IsIdentifierChar(*P, true))
                return -1;
            while (IsIdentifierChar(*P, false))
                ++P;
            ++Count;
            while (IsSpace(*P))
                ++P;
            if (*P == '\0')
                return Count;
            if (*P++ != ',')
                return -1;
        }
    }

    QString FTypeName;
    QStringList FNames;
};

} // namespace kiv

/// Declares the enumeration `Type` on `Underlying` with the identifiers that follow,
/// whose ordinals run 0, 1, 2 ... as listed, and its `KivEnumInfo(Type)` from the same
/// list. Comments may stand between the identifiers; values may not be given, since
/// form and page files store the ordinals. Write the call in the enumeration's
/// namespace, ended by a semicolon:
///
///     /// Border of a band or a page.
///     KIV_ENUM(TKivBorderType, std::uint8_t, btNone, btSingle, btUnderLine, btSmall);
#define KIV_ENUM(Type, Underlying, ...)                                                 \
    enum Type : Underlying { __VA_ARGS__ };                                             \
    inline const ::kiv::TEnumInfo& KivEnumInfo(Type)                                    \
    {                                                                                   \
        static const ::kiv::TEnumInfo Info(#Type, #__VA_ARGS__, {__VA_ARGS__});         \
        return Info;                                                                    \
    }                                                                                   \
    static_assert(::kiv::TEnumInfo::IsOrdinalList(#__VA_ARGS__, {__VA_ARGS__}),         \
                  #Type ": the identifiers must be plain names in ordinal order")
