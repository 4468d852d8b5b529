// What `vistrel print` and `vistrel rtf` run: a file printed into one PDF, or saved as one RTF file, section by
// section in a view that is never shown. The file is read to its end first, so that every section is known; each
// section is then shown in turn, and one that no engine prints or saves is passed over and named. Whatever ends a
// job, the target is written beside and renamed only once whole, so an existing file stays as it was.
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "contracts/chunk_access.h"
#include "core/viewwindow/host_app.h"
#include "core/viewwindow/rtf_join.h"
#include "core/viewwindow/view_window.h"
#include "platform/kernel/file.h"
#include "platform/kernel/throw.h"

namespace vistrel::view {
namespace {

// What an engine answers to a save as RTF when its sections have no text to save, such as a drawing's.
constexpr LRESULT kEngineSavesNoRtf = 5;

// The frame of a view for output, destroyed with everything in it however the job ends.
class HiddenView {
public:
    HiddenView() : frame_(makeHiddenFrame()) {}
    ~HiddenView() {
        if (frame_) DestroyWindow(frame_);
    }
    HiddenView(const HiddenView&) = delete;
    HiddenView& operator=(const HiddenView&) = delete;

    explicit operator bool() const { return static_cast<bool>(frame_); }
    HWND view() const { return viewOf(frame_); }

private:
    HWND frame_;
};

const char* kindOfSection(SectionType type) {
    switch (type) {
        case SectionType::Text:
            return "a document";
        case SectionType::Cells:
            return "a sheet";
        case SectionType::Fields:
            return "a table";
        case SectionType::Bitmap:
            return "a picture";
        case SectionType::Archive:
            return "an archive";
        case SectionType::Vector:
            return "a drawing";
    }
    return "this kind of section";
}

struct PassedOver {
    int number;  // from 1
    std::string name, why;
    std::string alone;  // the reason when it was the one section asked: the view's own words for it
};

// One job over a file's sections, in a view of its own that is never shown: the sections it asked for, and the
// ones it passed over. Those are told to the caller when something was written or when several were passed
// over; otherwise the reason for the one section asked is the job's answer.
class SectionJob {
public:
    SectionJob(int asked, TevViewerPassedOverProc tell, void* context, char* why, int whySize)
        : asked_(asked), tell_(tell), context_(context), why_(why), whySize_(whySize) {}

    // Opens the file in a view of its own and reads it to its end; false, with the reason kept, when it shows no
    // document.
    bool open(const char* path) {
        if (!hidden_) return fail("cannot make a window");
        if (!path) return fail("no file was named");
        if (asked_ < 0) return fail("there is no section " + std::to_string(asked_));
        view_ = hidden_.view();
        viewFile(view_, path);
        v_ = contextOf(view_);
        while (v_ && v_->documentOpen && v_->chunkerRunning && !v_->readToEnd)
            SendMessage(view_, kEngineReadAhead, 0, 0);
        if (!v_ || !v_->documentOpen) return fail(whyNotShown(view_));
        const int count = v_->chunkerRunning ? v_->lastSectionRead + 1 : 1;
        if (asked_ > count)
            return fail("there is no section " + std::to_string(asked_) + ": the file has " + std::to_string(count) +
                        (count == 1 ? " section" : " sections"));
        first_ = asked_ ? asked_ - 1 : 0;
        last_ = asked_ ? asked_ - 1 : count - 1;
        return true;
    }

    // Shows each section asked for in turn and hands those that an engine shows to `each`, which answers false
    // to end the job with a reason kept; the others are passed over. False when the job ended.
    template <class Each>
    bool eachSection(Each&& each) {
        for (int s = first_; s <= last_; ++s) {
            bool engine = false;
            if (!show(s, engine)) return false;
            if (engine && !each(s)) return false;
        }
        return true;
    }

    HWND view() const { return view_; }

    void passOver(int section, const std::string& why, const std::string& alone = {}) {
        passed_.push_back({section + 1, name(section), why, alone.empty() ? why : alone});
    }
    std::string name(int section) const {
        const SectionInfo i = info(section);
        return std::string(i.name, strnlen(i.name, sizeof i.name));
    }
    std::string kind(int section) const { return kindOfSection(info(section).type); }

    // The job ends without a file: 0, and the reason for the caller.
    int failed(const std::string& why) {
        fail(why);
        return failed();
    }
    int failed() {
        say(why_, whySize_, reason_);
        return 0;
    }
    bool fail(const std::string& why) {
        reason_ = why;
        return false;
    }

    // The job's answer once its sections are done: 1 when some were written, else 0 with the reason for the one
    // section asked, or `nothing` when there were several.
    int finish(std::size_t written, const char* nothing) {
        if (written > 0 || passed_.size() > 1) {
            for (const PassedOver& p : passed_)
                if (tell_) tell_(p.number, p.name.c_str(), p.why.c_str(), context_);
        }
        if (written > 0) return 1;
        return failed(passed_.size() == 1 ? passed_.front().alone : std::string(nothing));
    }

    ViewContext& context() const { return *v_; }

private:
    // Shows the section; false when a failure closed the view. Then `engine` says whether an engine shows it,
    // and when none does the section is passed over.
    bool show(int section, bool& engine) {
        SendMessage(view_, kShowSection, static_cast<WPARAM>(section), 0);
        if (!v_->documentOpen) return fail(whyNotShown(view_));
        engine = v_->engineActive;
        if (!engine) {
            const bool empty = info(section).flags & kSectionNoData;
            if (empty) {
                passOver(section, "it holds no data", whyNotShown(view_));
            } else {
                passOver(section, "no engine shows " + kind(section));
            }
        }
        return true;
    }

    SectionInfo info(int section) const {
        SectionInfo i{};
        if (v_ && v_->chunkerRunning) CHGETSECINFO(v_->filterBlock, static_cast<WORD>(section), &i);
        return i;
    }

    int asked_;
    TevViewerPassedOverProc tell_;
    void* context_;
    char* why_;
    int whySize_;
    const HiddenView hidden_;
    HWND view_;
    ViewContext* v_ = nullptr;
    int first_ = 0, last_ = -1;
    std::vector<PassedOver> passed_;
    std::string reason_;
};

// The PDF printer's job over the file: one document that each section prints its pages into.
class PdfDocument {
public:
    PdfDocument(const char* pdfPath, const std::string& name) : dc_(CreateDC("PDF", "PDF", pdfPath, nullptr)) {
        started_ = dc_ && Escape(dc_, STARTDOC, static_cast<int>(name.size()), name.c_str(), nullptr) > 0;
    }
    ~PdfDocument() {
        if (started_) Escape(dc_, ABORTDOC, 0, nullptr, nullptr);
        if (dc_) DeleteDC(dc_);
    }
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    bool started() const { return started_; }
    // The section shown, printed onto pages of its own.
    bool print(HWND view) {
        TevPrintOptionsRecord options{};
        options.size = sizeof options;
        options.flags = TEVVW_PRINT_DC | TEVVW_PRINT_KEEP_ENABLED;
        options.dc = dc_.value();
        options.hostStartsDocument = 1;
        return SendMessage(view, TEVVWM_PRINTOPTIONS, 0, reinterpret_cast<LPARAM>(&options)) == 1;
    }
    bool end() {
        started_ = false;
        return Escape(dc_, ENDDOC, 0, nullptr, nullptr) > 0;
    }

private:
    HDC dc_;
    bool started_ = false;
};

// A new, empty file beside a target, of our own making (never one that stood there), removed when dropped
// unless it was moved over the target.
class FileBeside {
public:
    explicit FileBeside(const std::string& target) {
        static std::atomic<unsigned> serial{0};
        for (int attempt = 0; attempt < 16 && !file_; ++attempt) {
            path_ = target + ".part" + std::to_string(::getpid()) + "-" + std::to_string(serial++);
            const HFILE made = CreateNewFile(path_, 0666);
            if (made != HFILE_ERROR) file_ = made;
        }
        if (!file_) path_.clear();
    }
    ~FileBeside() {
        close();
        if (!path_.empty()) ::unlink(path_.c_str());
    }
    FileBeside(const FileBeside&) = delete;
    FileBeside& operator=(const FileBeside&) = delete;

    explicit operator bool() const { return !path_.empty(); }
    const std::string& path() const { return path_; }
    HFILE file() const { return file_; }
    void close() {
        if (file_) _lclose(file_);
        file_ = HFILE{};
    }
    bool moveTo(const std::string& target) {
        close();
        if (std::rename(path_.c_str(), target.c_str()) != 0) return false;
        path_.clear();
        return true;
    }

private:
    std::string path_;
    HFILE file_{};
};

// Runs a job at the boundary with the host, which no exception may cross: memory that runs out, or a throw
// outside the view's own frames, ends the job as a failure, and the job's files are gone with it.
template <class Job>
int atTheBoundary(char* why, int whySize, Job&& job) {
    try {
        return job();
    } catch (const std::bad_alloc&) {
        say(why, whySize, "there is not enough memory");
    } catch (const CatchThrow&) {
        say(why, whySize, "the job was ended by an error");
    }
    return 0;
}

// The parts joined into the target, or the one part moved over it.
bool writeRtf(std::vector<std::unique_ptr<FileBeside>>& files, const std::vector<RtfPart>& parts,
              const std::string& target) {
    if (parts.size() == 1) return files.front()->moveTo(target);
    FileBeside joined(target);
    return joined && joinRtf(parts, joined.file()) && joined.moveTo(target);
}

}  // namespace
}  // namespace vistrel::view

using namespace vistrel;
using namespace vistrel::view;

namespace {

int printSections(const char* path, const char* pdfPath, int section, TevViewerPassedOverProc passedOver, void* context,
                  char* why, int whySize) {
    SectionJob job(section, passedOver, context, why, whySize);
    if (!pdfPath) return job.failed("no PDF file was named");
    if (!job.open(path)) return job.failed();
    PdfDocument pdf(pdfPath, jobName(job.context(), nullptr));
    if (!pdf.started()) return job.failed("the PDF file could not be written");
    std::size_t printed = 0;
    const bool done = job.eachSection([&](int) {
        if (!pdf.print(job.view())) return job.fail("the printer did not finish the job");
        ++printed;
        return true;
    });
    if (!done) return job.failed();
    if (printed > 0 && !pdf.end()) return job.failed("the PDF file could not be written");
    return job.finish(printed, "no section of the file can be printed");
}

int saveRtfSections(const char* path, const char* rtfPath, int section, TevViewerPassedOverProc passedOver,
                    void* context, char* why, int whySize) {
    SectionJob job(section, passedOver, context, why, whySize);
    if (!rtfPath) return job.failed("no RTF file was named");
    if (!job.open(path)) return job.failed();
    std::vector<std::unique_ptr<FileBeside>> files;
    std::vector<RtfPart> parts;
    const bool done = job.eachSection([&](int s) {
        auto file = std::make_unique<FileBeside>(rtfPath);
        if (!*file) return job.fail("the RTF file could not be written");
        file->close();  // only its name is the engine's, which writes beside it and moves its file over it
        const LRESULT answer =
            SendMessage(job.view(), TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(file->path().c_str()));
        if (answer == kEngineSavesNoRtf) {
            job.passOver(s, "no engine saves " + job.kind(s) + " as RTF");
            return true;
        }
        if (answer != 0) return job.fail("the RTF file could not be written");
        const std::string name = job.name(s);
        parts.push_back({file->path(), name.empty() ? "Section " + std::to_string(s + 1) : name});
        files.push_back(std::move(file));
        return true;
    });
    if (!done) return job.failed();
    if (!parts.empty() && !writeRtf(files, parts, rtfPath)) return job.failed("the RTF file could not be written");
    return job.finish(parts.size(), "no section of the file can be saved as RTF");
}

}  // namespace

extern "C" VISTREL_EXPORT int TevViewerPrintSections(const char* path, const char* pdfPath, int section,
                                                     TevViewerPassedOverProc passedOver, void* context, char* why,
                                                     int whySize) {
    startModule();
    return atTheBoundary(why, whySize,
                         [&] { return printSections(path, pdfPath, section, passedOver, context, why, whySize); });
}

extern "C" VISTREL_EXPORT int TevViewerSaveRtfSections(const char* path, const char* rtfPath, int section,
                                                       TevViewerPassedOverProc passedOver, void* context, char* why,
                                                       int whySize) {
    startModule();
    return atTheBoundary(why, whySize,
                         [&] { return saveRtfSections(path, rtfPath, section, passedOver, context, why, whySize); });
}

extern "C" VISTREL_EXPORT int TevViewerPrint(const char* path, const char* pdfPath, char* why, int whySize) {
    return TevViewerPrintSections(path, pdfPath, 0, nullptr, nullptr, why, whySize);
}

extern "C" VISTREL_EXPORT int TevViewerSaveRtf(const char* path, const char* rtfPath, char* why, int whySize) {
    return TevViewerSaveRtfSections(path, rtfPath, 0, nullptr, nullptr, why, whySize);
}
