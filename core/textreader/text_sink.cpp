// The text reader's stream-output routines and the output they make.
#include "core/textreader/text_sink.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/kernel/throw.h"

namespace vistrel {
namespace {

// Turns a filter's output calls into ANSI text. The free routines go into the filter's slots, cast
// user1 back to the sink and forward to TextSink, which maps characters and writes them through
// put and putRaw, first to the caller's block and then to carry_. The answers of putBreak tell the
// filter when to stop, mostly by looking at carryOn_. Which text and break routines are in the
// slots follows from textOff_ and nesting_, so programTextSlots must run after either changes. For
// each block, beginBlock comes first and handOutCarry before any new text, or the output would
// lose its order.
constexpr WORD kWholeField = 0xFFFF;

// Records of the vector slot that carry text, and where their count and characters lie in the payload.
enum class VectorRecord : WORD { DrawText = 770, TextOut = 786, EndTextFrame = 805, TextRun = 806, EndPara = 807 };

struct VectorText {
    VectorRecord record;
    // Payload offset of a two-byte count; the characters start right behind it. For TextOut the
    // count is at 6 and the text at 8.
    std::size_t countAt;
    bool endsLine;
};

// A TextRun ends no line, so the runs of one paragraph join up until EndPara or EndTextFrame
// writes the CR.
constexpr VectorText kVectorTexts[] = {
    {VectorRecord::DrawText, 10, true},
    {VectorRecord::TextOut, 6, true},
    {VectorRecord::TextRun, 0, false},
};

// Nothing checks the cast: user1 must be the address of a live TextSink.
TextSink& sink(SOUser user1) {
    return *reinterpret_cast<TextSink*>(user1);
}

// The routines in the filter's slots. user1 is the sink, user2 the filter block.
void soPutChar(WORD code, SOUser user1, SOUser) {
    sink(user1).putChar(code, false);
}
void soPutCharX(WORD code, WORD flags, SOUser user1, SOUser) {
    // Passing true lets codes 0 and 1 through when the sink has no map; soPutChar drops them.
    if (!(flags & kHiddenChar)) sink(user1).putChar(code, true);
}
void soPutSpecialCharX(WORD code, WORD flags, SOUser user1, SOUser) {
    sink(user1).putSpecial(code, flags);
}
WORD soPutBreak(WORD type, DWORD, SOUser user1, SOUser) {
    return sink(user1).putBreak(type);
}
WORD soSubdocPutBreak(WORD type, DWORD, SOUser user1, SOUser) {
    return sink(user1).putSubdocBreak(type);
}
void soPutTextCell(const TextCellHeader*, WORD count, const BYTE* chars, WORD more, SOUser user1, SOUser) {
    // The first piece of a cell and the further ones from soPutMoreText take the same path; the CR
    // waits for the piece with more at zero.
    sink(user1).putCellText(chars, count, more != 0);
}
void soPutMoreText(WORD count, const BYTE* chars, WORD more, SOUser user1, SOUser) {
    sink(user1).putCellText(chars, count, more != 0);
}
void soPutField(const void* value, SOUser user1, SOUser) {
    sink(user1).putField(static_cast<const BYTE*>(value));
}
void soPutVarField(const BYTE* chars, WORD count, WORD more, SOUser user1, SOUser) {
    // Sits in both the PutVarField and the PutMoreVarField slot.
    sink(user1).putVarField(chars, count, more != 0);
}
void soStartCellInfo(SOUser user1, SOUser) {
    sink(user1).startColumns();
}
void soPutColumnInfo(const ColumnInfo*, SOUser user1, SOUser) {
    sink(user1).addColumn();
}
void soStartFieldInfo(SOUser user1, SOUser) {
    sink(user1).startFields();
}
void soPutFieldInfo(const FieldInfo* info, SOUser user1, SOUser) {
    if (info) sink(user1).addField(*info);
}
void soPutSectionType(WORD type, SOUser user1, SOUser) {
    sink(user1).declareSection(type);
}
[[noreturn]] void soBailOut(WORD, SOUser, SOUser) {
    Throw(ThrowCode::TextReaderBail);
}
// Kind 1 asks for the columns wanted: all of them, from the first to the last declared.
void soGetInfo(WORD kind, WORD* answer, SOUser user1, SOUser) {
    if (kind != 1 || !answer) return;
    // With three columns declared the answer is 0 and 2. For other kinds the answer is left as it
    // was.
    answer[0] = 0;
    answer[1] = sink(user1).lastColumn();
}
void soVectorObject(WORD id, WORD size, const void* data, SOUser user1, SOUser) {
    sink(user1).putVectorObject(id, size, static_cast<const BYTE*>(data));
}
void soBeginTable(SOUser user1, SOUser) {
    sink(user1).beginTable(true);
}
void soEndTable(SOUser user1, SOUser) {
    sink(user1).beginTable(false);
}

WORD wordAt(const BYTE* bytes) {
    // Low byte first: 0x34 0x12 gives 0x1234. Reading by bytes puts no alignment demand on the
    // payload.
    return static_cast<WORD>(bytes[0] | bytes[1] << 8);
}

}  // namespace

// The routine table is copied, but the instance is only pointed to and must outlive the sink's use
// of it.
void TextSink::attach(const FilterRoutineTable& routines, VwInstance* instance, WORD charSet) {
    routines_ = routines;
    instance_ = instance;
    map_ = tableForCharSet(charSet, false);
}

// Needs attach first. The PutBreak routine set here is replaced whenever setBreakSlot runs.
void TextSink::installFixed() const {
    const auto set = [this](Slot slot, SORoutine routine) {
        routines_.VWSETSORTN(static_cast<WORD>(slot), routine, instance_);
    };
    set(Slot::PutBreak, slotRoutine<Slot::PutBreak>(&soPutBreak));
    set(Slot::PutSectionType, slotRoutine<Slot::PutSectionType>(&soPutSectionType));
    set(Slot::BailOut, slotRoutine<Slot::BailOut>(&soBailOut));
    set(Slot::GetInfo, slotRoutine<Slot::GetInfo>(&soGetInfo));
    set(Slot::BeginTable, slotRoutine<Slot::BeginTable>(&soBeginTable));
    set(Slot::EndTable, slotRoutine<Slot::EndTable>(&soEndTable));
    set(Slot::StartCellInfo, slotRoutine<Slot::StartCellInfo>(&soStartCellInfo));
    set(Slot::StartFieldInfo, slotRoutine<Slot::StartFieldInfo>(&soStartFieldInfo));
    set(Slot::PutColumnInfo, slotRoutine<Slot::PutColumnInfo>(&soPutColumnInfo));
    set(Slot::PutFieldInfo, slotRoutine<Slot::PutFieldInfo>(&soPutFieldInfo));
}

// These slots are filled or cleared together. A new text routine belongs in this list too, or it
// would keep writing inside headers and notes.
void TextSink::setTextSlots(bool on) const {
    const auto set = [this, on](Slot slot, SORoutine routine) {
        routines_.VWSETSORTN(static_cast<WORD>(slot), on ? routine : nullptr, instance_);
    };
    set(Slot::PutChar, slotRoutine<Slot::PutChar>(&soPutChar));
    set(Slot::PutCharX, slotRoutine<Slot::PutCharX>(&soPutCharX));
    set(Slot::PutTextCell, slotRoutine<Slot::PutTextCell>(&soPutTextCell));
    set(Slot::PutMoreText, slotRoutine<Slot::PutMoreText>(&soPutMoreText));
    set(Slot::PutField, slotRoutine<Slot::PutField>(&soPutField));
    set(Slot::PutVarField, slotRoutine<Slot::PutVarField>(&soPutVarField));
    set(Slot::PutMoreVarField, slotRoutine<Slot::PutMoreVarField>(&soPutVarField));
    set(Slot::VectorObject, slotRoutine<Slot::VectorObject>(&soVectorObject));
    set(Slot::PutSpecialCharX, slotRoutine<Slot::PutSpecialCharX>(&soPutSpecialCharX));
}

void TextSink::setBreakSlot(bool subdocument) const {
    routines_.VWSETSORTN(
        static_cast<WORD>(Slot::PutBreak),
        subdocument ? slotRoutine<Slot::PutBreak>(&soSubdocPutBreak) : slotRoutine<Slot::PutBreak>(&soPutBreak),
        instance_);
}

// Text needs both a section that gives text and depth 0. The break slot changes at the same time,
// so that breaks inside a sub-document reach putSubdocBreak and are counted.
void TextSink::programTextSlots() const {
    setTextSlots(!textOff_ && nesting_ == 0);
    setBreakSlot(nesting_ > 0);
}

// Leaves carry_ and carryOn_ alone; handOutCarry settles both for the new block.
void TextSink::beginBlock(char* buffer, std::size_t size) {
    block_ = buffer;
    blockSize_ = size;
    count_ = 0;
    textFailed_ = false;
}

// With an empty block of 100 bytes and 130 carried, 100 go out, 30 stay at the front and carryOn_
// remains set, so new text queues behind them. With 40 carried, the filter's text goes on in the
// block at byte 40.
void TextSink::handOutCarry() {
    const std::size_t n = std::min(carry_.size(), blockSize_ - count_);
    std::memcpy(block_ + count_, carry_.data(), n);
    count_ += n;
    carry_.erase(carry_.begin(), carry_.begin() + static_cast<std::ptrdiff_t>(n));
    carryOn_ = !carry_.empty();
}

// The routines, instance and map stay, so no new attach is needed. The slots are not touched:
// programTextSlots must run before reading again.
void TextSink::reset() {
    carry_.clear();
    carryOn_ = false;
    endOfFile = sectionPending = stopped = false;
    section_ = SectionType::Text;
    textOff_ = inTable_ = false;
    nesting_ = 0;
    columns_ = 0;
    fieldLengths_.clear();
    fieldIndex_ = 0;
}

void TextSink::putRaw(const BYTE* bytes, std::size_t count) {
    // This test is needed besides the cleared slots, because line ends come from the break routine
    // and programTextSlots may fill the slots again within the step.
    if (textFailed_ || count == 0) return;
    // With 4 bytes free and 10 given, 4 go to the block and 6 to the carry. Once carryOn_ is set
    // the block takes nothing more, which keeps the text in order.
    if (!carryOn_) {
        const std::size_t fits = std::min(count, blockSize_ - count_);
        std::memcpy(block_ + count_, bytes, fits);
        count_ += fits;
        bytes += fits;
        count -= fits;
        // A block filled to its last byte sends what follows to the carry buffer at once.
        carryOn_ = count_ == blockSize_;
    }
    if (count == 0) return;
    try {
        carry_.insert(carry_.end(), bytes, bytes + count);
    } catch (const std::bad_alloc&) {
        switchTextOff();
    }
}

// Out of memory for the carry buffer: the block keeps what it has and the step ends at the next stop.
void TextSink::switchTextOff() {
    textFailed_ = true;
    setTextSlots(false);
}

void TextSink::putChar(WORD code, bool keepControls) {
    if (code > 0xFF) return;  // codes beyond the 8-bit sets have no ANSI form
    if (!map_) {
        if (keepControls || code > 1) put(static_cast<BYTE>(code));
        return;
    }
    const BYTE ansi = (*map_)[code];
    // With a map, the mapped byte decides and not the code: entries of 0 and 1 give no output.
    if (ansi > 1) put(ansi);
}

void TextSink::putText(const BYTE* text, std::size_t count) {
    if (!text) return;
    // Without a map the run is copied whole, codes 0 and 1 included.
    if (!map_) return putRaw(text, count);
    for (std::size_t i = 0; i < count; ++i) putChar(text[i], false);
}

// These bytes are already output characters, so they bypass map_. Codes not listed give nothing.
void TextSink::putSpecial(WORD code, WORD flags) {
    if (flags & kHiddenChar) return;
    switch (static_cast<SpecialChar>(code)) {
        case SpecialChar::Tab:
        case SpecialChar::OtherTab:
            return put('\t');
        case SpecialChar::HardPageBreak:
        case SpecialChar::HardLineBreak:
            return putLineEnd();
        case SpecialChar::HardSpace:
            return put(' ');
        case SpecialChar::HardHyphen:
            return put('-');
        default:
            return;
    }
}

WORD TextSink::putBreak(WORD type) {
    // Returns 1 to stop the filter and notes it in stopped; a later answer of 0 does not clear the
    // note.
    const auto stop = [this](bool stops) {
        stopped = stopped || stops;
        return WORD{stops};
    };
    switch (static_cast<BreakType>(type)) {
        case BreakType::Paragraph:
            // The CR goes first because it may itself fill the block: with one byte free it sets
            // carryOn_, and the step stops at this very paragraph.
            putLineEnd();
            return stop(carryOn_ && !inTable_);
        case BreakType::EndOfFile:
            endOfData();
            return stop(true);
        case BreakType::EndOfSection:
            sectionPending = true;
            // The lengths belong to the section that ended; the next one declares its own.
            fieldLengths_.clear();
            return stop(true);
        case BreakType::Cell:
        case BreakType::VectorGroup:
            // No CR here: putCellText wrote it with the last piece.
            return stop(carryOn_);
        case BreakType::Record:
            // The next record's first field takes the first declared length again.
            fieldIndex_ = 0;
            putLineEnd();
            return stop(carryOn_);
        case BreakType::TableRow:
            putLineEnd();
            return stop(carryOn_);
        case BreakType::TableCell:
            putLineEnd();
            // Goes on even with the carry in use; the row's end can stop the step.
            return 0;
        case BreakType::SubdocBegin:
            // Set and not counted up, since this routine is in the slot only at depth 0.
            nesting_ = 1;
            programTextSlots();
            return 0;
        default:
            return 0;
    }
}

// Inside headers, footers and notes nothing is kept. The end of the file or of the section closes them all,
// so that a document that ends inside one still ends.
WORD TextSink::putSubdocBreak(WORD type) {
    switch (static_cast<BreakType>(type)) {
        case BreakType::SubdocBegin:
            ++nesting_;
            return 0;
        case BreakType::SubdocEnd:
            // Begin, Begin, End leaves a depth of 1, so an inner end does not turn the text on
            // again.
            if (--nesting_ <= 0) {
                nesting_ = 0;
                programTextSlots();
            }
            return 0;
        case BreakType::EndOfFile:
        case BreakType::EndOfSection:
            // The depth goes to 0 before the break is passed on, so that a following section does
            // not start inside the old sub-document.
            nesting_ = 0;
            programTextSlots();
            return putBreak(type);
        default:
            return 0;
    }
}

void TextSink::endOfData() {
    endOfFile = true;
    // Cells and fields write a CR with their last piece, so only a text section gets one here.
    if (section_ == SectionType::Text) putLineEnd();
}

// Only notes the choice; the slots follow at the next programTextSlots.
void TextSink::declareSection(WORD type) {
    section_ = static_cast<SectionType>(type);
    textOff_ = !(type == static_cast<WORD>(SectionType::Text) || type == static_cast<WORD>(SectionType::Cells) ||
                 type == static_cast<WORD>(SectionType::Fields) || type == static_cast<WORD>(SectionType::Vector));
}

void TextSink::addField(const FieldInfo& info) {
    // A storage type that is neither of the two keeps length 0, which putField takes as no text,
    // yet the entry holds the field's place.
    WORD length = 0;
    if (info.storage == StorageType::FixedText) length = info.details;
    if (info.storage == StorageType::CountedText) length = kWholeField;
    try {
        fieldLengths_.push_back(length);
    } catch (const std::bad_alloc&) {
        // the field then gives no text
    }
}

std::size_t TextSink::fieldLength() {
    const std::size_t length = fieldIndex_ < fieldLengths_.size() ? fieldLengths_[fieldIndex_] : 0;
    // Counts on even past the declared fields, which give 0.
    ++fieldIndex_;
    return length;
}

void TextSink::putField(const BYTE* value) {
    // Asked for before the null test, so that a field without a value still uses up its place. A
    // fixed length of 10 holding ABC and a NUL gives ABC and a CR.
    const std::size_t length = fieldLength();
    if (length == 0 || !value) return;
    putText(value, strnlen(reinterpret_cast<const char*>(value), length));
    putLineEnd();
}

void TextSink::putVarField(const BYTE* text, std::size_t count, bool more) {
    if (!text) count = 0;
    if (more) return putText(text, count);
    // Counted once, with the last piece, to keep in step with putField. Pieces AB and then C, NUL,
    // x give ABC and one CR, as the last piece is cut at its NUL.
    ++fieldIndex_;
    const void* nul = count ? std::memchr(text, 0, count) : nullptr;
    putText(text, nul ? static_cast<std::size_t>(static_cast<const BYTE*>(nul) - text) : count);
    putLineEnd();
}

void TextSink::putCellText(const BYTE* text, std::size_t count, bool more) {
    putText(text, count);
    if (!more) putLineEnd();
}

void TextSink::putVectorObject(WORD id, WORD size, const BYTE* payload) {
    const auto record = static_cast<VectorRecord>(id);
    if (record == VectorRecord::EndTextFrame || record == VectorRecord::EndPara) return putLineEnd();
    for (const VectorText& text : kVectorTexts) {
        if (text.record != record) continue;
        // The count and the characters must lie within the record's payload.
        if (!payload || size < text.countAt + 2) return;
        const std::size_t count = std::min<std::size_t>(wordAt(payload + text.countAt), size - text.countAt - 2);
        putText(payload + text.countAt + 2, count);
        if (text.endsLine) putLineEnd();
        return;
    }
}

}  // namespace vistrel
