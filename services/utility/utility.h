// KX70UT: services that the chunker and later the view window call by ordinal: temporary-file stores that hold
// what outgrows memory, and the catch stack with its throw.
#pragma once

#include "platform/kernel/types.h"
#include "services/options/options_store.h"

namespace vistrel {

// A temporary-file store: one private file, removed when the store is deleted or the process ends.
using UtStore = WORD;

inline constexpr DWORD kUtSeekFailed = 0xFFFFFFFF;

// 1: makes a store (the name is a short tag such as "SPOT" that prefixes the file's name); 0 on failure.
VISTREL_EXPORT UtStore UTSTORECREATE(const char* name);
// 2, 3: at most one store is active at a time; activating one suspends the one that was.
VISTREL_EXPORT void UTSTOREACTIVATE(UtStore store);
VISTREL_EXPORT void UTSTORESUSPEND(UtStore store);
// 4: closes the store; its file is gone.
VISTREL_EXPORT void UTSTOREDELETE(UtStore store);
// 5, 6: the end of the store's data; a seek answers the position or kUtSeekFailed.
VISTREL_EXPORT DWORD UTSTORESEEKEND(UtStore store);
VISTREL_EXPORT DWORD UTSTORESEEK(UtStore store, DWORD position);
// 7, 8: the bytes transferred at the current position, which moves past them; fewer than asked is a failure.
VISTREL_EXPORT WORD UTSTOREREAD(UtStore store, void* buffer, WORD count);
VISTREL_EXPORT WORD UTSTOREWRITE(UtStore store, const void* buffer, WORD count);

// 22, 23: the catch stack. A push answers 1 when the buffer became the current catch frame (there was none),
// and only then does the caller pop it. Throws land in that outermost frame.
VISTREL_EXPORT WORD UTPUSHCATCH(void* buffer);
VISTREL_EXPORT void UTPOPCATCH();
// 24: never returns: unwinds to the current catch frame with the code (a CatchThrow).
[[noreturn]] VISTREL_EXPORT void UTTHROW(int code);

// 14, 15: a named record of the options store, read or written whole; reading a record never written answers 0
// and leaves the caller's record as it was.
VISTREL_EXPORT BOOL UTREADRECORD(HSTORE store, const char* name, void* record, WORD size);
VISTREL_EXPORT BOOL UTWRITERECORD(HSTORE store, const char* name, const void* record, WORD size);

// 16: the busy cursor, nested: kBusyOn shows it, kBusyOff takes one level away.
inline constexpr WORD kBusyOff = 1;
inline constexpr WORD kBusyOn = 2;
VISTREL_EXPORT void UTBUSYCURSOR(WORD how);
VISTREL_EXPORT WORD UTBUSYDEPTH();

// 17, 18: the help file, and a topic shown in a message box of a few sentences.
enum HelpTopicId : WORD {
    kHelpContents = 1,
    kHelpDisplayOptions = 101,
    kHelpPrintOptions = 102,
    kHelpFind = 103,
    kHelpPrinterSetup = 104,
    kHelpViewInfo = 105,
    kHelpPrint = 107,
    kHelpArchiveSortOrder = 1100,
    kHelpClipboardOptions = 1110,
};
VISTREL_EXPORT void UTSETHELPFILE(const char* path, WORD reserved);
VISTREL_EXPORT BOOL UTHELP(WORD topic, HWND owner);
VISTREL_EXPORT const char* UTHELPTEXT(WORD topic);

// 11: whether an information context is monochrome.
VISTREL_EXPORT BOOL UTISMONOCHROME(HDC ic);
// 27: a font by face, its size in half points; variant bits choose bold and italic.
inline constexpr WORD kFontBold = 0x02;
inline constexpr WORD kFontItalic = 0x04;
VISTREL_EXPORT HFONT UTFONTBYFACE(const char* face, WORD halfPoints, WORD variant);
// 31: the window that owns a view's dialogs: its top-level window.
VISTREL_EXPORT HWND UTDIALOGOWNER(HWND window);

enum UtilityOrdinal : WORD {
    kUtStoreCreate = 1,
    kUtStoreActivate = 2,
    kUtStoreSuspend = 3,
    kUtStoreDelete = 4,
    kUtStoreSeekEnd = 5,
    kUtStoreSeek = 6,
    kUtStoreRead = 7,
    kUtStoreWrite = 8,
    kUtIsMonochrome = 11,
    kUtReadRecord = 14,
    kUtWriteRecord = 15,
    kUtBusyCursor = 16,
    kUtSetHelpFile = 17,
    kUtHelp = 18,
    kUtPushCatch = 22,
    kUtPopCatch = 23,
    kUtThrow = 24,
    kUtFontByFace = 27,
    kUtDialogOwner = 31,
};

}  // namespace vistrel
