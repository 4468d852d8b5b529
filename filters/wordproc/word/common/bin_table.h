// A bin table: which 512-byte property page holds the runs of each stretch of text. It is (bins + 1) file
// positions, then a page number per bin; bin i covers the text from position i up to position i + 1. There is
// one table for character properties and one for paragraph properties.
#pragma once

#include <optional>
#include <vector>

#include "filters/wordproc/word/common/byte_view.h"

namespace vistrel::word {

class BinTable {
public:
    // Reads the table at position (from the base) of length bytes. A length that holds no bin gives no pages.
    void read(ByteSource& source, ByteOrder order, long base, DWORD position, DWORD length);

    bool empty() const { return pages_.empty(); }
    std::size_t size() const { return pages_.size(); }
    // The page of bin 0: where a document saved in full starts, its pages then following in order.
    std::optional<WORD> firstPage() const;
    // The page of the first bin that ends after the file position; none when every bin ends at or before it.
    std::optional<WORD> pageFor(DWORD position) const;

private:
    std::vector<DWORD> ends_;
    std::vector<WORD> pages_;
    bool sorted_ = true;  // as every table that a program wrote is; a damaged one is searched from the start
};

}  // namespace vistrel::word
