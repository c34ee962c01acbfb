#pragma once

// The reference of what form files may hold, read from the class registry and the
// property tables: every registered component class and every class of object they
// own (Font, PageSetup ...), with their published properties.

#include <QString>
#include <QStringList>

#include <vector>

namespace kiv::cli {

/// One published property as a form author sees it.
struct TPropertyReference {
    QString Name;
    /// "integer", "boolean", "string", "TKivBorderType", "set of TFontStyle",
    /// "reference to TKivLevel", "object TFont" ...
    QString Type;
    /// The declared default as written in a form file; empty when there is none.
    QString Default;
    /// The identifiers of an enumeration or a set.
    QStringList Values;
};

/// One class: its ancestors (nearest first) and its properties, the base's first.
struct TClassReference {
    QString Name;
    QStringList Ancestors;
    /// Registered: form files create it with `object Name: TClass`; otherwise it is
    /// an object a component owns, set through dotted names (Font.Name).
    bool Registered = false;
    std::vector<TPropertyReference> Properties;
};

/// The registered classes by name, then the owned-object classes they reach by name.
std::vector<TClassReference> ClassReferences();

} // namespace kiv::cli
