// The text vocabulary of IBM's Document Content Architecture, which DisplayWrite's revisable form and the final
// form share: EBCDIC codes, the control sequences that 0x2B introduces, the tab kinds of a tab list, and the list
// of blanks and tabs held back so that backspaces can still cancel them.
#pragma once

#include <array>
#include <cstddef>

#include "contracts/stream_output.h"
#include "filters/frame/output.h"

namespace vistrel::dca {

enum Code : BYTE {
    kTab = 0x05,
    kRequiredCarrierReturn = 0x06,  // ends a paragraph
    kSuperscript = 0x09,
    kPageEnd = 0x0C,
    kCarrierReturn = 0x0D,
    kNewLine = 0x15,
    kBackspace = 0x16,
    kUnitBackspace = 0x1A,
    kSequence = 0x2B,
    kBackspaceToo = 0x36,
    kSubscript = 0x38,
    kIndentTab = 0x39,
    kRequiredPageEnd = 0x3A,
    kSpace = 0x40,
    kRequiredSpace = 0x41,
    kRequiredHyphen = 0x60,
    kSyllableHyphen = 0xCA,
};

// The classes of control sequences, each with its own functions.
enum SequenceClass : BYTE { kCharacter = 0xD1, kFormat = 0xD2, kDocument = 0xD4, kSpecial = 0xD8, kFields = 0xD9 };

// The stop a tab-list entry of the kind gives.
TabStop tabStopOf(int kind, LONG position);

// Blanks and tabs are held back until a character or a code writes them out: backspaces that come first cancel
// them, and the cancelled ones are written as hidden characters.
class PendingBlanks {
public:
    static constexpr std::size_t kCapacity = 513;

    bool empty() const { return count_ == 0; }
    bool full() const { return count_ == kCapacity; }
    void addBlank() { add(0); }
    void addTab(int column) { add(static_cast<BYTE>(column)); }
    void backspace() {
        if (!empty()) ++backspaces_;
    }
    // Writes every entry; the backspaces that are not used up wait for the next write-out.
    void writeOut(const frame::Output& out);
    void clear() { count_ = backspaces_ = 0; }

private:
    void add(BYTE entry) { entries_[count_++] = entry; }

    std::array<BYTE, kCapacity> entries_{};  // 0 a blank, else the column a tab goes to
    std::size_t count_ = 0;
    int backspaces_ = 0;
};

}  // namespace vistrel::dca
