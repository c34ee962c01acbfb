#pragma once

#include "kiv/platform/classes/FormTree.h"

#include <QString>

namespace kiv {

/// Parses the text form syntax into a tree:
///
///     object Report1: TKivReport          (also inherited / inline, "[n]" after the class)
///       Left = 10                         integers, $hex, floats (1.5, 2E3)
///       Caption = 'It''s'#13#10'two' +    strings with #nn codes and + continuation
///         ' lines'
///       Font.Style = [fsBold]             dotted names, sets
///       Lines.Strings = ('a' 'b')         lists, {0A1B} binary, <item ... end> collections
///       Variable = KivDBVar1              identifiers
///     end
///
/// Keywords are matched without regard to case. A syntax error raises EReadError
/// "file:line:column: message"; the parser never reads past the text, and nesting
/// deeper than a fixed limit is an error rather than a risk to the stack.
class TFormParser {
public:
    static TFormObject Parse(const QString& Text, const QString& FileName);
};

} // namespace kiv
