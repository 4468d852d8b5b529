// Opening a file in a view: identify it, open its filter, start the chunker and read the first step, pick and
// start an engine, and report the outcome as a result code, a status pair and notifications to the host. A
// failure at any step closes the view again, so nothing of a failed open survives.
#include <cstring>
#include <new>

#include "contracts/chunk_access.h"
#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/view_window.h"
#include "platform/kernel/throw.h"
#include "services/background/background.h"
#include "services/utility/utility.h"
#include "vistrel/fileid.h"
#include "vistrel/formats.h"

namespace vistrel::view {
namespace {

constexpr WORD kIdentifyFlag = 0x8000;
constexpr WORD kUnknownId = static_cast<WORD>(FormatId::Unknown);
constexpr WORD kPlainTextId = static_cast<WORD>(FormatId::PlainText);
constexpr WORD kHexId = 4001;
constexpr WORD kSoundId = 1700;

ViewKind kindOf(WORD id) {
    if (id == 0) return ViewKind::None;
    if (id == kSoundId) return ViewKind::Sound;
    if (id == kHexId) return ViewKind::Hex;
    return ViewKind::Filtered;
}

// One open in progress.
struct OpenRun {
    WORD id = 0;
    bool fallbackWanted = false;
    WORD fallbackId = 0;
    bool failed = false;
    OpenError error = OpenError::None;
    SHORT filterResult = 0;
    ViewKind kind = ViewKind::None;
    DWORD sectionType = 0;

    void fail(OpenError e) {
        failed = true;
        error = e;
    }
};

struct Outcome {
    LRESULT result;
    Status status;
};

// A filter's refusal by its code.
Outcome refusal(SHORT code) {
    switch (code) {
        case -7:
            return {TEVVW_OPEN_VERSION, {TEVVW_STATUS_ERROR, 5015}};
        case -6:
            return {TEVVW_OPEN_FILTER_MEMORY, {TEVVW_STATUS_ERROR, 5000}};
        case -5:
            return {TEVVW_OPEN_COMPANION, {TEVVW_STATUS_EMPTY, 5007}};
        case -4:
            return {TEVVW_OPEN_PROTECTED, {TEVVW_STATUS_PROTECTED, 5006}};
        case -3:
            return {TEVVW_OPEN_EMPTY, {TEVVW_STATUS_EMPTY, 5008}};
        case -2:
            return {TEVVW_OPEN_BAD_FILE, {TEVVW_STATUS_ERROR, 5005}};
        default:
            return {TEVVW_OPEN_NO_MODULE, {TEVVW_STATUS_ERROR, 5005}};  // any other refusal: a bad file
    }
}

Outcome outcomeOf(const OpenRun& run, Status current) {
    switch (run.error) {
        case OpenError::None:
            return {TEVVW_OPEN_OK, current};
        case OpenError::CannotOpen:
            return {TEVVW_OPEN_CANNOT_OPEN, {TEVVW_STATUS_ERROR, 5002}};
        case OpenError::Refused:
            return refusal(run.filterResult);
        case OpenError::NoChunker:
            return {TEVVW_OPEN_NO_CHUNKER, {TEVVW_STATUS_ERROR, 5000}};
        case OpenError::NoInstance:
            return {TEVVW_OPEN_NO_INSTANCE, {TEVVW_STATUS_ERROR, 5000}};
        case OpenError::NoMemory:
            return {TEVVW_OPEN_NO_MEMORY, {TEVVW_STATUS_ERROR, 5000}};
        case OpenError::NoFilter:
            return {TEVVW_OPEN_NO_FILTER, {TEVVW_STATUS_NOT_INSTALLED, 5010}};
        case OpenError::NoModule:
            return {TEVVW_OPEN_NO_MODULE, {TEVVW_STATUS_ERROR, 5003}};
        case OpenError::NoEngine:
            return {TEVVW_OPEN_NO_ENGINE, {TEVVW_STATUS_ERROR, 5004}};
    }
    return {TEVVW_OPEN_NO_MODULE, {TEVVW_STATUS_ERROR, 5004}};
}

OpenError filterOpenError(WORD errorClass) {
    switch (static_cast<FilterOpenError>(errorClass)) {
        case FilterOpenError::NoMemory:
            return OpenError::NoMemory;
        case FilterOpenError::NoFilter:
            return OpenError::NoFilter;
        case FilterOpenError::Refused:
            return OpenError::Refused;
        default:
            return OpenError::NoModule;
    }
}

void sleepRoutine(HGLOBAL block) {
    filterSleep(block);
}
void wakeRoutine(HGLOBAL block) {
    filterWake(block);
}

// Opens the filter and the chunker and reads the first step.
void openFilter(ViewContext& v, OpenRun& run) {
    WORD errorClass = 0;
    v.filterBlock = QXFAOPEN(v.file, v.path.c_str(), run.id, &run.filterResult, &errorClass);
    if (!v.filterBlock) {
        run.fail(filterOpenError(errorClass));
        return;
    }
    v.filterOpen = true;
    v.currentSection = 0;
    QXFASETREOPEN(v.filterBlock, &v.reopen);
    if (v.optionFlags & TEVVW_OPT_SLEEP_AND_WAKE) {
        QXFASETSLEEPANDWAKE(v.filterBlock, sleepRoutine, wakeRoutine);
    } else {
        QXFASETSLEEPANDWAKE(v.filterBlock, nullptr, nullptr);
    }
    v.chunkerRunning = true;
    if (!CHINIT(v.filterBlock)) {
        v.chunkerRunning = false;
        run.fail(OpenError::NoChunker);
        return;
    }
    WORD section = 0, firstStep = 0;
    if (!CHREADAHEAD(v.filterBlock, &section, &firstStep)) v.readToEnd = true;
    v.lastSectionRead = section;
    v.documentOpen = true;
    SectionInfo info{};
    CHGETSECINFO(v.filterBlock, v.currentSection, &info);
    // A step can end before the first section's first data (a wide sheet yields every ten rows, so one whose
    // first rows are empty has none yet): read on until that section has data or is complete. The steps that
    // move past it are left for the reading behind, which then shows the section bar. The steps are bounded
    // (more than a sheet's 65,536 rows need at ten a step), so that a filter that makes nothing cannot hold
    // the open.
    constexpr unsigned kOpenStepLimit = 0x10000;
    for (unsigned steps = 0; steps < kOpenStepLimit && !v.readToEnd && section == v.currentSection &&
                             (info.flags & kSectionNoData) && !(info.flags & kSectionComplete);
         ++steps) {
        if (!CHREADAHEAD(v.filterBlock, &section, &firstStep)) v.readToEnd = true;
        CHGETSECINFO(v.filterBlock, v.currentSection, &info);
    }
    if (info.flags & kSectionNoData) {
        run.kind = ViewKind::None;
        run.sectionType = 0;
        setStatus(v, {TEVVW_STATUS_EMPTY, 5008});
        // Reading goes on, so that the sections behind an empty first one reach the section bar.
        if (!v.readToEnd) BKREGISTER(v.window, 1000);
        return;
    }
    run.sectionType = static_cast<DWORD>(info.type);
    BKREGISTER(v.window, 1000);
    v.sectionName.assign(info.name, strnlen(info.name, sizeof info.name));
}

void openFileHandle(ViewContext& v, const std::string& path, OpenRun& run) {
    v.reopen = OFSTRUCT{};
    v.file = OpenFile(path, &v.reopen, OF_READ | OF_SHARE_DENY_NONE);
    if (!v.file) {
        v.pathKept = false;
        v.path.clear();
        run.fail(OpenError::CannotOpen);
        return;
    }
    v.fileOpen = true;  // first, so that a throw while the path is kept still closes the file
    v.path = path;
    v.pathKept = true;
}

void chooseId(ViewContext& v, OpenRun& run) {
    if (run.id == 0) {
        uint16_t id = 0;
        // Identification that runs out of memory or cannot read the file gives no id; taking that for an
        // unrecognised file would show the file's raw bytes.
        if (FIIDHANDLE(v.file.value(), v.path.c_str(), &id) != 0) {
            run.fail(OpenError::CannotOpen);
            return;
        }
        run.id = id;
        v.formatId = id;
    } else {
        v.formatId = run.id;
    }
    if (run.id != kUnknownId) return;
    if (run.fallbackWanted) {
        run.id = run.fallbackId;
    } else {
        run.id = v.options.unknownFileMode == 1 ? kPlainTextId : v.options.unknownFileMode == 2 ? kHexId : 0;
    }
}

void openContent(ViewContext& v, OpenRun& run) {
    run.kind = kindOf(run.id);
    run.sectionType = 0;
    if (run.kind == ViewKind::None) {
        run.fail(OpenError::NoFilter);
        return;
    }
    if (run.kind == ViewKind::Filtered) openFilter(v, run);
}

void startEngine(ViewContext& v, OpenRun& run) {
    if (run.failed) return;
    if (run.kind == ViewKind::None) {
        setDisplayProcedure(v, false);
        return;
    }
    if (!pickEngine(v, run.kind, run.sectionType)) {
        run.fail(OpenError::NoEngine);
        return;
    }
    setDisplayProcedure(v, true);
    if (!startEngineInstance(v)) run.fail(OpenError::NoInstance);
}

}  // namespace

namespace {

LRESULT runOpen(ViewContext& v, WPARAM formatWord, const std::string& path) {
    UTBUSYCURSOR(kBusyOn);
    struct BusyOff {
        ~BusyOff() { UTBUSYCURSOR(kBusyOff); }
    } busyOff;
    setStatus(v, {});
    closeView(v);
    OpenRun run;
    const auto word = static_cast<WORD>(formatWord);
    run.fallbackWanted = (word & kIdentifyFlag) != 0;
    run.fallbackId = static_cast<WORD>(word & ~kIdentifyFlag);
    run.id = run.fallbackWanted ? 0 : word;
    if (v.optionFlags & TEVVW_OPT_TIMER_READ) startTimer(v);
    openFileHandle(v, path, run);
    if (!run.failed) chooseId(v, run);
    if (!run.failed) openContent(v, run);
    if (run.failed && run.error == OpenError::NoFilter && run.fallbackWanted && v.fileOpen) {
        run = OpenRun{.id = run.fallbackId, .fallbackWanted = false, .fallbackId = run.fallbackId};
        openContent(v, run);
    }
    startEngine(v, run);
    if (run.failed) {
        closeView(v);
        v.kind = ViewKind::None;
        v.sectionType = 0;
    } else {
        v.kind = run.kind;
        v.sectionType = run.sectionType;
        notifyParent(v, TEVVWM_VIEWCHANGED);
    }
    const Outcome outcome = outcomeOf(run, v.status);
    setStatus(v, outcome.status);
    InvalidateRect(v.display, nullptr, 1);
    UpdateWindow(v.display);
    notifyParent(v, TEVVWM_OPENDONE);
    return outcome.result;
}

// What an open that a throw ended answers: never success.
LRESULT thrownOpenResult(int code) {
    switch (code) {
        case static_cast<int>(ThrowCode::CorruptFile):
            return TEVVW_OPEN_BAD_FILE;
        case static_cast<int>(ThrowCode::OutOfMemory):
            return TEVVW_OPEN_NO_CHUNKER;
        default:
            return TEVVW_OPEN_NO_MODULE;
    }
}

}  // namespace

LRESULT openFile(ViewContext& v, WPARAM formatWord, std::string_view path, const char* displayName,
                 std::size_t displayNameSize) {
    int code = 0;
    // Everything that may run out of memory is inside, so that no open can end in another frame's answer of 0.
    try {
        if (displayName) {
            v.displayName.assign(displayName, strnlen(displayName, displayNameSize));
        } else {
            const auto slash = path.rfind('/');
            v.displayName = slash == std::string_view::npos ? path : path.substr(slash + 1);
        }
        return runOpen(v, formatWord, std::string(path));
    } catch (const CatchThrow& thrown) {
        code = thrown.code();
    } catch (const std::bad_alloc&) {
        code = static_cast<int>(ThrowCode::OutOfMemory);
    }
    handleCaughtError(v, code);
    notifyParent(v, TEVVWM_OPENDONE);
    return thrownOpenResult(code);
}

// A throw that ended a request: the engine lets go, the view closes, and the status says why.
void handleCaughtError(ViewContext& v, int code) {
    if (IsWindow(v.display) && v.engineActive) {
        SendMessage(v.display, kEngineAbort, 0, 0);
        v.engineActive = false;
        notifyParent(v, TEVVWM_VIEWCHANGED);
    }
    closeView(v);
    while (UTBUSYDEPTH() > 0) UTBUSYCURSOR(kBusyOff);
    Status s{TEVVW_STATUS_UHOH, 5004};
    switch (static_cast<WORD>(code)) {
        case 1:
            s = {TEVVW_STATUS_UHOH, 5000};
            break;
        case 2:
            s = {TEVVW_STATUS_UHOH, 5001};
            break;
        case 3:
            s = {TEVVW_STATUS_UHOH, 5011};
            break;
        case 4:
            s = {TEVVW_STATUS_UHOH, 5012};
            break;
        case 100:
            s = {TEVVW_STATUS_WHOOPS, 5013};
            break;
        case 101:
            s = {TEVVW_STATUS_WHOOPS, 5014};
            break;
        default:
            break;
    }
    setStatus(v, s);
    InvalidateRect(v.display, nullptr, 1);
}

}  // namespace vistrel::view
