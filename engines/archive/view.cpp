/*
 * Keeps an owner-drawn list box filled with the entries of an archive section while the section is
 * still being read. takeChunks() decodes closed chunks into entries_, marks them in known_ and
 * adds a row whose item data is the entry number; the list then calls back through compare() and
 * draw() with those numbers. Row positions and entry numbers therefore differ once the list is
 * sorted. start() has to come first, since it makes the fonts and the list. Both scroll bars are
 * separate controls, so the code sets their positions itself after scrolling, resizing or adding
 * rows.
 */
#include "engines/archive/view.h"

#include <algorithm>
#include <cstring>

#include "contracts/chunk_access.h"
#include "engines/common/read_to_end.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"

namespace vistrel::archive {

namespace {

// Both bars run from 0 to this value whatever the size of the list, so offsets are scaled to it
// and thumb positions scaled back.
constexpr int kBarRange = 4096;
constexpr int kMinRowWidth = 768;
constexpr DWORD kListStyle = WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | LBS_OWNERDRAWFIXED | LBS_SORT | LBS_EXTENDEDSEL |
                             LBS_WANTKEYBOARDINPUT | LBS_NOTIFY;

int textWidth(HDC dc, const std::string& text) {
    SIZE size{};
    GetTextExtentPoint(dc, text.data(), static_cast<int>(text.size()), &size);
    return size.cx;
}

}  // namespace

// One set of options is shared by all views; each view keeps its own order_ and compares it with
// this in applyWantedOrder().
ArchiveOptions& wantedOptions() {
    static ArchiveOptions options;
    return options;
}

ArchiveView::ArchiveView(const EngineInstanceHeader& h)
    : display_(h.displayChild),
      horizontalBar_(h.horizontalScrollBar),
      verticalBar_(h.verticalScrollBar),
      filterBlock_(h.filterBlock),
      section_(h.currentSection),
      menu_(h.popupMenu),
      firstMenuId_(h.firstCommand) {}

ArchiveView::~ArchiveView() {
    closeProgress();
    if (list_) DestroyWindow(list_);
    deleteFonts();
}

// Once closing_ is set nothing more is sent, and the answer is 0, the same as when there is no
// parent.
LRESULT ArchiveView::notifyParent(UINT message, WPARAM wParam, LPARAM lParam) const {
    if (closing_) return 0;
    const HWND parent = GetParent(display_);
    return parent ? SendMessage(parent, message, wParam, lParam) : 0;
}

void ArchiveView::makeFonts() {
    deleteFonts();
    const HDC dc = GetDC(display_);
    // A negative height asks for the character height without internal leading: 8 points at 96
    // dots per inch give 8 * 96 / 72 = 10, so -10.
    const int height = -std::max(1, 8 * GetDeviceCaps(dc, LOGPIXELSY) / 72);
    normal_ = CreateFont(height, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                         "MS Sans Serif");
    bold_ = CreateFont(height, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, VARIABLE_PITCH | FF_SWISS,
                       "MS Sans Serif");
    // The columns and row height come from the normal font alone, though draw() writes names in
    // bold.
    const HFONT old = SelectObject(dc, normal_);
    TEXTMETRIC tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(display_, dc);
    textHeight_ = std::max(1, tm.tmHeight);
    maxWidth_ = std::max(1, tm.tmMaxCharWidth);
    averageWidth_ = std::max(1, tm.tmAveCharWidth);
}

void ArchiveView::deleteFonts() {
    if (normal_) DeleteObject(normal_);
    if (bold_) DeleteObject(bold_);
    // Cleared so that makeFonts() and the destructor can both call this without deleting a handle
    // twice.
    normal_ = bold_ = {};
}

void ArchiveView::start() {
    if (started_) return;
    started_ = true;
    // Fonts and clientWidth_ must be ready before CreateWindow: a fixed owner-drawn list asks for
    // its item size while it is being created, and measure() answers from them.
    makeFonts();
    RECT client{};
    GetClientRect(display_, &client);
    clientWidth_ = client.right;
    list_ = CreateWindow("LISTBOX", "", kListStyle, 0, 0, client.right, client.bottom, display_, HMENU{kListId},
                         HINSTANCE{}, 0);
    if (!list_) return;
    const SectionInfo info = readSection();
    if (info.type != SectionType::Archive) return;
    // Set before takeChunks(), because the LBS_SORT list compares rows as they are added and
    // compare() uses order_.
    order_ = static_cast<SortOrder>(wantedOptions().sortOrder);
    SetScrollRange(horizontalBar_, SB_CTL, 0, kBarRange, false);
    SetScrollRange(verticalBar_, SB_CTL, 0, kBarRange, false);
    EnableScrollBar(horizontalBar_, SB_CTL, ESB_ENABLE_BOTH);
    EnableScrollBar(verticalBar_, SB_CTL, ESB_DISABLE_BOTH);
    SendMessage(list_, LB_RESETCONTENT, 0, 0);
    takeChunks();
    SetScrollPos(horizontalBar_, SB_CTL, 0, true);
    SetScrollPos(verticalBar_, SB_CTL, 0, true);
    if (menu_) EnableMenuItem(menu_, firstMenuId_ + kSaveSelectionCommand, MF_BYCOMMAND | MF_GRAYED);
    hadSelection_ = false;
    notifyParent(kNoticeSelectionChanged, 0, 0);
}

SectionInfo ArchiveView::readSection() {
    SectionInfo info{};
    CHGETSECINFO(filterBlock_, section_, &info);
    // complete_ is only ever switched on here; it tells entry() that asking the parent for more is
    // pointless.
    if (info.flags & (kSectionComplete | kSectionNoData)) complete_ = true;
    return info;
}

// Adds the entries of every chunk closed since the last one taken; a chunk still open is taken when it closes.
void ArchiveView::takeChunks() {
    if (!list_) return;
    const SectionInfo info = readSection();
    if (info.type != SectionType::Archive) return;
    const WORD made = CHTOTALCHUNKS(section_, filterBlock_);
    // Redrawing is off while rows are added, so each loop exit below is a break, not a return, to
    // reach the line that turns it on again.
    SendMessage(list_, WM_SETREDRAW, 0, 0);
    while (chunksTaken_ < made) {
        ChunkEntry e{};
        {
            const GlobalLockGuard<ChunkEntry> table(info.chunkTable);
            if (!table || table.bytes() / sizeof(ChunkEntry) <= chunksTaken_) break;
            // Copied out so that the table is unlocked again before the chunk itself is fetched.
            e = table.get()[chunksTaken_];
        }
        // Chunks are taken strictly in order: an open one also holds back those after it, and
        // chunksTaken_ stays put so the next call starts with it again.
        if (!(e.flagsA & kChunkComplete)) break;
        const HGLOBAL handle = CHGETCHUNK(section_, chunksTaken_, filterBlock_);
        std::vector<Entry> got;
        {
            const GlobalLockGuard<BYTE> bytes(handle);
            if (!bytes) break;
            got = entriesOfChunk(bytes.get(), bytes.bytes(), e.archive.firstEntry, e.archive.lastEntry);
        }
        // lastEntry is inclusive: a chunk holding entries 40 to 59 grows both vectors to 60.
        // Growing may move entries_, so pointers from entry() do not outlast a call of
        // takeChunks().
        if (e.archive.lastEntry >= entries_.size() && !got.empty()) {
            entries_.resize(std::size_t{e.archive.lastEntry} + 1);
            known_.resize(entries_.size());
        }
        for (std::size_t k = 0; k < got.size(); ++k) {
            const std::size_t number = std::size_t{e.archive.firstEntry} + k;
            // An entry already known keeps its first contents and its one row.
            if (number >= entries_.size() || known_[number]) continue;
            entries_[number] = std::move(got[k]);
            // Must precede LB_ADDSTRING, during which compare() looks the number up and would
            // otherwise see an empty entry.
            known_[number] = true;
            // The list has no LBS_HASSTRINGS style, so the number passed here is stored as the
            // row's item data instead of a string pointer.
            SendMessage(list_, LB_ADDSTRING, 0, static_cast<LPARAM>(number));
        }
        ++chunksTaken_;
    }
    SendMessage(list_, WM_SETREDRAW, 1, 0);
    InvalidateRect(list_, nullptr, true);
    syncVerticalBar();
}

void ArchiveView::moreData() {
    takeChunks();
}

bool ArchiveView::readToEnd() {
    // The first routine asks the parent to read ahead; the second takes whatever has arrived and
    // reports how far that got.
    return vistrel::readToEnd([this] { notifyParent(kEngineReadAhead, 0, 0); },
                              [this] {
                                  takeChunks();
                                  return ReadProgress{complete_, chunksTaken_};
                              });
}

// An unknown entry is asked for once and then looked up again, as chunks may have been taken
// during the message. The result can still be null, so callers must check it.
const Entry* ArchiveView::entry(std::size_t number) {
    if (number < known_.size() && known_[number]) return &entries_[number];
    if (!complete_) notifyParent(kEngineReadAhead, 0, 0);
    return number < known_.size() && known_[number] ? &entries_[number] : nullptr;
}

std::size_t ArchiveView::itemCount() const {
    const LRESULT n = list_ ? SendMessage(list_, LB_GETCOUNT, 0, 0) : 0;
    // LB_GETCOUNT answers a negative value on error, which counts as no rows.
    return n > 0 ? static_cast<std::size_t>(n) : 0;
}

void ArchiveView::applyWantedOrder() {
    const auto wanted = static_cast<SortOrder>(wantedOptions().sortOrder);
    if (wanted == order_ || !list_) return;
    order_ = wanted;
    const HCURSOR old = SetCursor(LoadCursor(HINSTANCE{}, IDC_WAIT));
    SendMessage(list_, WM_SETREDRAW, 0, 0);
    // A sorted list places a row only when it is added, so a new order means emptying it and
    // adding each known entry again.
    SendMessage(list_, LB_RESETCONTENT, 0, 0);
    for (std::size_t n = 0; n < known_.size(); ++n)
        if (known_[n]) SendMessage(list_, LB_ADDSTRING, 0, static_cast<LPARAM>(n));
    SendMessage(list_, WM_SETREDRAW, 1, 0);
    InvalidateRect(list_, nullptr, true);
    syncVerticalBar();
    SetCursor(old);
    selectionChanged();  // the rebuild emptied the selection
}

void ArchiveView::resize(int width, int height) {
    clientWidth_ = width;
    if (list_) MoveWindow(list_, 0, 0, width, height, true);
    syncVerticalBar();
    updateHorizontalBar();
}

// Passes the focus on to the parent when it comes from the list, and into the list otherwise. Tab
// in the list sets the focus to display_, so without the first case it would bounce straight back.
void ArchiveView::focus(HWND from) {
    if (list_ && from == list_) {
        if (const HWND parent = GetParent(display_)) SetFocus(parent);
    } else if (list_) {
        SetFocus(list_);
    }
}

void ArchiveView::killFocus() {
    if (list_) SendMessage(list_, WM_KILLFOCUS, 0, 0);
}

void ArchiveView::measure(MEASUREITEMSTRUCT& m) const {
    // Two pixels above and two below the text; draw() and visibleRows() rely on the same 4.
    m.itemHeight = static_cast<UINT>(textHeight_ + 4);
    m.itemWidth = static_cast<UINT>(std::max(clientWidth_, 600));
}

void ArchiveView::draw(const DRAWITEMSTRUCT& d) {
    if (d.itemAction == ODA_FOCUS) {
        // The focus rectangle is drawn by XOR, so the same call shows it and removes it, and the
        // row needs no repainting.
        DrawFocusRect(d.hDC, &d.rcItem);
        return;
    }
    const bool selected = d.itemState & ODS_SELECTED;
    FillRect(d.hDC, &d.rcItem, HBRUSH(GetStockObject(selected ? BLACK_BRUSH : WHITE_BRUSH)));
    // An item ID of -1 stands for an empty list, where there is no entry to draw.
    const Entry* e = d.itemID == static_cast<UINT>(-1) ? nullptr : entry(static_cast<std::size_t>(d.itemData));
    if (!e) return;
    SetBkMode(d.hDC, TRANSPARENT);
    SetTextColor(d.hDC, selected ? RGB(255, 255, 255) : RGB(0, 0, 0));
    const int y = d.rcItem.top + 2;
    const int mc = maxWidth_, ac = averageWidth_, h = horizontalOffset_;
    auto put = [&](HFONT font, int x, const std::string& text) {
        const HFONT old = SelectObject(d.hDC, font);
        TextOut(d.hDC, x, y, text.data(), static_cast<int>(text.size()));
        const int end = x + textWidth(d.hDC, text);
        SelectObject(d.hDC, old);
        return end;
    };
    // Columns are counted in widths of the normal font and shifted left by the scroll offset. With
    // maxWidth_ 14, averageWidth_ 5 and no offset, the name starts at 14, the date at 196, the
    // time at 261, the size at 341 and the method at 416.
    put(bold_, mc - h, oemToAnsi(e->name));
    put(normal_, 14 * mc - h, dateText(e->dosDate));
    put(normal_, 14 * mc + 13 * ac - h, timeText(e->dosTime));
    put(normal_, 14 * mc + 29 * ac - h, oemToAnsi(e->sizeText));
    int end = put(normal_, 14 * mc + 44 * ac - h, oemToAnsi(e->method));
    int commentAt = 14 * mc + 65 * ac - h;
    if (!e->directory.empty()) {
        std::string shown = oemToAnsi(e->directory);
        std::replace(shown.begin(), shown.end(), '/', '\\');
        end = put(normal_, commentAt, shown);
        // The comment has no fixed column after a directory: it follows three average characters
        // behind it.
        commentAt = end + 3 * ac;
    }
    end = std::max(end, put(normal_, commentAt, oemToAnsi(e->comment)));
    // The offset is added back because end is a scrolled position: end 900 at offset 200 with a
    // margin of 14 makes a width of 1114. Rows are measured only when drawn, so the scroll range
    // grows as wider ones come into sight.
    const int width = std::max(kMinRowWidth, end + h + mc);
    if (width > widestRow_) {
        widestRow_ = width;
        updateHorizontalBar();
    }
    if (d.itemState & ODS_FOCUS) DrawFocusRect(d.hDC, &d.rcItem);
}

// Reads entries_ directly, since entry() could message the parent in the middle of the list's
// sorting. Unknown numbers compare as an empty entry.
int ArchiveView::compare(const COMPAREITEMSTRUCT& c) const {
    const auto a = static_cast<std::size_t>(c.itemData1), b = static_cast<std::size_t>(c.itemData2);
    static const Entry none;
    const Entry& ea = a < known_.size() && known_[a] ? entries_[a] : none;
    const Entry& eb = b < known_.size() && known_[b] ? entries_[b] : none;
    return compareEntries(order_, ea, a, eb, b);
}

int ArchiveView::visibleRows() const {
    RECT r{};
    if (list_) GetClientRect(list_, &r);
    // Counts whole rows, at least one: a client height of 200 with 17-pixel rows gives 11.
    return std::max(1, r.bottom / std::max(1, textHeight_ + 4));
}

void ArchiveView::syncVerticalBar() {
    if (!list_) return;
    const int items = static_cast<int>(itemCount());
    const int rows = visibleRows();
    const int top = static_cast<int>(SendMessage(list_, LB_GETTOPINDEX, 0, 0));
    const bool fits = items <= rows;
    EnableScrollBar(verticalBar_, SB_CTL, fits ? ESB_DISABLE_BOTH : ESB_ENABLE_BOTH);
    // With 200 items and 20 rows the span is 181, so top row 50 puts the thumb at 50 * 4096 / 181
    // = 1131. The 1LL keeps the product from overflowing an int in long lists. A list that fits
    // shows the thumb at the end of a disabled bar.
    const long long span = std::max(1, items - rows + 1);
    SetScrollPos(verticalBar_, SB_CTL, fits ? kBarRange : static_cast<int>(top * 1LL * kBarRange / span), true);
}

void ArchiveView::updateHorizontalBar() {
    SetScrollPos(horizontalBar_, SB_CTL,
                 static_cast<int>(horizontalOffset_ * 1LL * kBarRange / std::max(1, widestRow_)), true);
}

// Answers the list's key query: -2 means the key is dealt with and the list does nothing more, -1
// leaves it to the list's default action.
LRESULT ArchiveView::virtualKey(WORD key) {
    switch (key) {
        case VK_TAB:
            SetFocus(display_);
            return -2;
        case VK_RETURN:
            if (!busy_) viewCaretEntry();
            return -2;
        case VK_LEFT:
            horizontalScroll(SB_LINEUP, 0);
            return -2;
        case VK_RIGHT:
            horizontalScroll(SB_LINEDOWN, 0);
            return -2;
        default:
            // The list moves on this key after the answer: the bar follows at the list's notification, and a
            // key that changes no selection (Page Up at the top) leaves the top where it was.
            return -1;
    }
}

void ArchiveView::listCommand(WORD code) {
    if (code == LBN_SELCHANGE) {
        selectionChanged();
        syncVerticalBar();
    } else if (code == LBN_DBLCLK && !busy_) {
        viewCaretEntry();
    }
}

void ArchiveView::selectionChanged() {
    const bool any = list_ && SendMessage(list_, LB_GETSELCOUNT, 0, 0) > 0;
    if (menu_)
        EnableMenuItem(menu_, firstMenuId_ + kSaveSelectionCommand, MF_BYCOMMAND | (any ? MF_ENABLED : MF_GRAYED));
    // Sent for each change that leaves something selected, and once when the selection becomes
    // empty; going from empty to empty is silent.
    if (any || hadSelection_) notifyParent(kNoticeSelectionChanged, any ? 1 : 0, 0);
    hadSelection_ = any;
}

void ArchiveView::horizontalScroll(WPARAM code, int position) {
    int offset = horizontalOffset_;
    switch (code) {
        case SB_LINEUP:
            offset -= maxWidth_;
            break;
        case SB_LINEDOWN:
            offset += maxWidth_;
            break;
        case SB_PAGEUP:
            offset -= clientWidth_;
            break;
        case SB_PAGEDOWN:
            offset += clientWidth_;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The inverse of updateHorizontalBar(): position 2048 in a widest row of 1200 gives
            // offset 600.
            offset = static_cast<int>(widestRow_ * 1LL * position / kBarRange);
            break;
        case SB_TOP:
            offset = 0;
            break;
        case SB_BOTTOM:
            offset = widestRow_;
            break;
        default:
            return;
    }
    // The upper limit is 0 when the widest row fits the window, so no code can then scroll
    // sideways.
    offset = std::clamp(offset, 0, std::max(0, widestRow_ - clientWidth_));
    if (offset == horizontalOffset_) return;
    horizontalOffset_ = offset;
    InvalidateRect(list_, nullptr, true);
    updateHorizontalBar();
}

void ArchiveView::verticalScroll(WPARAM code, int position) {
    if (!list_) return;
    const int items = static_cast<int>(itemCount());
    const int rows = visibleRows();
    int top = static_cast<int>(SendMessage(list_, LB_GETTOPINDEX, 0, 0));
    switch (code) {
        case SB_LINEUP:
            --top;
            break;
        case SB_LINEDOWN:
            ++top;
            break;
        case SB_PAGEUP:
            top -= rows;
            break;
        case SB_PAGEDOWN:
            top += rows;
            break;
        case SB_TOP:
            top = 0;
            break;
        case SB_BOTTOM:
            top = items;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The inverse of the scaling in syncVerticalBar(): for 200 items and 20 rows, position
            // 2048 gives 181 * 2048 / 4096 = row 90.
            top = static_cast<int>((items - rows + 1) * 1LL * position / kBarRange);
            break;
        default:
            return;
    }
    // Catches the steps that overshoot, such as SB_BOTTOM, which asks for the row after the last.
    top = std::clamp(top, 0, std::max(0, items - rows));
    SendMessage(list_, LB_SETTOPINDEX, static_cast<WPARAM>(top), 0);
    syncVerticalBar();
}

// Turns selected row positions into entry numbers, which come out in the order shown, not in
// archive order. If the list reports an error, the result is empty.
std::vector<std::size_t> ArchiveView::selectedEntries() const {
    std::vector<std::size_t> numbers;
    if (!list_) return numbers;
    const LRESULT n = SendMessage(list_, LB_GETSELCOUNT, 0, 0);
    if (n <= 0) return numbers;
    std::vector<int> items(static_cast<std::size_t>(n));
    const LRESULT got = SendMessage(list_, LB_GETSELITEMS, items.size(), reinterpret_cast<LPARAM>(items.data()));
    for (LRESULT k = 0; k < got; ++k)
        numbers.push_back(
            static_cast<std::size_t>(SendMessage(list_, LB_GETITEMDATA, static_cast<WPARAM>(items[k]), 0)));
    return numbers;
}

std::vector<std::size_t> ArchiveView::listedEntries() const {
    std::vector<std::size_t> numbers;
    const std::size_t n = itemCount();
    for (std::size_t k = 0; k < n; ++k)
        numbers.push_back(static_cast<std::size_t>(SendMessage(list_, LB_GETITEMDATA, k, 0)));
    return numbers;
}

void ArchiveView::selectAll() {
    if (!list_) return;
    // LB_SETSEL reaches only rows already in the list, so the rest of the section is read first.
    readToEnd();
    const std::size_t n = itemCount();
    if (n == 0) return;
    SendMessage(list_, LB_SETSEL, 1, -1);
    // Selecting by message brings no LBN_SELCHANGE, so the menu and the parent are told from here.
    selectionChanged();
}

void ArchiveView::addMenuItems(HMENU menu, UINT firstId) {
    // Kept so that selectionChanged() can later enable the save command, which starts out grayed.
    menu_ = menu;
    firstMenuId_ = firstId;
    AppendMenu(menu, MF_STRING | MF_GRAYED, firstId + kSaveSelectionCommand, "Save Selection...");
    AppendMenu(menu, MF_STRING, firstId + kSaveAllCommand, "Save All...");
}

void ArchiveView::copy() {
    // Nothing to place: the user's clipboard is left as it was, and closed.
    if (busy_) return;
    const std::vector<std::size_t> numbers = selectedEntries();
    if (numbers.empty()) return;
    std::string text;
    for (const std::size_t n : numbers)
        if (const Entry* e = entry(n)) text += listingLine(*e);
    // The clipboard requires a movable block, and CF_TEXT a terminating zero, hence the extra
    // byte.
    const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    if (!block) return;
    {
        // The inner scope unlocks the block before it is handed over.
        const GlobalLockGuard<char> bytes(block);
        if (bytes) std::memcpy(bytes.get(), text.c_str(), text.size() + 1);
    }
    if (!OpenClipboard(display_)) {
        // The clipboard has not taken the block yet, so it is still ours to free.
        GlobalFree(block);
        return;
    }
    struct Closer {
        ~Closer() { CloseClipboard(); }
    } closer;
    EmptyClipboard();
    // From a successful call on the system owns the block, and it must not be freed here.
    SetClipboardData(CF_TEXT, block);
}

}  // namespace vistrel::archive
