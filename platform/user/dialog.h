// Dialogs, message boxes, the clipboard and module strings. A dialog is a constant table in its module's
// source; its units are quarters of the dialog font's average character width and eighths of its height.
#pragma once

#include <span>

#include "platform/user/user.h"

namespace vistrel {

struct DialogItem {
    const char* className;  // "BUTTON", "STATIC", "EDIT", "LISTBOX", "COMBOBOX", "SCROLLBAR" or a registered class
    const char* text;
    WORD id;
    DWORD style;  // WS_CHILD | WS_VISIBLE are implied
    short x, y, cx, cy;
};

struct DialogTemplate {
    const char* caption;
    DWORD style;
    short x, y, cx, cy;
    const char* face;  // "Helv" when null
    WORD pointSize;
    std::span<const DialogItem> items;
};

VISTREL_EXPORT int DialogBoxParam(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                                  LPARAM param);
VISTREL_EXPORT HWND CreateDialogParam(HINSTANCE instance, const DialogTemplate& dialog, HWND owner, DLGPROC proc,
                                      LPARAM param);
VISTREL_EXPORT BOOL EndDialog(HWND dialog, int result);
VISTREL_EXPORT BOOL IsDialogMessage(HWND dialog, MSG* msg);
VISTREL_EXPORT LRESULT DefDlgProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
VISTREL_EXPORT HWND GetDlgItem(HWND dialog, int id);
VISTREL_EXPORT LRESULT SendDlgItemMessage(HWND dialog, int id, UINT message, WPARAM wParam, LPARAM lParam);
VISTREL_EXPORT void SetDlgItemText(HWND dialog, int id, const char* text);
VISTREL_EXPORT int GetDlgItemText(HWND dialog, int id, char* text, int count);
VISTREL_EXPORT void SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
VISTREL_EXPORT UINT GetDlgItemInt(HWND dialog, int id, BOOL* ok, BOOL isSigned);
VISTREL_EXPORT void CheckDlgButton(HWND dialog, int id, UINT check);
VISTREL_EXPORT UINT IsDlgButtonChecked(HWND dialog, int id);
VISTREL_EXPORT void CheckRadioButton(HWND dialog, int first, int last, int check);
VISTREL_EXPORT HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
VISTREL_EXPORT HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
VISTREL_EXPORT void MapDialogRect(HWND dialog, RECT* r);

// Off-screen a message box answers its default button at once.
VISTREL_EXPORT int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

VISTREL_EXPORT BOOL OpenClipboard(HWND owner);
VISTREL_EXPORT BOOL CloseClipboard();
VISTREL_EXPORT BOOL EmptyClipboard();
// The clipboard owns the block from here on; a CF_METAFILEPICT block's metafile too. At the close other
// programs are offered a metafile picture as "image/x-wmf" (a placeable metafile) and a DIB or a bitmap as
// "image/bmp".
VISTREL_EXPORT HGLOBAL SetClipboardData(UINT format, HGLOBAL data);
// CF_BITMAP and CF_PALETTE take GDI objects, which the clipboard owns from here on.
VISTREL_EXPORT HBITMAP SetClipboardData(UINT format, HBITMAP bitmap);
VISTREL_EXPORT HPALETTE SetClipboardData(UINT format, HPALETTE palette);
VISTREL_EXPORT HGLOBAL GetClipboardData(UINT format);
// The object of CF_BITMAP or CF_PALETTE while the clipboard is open.
VISTREL_EXPORT HGDIOBJ GetClipboardObject(UINT format);
VISTREL_EXPORT BOOL IsClipboardFormatAvailable(UINT format);
VISTREL_EXPORT UINT RegisterClipboardFormat(const char* name);
VISTREL_EXPORT int GetClipboardFormatName(UINT format, char* name, int count);

}  // namespace vistrel
