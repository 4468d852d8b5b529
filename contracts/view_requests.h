// What passes between a host and an engine through the view window: the host's requests that the view window
// hands on unchanged to the engine of the view, the notices an engine sends for the host, the view's option
// flags that an engine reads, and the records they carry. A host knows the same numbers and layouts by the
// names of its public view-window header; a test holds the two together.
#pragma once

#include <cstddef>

#include "platform/kernel/types.h"

namespace vistrel {

// Requests of the host, answered by the engine (with no engine the view window answers 0).
enum ViewRequest : UINT {
    kViewCopy = 2028,             // copy the selection to the clipboard
    kViewCanCopy = 2037,          // 1 when the view has a selection that a copy would take
    kViewFind = 2041,             // lParam: SearchRecord*; 0 found and selected, 1 no further match, -1 refused
    kViewFindAgain = 2042,        // wParam: 0 as before, 1 forward, 2 backward; answered as kViewFind
    kViewSelectAll = 2052,        // select the whole section
    kViewSaveAsRtf = 2054,        // lParam: path; 0 when the whole section was written
    kViewAddHighlight = 2066,     // wParam: the highlight's kind; lParam: its record
    kViewClearHighlights = 2067,  // remove every highlight
    kViewGoToHighlight = 2068,    // wParam: how to choose; lParam: an id
};

// Notices an engine sends to the view window (the parent of its display child) for the host.
enum ViewNotice : UINT {
    kNoticeSelectionChanged = 2129,  // wParam 1: a selection exists, 0: none
    kNoticeGraphicFile = 2133,       // lParam: GraphicFileRecord*
    kNoticeChunkText = 2135,         // lParam: the chunk's text record, or 0 after the last chunk
    kNoticeHighlightClick = 2136,    // lParam: the click's record
};

// The view's option flags (EngineInstanceHeader::optionFlags) that engines read.
enum ViewOption : WORD {
    kOptionSelection = 0x0001,       // a caret, and selecting by keys and mouse
    kOptionWordDrag = 0x0002,        // the right button drags a word out of the view
    kOptionTagMode = 0x0020,         // arrow keys and clicks choose the document's tags
    kOptionTagDoubleClick = 0x0040,  // a double click reports the tag under the pointer
    kOptionTagIdOnly = 0x0080,       // a tag is reported by its id alone
    kOptionHandOverText = 0x0100,    // each chunk's text is handed to the host (kNoticeChunkText)
    kOptionCopyTextOnly = 0x1000,    // a copy places text alone on the clipboard
};

// lParam of kViewFind.
struct SearchRecord {
    char text[80];
    WORD length;
    WORD matchCase;  // 1 match case, 2 ignore it
    WORD origin;
    WORD direction;  // 1 forward, 2 backward
};
static_assert(sizeof(SearchRecord) == 88);

inline constexpr std::size_t kViewPathBytes = 4096;

// lParam of kNoticeGraphicFile: a picture of the document made a file the host can view, with temporary set
// when it is a copy that the host deletes.
struct GraphicFileRecord {
    char path[kViewPathBytes];
    char description[40];  // "Linked graphic" or "Embedded graphic"
    WORD reserved[2];
    DWORD length;    // of a copy; 0 for a linked picture
    WORD temporary;  // 1 when the file is a copy
    WORD formatId;   // of a copy; 0 for a linked picture
};
static_assert(sizeof(GraphicFileRecord) == 4148);

}  // namespace vistrel
