// The public view-window header and the engines' contract name the same requests, notices, option flags and
// records: a host's request reaches the engine unchanged, so both must agree number for number and byte for byte.
#include <gtest/gtest.h>

#include <cstddef>

#include "contracts/view_requests.h"
#include "vistrel/viewwindow.h"

namespace vistrel {
namespace {

TEST(ViewNames, HostAndEngineNamesAgree) {
    const struct {
        unsigned host, engine;
    } pairs[] = {
        {TEVVWM_COPY, kViewCopy},
        {TEVVWM_CANCOPY, kViewCanCopy},
        {TEVVWM_FIND, kViewFind},
        {TEVVWM_FINDAGAIN, kViewFindAgain},
        {TEVVWM_SELECTALL, kViewSelectAll},
        {TEVVWM_SAVEASRTF, kViewSaveAsRtf},
        {TEVVWM_ADDHIGHLIGHT, kViewAddHighlight},
        {TEVVWM_CLEARHIGHLIGHTS, kViewClearHighlights},
        {TEVVWM_GOTOHIGHLIGHT, kViewGoToHighlight},
        {TEVVWM_SELECTIONCHANGED, kNoticeSelectionChanged},
        {TEVVWM_GRAPHICFILE, kNoticeGraphicFile},
        {TEVVWM_CHUNKTEXT, kNoticeChunkText},
        {TEVVWM_HIGHLIGHTCLICK, kNoticeHighlightClick},
        {TEVVW_OPT_SELECTION, kOptionSelection},
        {TEVVW_OPT_WORD_DRAG, kOptionWordDrag},
        {TEVVW_OPT_TAG_MODE, kOptionTagMode},
        {TEVVW_OPT_TAG_DOUBLE_CLICK, kOptionTagDoubleClick},
        {TEVVW_OPT_TAG_ID_ONLY, kOptionTagIdOnly},
        {TEVVW_OPT_HAND_OVER_TEXT, kOptionHandOverText},
        {TEVVW_OPT_COPY_TEXT_ONLY, kOptionCopyTextOnly},
    };
    for (const auto& [host, engine] : pairs) EXPECT_EQ(host, engine);
}

static_assert(sizeof(TevSearchRecord) == sizeof(SearchRecord));
static_assert(offsetof(TevSearchRecord, length) == offsetof(SearchRecord, length));
static_assert(offsetof(TevSearchRecord, direction) == offsetof(SearchRecord, direction));
static_assert(sizeof(TevGraphicFileRecord) == sizeof(GraphicFileRecord));
static_assert(offsetof(TevGraphicFileRecord, length) == offsetof(GraphicFileRecord, length));
static_assert(offsetof(TevGraphicFileRecord, formatId) == offsetof(GraphicFileRecord, formatId));

}  // namespace
}  // namespace vistrel
