// What the RTF reader keeps while it reads: the formatting of each group level, the row being defined, the
// picture being skipped, all of it in the save data so that a step resumed from a break starts exactly where
// the first reading was.
#pragma once

#include <cstdint>

#include "contracts/stream_output.h"

namespace vistrel::rtf {

// Character attributes in the fixed order in which every routine that writes them goes.
enum class Attribute : std::uint8_t {
    Bold,
    Italic,
    Underline,
    WordUnderline,
    DottedUnderline,
    DoubleUnderline,
    SmallCaps,
    AllCaps,
    Outline,
    Shadow,
    Subscript,
    Superscript,
    Strikeout,
};
inline constexpr int kAttributeCount = 13;

inline constexpr CharAttr kAttributeCodes[kAttributeCount] = {
    CharAttr::Bold,          CharAttr::Italic,          CharAttr::Underline,
    CharAttr::WordUnderline, CharAttr::DottedUnderline, CharAttr::DoubleUnderline,
    CharAttr::SmallCaps,     CharAttr::AllCaps,         CharAttr::Outline,
    CharAttr::Shadow,        CharAttr::Subscript,       CharAttr::Superscript,
    CharAttr::Strikeout,
};

// The underline kinds, in the order in which they are cleared.
inline constexpr Attribute kUnderlines[] = {Attribute::Underline, Attribute::WordUnderline, Attribute::DottedUnderline,
                                            Attribute::DoubleUnderline};

inline constexpr WORD kDefaultHeight = 24;  // half points
inline constexpr LONG kDefaultLineSpacing = 240;

struct CharFormat {
    WORD font = 0;
    WORD height = kDefaultHeight;
    WORD colour = 0;               // \cf: kept, never shown
    std::uint16_t attributes = 0;  // bit n: Attribute n

    bool has(Attribute a) const { return attributes & bit(a); }
    void set(Attribute a, bool on) {
        if (on) {
            attributes = static_cast<std::uint16_t>(attributes | bit(a));
        } else {
            attributes = static_cast<std::uint16_t>(attributes & ~bit(a));
        }
    }
    static std::uint16_t bit(Attribute a) { return static_cast<std::uint16_t>(1u << static_cast<int>(a)); }
};

enum class Leader : std::uint8_t { None = 0, Dots = 1, Hyphens = 2, Underline = 3 };

struct TabDef {
    LONG position = 0;
    TabType type = TabType::Left;
    Leader leader = Leader::None;
};

inline constexpr int kMaxTabs = 10;

struct TabList {
    TabDef stops[kMaxTabs];
    std::uint8_t count = 0;
};

struct ParaFormat {
    LONG left = 0, right = 0, firstLine = 0;  // twips; the first line relative to the left indent
    LONG lineSpacing = kDefaultLineSpacing;   // negative: exactly, positive: at least
    SHORT before = 0, after = 0;
    TabList tabs;
    ParaAlign align = ParaAlign::Left;
};

struct GroupState {
    ParaFormat para;
    CharFormat chars;
};

// Levels 1 to 4 are nested groups; groups nested deeper keep the level-4 state (see the overflow count).
inline constexpr int kLevels = 5;

enum class BorderSide : std::uint8_t { Left, Right, Top, Bottom };

struct BorderDef {
    BYTE kind = kBorderNone;
    BYTE width = 0;
};

struct CellDef {
    LONG rightEdge = 0;  // twips, from the row's origin
    bool firstMerged = false;
    bool merged = false;
    BorderDef borders[4];  // by BorderSide
    BYTE shading = 0;      // 0 none to 255 black
};

inline constexpr int kMaxCells = 50;

// The row that \trowd begins and \row writes.
struct RowDef {
    LONG left = 0;
    WORD gap = 0;
    SHORT height = 0;                      // 0 automatic, positive at least, negative exactly
    WORD align = 1;                        // 1 left, 2 right, 3 centre
    BorderSide border = BorderSide::Left;  // the side that border keywords change
    bool pending = false;                  // a row keyword was met since the row format was written
    WORD defined = 0;                      // cells completed by \cellx
    WORD seen = 0;                         // \cell met in the row
    CellDef cells[kMaxCells + 1];          // cells[defined] is the one the next \cellx completes
};

struct PictureSize {
    WORD width = 1440, height = 1440, goalWidth = 1440, goalHeight = 1440;  // twips
};

inline constexpr DWORD kNoDepth = 0xFFFFFFFF;

struct SaveData {
    long position = 0;
    GroupState levels[kLevels];
    WORD level = 0;
    DWORD overflow = 0;  // groups opened while level 4 was in use
    LONG number = 0;     // the last number a control word carried
    LONG leftMargin = 1800;
    LONG rightEdge = 10440;         // the page width less the right margin
    bool inTableParagraph = false;  // \intbl, until \pard
    bool rowEnded = false;          // \row, until the next content says whether the table goes on
    bool tableOpen = false;         // begun and not yet ended
    bool inPicture = false;
    DWORD pictureDepth = 0;        // the depth of the group whose end writes the picture
    DWORD hiddenDepth = kNoDepth;  // the depth of the \pict or \objdata group whose text is data
    PictureSize picture;
    bool tabsPending = false;  // \tx met since the tab stops were last written
    TabType nextTabType = TabType::Left;
    Leader nextLeader = Leader::None;
    TabList tabsSent;  // the list last written, which every step writes again
    RowDef row;

    GroupState& current() { return levels[level]; }
    DWORD depth() const { return level + overflow; }
};

}  // namespace vistrel::rtf
