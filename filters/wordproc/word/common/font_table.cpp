#include "filters/wordproc/word/common/font_table.h"

#include <algorithm>
#include <string>

namespace vistrel::word {

namespace {
constexpr WORD kWindowsFamily = 0x1000;  // the family's low byte is a Windows pitch-and-family byte
constexpr std::size_t kFirstEntry = 2;   // after the table's length word
}  // namespace

void putFontTable(const frame::Output& out, ByteSource& source, DWORD position, DWORD length,
                  const FontTableLayout& layout, DWORD firstId) {
    if (length <= kFirstEntry) return;
    std::vector<BYTE> table(std::min<DWORD>(length, 0xFFFF));
    table.resize(source.readAt(static_cast<long>(position), table));
    const ByteView fonts(table, ByteOrder::Little);
    DWORD id = firstId;
    for (std::size_t at = kFirstEntry; fonts.holds(at, 1);) {
        const std::size_t count = fonts.u8(at);
        if (count < layout.leastCount || !fonts.holds(at + 1, count)) break;
        const BYTE family = fonts.u8(at + 1);
        const std::size_t nameBytes = count + 1 > layout.nameAt ? count + 1 - layout.nameAt : 0;
        const ByteView name = fonts.sub(at + layout.nameAt, std::min(nameBytes, layout.maxName));
        std::string face(name.bytes().begin(), name.bytes().end());
        face.resize(std::min(face.find('\0'), face.size()));
        out.putFontTableEntry(id++, static_cast<WORD>(kWindowsFamily | family), face.c_str());
        at += count + 1;
    }
}

}  // namespace vistrel::word
