// The common dialog that chooses a file to save: a directory list, a file list, a name field and the file
// types. Paths are whole Linux paths; the dialog never changes the process's current directory.
#pragma once

#include "platform/user/user.h"

namespace vistrel {

// Control ids of the dialog, so that a hook (or a test) can reach its parts.
enum FileDialogControl : int {
    kFileDialogDirectoryText = 1088,  // the directory being shown
    kFileDialogFiles = 1120,
    kFileDialogDirectories = 1121,  // "[..]" and "[name]" of each sub-directory; a double click enters one
    kFileDialogTypes = 1136,
    kFileDialogName = 1152,  // a name or a path, absolute or from the directory shown
};

inline constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
inline constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
inline constexpr DWORD OFN_NOVALIDATE = 0x00000100;
inline constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
inline constexpr DWORD OFN_NOTESTFILECREATE = 0x00010000;

// A hook sees each message before the dialog; a non-zero answer means it handled it.
using FileDialogHook = UINT (*)(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

struct OPENFILENAME {
    HWND hwndOwner;
    const char* lpstrFilter;  // pairs of NUL-ended texts (name, pattern), ended by an empty text
    char* lpstrFile;          // in: the name proposed; out: the path chosen
    DWORD nMaxFile;
    const char* lpstrInitialDir;  // the current directory when null
    const char* lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;  // of the name within the path chosen
    WORD nFileExtension;
    LPARAM lCustData;
    FileDialogHook lpfnHook;
};

// True when the user chose a path with OK; the hook's WM_INITDIALOG gets the OPENFILENAME as its lParam.
// When the name given names an existing directory, the path chosen is that directory with a '/' at its end,
// and nFileOffset points at its end.
VISTREL_EXPORT BOOL GetSaveFileName(OPENFILENAME* ofn);

}  // namespace vistrel
