// The text reader's sink, driven through its slots as a filter drives it: what becomes text, where a read
// step stops, and what goes to the carry buffer once the caller's block is full.
#include <gtest/gtest.h>

#include <string>

#include "core/textreader/text_sink.h"
#include "platform/kernel/throw.h"

namespace vistrel {
namespace {

// The instance pointer is really the address of a slot table: the Sink constructor casts its own
// table to VwInstance* and this casts it back. Passing any other pointer here would write into
// foreign memory.
void setSlot(WORD slot, SORoutine routine, VwInstance* instance) {
    reinterpret_cast<SOSlotTable*>(instance)->set(slot, routine);
}

// A filter's slot table with the sink installed, and a block of the given size to write into.
class Sink {
public:
    // The order counts: attach hands over setSlot and the table's address before the slots are
    // installed, and the block is set before a test sends anything. Both attach and user1 receive
    // addresses of this object's members, so a copied Sink would still refer to the original's
    // table and sink.
    explicit Sink(std::size_t blockSize = 1000, CharSet charSet = CharSet::Ansi) : block_(blockSize, '\0') {
        FilterRoutineTable routines{};
        routines.VWSETSORTN = &setSlot;
        sink.attach(routines, reinterpret_cast<VwInstance*>(&slots), static_cast<WORD>(charSet));
        slots.user1 = reinterpret_cast<SOUser>(&sink);
        sink.installFixed();
        sink.programTextSlots();
        sink.beginBlock(block_.data(), block_.size());
    }

    // Arguments reach the table with the type written at the call, so a bare 2 would go as an int
    // and not as a WORD.
    template <Slot S, class... Args>
    auto call(Args... args) {
        return slots.call<S>(args...);
    }
    void chars(std::string_view text) {
        // The cast to BYTE comes first because char may be signed: 0xE9 widened directly would
        // become 0xFFE9 instead of 0x00E9.
        for (const char c : text) call<Slot::PutChar>(static_cast<WORD>(static_cast<BYTE>(c)));
    }
    WORD putBreak(BreakType type) { return call<Slot::PutBreak>(static_cast<WORD>(type), DWORD{0}); }
    // The text slots are programmed again once the new type is announced, since the type decides
    // what is kept: the same "x" is stored in a Text section and dropped in a Bitmap one.
    void section(SectionType type) {
        call<Slot::PutSectionType>(static_cast<WORD>(type));
        sink.programTextSlots();
    }

    std::string block() const { return block_.substr(0, sink.blockCount()); }
    // Everything written so far: the block and then the carry buffer.
    std::string text() {
        // The carry is drained through a copy, whose block is exactly as long as the carried text.
        // The sink under test keeps its own block and count, so a test may look at the text and
        // then go on sending.
        std::string rest(sink.carried(), '\0');
        if (!rest.empty()) {
            TextSink copy = sink;
            copy.beginBlock(rest.data(), rest.size());
            copy.handOutCarry();
        }
        return block() + rest;
    }

    SOSlotTable slots;
    TextSink sink;

private:
    std::string block_;
};

TEST(TextSink, CharactersByCharacterSet) {
    {
        Sink ansi;
        ansi.call<Slot::PutChar>(WORD{0});
        ansi.call<Slot::PutChar>(WORD{1});
        ansi.call<Slot::PutCharX>(WORD{1}, WORD{0});  // the raw slot 2 stores every code
        ansi.call<Slot::PutCharX>(WORD{'h'}, WORD{kHiddenChar});
        ansi.call<Slot::PutChar>(WORD{0x1E9});  // beyond the 8-bit sets
        ansi.chars("A\xE9");
        // The literal is split because "\x01A" would be read as one hex escape. Three bytes remain
        // of all that was sent: the raw 1, the A and 0xE9.
        EXPECT_EQ(ansi.text(), std::string("\x01"
                                           "A\xE9",
                                           3));
    }
    {
        Sink mac(1000, CharSet::Macintosh);
        mac.chars("\x80\x05z");
        mac.call<Slot::PutCharX>(WORD{0x8E}, WORD{0});
        mac.call<Slot::PutCharX>(WORD{0x01}, WORD{0});  // mapped to 1: dropped
        const BYTE cell[] = {0x87, 0xA5};
        // The last argument says whether more of the cell follows. Here it is 0, so the cell is
        // complete and a line end comes after its two mapped characters.
        mac.call<Slot::PutMoreText>(WORD{2}, cell, WORD{0});
        EXPECT_EQ(mac.text(), "\xC4z\xE9\xE1\x95\r");
    }
    {
        Sink ebcdic(1000, CharSet::Ebcdic);
        ebcdic.chars("\xC8\x89\x00");
        EXPECT_EQ(ebcdic.text(), "Hi");
    }
}

TEST(TextSink, SpecialCharacters) {
    Sink sink;
    // Each code is sent once as shown and once as hidden. The 24 calls leave six characters in the
    // order of the codes, so a code that began or ceased to give text would change the string.
    for (WORD code = 1; code <= 12; ++code) {
        sink.call<Slot::PutSpecialCharX>(code, WORD{kCountsAsChar});
        sink.call<Slot::PutSpecialCharX>(code, WORD{kHiddenChar});
    }
    EXPECT_EQ(sink.text(), "\t\r\r -\t");
}

TEST(TextSink, BreaksEndLinesAndStopOnlyOnceTheBlockIsFull) {
    Sink sink(5);
    sink.chars("ab");
    // Two letters and two line ends make four of the five bytes, so neither break asks the filter
    // to stop yet.
    EXPECT_EQ(sink.putBreak(BreakType::Paragraph), 0);
    EXPECT_EQ(sink.putBreak(BreakType::TableCell), 0);
    EXPECT_FALSE(sink.sink.carryOn());
    sink.chars("c");  // the block's last byte: the output moves to the carry buffer at once
    EXPECT_TRUE(sink.sink.carryOn());
    EXPECT_EQ(sink.block(), "ab\r\rc");
    sink.call<Slot::BeginTable>();
    EXPECT_EQ(sink.putBreak(BreakType::Paragraph), 0) << "inside a table a paragraph end goes on";
    EXPECT_EQ(sink.putBreak(BreakType::TableCell), 0);
    // With the block full, the end of the row is the first break in the table to return 1, so a
    // row is not split between read steps.
    EXPECT_EQ(sink.putBreak(BreakType::TableRow), 1);
    sink.call<Slot::EndTable>();
    EXPECT_EQ(sink.putBreak(BreakType::Cell), 1);
    EXPECT_EQ(sink.putBreak(BreakType::Paragraph), 1);
    EXPECT_EQ(sink.putBreak(BreakType::ScanLine), 0);
    // Six breaks came after the block was full but only four line ends were carried: what a break
    // returns and what it writes are separate matters.
    EXPECT_EQ(sink.text(), "ab\r\rc\r\r\r\r");
}

TEST(TextSink, EndOfFileAndSectionEnd) {
    const struct {
        SectionType section;
        std::string expected;
    } cases[] = {{SectionType::Text, "x\r"}, {SectionType::Cells, "x"}, {SectionType::Bitmap, ""}};
    for (const auto& [section, expected] : cases) {
        Sink sink;
        sink.section(section);
        sink.chars("x");
        EXPECT_EQ(sink.putBreak(BreakType::EndOfFile), 1);
        EXPECT_TRUE(sink.sink.endOfFile);
        EXPECT_EQ(sink.text(), expected) << static_cast<int>(section);
    }
    Sink sink;
    // The block of 1000 bytes is nearly empty here, so this 1 comes from the section's end and not
    // from a full block.
    EXPECT_EQ(sink.putBreak(BreakType::EndOfSection), 1);
    EXPECT_TRUE(sink.sink.sectionPending);
    EXPECT_FALSE(sink.sink.endOfFile);
}

TEST(TextSink, HeadersFootersAndNotesAreLeftOut) {
    Sink sink;
    sink.chars("a");
    sink.putBreak(BreakType::SubdocBegin);
    sink.chars("header");
    sink.putBreak(BreakType::SubdocBegin);
    sink.chars("note in it");
    EXPECT_EQ(sink.putBreak(BreakType::Paragraph), 0);
    // This closes only the inner note. The nesting is counted, so "more header" is still left out
    // until the second end.
    sink.putBreak(BreakType::SubdocEnd);
    sink.chars("more header");
    sink.putBreak(BreakType::SubdocEnd);
    sink.chars("b");
    EXPECT_EQ(sink.text(), "ab");

    // A file that ends inside a footer still ends, and the text after a section end inside one is kept.
    sink.putBreak(BreakType::SubdocBegin);
    sink.putBreak(BreakType::SubdocBegin);
    sink.chars("footer");
    // Two subdocuments are open and neither was closed. The section's end must clear the whole
    // nesting, or the "c" after it would be lost.
    EXPECT_EQ(sink.putBreak(BreakType::EndOfSection), 1);
    sink.chars("c");
    sink.putBreak(BreakType::SubdocBegin);
    EXPECT_EQ(sink.putBreak(BreakType::EndOfFile), 1);
    EXPECT_TRUE(sink.sink.endOfFile);
    EXPECT_EQ(sink.text(), "abc\r");
}

// For fixed text, details holds the field's length in bytes; the other storage types here leave it
// 0.
FieldInfo field(StorageType storage, WORD length = 0) {
    FieldInfo info{};
    info.storage = storage;
    info.details = length;
    return info;
}

TEST(TextSink, DatabaseFieldsAndRecords) {
    Sink sink;
    sink.section(SectionType::Fields);
    sink.call<Slot::StartFieldInfo>();
    for (const FieldInfo& info : {field(StorageType::FixedText, 4), field(StorageType::Integer),
                                  field(StorageType::CountedText), field(StorageType::FixedText, 8)}) {
        sink.call<Slot::PutFieldInfo>(&info);
    }
    const BYTE number[10] = {42};
    // Fields are matched to their declarations by position, and each record starts again at the
    // first: the second pass gives the same text as the first. The null field and the record break
    // together add one line end after "counted".
    for (int record = 0; record < 2; ++record) {
        sink.call<Slot::PutField>(static_cast<const void*>("abcdef"));  // fixed text: its length at most
        sink.call<Slot::PutField>(static_cast<const void*>(number));    // a number: no text, no line end
        sink.call<Slot::PutField>(static_cast<const void*>("counted\0tail"));
        sink.call<Slot::PutField>(static_cast<const void*>(nullptr));
        sink.putBreak(BreakType::Record);
    }
    // The first piece is flagged as having more to come, so no line end follows "va". The second
    // piece counts three bytes but its text stops at the zero, which leaves "r" and then the line
    // end.
    sink.call<Slot::PutVarField>(reinterpret_cast<const BYTE*>("va"), WORD{2}, WORD{1});
    sink.call<Slot::PutMoreVarField>(reinterpret_cast<const BYTE*>("r\0x"), WORD{3}, WORD{0});
    EXPECT_EQ(sink.text(), "abcd\rcounted\r\rabcd\rcounted\r\rvar\r");
}

TEST(TextSink, ColumnsAskedForAreAllThoseDeclared) {
    Sink sink;
    // The sevens show whether an answer was written at all. Three declared columns are answered as
    // first 0 and last 2.
    WORD answer[2] = {7, 7};
    sink.call<Slot::GetInfo>(WORD{2}, answer);
    EXPECT_EQ(answer[0], 7) << "other kinds are not answered";
    sink.call<Slot::StartCellInfo>();
    const ColumnInfo column{};
    for (int n = 0; n < 3; ++n) sink.call<Slot::PutColumnInfo>(&column);
    sink.call<Slot::GetInfo>(WORD{1}, answer);
    EXPECT_EQ(answer[0], 0);
    EXPECT_EQ(answer[1], 2);
}

TEST(TextSink, VectorTextStaysWithinItsRecord) {
    Sink sink;
    sink.section(SectionType::Vector);
    // The payload is a copy that dies when the call returns, so the sink has to take its text
    // during the call.
    const auto object = [&sink](WORD id, std::string payload) {
        sink.call<Slot::VectorObject>(id, static_cast<WORD>(payload.size()), static_cast<const void*>(payload.data()));
    };
    // The count is two bytes, low byte first, and its place depends on the object: after 10 bytes
    // in 770, after 6 in 786 and at the start in 806. Explicit lengths keep the zero bytes in the
    // strings, and the split literals keep letters such as "a" out of the hex escape.
    object(770, std::string(10, '\0') + std::string("\x03\x00"
                                                    "abc",
                                                    5));
    object(786, std::string(6, '\0') + std::string("\xFF\x00"
                                                   "cut",
                                                   5));  // claims 255 characters
    object(806, std::string("\x02\x00"
                            "de",
                            4));
    object(807, "");
    object(806, "\x05");  // too short for its count
    object(999, "ignored");
    EXPECT_EQ(sink.text(), "abc\rcut\rde\r");
}

TEST(TextSink, CarryBufferGrowsPastSixtyFourKilobytes) {
    Sink sink(10);
    const std::string paragraph(100000, 'w');
    // A WORD counts to 65535 at most, so the 100000 characters go in two calls. Both send the same
    // first half, which makes no difference as every character is a w. Only the second, flagged 0,
    // ends the paragraph.
    sink.call<Slot::PutMoreText>(WORD{50000}, reinterpret_cast<const BYTE*>(paragraph.data()), WORD{1});
    sink.call<Slot::PutMoreText>(WORD{50000}, reinterpret_cast<const BYTE*>(paragraph.data()), WORD{0});
    // Ten characters went to the block and one line end was added, so 99991 bytes are carried,
    // more than a 16-bit count could hold.
    EXPECT_EQ(sink.sink.carried(), 100000u - 10 + 1);
    EXPECT_EQ(sink.text(), paragraph + "\r");
}

TEST(TextSink, BailOutThrowsToTheReader) {
    Sink sink;
    // The bail-out has to leave by exception, passing through the slot call. An exception of
    // another type would not be caught here and would fail the test.
    try {
        sink.call<Slot::BailOut>(WORD{2});
        FAIL() << "the bail-out returned";
    } catch (const CatchThrow& thrown) {
        EXPECT_EQ(thrown.code(), static_cast<int>(ThrowCode::TextReaderBail));
    }
}

}  // namespace
}  // namespace vistrel
