// Loading a filter module and opening it on a file: the FilterBlock from QXFAOPEN to QXFACLOSE.
#include <cstring>
#include <memory>
#include <new>
#include <utility>

#include "core/filteraccess/filter_access.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"

namespace vistrel {
namespace {

// A loaded filter module and its routine-table export; the module is freed when it goes unless kept.
class LoadedFilter {
public:
    // Loads the module by its bare file name from the directory.
    LoadedFilter(const std::string& directory, const std::string& fileName) {
        // Any early return leaves getRoutines_ null, and the object then tests false. A name with
        // a slash is refused so that the path stays directly inside the given directory.
        if (fileName.empty() || fileName.find('/') != std::string::npos) return;
        const std::string path = directory + fileName;
        const auto reopen = std::make_unique<OFSTRUCT>();
        if (!OpenFile(path, reopen.get(), OF_EXIST)) return;
        module_ = LoadLibrary(path);
        // A module without this export stays loaded until the destructor frees it, yet the object
        // tests false because only getRoutines_ counts.
        if (module_) getRoutines_ = ProcAs<VwGetRtns>(GetProcAddress(module_, WORD{kOrdinalGetRtns}));
    }
    ~LoadedFilter() {
        if (module_) FreeLibrary(module_);
    }
    LoadedFilter(const LoadedFilter&) = delete;
    LoadedFilter& operator=(const LoadedFilter&) = delete;

    explicit operator bool() const { return getRoutines_ != nullptr; }
    // Calls through getRoutines_ unchecked, so test the object first.
    void routines(FilterRoutineTable& table, WORD version) const { getRoutines_(&table, version); }
    // Leaves an empty handle behind, so the destructor frees nothing; whoever takes the module
    // must pass it to FreeLibrary, as QXFACLOSE does.
    HINSTANCE keep() { return std::exchange(module_, HINSTANCE{}); }

private:
    HINSTANCE module_;
    VwGetRtns getRoutines_ = nullptr;
};

// The viewed file's directory, ending in '/', and its name; a bare name lies in the current directory.
struct PathParts {
    std::string directory;
    std::string name;
};

// "/docs/a.txt" gives "/docs/" and "a.txt"; "a.txt" gives "./" and "a.txt". A null path gives two
// empty strings, so the filter still receives valid pointers.
PathParts splitPath(const char* path) {
    if (!path) return {};
    const std::string whole = path;
    const auto slash = whole.rfind('/');
    if (slash == std::string::npos) return {"./", whole};
    return {whole.substr(0, slash + 1), whole.substr(slash + 1)};
}

// These are the routines that open and QXFACLOSE call without a further test. VWGETINFO is left
// out because only getInfo needs it and checks it there.
bool canOpen(const FilterRoutineTable& r) {
    return r.VWSTREAMOPEN && r.VWLOCALUP && r.VWALLOCPROC && r.VWFREEPROC && r.VWSTREAMCLOSE;
}

// Copies a VWGETINFO answer of at most size bytes into its place.
void infoItem(const FilterRoutineTable& r, FilterInfoType type, void* into, std::size_t size) {
    // Zeroed because size bytes are copied however few the filter writes; size must not exceed the
    // 256 bytes here.
    BYTE answer[256] = {};
    r.VWGETINFO(answer, static_cast<WORD>(type), nullptr);
    std::memcpy(into, answer, size);
}

// A handle of any other size gives an empty guard, which the exported functions take as nothing to
// do.
GlobalLockGuard<FilterBlock> lockBlock(HGLOBAL block) {
    return GlobalLockGuard<FilterBlock>(GlobalSize(block) == sizeof(FilterBlock) ? block : HGLOBAL{});
}

}  // namespace

bool FilterAccess::getInfo(const std::string& fileName, FilterInfoBlock& info) const {
    LoadedFilter filter(directory_, fileName);
    if (!filter) return false;
    FilterRoutineTable r{};
    filter.routines(r, kRoutineTableVersion - 1);  // no special requests wanted
    if (!r.VWGETINFO) return false;
    info = {};
    infoItem(r, FilterInfoType::CheckValue, &info.checkValue, sizeof info.checkValue);
    infoItem(r, FilterInfoType::SaveDataSize, &info.saveDataSize, sizeof(WORD));
    infoItem(r, FilterInfoType::SlotTableOffset, &info.slotTableOffset, sizeof(WORD));
    infoItem(r, FilterInfoType::ConstantTablesSize, &info.constantTablesSize, sizeof(WORD));
    infoItem(r, FilterInfoType::SpecLevel, &info.specLevel, sizeof(WORD));
    infoItem(r, FilterInfoType::FilterLevel, &info.filterLevel, sizeof(WORD));
    infoItem(r, FilterInfoType::FormatCount, &info.idCount, sizeof(WORD));
    infoItem(r, FilterInfoType::FormatIds, info.ids, sizeof info.ids);
    // Copies one byte less than the field, so the last byte keeps the zero set above as its NUL:
    // the 11 characters of "Dec 28 2026" leave the twelfth byte alone.
    infoItem(r, FilterInfoType::BuildDate, info.buildDate, sizeof info.buildDate - 1);
    infoItem(r, FilterInfoType::BuildTime, info.buildTime, sizeof info.buildTime - 1);
    infoItem(r, FilterInfoType::UserSaveDataSize, &info.userSaveDataSize, sizeof(WORD));
    // rebuildLists copies idCount entries out of ids into a record with equal room, so a larger
    // count would overrun both arrays.
    if (info.idCount > kMaxFormatsPerFilter) info.idCount = kMaxFormatsPerFilter;
    return true;
}

HGLOBAL FilterAccess::open(HFILE file, const char* path, WORD formatId, SHORT& filterResult, WORD& errorClass) const {
    const auto fail = [&errorClass](FilterOpenError why) {
        errorClass = static_cast<WORD>(why);
        return HGLOBAL{};
    };
    try {
        GlobalBlock block(GlobalAlloc(GHND, sizeof(FilterBlock)));
        // Declared after block so that it is destroyed first: the memory is unlocked before a
        // failing return frees it.
        const GlobalLockGuard<FilterBlock> fb(block.get());
        if (!fb) return fail(FilterOpenError::NoMemory);
        fb->file = file;
        fb->formatId = formatId;
        fb->fileOpen = 1;

        const Served* served = find(formatId);
        if (!served || !served->served) return fail(FilterOpenError::NoFilter);
        LoadedFilter filter(directory_, served->filter);
        if (!filter) return fail(FilterOpenError::NoModule);
        // The table is filled inside the block itself, because QXFACLOSE calls through it long
        // after the local LoadedFilter is gone.
        FilterRoutineTable& r = fb->routines;
        filter.routines(r, kRoutineTableVersion);
        VwInstance* const instance = canOpen(r) ? r.VWALLOCPROC() : nullptr;
        if (!instance) return fail(FilterOpenError::NoModule);

        try {
            const PathParts parts = splitPath(path);
            r.VWLOCALUP(file, parts.directory.c_str(), instance);
            filterResult = r.VWSTREAMOPEN(file, formatId, parts.name.c_str(), &fb->openInfo, instance);
        } catch (...) {
            // The instance goes back while the module is still loaded; unwinding then destroys
            // filter, which unloads it. Only bad_alloc is turned into NoMemory below, other
            // exceptions reach the caller.
            r.VWFREEPROC(instance);  // memory ran out while the filter opened
            throw;
        }
        // Only a negative result is a refusal; zero and positive results count as opened.
        // VWSTREAMCLOSE is not called for a refused file, just VWFREEPROC.
        if (filterResult < 0) {
            r.VWFREEPROC(instance);
            return fail(FilterOpenError::Refused);
        }
        // Without keep the destructor would unload the code that the block's routines point to.
        fb->module = filter.keep();
        fb->instance = instance;
        return block.release();
    } catch (const std::bad_alloc&) {
        return fail(FilterOpenError::NoMemory);
    }
}

void QXFACLOSE(HGLOBAL filterBlock) {
    {
        const GlobalLockGuard<FilterBlock> fb = lockBlock(filterBlock);
        if (!fb) return;
        if (fb->instance) {
            // Stream first, then instance, then module: both routines live in the module, so it
            // must be unloaded last.
            fb->routines.VWSTREAMCLOSE(fb->file, fb->instance);
            fb->routines.VWFREEPROC(fb->instance);
        }
        FreeLibrary(fb->module);
    }
    // Outside the inner scope, so the guard has unlocked the block before it is freed.
    GlobalFree(filterBlock);
}

VwInstance* QXFAGETHPROC(HGLOBAL filterBlock) {
    const GlobalLockGuard<FilterBlock> fb = lockBlock(filterBlock);
    return fb ? fb->instance : nullptr;
}

void QXFASETBAILOUT(HGLOBAL filterBlock, void* bailout) {
    if (const GlobalLockGuard<FilterBlock> fb = lockBlock(filterBlock)) fb->bailout = bailout;
}

void QXFASETREOPEN(HGLOBAL filterBlock, const OFSTRUCT* reopen) {
    // A null reopen leaves the stored record as it was.
    if (const GlobalLockGuard<FilterBlock> fb = lockBlock(filterBlock); fb && reopen) fb->reopen = *reopen;
}

void QXFASETSLEEPANDWAKE(HGLOBAL filterBlock, FilterWakeSleep sleep, FilterWakeSleep wake) {
    if (const GlobalLockGuard<FilterBlock> fb = lockBlock(filterBlock)) {
        fb->sleep = sleep;
        fb->wake = wake;
    }
}

}  // namespace vistrel
