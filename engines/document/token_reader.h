// Reading a text chunk: its characters and FF-led tokens, the paragraph state the tokens build and the font
// they choose. A chunk is copied out of its global block before anything reads it, and always ends in FF FE,
// so no walker depends on a block that may move or be dropped while the view window reads ahead. Every read is
// bounded by the copy: a token cut short by the end of the chunk ends the chunk.
#pragma once

#include <array>
#include <cstring>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "contracts/chunk.h"
#include "engines/common/font_choice.h"

namespace vistrel::doc {

inline constexpr std::size_t kMaxTabStops = 20;
inline constexpr LONG kDefaultTabTwips = 720;
inline constexpr DWORD kNoTag = 0x0000FFFF;

// Character flag that hides a character from every walker.
inline constexpr BYTE kCharInvisible = 0x04;

struct ParaState {
    std::array<TabStop, kMaxTabStops> tabs{};
    LONG leftIndent = 0;
    LONG rightIndent = 0;
    LONG firstIndent = 0;  // from the same origin as the left indent
    ParaAlign align = ParaAlign::Left;
    WORD spacingKind = 1;  // LineSpacing: 2 at least, 3 exactly
    LONG lineSpacing = 0;
    LONG spaceBefore = 0;
    LONG spaceAfter = 0;

    static ParaState defaults();
    // The tab list of a token: the first 20 stops, default stops made left stops, the rest filled every 720.
    void setTabs(std::span<const TabStop> stops);
};

struct TablePlace {
    bool inTable = false;
    DWORD table = 0;
    WORD row = 0;
    WORD cell = 0;
};

// Everything in force at a point of the text: what a line, or a continuation, starts from.
struct TextState {
    RunFont font;
    DWORD tag = kNoTag;
    ParaState para = ParaState::defaults();
    TablePlace table;
    bool firstLine = true;
};

// One item of a text chunk: a character or a token.
struct Item {
    enum class Kind { Char, Token, End } kind = Kind::End;
    std::size_t offset = 0;  // of the character, or of the token's FF
    std::size_t size = 0;
    BYTE ch = 0;  // the character, or the token's code
};

// The section lookups a walker needs: font ids to faces.
struct FontTable {
    std::vector<FontTableEntry> entries;
    const FontTableEntry* find(DWORD id) const;
    // The entry's index, 0 when absent.
    std::size_t indexOf(DWORD id) const;
};

// A chunk's bytes, ended by FF FE.
class ChunkBytes {
public:
    ChunkBytes() { bytes_ = {kTokenLead, static_cast<BYTE>(Token::ChunkEnd)}; }
    // The length from the chunk entry; clipped to the block and to the chunk limit.
    ChunkBytes(const BYTE* data, std::size_t available, std::size_t length);

    std::span<const BYTE> bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }
    // The item at offset; an unknown token code is a token of size 1 (its code is read next as a character).
    Item at(std::size_t offset) const;
    BYTE byte(std::size_t at) const { return at < bytes_.size() ? bytes_[at] : 0; }
    template <class T>
    T field(std::size_t at) const {
        T v{};
        if (at + sizeof(T) <= bytes_.size()) std::memcpy(&v, &bytes_[at], sizeof(T));
        return v;
    }

private:
    std::vector<BYTE> bytes_;
};

// How a token changes the state; answers whether it did. Draft ignores heights and font ids.
bool applyCharToken(const ChunkBytes& chunk, const Item& item, RunFont& font, const FontTable& fonts, bool draft);
bool applyParaToken(const ChunkBytes& chunk, const Item& item, TextState& state, bool draft);

// The attribute bit of a CharAttr code on screen, 0 for codes that change nothing.
WORD runAttrOf(WORD charAttr);

// The plain text of a chunk with the chunk offset of each character; lineEnd stands for every break.
struct ChunkText {
    std::string text;
    std::vector<WORD> offsets;
};
ChunkText chunkText(const ChunkBytes& chunk, char lineEnd);

}  // namespace vistrel::doc
