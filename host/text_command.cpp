// vistrel text FILE...: the text of each file on standard output, as UTF-8 with LF line ends.
#include <cstdio>
#include <vector>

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

struct TextReader {
    explicit TextReader(const Module& m)
        : open(m.get<OpenForText>("TEVOPENFILEFORTEXT")),
          close(m.get<CloseForText>("TEVCLOSEFILEFORTEXT")),
          first(m.get<ReadBlock>("TEVREADFIRSTBLOCK")),
          next(m.get<ReadBlock>("TEVREADNEXTBLOCK")),
          identify(m.get<IdFile>("FIIDFILE")),
          module(m) {}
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
    if (!reader.identify || reader.identify(file.c_str(), &id) != 0) id = 0;
    const std::string name = formatName(reader.module, id);
    const std::string format = name.empty() ? "this format" : name;
    switch (result) {
        case VISTREL_TEXT_NO_TEXT:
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

// ANSI with CR line ends becomes UTF-8 with LF line ends.
void appendAsUtf8(std::string& out, const char* block, uint32_t count) {
    static const Utf8Table table;
    const std::size_t start = out.size();
    out.resize(start + 3 * std::size_t{count});
    char* to = out.data() + start;
    for (uint32_t i = 0; i < count; ++i) {
        const auto b = static_cast<unsigned char>(block[i]);
        if (b < 0x80 && b != '\r') {
            *to++ = static_cast<char>(b);
        } else {
            for (unsigned k = 0; k < table.length[b]; ++k) *to++ = table.bytes[b][k];
        }
    }
    out.resize(static_cast<std::size_t>(to - out.data()));
}

enum class Outcome { Done, Failed, WriteFailed };

Outcome extract(const TextReader& reader, const std::string& file) {
    uint16_t handle = 0;
    const int16_t opened = reader.open(file.c_str(), &handle);
    if (opened != VISTREL_TEXT_OK) {
        reportFailure(file, reasonFor(opened, reader, file));
        return Outcome::Failed;
    }
    std::vector<char> block(64 * 1024 - 1);
    std::string utf8;
    uint32_t count = 0;
    int16_t result = reader.first(handle, block.data(), static_cast<uint32_t>(block.size()), &count);
    while (result == VISTREL_TEXT_OK || result == VISTREL_TEXT_END) {
        utf8.clear();
        appendAsUtf8(utf8, block.data(), count);
        if (!writeOut(utf8)) {
            reader.close(handle);
            return Outcome::WriteFailed;
        }
        if (result == VISTREL_TEXT_END) break;
        result = reader.next(handle, block.data(), static_cast<uint32_t>(block.size()), &count);
    }
    if (result == VISTREL_TEXT_END) {
        reader.close(handle);
        return Outcome::Done;
    }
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
    int status = kSuccess;
    for (const std::string& file : files) {
        if (const std::string why = whyNotAFile(file); !why.empty()) {
            reportFailure(file, why);
            status = kFileFailed;
            continue;
        }
        switch (extract(reader, file)) {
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
