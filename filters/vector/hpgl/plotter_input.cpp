// The mnemonics and decimal parameters of HP-GL.
#include "filters/vector/hpgl/plotter_input.h"

namespace vistrel::hpgl {
namespace {

// Splits a plot's bytes into mnemonics and numbers, reading one byte too far to find where a
// number ends. A byte that belongs to what follows goes back to the input, so mnemonic() can be
// called as soon as number() gives nothing.
bool isDigit(int c) {
    return c >= '0' && c <= '9';
}

// A whole part beyond this is kept at it: no coordinate or count of a plot comes near.
constexpr long kLargestWhole = 1'000'000'000;

}  // namespace

int PlotterInput::mnemonic() {
    int first;
    do {
        first = in_.get();
        if (first < 0) return kNoByte << 8 | kNoByte;
    } while (!(first >= 'A' && first <= 'Z') && first != kEscape);
    int second = in_.get();
    // A lone 'P' at the end of the data gives 0x50FF.
    if (second < 0) second = kNoByte;
    return first << 8 | second;
}

std::optional<Number> PlotterInput::number() {
    int c;
    do {
        c = in_.get();
    } while (c >= 0 && (c <= ' ' || c == ','));
    if (c < 0) return std::nullopt;
    bool negative = false;
    if (c == '-' || c == '+') {
        negative = c == '-';
        c = in_.get();
    }
    Number n;
    bool digits = false;
    for (; isDigit(c); c = in_.get()) {
        digits = true;
        n.whole = std::min(kLargestWhole, n.whole * 10 + (c - '0'));
    }
    if (c == '.') {
        int place = 10;
        for (c = in_.get(); isDigit(c); c = in_.get()) {
            digits = true;
            // For .758 this adds 70, then 5; place is then 0, so later digits are read but add
            // nothing.
            n.hundredths += place * (c - '0');
            place /= 10;
        }
    }
    if (!digits) {
        if (c >= 0) in_.unget();
        return std::nullopt;
    }
    if (negative) {
        // Both parts take the sign, or -0.5 would lose it: its whole part is 0.
        n.whole = -n.whole;
        n.hundredths = -n.hundredths;
    }
    while (c >= 0 && c <= ' ' && c != kEscape) c = in_.get();
    // One separator is used up with its number; an escape or letter stays for mnemonic().
    if (c >= 0 && c != ',' && c != ';') in_.unget();
    return n;
}

void PlotterInput::skipPast(int stop) {
    for (int c = in_.get(); c >= 0 && c != stop; c = in_.get()) {
    }
}

}  // namespace vistrel::hpgl
