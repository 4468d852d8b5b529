// Byte ranges: a stretch of another object shown as an object of its own. A range has no position of its own;
// it borrows its parent's from its open to its close, when the parent's earlier position comes back.
#include <new>

#include "core/iosystem/iosystem.h"

namespace vistrel::iosystem {
namespace {

struct RangeObject : IOObject {
    IOObject* parent = nullptr;
    HGLOBAL spec;  // a range keeps no spec
    DWORD first = 0;
    DWORD last = 0;  // inclusive
    DWORD saved = 0;

    std::uint64_t end() const { return std::uint64_t{last} + 1; }  // one past the last byte
};

constexpr IOObjectRoutines kRangeRoutines = {IORANGECLOSE, IORANGEREAD,    IORANGEWRITE, IORANGESEEK,
                                             IORANGETELL,  IORANGEGETINFO, IOOPEN};

RangeObject& rangeOf(IOObject* object) {
    return *static_cast<RangeObject*>(object);
}

LONG parentTell(const RangeObject& range, DWORD& position) {
    return range.parent->routines.tell(range.parent, &position);
}

}  // namespace

LONG openRange(IOObject** out, const IORangeSpec* spec) {
    // A range that ends before it begins would read outside itself.
    if (!spec || !spec->parent || std::uint64_t{spec->last} + 1 < spec->first) return IOERR_BADSPEC;
    auto* range = new (std::nothrow) RangeObject;
    if (!range) return IOERR_NOMEMORY;
    range->routines = kRangeRoutines;
    range->parent = spec->parent;
    range->first = spec->first;
    range->last = spec->last;
    parentTell(*range, range->saved);
    range->parent->routines.seek(range->parent, IOSEEK_START, static_cast<LONG>(range->first));
    *out = range;
    return IO_OK;
}

}  // namespace vistrel::iosystem

using namespace vistrel;
using namespace vistrel::iosystem;

LONG IORANGECLOSE(IOObject* object) {
    RangeObject* range = &rangeOf(object);
    range->parent->routines.seek(range->parent, IOSEEK_START, static_cast<LONG>(range->saved));
    delete range;
    return IO_OK;
}

LONG IORANGEREAD(IOObject* object, void* buffer, DWORD count, DWORD* countRead) {
    RangeObject& range = rangeOf(object);
    DWORD at = 0;
    if (const LONG failed = parentTell(range, at)) return failed;
    // Within the range the count stops at its end.
    if (at >= range.first && at <= range.end() && at + std::uint64_t{count} > range.end())
        count = static_cast<DWORD>(range.end() - at);
    return range.parent->routines.read(range.parent, buffer, count, countRead);
}

LONG IORANGEWRITE(IOObject*, const void*, DWORD, DWORD*) {
    return IO_OK;  // a range writes nothing
}

LONG IORANGESEEK(IOObject* object, WORD origin, LONG position) {
    RangeObject& range = rangeOf(object);
    std::int64_t target;
    switch (origin) {
        case IOSEEK_START:
            target = std::int64_t{range.first} + position;
            break;
        case IOSEEK_CURRENT: {
            DWORD at = 0;
            if (const LONG failed = parentTell(range, at)) return failed;
            target = std::int64_t{at} + position;
            break;
        }
        case IOSEEK_END:
            target = static_cast<std::int64_t>(range.end()) - position;  // a distance back from the end
            break;
        default:
            target = position;
            break;
    }
    if (target < range.first || target > static_cast<std::int64_t>(range.end())) return IOERR_OUTSIDE;
    const WORD passed = origin <= IOSEEK_END ? WORD{IOSEEK_START} : origin;
    return range.parent->routines.seek(range.parent, passed, static_cast<LONG>(target));
}

LONG IORANGETELL(IOObject* object, DWORD* position) {
    if (!position) return IOERR_FAILED;
    RangeObject& range = rangeOf(object);
    const LONG result = parentTell(range, *position);
    if (result == IO_OK) *position -= range.first;
    return result;
}

LONG IORANGEGETINFO(IOObject* object, DWORD code, void* out) {
    RangeObject& range = rangeOf(object);
    return range.parent->routines.getinfo(range.parent, code, out);
}
