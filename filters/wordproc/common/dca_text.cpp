// What the DCA filters share of the text's vocabulary.
#include "filters/wordproc/common/dca_text.h"

namespace vistrel::dca {

// Kinds 3 and 4 keep the stream-output numbers that the format gives them.
TabStop tabStopOf(int kind, LONG position) {
    constexpr WORD kLeader = ' ';
    switch (kind) {
        case 1:
            return {TabType::Character, '.', kLeader, position};
        case 2:
            return {TabType::Character, ',', kLeader, position};
        case 3:
            return {TabType::Centre, 0, kLeader, position};
        case 4:
            return {TabType::Right, 0, kLeader, position};
        case 5:
            return {TabType::Character, ':', kLeader, position};
        default:
            return {TabType::Left, 0, kLeader, position};
    }
}

namespace {

CharAttr attrOf(Script script) {
    return script == Script::Superscript ? CharAttr::Superscript : CharAttr::Subscript;
}

}  // namespace

void shiftScript(const frame::Output& out, Script& script, Script toward) {
    const Script opposite = toward == Script::Superscript ? Script::Subscript : Script::Superscript;
    if (script == opposite) {
        out.putAttr(attrOf(opposite), false);
        script = Script::None;
    } else if (script == Script::None) {
        out.putAttr(attrOf(toward), true);
        script = toward;
    }
}

void endScript(const frame::Output& out, Script& script) {
    if (script != Script::None) out.putAttr(attrOf(script), false);
    script = Script::None;
}

void setAttribute(const frame::Output& out, bool& flag, CharAttr attr, bool on) {
    flag = on;
    out.putAttr(attr, on);
}

void PendingBlanks::writeOut(const frame::Output& out) {
    if (empty()) return;
    // Walk back over what the backspaces cancel; the entry they run out on, and always the first, stay.
    std::size_t kept = count_;
    if (backspaces_ > 0) {
        while (backspaces_ > 0 && kept > 0) {
            --kept;
            const BYTE entry = entries_[kept];
            if (entry == 0) {
                --backspaces_;
            } else if (entry < backspaces_) {
                backspaces_ -= entry;
            } else {
                backspaces_ = 0;
            }
        }
        ++kept;
    }
    constexpr WORD kCancelled = kCountsAsChar | 0x02 | kHiddenChar;
    for (std::size_t i = 0; i < count_; ++i) {
        const bool cancelled = i >= kept;
        if (entries_[i] == 0) {
            cancelled ? out.putCharX(kSpace, kCancelled) : out.putChar(kSpace);
        } else {
            out.putSpecial(SpecialChar::Tab, cancelled ? kCancelled : WORD{kCountsAsChar});
        }
    }
    count_ = 0;
}

}  // namespace vistrel::dca
