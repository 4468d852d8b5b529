/*
 * Lets the user pick a path to save to, in a modal dialog built from a constant table of controls.
 * GetSaveFileName keeps a Chooser on its own stack and passes its address as the dialog's
 * parameter; WM_INITDIALOG stores it as a window property, where later messages find it. Entering
 * a directory or changing the file type updates the Chooser, and fill then reloads both lists from
 * it. OK goes through choose, which writes the path and its offsets into the caller's
 * OPENFILENAME.
 */
#include "platform/user/file_dialog.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "platform/user/dialog.h"

namespace vistrel {
namespace {

// LBS_SORT matters because readdir gives names in no useful order, and LBS_NOTIFY brings the LBN_
// codes that dialogProc acts on. The type list has no CBS_SORT, so an index in it is also an index
// into Chooser::patterns.
constexpr DialogItem kItems[] = {
    {"STATIC", "File &Name:", 1090, SS_LEFT, 6, 6, 76, 9},
    {"EDIT", "", kFileDialogName, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 6, 16, 90, 12},
    {"LISTBOX", "", kFileDialogFiles, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 6, 32, 90, 68},
    {"STATIC", "&Directories:", 1091, SS_LEFT, 110, 6, 92, 9},
    {"STATIC", "", kFileDialogDirectoryText, SS_LEFT, 110, 18, 92, 9},
    {"LISTBOX", "", kFileDialogDirectories, WS_BORDER | WS_VSCROLL | WS_TABSTOP | LBS_SORT | LBS_NOTIFY, 110, 32, 92,
     68},
    {"STATIC", "Save File as &Type:", 1089, SS_LEFT, 6, 104, 90, 9},
    {"COMBOBOX", "", kFileDialogTypes, CBS_DROPDOWNLIST | WS_BORDER | WS_TABSTOP, 6, 114, 90, 36},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 208, 6, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, WS_TABSTOP, 208, 24, 50, 14},
};

struct Chooser {
    OPENFILENAME* ofn;
    std::string directory;              // without a '/' at the end, except for the root
    std::vector<std::string> patterns;  // one per file type
    // The pattern in force; it stays empty when the caller gives no filter, and matches then lets
    // every name through.
    std::string pattern;
};

// An absolute name replaces the directory. The root is a special case so that "/" and "a" give
// "/a" rather than "//a".
std::string joined(const std::string& directory, const std::string& name) {
    if (!name.empty() && name[0] == '/') return name;
    return directory == "/" ? "/" + name : directory + "/" + name;
}

bool isDirectory(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link to a directory counts as one; a path that cannot be
    // examined counts as no directory.
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// "*.*" is every file, as on the systems the pattern comes from.
bool matches(const std::string& pattern, const char* name) {
    return pattern.empty() || pattern == "*.*" || ::fnmatch(pattern.c_str(), name, 0) == 0;
}

void fill(HWND dialog, Chooser& c) {
    SetDlgItemText(dialog, kFileDialogDirectoryText, c.directory.c_str());
    SendDlgItemMessage(dialog, kFileDialogFiles, LB_RESETCONTENT, 0, 0);
    SendDlgItemMessage(dialog, kFileDialogDirectories, LB_RESETCONTENT, 0, 0);
    if (c.directory != "/")
        SendDlgItemMessage(dialog, kFileDialogDirectories, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>("[..]"));
    DIR* d = ::opendir(c.directory.c_str());
    // A directory that cannot be read still shows "[..]", added above, so the user can go back up.
    if (!d) return;
    while (const dirent* e = ::readdir(d)) {
        // Leaves out hidden files and, by the same test, the "." and ".." that readdir returns.
        if (e->d_name[0] == '.') continue;
        const std::string path = joined(c.directory, e->d_name);
        if (isDirectory(path)) {
            // The brackets are the form that enter expects and strips again.
            const std::string shown = std::string("[") + e->d_name + "]";
            SendDlgItemMessage(dialog, kFileDialogDirectories, LB_ADDSTRING, 0,
                               reinterpret_cast<LPARAM>(shown.c_str()));
        } else if (matches(c.pattern, e->d_name)) {
            SendDlgItemMessage(dialog, kFileDialogFiles, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(e->d_name));
        }
    }
    ::closedir(d);
}

// Takes a list entry such as "[src]" and moves to that directory. Text without brackets, or with
// nothing between them, changes nothing.
void enter(HWND dialog, Chooser& c, const std::string& shown) {
    if (shown.size() < 3 || shown.front() != '[' || shown.back() != ']') return;
    const std::string name = shown.substr(1, shown.size() - 2);
    if (name == "..") {
        const auto slash = c.directory.find_last_of('/');
        // Going up from "/home/u" cuts at the slash at 5 and gives "/home"; from "/home" the slash
        // is at 0, so the root is written out instead of an empty string.
        c.directory = slash == 0 || slash == std::string::npos ? "/" : c.directory.substr(0, slash);
    } else if (name.find('/') == std::string::npos && isDirectory(joined(c.directory, name))) {
        c.directory = joined(c.directory, name);
    }
    // Runs even when the name was refused, so an entry whose directory has gone disappears from
    // the list.
    fill(dialog, c);
}

// The path chosen into the caller's buffer; false when the name is refused and the dialog stays.
bool choose(HWND dialog, Chooser& c) {
    char text[4096] = {};
    GetDlgItemText(dialog, kFileDialogName, text, sizeof text);
    // An empty name field gives the shown directory with a '/' after it, which the directory
    // branch below then accepts.
    std::string path = joined(c.directory, text);
    std::size_t offset = 0;
    if (isDirectory(path)) {
        if (path.back() != '/') path += '/';
        offset = path.size();
    } else {
        offset = path.find_last_of('/') + 1;
        // Checks just the part up to the last '/'; the file itself need not exist.
        if ((c.ofn->Flags & OFN_PATHMUSTEXIST) && !isDirectory(path.substr(0, offset))) {
            MessageBox(dialog, "Path does not exist.", c.ofn->lpstrTitle ? c.ofn->lpstrTitle : "Save As",
                       MB_OK | MB_ICONEXCLAMATION);
            return false;
        }
    }
    // The extra byte is for the closing NUL. The 0xFFFF limit is there because both offsets are
    // stored as WORDs.
    if (!c.ofn->lpstrFile || path.size() + 1 > c.ofn->nMaxFile || path.size() > 0xFFFF) return false;
    std::memcpy(c.ofn->lpstrFile, path.c_str(), path.size() + 1);
    c.ofn->nFileOffset = static_cast<WORD>(offset);
    const auto dot = path.find_last_of('.');
    // "/tmp/a.txt" has offset 5 and its dot at 6, so the extension starts at 7. A dot in a
    // directory name or at the start of the file name does not count; the extension offset then
    // points at the closing NUL.
    c.ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot > offset ? dot + 1 : path.size());
    return true;
}

BOOL dialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    Chooser* c = reinterpret_cast<Chooser*>(GetProp(dialog, "FileChooser"));
    if (message == WM_INITDIALOG) {
        c = reinterpret_cast<Chooser*>(lParam);
        SetProp(dialog, "FileChooser", lParam);
        for (std::size_t k = 0; k < c->patterns.size(); ++k) {
            const char* name = c->ofn->lpstrFilter;
            // Each type takes two texts, so the name of type k lies 2 * k texts in: for k = 1 the
            // first name and its pattern are passed over.
            for (std::size_t skip = 0; skip < 2 * k; ++skip) name += std::strlen(name) + 1;
            SendDlgItemMessage(dialog, kFileDialogTypes, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(name));
        }
        SendDlgItemMessage(dialog, kFileDialogTypes, CB_SETCURSEL, 0, 0);
        if (c->ofn->lpstrFile) SetDlgItemText(dialog, kFileDialogName, c->ofn->lpstrFile);
        if (c->ofn->lpstrTitle) SetWindowText(dialog, c->ofn->lpstrTitle);
        fill(dialog, *c);
        // Called after the controls are filled, so the hook can change them. It gets the
        // OPENFILENAME rather than the Chooser, and its answer is ignored here.
        if ((c->ofn->Flags & OFN_ENABLEHOOK) && c->ofn->lpfnHook)
            c->ofn->lpfnHook(dialog, message, wParam, reinterpret_cast<LPARAM>(c->ofn));
        return 1;
    }
    // Messages that come before WM_INITDIALOG find no property yet.
    if (!c) return 0;
    if ((c->ofn->Flags & OFN_ENABLEHOOK) && c->ofn->lpfnHook && c->ofn->lpfnHook(dialog, message, wParam, lParam))
        return 1;
    if (message != WM_COMMAND) return 0;
    // WM_COMMAND carries the control id in wParam and the notification code in the high word of
    // lParam.
    const WORD code = HIWORD(static_cast<DWORD>(lParam));
    switch (LOWORD(wParam)) {
        case IDOK:
            // When choose refuses the name, the dialog stays open for another try.
            if (choose(dialog, *c)) EndDialog(dialog, IDOK);
            return 1;
        case IDCANCEL:
            EndDialog(dialog, IDCANCEL);
            return 1;
        case kFileDialogDirectories:
            if (code == LBN_DBLCLK) {
                const LRESULT at = SendDlgItemMessage(dialog, kFileDialogDirectories, LB_GETCURSEL, 0, 0);
                char shown[1024] = {};
                // A negative index means no selection. The length must be strictly below the
                // buffer size to leave room for the NUL.
                if (at >= 0 && SendDlgItemMessage(dialog, kFileDialogDirectories, LB_GETTEXTLEN, at, 0) <
                                   static_cast<LRESULT>(sizeof shown)) {
                    SendDlgItemMessage(dialog, kFileDialogDirectories, LB_GETTEXT, at, reinterpret_cast<LPARAM>(shown));
                    enter(dialog, *c, shown);
                }
            }
            return 1;
        case kFileDialogFiles:
            if (code == LBN_SELCHANGE) {
                const LRESULT at = SendDlgItemMessage(dialog, kFileDialogFiles, LB_GETCURSEL, 0, 0);
                char name[1024] = {};
                if (at >= 0 && SendDlgItemMessage(dialog, kFileDialogFiles, LB_GETTEXTLEN, at, 0) <
                                   static_cast<LRESULT>(sizeof name)) {
                    SendDlgItemMessage(dialog, kFileDialogFiles, LB_GETTEXT, at, reinterpret_cast<LPARAM>(name));
                    SetDlgItemText(dialog, kFileDialogName, name);
                }
            }
            return 1;
        case kFileDialogTypes:
            if (code == CBN_SELCHANGE) {
                const LRESULT at = SendDlgItemMessage(dialog, kFileDialogTypes, CB_GETCURSEL, 0, 0);
                if (at >= 0 && static_cast<std::size_t>(at) < c->patterns.size()) c->pattern = c->patterns[at];
                fill(dialog, *c);
            }
            return 1;
        default:
            return 0;
    }
}

}  // namespace

BOOL GetSaveFileName(OPENFILENAME* ofn) {
    if (!ofn) return 0;
    Chooser c{ofn, {}, {}, {}};
    // Walks the name and pattern pairs: "Text\0*.txt\0\0" yields the one pattern "*.txt" and stops
    // at the empty name.
    for (const char* f = ofn->lpstrFilter; f && *f;) {
        const char* pattern = f + std::strlen(f) + 1;
        c.patterns.emplace_back(pattern);
        // An empty pattern is kept as a type that matches every file, but the walk ends there,
        // since its NUL may be the last byte of the filter.
        if (!*pattern) break;
        f = pattern + std::strlen(pattern) + 1;
    }
    if (!c.patterns.empty()) c.pattern = c.patterns.front();
    if (ofn->lpstrInitialDir && *ofn->lpstrInitialDir) {
        c.directory = ofn->lpstrInitialDir;
    } else {
        char here[4096];
        c.directory = ::getcwd(here, sizeof here) ? here : "/";
    }
    while (c.directory.size() > 1 && c.directory.back() == '/') c.directory.pop_back();
    const DialogTemplate dialog{ofn->lpstrTitle ? ofn->lpstrTitle : "Save As",
                                WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                0,
                                0,
                                264,
                                134,
                                nullptr,
                                8,
                                kItems};
    // The Chooser can live on this stack because DialogBoxParam returns after the dialog has
    // ended.
    return DialogBoxParam(HINSTANCE{}, dialog, ofn->hwndOwner, dialogProc, reinterpret_cast<LPARAM>(&c)) == IDOK;
}

}  // namespace vistrel
