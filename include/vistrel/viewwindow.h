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

/* Requests a host sends to the view window. */
enum {
    TEVVWM_VIEWFILE = 2024, /* wParam: format id (0 identify; bit 15: identify, else this id); lParam: path */
    TEVVWM_CLOSEFILE = 2025,
    TEVVWM_SETFONT = 2026, /* lParam: TevFontRecord* */
    TEVVWM_COPY = 2028,
    TEVVWM_SETLOGO = 2029,
    TEVVWM_VIEWINFO = 2031,
    TEVVWM_SETOPTIONFLAGS = 2032, /* wParam: TEVVW_OPT_* */
    TEVVWM_GETFILEINFO = 2034,    /* lParam: TevFileInfoRecord* */
    TEVVWM_CLOSEFILE2 = 2036,
    TEVVWM_CANCOPY = 2037,
    TEVVWM_GETFILTERBLOCK = 2038,
    TEVVWM_FIND = 2041,          /* lParam: TevSearchRecord* */
    TEVVWM_FINDAGAIN = 2042,     /* wParam: 0 as before, 1 forward, 2 backward */
    TEVVWM_GETENGINEINFO = 2043, /* lParam: TevEngineInfoRecord* */
    TEVVWM_GETOPTIONFLAGS = 2044,
    TEVVWM_ADDOPTIONITEMS = 2045, /* wParam: menu */
    TEVVWM_DOCOMMAND = 2046,      /* wParam: command id */
    TEVVWM_GETSTATE = 2047,
    TEVVWM_GETLOGO = 2048,
    TEVVWM_PRINTFILE = 2049, /* lParam: 0 show the print dialog first */
    TEVVWM_SELECTPRINTER = 2050,
    TEVVWM_GETSTATUS = 2051, /* status id in the low word, message id in the high word */
    TEVVWM_SELECTALL = 2052,
    TEVVWM_PRINTTODC = 2053,  /* lParam: TevPrintToDCRecord* */
    TEVVWM_SAVEASRTF = 2054,  /* lParam: path */
    TEVVWM_FINDDIALOG = 2055, /* wParam: owner; lParam: TevSearchRecord* or 0 */
    TEVVWM_SETMENUBASE = 2056,
    TEVVWM_VIEWFILERECORD = 2059, /* lParam: TevViewFileRecord* */
    TEVVWM_PRINTOPTIONS = 2064,   /* lParam: TevPrintOptionsRecord* */
    TEVVWM_SETDISPLAYNAME = 2065  /* lParam: string */
};

/* Notifications the view window sends or posts to its parent. */
enum {
    TEVVWM_GRAPHICNOTIFY = 2127,
    TEVVWM_SELECTIONCHANGED = 2129,
    TEVVWM_PRINTTODCPAGE = 2130,
    TEVVWM_VIEWCHANGED = 2131,
    TEVVWM_OPENDONE = 2134,
    TEVVWM_MDIACTIVATE = 2144,
    TEVVWM_BACKGROUNDTICK = 3024
};

/* Option flags. */
enum {
    TEVVW_OPT_DEFAULT = 0x0001,
    TEVVW_OPT_NO_DISPLAY_MORE = 0x0004,
    TEVVW_OPT_NO_CLIPBOARD_OPTIONS = 0x0008,
    TEVVW_OPT_NO_HELP = 0x0010,
    TEVVW_OPT_NO_DISPLAY_OPTIONS = 0x0200,
    TEVVW_OPT_NO_PRINT_OPTIONS = 0x0400,
    TEVVW_OPT_COPY_TEXT_ONLY = 0x1000,
    TEVVW_OPT_SLEEP_AND_WAKE = 0x2000,
    TEVVW_OPT_TIMER_READ = 0x4000,
    TEVVW_OPT_POPUP_OPTIONS = 0x8000
};

/* Results of an open. */
enum {
    TEVVW_OPEN_OK = 0,
    TEVVW_OPEN_NO_MODULE = 2,
    TEVVW_OPEN_NO_MEMORY = 3,
    TEVVW_OPEN_NO_FILTER = 4,
    TEVVW_OPEN_NO_INSTANCE = 5,
    TEVVW_OPEN_NO_CHUNKER = 6,
    TEVVW_OPEN_CANNOT_OPEN = 7,
    TEVVW_OPEN_NO_ENGINE = 8,
    TEVVW_OPEN_BAD_FILE = 9,
    TEVVW_OPEN_EMPTY = 10,
    TEVVW_OPEN_PROTECTED = 11,
    TEVVW_OPEN_COMPANION = 12,
    TEVVW_OPEN_FILTER_MEMORY = 13,
    TEVVW_OPEN_VERSION = 14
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

/* What the vistrel command calls. */

/* Shows the file in a window of its own until the window is closed: 0, or 1 when no display can be reached
 * (then `why` says so). */
int TevViewerRun(const char* path, char* why, int whySize);
/* Prints the file through the PDF printer into `pdfPath` with no display and no dialog: 1 printed, 0 not (then
 * `why` holds the view's status text). */
int TevViewerPrint(const char* path, const char* pdfPath, char* why, int whySize);

#ifdef __cplusplus
}
#endif

#endif
