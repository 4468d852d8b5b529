// The display names of format ids, and the walk through them that filter access and hosts make. The list keeps
// its own order (not sorted by id) and ends with the record of id 0, which callers also receive.
#include <algorithm>
#include <cstring>
#include <iterator>
#include <string_view>

#include "core/fileid/names.h"
#include "vistrel/fileid.h"

namespace vistrel::fileid {
namespace {

// One row of the list. The name points at a string literal, so it stays valid for the life of the
// program, and copyRecord passes id and flag on unchanged.
struct NameEntry {
    std::uint16_t id;
    std::uint16_t flag;  // 0 for ids that no file is given, and for the end record
    const char* name;
};

// The array order is the order in which a walk delivers the records, so inserting or moving a row
// changes what callers see. formatName takes the first row with a matching id, so a second row
// with the same id would be reached by walks alone. Names need not be unique: 1054 and 1055 share
// one, so a name cannot be mapped back to a single id. The row with id 0 must stay last, because
// both the lookup and the walk treat the final position specially.
constexpr NameEntry kNames[] = {
    {1218, 1, "Microsoft Access"},
    {1070, 0, "Ami [Clip]"},
    {5002, 1, "Ami (internal bitmap)"},
    {1057, 1, "Ami Pro"},
    {1511, 1, "Ami Draw"},
    {1056, 1, "Ami"},
    {1532, 1, "Candy 4"},
    {1219, 1, "CEO Decision Base"},
    {1423, 1, "CEO Spreadsheet"},
    {1081, 1, "CEO Word"},
    {1092, 1, "CEO Write"},
    {1505, 1, "CCITT Group 3 Fax"},
    {1528, 1, "CGM Graphic Metafile"},
    {1503, 1, "Compuserve GIF"},
    {1520, 1, "Corel Draw 2.0"},
    {1521, 1, "Corel Draw 3.0"},
    {1537, 1, "Corel Draw 4.0"},
    {1201, 1, "DBase III"},
    {1202, 1, "DBase IV"},
    {1539, 1, "DCX"},
    {1021, 1, "DEC DX 3.0 and below"},
    {1077, 1, "DEC DX 3.1"},
    {1205, 1, "DataEase 4.x"},
    {1406, 1, "Enable Spreadsheet"},
    {1046, 1, "Enable WP 3.0"},
    {1074, 1, "Enable WP 4.x"},
    {1504, 1, "EPS (TIFF Header)"},
    {1529, 1, "Excel 2.x Chart"},
    {1530, 1, "Excel 3.0 Chart"},
    {1531, 1, "Excel 4.0 Chart"},
    {1536, 1, "Excel 5.0 Chart"},
    {1058, 1, "First Choice 3 WP"},
    {1214, 1, "First Choice DB"},
    {1414, 1, "First Choice SS"},
    {1017, 1, "First Choice WP"},
    {1203, 1, "Framework III"},
    {1526, 1, "Freelance"},
    {1513, 1, "GEM Image"},
    {1416, 1, "Generic WKS"},
    {1533, 1, "Hanako 1.x"},
    {1534, 1, "Hanako 2.x"},
    {1524, 1, "Harvard 2.0 Chart"},
    {1523, 1, "Harvard 3.0 Chart"},
    {1525, 1, "Harvard 3.0 Presentation"},
    {1522, 1, "HP Graphics Language"},
    {1034, 1, "IBM DCA/FFT"},
    {1008, 1, "IBM DCA/RFT"},
    {1009, 1, "IBM DisplayWrite 2 or 3"},
    {1036, 1, "IBM DisplayWrite 4"},
    {1053, 1, "IBM DisplayWrite 5"},
    {1016, 1, "IBM Writing Assistant"},
    {1084, 1, "Ichitaro 3.x"},
    {1085, 1, "Ichitaro 4.x"},
    {1535, 1, "JPEG File Interchange"},
    {1066, 1, "JustWrite 1.0"},
    {1069, 1, "JustWrite 2.0"},
    {1062, 1, "Legacy"},
    {1071, 0, "Legacy [Clip]"},
    {1401, 1, "Lotus 1-2-3 1.0"},
    {1402, 1, "Lotus 1-2-3 2.0"},
    {1403, 1, "Lotus 1-2-3 3.x"},
    {1421, 1, "Lotus 1-2-3 4.x"},
    {1044, 1, "Lotus Manuscript 1.0"},
    {1045, 1, "Lotus Manuscript 2.0"},
    {1509, 1, "Lotus PIC"},
    {1518, 1, "MacPaint"},
    {1510, 1, "Mac PICT"},
    {1506, 1, "Mac PICT2"},
    {5004, 1, "Mac PICT2 Binary"},
    {1029, 1, "Mac Word 3.0"},
    {1030, 1, "Mac Word 4.0"},
    {1073, 1, "Mac Word 5.0"},
    {1035, 1, "Mac WordPerfect 1.x"},
    {1059, 1, "Mac WordPerfect 2.0"},
    {1080, 1, "Mac WordPerfect 3.0"},
    {1060, 1, "Mac Works 2.0 WP"},
    {1215, 1, "Mac Works 2.0 DB"},
    {1417, 1, "Mac Works 2.0 SS"},
    {1032, 1, "MacWrite II"},
    {1031, 1, "Mass 11"},
    {1088, 1, "Matsu 4"},
    {1089, 1, "Matsu 5"},
    {1517, 1, "Micrografx product"},
    {1405, 1, "Microsoft Excel 2.x"},
    {1415, 1, "Microsoft Excel 3.0"},
    {1419, 1, "Microsoft Excel 4.0"},
    {1424, 1, "Microsoft Excel 5.0"},
    {1425, 1, "Microsoft Multiplan"},
    {1000, 1, "Microsoft Word 4"},
    {1001, 1, "Microsoft Word 5.x"},
    {1076, 1, "Microsoft Word 6.x"},
    {1048, 1, "Microsoft Works 1.0"},
    {1049, 1, "Microsoft Works 2.0"},
    {1204, 1, "Microsoft Works DB"},
    {1407, 1, "Microsoft Works SS"},
    {1409, 1, "Mosaic Twin"},
    {1006, 1, "MultiMate 3.6"},
    {1039, 1, "MultiMate 4.0"},
    {1007, 1, "MultiMate Advantage 2"},
    {1041, 1, "MultiMate Note"},
    {1019, 1, "Navy DIF"},
    {1051, 1, "OfficeWriter"},
    {1090, 1, "P1 Japan"},
    {1043, 1, "PC File 5.0 Doc"},
    {1413, 1, "PFS: Plan"},
    {1012, 1, "PFS: Write A"},
    {1013, 1, "PFS: Write B"},
    {1502, 1, "Paintbrush"},
    {1206, 1, "Paradox 2 or 3"},
    {1207, 1, "Paradox 3.5"},
    {1217, 1, "Paradox 4 or Windows"},
    {1538, 1, "Microsoft PowerPoint"},
    {1014, 1, "Professional Write 1"},
    {1015, 1, "Professional Write 2"},
    {1061, 1, "Professional Write Plus"},
    {1072, 0, "Pro Write Plus [Clip]"},
    {1514, 1, "OS/2 Bitmap"},
    {1208, 1, "Q&A Database"},
    {1040, 1, "Q&A Write"},
    {1079, 1, "Q&A Write 3"},
    {1420, 1, "Quattro Pro for Windows"},
    {1422, 1, "Quattro Pro - Japan"},
    {1411, 1, "Quattro Pro DOS"},
    {1428, 1, "Quattro Pro DOS 5.0"},
    {1412, 1, "Quattro"},
    {1211, 1, "R:Base 5000"},
    {1212, 1, "R:Base File 1"},
    {1213, 1, "R:Base File 3"},
    {1210, 1, "R:Base System V"},
    {1209, 1, "Reflex"},
    {1028, 1, "Rich Text Format"},
    {1091, 1, "Rich Text Format Japan"},
    {1011, 1, "Samna"},
    {1063, 1, "Signature"},
    {1200, 1, "Smart DataBase"},
    {1404, 1, "Smart Spreadsheet"},
    {1010, 1, "SmartWare II"},
    {1022, 1, "Sprint"},
    {1410, 1, "SuperCalc 5"},
    {1400, 1, "Symphony"},
    {1512, 1, "Targa"},
    {1501, 1, "Tagged Image File Format"},
    {1024, 1, "Total Word"},
    {1408, 1, "VP-Planner"},
    {1020, 1, "Volkswriter"},
    {1025, 1, "Wang IWP"},
    {1500, 1, "Windows Bitmap"},
    {1516, 1, "Windows Cursor"},
    {1515, 1, "Windows Icon"},
    {1508, 1, "Windows Metafile"},
    {5000, 1, "Windows Metafile [B]"},
    {1700, 1, "Windows Sound"},
    {1701, 1, "Windows Video"},
    {1702, 1, "Windows MIDI"},
    {1047, 1, "Windows Write"},
    {1068, 1, "Windows Works WP"},
    {1093, 1, "Windows Works 3 WP"},
    {1418, 1, "Windows Works SS"},
    {1426, 1, "Windows Works 3 SS"},
    {1216, 1, "Windows Works DB"},
    {1220, 1, "Windows Works 3 DB"},
    {1086, 1, "Word for Windows 1.2 J"},
    {1054, 1, "Word for Windows 1.x"},
    {1055, 0, "Word for Windows 1.x"},
    {1065, 1, "Word for Windows 2.0"},
    {1087, 1, "Word for Windows 5.0 J"},
    {1082, 1, "Word for Windows 6.0"},
    {1094, 1, "WordPad Chicago"},
    {5003, 1, "Word (internal bitmap)"},
    {1018, 1, "WordMarc"},
    {1023, 1, "WordPerfect 4.2"},
    {1005, 1, "WordPerfect 5.0"},
    {1083, 1, "WordPerfect 5.1 Japan"},
    {1038, 1, "WordPerfect 5.1/5.2"},
    {1075, 1, "WordPerfect 6.0"},
    {1078, 1, "WordPerfect Encrypted"},
    {1650, 1, "WordPerfect Informs 1.0"},
    {1507, 1, "WordPerfect Graphic"},
    {1527, 1, "WordPerfect Graphic 2"},
    {5001, 1, "WordPerfect Graphic [B]"},
    {1067, 1, "Wordstar 7.0"},
    {1050, 1, "Wordstar 6.0"},
    {1004, 1, "Wordstar 2000"},
    {1026, 1, "Wordstar 5.5"},
    {1002, 1, "Wordstar 5.0"},
    {1003, 1, "Wordstar 4.0"},
    {1064, 1, "Wordstar for Windows"},
    {1095, 1, "WPCorp Unknown Format"},
    {1033, 1, "XyWrite / Nota Bene"},
    {1801, 1, ".COM File"},
    {1800, 1, ".EXE File"},
    {1802, 1, ".ZIP File"},
    {1804, 1, ".ARC File"},
    {1803, 1, "Self UnZIPping .EXE"},
    {1999, 1, "Unknown format"},
    {4000, 0, "Unknown (ASCII)"},
    {4001, 0, "Unknown (Hex)"},
    {0, 0, "Empty"},
};

// Counts the end record too, so the last valid index is kNameCount - 1 and formatName has one row
// fewer to search.
constexpr std::size_t kNameCount = std::size(kNames);
// A nonzero mark in the caller's walk state while a walk is under way.
constexpr std::uint16_t kNameListInUse = 1;

// formatName leaves the last row out of its search and nextName ends the walk on it. A real format
// added behind the end record would have no findable name, and walks would finish on it instead of
// on id 0.
static_assert(kNames[kNameCount - 1].id == 0, "the list ends with the record of id 0");
// copyRecord copies names without checking their length and relies on this compile-time test
// instead. A longer name stops the build rather than overrunning the caller's record.
static_assert(std::all_of(std::begin(kNames), std::end(kNames),
                          [](const NameEntry& e) {
                              // Strictly less, since a name as long as the field would leave no
                              // room for the NUL: a field of n bytes takes at most n - 1
                              // characters.
                              return std::string_view(e.name).size() < sizeof(VistrelFormatName::name);
                          }),
              "every name fits its record with its NUL");

// Fills the whole record from one row. The index must be below kNameCount and the record must not
// be null; neither is tested here, as nextName has already seen to both.
void copyRecord(std::size_t index, VistrelFormatName* record) {
    const NameEntry& entry = kNames[index];
    // Callers may reuse one record for a whole walk, so the old contents have to go first. "Ami
    // Pro" follows "Ami (internal bitmap)" in the list; copied over it without this clearing, the
    // name would read "Ami Proternal bitmap)".
    std::memset(record, 0, sizeof *record);
    record->id = entry.id;
    record->flag = entry.flag;
    // strlen leaves out the NUL, so the terminator is one of the zero bytes written by the memset
    // above.
    std::memcpy(record->name, entry.name, std::strlen(entry.name));
}

}  // namespace

// Searches linearly, as the list is not sorted by id. The result points into the static table, so
// the caller must not free it.
const char* formatName(FormatId id) {
    // The bound stops one row short of the end, so id 0 gives null and not the end record's
    // "Empty".
    for (std::size_t i = 0; i + 1 < kNameCount; ++i) {
        if (kNames[i].id == static_cast<std::uint16_t>(id)) return kNames[i].name;
    }
    return nullptr;
}

// Starts a walk, or restarts one at any point, by overwriting both state fields; the caller need
// not prepare them. With a null state nothing happens and the record is left as it was. With a
// null record the state is still set to the start, so a following nextName with a real record
// delivers the first row.
void firstName(VistrelFormatEnum* state, VistrelFormatName* record) {
    if (!state) return;
    state->resource = kNameListInUse;
    // The index must be set before the call below, because nextName reads it to choose the row.
    state->index = 0;
    nextName(state, record);
}

// After the end record every further call gives the end record again.
void nextName(VistrelFormatEnum* state, VistrelFormatName* record) {
    // A null argument leaves the state alone as well, so such a call does not use up a row of the
    // walk.
    if (!state || !record) return;
    // The state belongs to the caller and may hold any index, so it is clamped before it is used
    // on the array. An index of 65535, for example, gives the end record instead of a read past
    // the table.
    const std::size_t index = std::min<std::size_t>(state->index, kNameCount - 1);
    copyRecord(index, record);
    // The stored index is that of the row to deliver next: after the first call has given
    // "Microsoft Access" from index 0, it holds 1.
    if (index + 1 < kNameCount) {
        state->index = static_cast<std::uint16_t>(index + 1);
    } else {
        // The index stays on the end record, which is why later calls repeat it. The clamped value
        // is stored, so an index that was out of range is put right here too.
        state->index = static_cast<std::uint16_t>(index);
        // The mark is cleared in the same call that delivers the end record. nextName itself never
        // tests the mark, so clearing it does not stop further calls from working.
        state->resource = 0;
    }
}

}  // namespace vistrel::fileid
