// QE70WP, the document engine: the display engine of text sections. The view window calls its window procedure
// (ordinal 100) with the instance block of a view, whose header the view window fills and whose rest holds the
// engine's view; class calls without an instance describe the engine. This file answers each message and hands
// the work to the view, the writers and the printing.
#include <unistd.h>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <tuple>

#include "contracts/engine.h"
#include "core/chunker/chunker_exports.h"
#include "engines/document/engine_api.h"
#include "engines/document/options.h"
#include "engines/document/print.h"
#include "engines/document/rtf_writer.h"
#include "engines/document/tag_writer.h"
#include "engines/document/view.h"
#include "include/vistrel/viewwindow.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/user/dialog.h"

namespace vistrel::doc {

namespace {

constexpr WORD kOptionTextHandOver = 0x100;
constexpr UINT kChunkTextMessage = 2135;
constexpr UINT kCanCopy = 2037;
constexpr UINT kFindAgain = 2042;
constexpr UINT kTick = 3024;

struct DocInstance {
    EngineInstanceHeader header;
    View* view;
    WORD handedOver;  // chunks whose text the host has had
    bool endHandedOver;
};

// The option block, one for all views; its layout is stored by the view window.
EngineOptions options;

// What the clipboard options give the writers.
RtfOptions rtfOptions() {
    RtfOptions o;
    o.include = options.includeBits;
    o.defaultFace = std::string(options.face, strnlen(options.face, sizeof options.face));
    o.defaultPitchAndFamily = options.font.logFont.pitchAndFamily;
    o.defaultHalfPoints = static_cast<WORD>(options.points * 2);
    return o;
}

const char* const kModeNames[] = {"Draft", "Normal", "Preview"};

LRESULT classCall(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEngineQuery:
            switch (static_cast<EngineQuery>(wParam)) {
                case EngineQuery::InstanceSize:
                    return sizeof(DocInstance);
                case EngineQuery::Kind:
                    return static_cast<LRESULT>(ViewKind::Filtered);
                case EngineQuery::SectionType:
                    return 0;
                case EngineQuery::FlagsA:
                    return 15;
                case EngineQuery::FlagsB:
                    return 9;
                case EngineQuery::DisplayName:
                    if (lParam) std::strncpy(reinterpret_cast<char*>(lParam), "Document", kEngineNameBytes - 1);
                    return 0;
                default:
                    return wParam == 1 ? 64 : wParam == 2 ? 80 : 0;
            }
        case kEngineOptionsDialog: {
            const auto* block = reinterpret_cast<const EngineOptionBlock*>(lParam);
            if (!block || block->dialog != EngineDialog::Clipboard) return 0;
            return runClipboardOptions(block->owner, options) ? 1 : 0;
        }
        case kEngineAddMenuItems:
            for (WORD k = 0; k < 3; ++k) {
                AppendMenu(HMENU{static_cast<WORD>(wParam)}, MF_STRING, static_cast<UINT>(lParam + k + 1),
                           kModeNames[k]);
            }
            return 1;
        case kEngineLoadOptions:
        case kEngineSaveOptions: {
            const auto routine = reinterpret_cast<EngineOptionsRoutine>(lParam);
            if (routine) {
                EngineOptions copy = options;
                if (routine(static_cast<WORD>(wParam), sizeof copy, &copy) && message == kEngineLoadOptions &&
                    copy.size == sizeof copy) {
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

void notifyParent(HWND display, UINT message, WPARAM wParam, LPARAM lParam) {
    if (const HWND parent = GetParent(display)) SendMessage(parent, message, wParam, lParam);
}

// The text of each new chunk for a host that asked for it, and once the section is complete, its end.
void handOverText(DocInstance& d) {
    if (!(d.header.optionFlags & kOptionTextHandOver) || !d.view) return;
    Document& doc = d.view->document();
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
        const std::size_t n = std::min(t.text.size(), kChunkBytes - 2);
        {
            const GlobalLockGuard<char> tg(text);
            const GlobalLockGuard<WORD> og(offsets);
            std::memcpy(tg.get(), t.text.data(), n);
            std::memcpy(og.get(), t.offsets.data(), n * sizeof(WORD));
            og.get()[n] = static_cast<WORD>(bytes->size() - 2);
        }
        ChunkTextRecord record{d.handedOver, static_cast<WORD>(n), text.value(), offsets.value()};
        ++d.handedOver;
        notifyParent(d.header.displayChild, kChunkTextMessage, 0, reinterpret_cast<LPARAM>(&record));
    }
    if (doc.complete() && !d.endHandedOver) {
        d.endHandedOver = true;
        notifyParent(d.header.displayChild, kChunkTextMessage, 0, 0);
    }
}

void start(DocInstance& d) {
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
    d.view->setMode(static_cast<DisplayMode>(options.displayMode), d.header.printerIC, d.header.printable);
    d.view->start();
    d.handedOver = 0;
    d.endHandedOver = false;
    handOverText(d);
}

void release(DocInstance& d) {
    delete d.view;
    d.view = nullptr;
}

void setMode(DocInstance& d, WORD mode) {
    if (!d.view) return;
    const DisplayMode now = d.view->setMode(static_cast<DisplayMode>(mode), d.header.printerIC, d.header.printable);
    options.displayMode = static_cast<WORD>(now);
    if (d.header.popupMenu) {
        for (WORD k = 1; k <= 3; ++k) {
            CheckMenuItem(d.header.popupMenu, d.header.firstCommand + k,
                          k == static_cast<WORD>(now) ? MF_CHECKED : MF_UNCHECKED);
        }
    }
    UpdateWindow(d.header.displayChild);
}

void fontChange(DocInstance& d, const FontSpec* spec, bool display) {
    if (!spec) return;
    if (display && d.view) {
        char face[33] = {};
        std::memcpy(face, spec->face, 32);
        d.view->setFont(face, spec->halfPoints, spec->textColour, spec->backgroundColour);
    }
}

// What a clipboard writer reports once it is done: 1 alone is a clean copy.
enum CopyError : WORD { kCopyClean = 0x01, kCopyNoMemory = 0x02, kCopyTableAsText = 0x04, kCopyGraphicLeftOut = 0x08 };

// Shows what the writer of one format could not do, under that format's caption; the graphics message only
// once a copy. Answers the writer's error word.
WORD reportCopyErrors(HWND owner, const char* format, WORD error, WORD reported) {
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

LRESULT copy(DocInstance& d) {
    if (!d.view || !d.view->hasSelection()) return 0;
    const auto [from, to] = d.view->selection();
    Document& doc = d.view->document();
    const bool textOnly = d.header.optionFlags & TEVVW_OPT_COPY_TEXT_ONLY;
    const WORD formats = textOnly ? WORD{0x01} : options.clipboardFormats;
    if (!OpenClipboard(d.header.displayChild)) return 0;
    EmptyClipboard();
    WORD reported = 0;
    // Runs one format's writer and places its bytes, which the block ends with a zero byte; a writer that runs
    // out of memory places nothing for its format.
    const auto place = [&](const char* name, UINT format, const std::function<std::string(bool&, bool&)>& writer) {
        bool table = false, graphic = false;
        WORD error = kCopyClean;
        try {
            const std::string s = writer(table, graphic);
            const HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, s.size() + 1);
            if (block) {
                {
                    const GlobalLockGuard<char> g(block);
                    std::memcpy(g.get(), s.data(), s.size());
                }
                if (!SetClipboardData(format, block)) GlobalFree(block);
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
    static const std::tuple<WORD, TagVariant, const char*> kTagFormats[] = {
        {kCopyAmi, TagVariant::Ami, "Ami Text Format"},
        {kCopyAmiOld, TagVariant::AmiOld, "Am\xED Text Format"},
        {kCopyProWrite, TagVariant::ProWrite, "ProWrite Plus Text Format"}};
    for (const auto& [bit, variant, name] : kTagFormats) {
        if (!(formats & bit)) continue;
        place(name, RegisterClipboardFormat(name), [&, variant](bool& table, bool& graphic) {
            std::string block = writeTagMarkup(doc, from, to, tagOptions(variant), &table, &graphic);
            if (!block.empty()) block.pop_back();  // the block's own zero byte ends it
            return block;
        });
    }
    for (const bool legacy : {false, true}) {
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
    CloseClipboard();
    return 0;
}

LRESULT find(DocInstance& d, const TevSearchRecord* search, bool again) {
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

bool writeFileSafely(const std::string& path, const std::string& contents) {
    // Written beside the target under another name and moved over it only when complete, so that a failed
    // save leaves an existing file as it was.
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path part = target;
    part += ".part" + std::to_string(::getpid());
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
        out.flush();
        if (!out) {
            out.close();
            std::error_code ec;
            fs::remove(part, ec);
            return false;
        }
    }
    std::error_code ec;
    fs::rename(part, target, ec);
    if (ec) {
        fs::remove(part, ec);
        return false;
    }
    return true;
}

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
            if (v && v->mode() == DisplayMode::Preview) setMode(d, static_cast<WORD>(DisplayMode::Preview));
            return 0;
        case kEnginePrint:
            return v ? printDocument(*v, reinterpret_cast<PrintRecord*>(lParam)) : 1;
        case TEVVWM_COPY:
            return copy(d);
        case kCanCopy:
            return v && v->hasSelection() ? 1 : 0;
        case TEVVWM_FIND:
            return find(d, reinterpret_cast<const TevSearchRecord*>(lParam), false);
        case kFindAgain:
            return find(d, nullptr, true);
        case TEVVWM_SELECTALL:
            if (v) v->selectAll();
            return 0;
        case TEVVWM_SAVEASRTF:
            return v ? saveAsRtf(*v, reinterpret_cast<const char*>(lParam)) : 1;
        case WM_SIZE:
            if (v) v->resize(LOWORD(static_cast<DWORD>(lParam)), HIWORD(static_cast<DWORD>(lParam)));
            return DefWindowProc(hwnd, message, wParam, lParam);
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd, &ps);
            if (dc && v) v->paint(dc, ps.rcPaint);
            EndPaint(hwnd, &ps);
            return 0;
        }
        case WM_ERASEBKGND:
            return 1;
        case WM_KEYDOWN:
            if (v) v->key(static_cast<UINT>(wParam), GetKeyState(VK_SHIFT) < 0, GetKeyState(VK_CONTROL) < 0);
            return 0;
        case WM_VSCROLL:
            if (v) {
                if (wParam == SB_LINEDOWN) v->scrollLines(1);
                if (wParam == SB_LINEUP) v->scrollLines(-1);
                if (wParam == SB_PAGEDOWN) v->scrollPage(1);
                if (wParam == SB_PAGEUP) v->scrollPage(-1);
                if (wParam == SB_TOP) v->scrollToStart();
                if (wParam == SB_BOTTOM) v->scrollToEnd();
                if (wParam == SB_THUMBPOSITION || wParam == SB_THUMBTRACK) {
                    v->scrollTo(static_cast<SHORT>(LOWORD(static_cast<DWORD>(lParam))));
                }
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
            if (v)
                v->mouseDown(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)), wParam & MK_SHIFT);
            return 0;
        case WM_MOUSEMOVE:
            if (v) v->mouseMove(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
            return 0;
        case WM_LBUTTONUP:
            if (v) v->mouseUp();
            return 0;
        case WM_LBUTTONDBLCLK:
            if (v) v->doubleClick(static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam)));
            return 0;
        case WM_TIMER:
        case kTick:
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

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&QXWORDWNDPROC)},
    {kClipboardOptionsProcOrdinal, reinterpret_cast<FARPROC>(&doc::QXWPOPDLGPROC)},
    {0, nullptr},
};

}  // namespace vistrel
