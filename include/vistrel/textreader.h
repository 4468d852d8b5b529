/* The text reader (module KX70TX): the plain text of a word-processing document, or of an unrecognised file
 * read as plain text, block by block. Compiles as C and as C++.
 *
 *     uint16_t handle;
 *     if (TEVOPENFILEFORTEXT(path, &handle) == VISTREL_TEXT_OK) {
 *         char block[8192];
 *         uint32_t count;
 *         int16_t result = TEVREADFIRSTBLOCK(handle, block, sizeof block, &count);
 *         while (result == VISTREL_TEXT_OK || result == VISTREL_TEXT_END) {
 *             use(block, count);  // ANSI (Windows-1252); each line ends with a single CR
 *             if (result == VISTREL_TEXT_END) break;
 *             result = TEVREADNEXTBLOCK(handle, block, sizeof block, &count);
 *         }
 *         if (result != VISTREL_TEXT_ABANDONED) TEVCLOSEFILEFORTEXT(handle);
 *     }
 */
#ifndef VISTREL_TEXTREADER_H
#define VISTREL_TEXTREADER_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

enum VistrelTextResult {
    VISTREL_TEXT_OK = 0,           /* the block holds text and more may follow */
    VISTREL_TEXT_NO_TEXT = -1,     /* the format gives no text, or its filter refused the file */
    VISTREL_TEXT_EMPTY = -2,       /* the file is empty */
    VISTREL_TEXT_PROTECTED = -3,   /* protected by a password or encrypted */
    VISTREL_TEXT_COMPANION = -4,   /* a companion file is missing */
    VISTREL_TEXT_NO_MEMORY = -5,   /* no memory for the handle */
    VISTREL_TEXT_END = -6,         /* this block holds the last text (its count may be above 0) */
    VISTREL_TEXT_ABANDONED = -7,   /* the file is damaged: the read was abandoned and the handle is gone */
    VISTREL_TEXT_NO_FILTER = -8,   /* no installed filter serves the format */
    VISTREL_TEXT_NO_MODULE = -9,   /* the filter module could not be loaded */
    VISTREL_TEXT_CANNOT_OPEN = -10 /* the file cannot be opened, or identification cannot read it */
};

/* On VISTREL_TEXT_OK the handle is stored; any other result leaves nothing open. */
int16_t TEVOPENFILEFORTEXT(const char* path, uint16_t* handle);
/* An unknown or closed handle is ignored. */
void TEVCLOSEFILEFORTEXT(uint16_t handle);
/* The first block of the text; called after any block has been read, it starts the text anew. When the file can
 * no longer be opened, the open's result is returned and the handle is gone. */
int16_t TEVREADFIRSTBLOCK(uint16_t handle, char* buffer, uint32_t size, uint32_t* count);
/* The next block: at most size bytes, their number in count. A block of size 0 holds nothing and reads nothing.
 * VISTREL_TEXT_ABANDONED also answers an unknown handle, or a null buffer or count. */
int16_t TEVREADNEXTBLOCK(uint16_t handle, char* buffer, uint32_t size, uint32_t* count);

#ifdef __cplusplus
}
#endif

#endif
