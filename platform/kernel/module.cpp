// Module loading over the dynamic linker, with reference counts and checked handles.
#include "platform/kernel/module.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <map>
#include <new>

#include "platform/kernel/handle_table.h"

namespace vistrel {
namespace {

// Loads shared objects through the dynamic linker and keeps a Module for each path in a registry,
// where the table checks handles and the map finds a handle by path. Loading a known path only
// raises its reference count; the last FreeLibrary takes the module out of both and closes the
// library. Routines are found by name through dlsym, or by ordinal in a table that the module
// exports.
struct Module {
    void* library = nullptr;
    std::string path;
    int references = 0;
};

// Both members must change together: LoadLibrary uses the module behind a handle from byPath
// without a null check.
struct Registry {
    HandleTable<HINSTANCE, Module> table;
    std::map<std::string, HINSTANCE> byPath;
};

Registry& registry() {
    static Registry r;
    return r;
}

// Keeps the final slash, so a file name can be appended directly: "/opt/m/k.so" gives "/opt/m/".
std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string("./") : path.substr(0, slash + 1);
}

}  // namespace

// Worked out once, on the first call; later changes to the environment have no effect.
const std::string& ModuleDirectory() {
    static const std::string directory = [] {
        if (const char* set = std::getenv("VISTREL_MODULE_DIR"); set && *set) {
            std::string d = set;
            if (d.back() != '/') d += '/';
            return d;
        }
        Dl_info info{};
        // Asks the linker which shared object holds this very function.
        if (dladdr(reinterpret_cast<const void*>(&ModuleDirectory), &info) && info.dli_fname)
            return directoryOf(info.dli_fname);
        return std::string("./");
    }();
    return directory;
}

HINSTANCE LoadLibrary(const std::string& nameOrPath) {
    if (nameOrPath.empty()) return {};
    // This text is the module's key, compared as it stands, so two spellings of one path count as
    // two modules.
    const std::string path = nameOrPath.find('/') == std::string::npos ? ModuleDirectory() + nameOrPath : nameOrPath;
    Registry& r = registry();
    if (auto known = r.byPath.find(path); known != r.byPath.end()) {
        ++r.table.find(known->second)->references;
        return known->second;
    }
    // A freed module stays mapped: a host may still hold a routine of it, and reloading costs nothing then.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (!library) return {};
    auto module = std::make_unique<Module>();
    module->library = library;
    module->path = path;
    module->references = 1;
    const HINSTANCE handle = r.table.add(std::move(module));
    if (!handle) {
        dlclose(library);
        return {};
    }
    try {
        r.byPath[path] = handle;
    } catch (const std::bad_alloc&) {
        r.table.remove(handle);  // not left loaded under no name
        dlclose(library);
        throw;
    }
    return handle;
}

void FreeLibrary(HINSTANCE handle) {
    Registry& r = registry();
    Module* module = r.table.find(handle);
    if (!module || --module->references > 0) return;
    // Must precede the removal, because the path belongs to the Module that remove destroys; the
    // library pointer is copied out for the same reason.
    r.byPath.erase(module->path);
    void* library = module->library;
    r.table.remove(handle);
    dlclose(library);
}

FARPROC GetProcAddress(HINSTANCE handle, const char* name) {
    const Module* module = registry().table.find(handle);
    if (!module || !name) return nullptr;
    return reinterpret_cast<FARPROC>(dlsym(module->library, name));
}

FARPROC GetProcAddress(HINSTANCE handle, WORD ordinal) {
    const Module* module = registry().table.find(handle);
    // Ordinal 0 marks the end of the table, so it can never name a routine.
    if (!module || ordinal == 0) return nullptr;
    const auto* table = static_cast<const OrdinalEntry*>(dlsym(module->library, "vistrel_ordinals"));
    for (; table && table->ordinal != 0; ++table) {
        if (table->ordinal == ordinal) return table->routine;
    }
    return nullptr;
}

HINSTANCE GetModuleHandle(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos) return {};
    // Compares the file name alone, so "kx3qx" finds "/m/KX3QX.DLL". The reference count stays as
    // it is: the handle is good only while whoever loaded the module keeps it.
    for (const auto& [path, handle] : registry().byPath) {
        const std::string file = path.substr(path.rfind('/') + 1);
        if (strcasecmp(file.c_str(), name.c_str()) == 0 || strcasecmp(file.c_str(), (name + ".DLL").c_str()) == 0)
            return handle;
    }
    return {};
}

std::string GetModuleFileName(HINSTANCE handle) {
    const Module* module = registry().table.find(handle);
    return module ? module->path : std::string();
}

std::size_t LoadedModuleCount() {
    return registry().table.live();
}

HINSTANCE ModuleOfAddress(const void* address) {
    Dl_info info{};
    if (!dladdr(address, &info) || !info.dli_fname) return {};
    const std::string path = info.dli_fname;
    Registry& r = registry();
    for (const auto& [known, handle] : r.byPath) {
        // Returned without raising the reference count, unlike LoadLibrary.
        if (known == path) return handle;
    }
    // A module that the dynamic linker loaded for us (linked by name): register it without a second load.
    void* library = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!library) return {};
    auto module = std::make_unique<Module>();
    module->library = library;
    module->path = path;
    // Stands for the reference that dlopen takes even with RTLD_NOLOAD; the last FreeLibrary gives
    // it back through dlclose.
    module->references = 1;
    const HINSTANCE handle = r.table.add(std::move(module));
    if (handle) r.byPath[path] = handle;
    return handle;
}

}  // namespace vistrel
