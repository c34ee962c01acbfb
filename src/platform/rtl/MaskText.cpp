// FormatMaskText: edit masks applied to stored text.

#include "kiv/platform/rtl/Conversions.h"

#include <algorithm>
#include <vector>

namespace kiv {

namespace {

// The modes a mask switches between with '>' (upper), '<' (lower) and "<>" (none).
enum TCaseMode { cmNone, cmUpper, cmLower };

/// One element of a mask: a literal character, or an input position.
struct TMaskItem {
    QChar Literal; // null for an input position
    // The mode in force where the element stood in the mask; held per element so that it survives
    // the reversal of the items.
    TCaseMode Case = cmNone;
};

bool IsInputChar(QChar C)
{
    return QStringView(u"LlAaCc09#").contains(C);
}

/// Where the field part of a mask starts: its first unescaped ';' among the last four
/// characters, or the mask's length.
qsizetype FieldStart(const QString& Mask)
{
    // The field part is looked for in the last four characters alone, enough for one like ";1;_".
    // A single backslash before the ';' makes it a literal; two are an escaped backslash and leave
    // it a separator.
    for (qsizetype i = std::max<qsizetype>(0, Mask.size() - 4); i < Mask.size(); ++i)
        if (Mask[i] == u';' && !(i > 0 && Mask[i - 1] == u'\\' && !(i > 1 && Mask[i - 2] == u'\\')))
            return i;
    return Mask.size();
}

QChar ApplyCase(QChar C, TCaseMode Mode)
{
    // Shifts ASCII letters by 32 ('a' 97 becomes 'A' 65); accented and non-Latin letters pass
    // unchanged.
    const char16_t u = C.unicode();
    if (Mode == cmUpper && u >= u'a' && u <= u'z')
        return QChar(char16_t(u - 32));
    if (Mode == cmLower && u >= u'A' && u <= u'Z')
        return QChar(char16_t(u + 32));
    return C;
}

} // namespace

// Parses the mask into items, then walks them once over the value. Under "00/00;0;_" the value
// "1234" gives "12/34" and "123" gives "12/3_". Characters are not checked against the kind of
// input position they fill.
QString FormatMaskText(const QString& EditMask, const QString& Value, const TFormatSettings& Settings)
{
    const qsizetype fields = FieldStart(EditMask);
    bool saveLiterals = true;
    QChar blank = u'_';
    if (fields < EditMask.size()) {
        const QStringView rest = QStringView(EditMask).mid(fields + 1);
        // An empty first field, as in ";;*", keeps the default, and the blank is still read after
        // the second ';'.
        if (!rest.isEmpty() && rest[0] != u';')
            saveLiterals = rest[0] != u'0';
        const qsizetype second = rest.indexOf(u';');
        if (second >= 0 && second + 1 < rest.size())
            blank = rest[second + 1];
    }

    std::vector<TMaskItem> items;
    bool reverse = false;
    TCaseMode mode = cmNone;
    for (qsizetype i = 0; i < fields; ++i) {
        const QChar c = EditMask[i];
        if (c == u'\\' && i + 1 < fields) {
            items.push_back({EditMask[++i], mode});
        } else if (c == u'!') {
            reverse = true;
        } else if (c == u'<' && i + 1 < fields && EditMask[i + 1] == u'>') {
            // Tested before the single '<' and '>', which would take the pair as lower, then upper
            // case.
            mode = cmNone;
            ++i;
        } else if (c == u'>' || c == u'<') {
            mode = c == u'>' ? cmUpper : cmLower;
        } else if (IsInputChar(c)) {
            items.push_back({QChar(), mode});
        } else if (c == u':') {
            items.push_back({Settings.TimeSeparator, mode});
        } else if (c == u'/') {
            items.push_back({Settings.DateSeparator, mode});
        } else if (c == u'_') {
            items.push_back({QChar(u' '), mode});
        } else {
            items.push_back({c, mode});
        }
    }

    // Filling from the right is filling the reversed value through the reversed mask.
    QString value = Value;
    if (reverse) {
        std::reverse(items.begin(), items.end());
        std::reverse(value.begin(), value.end());
    }
    QString result;
    result.reserve(qsizetype(items.size()) + value.size());
    qsizetype next = 0;
    for (const TMaskItem& item : items) {
        if (!item.Literal.isNull()) {
            // A stored literal is consumed only where it matches, so "12/34" and "1234" both give
            // "12/34" under "00/00;1;_".
            if (saveLiterals && next < value.size() && value[next] == item.Literal)
                ++next;
            result += item.Literal;
        } else {
            result += next < value.size() ? ApplyCase(value[next++], item.Case) : blank;
        }
    }
    // Surplus characters are kept: after the mask, or before it when reversed, so "123" under
    // "!0-0;0;_" gives "12-3".
    result += QStringView(value).mid(next);
    if (reverse)
        std::reverse(result.begin(), result.end());
    return result;
}

QString FormatMaskText(const QString& EditMask, const QString& Value)
{
    return FormatMaskText(EditMask, Value, DefaultFormatSettings());
}

} // namespace kiv
