// The run cursors.
#include "filters/wordproc/word/common/run_cursors.h"

namespace vistrel::word {

void RunCursors::read(const Tables& t) {
    charBins_.read(source_, t.order, t.base, t.charBins, t.charLength);
    paraBins_.read(source_, t.order, t.base, t.paraBins, t.paraLength);
    charPage = PropertyPageCursor({t.order, t.base, t.charEntrySize});
    paraPage = PropertyPageCursor({t.order, t.base, t.paraEntrySize});
    charPage.wanted = charBins_.firstPage().value_or(0);
    paraPage.wanted = paraBins_.firstPage().value_or(0);
    lookUp_ = t.lookUpEveryPage || pieces_.complex();
}

void RunCursors::positionChar(DWORD at) {
    charRunsLeft_ = false;
    if (charBins_.empty()) return;
    if (lookUp_) {
        const auto page = charBins_.pageFor(at);
        if (!page) return;
        charPage.wanted = *page;
    }
    charPage.seek(source_, at);
    charRunsLeft_ = charPage.hasRun() && charPage.runEnd() > at;
}

void RunCursors::nextChar(DWORD at) {
    while (charPage.hasRun() && charPage.runEnd() <= at && charPage.next()) {
    }
    if (charPage.hasRun() && charPage.runEnd() > at) {
        charRunsLeft_ = true;
        return;
    }
    if (!lookUp_) ++charPage.wanted;
    positionChar(at);
}

void RunCursors::positionPara(std::size_t piece, DWORD at) {
    if (paraBins_.empty()) return;
    if (lookUp_) {
        findParagraphPiece(piece, at);
    } else {
        paraPage.seek(source_, at);
    }
}

void RunCursors::nextPara(std::size_t piece, DWORD at) {
    if (paraBins_.empty()) return;
    if (lookUp_) {
        findParagraphPiece(piece, at);
        return;
    }
    if (!paraPage.next()) ++paraPage.wanted;
    if (!paraPage.holds(at)) paraPage.seek(source_, at);
}

// Follows the text from piece to piece until the paragraph's run ends inside one. Text that no bin covers has
// no paragraph mark of its own: its paragraph goes on in the next piece. Every piece of a long paragraph asks
// again from its start; the walk from there is the rest of the walk before, so its end is taken from that one.
void RunCursors::findParagraphPiece(std::size_t k, DWORD at) {
    if (repeatsLastWalk(k, at)) return;
    walk_ = {};
    walk_.from = k;
    walkPages_.clear();
    DWORD end = pieces_[k].textEnd();
    for (;;) {
        paraModifier_ = pieces_[k].modifier;
        const auto page = paraBins_.pageFor(at);
        if (page) {
            paraPage.wanted = *page;
            paraPage.seek(source_, at);
            walkPages_.push_back({*page, paraPage.wanted});  // the seek may have gone on to the next page
            if (!paraPage.holds(at) || paraPage.runEnd() <= end) return rememberWalk(k);
        } else {
            walkPages_.push_back({});
        }
        if (k + 1 >= pieces_.size()) {
            if (!page) return paraPage.forget();
            return rememberWalk(k);
        }
        ++k;
        at = pieces_[k].textPosition;
        end = pieces_[k].textEnd();
    }
}

// Keeps where the walk ended, the cursor as it left it, and the last piece on the way whose lookup read another
// page than the one the walk ended on: a walk from there or before would read a page again and forget which
// run's properties were applied last.
void RunCursors::rememberWalk(std::size_t to) {
    walk_.to = to;
    walk_.page = paraPage.wanted;
    walk_.run = paraPage.runIndex();
    walk_.valid = paraPage.loadedPage() == walk_.page;
    for (std::size_t i = walkPages_.size(); i-- > 0;) {
        const auto& [first, last] = walkPages_[i];
        if (first && (*first != walk_.page || last != walk_.page)) {
            walk_.lastRereading = walk_.from + i;
            break;
        }
    }
}

bool RunCursors::repeatsLastWalk(std::size_t k, DWORD at) {
    const bool repeats = walk_.valid && walk_.from < k && k <= walk_.to && at == pieces_[k].textPosition &&
                         paraPage.wanted == walk_.page && paraPage.loadedPage() == walk_.page &&
                         paraPage.runIndex() == walk_.run;
    if (!repeats) return false;
    paraModifier_ = pieces_[walk_.to].modifier;
    if (walk_.lastRereading && k <= *walk_.lastRereading) paraPage.lastApplied = PropertyPageCursor::kNoneApplied;
    return true;
}

std::optional<DWORD> RunCursors::paraBoundary(DWORD at, DWORD end) const {
    if (paraPage.hasRun() && paraPage.runEnd() > at && paraPage.runEnd() <= end) return paraPage.runEnd();
    return std::nullopt;
}

std::optional<DWORD> RunCursors::charBoundary(DWORD at) const {
    if (charRunsLeft_ && charPage.runEnd() >= at) return charPage.runEnd();
    return std::nullopt;
}

TextBoundary RunCursors::nextBoundary(DWORD at, DWORD end, long long sectionEnd) const {
    TextBoundary next{end, 0};
    if (const auto para = paraBoundary(at, end)) next = {*para, kParaRun};
    if (sectionEnd > at && sectionEnd <= end) next.nearer(static_cast<DWORD>(sectionEnd), kSectionEnd);
    if (const auto chars = charBoundary(at)) next.nearer(*chars, kCharRun);
    return next;
}

unsigned RunCursors::eventsAtNewPiece(unsigned events, std::size_t piece, DWORD position) {
    events &= ~kCharRun;
    positionPara(piece, position);
    if (paraEntry() != paraPage.lastApplied) events |= kParaRun;
    return events;
}

}  // namespace vistrel::word
