#pragma once

#include <QString>

#include <ostream>

/// Shows a QString in test failures as its text rather than as code units. Every test
/// file of this folder includes it, so that all of them print texts alike.
inline void PrintTo(const QString& Text, std::ostream* Out)
{
    *Out << '"' << Text.toStdString() << '"';
}
