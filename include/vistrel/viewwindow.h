/* The view window (module KX70VW): a window class that shows a file. A host creates a window of the class
 * "TEVVIEWER70" as a child of its own and drives it only with the messages below; the view window tells its
 * parent what happens with the notifications. Handles are the system's 16-bit handles; wParam, lParam and
 * results are as wide as a pointer. Compiles as C and as C++. */
#ifndef VISTREL_VIEWWINDOW_H
#define VISTREL_VIEWWINDOW_H

#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define TEVVW_VIEW_CLASS "TEVVIEWER70"
#define TEVVW_DISPLAY_CLASS "TEVDISPLAY70"

/* Requests a host sends to the view window (SendMessage). "Engine" means the request goes on unchanged to the
 * engine that shows the view, and its answer is the result; with no engine the result is 0. */
enum {
    TEVVWM_VIEWFILE = 2024,        /* wParam: format id, bit 15 to identify with that id as the fallback (0x8000
                                      alone: identify); lParam: path. Opens the file: a TEVVW_OPEN_* result */
    TEVVWM_CLOSEFILE = 2025,       /* closes the file and forgets its path; 0 */
    TEVVWM_SETFONT = 2026,         /* lParam: TevFontRecord*; the display font and colours; 0 */
    TEVVWM_COPY = 2028,            /* engine: copies the selection to the clipboard. Refused (0) with
                                      TEVVW_OPT_COPY_TEXT_ONLY on a view other than text, cells or fields */
    TEVVWM_SETLOGO = 2029,         /* lParam: bitmap id (low word) and module instance (high word) of the logo
                                      the window shows with no file; 0 */
    TEVVWM_VIEWINFO = 2031,        /* the view-info dialog: the file, its format and the filters; 0 */
    TEVVWM_SETOPTIONFLAGS = 2032,  /* wParam: TEVVW_OPT_* flags; 0 */
    TEVVWM_GETFILEINFO = 2034,     /* lParam: TevFileInfoRecord*; 1 and the record filled while the view keeps
                                      a file, else 0 */
    TEVVWM_CLOSEFILE2 = 2036,      /* as TEVVWM_CLOSEFILE */
    TEVVWM_CANCOPY = 2037,         /* 1 when the view has a selection that TEVVWM_COPY would copy, else 0 */
    TEVVWM_GETFILTERBLOCK = 2038,  /* low word: the filter block of the open document, or 0; high word: the
                                      display child window */
    TEVVWM_FIND = 2041,            /* lParam: TevSearchRecord*; engine: 0 found and selected, 1 no further
                                      match, -1 nothing to search */
    TEVVWM_FINDAGAIN = 2042,       /* wParam: 0 as before, 1 forward, 2 backward; engine, as TEVVWM_FIND */
    TEVVWM_GETENGINEINFO = 2043,   /* lParam: TevEngineInfoRecord*; the record filled; 0 */
    TEVVWM_GETOPTIONFLAGS = 2044,  /* the TEVVW_OPT_* flags */
    TEVVWM_ADDOPTIONITEMS = 2045,  /* wParam: a menu of the host's; appends the view's option commands
                                      ("Display...", "Print...", "Clipboard...", each unless its TEVVW_OPT_NO_*
                                      flag is set) with ids from the menu base (TEVVWM_SETMENUBASE); 0 */
    TEVVWM_DOCOMMAND = 2046,       /* wParam: a command id from the view's menus or the engine's menu; runs it;
                                      0 */
    TEVVWM_GETSTATE = 2047,        /* the TEVVW_STATE_* word */
    TEVVWM_GETLOGO = 2048,         /* the value given to TEVVWM_SETLOGO */
    TEVVWM_PRINTFILE = 2049,       /* lParam: 0 to show the print dialog first, else print at once; 1 when the
                                      whole job was printed, 0 when it failed or was cancelled */
    TEVVWM_SELECTPRINTER = 2050,   /* the printer-selection dialog over WIN.INI's [devices]; 0 */
    TEVVWM_GETSTATUS = 2051,       /* TEVVW_STATUS_* id in the low word, message id in the high word; the
                                      texts are the module's strings */
    TEVVWM_SELECTALL = 2052,       /* engine: selects the whole section */
    TEVVWM_PRINTTODC = 2053,       /* wParam: passed to the engine; lParam: TevPrintToDCRecord*; prints into
                                      the host's device context: 1 printed, 0 not */
    TEVVWM_SAVEASRTF = 2054,       /* lParam: path; engine: the section saved as an RTF file, 0 when the whole
                                      text was written, non-zero otherwise (an existing file is left alone) */
    TEVVWM_FINDDIALOG = 2055,      /* wParam: owner window or 0; lParam: TevSearchRecord* or 0; the find
                                      dialog, then TEVVWM_FIND: -1 cancelled, 0 found, 1 not found; the record
                                      is written back */
    TEVVWM_SETMENUBASE = 2056,     /* wParam: the first command id of the view's menus (default 5000); 0 */
    TEVVWM_VIEWFILERECORD = 2059,  /* lParam: TevViewFileRecord*; opens as TEVVWM_VIEWFILE */
    TEVVWM_PRINTOPTIONS = 2064,    /* lParam: TevPrintOptionsRecord*; prints with the host's options; 1 or 0
                                      as TEVVWM_PRINTFILE */
    TEVVWM_SETDISPLAYNAME = 2065,  /* lParam: string; the name shown and printed for the file; 0 */
    TEVVWM_ADDHIGHLIGHT = 2066,    /* wParam: TEVVW_HIGHLIGHT_* kind; lParam: TevHighlightRecord*; engine:
                                      marks a stretch of the document (a full list drops it); 0 */
    TEVVWM_CLEARHIGHLIGHTS = 2067, /* engine: removes every highlight; 0 */
    TEVVWM_GOTOHIGHLIGHT = 2068    /* wParam: TEVVW_GOTO_* with TEVVW_MATCH_* flags; lParam: an id; engine:
                                      selects the highlight found, if any, and brings it into view; 0 */
};

/* Notifications the view window sends or posts to its parent. */
enum {
    TEVVWM_GRAPHICNOTIFY = 2127,    /* posted; wParam: global handle of a TevGraphicNotifyRecord the receiver
                                       frees: a word or tag the engine reported */
    TEVVWM_SELECTIONCHANGED = 2129, /* posted; wParam: the view window; the selection came or went */
    TEVVWM_PRINTTODCPAGE = 2130,    /* sent to the record's page window while printing into the host's
                                       context; lParam: the TevPrintToDCRecord; the next page is wanted */
    TEVVWM_VIEWCHANGED = 2131,      /* sent; wParam: the view window; a file opened or closed, a section
                                       changed, or an error closed the view */
    TEVVWM_OPENDONE = 2134,         /* sent; wParam: the view window; at the end of every open */
    TEVVWM_CHUNKTEXT = 2135,        /* sent with TEVVW_OPT_HAND_OVER_TEXT; lParam: TevChunkTextRecord*, the
                                       text of one chunk, or 0 once the text has ended */
    TEVVWM_HIGHLIGHTCLICK = 2136,   /* sent; lParam: TevHighlightClickRecord*; a highlight asking for clicks
                                       was clicked */
    TEVVWM_MDIACTIVATE = 2144,      /* sent as received, when the view is an MDI child */
    TEVVWM_BACKGROUNDTICK = 3024    /* from the background module to the view: one read-ahead step */
};

/* Highlights (TEVVWM_ADDHIGHLIGHT): kinds, click reports and how TEVVWM_GOTOHIGHLIGHT chooses. */
enum {
    TEVVW_HIGHLIGHT_COLOUR = 1, /* look: text colour index (bits 0-3) and background index (bits 4-7);
                                   0x10000000 keeps the text colour, 0x20000000 the background */
    TEVVW_HIGHLIGHT_ICON = 2,   /* a point: look holds the icon's handle */
    TEVVW_HIGHLIGHT_HIDDEN = 3, /* the text is neither drawn nor measured */
    TEVVW_REPORT_CLICK = 0x0001,
    TEVVW_REPORT_DOUBLE_CLICK = 0x0002,
    TEVVW_GOTO_FIRST = 1,
    TEVVW_GOTO_LAST = 2,
    TEVVW_GOTO_PREVIOUS = 3,
    TEVVW_GOTO_NEXT = 4,
    TEVVW_MATCH_ID_MASK = 0x1000,   /* ids that share a bit with the given one */
    TEVVW_MATCH_ID_EXACTLY = 0x2000 /* only the given id */
};

/* Option flags. */
enum {
    TEVVW_OPT_DEFAULT = 0x0001,
    TEVVW_OPT_SELECTION = 0x0001, /* the engine shows a caret and selects by keys and mouse */
    TEVVW_OPT_WORD_DRAG = 0x0002, /* the right button drags a word out of the view */
    TEVVW_OPT_NO_DISPLAY_MORE = 0x0004,
    TEVVW_OPT_NO_CLIPBOARD_OPTIONS = 0x0008,
    TEVVW_OPT_NO_HELP = 0x0010,
    TEVVW_OPT_TAG_MODE = 0x0020,         /* arrow keys and clicks choose the document's tags */
    TEVVW_OPT_TAG_DOUBLE_CLICK = 0x0040, /* a double click reports the tag under the pointer */
    TEVVW_OPT_TAG_ID_ONLY = 0x0080,      /* a tag is reported by its id alone */
    TEVVW_OPT_HAND_OVER_TEXT = 0x0100,   /* each chunk's text is handed to the host with TEVVWM_CHUNKTEXT */
    TEVVW_OPT_NO_DISPLAY_OPTIONS = 0x0200,
    TEVVW_OPT_NO_PRINT_OPTIONS = 0x0400,
    TEVVW_OPT_COPY_TEXT_ONLY = 0x1000,
    TEVVW_OPT_SLEEP_AND_WAKE = 0x2000,
    TEVVW_OPT_TIMER_READ = 0x4000,
    TEVVW_OPT_POPUP_OPTIONS = 0x8000
};

/* Results of an open (TEVVWM_VIEWFILE, TEVVWM_VIEWFILERECORD). Whatever the result, TEVVWM_OPENDONE follows
 * and TEVVWM_GETSTATUS tells what the window shows. */
enum {
    TEVVW_OPEN_OK = 0,
    TEVVW_OPEN_NO_MODULE = 2, /* a module the view needs could not be loaded, or the filter refused */
    TEVVW_OPEN_NO_MEMORY = 3,
    TEVVW_OPEN_NO_FILTER = 4,   /* no filter reads the format */
    TEVVW_OPEN_NO_INSTANCE = 5, /* the engine could not start on the view */
    TEVVW_OPEN_NO_CHUNKER = 6,
    TEVVW_OPEN_CANNOT_OPEN = 7, /* the file could not be opened or identified */
    TEVVW_OPEN_NO_ENGINE = 8,   /* no engine shows the section */
    TEVVW_OPEN_BAD_FILE = 9,    /* the file is damaged */
    TEVVW_OPEN_EMPTY = 10,      /* the file holds no data */
    TEVVW_OPEN_PROTECTED = 11,  /* the document is encrypted */
    TEVVW_OPEN_COMPANION = 12,  /* the document needs a file beside it that is missing */
    TEVVW_OPEN_FILTER_MEMORY = 13,
    TEVVW_OPEN_VERSION = 14 /* a version of the format that the filter does not read */
};

/* Status ids (low word of 2051) and message ids (high word); their texts are the module's strings. */
enum {
    TEVVW_STATUS_OK = 4000,
    TEVVW_STATUS_ERROR = 4001,
    TEVVW_STATUS_EMPTY = 4002,
    TEVVW_STATUS_PROTECTED = 4003,
    TEVVW_STATUS_NOT_INSTALLED = 4004,
    TEVVW_STATUS_UHOH = 4005,
    TEVVW_STATUS_WHOOPS = 4006
};

/* State word of 2047. */
enum {
    TEVVW_STATE_DOCUMENT = 0x0001,
    TEVVW_STATE_READ_TO_END = 0x0002,
    TEVVW_STATE_MDI = 0x0008,
    TEVVW_STATE_POPUP_ITEMS = 0x0080,
    TEVVW_STATE_FILE_OPEN = 0x0100,
    TEVVW_STATE_FILTER_OPEN = 0x0200,
    TEVVW_STATE_CHUNKER = 0x0400,
    TEVVW_STATE_ENGINE = 0x0800,
    TEVVW_STATE_SECTION_BAR = 0x1000,
    TEVVW_STATE_SELECTION = 0x2000,
    TEVVW_STATE_PATH_KEPT = 0x4000,
    TEVVW_STATE_TIMER = 0x8000
};

/* Paths are whole Linux paths. */
#define TEVVW_MAX_PATH 4096

typedef struct TevViewFileRecord {
    uint16_t size;
    char path[TEVVW_MAX_PATH];
    uint16_t formatId;
    char displayName[40];
    uint16_t useDisplayName;
    uint16_t deleteAtClose;
} TevViewFileRecord;

typedef struct TevFileInfoRecord {
    uint16_t size; /* sizeof the record: the display name is then filled too */
    char path[TEVVW_MAX_PATH];
    uint16_t formatId;
    char formatName[26];
    char displayName[40];
} TevFileInfoRecord;

typedef struct TevEngineInfoRecord {
    char name[16];
    uint16_t popupMenu;
    uint32_t flagsA;
    uint32_t viewType; /* 1 no engine, 3 document, 4 spreadsheet, 5 database, 6 hex, 7 bitmap, 8 archive,
                          9 vector drawing, 2 other */
} TevEngineInfoRecord;

typedef struct TevSearchRecord {
    char text[80];
    uint16_t length;
    uint16_t matchCase; /* 1 match case, 2 ignore */
    uint16_t origin;
    uint16_t direction; /* 1 forward, 2 backward */
} TevSearchRecord;

typedef struct TevFontRecord {
    uint16_t unused;
    uint32_t textColour;
    uint32_t backgroundColour;
    int16_t height; /* of the LOGFONT that follows in the wire layout: as LOGFONT */
    int16_t width, escapement, orientation, weight;
    uint8_t italic, underline, strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily;
    char face[32];
} TevFontRecord;

enum {
    TEVVW_PRINT_DC = 0x01,
    TEVVW_PRINT_PRINTER = 0x02,
    TEVVW_PRINT_SELECTION = 0x04,
    TEVVW_PRINT_JOBNAME = 0x08,
    TEVVW_PRINT_MARGINS = 0x10,
    TEVVW_PRINT_HEADER = 0x20,
    TEVVW_PRINT_FONT = 0x40,
    TEVVW_PRINT_ABORTPROC = 0x80,
    TEVVW_PRINT_KEEP_ENABLED = 0x100
};

typedef struct TevPrintOptionsRecord {
    uint16_t size;
    uint16_t flags;
    uint16_t reserved[2];
    uint16_t dc;
    char device[128];
    char port[TEVVW_MAX_PATH]; /* the PDF printer's port is the file it writes */
    char driver[128];
    uint16_t selectionOnly;
    uint16_t showPrintDialog;
    uint16_t showStatusDialog;
    uint16_t header;
    uint16_t hostStartsDocument;
    char jobName[40];
    uint32_t margins[4]; /* twips: top, bottom, left, right */
    char fontFace[32];
    uint16_t fontPoints;
    int (*abortProc)(uint16_t dc, int code);
} TevPrintOptionsRecord;

typedef struct TevPrintToDCRecord {
    uint16_t size;
    uint16_t dc;
    int16_t left, top, right, bottom; /* twips, top and bottom counted downwards */
    uint16_t startOffset;
    uint16_t heightUsed;
    TevFontRecord font;
    uint16_t pageWindow;
} TevPrintToDCRecord;

/* Sent with 2133 when a picture of the document is activated: a file the host can view (2059), with
 * deleteAtClose when it is a temporary copy. */
typedef struct TevGraphicFileRecord {
    char path[TEVVW_MAX_PATH];
    char description[40]; /* "Linked graphic" or "Embedded graphic" */
    uint16_t reserved[2];
    uint32_t length;    /* of a copy; 0 for a linked picture */
    uint16_t temporary; /* 1 when the file is a copy the host should delete */
    uint16_t formatId;  /* of a copy; 0 for a linked picture */
} TevGraphicFileRecord;

enum { TEVVWM_GRAPHICFILE = 2133 };

#pragma pack(push, 1)

/* TEVVWM_ADDHIGHLIGHT: places are chunk and byte offset in the chunk, as TEVVWM_CHUNKTEXT gives them. */
typedef struct TevHighlightRecord {
    uint32_t id; /* the host's; matched by TEVVWM_GOTOHIGHLIGHT and reported by TEVVWM_HIGHLIGHTCLICK */
    uint16_t startOffset, startChunk;
    uint16_t endOffset, endChunk;
    uint16_t click; /* TEVVW_REPORT_* */
    uint16_t unused;
    uint32_t look; /* see TEVVW_HIGHLIGHT_* */
} TevHighlightRecord;

/* TEVVWM_HIGHLIGHTCLICK. */
typedef struct TevHighlightClickRecord {
    uint16_t clicks; /* 1 single, 2 double */
    uint16_t zero;
    uint32_t id;
} TevHighlightClickRecord;

/* TEVVWM_CHUNKTEXT: the receiver owns and frees both global blocks. */
typedef struct TevChunkTextRecord {
    uint16_t chunk;
    uint16_t characters;
    uint16_t text;    /* the characters (paragraph ends as 13), then two zero bytes */
    uint16_t offsets; /* a WORD for each character and the first zero: its byte offset in the chunk */
} TevChunkTextRecord;

/* TEVVWM_GRAPHICNOTIFY. */
typedef struct TevGraphicNotifyRecord {
    uint16_t reason; /* 1 a word was dropped, 2 a tag chosen, 3 a tag double-clicked, 4 a word or tag reported */
    uint16_t kind;   /* 1 a word, 2 a tag */
    char text[255];  /* zero-terminated; empty when only the tag's id is reported */
    uint32_t id;     /* of a tag; 0 for a word */
    int16_t dropX, dropY;
    uint16_t window; /* the view window and its control id */
    uint16_t controlId;
    uint16_t reserved[2];
} TevGraphicNotifyRecord;

#pragma pack(pop)

/* What the vistrel command calls. */

/* Shows the file in a window of its own until the window is closed: 0, or 1 when no display can be reached or
 * the file cannot be viewed, a recognised format that no filter serves among them (then `why` says so; the
 * window shows the view's status). Only a file that identification does not recognise is read as plain text. */
int TevViewerRun(const char* path, char* why, int whySize);
/* Prints the file through the PDF printer into `pdfPath` with no display and no dialog: 1 printed, 0 not (then
 * `why` holds the view's status text and the format that identification found). Every section that an engine
 * prints goes into the one PDF, in order. */
int TevViewerPrint(const char* path, const char* pdfPath, char* why, int whySize);
/* Saves the file as RTF into `rtfPath` with no display: every section that an engine saves, in order, each under
 * its name as a heading when there are several. 1 saved, 0 not (then `why` says why). */
int TevViewerSaveRtf(const char* path, const char* rtfPath, char* why, int whySize);

/* Told of each section that a whole-file print or save passes over: its number from 1, its name and why. */
typedef void (*TevViewerPassedOverProc)(int section, const char* name, const char* why, void* context);
/* As TevViewerPrint and TevViewerSaveRtf, for the section numbered `section` from 1 alone, or for every section
 * when it is 0. The sections passed over are told to `passedOver` (which may be null); the answer is 1 when at
 * least one section was written and 0 when none was, and then nothing is written and an existing file is left
 * as it was. */
int TevViewerPrintSections(const char* path, const char* pdfPath, int section, TevViewerPassedOverProc passedOver,
                           void* context, char* why, int whySize);
int TevViewerSaveRtfSections(const char* path, const char* rtfPath, int section, TevViewerPassedOverProc passedOver,
                             void* context, char* why, int whySize);

#ifdef __cplusplus
}
#endif

#endif
