// The filter check.
#include "tests/support/filter_check.h"

#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <random>
#include <utility>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

struct TakenPosition {
    std::vector<BYTE> save;
    std::vector<BYTE> sectionData;  // of the section being read, which a reader restores with the position
    std::vector<FieldInfo> fields;  // of that section, which a reader keeps with it
    std::size_t offset;             // into the styled output, just after the break
    bool inTable;                   // a chunk that starts here starts inside a table
    WORD columns;                   // of the cell section the position lies in
};

std::string describe(const StyledChar& c) {
    std::string s = "'" + c.glyph + "' attrs=" + std::to_string(c.state.attributes) +
                    " height=" + std::to_string(c.state.height) + " font=" + c.state.font +
                    " align=" + std::to_string(c.state.align) + " indents=" + std::to_string(c.state.indents[0]) + "," +
                    std::to_string(c.state.indents[1]) + "," + std::to_string(c.state.indents[2]) +
                    " margins=" + std::to_string(c.state.margins[0]) + "," + std::to_string(c.state.margins[1]) +
                    " spacing=" + c.state.spacing + " tabs=" + c.state.tabs;
    if (!c.state.vector.empty()) s += " vector: " + c.state.vector;
    return s;
}

// The index of the first difference, or npos.
std::size_t firstDifference(const std::vector<StyledChar>& a, std::size_t from, const std::vector<StyledChar>& b) {
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (from + i >= a.size() || !(a[from + i] == b[i])) return i;
    }
    return std::string::npos;
}

bool endsParagraph(const std::string& glyph) {
    return !glyph.empty() && (glyph.back() == '\n' || glyph == "<cell>" || glyph == "<c>");
}

// The output as a reader keeps it: a reader holds the last paragraph property given in a paragraph for the whole
// paragraph, so every character takes the alignment, indents, margins, spacing and tabs in force at its
// paragraph's end. A paragraph still open at the end keeps what each character was given; the end of the file
// belongs to no paragraph.
std::vector<StyledChar> asReaderKeepsIt(std::vector<StyledChar> out) {
    const auto takeParagraph = [](TextState& state, const TextState& from) {
        state.align = from.align;
        std::copy(std::begin(from.indents), std::end(from.indents), std::begin(state.indents));
        std::copy(std::begin(from.margins), std::end(from.margins), std::begin(state.margins));
        state.spacing = from.spacing;
        state.tabs = from.tabs;
    };
    const TextState* end = nullptr;
    for (auto c = out.rbegin(); c != out.rend(); ++c) {
        if (c->glyph == "<eof>") {
            takeParagraph(c->state, TextState{});
        } else if (endsParagraph(c->glyph)) {
            end = &c->state;
        } else if (end) {
            takeParagraph(c->state, *end);
        }
    }
    return out;
}

// Whether a read step ended its section: the runner then declares the next one, so the sink's flag is gone.
bool endsSection(const std::vector<StyledChar>& segment) {
    return !segment.empty() && segment.back().glyph == "<section end>\n";
}

std::vector<StyledChar> readStraight(const std::string& module, const std::string& path, WORD formatId, bool* ended) {
    FilterRun run(module, path, formatId);
    *ended = !run.opened();  // a refusal ends at once
    if (!run.opened()) return {};
    TraceSink sink;
    run.start(sink);
    *ended = run.readAll();
    return sink.styled();
}

std::string shortName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Indexes 0..count-1, or `most` of them spread evenly, in a shuffled order.
std::vector<std::size_t> sampleOrder(std::size_t count, std::size_t most, unsigned seed) {
    std::vector<std::size_t> order;
    if (count <= most) {
        for (std::size_t i = 0; i < count; ++i) order.push_back(i);
    } else {
        for (std::size_t i = 0; i < most; ++i) order.push_back(i * count / most);
    }
    std::mt19937 random(seed);
    std::shuffle(order.begin(), order.end(), random);
    return order;
}

// Whether the filter ends properly on these bytes, read in this process; a sentence when it does not.
std::string endsProperlyHere(const std::string& module, const Bytes& bytes, WORD formatId) {
    const TempFile file(bytes);
    FilterRun run(module, file.path(), formatId);
    if (!run.loaded()) return "cannot be loaded";
    if (!run.opened()) return {};
    TraceSink sink;
    sink.keepsOutput = false;  // only the end matters, and damage can make the output large
    run.start(sink);
    try {
        if (!run.readAll(4 * bytes.size() + 10000)) return "does not end (more read steps than the file has bytes)";
    } catch (const TraceRunaway&) {
        return "does not end (runaway output)";
    }
    return {};
}

// The damaged variants of a file, made one at a time by index: the file cut short at a spread of lengths, then
// with a few bytes changed at random (the changes drawn once, from a seed of the file's size).
class DamagedVariants {
public:
    DamagedVariants(const Bytes& original, const FilterCheckLimits& limits)
        : original_(original), cuts_(sampleOrder(original.size(), limits.truncations, 1)) {
        std::mt19937 random(static_cast<unsigned>(original.size()));
        for (std::size_t v = 0; v < limits.corruptions && !original.empty(); ++v) {
            std::vector<std::pair<std::size_t, BYTE>> edits(1 + random() % 8);
            for (auto& [at, value] : edits) {
                at = random() % original.size();
                value = static_cast<BYTE>(random());
            }
            changes_.push_back(std::move(edits));
        }
    }

    std::size_t size() const { return cuts_.size() + changes_.size(); }
    std::string name(std::size_t i) const {
        if (i < cuts_.size()) return "cut to " + std::to_string(cuts_[i]) + " bytes";
        return "with changed bytes (variant " + std::to_string(i - cuts_.size()) + ")";
    }
    Bytes bytes(std::size_t i) const {
        if (i < cuts_.size()) return Bytes(original_.begin(), original_.begin() + static_cast<long>(cuts_[i]));
        Bytes changed = original_;
        for (const auto& [at, value] : changes_[i - cuts_.size()]) changed[at] = value;
        return changed;
    }

private:
    const Bytes& original_;
    std::vector<std::size_t> cuts_;
    std::vector<std::vector<std::pair<std::size_t, BYTE>>> changes_;
};

// Reads the variants in child processes, so that a crash or a hang that calls nothing is reported, not suffered.
// One child reads one variant after another and reports each as it ends; when a child dies, the variant it was
// reading is the one at fault, and a new child goes on with the next. Faults come back by variant.
class VariantReader {
    static constexpr unsigned kClockLimitFactor = 4;

public:
    VariantReader(const std::string& module, const DamagedVariants& variants, unsigned seconds, WORD formatId)
        : module_(module), variants_(variants), seconds_(seconds), formatId_(formatId) {}

    std::vector<std::pair<std::size_t, std::string>> read(const std::vector<std::size_t>& chosen) {
        std::vector<std::pair<std::size_t, std::string>> faults;
        for (std::size_t next = 0; next < chosen.size();) next = readInChild(chosen, next, faults);
        return faults;
    }

private:
    // Reads chosen[from...] in one child; answers where the next child starts.
    std::size_t readInChild(const std::vector<std::size_t>& chosen, std::size_t from,
                            std::vector<std::pair<std::size_t, std::string>>& faults) {
        int channel[2];
        if (::pipe(channel) != 0) return readHere(chosen, from, faults);
        std::fflush(nullptr);
        const pid_t child = ::fork();
        if (child < 0) {
            ::close(channel[0]);
            ::close(channel[1]);
            return readHere(chosen, from, faults);
        }
        if (child == 0) {
            ::close(channel[0]);
            for (std::size_t k = from; k < chosen.size(); ++k) {
                // A hang is told by the processor time a variant takes, which a busy machine does not stretch;
                // the clock's far longer limit catches a read that waits on nothing.
                const itimerval processor{{0, 0}, {static_cast<time_t>(seconds_), 0}};
                ::setitimer(ITIMER_PROF, &processor, nullptr);
                ::alarm(seconds_ * kClockLimitFactor);
                const std::string why = endsProperlyHere(module_, variants_.bytes(chosen[k]), formatId_);
                const std::string line = why + "\n";  // one line per variant, empty when it ended properly
                if (::write(channel[1], line.data(), line.size()) != static_cast<ssize_t>(line.size())) ::_exit(2);
            }
            ::_exit(0);
        }
        ::close(channel[1]);
        std::string reported;
        char buffer[4096];
        for (ssize_t n; (n = ::read(channel[0], buffer, sizeof buffer)) != 0;) {
            if (n > 0) reported.append(buffer, static_cast<std::size_t>(n));
            if (n < 0 && errno != EINTR) break;
        }
        ::close(channel[0]);
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        std::size_t k = from;
        for (std::size_t at = 0, end; (end = reported.find('\n', at)) != std::string::npos; at = end + 1, ++k) {
            if (end > at) faults.push_back({chosen[k], reported.substr(at, end - at)});
        }
        if (k >= chosen.size()) return k;
        faults.push_back({chosen[k], deathOf(status)});
        return k + 1;
    }

    std::size_t readHere(const std::vector<std::size_t>& chosen, std::size_t from,
                         std::vector<std::pair<std::size_t, std::string>>& faults) {
        const std::string why = endsProperlyHere(module_, variants_.bytes(chosen[from]), formatId_);
        if (!why.empty()) faults.push_back({chosen[from], why});
        return from + 1;
    }

    std::string deathOf(int status) const {
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGPROF)
            return "hangs (no end within " + std::to_string(seconds_) + " seconds of processor time)";
        if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
            return "hangs (no end within " + std::to_string(seconds_ * kClockLimitFactor) + " seconds)";
        if (WIFSIGNALED(status)) return "crashes (signal " + std::to_string(WTERMSIG(status)) + ")";
        return "crashes (exit " + std::to_string(WIFEXITED(status) ? WEXITSTATUS(status) : 0) + ", see above)";
    }

    const std::string& module_;
    const DamagedVariants& variants_;
    unsigned seconds_;
    WORD formatId_;
};

}  // namespace

std::vector<std::string> checkResume(const std::string& module, const std::string& path, std::size_t most,
                                     WORD formatId) {
    std::vector<std::string> faults;
    const std::string name = shortName(path);
    if (!FilterRun(module, path).loaded()) return {module + " cannot be loaded to read " + name};
    bool ended = false;
    const std::vector<StyledChar> straight = asReaderKeepsIt(readStraight(module, path, formatId, &ended));
    if (!ended) {
        faults.push_back(name + ": reading straight through does not end");
        return faults;
    }

    FilterRun stopping(module, path, formatId);
    if (!stopping.opened()) return faults;  // a refusal has nothing to resume
    TraceSink stopSink;
    std::vector<TakenPosition> positions;
    stopSink.stopAtPositions = true;
    stopSink.onPosition = [&] {
        positions.push_back({stopping.saveData(), stopping.declaredSectionData(), stopSink.fields(),
                             stopSink.styled().size(), stopSink.inTable(), stopSink.columns()});
    };
    stopping.start(stopSink);
    if (!stopping.readAll()) faults.push_back(name + ": stopping at every position does not end");
    const std::vector<StyledChar> stopped = asReaderKeepsIt(stopSink.styled());
    if (const std::size_t at = firstDifference(straight, 0, stopped);
        at != std::string::npos || straight.size() != stopped.size()) {
        faults.push_back(name + ": stopping at every break changes the output at " +
                         std::to_string(at == std::string::npos ? stopped.size() : at));
        return faults;
    }

    FilterRun resumed(module, path, formatId);
    for (const std::size_t k : sampleOrder(positions.size(), most, static_cast<unsigned>(positions.size()))) {
        const std::size_t begin = positions[k].offset;
        const std::size_t end = k + 1 < positions.size() ? positions[k + 1].offset : stopped.size();
        TraceSink sink;
        sink.stopAtPositions = true;
        resumed.start(sink);  // a fresh sink, as a re-made chunk has
        sink.continueTable(positions[k].inTable);
        sink.continueCells(positions[k].columns);
        sink.setFields(positions[k].fields);
        resumed.restoreSection(positions[k].sectionData);
        resumed.restore(positions[k].save);
        resumed.step();
        const std::vector<StyledChar> segment = asReaderKeepsIt(sink.styled());
        const std::size_t at = firstDifference(stopped, begin, segment);
        if (at != std::string::npos) {
            faults.push_back(name + ": resuming at position " + std::to_string(k) + " differs at character " +
                             std::to_string(at) + ": got " + describe(segment[at]) + ", straight read has " +
                             (begin + at < stopped.size() ? describe(stopped[begin + at]) : std::string("nothing")));
        } else if (segment.size() != end - begin && !sink.endOfFile() && !sink.sectionEnded() &&
                   !endsSection(segment)) {
            faults.push_back(name + ": resuming at position " + std::to_string(k) + " gives " +
                             std::to_string(segment.size()) + " characters where the straight read has " +
                             std::to_string(end - begin));
        }
        if (faults.size() >= 5) break;
    }
    return faults;
}

std::vector<std::string> checkDamage(const std::string& module, const std::string& path,
                                     const FilterCheckLimits& limits) {
    const Bytes original = readFile(path);
    const DamagedVariants variants(original, limits);
    VariantReader reader(module, variants, limits.secondsPerRun, limits.formatId);
    std::vector<std::string> faults;
    for (const auto& [variant, why] : reader.read(chosenDamagedVariants(variants.size(), limits.damagedShare))) {
        if (faults.size() < 5) faults.push_back(shortName(path) + " " + variants.name(variant) + ": " + why);
    }
    return faults;
}

std::vector<std::size_t> chosenDamagedVariants(std::size_t count, double share) {
    std::vector<std::size_t> all(count);
    std::iota(all.begin(), all.end(), std::size_t{0});
    if (share >= 1) return all;
    const auto wanted = static_cast<std::size_t>(std::ceil(share * static_cast<double>(count)));
    std::vector<std::size_t> order = sampleOrder(count, count, static_cast<unsigned>(count));
    order.resize(std::min(order.size(), wanted));
    std::sort(order.begin(), order.end());
    return order;
}

double damagedShareFromEnvironment() {
    if (const char* share = std::getenv("VISTREL_DAMAGE_SHARE")) {
        if (std::string(share) == "all") return 1;
        char* end = nullptr;
        const double value = std::strtod(share, &end);
        if (end != share && *end == 0 && value > 0 && value <= 1) return value;
    }
    return std::getenv("CI") ? kDamagedShareUnderCi : 1;
}

std::vector<std::string> checkFilter(const std::string& module, const std::string& path,
                                     const FilterCheckLimits& limits) {
    std::vector<std::string> faults = checkResume(module, path, limits.positions, limits.formatId);
    const std::vector<std::string> damage = checkDamage(module, path, limits);
    faults.insert(faults.end(), damage.begin(), damage.end());
    return faults;
}

}  // namespace vistrel::test
