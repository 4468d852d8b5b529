// The host's requests to a view window and the engine's requests to it: one table of what each message does.
#include <algorithm>
#include <cstring>

#include "core/filteraccess/filter_access.h"
#include "core/viewwindow/dialogs.h"
#include "core/viewwindow/view_window.h"
#include "platform/kernel/memory.h"
#include "services/background/background.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

// The buffer is zeroed before the copy and at most N - 1 bytes go in, so the text is terminated
// and no old bytes stay behind it; a longer string is cut.
template <std::size_t N>
void copyText(char (&to)[N], const std::string& from) {
    std::memset(to, 0, N);
    std::memcpy(to, from.data(), std::min(from.size(), N - 1));
}

// Null while no engine is picked. An engine found here need not be running, so callers that talk
// to it test engineActive as well.
const EngineEntry* engineOf(const ViewContext& v) {
    return v.engineIndex >= 0 ? &module().engines[v.engineIndex] : nullptr;
}

// Holds back copying only under the text-only option, and then only for a filtered engine whose
// section type is numbered above 2. With no engine picked nothing is refused here; toEngine then
// answers 0 by itself.
bool copyRefused(const ViewContext& v) {
    const EngineEntry* e = engineOf(v);
    return (v.optionFlags & TEVVW_OPT_COPY_TEXT_ONLY) && e && e->kind == static_cast<DWORD>(ViewKind::Filtered) &&
           e->sectionType > 2;
}

// Built afresh from the view's flags on each call, so it cannot drift from them. The bits are
// independent and may be set in any combination.
WORD stateWord(const ViewContext& v) {
    WORD s = 0;
    const std::pair<bool, WORD> bits[] = {
        {v.documentOpen, TEVVW_STATE_DOCUMENT},
        {v.readToEnd, TEVVW_STATE_READ_TO_END},
        {v.mdiChild, TEVVW_STATE_MDI},
        {v.popupHasItems, TEVVW_STATE_POPUP_ITEMS},
        {v.fileOpen, TEVVW_STATE_FILE_OPEN},
        {v.filterOpen, TEVVW_STATE_FILTER_OPEN},
        {v.chunkerRunning, TEVVW_STATE_CHUNKER},
        {v.engineActive, TEVVW_STATE_ENGINE},
        {v.sectionBarShown, TEVVW_STATE_SECTION_BAR},
        {v.hasSelection, TEVVW_STATE_SELECTION},
        {v.pathKept, TEVVW_STATE_PATH_KEPT},
        {v.usesTimer, TEVVW_STATE_TIMER},
    };
    for (const auto& [on, bit] : bits)
        if (on) s |= bit;
    return s;
}

// The host's number for what is shown: 1 without a running engine, 6 for hex, 3 to 9 by section
// type for filtered content. 2 covers the other engine kinds and a section type the switch does
// not list. A running filtered engine for Cells gives 4.
DWORD viewType(const ViewContext& v) {
    const EngineEntry* e = engineOf(v);
    if (!e || !v.engineActive) return 1;
    if (e->kind == static_cast<DWORD>(ViewKind::Hex)) return 6;
    if (e->kind != static_cast<DWORD>(ViewKind::Filtered)) return 2;
    switch (static_cast<SectionType>(e->sectionType)) {
        case SectionType::Text:
            return 3;
        case SectionType::Cells:
            return 4;
        case SectionType::Fields:
            return 5;
        case SectionType::Bitmap:
            return 7;
        case SectionType::Archive:
            return 8;
        case SectionType::Vector:
            return 9;
    }
    return 2;
}

// The answer is 0 whether or not the record was filled, so the host has to read the record. It is
// reset first; without a running engine only viewType is then set, to 1.
LRESULT fillEngineInfo(const ViewContext& v, TevEngineInfoRecord* r) {
    if (!r) return 0;
    *r = TevEngineInfoRecord{};
    r->viewType = viewType(v);
    if (const EngineEntry* e = engineOf(v); e && v.engineActive) {
        // Copies the whole width of the field, so displayName must be at least that long; the next
        // line ends the text even when the name fills it.
        std::memcpy(r->name, e->displayName, sizeof r->name);
        r->name[sizeof r->name - 1] = 0;
        r->flagsA = e->flagsA;
        r->popupMenu = v.popupHasItems ? v.popupMenu.value() : 0;
    }
    return 0;
}

// Answers 1 when the record is filled, 0 for a null record or when no path is kept.
LRESULT fillFileInfo(const ViewContext& v, TevFileInfoRecord* r) {
    if (!r || !v.pathKept) return 0;
    // The host states its record's length here before the call. The display name is written only
    // when that length covers the full record; otherwise the write would run past the end of a
    // shorter one.
    const uint16_t size = r->size;
    copyText(r->path, v.path);
    r->formatId = v.formatId;
    QXIDGETNAME(v.formatId, r->formatName);
    if (size >= sizeof(TevFileInfoRecord)) copyText(r->displayName, v.displayName);
    return 1;
}

LRESULT viewFileRecord(ViewContext& v, const TevViewFileRecord* r) {
    if (!r) return TEVVW_OPEN_CANNOT_OPEN;
    // A path that fills the field may lack a terminating zero, so the length is bounded by the
    // field.
    const std::string_view path(r->path, strnlen(r->path, sizeof r->path));
    const LRESULT result = r->useDisplayName ? openFile(v, r->formatId, path, r->displayName, sizeof r->displayName)
                                             : openFile(v, r->formatId, path);
    // Set after openFile, which starts by closing the previous file; set earlier, the new file's
    // choice would already stand while the old one closes.
    v.deleteAtClose = r->deleteAtClose == 1;
    return result;
}

// The engine answers through the display child's window procedure. With no engine running the
// answer is 0, which callers pass on as "nothing done".
LRESULT toEngine(ViewContext& v, UINT message, WPARAM wParam, LPARAM lParam) {
    return v.engineActive ? SendMessage(v.display, message, wParam, lParam) : 0;
}

// Hands the parent its own copy of the engine's record, since a posted message outlives the record
// that lParam points to. Once posted, the block is the receiver's to free; if posting fails it is
// freed here.
void relayGraphicNotify(ViewContext& v, LPARAM lParam) {
    const auto* record = reinterpret_cast<const GraphicNotifyRecord*>(lParam);
    const HWND parent = GetParent(v.window);
    if (!record || !parent) return;
    const HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof *record);
    if (!copy) return;
    {
        // The inner braces end the lock before the handle is posted, so the parent never receives
        // a block still locked from here.
        const GlobalLockGuard<GraphicNotifyRecord> c(copy);
        *c = *record;
        // The host hears which view reported it; a drop point means nothing to it.
        c->dropX = c->dropY = 0;
        c->window = v.window.value();
        c->controlId = static_cast<WORD>(GetDlgCtrlID(v.window));
        c->reserved[0] = c->reserved[1] = 0;
    }
    if (!PostMessage(parent, TEVVWM_GRAPHICNOTIFY, copy.value(), 0)) GlobalFree(copy);
}

// Command numbers are offsets from the host's menu base. With a base of 5000, display options are
// command 5100 and the engine's own commands start at 6000.
constexpr WORD kDisplayOptionsCommand = 100;
constexpr WORD kPrintOptionsCommand = 200;
constexpr WORD kClipboardOptionsCommand = 300;
constexpr WORD kEngineCommands = 1000;

// Adds an item unless the host's option flag hides it or its string cannot be loaded. The ids use
// the same offsets that doCommand takes apart.
void addOptionItems(const ViewContext& v, HMENU menu) {
    const std::pair<WORD, std::pair<WORD, UINT>> items[] = {
        {TEVVW_OPT_NO_DISPLAY_OPTIONS, {kDisplayOptionsCommand, 1006}},
        {TEVVW_OPT_NO_PRINT_OPTIONS, {kPrintOptionsCommand, 1008}},
        {TEVVW_OPT_NO_CLIPBOARD_OPTIONS, {kClipboardOptionsCommand, 1007}},
    };
    for (const auto& [flag, item] : items) {
        if (v.optionFlags & flag) continue;
        const std::string text = loadString(item.second);
        if (!text.empty()) AppendMenu(menu, MF_STRING, v.menuBase + item.first, text.c_str());
    }
}

// Passes the address of a field in the view; SendMessage returns only after the engine has handled
// it, so the pointer holds for the call.
void printerChanged(ViewContext& v) {
    if (IsWindow(v.display) && v.engineActive)
        SendMessage(v.display, kEnginePrinterChanged, v.printerIC.value(),
                    reinterpret_cast<LPARAM>(&v.printer.printable));
}

void doCommand(ViewContext& v, WPARAM command) {
    const HWND focus = GetFocus();
    const TaskWindowsDisabled disabled(v);
    const HWND owner = UTDIALOGOWNER(v.window);
    // Signed on purpose: a command below the base turns negative and matches no branch. With a
    // base of 5000, 5200 gives 200, the print options.
    const int d = static_cast<int>(command) - v.menuBase;
    if (d == kDisplayOptionsCommand) {
        if (runDisplayOptions(v, owner) && v.engineActive)
            SendMessage(v.display, kEngineDisplayFont, 0, reinterpret_cast<LPARAM>(&v.displayFont));
    } else if (d == kPrintOptionsCommand) {
        // Print options need a printer context; without one the user gets a message and no dialog
        // opens.
        if (!v.printerIC) {
            MessageBox(owner, loadString(1003).c_str(), loadString(1000).c_str(), MB_OK | MB_ICONSTOP);
        } else if (runPrintOptions(v, owner) && v.engineActive) {
            SendMessage(v.display, kEnginePrintFont, 0, reinterpret_cast<LPARAM>(&v.printFont));
            printerChanged(v);
        }
    } else if (d == kClipboardOptionsCommand) {
        // Needs only a picked engine, not a running one: the dialog is asked of the engine's class
        // procedure, not of the display window.
        const EngineEntry* e = engineOf(v);
        if (e && (e->flagsB & kEngineHasClipboardOptions)) {
            EngineOptionBlock block{EngineDialog::Clipboard, 0, owner, module().store};
            engineClassCall(v.engineProc, kEngineOptionsDialog, 0, reinterpret_cast<LPARAM>(&block));
        } else {
            MessageBox(owner, "No clipboard options available for this format", "Clipboard options",
                       MB_OK | MB_ICONINFORMATION);
        }
    } else if (d >= kEngineCommands && v.engineActive) {
        // The engine gets its command counted from zero: offset 1003 arrives as 3.
        SendMessage(v.display, kEngineMenuCommand, v.popupMenu.value(), d - kEngineCommands);
    }
    // The window that had the focus may have been destroyed while a dialog ran.
    if (IsWindow(focus)) SetFocus(focus);
}

// Answers -1 when runFind gives no search, leaving the host's record untouched; otherwise 1 or 0
// by the search's answer, with the record used copied back to the host. The defaults set here
// serve only a call without a record.
LRESULT findDialog(ViewContext& v, WPARAM owner, TevSearchRecord* host) {
    const TaskWindowsDisabled disabled(v);
    TevSearchRecord record{};
    record.matchCase = 2;
    record.origin = 4;
    record.direction = 1;
    if (host) record = *host;
    const HWND ownerWindow{static_cast<WORD>(owner)};
    if (!runFind(record, IsWindow(ownerWindow) ? ownerWindow : HWND{})) return -1;
    // Goes through the view's own window, so the search takes the same path as a host's
    // TEVVWM_FIND and answers 0 with no engine running.
    const LRESULT answer = SendMessage(v.window, TEVVWM_FIND, 0, reinterpret_cast<LPARAM>(&record));
    if (host) *host = record;
    return answer != 0 ? 1 : 0;
}

// The answer is 0 in both cases; the engine hears of a printer only when one was selected.
LRESULT choosePrinter(ViewContext& v) {
    const TaskWindowsDisabled disabled(v);
    if (!selectPrinter(v, UTDIALOGOWNER(v.window))) return 0;
    printerChanged(v);
    return 0;
}

// The host's font: the face, the size in points as the screen shows it, the colours and a background brush.
LRESULT setFont(ViewContext& v, const TevFontRecord* f) {
    if (!f) return 0;
    LOGFONT lf;
    lf.lfHeight = f->height;
    lf.lfWeight = f->weight;
    lf.lfItalic = f->italic;
    lf.lfCharSet = f->charSet;
    lf.lfPitchAndFamily = f->pitchAndFamily;
    // Reads the full width of lfFaceName from the host's record, then forces a terminator.
    std::memcpy(lf.lfFaceName, f->face, sizeof lf.lfFaceName);
    lf.lfFaceName[sizeof lf.lfFaceName - 1] = 0;
    copyFace(v.displayFont.face, lf.lfFaceName);
    // Stands when the font cannot be made or measured.
    int points = 8;
    if (const HFONT font = CreateFontIndirect(&lf); font && v.screenIC) {
        const HFONT old = SelectObject(v.screenIC, font);
        TEXTMETRIC tm{};
        const int dpi = GetDeviceCaps(v.screenIC, LOGPIXELSY);
        // Points come from the font the screen really gives, without its internal leading. A
        // height of 16 with leading 3 at 96 dpi gives 13 * 72 / 96, cut to 9 points, stored as 18
        // half points.
        if (GetTextMetrics(v.screenIC, &tm) && dpi > 0) points = (tm.tmHeight - tm.tmInternalLeading) * 72 / dpi;
        // The font must be out of the context before it can be deleted.
        SelectObject(v.screenIC, old);
        DeleteObject(font);
    }
    // At least one point, so that the stored size never becomes zero or negative.
    v.displayFont.halfPoints = static_cast<WORD>(std::max(points, 1) * 2);
    // A monochrome screen gets black on white whatever colours the host asks for.
    const bool mono = UTISMONOCHROME(v.screenIC) != 0;
    v.displayFont.textColour = mono ? 0 : f->textColour;
    v.displayFont.backgroundColour = mono ? 0x00FFFFFF : f->backgroundColour;
    // The view owns this brush, so the old one is deleted before its handle is overwritten.
    if (v.displayFont.backgroundBrush) DeleteObject(v.displayFont.backgroundBrush);
    v.displayFont.backgroundBrush = CreateSolidBrush(v.displayFont.backgroundColour);
    if (v.documentOpen && v.engineActive)
        SendMessage(v.display, kEngineDisplayFont, 0, reinterpret_cast<LPARAM>(&v.displayFont));
    return 0;
}

}  // namespace

void announcePrinterChange(ViewContext& v) {
    printerChanged(v);
}

// The message decides what wParam and lParam mean, and pointers are cast unchecked, so a sender
// must pass the record type that belongs to its message. Messages not listed go to DefWindowProc.
LRESULT hostRequest(ViewContext& v, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case TEVVWM_VIEWFILE: {
            const char* path = reinterpret_cast<const char*>(lParam);
            const LRESULT result = openFile(v, wParam, path ? path : "");
            // Clears what an earlier TEVVWM_VIEWFILERECORD may have set, so that its delete
            // request does not pass to this file.
            v.deleteAtClose = false;
            return result;
        }
        case TEVVWM_VIEWFILERECORD:
            return viewFileRecord(v, reinterpret_cast<const TevViewFileRecord*>(lParam));
        case TEVVWM_CLOSEFILE:
        case TEVVWM_CLOSEFILE2:
            closeView(v);
            // With the path dropped, TEVVWM_GETFILEINFO answers 0 until another file is opened.
            v.pathKept = false;
            v.path.clear();
            return 0;
        case 2027:
            v.kept2027 = wParam;
            return 0;
        case TEVVWM_COPY: {
            if (copyRefused(v)) return 0;
            // A throw from the engine would skip the matching off call; handleCaughtError makes up
            // for it by switching off until the depth is zero.
            UTBUSYCURSOR(kBusyOn);
            const LRESULT r = toEngine(v, message, wParam, lParam);
            UTBUSYCURSOR(kBusyOff);
            return r;
        }
        case TEVVWM_SETFONT:
            return setFont(v, reinterpret_cast<const TevFontRecord*>(lParam));
        case TEVVWM_SETLOGO:
            v.logo = lParam;
            return 0;
        case TEVVWM_GETLOGO:
            return v.logo;
        case TEVVWM_SETOPTIONFLAGS:
            v.optionFlags = static_cast<WORD>(wParam);
            return 0;
        case TEVVWM_GETOPTIONFLAGS:
            return v.optionFlags;
        case TEVVWM_GETFILEINFO:
            return fillFileInfo(v, reinterpret_cast<TevFileInfoRecord*>(lParam));
        case TEVVWM_CANCOPY: {
            const EngineEntry* e = engineOf(v);
            // Shares copyRefused with TEVVWM_COPY, so the two agree on the text-only option. This
            // one also wants a selection, which TEVVWM_COPY leaves to the engine.
            return !copyRefused(v) && e && v.engineActive && (e->flagsA & kEngineCanCopy) && v.hasSelection ? 1 : 0;
        }
        case TEVVWM_GETFILTERBLOCK:
            // Filter block in the low word, display window in the high one: block 0x1234 and
            // window 0x0056 give 0x00561234. The low word is 0 without an open document.
            return static_cast<LRESULT>((v.documentOpen ? v.filterBlock.value() : 0) |
                                        (static_cast<DWORD>(v.display.value()) << 16));
        case 2039:
        case 2040:
        case TEVVWM_FIND:
        case TEVVWM_FINDAGAIN:
        case TEVVWM_SELECTALL:
        case 2066:
        case 2067:
        case 2068:
            return toEngine(v, message, wParam, lParam);
        case TEVVWM_SAVEASRTF: {
            UTBUSYCURSOR(kBusyOn);
            const LRESULT r = toEngine(v, message, wParam, lParam);
            UTBUSYCURSOR(kBusyOff);
            return r;
        }
        case TEVVWM_GETENGINEINFO:
            return fillEngineInfo(v, reinterpret_cast<TevEngineInfoRecord*>(lParam));
        case TEVVWM_GETSTATE:
            return stateWord(v);
        case TEVVWM_GETSTATUS:
            // Status in the low word, message string id in the high one; message 5010 puts 0x1392
            // there.
            return static_cast<LRESULT>(v.status.status | (DWORD{v.status.message} << 16));
        case TEVVWM_SETMENUBASE:
            // Items already added keep ids made from the old base, so a host must set this before
            // TEVVWM_ADDOPTIONITEMS and leave it while that menu is in use.
            v.menuBase = static_cast<WORD>(wParam);
            return 0;
        case TEVVWM_SETDISPLAYNAME: {
            const char* name = reinterpret_cast<const char*>(lParam);
            v.displayName = name ? name : "";
            return 0;
        }
        case TEVVWM_PRINTFILE:
            return printWithOptions(v, nullptr, lParam == 0);
        case TEVVWM_PRINTOPTIONS:
            return printWithOptions(v, reinterpret_cast<const TevPrintOptionsRecord*>(lParam), false);
        case TEVVWM_PRINTTODC:
            return printToDC(v, wParam, reinterpret_cast<TevPrintToDCRecord*>(lParam));
        case 2058:
            return 0;
        case TEVVWM_VIEWINFO:
        case kEngineViewInfo:
            viewInfoDialog(UTDIALOGOWNER(v.window));
            return 0;
        case TEVVWM_ADDOPTIONITEMS:
            addOptionItems(v, HMENU{static_cast<WORD>(wParam)});
            return 0;
        case TEVVWM_DOCOMMAND:
            doCommand(v, wParam);
            return 0;
        case TEVVWM_SELECTPRINTER:
            return choosePrinter(v);
        case TEVVWM_FINDDIALOG:
            return findDialog(v, wParam, reinterpret_cast<TevSearchRecord*>(lParam));
        case kBackgroundTick:
        case kEngineReadAhead:
            readAheadStep(v);
            return 0;
        case kShowSection:
            changeSection(v, static_cast<WORD>(wParam));
            return 0;
        case kEngineError:
            // While an engine is running this sends kEngineAbort back to it and closes the view
            // before returning, so the engine must expect to be called again from inside its own
            // report.
            handleCaughtError(v, static_cast<int>(wParam));
            return 0;
        case kEngineNextBand:
            return nextBand(v, wParam, reinterpret_cast<PrintRecord*>(lParam));
        case kEngineDrawEmbedded:
            return drawEmbedded(v, reinterpret_cast<const EmbeddedObjectRecord*>(lParam));
        case kEngineActivateEmbedded:
            return activateEmbedded(v, reinterpret_cast<const EmbeddedObjectRecord*>(lParam));
        case kEngineItemDropped:
            return 0;
        case kEngineItemReported:
            relayGraphicNotify(v, lParam);
            return 0;
        case TEVVWM_SELECTIONCHANGED:
            // Kept here for TEVVWM_CANCOPY and the state word. The parent is told by a posted
            // message, so the engine does not wait for the host.
            v.hasSelection = wParam != 0;
            if (const HWND parent = GetParent(v.window)) PostMessage(parent, message, v.window.value(), 0);
            return 0;
        case 2133:
        case 2135:
        case 2136:
            // Sent, not posted, so an lParam that points to the sender's data stays good until the
            // parent has handled it. The parent's answer is dropped.
            if (const HWND parent = GetParent(v.window)) SendMessage(parent, message, v.window.value(), lParam);
            return 0;
        default:
            return DefWindowProc(v.window, message, wParam, lParam);
    }
}

}  // namespace vistrel::view
