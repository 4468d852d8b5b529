// The chunker's read side (KX70CH): what engines and the view window call, by name or ordinal, with the filter
// block's handle.
#pragma once

#include "contracts/chunk.h"
#include "platform/kernel/types.h"

namespace vistrel {

// 1 ready, 0 failure.
VISTREL_EXPORT WORD CHINIT(HGLOBAL filterBlock);
VISTREL_EXPORT void CHDEINIT(HGLOBAL filterBlock);
// 1 a step was run, 0 nothing more to read.
VISTREL_EXPORT WORD CHREADAHEAD(HGLOBAL filterBlock, WORD* section, WORD* firstStep);
// The chunk's global handle, not locked; none when it cannot be had.
VISTREL_EXPORT HGLOBAL CHGETCHUNK(WORD section, WORD chunk, HGLOBAL filterBlock);
VISTREL_EXPORT WORD CHGETSECINFO(HGLOBAL filterBlock, WORD section, SectionInfo* out);
// Valid until a new section is added.
VISTREL_EXPORT SectionInfo* CHLOCKSECTIONINFO(HGLOBAL filterBlock, WORD section);
VISTREL_EXPORT void CHUNLOCKSECTIONINFO(HGLOBAL filterBlock, WORD section);
VISTREL_EXPORT HGLOBAL CHGETSECDATA(HGLOBAL filterBlock, WORD section);
VISTREL_EXPORT WORD CHTOTALCHUNKS(WORD section, HGLOBAL filterBlock);
// The number of cached buffers freed; keepFrom 0xFFFF frees them all.
VISTREL_EXPORT WORD CHFLUSHCHUNKS(WORD ignored, WORD keepFrom, HGLOBAL filterBlock);
VISTREL_EXPORT WORD CHDOFILTERSPECIAL(DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5,
                                      HGLOBAL filterBlock);
// Bitmap sections: lay out the section from its header, fill its display header, set up its chunk table.
VISTREL_EXPORT WORD CHINITBITMAPSECTION(HGLOBAL filterBlock, WORD section);
VISTREL_EXPORT WORD CHINITBITMAPDISPLAYINFO(HGLOBAL filterBlock, WORD section);
VISTREL_EXPORT WORD CHSETUPBITMAPCHUNKTABLE(HGLOBAL filterBlock, WORD section);

}  // namespace vistrel
