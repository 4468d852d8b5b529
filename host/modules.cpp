// Finding and loading modules for the host.
#include "host/modules.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdlib>
#include <vector>

namespace vistrel::host {

// Builds a module's full path, loads it and looks up its exports. Without the environment variable
// the folder follows from the program's own path: /opt/v/bin/vistrel gives /opt/v/lib/vistrel/. A
// module that did not load answers each lookup with null and keeps the reason.
std::string moduleDirectory() {
    if (const char* set = std::getenv("VISTREL_MODULE_DIR"); set && *set) {
        std::string dir = set;
        return dir.back() == '/' ? dir : dir + '/';
    }
    std::vector<char> self(4096);
    const ssize_t n = ::readlink("/proc/self/exe", self.data(), self.size() - 1);
    if (n <= 0) return "lib/vistrel/";
    // readlink adds no closing null, so its result must set the length.
    std::string exe(self.data(), static_cast<std::size_t>(n));
    const auto slash = exe.rfind('/');
    const std::string bin = exe.substr(0, slash);
    const auto parent = bin.rfind('/');
    return (parent == std::string::npos ? std::string(".") : bin.substr(0, parent)) + "/lib/vistrel/";
}

Module::Module(const std::string& name) {
    const std::string path = moduleDirectory() + name;
    library_ = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!library_) {
        const char* why = ::dlerror();
        error_ = why ? why : "cannot load " + path;
    }
}

Module::~Module() {
    // Function pointers taken from the module must not be called after this.
    if (library_) ::dlclose(library_);
}

void* Module::symbol(const char* name) const {
    return library_ ? ::dlsym(library_, name) : nullptr;
}

}  // namespace vistrel::host
