/* File identification (module KX70FI): a file's format id from its content, and the names of all format ids.
 * Compiles as C and as C++. */
#ifndef VISTREL_FILEID_H
#define VISTREL_FILEID_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

/* One record of the format-name list: id 0 ends the list. */
typedef struct VistrelFormatName {
    uint16_t id;
    uint16_t flag; /* 0 for ids that no file is given; nobody reads it */
    char name[26]; /* ANSI, NUL-ended */
} VistrelFormatName;

/* The caller's state while it walks the list. */
typedef struct VistrelFormatEnum {
    uint16_t resource;
    uint16_t index;
} VistrelFormatEnum;

/* Opens the file by path, stores its format id (1999 when nothing recognises it) and closes it. Answers 0, or -1
 * when the file cannot be opened or read, or memory runs out; the id is then 0. Only regular files are opened. */
int FIIDFILE(const char* path, uint16_t* formatId);

/* Identifies a file that the caller has opened; the path gives the extension that a few rules test. Answers 0,
 * or -1 with the id 0 when the file cannot be read or memory runs out. */
int FIIDHANDLE(uint16_t file, const char* path, uint16_t* formatId);

/* The first record of the name list, then each next one; the record with id 0 is the last. */
void FIGETFIRSTID(VistrelFormatEnum* state, VistrelFormatName* record);
void FIGETNEXTID(VistrelFormatEnum* state, VistrelFormatName* record);

#ifdef __cplusplus
}
#endif

#endif
