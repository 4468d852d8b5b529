// The filter frame. A filter is a small class on Filter<SaveData>: it names its formats and supplies open,
// read and, where it needs them, section, tell, seek and close; VISTREL_FILTER gives it every export.
//
// The resume contract: the reader takes a filter's save data inside a break and may later restore it, in any
// order, to make the same output again from that point. So the save data is a trivially copyable struct with no
// pointers; it holds everything that changes while reading; it is final before the break is sent; and every
// read step begins by sending the whole state again.
#pragma once

#include <string>
#include <type_traits>

#include "contracts/filter.h"
#include "filters/frame/companion.h"
#include "filters/frame/input.h"
#include "filters/frame/output.h"
#include "platform/kernel/file.h"
#include "vistrel/formats.h"

namespace vistrel::frame {

// Thrown by a filter that finds its file damaged: a refusal during open, a bail-out while reading.
struct FileDamaged {};

// What open() answers for a file that is not of the format at all.
constexpr OpenResult kNotThisFormat = static_cast<OpenResult>(-1);

// A save data for filters whose resumable position is a file offset and nothing else.
struct FilePosition {
    long position = 0;
};

// What every filter instance holds, whatever its format.
class FilterBase : public VwInstance {
public:
    FilterBase() = default;
    FilterBase(const FilterBase&) = delete;
    FilterBase& operator=(const FilterBase&) = delete;

    SOSlotTable slots;  // leads the instance: the slot table's offset is 0
    Input in;
    Output out{slots};
    HFILE file;
    WORD formatId = 0;
    CharSet charSet = CharSet::Ansi;  // open() sets it when the file says
    std::string directory;            // of the viewed file, ending in '/'; empty when unknown
    std::string fileName;             // the viewed file's name, without its directory
    // The name that the open information gives: the open format's entry unless open() names another kind (one
    // that the file shows, or the one name a family of ids shares). A string that lives as long as the module.
    const char* openName = nullptr;

    // Opens a companion file, for reading, by a name that a document or the format gives: its last component
    // is looked for beside the viewed file and nowhere else, without regard to case, and only a regular file is
    // opened. An empty companion when there is none.
    Companion openCompanion(const std::string& name) const;

    [[noreturn]] static void damaged() { throw FileDamaged{}; }
};

template <class SaveData>
class Filter : public FilterBase {
    static_assert(std::is_trivially_copyable_v<SaveData>, "save data is copied as bytes");

public:
    using Save = SaveData;

    // Values that VWGETINFO gives; a filter may hide them with its own.
    static constexpr WORD kUserSaveDataSize = 0;
    static constexpr WORD kConstantTablesSize = 0;
    static constexpr const char* kBuildDate = "Dec 28 2026";
    static constexpr const char* kBuildTime = "12:00:00";

    SaveData saved{};

    // One text section without a name.
    void section() { out.putSectionType(SectionType::Text); }
    // The common pair for filters whose save data starts with the read position.
    void tell() { saved.position = in.tell(); }
    void seek() { in.seek(saved.position); }
    void close() {}
};

}  // namespace vistrel::frame
