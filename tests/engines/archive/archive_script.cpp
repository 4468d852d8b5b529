// A filter for the archive engine's tests whose file is a script of archive entries, one a line, so that a
// test builds an archive from a readable recipe and reads it through the real chunker; its special routine
// extracts an entry as the archive filter does, writing bytes made from the entry's number and name.
//
//     VSCRIPT ARCHIVE                                   first line
//     entry name=a/b/c.txt size=100 date=0x2C21 time=0x4800 comment=A\x20comment
//     3000*entry name=f%.txt size=10                    3000 entries; % becomes the repetition
//     entry name=x.bin size=70000 damaged=1             extraction writes part of it and answers 2
//     entry name=x.bin size=10 status=TFFT              listed as encrypted
//     eof
//
// Keys: name (with its directory), size, packed, date, time, method, comment, status, crc, host, damaged.
// Values are words without spaces; \xHH gives any byte. Two keys act as the user would meanwhile:
// cancel=1 clicks the progress dialog's Cancel before the first progress report; post=1 posts WM_USER to, and
// click=1 clicks into, the top-level window titled "ArchiveTestSink" while the entry is written.
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "contracts/archive_extract.h"
#include "filters/frame/exports.h"
#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/user/dialog.h"
#include "platform/user/testing.h"
#include "tests/support/script_lines.h"

namespace vistrel {
namespace {

using frame::Flow;
namespace script = test::script;
using test::script::split;
using test::script::unescaped;

// The frame filter's saved state: open() resets it, seek() goes back to position, and read() hands
// the whole of it to the line runner.
struct SaveData {
    long position = 0;
    long done = 0;
};

// One script line after parsing, with defaults for each key left out. put() lists the text and
// number fields, while damaged, cancel, post and click matter only to doSpecial(). packed is not
// derived from size: an entry with size=100 alone lists a packed size of 0.
struct ScriptEntry {
    std::string name, directory, comment, method = "Deflated", status = "FFFF", crc = "0", host = "MS-DOS and OS/2";
    unsigned long size = 0, packed = 0;
    // A DOS date packs the years since 1980, the month and the day into 7, 4 and 5 bits: 0x2C21
    // holds 22, 1 and 1, so 1 January 2002.
    WORD date = 0x2C21, time = 0;
    bool damaged = false;
    bool cancel = false;
    bool post = false;
    bool click = false;
};

// Finds the first window whose whole title equals the one given, or returns a null handle. The
// callback captures nothing, so the title and the answer travel through its LPARAM. The buffer
// holds 63 characters and a terminator, so a longer title cannot match.
HWND topLevel(const char* title) {
    struct Search {
        const char* title;
        HWND found;
    } search{title, {}};
    EnumTaskWindows(
        HINSTANCE{},
        [](HWND w, LPARAM data) -> BOOL {
            auto* s = reinterpret_cast<Search*>(data);
            char text[64] = {};
            GetWindowText(w, text, sizeof text);
            if (std::strcmp(text, s->title) != 0) return 1;
            s->found = w;
            return 0;
        },
        reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Starts at word 1 because word 0 is the keyword. Words without '=' and unknown keys are passed
// over, and a key given twice keeps its last value.
ScriptEntry parse(const std::vector<std::string>& words, long repetition) {
    ScriptEntry e;
    for (std::size_t k = 1; k < words.size(); ++k) {
        const auto eq = words[k].find('=');
        if (eq == std::string::npos) continue;
        const std::string key = words[k].substr(0, eq);
        std::string value = unescaped(words[k].substr(eq + 1));
        // Escapes are already resolved here, so a % written as \x25 is replaced too. The loop ends
        // because the digits put in contain no %: for repetition 12, f%.txt becomes f12.txt.
        for (auto at = value.find('%'); at != std::string::npos; at = value.find('%'))
            value.replace(at, 1, std::to_string(repetition));
        // Base 0 takes the notation from the prefix: 0x4800 is hexadecimal, 100 decimal and 010
        // octal, thus 8. Text that is no number gives 0, which also leaves the flags off.
        const unsigned long number = std::strtoul(value.c_str(), nullptr, 0);
        if (key == "name") {
            // Splits at the last slash: a/b/c.txt gives the directory a/b and the name c.txt.
            const auto slash = value.find_last_of('/');
            e.name = slash == std::string::npos ? value : value.substr(slash + 1);
            e.directory = slash == std::string::npos ? std::string() : value.substr(0, slash);
        } else if (key == "size") {
            e.size = number;
        } else if (key == "packed") {
            e.packed = number;
        } else if (key == "date") {
            e.date = static_cast<WORD>(number);
        } else if (key == "time") {
            e.time = static_cast<WORD>(number);
        } else if (key == "method") {
            e.method = value;
        } else if (key == "comment") {
            e.comment = value;
        } else if (key == "status") {
            e.status = value;
        } else if (key == "crc") {
            e.crc = value;
        } else if (key == "host") {
            e.host = value;
        } else if (key == "damaged") {
            e.damaged = number != 0;
        } else if (key == "cancel") {
            e.cancel = number != 0;
        } else if (key == "post") {
            e.post = number != 0;
        } else if (key == "click") {
            e.click = number != 0;
        }
    }
    return e;
}

// Serves an archive in two ways: read() lists the entries in script order, and doSpecial()
// extracts one by its number, scanning the script again from first_. Both must count repetitions
// alike, or an extracted entry would not be the one listed under that number.
class ArchiveScript : public frame::Filter<SaveData> {
public:
    static constexpr FilterFormatEntry kFormats[] = {{1, FormatClass::Archive, "Archive script"}};

    OpenResult open(FormatId) {
        const std::vector<std::string> words = split(script::line(in));
        if (words.size() < 2 || words[0] != "VSCRIPT" || words[1] != "ARCHIVE") return OpenResult::BadFile;
        charSet = CharSet::Oem;
        saved = {};
        saved.position = in.tell();
        // Kept apart from saved.position, which belongs to resuming the listing, so that find()
        // can count from the first entry line at any time.
        first_ = saved.position;
        return OpenResult::Ok;
    }

    void section() {
        out.putSectionType(SectionType::Archive);
        out.putSectionName("Archive Section");
    }

    void tell() {}
    void seek() { in.seek(saved.position); }

    void read() {
        // An eof line puts the end break itself and stops the run; the break after the run serves
        // a script that ends without one. The run also stops when put() answers Stop.
        const bool ended =
            script::runLines(in, saved, [this](const std::vector<std::string>& w, const std::string&, long k) {
                if (w[0] == "eof") {
                    out.putBreak(BreakType::EndOfFile);
                    return false;
                }
                return w[0] != "entry" || put(parse(w, k)) != Flow::Stop;
            });
        if (ended) out.putBreak(BreakType::EndOfFile);
    }

    // Extraction: a1 the request's handle, a2 the progress routine, a3 its value, a4 the result WORD.
    SHORT doSpecial(DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR) {
        // The outcome goes into this WORD, not into the return value, which is 0 on every path.
        // Without the pointer there is nowhere to report, so nothing is extracted.
        auto* result = reinterpret_cast<WORD*>(a4);
        const auto progress = reinterpret_cast<ArchiveProgress>(a2);
        if (!result) return 0;
        *result = static_cast<WORD>(ArchiveExtractResult::Ok);
        const GlobalLockGuard<ZipExtractRequest> request(HGLOBAL{static_cast<WORD>(a1)});
        if (!request) return 0;
        ScriptEntry e;
        if (!find(request.get()->entry, e)) {
            *result = static_cast<WORD>(ArchiveExtractResult::DataError);
            return 0;
        }
        const HFILE output = request.get()->output;
        // The simulated user actions come before the first byte is written, so that a click on
        // Cancel is already waiting when the first progress report is made.
        if (e.post) PostMessage(topLevel("ArchiveTestSink"), WM_USER, request.get()->entry, 0);
        if (e.click) testing::Click(topLevel("ArchiveTestSink"), 2, 2);
        if (e.cancel) {
            if (const HWND dialog = topLevel("Extracting")) testing::Click(GetDlgItem(dialog, IDCANCEL), 4, 4);
        }
        std::string window;
        unsigned long written = 0;
        // A damaged entry stops halfway and then answers DataError: of 70000 bytes, 35000 are
        // written, as four blocks of 8192 and a last one of 2232.
        const unsigned long limit = e.damaged ? e.size / 2 : e.size;
        // Must stay the same as the pattern in contentOf() of the test host, which predicts these
        // bytes. The name is the one without its directory.
        const std::string pattern = "entry " + std::to_string(request.get()->entry) + " " + e.name + "\n";
        for (unsigned long k = 0; k < limit; ++k) {
            window += pattern[k % pattern.size()];
            // Writes at each full block and at the last byte, so the tail is not lost. An entry
            // with a limit of 0 never gets here and leaves the output untouched.
            if (window.size() == 8192 || k + 1 == limit) {
                // A short count is a failure as well as an error answer: both differ from the
                // block's size.
                if (_lwrite(output, window.data(), window.size()) != static_cast<long>(window.size())) {
                    *result = static_cast<WORD>(ArchiveExtractResult::WriteFailed);
                    return 0;
                }
                written += static_cast<unsigned long>(window.size());
                window.clear();
                // The multiplication is done in 64 bits so that large entries do not overflow a
                // 32-bit long. The size cannot be 0 inside the loop. For 70000 bytes the first
                // report is 8192 * 100 / 70000 = 11. A nonzero answer ends the extraction at once.
                if (progress && progress(a3, static_cast<DWORD>(written * 100ull / e.size))) return 0;
            }
        }
        if (e.damaged) {
            *result = static_cast<WORD>(ArchiveExtractResult::DataError);
            return 0;
        }
        // For an empty entry this is the only report, since the loop made none.
        if (progress) progress(a3, 100);
        return 0;
    }

private:
    static std::vector<std::string> command(const std::string& text, long& times) {
        const script::Repeated r = script::repeated(text);
        times = r.times;
        return split(r.command);
    }

    bool find(std::size_t wanted, ScriptEntry& e) {
        in.seek(first_);
        std::size_t count = 0;
        for (;;) {
            const long start = in.tell();
            const std::string text = script::line(in);
            // A read that does not advance means the end of the file; an empty line does advance
            // and is skipped below.
            if (in.tell() == start || text == "eof") return false;
            long times = 1;
            const std::vector<std::string> w = command(text, times);
            if (w.empty() || w[0] != "entry") continue;
            if (wanted < count + static_cast<std::size_t>(times)) {
                e = parse(w, static_cast<long>(wanted - count));
                return true;
            }
            count += static_cast<std::size_t>(times);
        }
    }

    static std::span<const BYTE> bytes(const std::string& s) {
        return std::span<const BYTE>(reinterpret_cast<const BYTE*>(s.data()), s.size());
    }

    Flow put(const ScriptEntry& e) {
        const std::string size = std::to_string(e.size) + " bytes";
        const std::string packed = std::to_string(e.packed);
        // Low byte first whatever the machine's own order: 0x2C21 goes out as 21 2C.
        const BYTE date[2] = {static_cast<BYTE>(e.date), static_cast<BYTE>(e.date >> 8)};
        const BYTE time[2] = {static_cast<BYTE>(e.time), static_cast<BYTE>(e.time >> 8)};
        out.putArchiveField(ArchiveFieldId::Name, bytes(e.name));
        if (!e.directory.empty()) out.putArchiveField(ArchiveFieldId::Directory, bytes(e.directory));
        out.putArchiveField(ArchiveFieldId::Comment, bytes(e.comment));
        out.putArchiveField(ArchiveFieldId::Method, bytes(e.method));
        out.putArchiveField(ArchiveFieldId::SizeText, bytes(size));
        out.putArchiveField(ArchiveFieldId::HostSystem, bytes(e.host));
        out.putArchiveField(ArchiveFieldId::Crc, bytes(e.crc));
        out.putArchiveField(ArchiveFieldId::PackedSize, bytes(packed));
        out.putArchiveField(ArchiveFieldId::DosDate, std::span<const BYTE>(date, 2));
        out.putArchiveField(ArchiveFieldId::DosTime, std::span<const BYTE>(time, 2));
        out.putArchiveField(ArchiveFieldId::StatusText, bytes(e.status));
        // Closes the entry after all its fields. The answer goes back to read(), which stops the
        // run on Stop.
        return out.putBreak(BreakType::ArchiveEntry);
    }

    long first_ = 0;
};

}  // namespace
}  // namespace vistrel

VISTREL_FILTER(vistrel::ArchiveScript)
