// How an HP-GL file reads: two-letter mnemonics, each followed by decimal parameters separated by blanks or
// commas and ended by ';' or the next mnemonic.
#pragma once

#include <optional>

#include "filters/frame/input.h"

namespace vistrel::hpgl {

// A decimal parameter: its whole part, and the first two digits after the point as hundredths with the sign of
// the number.
struct Number {
    long whole = 0;
    int hundredths = 0;
    // The value in hundredths: whole × 100 + hundredths.
    long centi() const { return whole * 100 + hundredths; }
    double value() const { return static_cast<double>(centi()) / 100; }
};

inline constexpr int kEscape = 27;
inline constexpr int kNoByte = 0xFF;  // what the mnemonic reader gives at the end of the data

class PlotterInput {
public:
    explicit PlotterInput(frame::Input& in) : in_(in) {}

    // The next mnemonic as its two bytes (first << 8 | second), skipping what cannot start one; the end of the
    // data gives kNoByte for a missing byte.
    int mnemonic();
    // The next parameter, or nothing where the parameters end (no digit before ';', a letter or the end).
    std::optional<Number> number();
    // Skips the parameters that follow.
    void skipNumbers() {
        while (number()) {
        }
    }
    // The next byte, or -1 at the end of the data.
    int byte() { return in_.get(); }
    void unget() { in_.unget(); }
    // Skips bytes up to and including the one given, or to the end of the data.
    void skipPast(int stop);

private:
    frame::Input& in_;
};

}  // namespace vistrel::hpgl
