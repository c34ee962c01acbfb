#include "GuiApplication.h"

#include <QGuiApplication>

// Qt's font database keeps the fontconfig patterns of every face name it was asked
// for until the process ends; LeakSanitizer would report them at exit.
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:libfontconfig.so\n";
}

int StartGuiApplication(int* Argc, char*** Argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication App(*Argc, *Argv);
    return 0;
}
