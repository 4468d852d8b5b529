// The vector writer: what records a filter's calls become, as a sink that keeps them sees them.
#include "filters/common/vector/vector_writer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace vistrel::vector {
namespace {

// Checks the vector writer by pointing the object slot and the attribute slot of a slot table at
// one function, which copies what it is handed into a list of records. A test makes a Sink, calls
// the writer, then compares the ids, sizes and bytes that reached the list. The list is static and
// shared, and a new Sink empties it, so a test must be done with one Sink's records before it
// makes another.
struct Record {
    WORD id;
    std::vector<BYTE> data;
};

std::vector<Record>& kept() {
    static std::vector<Record> records;
    return records;
}

// The bytes are copied because the tests read them after the writer's call has returned. With null
// data the range is empty whatever size says, and the record is still kept with its id.
void keep(WORD id, WORD size, const void* data, SOUser, SOUser) {
    const auto* bytes = static_cast<const BYTE*>(data);
    kept().push_back({id, std::vector<BYTE>(bytes, bytes + (data ? size : 0))});
}

// Members are built in the order they stand: out takes slots, and writer takes out and state.
// Moving one above what it is built from would hand over an object not yet constructed.
class Sink {
public:
    Sink() {
        kept().clear();
        slots.set(static_cast<int>(Slot::VectorObject), slotRoutine<Slot::VectorObject>(&keep));
        slots.set(static_cast<int>(Slot::VectorAttr), slotRoutine<Slot::VectorAttr>(&keep));
    }
    // Reads the shared list, so on an older Sink it gives the records kept since the newest one
    // was made.
    std::vector<WORD> ids() const {
        std::vector<WORD> list;
        for (const Record& r : kept()) list.push_back(r.id);
        return list;
    }

    SOSlotTable slots;
    frame::Output out{slots};
    VectorState state;
    VectorWriter writer{out, state};
};

TEST(VectorWriter, PolyPointsGoInBatchesBetweenItsBrackets) {
    struct Case {
        std::size_t points;
        std::vector<std::size_t> batches;
    };
    // A batch holds at most 128 points: 129 go as 128 and 1. With no points the two brackets are
    // still expected, with nothing between them.
    const Case cases[] = {{0, {}}, {1, {1}}, {128, {128}}, {129, {128, 1}}, {300, {128, 128, 44}}};
    for (const auto& [count, batches] : cases) {
        Sink sink;
        std::vector<VectorPoint> points(count);
        for (std::size_t i = 0; i < count; ++i) points[i] = {static_cast<SHORT>(i), static_cast<SHORT>(-i)};
        sink.writer.poly(PolyType::Polygon, points);

        // Two more than the batches, for the brackets. A wrong count must stop the test here,
        // since the loop below indexes the list by batch.
        ASSERT_EQ(kept().size(), batches.size() + 2) << count;
        EXPECT_EQ(kept().front().id, SOVO_BEGINPOLY);
        VectorBeginPoly begin;
        std::memcpy(&begin, kept().front().data.data(), sizeof begin);
        EXPECT_EQ(begin.type, PolyType::Polygon);
        std::vector<VectorPoint> sent;
        for (std::size_t b = 0; b < batches.size(); ++b) {
            const Record& r = kept()[b + 1];
            EXPECT_EQ(r.id, SOVO_POINTS);
            ASSERT_EQ(r.data.size(), batches[b] * sizeof(VectorPoint)) << count << " batch " << b;
            const auto* p = reinterpret_cast<const VectorPoint*>(r.data.data());
            sent.insert(sent.end(), p, p + batches[b]);
        }
        EXPECT_EQ(kept().back().id, SOVO_ENDPOLY);
        EXPECT_TRUE(kept().back().data.empty());
        ASSERT_EQ(sent.size(), count);
        for (std::size_t i = 0; i < count; ++i) EXPECT_EQ(sent[i].x, static_cast<SHORT>(i));
    }
}

TEST(VectorWriter, TextIsCutToWhatOneRecordCarriesAndCountsWhatItSent) {
    Sink sink;
    sink.writer.textOut({10, 20}, 24, "Hello");
    // More than one record holds. That two records are kept in all shows the rest of the run is
    // dropped, not sent in a further record.
    sink.writer.textRun(std::string(5000, 'x'));
    ASSERT_EQ(kept().size(), 2u);

    VectorTextOutHead head;
    std::memcpy(&head, kept()[0].data.data(), sizeof head);
    EXPECT_EQ(head.at.x, 10);
    EXPECT_EQ(head.at.y, 20);
    EXPECT_EQ(head.align, 24);
    EXPECT_EQ(head.count, 5);
    EXPECT_EQ(std::string(kept()[0].data.begin() + sizeof head, kept()[0].data.end()), "Hello");

    const Record& run = kept()[1];
    EXPECT_EQ(run.data.size(), kLargestVectorData);
    WORD count = 0;
    std::memcpy(&count, run.data.data(), sizeof count);
    EXPECT_EQ(count, kLargestVectorData - sizeof(VectorTextRunHead));
}

// The attributes come back in a fixed order, transforms ahead of the point mode although they were
// set after it. The pen was set twice and comes back once; the rectangle is an object and does not
// come back.
TEST(VectorWriter, ResendGivesTheAttributesInForceAndNothingElse) {
    Sink sink;
    sink.writer.pen(VectorPenStyle::Dash, 3, 0x0000FF);
    sink.writer.brush(VectorBrushStyle::Hatched, 0x01000004, VectorHatch::Cross);
    sink.writer.pen(VectorPenStyle::Solid, 1, 0x00FF00);
    sink.writer.pointMode(1);
    sink.writer.rectangle({0, 0, 5, 5});
    const TransformEntry shift = transform::translation(7, -7);
    sink.writer.transforms({&shift, 1});

    const VectorState saved = sink.state;  // as the save data keeps it
    Sink resumed;
    resumed.state = saved;
    resumed.writer.resend();

    EXPECT_EQ(resumed.ids(), (std::vector<WORD>{SOVA_PEN, SOVA_BRUSH, SOVA_TRANSFORMS, SOVA_POINTMODE}));
    VectorPen pen;
    std::memcpy(&pen, kept()[0].data.data(), sizeof pen);
    const DWORD penColour = pen.colour;  // read out of the packed record
    EXPECT_EQ(penColour, 0x00FF00u) << "the last pen sent is the one in force";
    VectorBrush brush;
    std::memcpy(&brush, kept()[1].data.data(), sizeof brush);
    const DWORD brushColour = brush.colour;
    EXPECT_EQ(brushColour, 0x01000004u) << "an index colour passes as it stands";
    // Two bytes stand ahead of the single entry, so the copy below starts at 2.
    ASSERT_EQ(kept()[2].data.size(), 2 + sizeof(TransformEntry));
    TransformEntry entry;
    std::memcpy(&entry, kept()[2].data.data() + 2, sizeof entry);
    EXPECT_EQ(entry.flags, kTransformOffsetX | kTransformOffsetY);
    EXPECT_EQ(entry.offsetY, -7);
}

TEST(VectorWriter, BracketsCarryTheirTransformList) {
    Sink sink;
    const TransformEntry list[] = {transform::rotation({50, 50}, 900), transform::scaling({0, 0}, 2, 1, 3, 1)};
    sink.writer.beginGroup({0, 0, 100, 100}, list);
    sink.writer.endGroup();
    sink.writer.beginPath({0, 0, 1, 1});
    ASSERT_EQ(sink.ids(), (std::vector<WORD>{SOVO_BEGINGROUP, SOVO_ENDGROUP, SOVO_BEGINPATH}));

    const Record& group = kept()[0];
    ASSERT_EQ(group.data.size(), sizeof(VectorBracketHead) + 2 * sizeof(TransformEntry));
    VectorBracketHead head;
    std::memcpy(&head, group.data.data(), sizeof head);
    EXPECT_EQ(head.fixedSize, 12);
    EXPECT_EQ(head.bounds.right, 100);
    EXPECT_EQ(head.count, 2);
    TransformEntry second;
    // Skips the head and the rotation. The scaling was second in the list, and its 3 over 1 comes
    // back as yyMul 3, so the order is kept.
    std::memcpy(&second, group.data.data() + sizeof head + sizeof(TransformEntry), sizeof second);
    EXPECT_EQ(second.flags, kTransformXX | kTransformYY);
    EXPECT_EQ(second.yyMul, 3);
    EXPECT_EQ(kept()[2].data.size(), sizeof(VectorBracketHead));
}

}  // namespace
}  // namespace vistrel::vector
