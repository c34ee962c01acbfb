/*
 * Prints the class reference on stdout as aligned text, JSON or Markdown. ClassesCommand checks
 * its arguments, takes the full list from ClassReferences, cuts it down if a class was named, and
 * passes it to one formatter, which builds the whole output as a single string. As the cut comes
 * first, the formatters need not know of it, and JSON stays an array even for one class.
 */
#include "ClassReference.h"
#include "CommandLine.h"
#include "Commands.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

namespace kiv::cli {

namespace {

QString Text(const std::vector<TClassReference>& Classes)
{
    QString Out;
    for (const TClassReference& Class : Classes) {
        Out += Class.Name;
        if (!Class.Ancestors.isEmpty())
            Out += QLatin1String(": ") + Class.Ancestors.join(QLatin1String(" < "));
        Out += Class.Registered ? QLatin1String("\n") : QLatin1String(" (an owned object)\n");
        for (const TPropertyReference& Property : Class.Properties) {
            // Negative widths pad on the right, which lines the columns up. A longer name or type
            // is not cut but pushes the rest of its line along.
            QString Line = QStringLiteral("  %1 %2").arg(Property.Name, -24).arg(Property.Type, -26);
            if (!Property.Default.isEmpty())
                Line += QLatin1String(" default ") + Property.Default;
            if (!Property.Values.isEmpty())
                Line += QLatin1String(" (") + Property.Values.join(QLatin1String(", ")) + QLatin1Char(')');
            // Padding leaves trailing blanks when neither default nor values follow. Trimming
            // removes them together with the indent, which is then put back.
            Out += Line.trimmed().prepend(QLatin1String("  ")) + QLatin1Char('\n');
        }
    }
    return Out;
}

QString Json(const std::vector<TClassReference>& Classes)
{
    QJsonArray Array;
    for (const TClassReference& Class : Classes) {
        QJsonArray Properties;
        for (const TPropertyReference& Property : Class.Properties) {
            QJsonObject Entry{{"name", Property.Name}, {"type", Property.Type}};
            // A missing default or an empty value list leaves its key out, so a reader of the JSON
            // must test for the key.
            if (!Property.Default.isEmpty())
                Entry.insert("default", Property.Default);
            if (!Property.Values.isEmpty())
                Entry.insert("values", QJsonArray::fromStringList(Property.Values));
            Properties.append(Entry);
        }
        Array.append(QJsonObject{{"name", Class.Name},
                                 {"ancestors", QJsonArray::fromStringList(Class.Ancestors)},
                                 {"registered", Class.Registered},
                                 {"properties", Properties}});
    }
    return QString::fromUtf8(QJsonDocument(Array).toJson(QJsonDocument::Indented));
}

// A bare '|' would end the table cell, even between backticks, so each one gets a backslash.
QString Cell(QString Value)
{
    return Value.replace(QLatin1Char('|'), QLatin1String("\\|"));
}

QString Markdown(const std::vector<TClassReference>& Classes)
{
    QString Out;
    for (const TClassReference& Class : Classes) {
        Out += QLatin1String("### ") + Class.Name + QLatin1String("\n\n");
        if (!Class.Registered)
            Out += QLatin1String("An object a component owns: a form file sets it through the owner's property, dotted "
                                 "(`Font.Height = -12`, `PageSetup.Size = psA4`, `DataFormat.Digits = 2`).\n");
        if (!Class.Ancestors.isEmpty())
            Out += QLatin1String("Inherits from ") + Class.Ancestors.join(QLatin1String(" < ")) + QLatin1String(".\n");
        // The lines above end in a single newline and flow into one paragraph; this blank line
        // closes it before the table.
        Out += QLatin1Char('\n');
        if (Class.Properties.empty()) {
            Out += QLatin1String("No published properties.\n\n");
            continue;
        }
        Out += QLatin1String("| Property | Type | Default | Values |\n|---|---|---|---|\n");
        for (const TPropertyReference& Property : Class.Properties) {
            // Backticks go only around a default that exists, since an empty pair would show up as
            // two literal characters.
            const QString Default =
                Property.Default.isEmpty() ? QString() : QLatin1Char('`') + Cell(Property.Default) + QLatin1Char('`');
            // Passing all four strings in one call replaces the markers in a single pass, so a
            // "%2" within a default is left as it is. Chained calls would fill it in.
            Out += QStringLiteral("| `%1` | %2 | %3 | %4 |\n")
                       .arg(Property.Name, Cell(Property.Type), Default, Cell(Property.Values.join(QLatin1String(", "))));
        }
        Out += QLatin1Char('\n');
    }
    return Out;
}

} // namespace

int ClassesCommand(const QStringList& Args)
{
    const TArguments Arguments(Args, {{"--json", false}, {"--markdown", false}});
    if (Arguments.Has("--json") && Arguments.Has("--markdown"))
        throw TUsageError{QStringLiteral("choose one of --json and --markdown")};
    if (Arguments.Operands().size() > 1)
        throw TUsageError{QStringLiteral("more than one class given")};
    std::vector<TClassReference> Classes = ClassReferences();
    if (!Arguments.Operands().isEmpty()) {
        const QString& Name = Arguments.Operands().front();
        // Keeps the classes whose name matches in full, whatever the case: "tfont" finds TFont,
        // but "Font" does not.
        std::erase_if(Classes, [&Name](const TClassReference& Class) {
            return Class.Name.compare(Name, Qt::CaseInsensitive) != 0;
        });
        // An unknown class is no misuse of the command line, hence Exception and not the
        // TUsageError that brings up the usage.
        if (Classes.empty())
            throw Exception(QStringLiteral("There is no class '%1': 'kiv classes' lists them all").arg(Name));
    }
    // Text is the fallback when neither option is given; both together were refused above.
    const QString Out = Arguments.Has("--json")       ? Json(Classes)
                        : Arguments.Has("--markdown") ? Markdown(Classes)
                                                      : Text(Classes);
    std::fputs(Out.toUtf8().constData(), stdout);
    return 0;
}

} // namespace kiv::cli
