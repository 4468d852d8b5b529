// vistrel text FILE...: the text of each file on standard output, as UTF-8 with LF line ends.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>

#include "host/commands.h"
#include "host/modules.h"
#include "vistrel/ansi.h"
#include "vistrel/fileid.h"
#include "vistrel/formats.h"
#include "vistrel/textreader.h"

namespace vistrel::host {
namespace {

using OpenForText = int16_t (*)(const char*, uint16_t*);
using CloseForText = void (*)(uint16_t);
using ReadBlock = int16_t (*)(uint16_t, char*, uint32_t, uint32_t*);
using IdFile = int (*)(const char*, uint16_t*);

// Streams each file's text from the reader module to standard output: a block is read, converted
// and written before the next is asked for. The exports are looked up once for the whole run, and
// the module must outlive this object, which keeps a reference to it. A file that fails is
// reported and the run goes on to the next, while a failed write ends it.
struct TextReader {
    explicit TextReader(const Module& m)
        : open(m.get<OpenForText>("TEVOPENFILEFORTEXT")),
          close(m.get<CloseForText>("TEVCLOSEFILEFORTEXT")),
          first(m.get<ReadBlock>("TEVREADFIRSTBLOCK")),
          next(m.get<ReadBlock>("TEVREADNEXTBLOCK")),
          identify(m.get<IdFile>("FIIDFILE")),
          module(m) {}
    // identify is not required: without it text is still extracted, and only the failure messages
    // lose the format's name.
    bool complete() const { return open && close && first && next; }

    OpenForText open;
    CloseForText close;
    ReadBlock first;
    ReadBlock next;
    IdFile identify;
    const Module& module;
};

std::string reasonFor(int16_t result, const TextReader& reader, const std::string& file) {
    uint16_t id = 0;
    // A failed identification sets the id back to 0, whatever the call left in it. No name is
    // found for 0, so the message says "this format".
    if (!reader.identify || reader.identify(file.c_str(), &id) != 0) id = 0;
    const std::string name = formatName(reader.module, id);
    const std::string format = name.empty() ? "this format" : name;
    switch (result) {
        case VISTREL_TEXT_NO_TEXT:
            // The same result has two meanings: a known format outside the documents has no text
            // to give, while for a document format or an unknown one the file could not be read as
            // such.
            if (id >= kFirstNonDocumentId && id != static_cast<uint16_t>(FormatId::Unknown))
                return format + " files hold no document text";
            return "not a readable " + format + " file";
        case VISTREL_TEXT_EMPTY:
            return "the file is empty";
        case VISTREL_TEXT_PROTECTED:
            return "the " + format + " file is protected by a password or encrypted";
        case VISTREL_TEXT_COMPANION:
            return "a file that the " + format + " file needs is missing";
        case VISTREL_TEXT_NO_MEMORY:
            return "out of memory";
        case VISTREL_TEXT_ABANDONED:
            return "the " + format + " file is damaged";
        case VISTREL_TEXT_NO_FILTER:
            return "no filter for " + format + " is installed";
        case VISTREL_TEXT_NO_MODULE:
            return "the filter for " + format + " cannot be loaded";
        case VISTREL_TEXT_CANNOT_OPEN:
            return "cannot be opened";
        default:
            return "cannot be read (code " + std::to_string(result) + ")";
    }
}

// The UTF-8 form of every ANSI byte, with CR as LF.
struct Utf8Table {
    // Three bytes hold any UTF-8 character up to U+FFFF, such as the euro sign, E2 82 AC. The
    // entries have no closing null, so length must be used.
    char bytes[256][3];
    unsigned char length[256];
    Utf8Table() {
        for (int b = 0; b < 256; ++b) {
            std::string utf8;
            const char c = static_cast<char>(b);
            AppendAnsiAsUtf8(utf8, &c, 1);
            if (b == '\r') utf8 = "\n";
            length[b] = static_cast<unsigned char>(utf8.size());
            utf8.copy(bytes[b], utf8.size());
        }
    }
};

// Whether none of eight bytes is a CR or beyond ASCII, so that they are the same in UTF-8.
bool plainAscii(std::uint64_t eight) {
    constexpr std::uint64_t kOnes = 0x0101010101010101, kHighBits = 0x8080808080808080;
    const std::uint64_t crZero = eight ^ (kOnes * '\r');  // a CR becomes a zero byte
    // Taking 1 from a zero byte sets its high bit. A CR gives 00, then FF & FF = FF; an "A" gives
    // 41 ^ 0D = 4C, then 4B & B3 = 03, with the high bit clear. A borrow can wrongly mark the byte
    // above a CR, but only when there is a CR, so the answer holds.
    const std::uint64_t hasZero = (crZero - kOnes) & ~crZero;
    return ((eight | hasZero) & kHighBits) == 0;
}

// ANSI with CR line ends becomes UTF-8 with LF line ends, in the space that three bytes for each one give.
// Runs of plain ASCII go across eight bytes at a time.
std::size_t convertToUtf8(char* to, const char* block, uint32_t count) {
    static const Utf8Table table;
    char* const start = to;
    uint32_t i = 0;
    while (i < count) {
        std::uint64_t eight = 0;
        // The last one to seven bytes go through the table, so the copy does not read past count.
        if (count - i >= sizeof eight) {
            std::memcpy(&eight, block + i, sizeof eight);
            if (plainAscii(eight)) {
                std::memcpy(to, &eight, sizeof eight);
                to += sizeof eight;
                i += sizeof eight;
                continue;
            }
        }
        // Only one byte is taken before eight are tried again: in "ab", CR, "cdefghij" the first
        // three go through the table and the other eight in one copy. The cast keeps bytes from
        // 0x80 up from becoming negative indexes.
        const auto b = static_cast<unsigned char>(block[i++]);
        for (unsigned k = 0; k < table.length[b]; ++k) *to++ = table.bytes[b][k];
    }
    return static_cast<std::size_t>(to - start);
}

// Failed concerns one file and has already been reported by extract; WriteFailed has not, and
// runText reports it.
enum class Outcome { Done, Failed, WriteFailed };

// The block the reader fills and the UTF-8 it becomes, made once for every file and left uninitialised, so that
// a small file touches only the pages it uses.
struct Buffers {
    static constexpr uint32_t kBlockSize = 64 * 1024 - 1;
    std::unique_ptr<char[]> block = std::make_unique_for_overwrite<char[]>(kBlockSize);
    // At worst each of the 65535 bytes becomes three, 196605 in all, so the conversion needs no
    // check for room.
    std::unique_ptr<char[]> utf8 = std::make_unique_for_overwrite<char[]>(3 * kBlockSize);
};

Outcome extract(const TextReader& reader, const std::string& file, const Buffers& buffers) {
    char* const block = buffers.block.get();
    char* const utf8 = buffers.utf8.get();
    constexpr uint32_t size = Buffers::kBlockSize;
    uint16_t handle = 0;
    const int16_t opened = reader.open(file.c_str(), &handle);
    if (opened != VISTREL_TEXT_OK) {
        reportFailure(file, reasonFor(opened, reader, file));
        return Outcome::Failed;
    }
    uint32_t count = 0;
    int16_t result = reader.first(handle, block, size, &count);
    // VISTREL_TEXT_END can come with text of its own, so that block is converted and written
    // before the loop stops.
    while (result == VISTREL_TEXT_OK || result == VISTREL_TEXT_END) {
        // Keeps the conversion inside the block even if the module reports a larger count.
        count = std::min(count, size);
        const std::size_t length = convertToUtf8(utf8, block, count);
        if (!writeOut({utf8, length})) {
            reader.close(handle);
            return Outcome::WriteFailed;
        }
        if (result == VISTREL_TEXT_END) break;
        result = reader.next(handle, block, size, &count);
    }
    if (result == VISTREL_TEXT_END) {
        reader.close(handle);
        return Outcome::Done;
    }
    // After VISTREL_TEXT_ABANDONED the handle is not closed here; the other ways out after a
    // successful open close it. Text written from earlier blocks stays in the output.
    if (result != VISTREL_TEXT_ABANDONED) reader.close(handle);
    reportFailure(file, reasonFor(result, reader, file));
    return Outcome::Failed;
}

}  // namespace

int runText(const Arguments& files) {
    const Module module("KX70TX.DLL");
    const TextReader reader(module);
    if (!reader.complete()) {
        std::fprintf(stderr, "vistrel: cannot load the text reader: %s\n", module.error().c_str());
        return kFileFailed;
    }
    const Buffers buffers;
    int status = kSuccess;
    for (const std::string& file : files) {
        if (const std::string why = whyNotAFile(file); !why.empty()) {
            reportFailure(file, why);
            status = kFileFailed;
            continue;
        }
        switch (extract(reader, file, buffers)) {
            case Outcome::Done:
                break;
            case Outcome::Failed:
                status = kFileFailed;
                break;
            case Outcome::WriteFailed:
                std::fprintf(stderr, "vistrel: cannot write to standard output\n");
                return kFileFailed;
        }
    }
    return status;
}

}  // namespace vistrel::host
