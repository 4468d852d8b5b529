// The read-to-end loop of the display engines: a view that needs the whole section (select all, save, print,
// the end key) asks the view window to read ahead until the section is complete, and stops as soon as a step
// brings nothing new, so that a filter that stalls cannot hold the engine forever.
#pragma once

#include <cstddef>
#include <functional>

namespace vistrel {

struct ReadProgress {
    bool complete = false;
    std::size_t made = 0;  // chunks, records or bands made so far
    bool givenUp = false;  // the caller wants no more: the loop ends, the section incomplete
};

// step asks for one read-ahead step; progress reads the section again. Answers whether the section is complete.
inline bool readToEnd(const std::function<void()>& step, const std::function<ReadProgress()>& progress,
                      std::size_t maxSteps = 1u << 20) {
    ReadProgress now = progress();
    for (std::size_t k = 0; !now.complete && k < maxSteps; ++k) {
        if (now.givenUp) return false;
        step();
        const ReadProgress after = progress();
        if (after.givenUp) return false;
        if (!after.complete && after.made == now.made) {
            // A step may close no chunk while a long paragraph fills one; a second step without progress ends it.
            step();
            const ReadProgress again = progress();
            if (again.givenUp || (!again.complete && again.made == now.made)) return false;
            now = again;
            continue;
        }
        now = after;
    }
    return now.complete;
}

}  // namespace vistrel
