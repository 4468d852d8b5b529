// The filter check that every filter joins through its CMake line. On each file it proves the resume
// contract and safety on damage:
//  - reading straight through, stopping at every break where a position is taken, and restoring those
//    positions out of order give the same text with the same formatting in force;
//  - the file cut short at many lengths, or with bytes changed, ends in an end-of-file break, a refusal or a
//    bail-out, within a bounded number of calls. Under CI a fixed share of these damaged variants is read, the
//    same ones on every run; VISTREL_DAMAGE_SHARE chooses another share (a number up to 1, or "all").
#pragma once

#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::test {

// The share of the damaged variants that CI reads.
inline constexpr double kDamagedShareUnderCi = 0.25;
// VISTREL_DAMAGE_SHARE when it is set ("all", or a number above 0 and up to 1), else the CI share under CI, else 1.
double damagedShareFromEnvironment();
// Which of `count` damaged variants a share reads, by index in order: the same ones on every run, at least one.
std::vector<std::size_t> chosenDamagedVariants(std::size_t count, double share);

struct FilterCheckLimits {
    std::size_t positions = 300;    // positions restored, chosen evenly when there are more
    std::size_t truncations = 200;  // lengths tried, all of them for small files
    std::size_t corruptions = 48;   // variants with changed bytes
    unsigned secondsPerRun = 45;    // a damaged file read for longer, in processor time, hangs
    WORD formatId = 0;              // the id the file is opened with, as identification gives it; 0: the first
    double damagedShare = damagedShareFromEnvironment();  // of the cut and changed variants, read
};

// The faults found, each a sentence naming the file; empty when the filter passes.
std::vector<std::string> checkFilter(const std::string& module, const std::string& path,
                                     const FilterCheckLimits& limits = {});

// Only the resume part, for tests that build their own fixtures.
std::vector<std::string> checkResume(const std::string& module, const std::string& path, std::size_t positions = 300,
                                     WORD formatId = 0);
// Only the damage part.
std::vector<std::string> checkDamage(const std::string& module, const std::string& path,
                                     const FilterCheckLimits& limits = {});

}  // namespace vistrel::test
