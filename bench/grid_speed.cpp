// grid_speed MODULE ONE FULL EIGHTH OUT_DIR: the spreadsheet engine's costs, in processor seconds within one
// run, over sheets read through the filter module: the first screen of ONE (a row) and of FULL (a long sheet),
// which is the open, its first read step and the paint as the window shows, and a paint more of each;
// fifty pages down near FULL's start and near its end; and, for EIGHTH (an eighth of FULL's cells) and FULL,
// select all with copy, save as RTF and print into a PDF file. Prints one "name seconds" line for each figure,
// the least of a few tries.
#include <algorithm>
#include <cstdio>
#include <ctime>
#include <functional>
#include <stdexcept>
#include <string>

#include "platform/kernel/throw.h"
#include "tests/support/stand_in_view.h"

namespace {

using namespace vistrel;

double seconds(const std::function<void()>& work) {
    const auto now = [] {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
    };
    const double start = now();
    work();
    return now() - start;
}

// The least of a few tries: the figure least disturbed by the machine.
double least(int tries, const std::function<void()>& work) {
    double best = seconds(work);
    for (int k = 1; k < tries; ++k) best = std::min(best, seconds(work));
    return best;
}

class Sheet : public test::StandInView {
public:
    Sheet(const std::string& module, const std::string& path) : StandInView("QE70SS.DLL", module, path) {}
    void readAll() {
        run().readAll();
        send(kEngineMoreData);
    }
};

void report(const char* name, double value) {
    std::printf("%s %.6f\n", name, value);
}

int run(const std::string& module, const std::string& one, const std::string& full, const std::string& eighth,
        const std::string& out) {
    constexpr int kTries = 5;
    constexpr int kOutputTries = 3;  // select all with copy, save and print, which take seconds
    constexpr int kPages = 50;
    constexpr int kThumbNearEnd = 4000;
    // The open, its first read step and the first paint, as the window shows; and, apart, a paint more.
    const auto firstScreen = [&](const std::string& path) {
        return least(kTries, [&] {
            Sheet s(module, path);
            if (s.painted.empty()) throw std::runtime_error("the first screen was not painted");
        });
    };
    const auto repaint = [&](const std::string& path) {
        Sheet s(module, path);
        return least(kTries, [&] { s.paint(); });
    };
    report("first_screen_one_row", firstScreen(one));
    report("first_screen_full", firstScreen(full));
    report("repaint_one_row", repaint(one));
    report("repaint_full", repaint(full));
    {
        Sheet s(module, full);
        s.readAll();
        s.paint();
        const auto pages = [&] {
            return seconds([&] {
                for (int k = 0; k < kPages; ++k) {
                    s.send(WM_KEYDOWN, VK_NEXT, 0);
                    s.paint();
                }
            });
        };
        report("pages_near_start", pages());
        s.send(WM_VSCROLL, SB_THUMBPOSITION, kThumbNearEnd);
        s.paint();
        report("pages_near_end", pages());
    }
    const std::pair<const char*, const std::string*> sizes[] = {{"eighth", &eighth}, {"full", &full}};
    for (const auto& [name, path] : sizes) {
        Sheet s(module, *path);
        s.readAll();
        const std::string tag(name);
        report(("copy_" + tag).c_str(), least(kOutputTries, [&] {
                   s.send(TEVVWM_SELECTALL);
                   s.send(TEVVWM_COPY);
               }));
        const std::string rtf = out + "/speed.rtf";
        report(("save_" + tag).c_str(),
               least(kOutputTries, [&] { s.send(TEVVWM_SAVEASRTF, 0, reinterpret_cast<LPARAM>(rtf.c_str())); }));
        report(("print_" + tag).c_str(),
               least(kOutputTries, [&] { test::printIntoPdf(s, out + "/speed.pdf", test::letterPages()); }));
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::fputs("usage: grid_speed MODULE ONE FULL EIGHTH OUT_DIR\n", stderr);
        return 2;
    }
    try {
        return run(argv[1], argv[2], argv[3], argv[4], argv[5]);
    } catch (const vistrel::CatchThrow& e) {
        std::fprintf(stderr, "grid_speed: reading failed (code %d)\n", e.code());
        return 1;
    }
}
