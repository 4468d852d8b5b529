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
// no paragraph mark of its own: its paragraph goes on in the next piece.
void RunCursors::findParagraphPiece(std::size_t k, DWORD at) {
    DWORD end = pieces_[k].textEnd();
    for (;;) {
        paraModifier_ = pieces_[k].modifier;
        const auto page = paraBins_.pageFor(at);
        if (page) {
            paraPage.wanted = *page;
            paraPage.seek(source_, at);
            if (!paraPage.holds(at) || paraPage.runEnd() <= end) return;
        }
        if (k + 1 >= pieces_.size()) {
            if (!page) paraPage.forget();
            return;
        }
        ++k;
        at = pieces_[k].textPosition;
        end = pieces_[k].textEnd();
    }
}

std::optional<DWORD> RunCursors::paraBoundary(DWORD at, DWORD end) const {
    if (paraPage.hasRun() && paraPage.runEnd() > at && paraPage.runEnd() <= end) return paraPage.runEnd();
    return std::nullopt;
}

std::optional<DWORD> RunCursors::charBoundary(DWORD at) const {
    if (charRunsLeft_ && charPage.runEnd() >= at) return charPage.runEnd();
    return std::nullopt;
}

}  // namespace vistrel::word
