/* The public headers seen from C: the records keep the layout the modules write, and a C caller identifies a
 * file, walks the format names and reads a document's text. The file named is docs/example.txt, plain text. */
#include <stdio.h>
#include <string.h>
#include <vistrel/fileid.h>
#include <vistrel/formats.h>
#include <vistrel/textreader.h>
#include <vistrel/viewwindow.h>

_Static_assert(sizeof(VistrelFormatName) == 30, "a format-name record is 30 bytes");
_Static_assert(sizeof(VistrelFormatEnum) == 4, "the walk's state is 4 bytes");

static int failures = 0;

static void expect(int holds, const char* what) {
    if (!holds) {
        fprintf(stderr, "c_headers_test: %s\n", what);
        ++failures;
    }
}

/* The list ends with id 0, holds the unknown format and names every record. */
static void walkNames(void) {
    VistrelFormatEnum state;
    VistrelFormatName record;
    int records = 0, unknownSeen = 0;
    memset(&state, 0, sizeof state);
    FIGETFIRSTID(&state, &record);
    while (record.id != 0 && records < 10000) {
        expect(memchr(record.name, '\0', sizeof record.name) != NULL, "a format name is not NUL-ended");
        if (record.id == 1999) unknownSeen = strcmp(record.name, "Unknown format") == 0;
        ++records;
        FIGETNEXTID(&state, &record);
    }
    expect(record.id == 0, "the format-name list does not end");
    expect(unknownSeen, "the format-name list lacks 1999, Unknown format");
}

static void identify(const char* path) {
    uint16_t id = 7;
    expect(FIIDFILE(path, &id) == 0 && id == 1999, "plain text is not identified as an unknown format");
    expect(FIIDFILE("/nonexistent/file", &id) == -1 && id == 0, "a missing file is not refused");
}

static void readText(const char* path) {
    uint16_t handle = 0;
    char block[64];
    char start[sizeof block + 1];
    uint32_t count = 0, total = 0;
    int16_t result;
    expect(TEVOPENFILEFORTEXT("/nonexistent/file", &handle) == VISTREL_TEXT_CANNOT_OPEN,
           "a missing file is not refused by the text reader");
    if (TEVOPENFILEFORTEXT(path, &handle) != VISTREL_TEXT_OK) {
        expect(0, "the text reader cannot open the plain-text file");
        return;
    }
    /* Small blocks, so that the text comes in several. */
    result = TEVREADFIRSTBLOCK(handle, block, sizeof block, &count);
    memcpy(start, block, count);
    start[count] = '\0';
    while (result == VISTREL_TEXT_OK) {
        total += count;
        result = TEVREADNEXTBLOCK(handle, block, sizeof block, &count);
    }
    total += count;
    expect(result == VISTREL_TEXT_END, "the text does not end with VISTREL_TEXT_END");
    expect(total > sizeof block, "the text came in one block");
    expect(strncmp(start, "Vistrel reads the files", 23) == 0, "the text does not start as the file does");
    TEVCLOSEFILEFORTEXT(handle);
}

int main(int argc, char** argv) {
    if (argc != 2) {
        fputs("usage: c_headers_test PLAIN-TEXT-FILE\n", stderr);
        return 2;
    }
    walkNames();
    identify(argv[1]);
    readText(argv[1]);
    return failures == 0 ? 0 : 1;
}
