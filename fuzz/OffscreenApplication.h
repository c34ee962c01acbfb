#pragma once

// The start of a fuzz target that draws: a GUI application on the offscreen platform,
// which needs no display (fonts and images need an application). Included once, by
// the target's only source file.

#include <QGuiApplication>

// Qt's font database keeps the fontconfig patterns of every face name it was asked
// for until the process ends; LeakSanitizer would report them at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

extern "C" int LLVMFuzzerInitialize(int* Argc, char*** Argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication App(*Argc, *Argv);
    return 0;
}
