// The read step of the Word filters. The state in force at the saved position is sent in full, then the text
// runs until a break stops it, or until the reader keeps nothing more of the step: a chunk made again inside a
// long paragraph is complete long before the paragraph's end. A stretch of text ends where a paragraph run, a
// section, a character run or a piece ends; the filter handles each byte of it, then the events at its end.
#pragma once

#include "filters/frame/filter.h"
#include "filters/wordproc/word/common/run_cursors.h"

namespace vistrel::word {

// How often, in text positions, the step asks whether the reader still keeps its output.
inline constexpr DWORD kStopPollMask = 0xFF;

// Filter provides: startStep() (false when the text has ended), nextBoundary(), textByte(position) (below 0
// where the text ends early), handle(byte), pieceEnd(), nextPiece() (false after the last), eventsAtNewPiece(the
// events of the stretch that ended with the piece), handleEvents(events), endDocument() and saved.position.
template <class Filter>
void readTextStep(Filter& filter) {
    if (!filter.startStep()) {
        filter.endDocument();
        return;
    }
    for (;;) {
        const TextBoundary next = filter.nextBoundary();
        while (filter.saved.position < next.position) {
            const int byte = filter.textByte(filter.saved.position);
            if (byte < 0) {
                filter.endDocument();
                return;
            }
            ++filter.saved.position;
            if (filter.handle(static_cast<BYTE>(byte)) == frame::Flow::Stop) return;
            if ((filter.saved.position & kStopPollMask) == 0 && filter.out.stepStopped()) return;
        }
        unsigned events = next.events;
        if (filter.saved.position >= filter.pieceEnd()) {
            if (!filter.nextPiece()) {
                filter.endDocument();
                return;
            }
            events = filter.eventsAtNewPiece(events);
        }
        filter.handleEvents(events);
    }
}

}  // namespace vistrel::word
