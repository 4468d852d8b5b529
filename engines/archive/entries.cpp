/*
 * Turns the raw bytes of archive chunks into Entry records and derives the texts, sort results and
 * paths made from them. entriesOfChunk follows the index words near the chunk's end and hands each
 * field to takeField, which stores strings in their OEM bytes. Conversion to ANSI comes late, in
 * listingLine through oemToAnsi, while compareEntries and savePath work on the stored bytes. No
 * state is kept between calls; the one outside effect is the making of directories, which savePath
 * leaves to its callback.
 */
#include "engines/archive/entries.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "contracts/chunk.h"
#include "contracts/stream_output.h"
#include "platform/kernel/codepage.h"

namespace vistrel::archive {

namespace {

// Copies the bytes because the offset may be odd, where a direct WORD read would be misaligned.
// The caller must make sure that both bytes lie inside the chunk.
WORD wordAt(const BYTE* chunk, std::size_t offset) {
    WORD w = 0;
    std::memcpy(&w, chunk + offset, sizeof w);
    return w;
}

// A field that occurs twice keeps its last value, and an id not listed in the switch is passed
// over without harm to the fields after it.
void takeField(Entry& e, ArchiveFieldId id, const BYTE* data, std::size_t n) {
    const std::string text(reinterpret_cast<const char*>(data), n);
    // Words are stored low byte first: the bytes 21 5A (hex) give 0x5A21. A field shorter than two
    // bytes counts as 0.
    auto word = [&] { return n >= 2 ? static_cast<WORD>(data[0] | data[1] << 8) : WORD{0}; };
    switch (id) {
        case ArchiveFieldId::Name:
            e.name = text;
            break;
        case ArchiveFieldId::Directory:
            e.directory = text;
            break;
        case ArchiveFieldId::Method:
            e.method = text;
            break;
        case ArchiveFieldId::Comment:
            e.comment = text;
            break;
        case ArchiveFieldId::DosDate:
            e.dosDate = word();
            break;
        case ArchiveFieldId::DosTime:
            e.dosTime = word();
            break;
        case ArchiveFieldId::SizeText:
            e.sizeText = text;
            break;
        case ArchiveFieldId::PackedSize:
            e.packedSize = text;
            break;
        case ArchiveFieldId::Crc:
            e.crc = text;
            break;
        case ArchiveFieldId::HostSystem:
            e.host = text;
            break;
        case ArchiveFieldId::StatusText:
            e.status = text;
            break;
    }
}

std::string twoDigits(unsigned v) {
    char text[4];
    std::snprintf(text, sizeof text, "%02u", v % 100);
    return text;
}

}  // namespace

std::vector<Entry> entriesOfChunk(const BYTE* chunk, std::size_t bytes, WORD first, WORD last) {
    std::vector<Entry> out;
    if (!chunk || bytes < kChunkBytes || last < first) return out;
    // The count is widened before the addition: first 0 and last 65535 give 65536, which would
    // wrap to 0 in a WORD.
    const std::size_t count = std::size_t{last} - first + 1;
    for (std::size_t k = 0; k < count && k < kChunkLimit / 2; ++k) {
        Entry e;
        std::size_t at = wordAt(chunk, kChunkLimit - 2 * k);
        // The index words lie above the runs of all the chunk's entries.
        const std::size_t end = kChunkLimit - 2 * std::min(count, kChunkLimit / 2);
        // An entry stops where the next one begins; the last has no successor and may run up to
        // the index. With three entries the index words are at 4094, 4092 and 4090, and end is
        // 4088.
        const std::size_t next = k + 1 < count ? wordAt(chunk, kChunkLimit - 2 * (k + 1)) : end;
        while (at + sizeof(ArchiveFieldHead) <= end && at < next) {
            ArchiveFieldHead head;
            std::memcpy(&head, chunk + at, sizeof head);
            if (static_cast<WORD>(head.id) == kEndOfRecords) break;
            at += sizeof head;
            // A length that reaches past the runs is cut to what is left, so takeField reads no
            // index words and at stops at end.
            const std::size_t n = std::min<std::size_t>(head.length, end - at);
            takeField(e, head.id, chunk + at, n);
            at += n;
        }
        // An entry is added even if its offset was unusable and its fields are empty. Position k
        // in the result must stay entry first + k.
        out.push_back(std::move(e));
    }
    return out;
}

// The DOS date packs years since 1980 above bit 9, the month in four bits and the day in five.
// 0x5A21 holds 45, 1 and 1 and gives "01-01-25".
std::string dateText(WORD d) {
    return twoDigits((d >> 5) & 0x0F) + "-" + twoDigits(d & 0x1F) + "-" + twoDigits((1980u + (d >> 9)) % 100);
}

std::string timeText(WORD t) {
    const unsigned hours = t >> 11;
    // Hours 0 and 12 both show as 12, told apart by am and pm. Seconds are stored halved: 0x6C00
    // is hour 13, minute 32, second 0 and gives "01:32:00 pm".
    const unsigned clock = hours % 12 == 0 ? 12 : hours % 12;
    return twoDigits(clock) + ":" + twoDigits((t >> 5) & 0x3F) + ":" + twoDigits(2u * (t & 0x1F)) +
           (hours >= 12 ? " pm" : " am");
}

unsigned long long sizeValue(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && static_cast<unsigned char>(text[i]) < '0') ++i;
    unsigned long long v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        const unsigned digit = static_cast<unsigned>(text[i] - '0');
        // The test comes before the multiplication, since an overflowed value would already have
        // wrapped to a small number.
        if (v > (~0ull - digit) / 10) return ~0ull;  // a number past any size sorts last
        v = v * 10 + digit;
    }
    return v;
}

std::string oemToAnsi(const std::string& oem) {
    std::string ansi(oem.size(), '\0');
    if (!oem.empty()) OemToAnsiBuff(oem.data(), ansi.data(), oem.size());
    return ansi;
}

int compareEntries(SortOrder order, const Entry& a, std::size_t na, const Entry& b, std::size_t nb) {
    auto sign = [](auto x, auto y) { return x < y ? -1 : x > y ? 1 : 0; };
    switch (order) {
        case SortOrder::Name:
            // Names compare as stored bytes, so upper and lower case differ. Entries that tie on
            // name, date or size give 0, and their entry numbers are not consulted.
            return sign(std::strcmp(a.name.c_str(), b.name.c_str()), 0);
        case SortOrder::DateTime:
            return a.dosDate != b.dosDate ? sign(a.dosDate, b.dosDate) : sign(a.dosTime, b.dosTime);
        case SortOrder::Size:
            return sign(sizeValue(a.sizeText), sizeValue(b.sizeText));
        case SortOrder::Archive:
        default:
            return sign(na, nb);
    }
}

std::string listingLine(const Entry& e) {
    std::string line = oemToAnsi(e.name) + "\t" + dateText(e.dosDate) + "\t" + timeText(e.dosTime) + "\t" +
                       oemToAnsi(e.sizeText) + "\t" + oemToAnsi(e.method);
    // The directory column is left out when there is none, so the comment moves one column to the
    // left in such lines.
    if (!e.directory.empty()) {
        std::string shown = oemToAnsi(e.directory);
        std::replace(shown.begin(), shown.end(), '/', '\\');
        line += "\t" + shown;
    }
    return line + "\t" + oemToAnsi(e.comment) + "\r\n";
}

std::optional<std::string> safeComponent(const std::string& part) {
    if (part.empty() || part == "." || part == "..") return std::nullopt;
    std::string safe = part;
    for (char& c : safe)
        if (c == '\\' || c == ':' || c == '\0' || c == '/') c = '_';
    return safe;
}

std::optional<std::string> savePath(const std::string& folder, const Entry& e,
                                    const std::function<bool(const std::string&)>& makeDirectory,
                                    std::string& failedPath) {
    std::string path = folder;
    if (path.empty() || path.back() != '/') path += '/';
    std::size_t from = 0;
    while (from <= e.directory.size() && !e.directory.empty()) {
        // The end of the string acts as a last separator, and from then passes the size and ends
        // the loop. In "a//b" the empty middle part is dropped by safeComponent, leaving a/b.
        const std::size_t slash = std::min(e.directory.find('/', from), e.directory.size());
        if (const auto part = safeComponent(e.directory.substr(from, slash - from))) {
            path += *part;
            // Parents are made before their children, and the path is passed without its closing
            // slash.
            if (!makeDirectory(path)) {
                failedPath = path;
                return std::nullopt;
            }
            path += '/';
        }
        from = slash + 1;
    }
    // A name that safeComponent refuses, such as "..", is saved as "_", so the path does not end
    // in a bare directory.
    path += safeComponent(e.name).value_or("_");
    return path;
}

std::string viewExtension(const std::string& name) {
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || dot + 1 >= name.size()) return {};
    const std::string ext = name.substr(dot);
    for (char c : ext)
        if (c == '\\' || c == ':' || c == '/' || c == '\0' || static_cast<unsigned char>(c) < 0x20) return {};
    // The limit of 16 counts the dot. A longer extension is dropped whole, because a shortened one
    // could name another type.
    return ext.size() <= 16 ? ext : std::string();
}

}  // namespace vistrel::archive
