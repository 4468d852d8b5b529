// What both grid models read of the chunker: the section record, copies of the entries of its closed chunks,
// and the bytes of chunks, copied out of their blocks as soon as they are fetched and kept in a small cache.
// A closed chunk never changes (one made again is the same, byte for byte), so each read of the section looks
// only at the entries it has not yet seen closed: a read step costs the same at the end of a long sheet as at
// its start.
#pragma once

#include <array>
#include <optional>
#include <vector>

#include "contracts/chunk.h"
#include "engines/grid/model.h"
#include "platform/kernel/types.h"

namespace vistrel::grid {

class SectionReader {
public:
    SectionReader(HGLOBAL filterBlock, WORD section) : block_(filterBlock), section_(section) {}

    // Reads the section record and takes the entries closed since the last read.
    SectionInfo read();
    const SectionInfo& info() const { return info_; }

    struct Entry {
        WORD index;
        ChunkEntry entry;
    };
    // The entries of closed chunks, in the order they were seen closed: the order of the table, but for the
    // column groups of a wide sheet, which close in any order. Entries are only appended, unless the table
    // shrank (a step took its last chunk up again), when they are read anew in the order of the table and
    // generation() changes.
    const std::vector<Entry>& closed() const { return closed_; }
    unsigned generation() const { return generation_; }
    // How far reading has come: the largest last row (record) of any entry, closed or not, and the chunks closed.
    // A wide sheet's step of ten rows may close no chunk.
    std::size_t progress() const { return progress_; }

    // The chunk's bytes, or null when the chunker cannot give it. Valid until the next call.
    const std::vector<BYTE>* chunk(WORD index);
    // The records of the section's column or field descriptions.
    template <class Info>
    std::vector<Info> descriptions() const;

private:
    HGLOBAL block_;
    WORD section_;
    SectionInfo info_{};
    void restart();

    std::vector<Entry> closed_;
    std::vector<WORD> open_;  // entries seen that were not closed yet
    std::size_t seen_ = 0;    // entries of the table looked at
    std::size_t furthestClosed_ = 0;
    unsigned generation_ = 0;
    std::size_t progress_ = 0;
    struct Cached {
        WORD index = 0;
        std::vector<BYTE> bytes;
        unsigned used = 0;
    };
    static constexpr std::size_t kCached = 4;
    std::array<Cached, kCached> cache_{};
    unsigned clock_ = 0;
};

// A WORD of a chunk's offset index: entry k stands at 4094 - 2k. None when it lies outside the chunk.
std::optional<WORD> indexWord(const std::vector<BYTE>& chunk, std::size_t k);

template <class T>
std::optional<T> recordAt(const std::vector<BYTE>& chunk, std::size_t offset);

// What the cell model and the field model share: the section record, read at open and again after each
// read-ahead, and the progress of reading. A model of another section type stays empty.
class SectionModel : public GridModel {
public:
    SectionModel(HGLOBAL block, WORD section, SectionType type) : reader_(block, section), type_(type) {}

    bool open() final {
        const SectionInfo info = reader_.read();
        valid_ = info.type == type_;
        if (!valid_) return false;
        takeSection(info);
        return true;
    }
    bool refresh() final {
        if (!valid_) return false;
        const DWORD before = lastRow_;
        takeSection(reader_.read());
        return lastRow_ > before;
    }
    std::size_t progress() const final { return reader_.progress(); }

protected:
    // Takes the section's columns, rows and date base from its record.
    virtual void takeSection(const SectionInfo& info) = 0;

    SectionReader reader_;

private:
    SectionType type_;
};

}  // namespace vistrel::grid
