// QE70WP, the document engine: the display engine of text sections. The view window calls its window procedure
// (ordinal 100) with the instance block of a view, whose header the view window fills and whose rest holds the
// engine's view; class calls without an instance describe the engine. This file answers each message and hands
// the work to the view, the writers and the printing.
#include <cstdio>
#include <cstring>
#include <functional>
#include <new>
#include <utility>

#include "contracts/chunk_access.h"
#include "contracts/engine.h"
#include "contracts/view_requests.h"
#include "engines/common/class_query.h"
#include "engines/common/file_writer.h"
#include "engines/document/engine_api.h"
#include "engines/document/options.h"
#include "engines/document/print.h"
#include "engines/document/rtf_writer.h"
#include "engines/document/tag_writer.h"
#include "engines/document/view.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/user/dialog.h"
#include "services/background/background.h"

namespace vistrel::doc {

namespace {

// What the mouse buttons are doing, from a press to its release.
enum MouseState : BYTE {
    // Down and Double shut each other out for a button: Windows sends the second press of a double
    // click as a double-click message in place of a button-down, and mouse() clears the one when
    // it sets the other.
    kLeftDown = 0x01,
    kRightDown = 0x02,
    kLeftDouble = 0x04,
    kRightDouble = 0x08,
    // Tracking marks the button that owns the mouse until its release. mouse() sets it for one
    // button only while the other's is clear, so the two are not set together.
    kLeftTracking = 0x10,
    kRightTracking = 0x20,
};

// The window procedure gets this as a bare pointer and casts it, so the header must stay first for
// the view window that fills it, and the size is told through kClassAnswers. start tests view
// before it sets it, so a fresh block has to arrive with a null view.
struct DocInstance {
    EngineInstanceHeader header;
    View* view;
    WORD handedOver;  // chunks whose text the host has had
    bool endHandedOver;
    BYTE mouse;  // MouseState
};

// The option block, one for all views; its layout is stored by the view window.
EngineOptions options;

// What the clipboard options give the writers.
RtfOptions rtfOptions() {
    RtfOptions o;
    o.include = options.includeBits;
    o.defaultFace = std::string(options.face, strnlen(options.face, sizeof options.face));
    o.defaultPitchAndFamily = options.font.logFont.pitchAndFamily;
    // The writers count in half points: 12 points become 24.
    o.defaultHalfPoints = static_cast<WORD>(options.points * 2);
    return o;
}

// The order is fixed by checkModeItem, which takes item 1, 2 or 3 as the mode with that number.
const char* const kModeNames[] = {"Draft", "Normal", "Preview"};

constexpr EngineClassAnswers kClassAnswers{
    .instanceSize = sizeof(DocInstance),
    .sectionType = SectionType::Text,
    .flagsA = kEngineCanCopy | kEngineOwnBit1 | kEngineOwnBit2 | kEngineOwnBit3,
    .flagsB = kEngineHasClipboardOptions | kEngineAddsMenuItems,
    .displayName = "Document",
};

// Calls with no instance block: they describe the engine, run its options dialog, add its menu
// items and load or save the option block. No view is at hand here; what changes is the shared
// options, which views read when they start, copy or save.
LRESULT classCall(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEngineQuery:
            return answerClassQuery(kClassAnswers, wParam, lParam);
        case kEngineOptionsDialog: {
            const auto* block = reinterpret_cast<const EngineOptionBlock*>(lParam);
            if (!block || block->dialog != EngineDialog::Clipboard) return 0;
            return runClipboardOptions(block->owner, options) ? 1 : 0;
        }
        case kEngineAddMenuItems:
            // lParam is the command number before the first item: with 100 the items get 101, 102
            // and 103. checkModeItem counts the same way from firstCommand.
            for (WORD k = 0; k < 3; ++k) {
                AppendMenu(HMENU{static_cast<WORD>(wParam)}, MF_STRING, static_cast<UINT>(lParam + k + 1),
                           kModeNames[k]);
            }
            return 1;
        case kEngineLoadOptions:
        case kEngineSaveOptions: {
            const auto routine = reinterpret_cast<EngineOptionsRoutine>(lParam);
            if (routine) {
                // The routine works on a copy. Only a load that succeeds and brings a block of
                // exactly this size replaces the options, so a failed call or a block stored with
                // another size leaves them as they were.
                EngineOptions copy = options;
                if (routine(static_cast<WORD>(wParam), sizeof copy, &copy) && message == kEngineLoadOptions &&
                    copy.size == sizeof copy) {
                    // The loaded face is given a zero byte at its end, since start passes it on as
                    // a plain C string.
                    copy.face[sizeof copy.face - 1] = 0;
                    options = copy;
                }
            }
            return 0;
        }
        default:
            return 0;
    }
}

// SendMessage returns only when the parent has handled the message, so a record on the caller's
// stack may be passed in lParam. Without a parent nothing is sent.
void notifyParent(HWND display, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const HWND parent = GetParent(display)) SendMessage(parent, message, wParam, lParam);
}

// The text of each new chunk for a host that asked for it, and once the section is complete, its end.
void handOverText(DocInstance& d) {
    if (!(d.header.optionFlags & kOptionHandOverText) || !d.view) return;
    Document& doc = d.view->document();
    // handedOver is both the count of chunks sent and the number of the next. Leaving the loop
    // early keeps it, so the next kEngineMoreData goes on with the same chunk.
    while (d.handedOver < doc.chunkCount()) {
        const auto bytes = doc.bytes(d.handedOver);
        if (!bytes) return;
        const ChunkText t = chunkText(*bytes, '\r');
        const HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, kChunkBytes);
        const HGLOBAL offsets = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 2 * kChunkBytes);
        if (!text || !offsets) {
            if (text) GlobalFree(text);
            if (offsets) GlobalFree(offsets);
            return;
        }
        // Two bytes are kept back so that the zeroed block still ends the text with two zero
        // bytes, and entry n of the offsets stays inside its block.
        const std::size_t n = std::min(t.text.size(), kChunkBytes - 2);
        {
            const GlobalLockGuard<char> tg(text);
            const GlobalLockGuard<WORD> og(offsets);
            std::memcpy(tg.get(), t.text.data(), n);
            std::memcpy(og.get(), t.offsets.data(), n * sizeof(WORD));
            // One entry past the characters: the place of the text's closing zero, two bytes
            // before the chunk's end.
            og.get()[n] = static_cast<WORD>(bytes->size() - 2);
        }
        ChunkTextRecord record{d.handedOver, static_cast<WORD>(n), text.value(), offsets.value()};
        // Counted before the parent is told: SendMessage may lead back into this engine, and a
        // nested call must not send the same chunk again.
        ++d.handedOver;
        notifyParent(d.header.displayChild, kNoticeChunkText, 0, reinterpret_cast<LPARAM>(&record));
    }
    if (doc.complete() && !d.endHandedOver) {
        // Set first for the same reason. The end is a notice with a null record, sent once per
        // start.
        d.endHandedOver = true;
        notifyParent(d.header.displayChild, kNoticeChunkText, 0, 0);
    }
}

// The item of the mode shown is checked in the view's menu, the others not.
void checkModeItem(const DocInstance& d, DisplayMode shown) {
    if (!d.header.popupMenu) return;
    for (WORD k = 1; k <= 3; ++k) {
        CheckMenuItem(d.header.popupMenu, d.header.firstCommand + k,
                      k == static_cast<WORD>(shown) ? MF_CHECKED : MF_UNCHECKED);
    }
}

void setMode(DocInstance& d, WORD mode) {
    if (!d.view) return;
    // The mode that counts is the view's answer, not the request: it is what gets stored and
    // checked in the menu. As options is shared, the next view to start opens in it too.
    const DisplayMode now = d.view->setMode(static_cast<DisplayMode>(mode), d.header.printerIC, d.header.printable);
    options.displayMode = static_cast<WORD>(now);
    checkModeItem(d, now);
    UpdateWindow(d.header.displayChild);
}

// Order matters: the view gets its font, options, notify routine and mode before View::start runs,
// so whatever that does already goes by them. A second start keeps the existing view but resets
// the mouse and the handing over, so a host that asked for the text is sent it from chunk 0 again.
void start(DocInstance& d) {
    // Fills options.font, from which rtfOptions later takes the pitch and family.
    fontcombos::fontInfo(HDC{}, options.face, options.points, &options.font);
    if (!d.view) {
        d.view = new View(d.header.displayChild, d.header.filterBlock, d.header.currentSection, d.header.screenIC,
                          d.header.verticalScrollBar, d.header.horizontalScrollBar);
        d.view->setFont(options.face, static_cast<WORD>(options.points * 2), RGB(0, 0, 0), RGB(255, 255, 255));
    }
    d.view->setOptions(d.header.optionFlags);
    const HWND display = d.header.displayChild;
    d.view->notify = [display](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        const HWND parent = GetParent(display);
        return parent ? SendMessage(parent, message, wParam, lParam) : 0;
    };
    checkModeItem(
        d, d.view->setMode(static_cast<DisplayMode>(options.displayMode), d.header.printerIC, d.header.printable));
    d.mouse = 0;
    d.view->start();
    d.view->selectFirstTag();
    d.handedOver = 0;
    d.endHandedOver = false;
    handOverText(d);
}

// Null after the delete lets a later start build a new view and turns messages in between into
// no-ops; a second release deletes null, which does nothing. documentProc's own copy of the
// pointer is stale afterwards, so its case returns at once.
void release(DocInstance& d) {
    delete d.view;
    d.view = nullptr;
}

void fontChange(DocInstance& d, const FontSpec* spec, bool display) {
    if (!spec) return;
    if (display && d.view) {
        char face[33] = {};
        // 32 bytes are copied into 33 zeroed ones, so a face that fills the field still ends in
        // zero.
        std::memcpy(face, spec->face, 32);
        d.view->setFont(face, spec->halfPoints, spec->textColour, spec->backgroundColour);
    }
}

// What a clipboard writer reports once it is done: 1 alone is a clean copy.
enum CopyError : WORD { kCopyClean = 0x01, kCopyNoMemory = 0x02, kCopyTableAsText = 0x04, kCopyGraphicLeftOut = 0x08 };

// Shows what the writer of one format could not do, under that format's caption; the graphics message only
// once a copy. Answers the writer's error word.
WORD reportCopyErrors(HWND owner, const char* format, WORD error, WORD reported) {
    // A second format that leaves graphics out comes with error 0x09 and reported 0x08; the mask
    // leaves 0x01, and no message is shown. The unmasked word is still returned, for copy to
    // collect.
    const WORD e = (reported & kCopyGraphicLeftOut) ? static_cast<WORD>(error & ~kCopyGraphicLeftOut) : error;
    if (e == kCopyClean) return error;
    const std::string caption = std::string("Clipboard - ") + format;
    if (e & kCopyNoMemory) MessageBox(owner, "Not enough memory to copy selection.", caption.c_str(), MB_ICONHAND);
    if (e & kCopyGraphicLeftOut)
        MessageBox(owner,
                   "The selected graphic objects have not been placed on the clipboard.  Graphic objects can be "
                   "opened by double clicking on the graphic.",
                   caption.c_str(), MB_ICONHAND);
    if (e & kCopyTableAsText)
        MessageBox(owner,
                   "The Ami Text clipboard format does not support tables.  AmiPro 3.x users should choose the RTF "
                   "clipboard format for this purpose. This also requires that the RTF filter is installed in "
                   "AmiPro.",
                   caption.c_str(), MB_ICONHAND);
    return error;
}

// Each format goes through place, which runs its writer, hands the bytes to the clipboard and
// reports trouble, so running out of memory in one format does not stop the next. Answers 0 in
// every case; the user learns of failures from the message boxes.
LRESULT copy(DocInstance& d) {
    if (!d.view || !d.view->hasSelection()) return 0;
    const std::pair<DocPos, DocPos> stretch = d.view->selection();
    const DocPos from = stretch.first, to = stretch.second;  // plain names: lambdas below capture them
    Document& doc = d.view->document();
    const bool textOnly = d.header.optionFlags & kOptionCopyTextOnly;
    const WORD formats = textOnly ? WORD{0x01} : options.clipboardFormats;
    if (!OpenClipboard(d.header.displayChild)) return 0;
    // Closed on every way out: a writer that runs out of memory throws, and a clipboard left open would refuse
    // every later copy.
    struct ClipboardClose {
        ~ClipboardClose() {
            try {
                CloseClipboard();
            } catch (const std::bad_alloc&) {
                // Closed all the same; only offering the data to other programs failed.
            }
        }
    } closeAtEnd;
    EmptyClipboard();
    WORD reported = 0;
    // Runs one format's writer and places its bytes, which the block ends with a zero byte; a writer that runs
    // out of memory places nothing for its format.
    const auto place = [&](const char* name, UINT format, const std::function<std::string(bool&, bool&)>& writer) {
        bool table = false, graphic = false;
        // The out-of-memory value below replaces the clean bit, while the table and graphic bits
        // are added to it, so exactly 0x01 means nothing to report.
        WORD error = kCopyClean;
        try {
            const std::string s = writer(table, graphic);
            const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, s.size() + 1);
            if (block) {
                {
                    const GlobalLockGuard<char> g(block);
                    std::memcpy(g.get(), s.data(), s.size());
                }
                try {
                    // Once SetClipboardData succeeds the block belongs to the clipboard and must
                    // not be freed here; a refused block is still this routine's to free.
                    if (!SetClipboardData(format, block)) GlobalFree(block);
                } catch (...) {
                    GlobalFree(block);
                    throw;
                }
            } else {
                error = kCopyNoMemory;
            }
        } catch (const std::bad_alloc&) {
            error = kCopyNoMemory;
        }
        if (error == kCopyClean) {
            if (table) error |= kCopyTableAsText;
            if (graphic) error |= kCopyGraphicLeftOut;
        }
        reported |= reportCopyErrors(d.header.displayChild, name, error, reported);
    };
    const std::string face(options.face, strnlen(options.face, sizeof options.face));
    const auto tagOptions = [&](TagVariant variant) {
        TagWriterOptions o;
        o.variant = variant;
        o.include = options.includeBits;
        o.defaultFace = face;
        o.defaultHalfPoints = static_cast<WORD>(options.points * 2);
        return o;
    };
    if (formats & kCopyRtf) {
        place("Rich Text Format", RegisterClipboardFormat("Rich Text Format"),
              [&](bool&, bool& graphic) { return writeRtf(doc, from, to, rtfOptions(), &graphic); });
    }
    // The second name has an i with an acute accent, the way the older version of the format was registered.
    struct TagFormat {
        WORD bit;
        TagVariant variant;
        const char* name;
    };
    static const TagFormat kTagFormats[] = {{kCopyAmi, TagVariant::Ami, "Ami Text Format"},
                                            {kCopyAmiOld, TagVariant::AmiOld, "Am\xED Text Format"},
                                            {kCopyProWrite, TagVariant::ProWrite, "ProWrite Plus Text Format"}};
    for (const TagFormat& f : kTagFormats) {
        if (!(formats & f.bit)) continue;
        const TagVariant variant = f.variant;
        place(f.name, RegisterClipboardFormat(f.name), [&, variant](bool& table, bool& graphic) {
            std::string block = writeTagMarkup(doc, from, to, tagOptions(variant), &table, &graphic);
            if (!block.empty()) block.pop_back();  // the block's own zero byte ends it
            return block;
        });
    }
    for (const bool legacy : {false, true}) {
        // Both text formats come from writeTagText with the Ami options and differ in the legacy
        // flag. It is given no table flag, so the message about tables cannot arise here.
        if (!(formats & (legacy ? kCopyLegacy : kCopyWsWin))) continue;
        const char* name = legacy ? "Legacy Text" : "WSWin Text";
        place(name, RegisterClipboardFormat(name), [&](bool&, bool& graphic) {
            std::string block = writeTagText(doc, from, to, tagOptions(TagVariant::Ami), legacy, &graphic);
            if (!block.empty()) block.pop_back();
            return block;
        });
    }
    if (formats & kCopyText) {
        place("Text", CF_TEXT, [&](bool&, bool& graphic) { return writePlainText(doc, from, to, &graphic); });
    }
    return 0;
}

// The buttons: the left one selects (or chooses tags in tag mode), the right one reports the word or tag under
// it, or drags a word out of the view.
void mouse(DocInstance& d, HWND hwnd, UINT message, WPARAM keys, LPARAM lParam) {
    View& v = *d.view;
    // Signed, since captured moves can lie left of or above the window: a low word of 0xFFFB is
    // -5.
    const int x = static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam)));
    const int y = static_cast<SHORT>(HIWORD(static_cast<DWORD>(lParam)));
    const WORD flags = d.header.optionFlags;
    const bool tagMode = flags & kOptionTagMode;
    switch (message) {
        case WM_LBUTTONDOWN:
            d.mouse = static_cast<BYTE>((d.mouse | kLeftDown) & ~kLeftDouble);
            // While the right button tracks, a left press is only noted; without the tracking bit
            // its release is ignored too.
            if (d.mouse & kRightTracking) return;
            d.mouse |= kLeftTracking;
            if (tagMode)
                v.tagPress(x, y);
            else
                v.mouseDown(x, y, keys & MK_SHIFT);
            return;
        case WM_LBUTTONDBLCLK:
            d.mouse = static_cast<BYTE>((d.mouse | kLeftDouble) & ~kLeftDown);
            if (d.mouse & kRightTracking) return;
            d.mouse |= kLeftTracking;
            // A double click that reports a tag takes no capture: the release reports it.
            if (flags & kOptionTagDoubleClick) return;
            if (tagMode)
                v.tagPress(x, y);
            else
                v.doubleClick(x, y);
            return;
        case WM_MOUSEMOVE:
            // The left button goes first; a word drag moves only while the right button tracks
            // from a single press, as a double click clears kRightDown.
            if (d.mouse & kLeftTracking) {
                if (tagMode)
                    v.tagDrag(x, y);
                else
                    v.mouseMove(x, y);
            } else if ((d.mouse & kRightTracking) && (d.mouse & kRightDown) && (flags & kOptionWordDrag)) {
                v.moveWordDrag(x, y);
            }
            return;
        case WM_LBUTTONUP: {
            if (!(d.mouse & kLeftTracking)) return;
            const bool twice = d.mouse & kLeftDouble;
            d.mouse = static_cast<BYTE>(d.mouse & ~(kLeftDown | kLeftDouble | kLeftTracking));
            v.highlightClick(x, y, twice);
            if (tagMode)
                v.tagRelease();
            else
                v.mouseUp();
            // A double click ends either in a report of the tag or in opening the graphic, by the
            // option, never in both.
            if (twice && (flags & kOptionTagDoubleClick)) {
                v.reportTagAt(x, y, static_cast<WORD>(GraphicNotifyReason::TagDoubleClicked), false);
            } else if (twice) {
                v.activateGraphicAt(x, y);
            }
            return;
        }
        case WM_RBUTTONDOWN:
            d.mouse = static_cast<BYTE>((d.mouse | kRightDown) & ~kRightDouble);
            if (d.mouse & kLeftTracking) return;
            d.mouse |= kRightTracking;
            if (flags & kOptionWordDrag) {
                if (GetFocus() != hwnd) SetFocus(hwnd);
                // Capture keeps moves and the release coming when the word is dragged outside the
                // window; WM_RBUTTONUP gives it back.
                SetCapture(hwnd);
                v.startWordDrag(x, y);
            }
            return;
        case WM_RBUTTONUP:
            if (!(d.mouse & kRightTracking)) return;
            // A single press with the word drag option drops the word. Otherwise a double click
            // tries to report a tag and falls back to the word when reportTagAt answers false, and
            // a single click reports the word at once.
            if ((d.mouse & kRightDown) && (flags & kOptionWordDrag)) {
                v.dropWordDrag(x, y);
                ReleaseCapture();
            } else if (!(d.mouse & kRightDouble) ||
                       !v.reportTagAt(x, y, static_cast<WORD>(GraphicNotifyReason::Reported), true)) {
                v.reportWordAt(x, y);
            }
            d.mouse = static_cast<BYTE>(d.mouse & ~(kRightDown | kRightDouble | kRightTracking));
            return;
        case WM_RBUTTONDBLCLK:
            d.mouse = static_cast<BYTE>((d.mouse | kRightDouble) & ~kRightDown);
            if (!(d.mouse & kLeftTracking)) d.mouse |= kRightTracking;
            return;
        default:
            return;
    }
}

// Answers 0 for found and 1 for not found. The statics outlive the call and are shared by all
// views, so find again in one view repeats the last search made in any of them.
LRESULT find(DocInstance& d, const SearchRecord* search, bool again) {
    static std::string lastPattern;
    static bool lastCase = false;
    static bool lastForward = true;
    if (!d.view) return 1;
    if (search) {
        const std::size_t n = std::min<std::size_t>(search->length, sizeof search->text);
        lastPattern.assign(search->text, strnlen(search->text, n));
        lastCase = search->matchCase == 1;
        lastForward = search->direction != 2;
    } else if (!again) {
        return 1;
    }
    return d.view->find(lastPattern, lastForward, lastCase) ? 0 : 1;
}

}  // namespace

// Answers 1 for no path, 4 when the document cannot be read to its end, 2 when memory runs out and
// 3 when the file cannot be written. The whole RTF is built in memory first, so the path is not
// touched before the text is complete.
LRESULT saveAsRtf(View& view, const char* path) {
    if (!path || !*path) return 1;
    Document& doc = view.document();
    if (!view.readToEnd()) return 4;
    std::string rtf;
    try {
        rtf = writeRtf(doc, {}, documentEnd(doc), rtfOptions());
    } catch (const std::bad_alloc&) {
        return 2;
    }
    return writeFileSafely(path, rtf) ? 0 : 3;
}

// A null instance marks a class call. Cases that need the view do nothing or answer a failure
// while there is none, since messages can come before kEngineStart and after kEngineRelease.
LRESULT documentProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    if (!instance) return classCall(message, wParam, lParam);
    DocInstance& d = *static_cast<DocInstance*>(instance);
    View* v = d.view;
    // The host may change the view's options at any time.
    if (v) v->setOptions(d.header.optionFlags);
    switch (message) {
        case kEngineStart:
            start(d);
            return 0;
        case kEngineDisplayFont:
            fontChange(d, reinterpret_cast<const FontSpec*>(lParam), true);
            return 0;
        case kEnginePrintFont:
            fontChange(d, reinterpret_cast<const FontSpec*>(lParam), false);
            return 0;
        case kEngineRelease:
        case kEngineAbort:
            release(d);
            return 0;
        case kEngineMoreData:
            if (v) {
                v->moreData();
                handOverText(d);
            }
            return 0;
        case kEngineMenuCommand:
            setMode(d, static_cast<WORD>(lParam));
            return 0;
        case kEnginePrinterChanged:
            d.header.printerIC = HDC{static_cast<WORD>(wParam)};
            if (lParam) d.header.printable = *reinterpret_cast<const RECT*>(lParam);
            // Only the preview is set again at once; in the other modes the new printer waits in
            // the header until the mode is next set.
            if (v && v->mode() == DisplayMode::Preview) setMode(d, static_cast<WORD>(DisplayMode::Preview));
            return 0;
        case kEnginePrint:
            return v ? printDocument(*v, reinterpret_cast<PrintRecord*>(lParam)) : 1;
        case kViewCopy:
            return copy(d);
        case kViewCanCopy:
            return v && v->hasSelection() ? 1 : 0;
        case kViewFind:
            return find(d, reinterpret_cast<const SearchRecord*>(lParam), false);
        case kViewFindAgain:
            return find(d, nullptr, true);
        case kViewSelectAll:
            if (v) v->selectAll();
            return 0;
        case kViewSaveAsRtf:
            return v ? saveAsRtf(*v, reinterpret_cast<const char*>(lParam)) : 1;
        case WM_SIZE:
            if (v) v->resize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_PAINT: {
            // Ended on every way out: a paint that reads ahead may meet a throw.
            struct Painting {
                // BeginPaint and EndPaint run even without a view, since otherwise the update
                // region would stay invalid and WM_PAINT would come again and again. ps is
                // declared before dc because dc's initialiser fills it.
                explicit Painting(HWND w) : window(w), dc(BeginPaint(w, &ps)) {}
                ~Painting() { EndPaint(window, &ps); }
                HWND window;
                PAINTSTRUCT ps;
                HDC dc;
            } painting(hwnd);
            if (painting.dc && v) v->paint(painting.dc, painting.ps.rcPaint);
            return 0;
        }
        case WM_ERASEBKGND:
            // Windows is told the background is done, so View::paint has to cover the whole update
            // area itself.
            return 1;
        case WM_KEYDOWN:
            if (v) v->key(static_cast<UINT>(wParam), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
            return 0;
        case WM_VSCROLL:
            if (v) {
                // The scroll code is all of wParam and the thumb's place the low word of lParam,
                // the 16-bit layout of the message.
                if (wParam == SB_LINEDOWN) v->scrollLines(1);
                if (wParam == SB_LINEUP) v->scrollLines(-1);
                if (wParam == SB_PAGEDOWN) v->scrollPage(1);
                if (wParam == SB_PAGEUP) v->scrollPage(-1);
                if (wParam == SB_TOP) v->scrollToStart();
                if (wParam == SB_BOTTOM) v->scrollToEnd();
                // The thumb takes effect where it is let go; its tracking moves nothing.
                if (wParam == SB_THUMBPOSITION) v->scrollTo(LOWORD(static_cast<DWORD>(lParam)));
            }
            return 0;
        case WM_HSCROLL:
            if (v) v->scrollHorizontally(wParam, static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))));
            return 0;
        case WM_SETFOCUS:
        case WM_KILLFOCUS:
            if (v) v->focusChanged(message == WM_SETFOCUS);
            return 0;
        case WM_LBUTTONDOWN:
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            if (v) mouse(d, hwnd, message, wParam, lParam);
            return 0;
        case kViewAddHighlight:
            if (v && lParam)
                v->addHighlight(static_cast<WORD>(wParam), *reinterpret_cast<const HighlightRecord*>(lParam));
            return 0;
        case kViewClearHighlights:
            if (v) v->clearHighlights();
            return 0;
        case kViewGoToHighlight:
            if (v) v->goToHighlight(static_cast<WORD>(wParam), static_cast<DWORD>(lParam));
            return 0;
        case WM_TIMER:
        case kBackgroundTick:
            if (v) v->tick();
            return 0;
        case WM_CLOSE:
            DestroyWindow(hwnd);
            return 0;
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace vistrel::doc

namespace vistrel {

LRESULT QXWORDWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* instance) {
    return doc::documentProc(hwnd, message, wParam, lParam, instance);
}

constexpr WORD kClipboardOptionsProcOrdinal = 2;

// Each entry pairs an ordinal with its procedure; the zero entry closes the list, so new ones go
// before it.
extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXWORDWNDPROC)},
    {kClipboardOptionsProcOrdinal, reinterpret_cast<FARPROC>(&doc::QXWPOPDLGPROC)},
    {0, nullptr},
};

}  // namespace vistrel
