// The stand-in for the view window that engine tests drive an engine through: its module loaded, its window
// procedure called with an instance block on a display child, a parent that reads ahead when asked, and the
// printing of a job into a PDF file as the view window runs it.
#pragma once

#include <array>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "contracts/chunk_access.h"
#include "contracts/engine.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/user/dialog.h"
#include "platform/user/display.h"
#include "platform/user/testing.h"
#include "tests/support/chunker_run.h"
#include "vistrel/viewwindow.h"

namespace vistrel::test {

// The engine module is loaded once and stays loaded for the test program.
inline EngineProc engineProcOf(const std::string& engine) {
    static std::map<std::string, EngineProc> loaded;
    if (const auto found = loaded.find(engine); found != loaded.end()) return found->second;
    const HINSTANCE module = LoadLibrary(engine);
    const EngineProc proc = module ? reinterpret_cast<EngineProc>(GetProcAddress(module, kEngineProcOrdinal)) : nullptr;
    loaded.emplace(engine, proc);
    return proc;
}

// The record of 2135 that a document engine hands a chunk's text over in.
#pragma pack(push, 1)
struct HandedText {
    WORD chunk;
    WORD characters;
    WORD text;
    WORD offsets;
};
#pragma pack(pop)

// A stand-in for the view window: a frame holding the display child of an engine, with a file open through a
// filter and the chunker. The frame reads ahead when the engine asks (sending 1329 back from inside the engine's
// request, as the view window does), keeps the engine's notices and answers page boundaries when printing.
class StandInView {
public:
    StandInView(const std::string& engine, const std::string& module, const std::string& path, WORD options = 0,
                int width = 480, int height = 320)
        : StandInView(engineProcOf(engine), module, path, options, width, height) {}
    // An engine whose procedure the test program carries itself.
    StandInView(EngineProc engine, const std::string& module, const std::string& path, WORD options = 0,
                int width = 480, int height = 320, WORD formatId = 0)
        : run_(module, path, formatId) {
        current() = this;
        registerClasses();
        frame = CreateWindow("TestDocFrame", "", WS_POPUP | WS_VISIBLE, 0, 0, width, height, HWND{}, HMENU{},
                             HINSTANCE{}, 0);
        display = CreateWindow("TestDocDisplay", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, frame, HMENU{},
                               HINSTANCE{}, 0);
        // The horizontal bar is kept out of sight below the frame; its range and position are what count.
        horizontalBar =
            CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, height, width, 16, frame, HMENU{}, HINSTANCE{}, 0);
        verticalBar =
            CreateWindow("SCROLLBAR", "", WS_CHILD | SBS_VERT, width, 0, 16, height, frame, HMENU{}, HINSTANCE{}, 0);
        proc = engine;
        instance.resize(static_cast<std::size_t>(proc(HWND{}, kEngineQuery, 3, 0, nullptr)));
        auto* h = reinterpret_cast<EngineInstanceHeader*>(instance.data());
        h->displayChild = display;
        h->horizontalScrollBar = horizontalBar;
        h->verticalScrollBar = verticalBar;
        h->filterBlock = run_.block();
        h->optionFlags = options;
        h->screenIC = CreateIC("DISPLAY", nullptr, nullptr, nullptr);
        screenIC = h->screenIC;
        run_.step();
        send(kEngineStart);
        testing::Pump();
    }
    virtual ~StandInView() {
        send(kEngineRelease);
        DestroyWindow(frame);
        DeleteDC(screenIC);
        current() = nullptr;
    }

    LRESULT send(UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
        return SendMessage(display, message, wParam, lParam);
    }
    void paint() {
        InvalidateRect(display, nullptr, 1);
        UpdateWindow(display);
        testing::Pump();
    }
    // A key as the user presses it, with the focus in the display child.
    void press(UINT key, UINT modifiers = 0) {
        testing::Key(display, key, 0, modifiers);
        testing::Pump();
    }
    std::string copied() {
        send(TEVVWM_COPY);
        std::string text;
        if (!OpenClipboard(display)) return text;
        if (const GlobalLockGuard<char> g(GetClipboardData(CF_TEXT)); g) text = g.get();
        CloseClipboard();
        return text;
    }
    std::vector<COLORREF> pixels() {
        std::vector<COLORREF> all;
        RECT r;
        GetClientRect(display, &r);
        for (int y = 0; y < r.bottom; y += 2) {
            for (int x = 0; x < r.right; x += 2) all.push_back(testing::PixelAt(display, x, y));
        }
        return all;
    }

    HWND frame{};
    HWND display{};
    HWND horizontalBar{};
    HWND verticalBar{};
    std::vector<WPARAM> verticalCodes;  // what the vertical bar sent
    HDC screenIC{};
    EngineProc proc = nullptr;
    std::vector<BYTE> instance;
    std::vector<WPARAM> selectionNotices;
    std::vector<int> handedChunks;   // -1 for the end of the text
    std::vector<WORD> firstOffsets;  // of each character of chunk 0, when handed over
    int readAheads = 0;
    std::vector<DWORD> pictures;
    std::vector<EmbeddedObjectRecord> activated;        // 1432
    std::vector<RECT> painted;                          // the area of each paint
    std::vector<RECT> pictureFrames;                    // as the holder was asked to draw them
    std::vector<GraphicNotifyRecord> reported;          // 1426
    std::vector<GraphicNotifyRecord> dropped;           // 1425
    std::vector<std::array<DWORD, 3>> highlightClicks;  // 2136: wParam, clicks, id
    std::function<LRESULT(WPARAM, PrintRecord*)> onBand;
    std::vector<TevGraphicFileRecord> filesToView;  // 2133

    static StandInView*& current() {
        static StandInView* host = nullptr;
        return host;
    }

    // The stand-in's own filter and chunker run.
    ChunkerRun& run() { return run_; }

private:
    static void registerClasses() {
        static const bool done = [] {
            WNDCLASS frameClass{};
            frameClass.lpfnWndProc = frameProc;
            frameClass.lpszClassName = "TestDocFrame";
            RegisterClass(&frameClass);
            WNDCLASS displayClass{};
            displayClass.lpfnWndProc = displayProc;
            displayClass.lpszClassName = "TestDocDisplay";
            displayClass.style = CS_DBLCLKS;
            RegisterClass(&displayClass);
            return true;
        }();
        (void)done;
    }
    static LRESULT displayProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        StandInView* h = current();
        if (!h || h->instance.empty() || h->display != hwnd) return DefWindowProc(hwnd, message, wParam, lParam);
        if (message == WM_PAINT) {
            RECT r{};
            GetUpdateRect(hwnd, &r, 0);
            h->painted.push_back(r);
        }
        return h->proc(hwnd, message, wParam, lParam, h->instance.data());
    }
    static LRESULT frameProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
        StandInView* h = current();
        if (!h) return DefWindowProc(hwnd, message, wParam, lParam);
        switch (message) {
            case kEngineReadAhead:
                ++h->readAheads;
                // The view window reads a step and tells the engine at once, before this send returns.
                if (h->run_.step())
                    h->send(kEngineMoreData);
                else
                    h->send(kEngineMoreData);
                return 0;
            case TEVVWM_SELECTIONCHANGED:
                h->selectionNotices.push_back(wParam);
                return 0;
            case WM_VSCROLL:
                // As the view window does, the bar's codes go to the display.
                h->verticalCodes.push_back(wParam);
                h->send(WM_VSCROLL, wParam, lParam);
                return 0;
            case 2135:
                if (lParam) {
                    const auto* r = reinterpret_cast<const HandedText*>(lParam);
                    h->handedChunks.push_back(r->chunk);
                    if (const GlobalLockGuard<WORD> offsets(HGLOBAL{r->offsets}); offsets && r->chunk == 0)
                        h->firstOffsets.assign(offsets.get(), offsets.get() + r->characters + 1);
                    GlobalFree(HGLOBAL{r->text});
                    GlobalFree(HGLOBAL{r->offsets});
                } else {
                    h->handedChunks.push_back(-1);
                }
                return 0;
            case kEngineItemReported:
            case kEngineItemDropped:
                (message == kEngineItemReported ? h->reported : h->dropped)
                    .push_back(*reinterpret_cast<const GraphicNotifyRecord*>(lParam));
                return 0;
            case 2136: {
                const auto* r = reinterpret_cast<const BYTE*>(lParam);
                WORD clicks = 0;
                DWORD id = 0;
                std::memcpy(&clicks, r, 2);
                std::memcpy(&id, r + 4, 4);
                h->highlightClicks.push_back({static_cast<DWORD>(wParam), clicks, id});
                return 0;
            }
            case 1429:
                return h->onBand ? h->onBand(wParam, reinterpret_cast<PrintRecord*>(lParam)) : 1;
            case TEVVWM_GRAPHICFILE:
                if (lParam) h->filesToView.push_back(*reinterpret_cast<const TevGraphicFileRecord*>(lParam));
                return 0;
            case kEngineActivateEmbedded:
                h->activated.push_back(*reinterpret_cast<const EmbeddedObjectRecord*>(lParam));
                return 0;
            case kEngineDrawEmbedded: {
                // The picture as the view window would draw it: here, a red block filling its frame.
                const auto* r = reinterpret_cast<const EmbeddedObjectRecord*>(lParam);
                h->pictures.push_back(r->objectId);
                h->pictureFrames.push_back(r->dest);
                const HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
                FillRect(r->dc, &r->dest, red);
                DeleteObject(red);
                return 0;
            }
            default:
                return DefWindowProc(hwnd, message, wParam, lParam);
        }
    }

    ChunkerRun run_;
};

// A print record for the whole section on letter pages with inch margins, in 12-point Times New Roman.
inline PrintRecord letterPages() {
    PrintRecord record{};
    record.wholeSection = 1;
    record.pageNumber = 1;
    record.font.halfPoints = 24;
    std::strcpy(record.font.face, "Times New Roman");
    record.page = RECT{1440, 1440, 10800, 14400};
    return record;
}

// Prints through 1332 into a PDF file as the view window runs a job: the first band is asked for before, and at
// each page's end (1429) the band is ended, the page number counted on and, but after the last page, the next
// page's first band asked for; `pageEnd` sees the flags of each end and the record as the engine left it. True
// when the engine and the job both ended well.
inline bool printIntoPdf(StandInView& host, const std::string& out, PrintRecord record,
                         const std::function<void(WPARAM last, const PrintRecord& printed)>& pageEnd) {
    const HDC dc = CreateDC("PDF", "PDF", out.c_str(), nullptr);
    if (!dc) return false;
    const char job[] = "job";
    bool ended = Escape(dc, STARTDOC, 3, job, nullptr) > 0;
    RECT band;
    Escape(dc, NEXTBAND, 0, nullptr, &band);
    host.onBand = [&](WPARAM last, PrintRecord* r) -> LRESULT {
        if (pageEnd) pageEnd(last, *r);
        RECT b;
        Escape(dc, NEXTBAND, 0, nullptr, &b);
        if (!(last & 1)) Escape(dc, NEXTBAND, 0, nullptr, &b);
        ++r->pageNumber;
        return 1;
    };
    record.dc = dc;
    SetMapMode(dc, MM_TWIPS);
    ended = host.send(kEnginePrint, 0, reinterpret_cast<LPARAM>(&record)) == 0 && ended;
    ended = Escape(dc, ENDDOC, 0, nullptr, nullptr) > 0 && ended;
    DeleteDC(dc);
    host.onBand = nullptr;
    return ended;
}

inline bool printIntoPdf(StandInView& host, const std::string& out, PrintRecord record,
                         const std::function<void(WPARAM last)>& pageEnd = {}) {
    return printIntoPdf(host, out, record, [&](WPARAM last, const PrintRecord&) {
        if (pageEnd) pageEnd(last);
    });
}

}  // namespace vistrel::test
