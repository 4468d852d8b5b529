// Character attributes sent as differences: each filter lists its attributes in the order it sends them.
#pragma once

#include <span>

#include "filters/frame/output.h"

namespace vistrel::word {

template <class Chp>
struct AttrOf {
    CharAttr attr;
    bool (*on)(const Chp&);
};

// Sends every attribute that is on in one record and off in the other, in the order listed.
template <class Chp>
void putAttrChanges(const frame::Output& out, std::span<const AttrOf<Chp>> attrs, const Chp& written,
                    const Chp& wanted) {
    for (const AttrOf<Chp>& a : attrs) {
        if (a.on(written) != a.on(wanted)) out.putAttr(a.attr, a.on(wanted));
    }
}

}  // namespace vistrel::word
