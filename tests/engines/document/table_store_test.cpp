// Row lookups in a row store built as the chunker builds it: records chained from each table's index entry, each
// covering a run of rows.
#include <gtest/gtest.h>

#include <cstring>

#include "engines/document/table_store.h"
#include "platform/kernel/memory.h"

namespace vistrel::doc {
namespace {

struct Record {
    WORD gap;  // tells the records apart
    WORD rows;
    bool last;
};

class RowStore {
public:
    explicit RowStore(std::initializer_list<std::initializer_list<Record>> tables) {
        std::vector<BYTE> bytes;
        std::vector<TableIndexEntry> index;
        for (const auto& table : tables) {
            index.push_back({static_cast<DWORD>(bytes.size()), {}});
            for (const Record& r : table) {
                TableRowRecord head{};
                head.gap = r.gap;
                head.rowsUsing = r.rows;
                head.lastRow = r.last ? kLastRowOfTable : 0;
                head.moreFollows = kAnotherRowFollows;
                head.distance = sizeof head;
                const auto* p = reinterpret_cast<const BYTE*>(&head);
                bytes.insert(bytes.end(), p, p + sizeof head);
            }
        }
        store = copy(bytes.data(), bytes.size());
        tableIndex = copy(index.data(), index.size() * sizeof(TableIndexEntry));
    }
    ~RowStore() {
        GlobalFree(store);
        GlobalFree(tableIndex);
    }
    HGLOBAL store{}, tableIndex{};

private:
    static HGLOBAL copy(const void* from, std::size_t n) {
        const HGLOBAL h = GlobalAlloc(GHND, n);
        const GlobalLockGuard<BYTE> to(h);
        std::memcpy(to.get(), from, n);
        return h;
    }
};

// Looked up in any order, with the lookup going on from its last find, every row gets the record that covers it;
// a row beyond the table gets its last record.
TEST(RowLookup, AnyOrderGivesTheRecordThatCoversTheRow) {
    const RowStore s({{{1, 2, false}, {2, 3, false}, {3, 1, true}}, {{4, 2, true}}});
    struct Case {
        DWORD table, row;
        WORD gap;
        bool lastRow;
    };
    const Case cases[] = {{0, 4, 2, false}, {0, 5, 3, true}, {0, 1, 1, false}, {1, 1, 4, true}, {0, 2, 2, false},
                          {0, 0, 1, false}, {0, 9, 3, true}, {1, 0, 4, false}, {0, 3, 2, false}};
    RowLookupCache cache;
    for (const auto& c : cases) {
        const auto found = findRow(s.store, s.tableIndex, c.table, c.row, &cache);
        ASSERT_TRUE(found) << c.table << "/" << c.row;
        EXPECT_EQ(found->gap, c.gap) << c.table << "/" << c.row;
        EXPECT_EQ(found->lastRow, c.lastRow) << c.table << "/" << c.row;
    }
}

}  // namespace
}  // namespace vistrel::doc
