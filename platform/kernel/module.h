// Modules: our shared objects, found by name in the module directory and asked for routines by name or ordinal.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vistrel {

// A module's table of exported routines by ordinal, ended by an entry with ordinal 0.
struct OrdinalEntry {
    WORD ordinal;
    void (*routine)();
};

// Every module that is asked for ordinals exports its table under this name.
#define VISTREL_ORDINAL_TABLE vistrel_ordinals

using FARPROC = void (*)();

// The exit routine that a module offers at ordinal 999 for its host to call before unloading it. Our modules
// free what they hold in their destructors, so it has nothing to do and answers that the exit went well.
inline constexpr WORD kModuleExitOrdinal = 999;
inline int WEP(int /*exitType*/) {
    return 1;
}

// Loads a module by path, or by bare name from the module directory. A null handle on failure.
VISTREL_EXPORT HINSTANCE LoadLibrary(const std::string& nameOrPath);
VISTREL_EXPORT void FreeLibrary(HINSTANCE module);
VISTREL_EXPORT FARPROC GetProcAddress(HINSTANCE module, const char* name);
VISTREL_EXPORT FARPROC GetProcAddress(HINSTANCE module, WORD ordinal);
// A module already loaded under the name ("KX3QX" or "KX3QX.DLL", without case), not loaded by this call; a null
// handle when none is.
VISTREL_EXPORT HINSTANCE GetModuleHandle(const std::string& name);
// The module's full path; empty for an unknown handle.
VISTREL_EXPORT std::string GetModuleFileName(HINSTANCE module);

// The directory that holds our modules, ending in '/': $VISTREL_MODULE_DIR when set, else the directory of the
// kernel module itself.
VISTREL_EXPORT const std::string& ModuleDirectory();

// Number of modules loaded and not yet freed, for tests that look for leaks.
VISTREL_EXPORT std::size_t LoadedModuleCount();

// The module that holds the given address (the caller's own module when passed one of its functions).
VISTREL_EXPORT HINSTANCE ModuleOfAddress(const void* address);

template <class Fn>
Fn ProcAs(FARPROC proc) {
    return reinterpret_cast<Fn>(proc);
}

}  // namespace vistrel
