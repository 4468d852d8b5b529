// KX70TX, the text reader: a document's plain text, block by block, through its format filter.
//
// Opening identifies the file, opens the filter that serves its format through filter access and installs the
// sink's routines in it; each block then runs the filter's read steps until the block is full, a section ends
// or the file ends. Unrecognised files are read as plain text; spreadsheets, databases, pictures and archives
// give no text.
#include <cstring>
#include <new>

#include "core/filteraccess/filter_access.h"
#include "core/textreader/text_sink.h"
#include "core/userdir/user_dir.h"
#include "platform/kernel/file.h"
#include "platform/kernel/handle_table.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"
#include "services/options/options_store.h"
#include "vistrel/fileid.h"
#include "vistrel/formats.h"
#include "vistrel/textreader.h"

namespace vistrel {
namespace {

// The section of TEV.INI that names the user directory, and the store's file there.
constexpr char kProfileSection[] = "TEVVIEWER99";
constexpr char kStoreName[] = "KX70VW.CA";

// The module's store of lists, opened on the first open and closed when the module goes.
class ModuleStore {
public:
    ModuleStore() {
        const std::string path = UserDirectory(ownDirectory(), kProfileSection, CanCreateFilesIn) + kStoreName;
        store_ = CAOPENSTORE(path.c_str());
        if (!store_) store_ = CACREATESTORE(path.c_str());
        QXIDINIT(store_);
    }
    ~ModuleStore() { CACLOSESTORE(store_); }
    ModuleStore(const ModuleStore&) = delete;
    ModuleStore& operator=(const ModuleStore&) = delete;

private:
    static std::string ownDirectory() {
        const std::string path = GetModuleFileName(ModuleOfAddress(reinterpret_cast<const void*>(&TEVOPENFILEFORTEXT)));
        const auto slash = path.rfind('/');
        return slash == std::string::npos ? ModuleDirectory() : path.substr(0, slash + 1);
    }

    HSTORE store_;
};

void startModule() {
    static const ModuleStore store;
}

// What a refusal of filter access means to the caller.
SHORT openFailure(WORD errorClass, SHORT filterResult) {
    switch (static_cast<FilterOpenError>(errorClass)) {
        case FilterOpenError::Refused:
            switch (static_cast<OpenResult>(filterResult)) {
                case OpenResult::MissingCompanion:
                    return VISTREL_TEXT_COMPANION;
                case OpenResult::Protected:
                    return VISTREL_TEXT_PROTECTED;
                case OpenResult::Empty:
                    return VISTREL_TEXT_EMPTY;
                default:
                    return VISTREL_TEXT_NO_TEXT;
            }
        case FilterOpenError::NoFilter:
            return VISTREL_TEXT_NO_FILTER;
        case FilterOpenError::NoModule:
            return VISTREL_TEXT_NO_MODULE;
        default:
            return VISTREL_TEXT_NO_TEXT;
    }
}

// The file's format id; 0 when the file cannot be opened or read through, or memory runs out.
WORD identify(const std::string& path) {
    uint16_t id = 0;
    FIIDFILE(path.c_str(), &id);
    return id;
}

// One file open for its text.
class TextFile {
public:
    explicit TextFile(std::string path) : path_(std::move(path)) {}
    ~TextFile() { closeFilter(); }
    TextFile(const TextFile&) = delete;
    TextFile& operator=(const TextFile&) = delete;

    SHORT open();
    // Reads the text again from its start.
    SHORT restart();
    SHORT readBlock(char* buffer, std::size_t size, uint32_t& count);
    bool readStarted() const { return readStarted_; }

private:
    void closeFilter();
    void declareSection();
    void readSteps();

    std::string path_;
    HFILE file_;
    HGLOBAL filterBlock_;
    FilterRoutineTable routines_{};
    VwInstance* instance_ = nullptr;
    TextSink sink_;
    bool readStarted_ = false;
};

SHORT TextFile::open() {
    WORD id = identify(path_);
    if (id == 0) return VISTREL_TEXT_CANNOT_OPEN;
    if (id == static_cast<WORD>(FormatId::Unknown)) {
        id = static_cast<WORD>(FormatId::PlainText);
    } else if (id >= kFirstNonDocumentId) {
        return VISTREL_TEXT_NO_TEXT;
    }
    file_ = _lopen(path_, OF_READ | OF_SHARE_DENY_WRITE);
    if (!file_) return VISTREL_TEXT_CANNOT_OPEN;
    SHORT filterResult = 0;
    WORD errorClass = 0;
    filterBlock_ = QXFAOPEN(file_, path_.c_str(), id, &filterResult, &errorClass);
    if (!filterBlock_) {
        closeFilter();
        return openFailure(errorClass, filterResult);
    }
    WORD charSet = 0;
    if (const GlobalLockGuard<FilterBlock> fb(filterBlock_); fb) {
        routines_ = fb->routines;
        instance_ = fb->instance;
        charSet = fb->openInfo.charSet;
        fb->bailout = this;
    }
    sink_.attach(routines_, instance_, charSet);
    routines_.VWSETUSER(reinterpret_cast<SOUser>(&sink_), filterBlock_.value(), instance_);
    sink_.installFixed();
    try {
        declareSection();
    } catch (const std::bad_alloc&) {
        throw;  // out of memory, which the caller is told, not a file without text
    } catch (...) {
        // The filter gave up on its first section: the file gives no text.
        closeFilter();
        return VISTREL_TEXT_NO_TEXT;
    }
    return VISTREL_TEXT_OK;
}

void TextFile::closeFilter() {
    if (filterBlock_) QXFACLOSE(std::exchange(filterBlock_, HGLOBAL{}));
    if (file_) _lclose(std::exchange(file_, HFILE{}));
    instance_ = nullptr;
}

SHORT TextFile::restart() {
    closeFilter();
    sink_.reset();
    readStarted_ = false;
    return open();
}

void TextFile::declareSection() {
    sink_.sectionPending = false;
    if (routines_.VWSTREAMSECTION) routines_.VWSTREAMSECTION(file_, instance_);
}

// Runs read steps until one stops at a break; a section that ends before the block is full is followed into
// the next. A step that returns without a stopping break has come to the end of the filter's data.
void TextFile::readSteps() {
    for (;;) {
        sink_.programTextSlots();
        sink_.stopped = false;
        routines_.VWSTREAMREAD(file_, instance_);
        if (!sink_.stopped) sink_.endOfData();
        if (!sink_.sectionPending || sink_.carryOn() || sink_.endOfFile) return;
        declareSection();
    }
}

SHORT TextFile::readBlock(char* buffer, std::size_t size, uint32_t& count) {
    count = 0;
    if (size == 0) return VISTREL_TEXT_OK;  // a block of no bytes holds no text
    readStarted_ = true;
    sink_.beginBlock(buffer, size);
    if (sink_.sectionPending && !sink_.endOfFile) declareSection();
    if (sink_.carryOn()) {
        sink_.handOutCarry();
        if (sink_.carryOn() || sink_.endOfFile) {
            count = static_cast<uint32_t>(sink_.blockCount());
            return sink_.endOfFile && !sink_.carryOn() ? VISTREL_TEXT_END : VISTREL_TEXT_OK;
        }
    } else if (sink_.endOfFile) {
        return VISTREL_TEXT_END;
    }
    readSteps();
    sink_.endBlock();
    count = static_cast<uint32_t>(sink_.blockCount());
    return sink_.endOfFile && !sink_.carryOn() ? VISTREL_TEXT_END : VISTREL_TEXT_OK;
}

struct TextReadKind;
using HTEXT = Handle<TextReadKind>;

HandleTable<HTEXT, TextFile>& openFiles() {
    static HandleTable<HTEXT, TextFile> table;
    return table;
}

// Reads a block; a filter that abandons the read, or fails in any other way, ends the text and the handle.
int16_t readWith(uint16_t handle, char* buffer, uint32_t size, uint32_t* count, bool first) {
    if (count) *count = 0;
    TextFile* file = openFiles().find(HTEXT{handle});
    if (!file || !count || (!buffer && size > 0)) return VISTREL_TEXT_ABANDONED;
    try {
        if (first && file->readStarted()) {
            if (const SHORT reopened = file->restart(); reopened != VISTREL_TEXT_OK) {
                openFiles().remove(HTEXT{handle});
                return reopened;
            }
        }
        return file->readBlock(buffer, size, *count);
    } catch (...) {
        *count = 0;
        openFiles().remove(HTEXT{handle});
        return VISTREL_TEXT_ABANDONED;
    }
}

}  // namespace
}  // namespace vistrel

using namespace vistrel;

extern "C" VISTREL_EXPORT int16_t TEVOPENFILEFORTEXT(const char* path, uint16_t* handle) {
    if (!path || !handle) return VISTREL_TEXT_CANNOT_OPEN;
    try {
        startModule();
        auto file = std::make_unique<TextFile>(path);
        if (const SHORT opened = file->open(); opened != VISTREL_TEXT_OK) return opened;
        const HTEXT added = openFiles().add(std::move(file));
        if (!added) return VISTREL_TEXT_NO_MEMORY;
        *handle = added.value();
        return VISTREL_TEXT_OK;
    } catch (const std::bad_alloc&) {
        return VISTREL_TEXT_NO_MEMORY;
    } catch (...) {
        return VISTREL_TEXT_NO_TEXT;
    }
}

extern "C" VISTREL_EXPORT void TEVCLOSEFILEFORTEXT(uint16_t handle) {
    openFiles().remove(HTEXT{handle});
}

extern "C" VISTREL_EXPORT int16_t TEVREADFIRSTBLOCK(uint16_t handle, char* buffer, uint32_t size, uint32_t* count) {
    return readWith(handle, buffer, size, count, true);
}

extern "C" VISTREL_EXPORT int16_t TEVREADNEXTBLOCK(uint16_t handle, char* buffer, uint32_t size, uint32_t* count) {
    return readWith(handle, buffer, size, count, false);
}
