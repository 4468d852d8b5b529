// Field sections read back from their chunks.
#include "tests/support/field_tables.h"

#include <cmath>
#include <cstring>
#include <map>

#include "contracts/chunk_access.h"
#include "platform/kernel/memory.h"
#include "tests/support/chunker_run.h"
#include "vistrel/ansi.h"

namespace vistrel::test {
namespace {

// Copies the bytes, so the offset need not be aligned; a value that would run past the end reads
// as zero.
template <class T>
T at(const std::vector<BYTE>& bytes, std::size_t offset) {
    T v{};
    if (offset + sizeof v <= bytes.size()) std::memcpy(&v, &bytes[offset], sizeof v);
    return v;
}

// A field without value bytes comes back with its storage type set and empty still true. Otherwise
// raw keeps the bytes as they are, beside the decoded text or number.
FieldValue decode(const FieldInfo& f, const std::vector<BYTE>& chunk, WORD offset) {
    FieldValue v;
    v.storage = f.storage;
    const auto value = fieldValueBytes(chunk, offset, f);
    if (!value) return v;
    v.empty = false;
    v.raw.assign(value->begin(), value->end());
    if (f.storage == StorageType::FixedText || f.storage == StorageType::CountedText) {
        v.text.assign(v.raw.begin(), v.raw.end());
        // Fixed text ends at its first null, if it has one; counted text keeps any nulls within
        // it.
        if (f.storage == StorageType::FixedText) v.text.resize(strnlen(v.text.c_str(), v.text.size()));
        return v;
    }
    switch (f.storage) {
        case StorageType::Integer:
            v.number = at<std::int32_t>(chunk, offset);
            break;
        case StorageType::Unsigned:
            v.number = at<std::uint32_t>(chunk, offset);
            break;
        case StorageType::Single:
            v.number = at<float>(chunk, offset);
            break;
        case StorageType::Double:
            v.number = at<double>(chunk, offset);
            break;
        case StorageType::Extended:
            if (v.raw.size() == 10) v.number = extendedToDouble(v.raw.data());
            break;
        // Other storage types leave number at 0 and can be told apart only by raw.
        default:
            break;
    }
    return v;
}

// The records are copied out while the block is locked, so the result does not depend on the lock.
// A failed lock gives an empty list.
std::vector<FieldInfo> fieldsOf(HGLOBAL block, WORD section, WORD count) {
    GlobalLockGuard<FieldInfo> records(CHGETSECDATA(block, section));
    if (!records) return {};
    return std::vector<FieldInfo>(records.get(), records.get() + count);
}

// The records of one section, from its chunks in the order given.
std::map<DWORD, std::vector<FieldValue>> recordsOf(ChunkerRun& run, WORD section, const FieldTable& table,
                                                   bool backwards) {
    std::map<DWORD, std::vector<FieldValue>> records;
    const SectionInfo info = run.section(section);
    if (info.flags & kSectionNoData) return records;
    const std::size_t count = table.fields.size();
    // lastChunk is itself a chunk to read. The counter is an int because a WORD could never pass a
    // last chunk of 0xFFFF.
    for (int step = 0; step <= info.lastChunk; ++step) {
        const WORD k = static_cast<WORD>(backwards ? info.lastChunk - step : step);
        const std::vector<BYTE> chunk = run.chunk(section, k);
        const ChunkEntry e = run.entry(section, k);
        if (chunk.empty()) continue;
        for (DWORD r = e.fields.firstRecord; r <= e.fields.lastRecord; ++r) {
            std::vector<FieldValue>& values = records[r];
            // A record met again in a later chunk replaces the values read before.
            values.clear();
            for (std::size_t f = 0; f < count; ++f) {
                // Value offsets are WORDs stored downwards from kChunkLimit, record after record.
                // With 3 fields and first record 10, field 1 of record 11 has index 4, so its
                // offset is read at kChunkLimit - 8.
                const std::size_t index = f + (r - e.fields.firstRecord) * count;
                // Stops before the unsigned subtraction below could wrap; the record then has
                // fewer values than fields.
                if (2 * index > kChunkLimit) break;
                values.push_back(decode(table.fields[f], chunk, at<WORD>(chunk, kChunkLimit - 2 * index)));
            }
        }
    }
    return records;
}

}  // namespace

// Bytes 0 to 7 are the mantissa with its integer bit, 8 and 9 the exponent and sign. For 1.0 the
// mantissa is 2^63 and the exponent 16383, so the scale is 2^-63.
double extendedToDouble(const BYTE* bytes) {
    std::uint64_t mantissa = 0;
    for (int k = 7; k >= 0; --k) mantissa = (mantissa << 8) | bytes[k];
    const int exponent = ((bytes[9] & 0x7F) << 8) | bytes[8];
    const double sign = (bytes[9] & 0x80) ? -1.0 : 1.0;
    // The shift drops the integer bit: a fraction left over means not a number, none means
    // infinity.
    if (exponent == 0x7FFF) return mantissa << 1 ? std::nan("") : sign * HUGE_VAL;
    return sign * std::ldexp(static_cast<double>(mantissa), exponent - 16383 - 63);
}

std::string FieldValue::utf8() const {
    std::string out;
    AppendAnsiAsUtf8(out, text.data(), text.size());
    return out;
}

// Equal lengths are required, so "NAME" does not match "NAMES", and a name that fills its array
// without a null is still read within bounds. Of fields with the same name, the first is found.
int FieldTable::field(const std::string& wanted) const {
    for (std::size_t k = 0; k < fields.size(); ++k) {
        if (strnlen(fields[k].name, sizeof fields[k].name) == wanted.size() &&
            std::strncmp(fields[k].name, wanted.c_str(), wanted.size()) == 0)
            return static_cast<int>(k);
    }
    return -1;
}

FieldTables readFieldTables(const std::string& module, const std::string& path, WORD formatId) {
    FieldTables result;
    ChunkerRun run(module, path, formatId);
    result.opened = run.opened();
    if (!run.ready()) return result;
    run.readAll();
    result.thrown = run.thrown();
    std::vector<std::map<DWORD, std::vector<FieldValue>>> firstMade;
    for (WORD s = 0; s < run.sections(); ++s) {
        const SectionInfo info = run.section(s);
        if (info.type != SectionType::Fields) continue;
        FieldTable table;
        table.name = std::string(info.name, strnlen(info.name, sizeof info.name));
        table.fields = fieldsOf(run.block(), s, info.grid.count);
        table.dateBase = info.grid.dateBase;
        table.dateFlags = info.grid.dateFlags;
        // This pass must come before the flush; its values are what the chunks made again are held
        // against.
        firstMade.push_back(recordsOf(run, s, table, false));
        CHFLUSHCHUNKS(0, 0xFFFF, run.block());
        const auto again = recordsOf(run, s, table, true);
        // Record numbers are compared along with the values, so a record lost or gained on the
        // second pass counts as a difference too.
        if (again != firstMade.back()) result.remadeSame = false;
        // The map yields records by ascending number even though the chunks were read backwards.
        // The numbers themselves are dropped, so a gap in them closes up.
        for (const auto& [index, values] : again) table.records.push_back(values);
        result.tables.push_back(std::move(table));
    }
    // Chunks made again in the passes above may have thrown since the code was first taken.
    if (run.thrown() >= 0) result.thrown = run.thrown();
    return result;
}

}  // namespace vistrel::test
