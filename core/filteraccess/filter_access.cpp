// Filter access's exports, over the one state of the module: its directory, its store and its id table.
#include "core/filteraccess/filter_access.h"

#include <cstring>

#include "platform/kernel/module.h"

namespace vistrel {
namespace {

constexpr char kInvalidId[] = "Invalid File Id";
// Counts the terminator, so a name carries at most 25 characters; callers must supply all 26
// bytes.
constexpr std::size_t kFormatNameSize = 26;

std::string thisModuleDirectory() {
    // The address of a function in this code identifies the module that contains it; the function
    // is not called here.
    const std::string path = GetModuleFileName(ModuleOfAddress(reinterpret_cast<const void*>(&ModuleFilterAccess)));
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? ModuleDirectory() : path.substr(0, slash + 1);
}

}  // namespace

FilterAccess& ModuleFilterAccess() {
    // Built on the first call, so the directory is looked up once and every export shares the same
    // state.
    static FilterAccess state(thisModuleDirectory());
    return state;
}

BOOL QXFAGETINFO(const char* fileName, FilterInfoBlock* info) {
    return fileName && info && ModuleFilterAccess().getInfo(fileName, *info);
}

HGLOBAL QXFAOPEN(HFILE file, const char* path, WORD formatId, SHORT* filterResult, WORD* errorClass) {
    SHORT result = 0;
    WORD why = 0;
    const HGLOBAL block = ModuleFilterAccess().open(file, path, formatId, result, why);
    if (filterResult) *filterResult = result;
    // Written only on failure; after a successful open the caller's value stays as it was, whereas
    // filterResult is set either way.
    if (errorClass && !block) *errorClass = why;
    return block;
}

BOOL QXIDINIT(HSTORE store) {
    return ModuleFilterAccess().init(store);
}

BOOL QXIDREBUILD() {
    return ModuleFilterAccess().rebuild();
}

BOOL QXIDGETNAME(WORD formatId, char* name) {
    const FilterAccess::Served* found = ModuleFilterAccess().find(formatId);
    // A null buffer turns the call into a plain test of whether the id is known.
    if (!name) return found != nullptr;
    const std::string& text = found ? found->name : kInvalidId;
    // Zeroing all 26 bytes first supplies the terminator, which std::string::copy does not write.
    std::memset(name, 0, kFormatNameSize);
    text.copy(name, kFormatNameSize - 1);
    return found != nullptr;
}

BOOL QXIDHAVEFILTER(WORD formatId) {
    const FilterAccess::Served* found = ModuleFilterAccess().find(formatId);
    // A known id can still give false here, though QXIDGETNAME succeeds for it.
    return found && found->served;
}

}  // namespace vistrel
