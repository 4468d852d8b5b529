// The field model: a database section's values by record and field. Each closed chunk holds whole records,
// from its first record to its last; values carry no tag, their layout is their field's storage type.
#include <algorithm>
#include <cstring>

#include "engines/grid/model.h"
#include "engines/grid/section_reader.h"
#include "engines/grid/values/format.h"

namespace vistrel::grid {
namespace {

class FieldModel final : public SectionModel {
public:
    FieldModel(HGLOBAL block, WORD section) : SectionModel(block, section, SectionType::Fields) {}

    GridCell cell(DWORD record, WORD field) override {
        if (!valid_ || record > lastRow_ || field >= columns_) return {};
        const SectionReader::Entry* e = entryHolding(record);
        if (!e) return {};
        const std::vector<BYTE>* chunk = reader_.chunk(e->index);
        if (!chunk) return {};
        const std::size_t k = field + std::size_t{record - e->entry.fields.firstRecord} * columns_;
        const auto offset = indexWord(*chunk, k);
        if (!offset) return {};
        const auto value = fieldValueBytes(*chunk, *offset, infos_[field]);
        return value ? decode(infos_[field], *value) : GridCell{};
    }

    std::string columnName(WORD field) const override {
        return field < infos_.size() ? std::string(infos_[field].name) : std::string();
    }
    // On screen a field is as wide as its name when that is longer; on paper and in the writers its width alone.
    DWORD screenChars(WORD field) const override {
        if (field >= infos_.size()) return 0;
        return std::max<DWORD>(printChars(field), static_cast<DWORD>(std::strlen(infos_[field].name)));
    }
    WORD fieldAlignment(WORD field) const override { return field < infos_.size() ? infos_[field].alignment : WORD{0}; }
    DWORD printChars(WORD field) const override { return field < infos_.size() ? infos_[field].width & 0xFFFF : 0; }

private:
    void takeSection(const SectionInfo& info) override {
        complete_ = info.flags & kSectionComplete;
        dateBase_ = {info.grid.dateBase, info.grid.dateFlags};
        if (info.grid.count != columns_ || infos_.empty()) {
            infos_ = reader_.descriptions<FieldInfo>();
            columns_ = static_cast<WORD>(infos_.size());
        }
        if (reader_.generation() != generation_) {
            generation_ = reader_.generation();
            taken_ = 0;
            hint_ = 0;
            settled_ = 0;
        }
        const auto& closed = reader_.closed();
        for (; taken_ < closed.size(); ++taken_)
            lastRow_ = std::max<DWORD>(lastRow_, DWORD{closed[taken_].entry.fields.lastRecord});
        rowless_ = info.flags & kSectionNoData;  // no record has ended in the section
    }

    // Records from the first that closed chunks hold; each call goes on from where the last one stopped.
    DWORD settledRows() override {
        if (!valid_ || rowless_) return 0;
        while (const SectionReader::Entry* e = entryHolding(settled_, false)) {
            if (e->entry.fields.lastRecord == 0xFFFFFFFF) break;
            settled_ = e->entry.fields.lastRecord + 1;
        }
        return settled_;
    }

    // The closed chunk that holds the record; `anyOrder` also walks every chunk when the order finds none.
    const SectionReader::Entry* entryHolding(DWORD record, bool anyOrder = true) {
        const auto& closed = reader_.closed();
        const auto holds = [&](const SectionReader::Entry& e) {
            return record >= e.entry.fields.firstRecord && record <= e.entry.fields.lastRecord;
        };
        if (hint_ < closed.size() && holds(closed[hint_])) return &closed[hint_];
        // Chunks hold records in order: the first chunk whose last record reaches the record.
        const auto at =
            std::lower_bound(closed.begin(), closed.end(), record,
                             [](const SectionReader::Entry& e, DWORD r) { return e.entry.fields.lastRecord < r; });
        if (at != closed.end() && holds(*at)) {
            hint_ = static_cast<std::size_t>(at - closed.begin());
            return &*at;
        }
        for (std::size_t k = 0; anyOrder && k < closed.size(); ++k) {
            if (holds(closed[k])) {
                hint_ = k;
                return &closed[k];
            }
        }
        return nullptr;
    }

    GridCell decode(const FieldInfo& field, std::span<const BYTE> value) const {
        GridCell c;
        c.alignment = field.alignment;
        if (field.storage == StorageType::FixedText) {
            const auto* end = static_cast<const BYTE*>(std::memchr(value.data(), 0, value.size()));
            c.kind = CellKind::Text;
            appendStoredText(c.text, value.data(), end ? static_cast<std::size_t>(end - value.data()) : value.size());
        } else if (field.storage == StorageType::CountedText) {
            c.kind = CellKind::Text;
            appendStoredText(c.text, value.data(), value.size());
        } else {
            c.kind = CellKind::Value;
            c.text = formatFieldValue(field, value, dateBase_);
        }
        return c;
    }

    std::vector<FieldInfo> infos_;
    std::size_t hint_ = 0;
    std::size_t taken_ = 0;  // closed entries counted in the last record
    unsigned generation_ = 0;
    DWORD settled_ = 0;
};

}  // namespace

std::unique_ptr<GridModel> makeFieldModel(HGLOBAL filterBlock, WORD section) {
    return std::make_unique<FieldModel>(filterBlock, section);
}

}  // namespace vistrel::grid
