// Filter access over a module directory of the test's own: which filter serves an id, when the lists are built
// again, and opening a filter on a file with every way that can fail.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "core/filteraccess/filter_access.h"
#include "filters/frame/filter.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "tests/support/bytes.h"

namespace vistrel {
namespace {

namespace fs = std::filesystem;
using test::TempFile;

// The names that identification gives, for these tests.
constexpr VistrelFormatName kNames[] = {
    {1000, 0, "Unserved Document"}, {1001, 0, "Test Document"}, {4000, 0, "Unknown (ASCII)"}, {0, 0, ""}};

void firstName(VistrelFormatEnum* state, VistrelFormatName* record) {
    state->index = 0;
    *record = kNames[0];
}
// Steps to the following entry; firstName must have set the index before, and the record is filled
// on each call, the last included.
void nextName(VistrelFormatEnum* state, VistrelFormatName* record) {
    // The entry with id 0 ends the table. The index stops there, so further calls give that entry
    // again instead of running past the array.
    if (kNames[state->index].id != 0) ++state->index;
    *record = kNames[state->index];
}

constexpr FormatNameSource kNameSource{&firstName, &nextName};

// A module directory that holds the kernel modules, the filters asked for and a stand-in identification module
// whose time says when identification last changed.
class ModuleDir {
public:
    // Builds the directory from links to the built modules, then adds the filters the test names,
    // then writes the identification module as a plain file with a known time.
    explicit ModuleDir(std::initializer_list<std::string> filters) : dir_("") {
        for (const auto& entry : fs::directory_iterator(VISTREL_MODULE_DIR)) {
            const std::string name = entry.path().filename();
            // Filters are left out so that only the requested ones are installed. The
            // identification module must not be a link either: stamp() follows links and would
            // change the time of the built module itself.
            if (name.ends_with(".DLL") && !name.starts_with("RF") && !name.starts_with("KX70FI"))
                fs::create_symlink(entry.path(), path() + name);
        }
        for (const std::string& filter : filters) add(filter);
        dir_.write("KX70FI.DLL", "identification");
        // A fixed time, so that a later stamp with another value is a certain change, however fast
        // the test runs.
        stamp(1000000000);
    }
    const std::string& path() const { return dir_.directory(); }
    // Links a filter from the built modules, or from the test modules when the first directory has
    // none of that name. The link's target is not checked, so a misspelt name leaves a dangling
    // link and no error here.
    void add(const std::string& filter) const {
        const std::string from = fs::exists(std::string(VISTREL_MODULE_DIR) + "/" + filter)
                                     ? std::string(VISTREL_MODULE_DIR) + "/" + filter
                                     : std::string(VISTREL_TEST_MODULE_DIR) + "/" + filter;
        fs::create_symlink(from, path() + filter);
    }
    // Gives the identification module another modification time.
    void stamp(long seconds) const {
        const fs::path fi = path() + "KX70FI.DLL";
        // The first entry is the access time and the second the modification time; both get the
        // same whole second.
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ::utimensat(AT_FDCWD, fi.c_str(), times, 0);
    }
    // Creates the store that reopen() later opens at the same path, which is how one FilterAccess
    // sees the lists another one left. The caller closes either handle with CACLOSESTORE.
    HSTORE store() const { return CACREATESTORE((path() + "KX70VW.CA").c_str()); }
    HSTORE reopen() const { return CAOPENSTORE((path() + "KX70VW.CA").c_str()); }

private:
    TempFile dir_;
};

std::string servedBy(const FilterAccess& access, WORD id) {
    const FilterAccess::Served* found = access.find(id);
    if (!found) return "not listed";
    return found->served ? found->filter : "unserved";
}

TEST(FilterAccess, ReadsAFiltersInformationWithoutOpeningAFile) {
    const ModuleDir dir({"RF70ASC8.DLL"});
    // A module that exists under a filter's name but is a link to a kernel module, unlike
    // RF00GONE.DLL below, which has no file at all.
    fs::create_symlink(std::string(VISTREL_MODULE_DIR) + "/KX70CA.DLL", dir.path() + "RF00NOTA.DLL");
    const FilterAccess access(dir.path(), kNameSource);
    // Counted before the first call, so the comparison at the end covers the successful read as
    // well as the failed ones.
    const std::size_t modules = LoadedModuleCount();
    FilterInfoBlock info{};
    ASSERT_TRUE(access.getInfo("RF70ASC8.DLL", info));
    EXPECT_EQ(info.checkValue, kFilterCheckValue);
    EXPECT_EQ(info.specLevel, kFilterSpecLevel);
    EXPECT_EQ(info.idCount, 1);
    EXPECT_EQ(info.ids[0], 4000);
    EXPECT_STREQ(info.buildDate, "May 19 1994");
    EXPECT_STREQ(info.buildTime, "13:41:17");
    // In turn: a module that is no filter, a missing file, a name that leads out of the directory,
    // and an empty name.
    for (const char* unusable : {"RF00NOTA.DLL", "RF00GONE.DLL", "../RF70ASC8.DLL", ""})
        EXPECT_FALSE(access.getInfo(unusable, info)) << unusable;
    EXPECT_EQ(LoadedModuleCount(), modules) << "no module is kept loaded";
}

// Three starts share one store: the first finds it empty and builds, the second finds it current
// and reads, the third finds another identification time and builds again.
TEST(FilterAccess, FirstStartBuildsTheListsAndLaterStartsReadThem) {
    const ModuleDir dir({"RF70ASC8.DLL"});
    const HSTORE store = dir.store();
    FilterAccess first(dir.path(), kNameSource);
    int shown = 0;
    std::vector<std::string> progress;
    // The presenter receives the rebuild as a function and runs it itself, passing a callback for
    // progress. The count tells how often lists were shown being built, across both objects that
    // use it.
    const auto presenter = [&](const std::function<void(const RebuildProgress&)>& rebuild) {
        ++shown;
        rebuild([&](const char* what) { progress.emplace_back(what); });
    };
    first.setRebuildPresenter(presenter);
    ASSERT_TRUE(first.init(store));
    EXPECT_TRUE(first.rebuilt());
    EXPECT_EQ(shown, 1) << "a first start shows the lists being built";
    EXPECT_EQ(progress.back(), "RF70ASC8.DLL") << "the format names, then each filter";
    ASSERT_EQ(first.installed().size(), 1u);
    EXPECT_EQ(first.installed()[0].filter, "RF70ASC8.DLL");
    EXPECT_NE(std::find(first.installed()[0].ids.begin(), first.installed()[0].ids.end(), 4000),
              first.installed()[0].ids.end());
    EXPECT_EQ(servedBy(first, 4000), "RF70ASC8.DLL");
    EXPECT_EQ(servedBy(first, 1000), "unserved");
    EXPECT_EQ(servedBy(first, 2000), "not listed");
    EXPECT_EQ(first.find(1001)->name, "Test Document");
    CACLOSESTORE(store);

    dir.add("RF99TEST.DLL");  // a new filter alone does not rebuild the lists
    const HSTORE again = dir.reopen();
    FilterAccess second(dir.path(), kNameSource);
    second.setRebuildPresenter(presenter);
    ASSERT_TRUE(second.init(again));
    EXPECT_FALSE(second.rebuilt());
    EXPECT_EQ(shown, 1) << "lists that are up to date are read unseen";
    // The filter for 1001 is in the directory by now, but the answer comes from the stored lists,
    // which were made before it was added.
    EXPECT_EQ(servedBy(second, 1001), "unserved");
    ASSERT_TRUE(second.rebuild());  // "Rebuild All" finds it, and it takes 4000 as the later name
    EXPECT_EQ(servedBy(second, 1001), "RF99TEST.DLL");
    EXPECT_EQ(servedBy(second, 4000), "RF99TEST.DLL");
    CACLOSESTORE(again);

    dir.stamp(1100000000);  // a changed identification module rebuilds them on the next start
    // Removed before the third start, so the answers tell the two cases apart: old lists would
    // still name RF99TEST.DLL for 4000, new ones go back to RF70ASC8.DLL. No presenter is set this
    // time, and the rebuild must work without one.
    fs::remove(dir.path() + "RF99TEST.DLL");
    const HSTORE third = dir.reopen();
    FilterAccess later(dir.path(), kNameSource);
    ASSERT_TRUE(later.init(third));
    EXPECT_TRUE(later.rebuilt());
    EXPECT_EQ(servedBy(later, 4000), "RF70ASC8.DLL");
    EXPECT_EQ(servedBy(later, 1001), "unserved");
    EXPECT_TRUE(later.init(third)) << "later calls answer at once";
    CACLOSESTORE(third);
}

TEST(FilterAccess, WithoutAStoreNothingIsServed) {
    const ModuleDir dir({"RF70ASC8.DLL"});
    FilterAccess access(dir.path(), kNameSource);
    EXPECT_FALSE(access.init(HSTORE{}));
    EXPECT_TRUE(access.init(HSTORE{}));  // the first answer stands
    // A true result from a repeated init therefore does not mean that there are lists; only the
    // first result tells.
    EXPECT_EQ(servedBy(access, 4000), "not listed");
}

// The children race to open, create and fill one store. Each reports through its exit status,
// because a failed check inside a child would not reach the parent's test results.
TEST(FilterAccess, ThirtyTwoProcessesStartingTogetherAllFindTheirFilter) {
    const ModuleDir dir({"RF70ASC8.DLL"});
    std::vector<pid_t> children;
    for (int n = 0; n < 32; ++n) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            HSTORE store = dir.reopen();
            // Several children may find no store and all go on to create it; that overlap is what
            // the test is after.
            if (!store) store = dir.store();
            FilterAccess access(dir.path(), kNameSource);
            const bool ok = access.init(store) && servedBy(access, 4000) == "RF70ASC8.DLL";
            // Closed by hand, because _exit runs no destructors; for the same reason the child's
            // copy of dir does not clean up the directory its siblings are using.
            CACLOSESTORE(store);
            ::_exit(ok ? 0 : 1);
        }
        // Waiting starts only after the last fork; waiting inside the loop would run the children
        // one after another.
        children.push_back(child);
    }
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        // The exit code has a meaning only if the child exited by itself, so a child ended by a
        // signal fails the first half.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const HSTORE store = dir.reopen();
    FilterAccess after(dir.path(), kNameSource);
    ASSERT_TRUE(after.init(store));
    EXPECT_FALSE(after.rebuilt()) << "the lists left behind are whole and current";
    CACLOSESTORE(store);
}

// Opens the file with the id through the access; the block, or the class and result of the failure.
struct Opened {
    HGLOBAL block;
    WORD errorClass = 0;
    SHORT filterResult = 0;
};

// On failure the file is still the caller's and is closed here. On success it stays open for the
// filter, and the test must close it through the block's file field and then release the block
// with QXFACLOSE.
Opened openWith(const FilterAccess& access, const std::string& path, WORD id) {
    Opened result;
    const HFILE file = _lopen(path, OF_READ);
    result.block = access.open(file, path.c_str(), id, result.filterResult, result.errorClass);
    if (!result.block) _lclose(file);
    return result;
}

TEST(FilterAccess, OpeningFailsByClassAndFreesWhatItMade) {
    const ModuleDir dir({"RF70ASC8.DLL", "RF99TEST.DLL"});
    const HSTORE store = dir.store();
    FilterAccess access(dir.path(), kNameSource);
    ASSERT_TRUE(access.init(store));
    // The filter that serves 1001 reads seven bytes and answers with the negated digit after
    // "REFUSE", here -3.
    const TempFile refused("REFUSE3 and the rest");
    // Taken after init and after the test file exists, so the counts at the end measure nothing
    // but the five failed opens.
    const std::size_t blocks = GlobalBlockCount();
    const std::size_t files = OpenFileCount();
    const std::size_t modules = LoadedModuleCount();

    // 1000 is listed without a filter and 2000 is not listed, yet both give the same class; 1001
    // has a filter, which loads and then refuses.
    const struct {
        WORD id;
        FilterOpenError expected;
    } cases[] = {
        {1000, FilterOpenError::NoFilter}, {2000, FilterOpenError::NoFilter}, {1001, FilterOpenError::Refused}};
    for (const auto& [id, expected] : cases) {
        const Opened opened = openWith(access, refused.path(), id);
        EXPECT_FALSE(opened.block) << id;
        EXPECT_EQ(opened.errorClass, static_cast<WORD>(expected)) << id;
    }
    EXPECT_EQ(openWith(access, refused.path(), 1001).filterResult, -3);
    EXPECT_EQ(LoadedModuleCount(), modules) << "a refusing filter is unloaded";

    // The lists in memory still name the filter, so the open gets as far as loading it and fails
    // with NoModule rather than NoFilter.
    fs::remove(dir.path() + "RF99TEST.DLL");  // listed, but no longer installed
    EXPECT_EQ(openWith(access, refused.path(), 1001).errorClass, static_cast<WORD>(FilterOpenError::NoModule));
    EXPECT_EQ(GlobalBlockCount(), blocks);
    EXPECT_EQ(OpenFileCount(), files);
    EXPECT_EQ(LoadedModuleCount(), modules);
    CACLOSESTORE(store);
}

TEST(FilterAccess, TheFilterGetsTheWholeNameAndDirectory) {
    const ModuleDir dir({"RF70ASC8.DLL"});
    const HSTORE store = dir.store();
    FilterAccess access(dir.path(), kNameSource);
    ASSERT_TRUE(access.init(store));
    const TempFile base("");
    // The single byte E9 is not valid UTF-8, so the directory arrives intact only if its bytes are
    // passed on unchanged.
    const std::string deep = base.directory() + std::string(150, 'd') + " with blanks \xE9/";
    fs::create_directories(deep);
    const std::string name = "a rather long file name, far beyond eight and three.text";
    const TempFile text("some text");
    fs::copy_file(text.path(), deep + name);
    const std::size_t blocks = GlobalBlockCount();
    const std::size_t modules = LoadedModuleCount();

    const Opened opened = openWith(access, deep + name, 4000);
    ASSERT_TRUE(opened.block);
    {
        // The inner scope ends the lock before QXFACLOSE releases the block.
        const GlobalLockGuard<FilterBlock> fb(opened.block);
        EXPECT_EQ(fb->formatId, 4000);
        EXPECT_EQ(fb->fileOpen, 1);
        EXPECT_EQ(fb->openInfo.charSet, static_cast<WORD>(CharSet::Oem));
        EXPECT_EQ(QXFAGETHPROC(opened.block), fb->instance);
        const auto* filter = static_cast<const frame::FilterBase*>(fb->instance);
        // The directory keeps its closing slash, so directory and file name joined give the whole
        // path again.
        EXPECT_EQ(filter->directory, deep);
        EXPECT_EQ(filter->fileName, name);
        // openWith left the file open because the open succeeded, so it is closed here, while the
        // block can still be read.
        _lclose(fb->file);
    }
    EXPECT_EQ(LoadedModuleCount(), modules + 1) << "the filter stays loaded while it is open";
    QXFACLOSE(opened.block);
    QXFACLOSE(opened.block);  // a stale block is ignored
    EXPECT_EQ(GlobalBlockCount(), blocks);
    EXPECT_EQ(LoadedModuleCount(), modules);
    CACLOSESTORE(store);
}

}  // namespace
}  // namespace vistrel
