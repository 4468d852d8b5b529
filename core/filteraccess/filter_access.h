// KX70FA, filter access: finds the filter module that serves a format id, loads it, and opens it on a file,
// giving the FilterBlock that the view window, the chunker and the text reader share.
//
// Which filter serves which id is kept in two lists of the options store: the id list, a record for every
// format id that identification names, and the filter list, a record for every RF*.DLL module with the ids it
// serves. They are built once, by loading every filter module, and built again when they are missing or when
// the identification module has changed.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "contracts/filter_block.h"
#include "services/options/options_store.h"
#include "vistrel/fileid.h"

namespace vistrel {

#pragma pack(push, 1)

// What QXFAGETINFO reads from a filter module without opening a file.
struct FilterInfoBlock {
    DWORD checkValue;
    WORD saveDataSize;
    WORD slotTableOffset;
    WORD constantTablesSize;
    WORD specLevel;  // x 100
    WORD filterLevel;
    WORD idCount;
    WORD ids[kMaxFormatsPerFilter];
    char buildDate[12];  // "Dec 28 2026"
    char buildTime[10];  // "12:00:00"
    WORD userSaveDataSize;
};
static_assert(sizeof(FilterInfoBlock) == 70);

#pragma pack(pop)

// Error classes of QXFAOPEN.
enum class FilterOpenError : WORD {
    NoMemory = 1,
    NoFilter = 2,  // no installed filter serves the id
    NoModule = 3,  // the module cannot be loaded or set up
    Refused = 4,   // the filter's open refused the file; its result says why
};

// Reads a filter module's information; 0 when it cannot be loaded or has no routine table.
VISTREL_EXPORT BOOL QXFAGETINFO(const char* fileName, FilterInfoBlock* info);
// Loads the filter that serves the id and opens it on the file, which stays the caller's. The path may be null;
// its name and directory go to the filter whole. None on failure, with the class set and, for a refusal, the
// filter's result.
VISTREL_EXPORT HGLOBAL QXFAOPEN(HFILE file, const char* path, WORD formatId, SHORT* filterResult, WORD* errorClass);
// Closes the filter, unloads its module and frees the block; the file stays open.
VISTREL_EXPORT void QXFACLOSE(HGLOBAL filterBlock);
VISTREL_EXPORT VwInstance* QXFAGETHPROC(HGLOBAL filterBlock);
VISTREL_EXPORT void QXFASETBAILOUT(HGLOBAL filterBlock, void* bailout);
VISTREL_EXPORT void QXFASETREOPEN(HGLOBAL filterBlock, const OFSTRUCT* reopen);
VISTREL_EXPORT void QXFASETSLEEPANDWAKE(HGLOBAL filterBlock, FilterWakeSleep sleep, FilterWakeSleep wake);

// Opens or makes the lists in the store, builds them when they are new or identification has changed, and loads
// the table that QXFAOPEN consults. Only the first call does this; 0 when a list can be neither opened nor made.
VISTREL_EXPORT BOOL QXIDINIT(HSTORE store);
// Builds the lists again from the filter modules now installed, as "Rebuild All" does; 0 without a store.
VISTREL_EXPORT BOOL QXIDREBUILD();
// The id's name (26 bytes with its NUL), or "Invalid File Id" and 0.
VISTREL_EXPORT BOOL QXIDGETNAME(WORD formatId, char* name);
VISTREL_EXPORT BOOL QXIDHAVEFILTER(WORD formatId);

// Where format names come from while the lists are built: identification's list walk.
struct FormatNameSource {
    void (*first)(VistrelFormatEnum*, VistrelFormatName*) = nullptr;
    void (*next)(VistrelFormatEnum*, VistrelFormatName*) = nullptr;
};

// Called with each format name and filter file name while the lists are built.
using RebuildProgress = std::function<void(const char* what)>;
// Shows the lists being built: runs the rebuild it is given, with a progress of its own, while its window shows.
// Without one (the text reader) the lists are built unseen.
using RebuildPresenter = std::function<void(const std::function<void(const RebuildProgress&)>& rebuild)>;

// The state of filter access, one for the module; tests make their own over a directory of their choosing.
class VISTREL_EXPORT FilterAccess {
public:
    struct Served {
        WORD id = 0;
        bool served = false;
        std::string name;
        std::string filter;  // the module's file name
    };
    // A record of the filter list: an installed filter module and the ids it serves.
    struct Installed {
        std::string filter;
        std::vector<WORD> ids;
    };

    // directory ends in '/'. Without a name source, the identification module found there gives the names.
    explicit FilterAccess(std::string directory, FormatNameSource names = {});

    // Set before init, so that a rebuild that init finds needed is shown.
    void setRebuildPresenter(RebuildPresenter presenter) { presenter_ = std::move(presenter); }
    bool init(HSTORE store);
    bool rebuild(const RebuildProgress& progress = {});
    // Whether the last init or rebuild built the lists.
    bool rebuilt() const { return rebuilt_; }

    const Served* find(WORD formatId) const;
    const std::vector<Served>& table() const { return table_; }
    // The filter list as the store holds it; empty without a store.
    std::vector<Installed> installed() const;
    const std::string& directory() const { return directory_; }

    bool getInfo(const std::string& fileName, FilterInfoBlock& info) const;
    HGLOBAL open(HFILE file, const char* path, WORD formatId, SHORT& filterResult, WORD& errorClass) const;

private:
    bool rebuildLists(HLIST idList, HLIST filterList, const RebuildProgress& progress);
    bool loadTable(HLIST idList);

    std::string directory_;
    FormatNameSource names_;
    HSTORE store_;
    RebuildPresenter presenter_;
    bool initialised_ = false;
    bool rebuilt_ = false;
    std::vector<Served> table_;
};

// The module's own state, over the directory that holds the module.
VISTREL_EXPORT FilterAccess& ModuleFilterAccess();

}  // namespace vistrel
