// The text reader's stream-output sink: what a filter writes becomes plain ANSI text with a CR at every
// paragraph, row, record and field end, and the answers to its breaks decide where a read step stops.
//
// Text goes into the caller's block until the block is full and from then on into a carry buffer, which the
// next block hands out first; the step then stops at the next paragraph end (in a table, at the next row,
// record or cell end). Header, footer and note text, formatting, pictures and everything but text are dropped.
#pragma once

#include <vector>

#include "contracts/filter.h"
#include "core/charmap/charmap.h"

namespace vistrel {

class TextSink {
public:
    // The filter that writes into the sink; its character set chooses the map to ANSI.
    void attach(const FilterRoutineTable& routines, VwInstance* instance, WORD charSet);
    // The slots that do not depend on the section or the sub-document: once, after the open.
    void installFixed() const;
    // Before every read step: the text slots for the section and the sub-document depth now in force.
    void programTextSlots() const;

    // Starts a block of the caller's: output goes there until it is full.
    void beginBlock(char* buffer, std::size_t size);
    // Moves carried text into the block: all of it when it fits, else as much as fills the block.
    void handOutCarry();
    // Ends the block; a block that filled with nothing left over ends with no carry.
    void endBlock() { carryOn_ = carryOn_ && !carry_.empty(); }
    std::size_t blockCount() const { return count_; }
    std::size_t carried() const { return carry_.size(); }
    bool carryOn() const { return carryOn_; }

    // The state of the document at the point reached, which carries over from block to block.
    bool endOfFile = false;
    bool sectionPending = false;  // a section ended; the next is yet to be declared
    // Set when a break stops the read step; a step that returns without one has reached the end of its data.
    bool stopped = false;

    // Ends the text as the end-of-file break does.
    void endOfData();
    // Forgets the document, for reading it again from the start; the carry buffer's room is kept.
    void reset();

    // The stream-output routines' work.
    void putChar(WORD code, bool keepControls);
    void putSpecial(WORD code, WORD flags);
    void putText(const BYTE* text, std::size_t count);
    WORD putBreak(WORD type);
    WORD putSubdocBreak(WORD type);
    void declareSection(WORD type);
    void startColumns() { columns_ = 0; }
    void addColumn() { ++columns_; }
    WORD lastColumn() const { return static_cast<WORD>(columns_ - 1); }  // 0xFFFF when none is declared
    void startFields() { fieldLengths_.clear(); }
    void addField(const FieldInfo& info);
    void putField(const BYTE* value);
    void putVarField(const BYTE* text, std::size_t count, bool more);
    void putCellText(const BYTE* text, std::size_t count, bool more);
    void putVectorObject(WORD id, WORD size, const BYTE* payload);
    void beginTable(bool begins) { inTable_ = begins; }

private:
    // One byte to the block, or once the block is full to the carry buffer, which grows as far as memory allows.
    // The block's last byte takes the slow way, which turns the carry on.
    void put(BYTE byte) {
        if (!carryOn_ && !textFailed_ && count_ + 1 < blockSize_) {
            block_[count_++] = static_cast<char>(byte);
            return;
        }
        putRaw(&byte, 1);
    }
    [[gnu::noinline]] void putRaw(const BYTE* bytes, std::size_t count);
    void putLineEnd() { put(kCarriageReturn); }
    void switchTextOff();
    void setBreakSlot(bool subdocument) const;
    void setTextSlots(bool on) const;
    std::size_t fieldLength();

    static constexpr BYTE kCarriageReturn = 13;

    FilterRoutineTable routines_{};
    VwInstance* instance_ = nullptr;
    const CharTable* map_ = nullptr;  // none for ANSI

    char* block_ = nullptr;
    std::size_t blockSize_ = 0;
    std::size_t count_ = 0;
    bool carryOn_ = false;
    std::vector<BYTE> carry_;
    bool textFailed_ = false;  // the carry buffer could not grow: nothing more is stored in this block

    SectionType section_ = SectionType::Text;
    bool textOff_ = false;  // the section gives no text
    int nesting_ = 0;       // open headers, footers and notes
    bool inTable_ = false;
    WORD columns_ = 0;
    std::vector<WORD> fieldLengths_;  // text bytes to take from each field; kWholeField to the first NUL
    std::size_t fieldIndex_ = 0;
};

}  // namespace vistrel
