// Printing a view: the view window owns the job (device context, document, bands, header line) and the engine
// draws the section into each band it is given, asking for the next with 1429. A job answers 1 only when it
// ran to its end; whatever ends it, a throw included, the busy flag, the brush, a context made here and the
// host's windows are put back as they were.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/viewwindow/dialogs.h"
#include "core/viewwindow/view_window.h"
#include "platform/user/dialog.h"
#include "services/utility/utility.h"

namespace vistrel::view {
namespace {

constexpr std::size_t kJobNameChars = 31;
constexpr LONG kHeaderInset = 90;
constexpr LONG kHeaderGap = 270;
constexpr LONG kHeaderFontTwips = 200;

// What the module keeps of the running job.
struct Job {
    bool aborted = false;
    bool error = false;
    TevPrintToDCRecord* toHost = nullptr;
    HWND statusDialog;
    int (*hostAbort)(uint16_t dc, int code) = nullptr;
    HFONT headerFont;
    int headerHeight = 0;  // twips
};

Job& job() {
    static Job j;
    return j;
}

LONG toTwips(int pixels, int dpi) {
    return dpi > 0 ? static_cast<LONG>(static_cast<long long>(pixels) * 1440 / dpi) : 0;
}

// Device units of a rectangle as twips, top and bottom counted upwards as MM_TWIPS counts them.
RECT bandInTwips(HDC dc, RECT band) {
    POINT corners[2] = {{band.left, band.top}, {band.right, band.bottom}};
    DPtoLP(dc, corners, 2);
    return RECT{corners[0].x, corners[0].y, corners[1].x, corners[1].y};
}

struct Owner {
    HWND window;
    bool keepEnabled;
};

// The host's windows are disabled while a job runs and enabled again however it ends.
class PrintGuard {
public:
    PrintGuard(ViewContext& v, bool keepEnabled) : v_(v), keepEnabled_(keepEnabled) {
        module().printingBusy = true;
        owner_ = UTDIALOGOWNER(v.window);
        if (!keepEnabled_ && owner_) EnableWindow(owner_, 0);
    }
    ~PrintGuard() {
        if (brush_) DeleteObject(brush_);
        if (ownDC_) DeleteDC(ownDC_);
        if (job().headerFont) DeleteObject(job().headerFont);
        if (IsWindow(job().statusDialog)) DestroyWindow(job().statusDialog);
        job() = Job{};
        if (!keepEnabled_ && owner_) EnableWindow(owner_, 1);
        module().printingBusy = false;
        v_.printingWithHostOptions = false;
    }
    PrintGuard(const PrintGuard&) = delete;
    PrintGuard& operator=(const PrintGuard&) = delete;

    void ownDC(HDC dc) { ownDC_ = dc; }
    HBRUSH brush() {
        if (!brush_) brush_ = CreateSolidBrush(0x00FFFFFF);
        return brush_;
    }

private:
    ViewContext& v_;
    bool keepEnabled_;
    HWND owner_;
    HDC ownDC_;
    HBRUSH brush_;
};

bool refuseBusyOrMissing(const ViewContext& v, bool needPrinter) {
    UINT text = 0;
    if (needPrinter && !module().printerAvailable) text = 1003;
    if (module().printingBusy) text = 1001;
    if (!text) return false;
    MessageBox(v.window, loadString(text).c_str(), loadString(1000).c_str(), MB_OK | MB_ICONSTOP | MB_TASKMODAL);
    return true;
}

void takeHostOptions(ViewContext& v, const TevPrintOptionsRecord& o) {
    if (o.flags & TEVVW_PRINT_FONT) {
        copyFace(v.printFont.face, o.fontFace, sizeof o.fontFace);
        v.printFont.halfPoints = static_cast<WORD>(o.fontPoints * 2);
    }
    if (o.flags & TEVVW_PRINT_MARGINS) {
        v.options.topMargin = o.margins[0];
        v.options.bottomMargin = o.margins[1];
        v.options.leftMargin = o.margins[2];
        v.options.rightMargin = o.margins[3];
    }
    if (o.flags & TEVVW_PRINT_HEADER) v.options.printHeader = o.header ? 1 : 0;
    if (o.flags & TEVVW_PRINT_PRINTER) {
        v.device.assign(o.device, strnlen(o.device, sizeof o.device));
        v.port.assign(o.port, strnlen(o.port, sizeof o.port));
        v.driver.assign(o.driver, strnlen(o.driver, sizeof o.driver));
    }
}

void fillPrintRecord(ViewContext& v, HDC dc, PrintRecord& r, HBRUSH brush) {
    r = PrintRecord{};
    r.dc = dc;
    r.pageNumber = 1;
    r.font.textColour = 0;
    r.font.backgroundColour = 0x00FFFFFF;
    r.font.backgroundBrush = brush;
    r.font.halfPoints = v.printFont.halfPoints;
    std::memcpy(r.font.face, v.printFont.face, sizeof r.font.face);
    const PrinterMetrics m = measurePrinter(dc, v.options);
    r.page = m.printable;
    r.header = m.header;
    r.printer = m.page;
    const int query = DRAWPATTERNRECT;
    r.patternRects = Escape(dc, QUERYESCSUPPORT, sizeof query, &query, nullptr) > 0 ? 1 : 0;
}

void drawHeader(const ViewContext& v, const PrintRecord& r) {
    Job& j = job();
    // Ten points in the twips of the printing context.
    if (!j.headerFont)
        j.headerFont =
            CreateFont(-kHeaderFontTwips, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, FF_SWISS, "Arial");
    const HFONT old = SelectObject(r.dc, j.headerFont);
    SetTextAlign(r.dc, 0);
    RECT area = r.header;
    DrawText(r.dc, v.displayName.c_str(), -1, &area, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX);
    char page[32];
    std::snprintf(page, sizeof page, "Page %i", r.pageNumber);
    area = r.header;
    DrawText(r.dc, page, -1, &area, DT_RIGHT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(r.dc, old);
}

}  // namespace

std::string jobName(const ViewContext& v, const TevPrintOptionsRecord* o) {
    std::string name = o && (o->flags & TEVVW_PRINT_JOBNAME)
                           ? std::string(o->jobName, strnlen(o->jobName, sizeof o->jobName))
                           : "Vistrel [" + v.displayName + "]";
    if (name.size() > kJobNameChars) name.resize(kJobNameChars);
    return name;
}

PrinterMetrics measurePrinter(HDC dc, const ViewOptions& o) {
    PrinterMetrics m;
    if (!dc) return m;
    const int dpiX = GetDeviceCaps(dc, LOGPIXELSX), dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    m.width = toTwips(GetDeviceCaps(dc, HORZRES), dpiX);
    m.height = toTwips(GetDeviceCaps(dc, VERTRES), dpiY);
    POINT offset{}, sheet{};
    Escape(dc, GETPRINTINGOFFSET, 0, nullptr, &offset);
    Escape(dc, GETPHYSPAGESIZE, 0, nullptr, &sheet);
    m.page.offsetX = toTwips(offset.x, dpiX);
    m.page.offsetY = toTwips(offset.y, dpiY);
    m.page.physicalWidth = toTwips(sheet.x, dpiX);
    m.page.physicalHeight = toTwips(sheet.y, dpiY);
    m.page.unprintableRight = m.page.physicalWidth - m.page.offsetX - m.width;
    m.page.unprintableBottom = m.page.physicalHeight - m.page.offsetY - m.height;
    m.printable =
        RECT{static_cast<LONG>(o.leftMargin) - m.page.offsetX, static_cast<LONG>(o.topMargin) - m.page.offsetY,
             m.page.physicalWidth - m.page.offsetX - static_cast<LONG>(o.rightMargin),
             m.page.physicalHeight - m.page.offsetY - static_cast<LONG>(o.bottomMargin)};
    if (o.printHeader) {
        const LONG headerFontHeight = kHeaderFontTwips;
        m.header = RECT{kHeaderInset, -kHeaderInset, m.width - kHeaderInset, -(headerFontHeight + kHeaderGap)};
        m.printable.top = std::max<LONG>(m.printable.top, headerFontHeight + kHeaderGap);
    }
    return m;
}

HDC makePrinterIC(ViewContext& v) {
    const HDC ic = CreateIC(v.driver.c_str(), v.device.c_str(), v.port.c_str(), nullptr);
    if (ic) {
        SetMapMode(ic, MM_TWIPS);
        v.printer = measurePrinter(ic, v.options);
    }
    return ic;
}

LRESULT printWithOptions(ViewContext& v, const TevPrintOptionsRecord* o, bool dialogFirst) {
    (void)dialogFirst;
    if (!v.documentOpen || !v.engineActive) return 0;
    const bool hostDC = o && (o->flags & TEVVW_PRINT_DC);
    if (refuseBusyOrMissing(v, !hostDC && !(o && (o->flags & TEVVW_PRINT_PRINTER)) && !v.printerIC)) return 0;
    PrintGuard guard(v, o && (o->flags & TEVVW_PRINT_KEEP_ENABLED));
    v.printingWithHostOptions = o != nullptr;
    const ViewOptions kept = v.options;
    if (o) takeHostOptions(v, *o);
    bool selectionOnly = o && (o->flags & TEVVW_PRINT_SELECTION) && o->selectionOnly;
    if (dialogFirst || (o && o->showPrintDialog)) {
        bool changed = false;
        const bool fixed = hostDC && !(o->flags & TEVVW_PRINT_PRINTER);
        const int go = runPrintDialog(v, UTDIALOGOWNER(v.window), fixed, selectionOnly, changed);
        // The engine hears of a new printer whether or not the job then goes ahead.
        if (changed) announcePrinterChange(v);
        if (!go) {
            v.options = kept;
            return 0;
        }
    }
    HDC dc = hostDC ? HDC{o->dc} : HDC{};
    if (!dc) {
        dc = CreateDC(v.driver.c_str(), v.device.c_str(), v.port.c_str(), nullptr);
        guard.ownDC(dc);
    }
    if (!dc) {
        v.options = kept;
        return 0;
    }
    PrintRecord record;
    fillPrintRecord(v, dc, record, guard.brush());
    record.wholeSection = selectionOnly ? 0 : 1;
    const bool hostStarts = o && o->hostStartsDocument;
    Job& j = job();
    resetPrintCancel();
    if (o && (o->flags & TEVVW_PRINT_ABORTPROC)) {
        j.hostAbort = o->abortProc;
    } else if (!o || o->showStatusDialog) {
        j.statusDialog = openStatusDialog(v);
        setStatusPage(j.statusDialog, 1);
    }
    if (!hostStarts) {
        const std::string name = jobName(v, o);
        if (Escape(dc, STARTDOC, static_cast<int>(name.size()), name.c_str(), nullptr) <= 0) j.error = true;
    }
    if (!j.error) {
        RECT band{};
        int got = Escape(dc, NEXTBAND, 0, nullptr, &band);
        // In a document the host runs, a section printed before may have left its last page open: that ends it.
        if (got > 0 && hostStarts && IsRectEmpty(band)) got = Escape(dc, NEXTBAND, 0, nullptr, &band);
        if (got <= 0) j.error = true;
        if (!j.error) {
            SetMapMode(dc, MM_TWIPS);
            record.band = bandInTwips(dc, band);
            if (SendMessage(v.display, kEnginePrint, 0, reinterpret_cast<LPARAM>(&record)) != 0) j.error = true;
        }
    }
    if (!hostStarts) {
        if (!j.error || j.aborted) {
            if (Escape(dc, ENDDOC, 0, nullptr, nullptr) <= 0) j.error = true;
        } else {
            Escape(dc, ABORTDOC, 0, nullptr, nullptr);
        }
    }
    const bool printed = !j.error && !j.aborted;
    v.options = kept;
    return printed ? 1 : 0;
}

namespace {

// Lets the status dialog see its Cancel between bands, or asks the host's abort routine.
void checkAbort(Job& j, HDC dc) {
    if (j.hostAbort) {
        if (!j.hostAbort(dc.value(), 0)) j.aborted = true;
        return;
    }
    MSG msg;
    while (!j.aborted && PeekMessage(&msg, HWND{}, 0, 0, PM_REMOVE)) {
        if (IsWindow(j.statusDialog) && IsDialogMessage(j.statusDialog, &msg)) continue;
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    if (printCancelled()) j.aborted = true;
}

}  // namespace

LRESULT nextBand(ViewContext& v, WPARAM flags, PrintRecord* r) {
    Job& j = job();
    if (r && !j.toHost) checkAbort(j, r->dc);
    if (j.aborted || !r) return -1;
    const bool lastPage = flags & 1;
    if (j.toHost) {
        const HWND pages{j.toHost->pageWindow};
        if (!IsWindow(pages)) return -1;
        if (lastPage) return 1;
        return SendMessage(pages, TEVVWM_PRINTTODCPAGE, 0, reinterpret_cast<LPARAM>(j.toHost));
    }
    SetMapMode(r->dc, MM_TWIPS);
    if (v.options.printHeader) drawHeader(v, *r);
    RECT band{};
    int got = Escape(r->dc, NEXTBAND, 0, nullptr, &band);
    if (got <= 0) {
        j.error = true;
        return got < 0 ? got : -1;
    }
    if (!IsRectEmpty(band)) {
        r->band = bandInTwips(r->dc, band);
        return 0;
    }
    if (!lastPage) {
        got = Escape(r->dc, NEXTBAND, 0, nullptr, &band);
        if (got <= 0) {
            j.error = true;
            return got < 0 ? got : -1;
        }
        r->band = bandInTwips(r->dc, band);
    }
    ++r->pageNumber;
    if (!lastPage) setStatusPage(j.statusDialog, r->pageNumber);
    return 1;
}

LRESULT printToDC(ViewContext& v, WPARAM wParam, TevPrintToDCRecord* host) {
    if (!host || !v.engineActive) return 0;
    if (refuseBusyOrMissing(v, false)) return 0;
    PrintGuard guard(v, true);
    job().toHost = host;
    const HDC dc{host->dc};
    SetMapMode(dc, MM_TWIPS);
    PrintRecord record;
    copyFace(v.printFont.face, host->font.face, sizeof host->font.face);
    fillPrintRecord(v, dc, record, guard.brush());
    record.wholeSection = 1;
    // The page is the host's area as distances down the page; the band counts upwards, as MM_TWIPS does.
    record.page = RECT{host->left, host->top, host->right, host->bottom};
    record.band = RECT{host->left, -host->top, host->right, -host->bottom};
    record.startOffset = host->startOffset;
    const LRESULT answer = SendMessage(v.display, kEnginePrint, wParam, reinterpret_cast<LPARAM>(&record));
    host->heightUsed = record.heightUsed;
    return answer != 0 || job().aborted ? 1 : 0;
}

}  // namespace vistrel::view
