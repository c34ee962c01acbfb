#pragma once

// The library's modules: small shared objects, installed beside the library, that hold
// what needs a heavy third-party library (XLSX writing, printing through CUPS, joining
// PDF files). They are loaded when first needed, so that a program that never exports
// a workbook, prints or joins PDF parts never loads those libraries at start.

namespace kiv {

/// The interface that the module kivreport-NAME.so exports through its entry point
/// kiv_module_interface, loading the module on first use; it stays loaded for the
/// process's lifetime. Purpose says what needs the module ("XLSX export"). Raises
/// Exception naming the module, the purpose and the folders looked in when it is not
/// installed, or the loader's reason when it cannot be loaded. Safe on any thread.
const void* LibraryModuleInterface(const char* Name, const char* Purpose);

/// LibraryModuleInterface as the interface type TInterface, which the module's header
/// declares.
template <class TInterface>
const TInterface& LibraryModule(const char* Name, const char* Purpose)
{
    return *static_cast<const TInterface*>(LibraryModuleInterface(Name, Purpose));
}

} // namespace kiv

/// Declares a module's entry point; a module defines it to answer its interface.
#define KIV_MODULE_ENTRY extern "C" __attribute__((visibility("default"))) const void* kiv_module_interface()

/// A member of a table of a C library's functions, named and typed as the function:
/// struct TTable { FUNCTIONS(KIV_MODULE_FUNCTION) }, where FUNCTIONS(X) lists X(name)
/// for each function.
#define KIV_MODULE_FUNCTION(Function) decltype(&::Function) Function;
#define KIV_MODULE_FUNCTION_ADDRESS(Function) &::Function,

/// Defines the entry point of a module whose interface is such a table TTable, filled
/// with the library's functions.
#define KIV_MODULE_FUNCTION_TABLE(TTable, FUNCTIONS)                                 \
    namespace {                                                                      \
    constexpr TTable KivModuleTable{FUNCTIONS(KIV_MODULE_FUNCTION_ADDRESS)};         \
    }                                                                                \
    KIV_MODULE_ENTRY                                                                 \
    {                                                                                \
        return &KivModuleTable;                                                      \
    }
