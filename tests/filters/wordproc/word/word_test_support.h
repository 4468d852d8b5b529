// What the Word filter tests share: traces of recipes, and a view of a trace with only the attribute changes.
#pragma once

#include <set>
#include <string>

#include "tests/fixtures/word/word_recipes.h"
#include "tests/support/filter_check.h"
#include "tests/support/trace.h"

namespace vistrel::test::word {

// A read step sends every attribute, on or off; this keeps only the tags that change what is in force.
inline std::string changesOnly(const std::string& trace) {
    std::string out;
    std::set<std::string> on;
    for (std::size_t i = 0; i < trace.size();) {
        const std::size_t close = trace.find('>', i);
        const bool tag = trace[i] == '<' && close != std::string::npos;
        const std::string name = tag ? trace.substr(i + 1, close - i - 1) : "";
        const bool attribute = tag && name.find_first_of(" =") == std::string::npos && name != "page" && name != "br" &&
                               name != "eof" && name.find("cell") == std::string::npos && name != "row" &&
                               name.find("table") == std::string::npos;
        if (!attribute) {
            out += trace[i++];
            continue;
        }
        const bool ending = name[0] == '/';
        const std::string attr = ending ? name.substr(1) : name;
        if (ending ? on.erase(attr) > 0 : on.insert(attr).second) out += trace.substr(i, close - i + 1);
        i = close + 1;
    }
    return out;
}

inline std::string winTrace(const WordRecipe& r, TraceOptions options = {}) {
    return changesOnly(trace("RF70WIND", winWordFile(r), options, r.version == 1 ? 1054 : 1065));
}

inline std::string macTrace(const WordRecipe& r, TraceOptions options = {}) {
    return changesOnly(trace("RF70MWRD", macWordFile(r), options, 1073));
}

// The filter check on a recipe's file: resuming anywhere gives the same output, and damage ends cleanly.
inline std::vector<std::string> checkRecipe(const std::string& module, const Bytes& file, WORD formatId) {
    const TempFile temp(file);
    FilterCheckLimits limits;
    limits.formatId = formatId;
    return checkFilter(module, temp.path(), limits);
}

}  // namespace vistrel::test::word
