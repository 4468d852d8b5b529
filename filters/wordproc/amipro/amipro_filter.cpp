// The module's routine table and its exports, BRACKETBOY among them.
#include "filters/frame/exports.h"
#include "filters/wordproc/amipro/amipro.h"

namespace {
constexpr vistrel::WORD kOrdinalBracketBoy = 1;
}  // namespace

VISTREL_FILTER_ROUTINES(vistrel::amipro::AmiProFilter)

// Passes over the rest of a code and everything nested in it, from the instance's read position: n codes are
// open. A read that fails ends the skip where it stands.
extern "C" VISTREL_EXPORT vistrel::WORD BRACKETBOY(vistrel::HFILE, vistrel::WORD n, vistrel::VwInstance* instance) {
    if (!instance) return 0;
    auto& filter = static_cast<vistrel::amipro::AmiProFilter&>(*static_cast<vistrel::frame::FilterBase*>(instance));
    try {
        filter.bracketBoy(n);
    } catch (const vistrel::frame::InputFailed&) {
    }
    return 0;
}

// BRACKETBOY takes the first ordinal, so VWBLOCKOPEN takes the next.
extern "C" VISTREL_EXPORT const vistrel::OrdinalEntry vistrel_ordinals[] = {
    {kOrdinalBracketBoy, reinterpret_cast<vistrel::FARPROC>(&BRACKETBOY)},
    {kOrdinalBracketBoy + 1, reinterpret_cast<vistrel::FARPROC>(&VWBLOCKOPEN)},
    {vistrel::kOrdinalGetRtns, reinterpret_cast<vistrel::FARPROC>(&VWGETRTNS)},
    {0, nullptr}};
