// The font table: {\fonttbl{\f0\froman\fcharset0 Times New Roman;}{\f1\fswiss Arial;}}. Each entry begins with
// \fN, may give a family keyword, and names its face in plain text up to a semicolon; groups marked \* inside an
// entry (\panose, \falt) are passed over. Entries may stand in groups of their own or one after another.
#include <string>
#include <string_view>

#include "filters/wordproc/rtf/rtf_filter.h"

namespace vistrel::rtf {
namespace {

constexpr std::size_t kMaxFaceLength = 49;

// The family that a family keyword gives, by the letters after its 'f'.
WORD familyOf(std::string_view word) {
    switch (word[1]) {
        case 'r':
            return static_cast<WORD>(FontFamily::Roman);
        case 'm':
            return static_cast<WORD>(FontFamily::Modern);
        case 'd':
            return static_cast<WORD>(FontFamily::Decorative);
        case 's':
            if (word[2] == 'c') return static_cast<WORD>(FontFamily::Script);
            if (word[2] == 'y') return static_cast<WORD>(FontFamily::Technical);
            return static_cast<WORD>(FontFamily::Swiss);
        default:
            return static_cast<WORD>(FontFamily::None);
    }
}

bool isFamilyKeyword(std::string_view word) {
    for (const std::string_view family : {"fnil", "froman", "fswiss", "fmodern", "fscript", "fdecor", "ftech", "fbidi"})
        if (word == family) return true;
    return false;
}

// The entry being read.
struct FontEntry {
    bool begun = false;
    DWORD id = 0;
    WORD family = static_cast<WORD>(FontFamily::None);
    char face[kMaxFaceLength + 1] = {};
    std::size_t length = 0;

    void begin(LONG number) {
        *this = FontEntry{};
        begun = true;
        id = static_cast<DWORD>(number);
    }
    void append(BYTE ch) {
        if (!begun || (length == 0 && ch == ' ')) return;
        if (length < kMaxFaceLength) face[length++] = static_cast<char>(ch);
    }
};

class FontTableReader {
public:
    FontTableReader(frame::Input& in, const frame::Output& out) : in_(in), out_(out) {}

    // Reads to the closing brace of the table's group; false when the file ends first.
    bool read() {
        out_.startFontTable();
        long depth = 1;
        for (int b = in_.get(); b >= 0; b = in_.get()) {
            if (b == '{') {
                ++depth;
            } else if (b == '}') {
                if (--depth == 0) return finish(true);
            } else if (b == '\\') {
                if (control()) --depth;
                if (depth == 0) return finish(true);
            } else if (b == ';') {
                put();
            } else if (b >= ' ') {
                entry_.append(static_cast<BYTE>(b));
            }
        }
        return finish(false);
    }

private:
    // True when the control skipped the rest of its group.
    bool control() {
        const Control c = readControl(in_);
        switch (c.kind) {
            case ControlKind::Destination:
                skipGroup(in_);
                return true;
            case ControlKind::Word:
                word(c);
                break;
            case ControlKind::Literal:
            case ControlKind::Hex:
                entry_.append(c.value);
                break;
            default:
                break;
        }
        return false;
    }

    void word(const Control& c) {
        const std::string_view w = c.word;
        if (w == "f" && c.hasNumber) {
            if (entry_.length > 0) put();  // an entry that lacked its semicolon
            entry_.begin(c.number);
        } else if (entry_.begun && isFamilyKeyword(w)) {
            entry_.family = familyOf(w);
        }
    }

    void put() {
        if (!entry_.begun) return;
        out_.putFontTableEntry(entry_.id, entry_.family, entry_.face);
        entry_ = FontEntry{};
    }

    bool finish(bool closed) {
        if (entry_.length > 0) put();
        out_.endFontTable();
        return closed;
    }

    frame::Input& in_;
    const frame::Output& out_;
    FontEntry entry_;
};

}  // namespace

Flow RtfFilter::fontTable(int, LONG) {
    if (in.tell() < fontTablesSentTo) {
        skipGroup(in);  // sent when this part of the file was first read
        return leaveGroup();
    }
    FontTableReader reader(in, out);
    const bool closed = reader.read();
    fontTablesSentTo = in.tell();
    return closed ? leaveGroup() : Flow::Continue;
}

}  // namespace vistrel::rtf
