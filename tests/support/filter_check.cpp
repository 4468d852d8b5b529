// The filter check.
#include "tests/support/filter_check.h"

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <random>

#include "tests/support/bytes.h"
#include "tests/support/trace.h"

namespace vistrel::test {
namespace {

struct TakenPosition {
    std::vector<BYTE> save;
    std::size_t offset;  // into the styled output, just after the break
    bool inTable;        // a chunk that starts here starts inside a table
    WORD columns;        // of the cell section the position lies in
};

std::string describe(const StyledChar& c) {
    std::string s = "'" + c.glyph + "' attrs=" + std::to_string(c.state.attributes) +
                    " height=" + std::to_string(c.state.height) + " font=" + c.state.font +
                    " align=" + std::to_string(c.state.align) + " indents=" + std::to_string(c.state.indents[0]) + "," +
                    std::to_string(c.state.indents[1]) + "," + std::to_string(c.state.indents[2]) +
                    " margins=" + std::to_string(c.state.margins[0]) + "," + std::to_string(c.state.margins[1]) +
                    " spacing=" + c.state.spacing + " tabs=" + c.state.tabs;
    return s;
}

// The index of the first difference, or npos.
std::size_t firstDifference(const std::vector<StyledChar>& a, std::size_t from, const std::vector<StyledChar>& b) {
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (from + i >= a.size() || !(a[from + i] == b[i])) return i;
    }
    return std::string::npos;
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
    sink.keepOutput = false;  // only the end matters, and damage can make the output large
    run.start(sink);
    try {
        if (!run.readAll(4 * bytes.size() + 10000)) return "does not end (more read steps than the file has bytes)";
    } catch (const TraceRunaway&) {
        return "does not end (runaway output)";
    }
    return {};
}

// The same in a child process, so that a crash or a hang that calls nothing is reported, not suffered.
std::string endsProperly(const std::string& module, const Bytes& bytes, unsigned seconds, WORD formatId) {
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) return endsProperlyHere(module, bytes, formatId);
    if (child == 0) {
        ::alarm(seconds);
        const std::string why = endsProperlyHere(module, bytes, formatId);
        if (!why.empty()) std::fprintf(stderr, "%s\n", why.c_str());
        std::fflush(nullptr);
        ::_exit(why.empty() ? 0 : 1);
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    if (WIFEXITED(status)) return WEXITSTATUS(status) == 0 ? std::string() : "does not end properly (see above)";
    if (WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM)
        return "hangs (no end within " + std::to_string(seconds) + " seconds)";
    return "crashes (signal " + std::to_string(WIFSIGNALED(status) ? WTERMSIG(status) : 0) + ")";
}

}  // namespace

std::vector<std::string> checkResume(const std::string& module, const std::string& path, std::size_t most,
                                     WORD formatId) {
    std::vector<std::string> faults;
    const std::string name = shortName(path);
    if (!FilterRun(module, path).loaded()) return {module + " cannot be loaded to read " + name};
    bool ended = false;
    const std::vector<StyledChar> straight = readStraight(module, path, formatId, &ended);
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
        positions.push_back({stopping.saveData(), stopSink.styled().size(), stopSink.inTable(), stopSink.columns()});
    };
    stopping.start(stopSink);
    if (!stopping.readAll()) faults.push_back(name + ": stopping at every position does not end");
    const std::vector<StyledChar>& stopped = stopSink.styled();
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
        resumed.restore(positions[k].save);
        resumed.step();
        const std::vector<StyledChar>& segment = sink.styled();
        const std::size_t at = firstDifference(stopped, begin, segment);
        if (at != std::string::npos) {
            faults.push_back(name + ": resuming at position " + std::to_string(k) + " differs at character " +
                             std::to_string(at) + ": got " + describe(segment[at]) + ", straight read has " +
                             (begin + at < stopped.size() ? describe(stopped[begin + at]) : std::string("nothing")));
        } else if (segment.size() != end - begin && !sink.endOfFile() && !sink.sectionEnded() &&
                   (segment.empty() || segment.back().glyph != "<section end>\n")) {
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
    std::vector<std::string> faults;
    const std::string name = shortName(path);
    const Bytes original = readFile(path);
    const auto note = [&](const std::string& variant, const Bytes& bytes) {
        const std::string why = endsProperly(module, bytes, limits.secondsPerRun, limits.formatId);
        if (!why.empty() && faults.size() < 5) faults.push_back(name + " " + variant + ": " + why);
    };
    for (const std::size_t k : sampleOrder(original.size(), limits.truncations, 1)) {
        note("cut to " + std::to_string(k) + " bytes",
             Bytes(original.begin(), original.begin() + static_cast<long>(k)));
    }
    std::mt19937 random(static_cast<unsigned>(original.size()));
    for (std::size_t v = 0; v < limits.corruptions && !original.empty(); ++v) {
        Bytes changed = original;
        const std::size_t count = 1 + random() % 8;
        for (std::size_t i = 0; i < count; ++i) changed[random() % changed.size()] = static_cast<BYTE>(random());
        note("with changed bytes (variant " + std::to_string(v) + ")", changed);
    }
    return faults;
}

std::vector<std::string> checkFilter(const std::string& module, const std::string& path,
                                     const FilterCheckLimits& limits) {
    std::vector<std::string> faults = checkResume(module, path, limits.positions, limits.formatId);
    const std::vector<std::string> damage = checkDamage(module, path, limits);
    faults.insert(faults.end(), damage.begin(), damage.end());
    return faults;
}

}  // namespace vistrel::test
