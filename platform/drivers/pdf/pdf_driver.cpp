// The PDF printer: a printer driver whose port is the file it writes. Pages are Cairo PDF pages at 300 device
// pixels to the inch inside a quarter-inch unprintable margin, and text keeps its characters, so the file can
// be searched. A job writes to a temporary file beside the target and renames it only at its end, so that a
// failed or cancelled job leaves no partial file and an existing file stays as it was.
#include <cairo-pdf.h>
#include <unistd.h>

#include <strings.h>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "platform/drivers/common/cairo_device.h"
#include "platform/kernel/module.h"
#include "platform/kernel/profile.h"
#include "platform/user/dialog.h"

namespace vistrel::drivers {

namespace {

constexpr int kDotsPerInch = 300;
constexpr double kPointsPerDot = 72.0 / kDotsPerInch;
constexpr int kMargin = kDotsPerInch / 4;

struct Paper {
    const char* name;
    int width;  // dots
    int height;
};

constexpr Paper kPapers[] = {{"Letter", 2550, 3300}, {"A4", 2480, 3508}, {"Legal", 2550, 4200}};

const Paper& paperNamed(const std::string& name) {
    for (const Paper& p : kPapers) {
        if (strcasecmp(p.name, name.c_str()) == 0) return p;
    }
    return kPapers[0];
}

gdi::DeviceInfo printerInfo(const Paper& paper) {
    gdi::DeviceInfo info;
    info.technology = gdi::Technology::RasterPrinter;
    info.width = paper.width - 2 * kMargin;
    info.height = paper.height - 2 * kMargin;
    info.pixelsPerInchX = info.pixelsPerInchY = kDotsPerInch;
    info.bitsPerPixel = 24;
    info.sheetWidth = paper.width;
    info.sheetHeight = paper.height;
    info.offsetX = info.offsetY = kMargin;
    return info;
}

cairo_surface_t* measuringSurface() {
    return cairo_image_surface_create(CAIRO_FORMAT_RGB24, 1, 1);
}

class PdfPrinter : public CairoDevice {
public:
    PdfPrinter(cairo_surface_t* measuring, const Paper& paper, std::string file)
        : CairoDevice(measuring, printerInfo(paper), kPointsPerDot), paper_(paper), file_(std::move(file)) {}
    ~PdfPrinter() override { abortDocument(); }

    bool startDocument(const std::string& jobName) override {
        if (job_ || file_.empty()) return false;
        temp_ = file_ + ".partXXXXXX";
        const int fd = mkstemp(temp_.data());
        if (fd < 0) return false;
        close(fd);
        job_ = cairo_pdf_surface_create(temp_.c_str(), paper_.width * kPointsPerDot, paper_.height * kPointsPerDot);
        if (cairo_surface_status(job_) != CAIRO_STATUS_SUCCESS) {
            abortDocument();
            return false;
        }
        if (!jobName.empty()) cairo_pdf_surface_set_metadata(job_, CAIRO_PDF_METADATA_TITLE, jobName.c_str());
        replaceSurface(job_, info().width, info().height);
        setSurfaceOffset(kMargin * kPointsPerDot, kMargin * kPointsPerDot);
        return true;
    }

    bool endPage() override {
        if (!job_) return false;
        cairo_show_page(context());
        return cairo_surface_status(job_) == CAIRO_STATUS_SUCCESS;
    }

    bool endDocument() override {
        if (!job_) return false;
        cairo_surface_finish(job_);
        const bool written = cairo_surface_status(job_) == CAIRO_STATUS_SUCCESS;
        release();
        if (!written || std::rename(temp_.c_str(), file_.c_str()) != 0) {
            std::remove(temp_.c_str());
            return false;
        }
        return true;
    }

    void abortDocument() override {
        if (!job_) return;
        cairo_surface_finish(job_);
        release();
        std::remove(temp_.c_str());
    }

private:
    void release() {
        cairo_surface_t* measuring = measuringSurface();
        replaceSurface(measuring, info().width, info().height);
        cairo_surface_destroy(measuring);
        cairo_surface_destroy(job_);
        job_ = nullptr;
    }

    Paper paper_;
    std::string file_;
    std::string temp_;
    cairo_surface_t* job_ = nullptr;
};

}  // namespace

}  // namespace vistrel::drivers

using namespace vistrel;

namespace {

// Where a printer that has not been set up prints: vistrel.pdf in the home directory.
std::string defaultFile() {
    const char* home = std::getenv("HOME");
    return std::string(home && *home ? home : "/tmp") + "/vistrel.pdf";
}

}  // namespace

// The device name's section of WIN.INI holds the paper ("paper=A4") and the file for the port "PDF:".
extern "C" VISTREL_EXPORT gdi::Device* vistrel_open_device(const char* device, const char* port) {
    const std::string section = device && *device ? device : "PDF";
    std::string file = port ? port : "";
    if (file.empty() || strcasecmp(file.c_str(), "PDF:") == 0) file = GetProfileString(section, "file", defaultFile());
    const drivers::Paper& paper = drivers::paperNamed(GetProfileString(section, "paper", "Letter"));
    cairo_surface_t* measuring = drivers::measuringSurface();
    drivers::PdfPrinter* printer = nullptr;
    try {
        printer = new drivers::PdfPrinter(measuring, paper, file);
    } catch (const std::bad_alloc&) {
        // No device: the context is not made, and the measuring surface still goes.
    }
    cairo_surface_destroy(measuring);
    return printer;
}

// The setup dialog of the printer (ordinal 13): the driver's device-mode routine: the paper and the file that the port
// "PDF:" writes.
namespace vistrel::drivers {

namespace {

enum : WORD { kLetter = 101, kA4 = 102, kLegal = 103, kFileLabel = 104, kFile = 105 };

constexpr DialogItem kSetupItems[] = {
    {"BUTTON", "Paper", 100, BS_GROUPBOX, 6, 4, 148, 46},
    {"BUTTON", "&Letter (8.5 x 11 in)", kLetter, BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 12, 15, 136, 10},
    {"BUTTON", "&A4 (210 x 297 mm)", kA4, BS_AUTORADIOBUTTON, 12, 26, 136, 10},
    {"BUTTON", "Le&gal (8.5 x 14 in)", kLegal, BS_AUTORADIOBUTTON, 12, 37, 136, 10},
    {"STATIC", "&File:", kFileLabel, SS_LEFT, 6, 58, 22, 10},
    {"EDIT", "", kFile, WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | WS_GROUP, 30, 56, 124, 12},
    {"BUTTON", "OK", IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 50, 76, 50, 14},
    {"BUTTON", "Cancel", IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 104, 76, 50, 14},
};
constexpr DialogTemplate kSetup{"PDF Printer Setup", WS_CAPTION | DS_MODALFRAME, 0, 0, 160, 96, "Helv", 8, kSetupItems};

struct SetupRequest {
    std::string section;
};

BOOL setupProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    static SetupRequest* request;
    if (message == WM_INITDIALOG) {
        request = reinterpret_cast<SetupRequest*>(lParam);
        const std::string paper = GetProfileString(request->section, "paper", "Letter");
        const WORD chosen = strcasecmp(paper.c_str(), "A4") == 0      ? kA4
                            : strcasecmp(paper.c_str(), "Legal") == 0 ? kLegal
                                                                      : kLetter;
        CheckRadioButton(dialog, kLetter, kLegal, chosen);
        SetDlgItemText(dialog, kFile, GetProfileString(request->section, "file", defaultFile()).c_str());
        return true;
    }
    if (message != WM_COMMAND) return false;
    if (wParam == IDOK) {
        const char* paper = IsDlgButtonChecked(dialog, kA4)      ? "A4"
                            : IsDlgButtonChecked(dialog, kLegal) ? "Legal"
                                                                 : "Letter";
        char file[4096] = {};
        GetDlgItemText(dialog, kFile, file, sizeof file);
        const bool saved =
            WriteProfileString(request->section, "paper", paper) && WriteProfileString(request->section, "file", file);
        EndDialog(dialog, saved ? IDOK : IDCANCEL);
        return true;
    }
    if (wParam == IDCANCEL) {
        EndDialog(dialog, IDCANCEL);
        return true;
    }
    return false;
}

// IDOK when the settings were changed and stored.
int DeviceMode(HWND owner, HINSTANCE, const char* device, const char* /*port*/) {
    SetupRequest request{device && *device ? device : "PDF"};
    return DialogBoxParam(HINSTANCE{}, kSetup, owner, setupProc, reinterpret_cast<LPARAM>(&request));
}

}  // namespace

}  // namespace vistrel::drivers

extern "C" VISTREL_EXPORT const vistrel::OrdinalEntry vistrel_ordinals[] = {
    {13, reinterpret_cast<vistrel::FARPROC>(&vistrel::drivers::DeviceMode)},
    {0, nullptr},
};
