// A small display engine for the view window's tests: it serves text sections, logs every message it is
// sent, draws the first chunk's characters when painting and printing, and fails or throws on request.
#include <cstring>
#include <string>
#include <vector>

#include "contracts/chunk.h"
#include "contracts/chunk_access.h"
#include "contracts/engine.h"
#include "engines/common/class_query.h"
#include "platform/gdi/gdi.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "platform/kernel/throw.h"
#include "platform/user/user.h"

namespace vistrel {
namespace {

// The class query reports this type's size as the instance size, and engineProc casts its block to
// it. The code here only reads the header's section and filter block.
struct Instance {
    EngineInstanceHeader header;
    int started;
};

struct Behaviour {
    // Negative means no throw. Zero is a code like the others and is thrown.
    int throwOnStart = -1;  // a code to throw from 1325
    bool noInstance = false;
    bool failPrint = false;
    int pages = 1;
};

// One log serves every instance of the engine, and TestEngineLog hands out its address, so the
// tests read and clear the vector written here.
std::vector<UINT>& log() {
    static std::vector<UINT> messages;
    return messages;
}
Behaviour& behaviour() {
    static Behaviour b;
    return b;
}
std::string& options() {
    static std::string o = "defaults";
    return o;
}

// The printable characters of the first chunk of the current section.
std::string firstChunkText(const EngineInstanceHeader& h) {
    const HGLOBAL chunk = CHGETCHUNK(h.currentSection, 0, h.filterBlock);
    if (!chunk) return {};
    const GlobalLockGuard<BYTE> bytes(chunk);
    std::string text;
    // Stopping one byte early lets the token byte at i + 1 be read without a further check. A
    // failed lock makes the condition false at once and gives an empty text.
    for (std::size_t i = 0; bytes && i + 1 < kChunkBytes; ++i) {
        const BYTE b = bytes.get()[i];
        if (b == kTokenLead) {
            const auto length = tokenLength(static_cast<Token>(bytes.get()[i + 1]));
            // A length of 0 has to end the loop too, because i would otherwise never move on.
            if (static_cast<Token>(bytes.get()[i + 1]) == Token::ChunkEnd || length == 0) break;
            // The loop's own ++i adds the last step: a token of 4 bytes at 10 leads to 13 here and
            // to 14 at the next turn.
            i += length - 1;
        } else if (b >= 0x20) {
            text += static_cast<char>(b);
        }
    }
    return text;
}

// Answers 0 when all pages were drawn and 1 on failure. The requested failure comes before
// anything is drawn.
LRESULT print(HWND display, const EngineInstanceHeader& h, PrintRecord& r) {
    if (behaviour().failPrint) return 1;
    const std::string text = firstChunkText(h);
    const HFONT font = CreateFont(-240, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    const HFONT old = SelectObject(r.dc, font);
    // Puts the old font back before deleting the new one, since a font must not be deleted while
    // selected. As a destructor it also covers the early return in the page loop.
    struct Restore {
        HDC dc;
        HFONT old, font;
        ~Restore() {
            SelectObject(dc, old);
            DeleteObject(font);
        }
    } restore{r.dc, old, font};
    for (int page = 1; page <= behaviour().pages; ++page) {
        TextOut(r.dc, r.page.left, -r.page.top, text.c_str(), static_cast<int>(text.size()));
        // The parent moves the record to the next band. wParam is 1 on the last page; a negative
        // answer ends the job as failed, 0 asks for the same page again, and a positive one goes
        // on to the next page.
        const LRESULT next = SendMessage(GetParent(display), kEngineNextBand, page == behaviour().pages ? 1 : 0,
                                         reinterpret_cast<LPARAM>(&r));
        if (next < 0) return 1;
        if (next == 0) --page;  // another band of the same page
    }
    return 0;
}

LRESULT classCall(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case kEngineQuery: {
            // An instance size of 0 is how the engine refuses to be instantiated, which the view
            // is expected to report as a failed open.
            const EngineClassAnswers answers{
                .instanceSize = behaviour().noInstance ? 0 : sizeof(Instance),
                .sectionType = SectionType::Text,
                .flagsA = kEngineCanCopy,
                .flagsB = 0,
                .displayName = "Test text",
            };
            return answerClassQuery(answers, wParam, lParam);
        }
        case kEngineLoadOptions: {
            char block[16] = {};
            // The options are replaced only when the routine reports that it filled the block.
            if (reinterpret_cast<EngineOptionsRoutine>(lParam)(static_cast<WORD>(wParam), sizeof block, block))
                options() = block;
            return 0;
        }
        case kEngineSaveOptions: {
            char block[16] = {};
            // At most 15 characters are copied into the zeroed block, so it stays terminated.
            std::strncpy(block, options().c_str(), sizeof block - 1);
            reinterpret_cast<EngineOptionsRoutine>(lParam)(static_cast<WORD>(wParam), sizeof block, block);
            return 0;
        }
        default:
            return 0;
    }
}

LRESULT engineProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam, void* block) {
    // Messages without an instance are answered before the log is touched, so the log holds
    // instance messages only and the tests can compare it with exact sequences.
    if (!block) return classCall(message, wParam, lParam);
    auto& instance = *static_cast<Instance*>(block);
    log().push_back(message);
    switch (message) {
        case kEngineStart:
            // Logged already, the start is thus visible to the tests even when it throws, while
            // started stays 0.
            if (behaviour().throwOnStart >= 0) Throw(behaviour().throwOnStart);
            instance.started = 1;
            return 0;
        case kEngineMoreData:
            InvalidateRect(hwnd, nullptr, 1);
            return 0;
        case kEnginePrint:
            return print(hwnd, instance.header, *reinterpret_cast<PrintRecord*>(lParam));
        case WM_PAINT: {
            PAINTSTRUCT ps;
            const HDC dc = BeginPaint(hwnd, &ps);
            const std::string text = firstChunkText(instance.header);
            TextOut(dc, 4, 4, text.c_str(), static_cast<int>(text.size()));
            EndPaint(hwnd, &ps);
            return 0;
        }
        default:
            return DefWindowProc(hwnd, message, wParam, lParam);
    }
}

}  // namespace

extern "C" VISTREL_EXPORT const OrdinalEntry vistrel_ordinals[] = {
    {kEngineProcOrdinal, reinterpret_cast<FARPROC>(&engineProc)}, {0, nullptr}};

// What the tests read and set.
extern "C" VISTREL_EXPORT std::vector<UINT>* TestEngineLog() {
    return &log();
}
// All four settings are replaced together; nothing of an earlier call remains.
extern "C" VISTREL_EXPORT void TestEngineBehave(int throwOnStart, bool noInstance, bool failPrint, int pages) {
    behaviour() = Behaviour{throwOnStart, noInstance, failPrint, pages};
}
extern "C" VISTREL_EXPORT std::string* TestEngineOptions() {
    return &options();
}

}  // namespace vistrel
