// The id list and the filter list in the options store: building them from identification's names and the
// installed filter modules, and reading the id list into the table that opening a filter consults.
//
// Both lists are runs of 2024-byte blocks, each holding a whole number of fixed records; the record layouts are
// stored, so they are fixed here byte for byte.
#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <optional>

#include "core/filteraccess/filter_access.h"
#include "platform/kernel/module.h"

namespace vistrel {
namespace {

constexpr char kIdListName[] = "QXIdList";
constexpr char kFilterListName[] = "QXFilterList";
constexpr WORD kListBlockSize = 2024;
constexpr WORD kServedFlag = 0x0001;
constexpr char kFilterPattern[] = "RF*.DLL";
constexpr char kIdentificationPattern[] = "KX??FI.DLL";
// Identification names fewer formats than this; the bound only ends the walk over a damaged module.
constexpr std::size_t kMaxFormatNames = 0xFFFF;

#pragma pack(push, 1)

struct IdListHeader {
    WORD recordSize;
    WORD recordsPerBlock;
    WORD count;
    WORD identificationDate;  // DOS date and time of the identification module the list was built from
    WORD identificationTime;
};
static_assert(sizeof(IdListHeader) == 10);

struct FilterListHeader {
    WORD recordSize;
    WORD recordsPerBlock;
    WORD count;
};
static_assert(sizeof(FilterListHeader) == 6);

struct IdListRecord {
    WORD formatId;
    WORD flags;       // kServedFlag
    char name[26];    // NUL-ended
    char filter[14];  // the serving module's file name, with kServedFlag
};
static_assert(sizeof(IdListRecord) == 44);

struct FilterListRecord {
    char filter[14];
    WORD idCount;
    WORD ids[kMaxFormatsPerFilter];
};
static_assert(sizeof(FilterListRecord) == 46);

#pragma pack(pop)

constexpr WORD kIdsPerBlock = kListBlockSize / sizeof(IdListRecord);
constexpr WORD kFiltersPerBlock = kListBlockSize / sizeof(FilterListRecord);
static_assert(kIdsPerBlock == 46 && kFiltersPerBlock == 44);

// An open list of the store, closed (and so written) when it goes.
class ListHandle {
public:
    explicit ListHandle(HLIST list = {}) : list_(list) {}
    ~ListHandle() {
        if (list_) CACLOSELIST(list_);
    }
    ListHandle(const ListHandle&) = delete;
    ListHandle& operator=(const ListHandle&) = delete;
    HLIST get() const { return list_; }
    explicit operator bool() const { return static_cast<bool>(list_); }

private:
    HLIST list_;
};

template <class Header>
bool readHeader(HLIST list, Header& header) {
    return CAREADLISTHEADER(list, &header, sizeof header) != 0;
}
template <class Header>
void writeHeader(HLIST list, const Header& header) {
    CAWRITELISTHEADER(list, &header, sizeof header);
}

// Opens the named list when its header describes records of the given size, else makes it afresh; fresh tells
// which. None when it can be neither opened nor made.
template <class Header, class Record>
HLIST openOrCreate(HSTORE store, const char* name, Header& header, bool& fresh) {
    const HLIST open = CAOPENLIST(store, name);
    if (open && readHeader(open, header) && header.recordSize == sizeof(Record) &&
        header.recordsPerBlock == kListBlockSize / sizeof(Record))
        return open;
    if (open) CACLOSELIST(open);
    const HLIST made = CACREATELIST(store, name, kListBlockSize, sizeof(Header), 1);
    if (!made) return {};
    header = {};
    header.recordSize = sizeof(Record);
    header.recordsPerBlock = kListBlockSize / sizeof(Record);
    writeHeader(made, header);
    fresh = true;
    return made;
}

// Writes the records block by block over the list's blocks, appending where the list is shorter.
template <class Record>
void storeRecords(HLIST list, const std::vector<Record>& records) {
    constexpr std::size_t perBlock = kListBlockSize / sizeof(Record);
    for (std::size_t first = 0, n = 0; first < records.size(); first += perBlock, ++n) {
        GlobalBlock block(GlobalAlloc(GHND, kListBlockSize));
        {
            const GlobalLockGuard<BYTE> bytes(block.get());
            if (!bytes) return;
            const std::size_t count = std::min(perBlock, records.size() - first);
            std::memcpy(bytes.get(), &records[first], count * sizeof(Record));
        }
        if (!CAREPLACEBLOCK(list, static_cast<WORD>(n), block.get())) CAAPPENDBLOCK(list, block.get());
    }
}

template <std::size_t N>
void copyName(char (&into)[N], const char* from, std::size_t length) {
    std::memset(into, 0, N);
    std::memcpy(into, from, std::min(length, N - 1));
}

template <std::size_t N>
std::string nameOf(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

// The regular files of the directory whose names match the pattern, in name order.
std::vector<std::string> filesMatching(const std::string& directory, const char* pattern) {
    std::vector<std::string> names;
    DIR* listing = ::opendir(directory.c_str());
    if (!listing) return names;
    while (const dirent* entry = ::readdir(listing)) {
        struct stat st {};
        if (::fnmatch(pattern, entry->d_name, 0) == 0 && ::stat((directory + entry->d_name).c_str(), &st) == 0 &&
            S_ISREG(st.st_mode))
            names.emplace_back(entry->d_name);
    }
    ::closedir(listing);
    std::sort(names.begin(), names.end());
    return names;
}

struct DosStamp {
    WORD date = 0;
    WORD time = 0;
};

// The modification time of the identification module in the directory, as DOS date and time words.
std::optional<DosStamp> identificationStamp(const std::string& directory) {
    const auto found = filesMatching(directory, kIdentificationPattern);
    struct stat st {};
    if (found.empty() || ::stat((directory + found.front()).c_str(), &st) != 0) return std::nullopt;
    std::tm local{};
    const std::time_t when = st.st_mtime;
    if (!::localtime_r(&when, &local)) return std::nullopt;
    const int year = std::clamp(local.tm_year + 1900 - 1980, 0, 127);
    return DosStamp{static_cast<WORD>(year << 9 | (local.tm_mon + 1) << 5 | local.tm_mday),
                    static_cast<WORD>(local.tm_hour << 11 | local.tm_min << 5 | local.tm_sec / 2)};
}

// The names that identification gives, each as an id-list record that no filter serves yet.
std::vector<IdListRecord> formatRecords(FormatNameSource names, const std::string& directory,
                                        const RebuildProgress& progress) {
    HINSTANCE module;
    if (!names.first || !names.next) {
        const auto found = filesMatching(directory, kIdentificationPattern);
        if (!found.empty()) module = LoadLibrary(directory + found.front());
        names.first = ProcAs<decltype(names.first)>(GetProcAddress(module, "FIGETFIRSTID"));
        names.next = ProcAs<decltype(names.next)>(GetProcAddress(module, "FIGETNEXTID"));
    }
    std::vector<IdListRecord> records;
    if (names.first && names.next) {
        VistrelFormatEnum state{};
        VistrelFormatName name{};
        names.first(&state, &name);
        while (name.id != 0 && records.size() < kMaxFormatNames) {
            IdListRecord& record = records.emplace_back();
            record.formatId = name.id;
            copyName(record.name, name.name, strnlen(name.name, sizeof name.name));
            if (progress) progress(record.name);
            names.next(&state, &name);
        }
    }
    if (module) FreeLibrary(module);
    return records;
}

// Marks the ids that the filter serves with its file name; a later filter takes an id from an earlier one.
void markServed(std::vector<IdListRecord>& ids, const FilterListRecord& filter) {
    for (IdListRecord& record : ids) {
        if (std::find(filter.ids, filter.ids + filter.idCount, record.formatId) == filter.ids + filter.idCount)
            continue;
        record.flags |= kServedFlag;
        std::memcpy(record.filter, filter.filter, sizeof record.filter);
    }
}

// Only a bare module name of the filter pattern is ever loaded from a stored list.
bool plausibleFilterName(const std::string& name) {
    return name.find('/') == std::string::npos && ::fnmatch(kFilterPattern, name.c_str(), 0) == 0;
}

}  // namespace

FilterAccess::FilterAccess(std::string directory, FormatNameSource names)
    : directory_(std::move(directory)), names_(names) {
    if (!directory_.empty() && directory_.back() != '/') directory_ += '/';
}

bool FilterAccess::init(HSTORE store) {
    if (initialised_) return true;
    initialised_ = true;
    table_.clear();
    store_ = store;
    bool fresh = false;
    IdListHeader idHeader{};
    FilterListHeader filterHeader{};
    const ListHandle idList(openOrCreate<IdListHeader, IdListRecord>(store, kIdListName, idHeader, fresh));
    if (!idList) return false;
    const ListHandle filterList(
        openOrCreate<FilterListHeader, FilterListRecord>(store, kFilterListName, filterHeader, fresh));
    if (!filterList) return false;
    if (const auto stamp = identificationStamp(directory_);
        stamp && (stamp->date != idHeader.identificationDate || stamp->time != idHeader.identificationTime)) {
        idHeader.identificationDate = stamp->date;
        idHeader.identificationTime = stamp->time;
        writeHeader(idList.get(), idHeader);
        fresh = true;
    }
    if (fresh && presenter_) {
        presenter_([&](const RebuildProgress& progress) {
            rebuilt_ = rebuildLists(idList.get(), filterList.get(), progress);
        });
    } else {
        rebuilt_ = fresh && rebuildLists(idList.get(), filterList.get(), {});
    }
    return loadTable(idList.get());
}

bool FilterAccess::rebuild(const RebuildProgress& progress) {
    if (!store_) return false;
    bool fresh = false;
    IdListHeader idHeader{};
    FilterListHeader filterHeader{};
    const ListHandle idList(openOrCreate<IdListHeader, IdListRecord>(store_, kIdListName, idHeader, fresh));
    const ListHandle filterList(
        openOrCreate<FilterListHeader, FilterListRecord>(store_, kFilterListName, filterHeader, fresh));
    if (!idList || !filterList) return false;
    rebuilt_ = rebuildLists(idList.get(), filterList.get(), progress);
    return loadTable(idList.get()) && rebuilt_;
}

bool FilterAccess::rebuildLists(HLIST idList, HLIST filterList, const RebuildProgress& progress) {
    std::vector<IdListRecord> ids = formatRecords(names_, directory_, progress);
    std::vector<FilterListRecord> filters;
    for (const std::string& file : filesMatching(directory_, kFilterPattern)) {
        FilterInfoBlock info{};
        if (file.size() >= sizeof FilterListRecord::filter || !getInfo(file, info)) continue;
        if (progress) progress(file.c_str());
        FilterListRecord& filter = filters.emplace_back();
        copyName(filter.filter, file.data(), file.size());
        filter.idCount = info.idCount;
        std::copy(info.ids, info.ids + info.idCount, filter.ids);
        markServed(ids, filter);
    }
    IdListHeader idHeader{};
    FilterListHeader filterHeader{};
    if (!readHeader(idList, idHeader) || !readHeader(filterList, filterHeader)) return false;
    storeRecords(idList, ids);
    idHeader.count = static_cast<WORD>(ids.size());
    writeHeader(idList, idHeader);
    storeRecords(filterList, filters);
    filterHeader.count = static_cast<WORD>(filters.size());
    writeHeader(filterList, filterHeader);
    return true;
}

bool FilterAccess::loadTable(HLIST idList) {
    table_.clear();
    IdListHeader header{};
    if (!readHeader(idList, header)) return false;
    for (WORD n = 0; n * kIdsPerBlock < header.count; ++n) {
        GlobalBlock block(CAGETBLOCK(idList, n));
        const GlobalLockGuard<BYTE> bytes(block.get());
        if (!bytes || bytes.bytes() < kListBlockSize) break;  // the count promised more than the list holds
        const std::size_t inBlock = std::min<std::size_t>(kIdsPerBlock, header.count - n * kIdsPerBlock);
        for (std::size_t k = 0; k < inBlock; ++k) {
            IdListRecord record;
            std::memcpy(&record, bytes.get() + k * sizeof record, sizeof record);
            Served& entry = table_.emplace_back();
            entry.id = record.formatId;
            entry.name = nameOf(record.name);
            entry.filter = nameOf(record.filter);
            entry.served = (record.flags & kServedFlag) && plausibleFilterName(entry.filter);
        }
    }
    return true;
}

std::vector<FilterAccess::Installed> FilterAccess::installed() const {
    std::vector<Installed> filters;
    if (!store_) return filters;
    const ListHandle list(CAOPENLIST(store_, kFilterListName));
    FilterListHeader header{};
    if (!list || !readHeader(list.get(), header) || header.recordSize != sizeof(FilterListRecord)) return filters;
    for (WORD n = 0; n * kFiltersPerBlock < header.count; ++n) {
        GlobalBlock block(CAGETBLOCK(list.get(), n));
        const GlobalLockGuard<BYTE> bytes(block.get());
        if (!bytes || bytes.bytes() < kListBlockSize) break;
        const std::size_t inBlock = std::min<std::size_t>(kFiltersPerBlock, header.count - n * kFiltersPerBlock);
        for (std::size_t k = 0; k < inBlock; ++k) {
            FilterListRecord record;
            std::memcpy(&record, bytes.get() + k * sizeof record, sizeof record);
            const WORD count = std::min<WORD>(record.idCount, kMaxFormatsPerFilter);
            filters.push_back({nameOf(record.filter), std::vector<WORD>(record.ids, record.ids + count)});
        }
    }
    return filters;
}

const FilterAccess::Served* FilterAccess::find(WORD formatId) const {
    const auto it =
        std::find_if(table_.begin(), table_.end(), [formatId](const Served& s) { return s.id == formatId; });
    return it == table_.end() ? nullptr : &*it;
}

}  // namespace vistrel
