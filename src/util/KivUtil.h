#pragma once

#include "kiv/platform/rtl/EnumInfo.h"

#include <QString>
#include <cstdint>

namespace kiv {

class TComponent;

/// The units a report layout is measured in. Stored in form files by ordinal.
KIV_ENUM(TKivUnits, std::uint8_t, unitInches, unitMiliMeters, unitCentiMeters);

/// Converts lengths between inches, millimetres and centimetres. A unit outside the
/// enumeration gives 0.
class TKivUnitMaster {
public:
    virtual ~TKivUnitMaster() = default;

    /// `Value` in the unit `From`, converted to inches / millimetres / centimetres.
    virtual double ToIn(double Value, TKivUnits From) const;
    virtual double ToMM(double Value, TKivUnits From) const;
    virtual double ToCM(double Value, TKivUnits From) const;
    /// `Value` in inches / millimetres / centimetres, converted to the unit `UTo`.
    virtual double InTo(double Value, TKivUnits UTo) const;
    virtual double MMTo(double Value, TKivUnits UTo) const;
    virtual double CMTo(double Value, TKivUnits UTo) const;

    /// `Value` in `From`, converted to `UTo`.
    double UnitToUnit(double Value, TKivUnits From, TKivUnits UTo) const;
};

/// True when `S` is empty or holds spaces only.
bool KivEmpty(const QString& S);

/// `S` without its trailing spaces; tabs and other white space stay.
QString KivRightTrim(const QString& S);

/// Turns a class name into a base for a component name: "TKivLabel" gives "Label",
/// "TButton" gives "Button"; other texts come back unchanged.
QString KivStripFirst(const QString& S);

/// Makes `S` (first stripped by KivStripFirst when `Strip`) a valid identifier by
/// replacing every character that may not stand at its place with "_".
QString KivMakeValidIDent(const QString& S, bool Strip);

/// Names `Component` `Name`. False, and nothing changed, when the name is blank, not an
/// identifier, or refused by the component (for example because it is taken).
bool KivSetComponentName(TComponent* Component, const QString& Name);

/// Names `Component` after `S` (made a valid identifier): the first of base, base + "1",
/// base + "2" ... that is free among its owner's components. False when the base is
/// not a valid identifier, or when the component refuses a name for another reason
/// than a clash.
bool KivAutoSetComponentName(TComponent* Component, const QString& S, bool Strip);

} // namespace kiv
