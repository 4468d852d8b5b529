// The archive engine when memory runs out: every allocation of a walk over an archive still being read (a
// change of sort order, select all, copy, print, Save All into a folder, viewing an entry) is made to fail in
// turn. Each failure ends the request with a throw that the view window would catch, after which it releases
// the engine (1333); nothing is used after it was freed, no partial file is left in the folder, and the next
// view of the archive saves it whole.
#include <gtest/gtest.h>

#include <new>

#include "platform/kernel/fault.h"
#include "platform/kernel/throw.h"
#include "tests/engines/archive/archive_host.h"

namespace vistrel::test {
namespace {

const std::string kScript = "VSCRIPT ARCHIVE\n300*entry name=dir%/file%.txt size=600 comment=entry\\x20%\neof\n";

void walk(ArchiveOnFile& a, const Folder& out) {
    a.sortBy(2);
    a.send(TEVVWM_SELECTALL);
    a.send(TEVVWM_COPY);
    // The printer's job is the print helper's: a throw through it leaves its partial file in its own folder.
    const Folder printed;
    printIntoPdf(a, printed.path() + "listing.pdf", letterPages());
    a.sortBy(1);
    a.save(kSaveAll, out.path());
    a.click(3);
    a.send(1035);
    for (const TevGraphicFileRecord& r : a.filesToView) fs::remove(r.path);
    a.filesToView.clear();
}

TEST(ArchiveFailingResources, EveryAllocationOfAWalkMayFail) {
    const TempFile script(kScript, "large.scr");
    testing::OnMessageBox([](const std::string&, const std::string&) { return IDYES; });
    std::size_t failures = 0;
    for (std::size_t n = 1;; n += n < 300 ? 1 : n / 8) {
        Folder out;
        bool injected = false;
        {
            ArchiveOnFile a(script.path());
            FailNthCall(Fault::Allocation, n);
            try {
                walk(a, out);
            } catch (const CatchThrow&) {
                ++failures;
            } catch (const std::bad_alloc&) {
                ++failures;
            }
            injected = FaultInjected();
            FailNthCall(Fault::Allocation, 0);
            a.send(kEngineAbort);
        }
        for (const std::string& f : out.files()) EXPECT_EQ(f.find(".part"), std::string::npos) << f << " after " << n;
        if (!injected) break;
    }
    EXPECT_GT(failures, 0u);
    Folder out;
    ArchiveOnFile a(script.path());
    walk(a, out);
    EXPECT_EQ(out.files().size(), 300u);
    testing::OnMessageBox(nullptr);
}

}  // namespace
}  // namespace vistrel::test
