// Saving and viewing entries: the folder chosen, each entry extracted by the archive filter into a file
// beside its target that replaces the target only when the entry came out whole, with a progress dialog
// whose Cancel stops the extraction.
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "contracts/archive_extract.h"
#include "contracts/chunk_access.h"
#include "engines/archive/view.h"
#include "engines/common/file_writer.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/file_dialog.h"

namespace vistrel::archive {

namespace {

constexpr int kBarId = 105;
constexpr int kNameId = 106;
// The dialog carries its view, and the bar its percentage, as window properties under these names,
// so neither procedure needs a global variable.
constexpr const char* kViewProp = "ArchiveView";
constexpr const char* kPercentProp = "ArchivePercent";

constexpr DialogItem kProgressItems[] = {
    {"STATIC", "", kNameId, SS_CENTER, 8, 6, 144, 10},
    {"ArchivePercentBar", "", kBarId, WS_BORDER, 8, 20, 144, 12},
    {"BUTTON", "Cancel", IDCANCEL, BS_DEFPUSHBUTTON | WS_TABSTOP, 55, 38, 50, 14},
};
constexpr DialogTemplate kProgressDialog{
    "Extracting", WS_POPUP | WS_VISIBLE | WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 58, "Helv", 8, kProgressItems};

// The bar: "n%" centred, the done part red with the text in white, the rest white with the text in red.
LRESULT barProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_PAINT) return DefWindowProc(hwnd, message, wParam, lParam);
    PAINTSTRUCT ps;
    const HDC dc = BeginPaint(hwnd, &ps);
    RECT client{};
    GetClientRect(hwnd, &client);
    // Before the first report the property is missing and reads as 0, so the bar starts at "0%".
    // The clamp also keeps the text within its eight bytes.
    const int percent = static_cast<int>(std::clamp<LONG_PTR>(GetProp(hwnd, kPercentProp), 0, 100));
    char text[8];
    std::snprintf(text, sizeof text, "%d%%", percent);
    SIZE size{};
    GetTextExtentPoint(dc, text, static_cast<int>(std::strlen(text)), &size);
    const int x = (client.right - size.cx) / 2, y = (client.bottom - size.cy) / 2;
    // Both rectangles get the same string at the same position, clipped to their own part, so a
    // character lying across the boundary changes colour in the middle. At 37% of a bar 200 wide
    // the boundary is at 74.
    const RECT done{0, 0, client.right * percent / 100, client.bottom};
    const RECT rest{done.right, 0, client.right, client.bottom};
    SetBkColor(dc, RGB(255, 0, 0));
    SetTextColor(dc, RGB(255, 255, 255));
    ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &done, text, static_cast<UINT>(std::strlen(text)), nullptr);
    if (percent < 100) {
        SetBkColor(dc, RGB(255, 255, 255));
        SetTextColor(dc, RGB(255, 0, 0));
        ExtTextOut(dc, x, y, ETO_OPAQUE | ETO_CLIPPED, &rest, text, static_cast<UINT>(std::strlen(text)), nullptr);
    }
    EndPaint(hwnd, &ps);
    return 0;
}

void registerBar() {
    // The initializer of the static runs on the first call only, so opening the progress dialog
    // again does not register the class twice.
    static const bool registered = [] {
        WNDCLASS bar{};
        bar.lpfnWndProc = barProc;
        bar.lpszClassName = "ArchivePercentBar";
        return RegisterClass(&bar) != 0;
    }();
    (void)registered;
}

void centre(HWND dialog) {
    RECT r{};
    GetWindowRect(dialog, &r);
    const int w = r.right - r.left, h = r.bottom - r.top;
    // Rounds the left edge to the nearest multiple of 8. On a screen 640 wide a dialog of 333
    // would start at 153 and is put at 152.
    const int x = ((GetSystemMetrics(SM_CXSCREEN) - w) / 2 + 4) / 8 * 8;
    MoveWindow(dialog, x, (GetSystemMetrics(SM_CYSCREEN) - h) / 2, w, h, true);
}

int message(HWND owner, const std::string& text, const char* caption, UINT type) {
    return MessageBox(owner, text.c_str(), caption, type);
}

bool exists(const std::string& path) {
    // lstat does not follow links, so a symbolic link whose target is gone still counts as
    // existing and brings up the overwrite question.
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The request block of one extraction, freed on every way out.
class Request {
public:
    // The block keeps a pointer into name, not a copy, so the string must stay alive and unchanged
    // for as long as the request is used. GHND zeroes the memory, which leaves the fields not set
    // here at 0. If the allocation fails, handle() is null and the caller has to test it.
    Request(HFILE output, const std::string& name, std::size_t entry)
        : block_(GlobalAlloc(GHND, sizeof(ZipExtractRequest))) {
        const GlobalLockGuard<ZipExtractRequest> r(block_);
        if (!r) return;
        r.get()->output = output;
        r.get()->name = name.c_str();
        r.get()->entry = static_cast<WORD>(entry);
    }
    ~Request() {
        if (block_) GlobalFree(block_);
    }
    // A copy would hold the same handle and free the block a second time.
    Request(const Request&) = delete;
    Request& operator=(const Request&) = delete;
    HGLOBAL handle() const { return block_; }

private:
    HGLOBAL block_;
};

}  // namespace

BOOL QXARCHPRCENTDLGFUNC(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            // lParam is the view that openProgress passed on creation. The property is the
            // dialog's one link to it, and is taken off again on WM_DESTROY.
            SetProp(dialog, kViewProp, lParam);
            centre(dialog);
            return 1;
        case kProgressPercent:
            if (const HWND bar = GetDlgItem(dialog, kBarId)) {
                SetProp(bar, kPercentProp, static_cast<LONG_PTR>(wParam));
                // No erasing is asked for, because barProc covers the whole client area itself and
                // a separate erase would flicker.
                InvalidateRect(bar, nullptr, false);
            }
            return 1;
        case WM_COMMAND:
            if (LOWORD(wParam) == IDCANCEL) {
                // The click gets here through the message loop in ArchiveView::progress, while the
                // extraction is still running further up the stack. The view therefore has to
                // outlive this call.
                if (auto* view = reinterpret_cast<ArchiveView*>(GetProp(dialog, kViewProp))) view->cancel();
            }
            return 1;
        case WM_DESTROY:
            RemoveProp(dialog, kViewProp);
            return 0;
        default:
            return 0;
    }
}

// Only a directory can be chosen: the file list and the name are disabled.
UINT QXAHOOKCOMMONDLG(HWND dialog, UINT message, WPARAM, LPARAM) {
    if (message == WM_INITDIALOG) {
        EnableWindow(GetDlgItem(dialog, kFileDialogFiles), false);
        EnableWindow(GetDlgItem(dialog, kFileDialogName), false);
    }
    return 0;
}

// The filter is given this function together with the view's address and hands that address back
// as the first argument. A result of 1 reports that the user has cancelled.
WORD QXARCHPERCENTFUNC(DWORD_PTR view, DWORD percent) {
    return reinterpret_cast<ArchiveView*>(view)->progress(percent) ? 1 : 0;
}

template <class Work>
LRESULT ArchiveView::operate(Work work) {
    // While busy_ is set, menuCommand and viewCaretEntry refuse new work, and a release of the
    // engine marks the view for closing instead of deleting it.
    busy_ = true;
    cancelled_ = false;
    // The operation owns the view until it ends: a close that came meanwhile is carried out here.
    struct End {
        ArchiveView* view;
        // Runs after the result of work() has been computed, on each way out. The progress window
        // goes first, since it holds a pointer to the view, and the deletion comes last. A caller
        // of operate may therefore not touch a member afterwards.
        ~End() {
            view->closeProgress();
            view->busy_ = false;
            view->cancelled_ = false;
            view->extracting_.clear();
            if (view->closing_) delete view;
        }
    } end{this};
    return work();
}

bool ArchiveView::chooseFolder(std::string& folder) {
    char file[4096] = "";
    char here[4096] = "";
    if (!::getcwd(here, sizeof here)) here[0] = 0;
    OPENFILENAME ofn{};
    ofn.hwndOwner = display_;
    ofn.lpstrFilter = "Original Format\0*.*\0";
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrInitialDir = here;
    ofn.lpstrTitle = "Choose Directory";
    ofn.Flags = OFN_HIDEREADONLY | OFN_ENABLEHOOK | OFN_NOVALIDATE | OFN_PATHMUSTEXIST | OFN_NOTESTFILECREATE;
    ofn.lpfnHook = QXAHOOKCOMMONDLG;
    if (!GetSaveFileName(&ofn)) return false;
    // nFileOffset is where the file name begins, so the text before it is the directory:
    // "/home/docs/x" has offset 11 and gives "/home/docs/". An offset of 0 means that no directory
    // was given, and the current one is used.
    folder = ofn.nFileOffset ? std::string(file, ofn.nFileOffset) : std::string(here);
    if (folder.empty() || folder.back() != '/') folder += '/';
    return true;
}

void ArchiveView::openProgress() {
    // The dialog template names the bar's window class, so the class must be registered before the
    // dialog is created.
    registerBar();
    if (!progress_)
        progress_ = CreateDialogParam(HINSTANCE{}, kProgressDialog, display_, QXARCHPRCENTDLGFUNC,
                                      reinterpret_cast<LPARAM>(this));
}

void ArchiveView::closeProgress() {
    if (progress_) DestroyWindow(progress_);
    progress_ = {};
}

// Keys and clicks meant for other windows are dropped, so that nothing else starts while an entry is
// extracted; everything else (posted messages, timers, the host's own) stays queued for after it.
bool ArchiveView::progress(DWORD percent) {
    constexpr UINT kInput[][2] = {{WM_KEYDOWN, 0x0108}, {WM_MOUSEMOVE, 0x020A}};
    for (const auto& range : kInput) {
        MSG m;
        // The bound lets the extraction go on even if input keeps arriving as fast as it is
        // removed.
        for (int k = 0; k < 1024 && PeekMessage(&m, HWND{}, range[0], range[1], PM_REMOVE); ++k) {
            // Input for the progress window or its children is the exception: IsDialogMessage gets
            // it first for the dialog keys, and what it does not use is dispatched. This is how
            // Cancel can be pressed during an extraction.
            if (progress_ && (m.hwnd == progress_ || IsChild(progress_, m.hwnd)) && !IsDialogMessage(progress_, &m))
                DispatchMessage(&m);
        }
    }
    if (progress_) {
        SendMessage(progress_, kProgressPercent, std::min<DWORD>(percent, 100), 0);
        // The loop above does not fetch WM_PAINT, so the window is told to paint now instead of
        // waiting for the queue.
        UpdateWindow(progress_);
    }
    return cancelled_;
}

ArchiveView::Outcome ArchiveView::extract(std::size_t number, const std::string& folder, bool forViewing) {
    const Entry* found = entry(number);
    if (!found) return Outcome::Failed;
    const Entry e = *found;  // the list may be rebuilt under the modal boxes below
    // Flag 0 alone decides whether the entry is refused; the other flags choose the wording, with
    // encryption first. "TTFF" gives "Unknown Method", while "FTFF" is still extracted.
    if (e.flag(0)) {
        const bool encrypted = e.flag(3), unknown = e.flag(1), unsupported = e.flag(2);
        const char* caption = encrypted     ? "Password Encrypted File"
                              : unknown     ? "Unknown Method"
                              : unsupported ? "Unsupported Method"
                                            : "Save Error";
        const char* text = encrypted     ? "This File is encrypted."
                           : unknown     ? "An unrecognized method was used to archive this file."
                           : unsupported ? "The compression method used to archive this file is not supported at "
                                           "this time."
                                         : "This file cannot be saved.";
        message(display_, text, caption, MB_OK | MB_ICONSTOP);
        return Outcome::Stop;
    }
    // The ANSI form serves the dialog, the request and the view record. Paths are built from
    // e.name, in its stored bytes.
    extracting_ = oemToAnsi(e.name);
    if (progress_) SetDlgItemText(progress_, kNameId, extracting_.c_str());

    std::string path;
    if (forViewing) {
        path = createViewFile("TEVT", viewExtension(e.name));
    } else {
        std::string failed;
        const auto target = savePath(folder, e, MakeDirectory, failed);
        if (!target) {
            message(display_, "Unable to create directory " + failed, "Save Error",
                    MB_OK | MB_ICONSTOP | MB_SYSTEMMODAL);
            return Outcome::Stop;
        }
        path = *target;
        if (exists(path)) {
            const int answer = message(display_, e.name + " already exists.  Do you want to overwrite this file?",
                                       "File Exists", MB_YESNOCANCEL | MB_ICONQUESTION);
            // The box handles messages while it is open, so a cancel may have come in meanwhile
            // and outranks the answer. No skips this entry and lets the rest of the batch go on,
            // while Cancel ends the batch.
            if (cancelled_ || answer == IDCANCEL) return Outcome::Stop;
            if (answer == IDNO) return Outcome::Skipped;
        }
    }
    // A view file left behind by a failure is removed; a saved one replaces its target only when whole.
    struct ViewFile {
        std::string path;
        bool keep = false;
        ~ViewFile() {
            if (!path.empty() && !keep) ::unlink(path.c_str());
        }
    } viewFile{forViewing ? path : std::string()};
    // A file for viewing is a temporary copy and is open to its owner alone; a saved file asks for
    // the ordinary permissions.
    FileBeside target(path, forViewing ? 0600 : 0666);
    if (path.empty() || !target) {
        message(display_, "File Not Created", "Severe Error", MB_OK | MB_ICONEXCLAMATION);
        return Outcome::Stop;
    }
    // The request points into extracting_, so that member may not change until the filter has
    // returned.
    const Request request(target.file(), extracting_, number);
    if (!request.handle()) return Outcome::Failed;
    if (progress_) SendMessage(progress_, kProgressPercent, 0, 0);
    WORD result = static_cast<WORD>(ArchiveExtractResult::Ok);
    // The filter works within this call and reports back through progress. The request, result and
    // the open target all live in this frame and must last until it returns.
    CHDOFILTERSPECIAL(static_cast<DWORD_PTR>(request.handle().value()), reinterpret_cast<DWORD_PTR>(&QXARCHPERCENTFUNC),
                      reinterpret_cast<DWORD_PTR>(this), reinterpret_cast<DWORD_PTR>(&result), 0, filterBlock_);
    // The stored date and time are set before the commit, so the target does not appear under its
    // name with the time of the extraction.
    SetFileDosDateTime(target.file(), e.dosDate, e.dosTime);
    // Tested before the result, so that a cancelled extraction ends without an error box. The
    // target has not been committed and whatever it would have replaced remains.
    if (cancelled_) return Outcome::Stop;
    if (result == static_cast<WORD>(ArchiveExtractResult::Ok) && target.commit()) {
        if (forViewing) {
            // From here on the file has to outlast this function, because its path is handed to
            // the parent.
            viewFile.keep = true;
            GraphicFileRecord record{};
            std::snprintf(record.path, sizeof record.path, "%s", path.c_str());
            std::snprintf(record.description, sizeof record.description, "%s", extracting_.c_str());
            record.reserved[0] = e.dosTime;
            record.reserved[1] = e.dosDate;
            // The field has 32 bits, so larger sizes are capped instead of wrapping: 5000000000
            // becomes 4294967295.
            record.length = static_cast<uint32_t>(std::min<unsigned long long>(sizeValue(e.sizeText), 0xFFFFFFFFu));
            record.temporary = 1;
            // The record is a local variable, so the receiver must take what it needs from it
            // before the call returns.
            notifyParent(kNoticeGraphicFile, 0, reinterpret_cast<LPARAM>(&record));
        }
        return Outcome::Saved;
    }
    // Every other failure, a commit that did not succeed included, is reported as a full disk.
    if (result == static_cast<WORD>(ArchiveExtractResult::DataError)) {
        message(display_, "There was an error in the compressed data.", "Data Error", MB_OK | MB_ICONSTOP);
    } else {
        message(
            display_,
            forViewing ? "The disk is full.  Cannot decompress the file." : "The disk is full.  Cannot save the file.",
            "Disk Full", MB_OK | MB_ICONSTOP);
    }
    return Outcome::Failed;
}

LRESULT ArchiveView::saveEntries(const std::vector<std::size_t>& numbers) {
    std::string folder;
    if (!chooseFolder(folder) || cancelled_) return 1;
    openProgress();
    bool all = true;
    for (const std::size_t n : numbers) {
        const Outcome o = extract(n, folder, false);
        // One failure or stop ends the batch; entries saved before it stay on disk.
        if (o == Outcome::Stop || o == Outcome::Failed || cancelled_) return 1;
        // A skipped entry does not stop the loop, but it makes the final answer 1. The answer is 0
        // only if nothing was skipped.
        all = all && o == Outcome::Saved;
    }
    return all ? 0 : 1;
}

LRESULT ArchiveView::menuCommand(WORD command) {
    if (busy_ || !list_) return 1;
    if (command == kSaveSelectionCommand) {
        // The entry numbers are taken before any dialog: while one runs, entries that arrive move the items.
        const std::vector<std::size_t> numbers = selectedEntries();
        if (numbers.empty()) return 1;
        return operate([&] { return saveEntries(numbers); });
    }
    if (command == kSaveAllCommand) {
        // The list may so far hold just part of the archive, so the rest is read before the
        // numbers are collected.
        readToEnd();
        const std::vector<std::size_t> numbers = listedEntries();
        return operate([&] { return saveEntries(numbers); });
    }
    return 1;
}

void ArchiveView::viewCaretEntry() {
    if (busy_ || !list_) return;
    const LRESULT caret = SendMessage(list_, LB_GETCARETINDEX, 0, 0);
    if (caret < 0) return;
    // The item's data is the entry's number in the archive; its position in the list depends on
    // the sort order and cannot be used for that.
    const auto number = static_cast<std::size_t>(SendMessage(list_, LB_GETITEMDATA, static_cast<WPARAM>(caret), 0));
    // The view may have been deleted when operate returns, so nothing follows it. The folder
    // passed is empty because a view file gets its path from createViewFile.
    operate([&] {
        openProgress();
        return extract(number, std::string(), true) == Outcome::Saved ? LRESULT{0} : LRESULT{1};
    });
}

}  // namespace vistrel::archive
