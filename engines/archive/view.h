// One view of an archive section: the owner-drawn list of its entries, in the sort order the user chose, and
// what the user does with them (copy, print, save, view).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "contracts/chunk.h"
#include "contracts/engine.h"
#include "contracts/view_requests.h"
#include "engines/archive/entries.h"
#include "engines/common/font_choice.h"
#include "platform/gdi/gdi.h"
#include "platform/user/user.h"

namespace vistrel::archive {

// The stored options of the engine: the sort order, then a WORD 0.
struct ArchiveOptions {
    WORD sortOrder = static_cast<WORD>(SortOrder::Archive);
    WORD zero = 0;
};
static_assert(sizeof(ArchiveOptions) == 4);

// The order that the options and the sort dialog ask for; a view takes it at its next display-font message.
ArchiveOptions& wantedOptions();

// The routines the module exports besides its window procedure: the progress dialog of an extraction, the
// progress routine the archive filter calls with the view and the percent done (1 asks it to stop), the sort
// dialog, and the hook that leaves only a directory to choose in the file dialog.
BOOL QXARCHPRCENTDLGFUNC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
WORD QXARCHPERCENTFUNC(DWORD_PTR view, DWORD percent);
BOOL QXARCHSORTOPTIONSDLGFUNC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
UINT QXAHOOKCOMMONDLG(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

// Messages of the engine window besides the contract's.
enum ArchiveMessage : UINT {
    kViewCaretEntry = 1035,
    kProgressPercent = 1125,  // to the progress dialog; wParam the percent
    kCancelExtraction = 1126,
    kApplySortOrder = 1127,
    kExtractingName = 1128,
};

inline constexpr WORD kSaveSelectionCommand = 101;
inline constexpr WORD kSaveAllCommand = 102;
inline constexpr int kListId = 23;

class ArchiveView {
public:
    explicit ArchiveView(const EngineInstanceHeader& header);
    ~ArchiveView();
    ArchiveView(const ArchiveView&) = delete;
    ArchiveView& operator=(const ArchiveView&) = delete;

    void start();
    void moreData();
    void applyWantedOrder();
    void resize(int width, int height);
    void focus(HWND from);
    void killFocus();

    // Owner-drawn list.
    void measure(MEASUREITEMSTRUCT& m) const;
    void draw(const DRAWITEMSTRUCT& d);
    int compare(const COMPAREITEMSTRUCT& c) const;
    LRESULT virtualKey(WORD key);
    void listCommand(WORD code);
    void horizontalScroll(WPARAM code, int position);
    void verticalScroll(WPARAM code, int position);

    void addMenuItems(HMENU menu, UINT firstId);
    // 0 when every entry asked for was saved.
    LRESULT menuCommand(WORD command);
    void copy();
    void selectAll();
    // 0 printed, 1 stopped by the view window.
    LRESULT print(PrintRecord& record);
    void viewCaretEntry();

    // A close that comes while an operation runs only cancels it; the operation then deletes the view.
    bool busy() const { return busy_; }
    void closeWhenDone() {
        closing_ = true;
        cancelled_ = true;
    }
    void cancel() { cancelled_ = true; }
    const char* extractingName() const { return extracting_.c_str(); }

    // Entries known so far, by entry number.
    const Entry* entry(std::size_t number);
    std::size_t itemCount() const;

    // Extraction, in extract.cpp.
    enum class Outcome { Saved, Skipped, Stop, Failed };
    LRESULT saveEntries(const std::vector<std::size_t>& numbers);
    Outcome extract(std::size_t number, const std::string& folder, bool forViewing);
    bool progress(DWORD percent);

private:
    friend class Operation;

    SectionInfo readSection();
    void takeChunks();
    bool readToEnd();
    std::vector<std::size_t> selectedEntries() const;
    std::vector<std::size_t> listedEntries() const;
    void selectionChanged();
    void syncVerticalBar();
    void updateHorizontalBar();
    int visibleRows() const;
    void makeFonts();
    void deleteFonts();
    bool chooseFolder(std::string& folder);
    template <class Work>
    LRESULT operate(Work work);
    void openProgress();
    void closeProgress();
    LRESULT notifyParent(UINT message, WPARAM wParam, LPARAM lParam) const;

    // What the view needs of the instance header, copied: the instance block may go before an operation ends.
    HWND display_;
    HWND horizontalBar_;
    HWND verticalBar_;
    HGLOBAL filterBlock_;
    WORD section_;
    HMENU menu_{};
    UINT firstMenuId_ = 0;

    HWND list_{};
    HFONT normal_{}, bold_{};
    int textHeight_ = 12, maxWidth_ = 8, averageWidth_ = 6;
    int clientWidth_ = 0;
    int horizontalOffset_ = 0, widestRow_ = 768;

    SortOrder order_ = SortOrder::Archive;
    std::vector<Entry> entries_;
    std::vector<bool> known_;
    WORD chunksTaken_ = 0;
    bool complete_ = false;
    bool started_ = false;
    bool hadSelection_ = false;

    bool busy_ = false;
    bool cancelled_ = false;
    bool closing_ = false;
    std::string extracting_;
    HWND progress_{};
};

// The engine's instance block: the header the view window fills, then the view.
struct ArchiveInstance {
    EngineInstanceHeader header;
    ArchiveView* view;
};

}  // namespace vistrel::archive
