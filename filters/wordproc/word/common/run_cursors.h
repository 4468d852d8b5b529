// The two property-page cursors of a Word document, kept on the character run and the paragraph run that hold
// the text being read. A document saved in full takes its pages in order from the first that each bin table
// names; a fast-saved one finds each page through its bin table, and a paragraph's run may lie pieces later,
// where its paragraph mark is.
#pragma once

#include <optional>
#include <utility>
#include <vector>

#include "filters/wordproc/word/common/bin_table.h"
#include "filters/wordproc/word/common/piece_table.h"
#include "filters/wordproc/word/common/property_page.h"

namespace vistrel::word {

// Why a stretch of text ends: the events that the Word filters share, and a bit that each gives a meaning of
// its own (the character properties to be worked out again, or the piece's modifier to be applied).
enum TextEvent : unsigned { kCharRun = 1, kParaRun = 2, kSectionEnd = 4, kFilterEvent = 8 };

// Where the stretch of text being read ends, and why.
struct TextBoundary {
    DWORD position;
    unsigned events;

    // A nearer end replaces this one; an end at the same place adds its event.
    void nearer(DWORD at, unsigned event) {
        if (at < position) {
            *this = {at, event};
        } else if (at == position) {
            events |= event;
        }
    }
};

class RunCursors {
public:
    RunCursors(ByteSource& source, const PieceTable& pieces) : source_(source), pieces_(pieces) {}

    // Where the bin tables are and how the pages they lead to are laid out.
    struct Tables {
        ByteOrder order = ByteOrder::Little;
        long base = 0;
        DWORD charBins = 0, charLength = 0, paraBins = 0, paraLength = 0;
        std::size_t charEntrySize = 1, paraEntrySize = 1;  // bytes of a run's entry on each kind of page
        bool lookUpEveryPage = false;  // find pages through the bin table even in a document saved in full

        // The two bin tables, from the parts of a file information block that give them (each a position
        // and a length).
        template <class Part>
        Tables& bins(const Part& chars, const Part& paras) {
            charBins = chars.position;
            charLength = chars.length;
            paraBins = paras.position;
            paraLength = paras.length;
            return *this;
        }
    };

    // Reads both bin tables, after the piece table; the cursors then want their first pages.
    void read(const Tables& tables);

    // Puts the character cursor on the run that holds the position. When none does, the text from there on
    // has no character properties of its own.
    void positionChar(DWORD position);
    // After a character run ends at the position.
    void nextChar(DWORD position);
    // Puts the paragraph cursor on the run of the paragraph that the position in the piece belongs to.
    void positionPara(std::size_t piece, DWORD position);
    // After a paragraph run ends at the position.
    void nextPara(std::size_t piece, DWORD position);

    // The end of the paragraph run when it lies after the position and not after the end.
    std::optional<DWORD> paraBoundary(DWORD position, DWORD end) const;
    // The end of the character run when it is not before the position.
    std::optional<DWORD> charBoundary(DWORD position) const;
    // The nearest end of the stretch from the position: the piece's end, the paragraph run's, the section's
    // (a file position, below the position when no section ends there) and the character run's.
    TextBoundary nextBoundary(DWORD position, DWORD pieceEnd, long long sectionEnd = -1) const;
    // The events after a piece's end: its character run ends with it, and its paragraph is looked for again,
    // an event when the paragraph's entry is another than the one applied last.
    unsigned eventsAtNewPiece(unsigned events, std::size_t piece, DWORD position);

    // The pages the cursors want, which the save data keeps at every break, and taking them back.
    template <class Saved>
    void keepPages(Saved& saved) const {
        saved.paraPage = paraPage.wanted;
        saved.charPage = charPage.wanted;
    }
    template <class Saved>
    void restorePages(const Saved& saved) {
        paraPage.wanted = saved.paraPage;
        charPage.wanted = saved.charPage;
    }

    BYTE charEntry() const { return charRunsLeft_ ? charPage.entry() : 0; }
    BYTE paraEntry() const { return paraPage.entry(); }
    // The modifier of the piece in which the current paragraph ends.
    WORD paraModifier() const { return paraModifier_; }

    PropertyPageCursor charPage, paraPage;

private:
    // The last walk of findParagraphPiece: the pieces it went through and how it left the paragraph cursor.
    struct ParagraphWalk {
        bool valid = false;
        std::size_t from = 0, to = 0;
        WORD page = 0;
        std::size_t run = 0;
        std::optional<std::size_t> lastRereading;
    };

    void findParagraphPiece(std::size_t piece, DWORD position);
    void rememberWalk(std::size_t to);
    bool repeatsLastWalk(std::size_t piece, DWORD position);

    ByteSource& source_;
    const PieceTable& pieces_;
    BinTable charBins_, paraBins_;
    bool charRunsLeft_ = false;
    WORD paraModifier_ = 0;
    bool lookUp_ = false;  // pages come from the bin table, not in order
    ParagraphWalk walk_;
    std::vector<std::pair<std::optional<WORD>, WORD>> walkPages_;  // per piece walked: the pages its lookup read
};

}  // namespace vistrel::word
