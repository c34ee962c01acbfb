#pragma once

#include "kiv/platform/classes/FormTree.h"

#include <QString>

namespace kiv {

/// Formats a form tree as text in the syntax TFormParser reads, two spaces of indent
/// per level, ASCII only (other characters become #nnnn codes), so that parsing the
/// text gives the same tree and formatting that gives the same text.
class TFormWriter {
public:
    static QString Format(const TFormObject& Tree);
    /// One value as a property of the text would have it.
    static QString FormatValue(const TFormValue& Value);
};

} // namespace kiv
