/* extract_text FILE...: writes the text of each document to standard output through Vistrel's text reader.
 *
 * The reader gives the text block by block, in Windows-1252 with a CR at the end of each line. This host turns
 * each CR into a line feed and passes every other byte through; `iconv -f cp1252 -t utf-8` makes it UTF-8.
 * Exit status 0 when every file gave its text, 1 when one did not. */
#include <stdio.h>
#include <vistrel/textreader.h>

static const char* reason(int16_t result) {
    switch (result) {
        case VISTREL_TEXT_NO_TEXT:
            return "its format holds no document text, or the file is not readable";
        case VISTREL_TEXT_EMPTY:
            return "the file is empty";
        case VISTREL_TEXT_PROTECTED:
            return "the file is protected by a password or encrypted";
        case VISTREL_TEXT_COMPANION:
            return "a file that it needs is missing";
        case VISTREL_TEXT_NO_MEMORY:
            return "out of memory";
        case VISTREL_TEXT_ABANDONED:
            return "the file is damaged";
        case VISTREL_TEXT_NO_FILTER:
            return "no filter for its format is installed";
        case VISTREL_TEXT_NO_MODULE:
            return "the filter for its format cannot be loaded";
        case VISTREL_TEXT_CANNOT_OPEN:
            return "cannot be opened";
        default:
            return "cannot be read";
    }
}

/* Writes the file's text; 0 when all of it was written. */
static int extract(const char* path) {
    uint16_t handle = 0;
    int16_t result = TEVOPENFILEFORTEXT(path, &handle);
    if (result != VISTREL_TEXT_OK) {
        fprintf(stderr, "extract_text: %s: %s\n", path, reason(result));
        return 1;
    }
    char block[8192];
    uint32_t count = 0;
    result = TEVREADFIRSTBLOCK(handle, block, sizeof block, &count);
    while (result == VISTREL_TEXT_OK || result == VISTREL_TEXT_END) {
        for (uint32_t i = 0; i < count; ++i) putchar(block[i] == '\r' ? '\n' : block[i]);
        if (result == VISTREL_TEXT_END) break;
        result = TEVREADNEXTBLOCK(handle, block, sizeof block, &count);
    }
    /* An abandoned read has already given its handle up. */
    if (result != VISTREL_TEXT_ABANDONED) TEVCLOSEFILEFORTEXT(handle);
    if (result != VISTREL_TEXT_END) {
        fprintf(stderr, "extract_text: %s: %s\n", path, reason(result));
        return 1;
    }
    return 0;
}

int main(int argc, char** argv) {
    if (argc < 2) {
        fputs("usage: extract_text FILE...\n", stderr);
        return 2;
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) status |= extract(argv[i]);
    if (fflush(stdout) != 0) {
        fputs("extract_text: cannot write to standard output\n", stderr);
        status = 1;
    }
    return status;
}
