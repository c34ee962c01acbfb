#include "kiv/platform/rtl/LibraryModule.h"

#include "kiv/platform/rtl/Exceptions.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QStringList>

#include <dlfcn.h>
#include <mutex>

namespace kiv {

namespace {

// The folder of the object that holds this code: the shared library, or the program
// that a static library was linked into.
QString HomeFolder()
{
#ifdef KIV_MODULES_BESIDE_LIBRARY
    Dl_info Info{};
    if (dladdr(reinterpret_cast<const void*>(&LibraryModuleInterface), &Info) == 0 || !Info.dli_fname)
        return {};
    return QFileInfo(QString::fromLocal8Bit(Info.dli_fname)).canonicalPath();
#else
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath().section(QLatin1Char('/'), 0, -2);
#endif
}

// Where the modules may be, first match first: relative to the library's home (an
// installed tree wherever it was unpacked), the build tree (programs and tests that
// run uninstalled), the configured installation. The build tree counts only for code
// that runs from inside it: an installed library never loads code from the folder it
// happened to be built in, which may be anyone's on another machine.
QStringList ModuleFolders()
{
    QStringList Folders;
    const QString Home = HomeFolder();
    if (!Home.isEmpty())
        Folders << QDir::cleanPath(Home + QLatin1Char('/') + QStringLiteral(KIV_MODULE_RELATIVE_DIR));
    // Home is a resolved path; so must the root be (a build folder reached through a link).
    const QString BuildRoot = QFileInfo(QStringLiteral(KIV_BUILD_ROOT)).canonicalFilePath();
    if (!BuildRoot.isEmpty() && Home.startsWith(BuildRoot + QLatin1Char('/'))
        && !Folders.contains(QStringLiteral(KIV_MODULE_BUILD_DIR)))
        Folders << QStringLiteral(KIV_MODULE_BUILD_DIR);
    if (!Folders.contains(QStringLiteral(KIV_MODULE_INSTALL_DIR)))
        Folders << QStringLiteral(KIV_MODULE_INSTALL_DIR);
    return Folders;
}

const void* LoadInterface(const char* Name, const char* Purpose)
{
    const QString File = QStringLiteral("kivreport-%1.so").arg(QLatin1String(Name));
    const QStringList Folders = ModuleFolders();
    for (const QString& Folder : Folders) {
        const QString Path = Folder + QLatin1Char('/') + File;
        if (!QFileInfo::exists(Path))
            continue;
        void* Handle = dlopen(QFile::encodeName(Path).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!Handle)
            throw Exception(QStringLiteral("The module %1 for %2 cannot be loaded: %3")
                                .arg(Path, QLatin1String(Purpose), QString::fromLocal8Bit(dlerror())));
        using TEntry = const void* (*)();
        const auto Entry = reinterpret_cast<TEntry>(dlsym(Handle, "kiv_module_interface"));
        if (!Entry)
            throw Exception(QStringLiteral("The module %1 for %2 is not a module of this library")
                                .arg(Path, QLatin1String(Purpose)));
        return Entry();
    }
    throw Exception(QStringLiteral("%1 needs the module %2, which is not installed (looked in %3)")
                        .arg(QLatin1String(Purpose), File, Folders.join(QStringLiteral(", "))));
}

} // namespace

const void* LibraryModuleInterface(const char* Name, const char* Purpose)
{
    // Modules are never unloaded: their code may be on any thread's stack.
    static std::mutex Lock;
    static QHash<QByteArray, const void*> Loaded;
    const std::lock_guard Guard(Lock);
    const QByteArray Key(Name);
    if (const auto Found = Loaded.constFind(Key); Found != Loaded.cend())
        return *Found;
    const void* Interface = LoadInterface(Name, Purpose);
    Loaded.insert(Key, Interface);
    return Interface;
}

} // namespace kiv
