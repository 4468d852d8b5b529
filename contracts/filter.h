// The filter module interface: the routines that filter access, the chunker and the text reader call in a
// filter, and the records they exchange.
#pragma once

#include "contracts/stream_output.h"
#include "platform/kernel/types.h"

namespace vistrel {

// A filter's per-open state. Its layout is the filter's own; callers only pass it back.
struct VwInstance {};

// Results of VWSTREAMOPEN: 0 or more accepts the file.
enum class OpenResult : SHORT {
    Ok = 0,
    BadFile = -2,
    Empty = -3,
    Protected = -4,  // password or encryption
    MissingCompanion = -5,
    NoMemory = -6,
    UnsupportedVersion = -7,
};

// Items of VWGETINFO.
enum class FilterInfoType : WORD {
    SaveDataSize = 1,
    SlotTableOffset = 2,
    ConstantTablesSize = 3,
    SpecLevel = 4,
    FilterLevel = 5,
    FormatCount = 6,
    FormatIds = 7,
    BuildDate = 8,
    BuildTime = 9,
    UserSaveDataSize = 10,
    SectionDataSize = 11,
    CheckValue = 12,
};

inline constexpr DWORD kFilterCheckValue = 0x12345678;
inline constexpr WORD kFilterSpecLevel = 350;
inline constexpr WORD kFilterLevel = 360;
inline constexpr WORD kRoutineTableVersion = 19;
inline constexpr int kMaxFormatsPerFilter = 15;

struct FilterFormatEntry {
    WORD formatId;
    FormatClass formatClass;
    const char* name;  // at most 39 characters
};

// What VWSTREAMOPEN tells its caller about the file it accepted.
struct FilterOpenInfo {
    WORD formatClass;
    WORD charSet;  // CharSet; the sinks take unknown values as OEM
    char name[32];
};

using VwStreamOpen = SHORT (*)(HFILE file, WORD formatId, const char* fileName, FilterOpenInfo* info,
                               VwInstance* instance);
using VwStreamSection = SHORT (*)(HFILE file, VwInstance* instance);
using VwStreamRead = SHORT (*)(HFILE file, VwInstance* instance);
using VwStreamTell = SHORT (*)(HFILE file, VwInstance* instance);
using VwStreamSeek = SHORT (*)(HFILE file, VwInstance* instance);
using VwGetInfo = WORD (*)(void* out, WORD type, VwInstance* instance);
using VwGetData = void (*)(void* out, VwInstance* instance);
using VwSetData = void (*)(const void* in, VwInstance* instance);
// The directory ends in '/', or is empty or null when the file has none.
using VwLocalUp = void (*)(HFILE file, const char* directory, VwInstance* instance);
using VwLocalDown = void (*)(HFILE file, VwInstance* instance);
using VwAllocProc = VwInstance* (*)();
using VwFreeProc = void (*)(VwInstance* instance);
using VwSetUser = void (*)(SOUser user1, SOUser user2, VwInstance* instance);
using VwSetSoRtn = void (*)(WORD slot, SORoutine routine, VwInstance* instance);
using VwStreamClose = void (*)(HFILE file, VwInstance* instance);
using VwGetSectionData = void (*)(void* out, VwInstance* instance);
using VwSetSectionData = void (*)(const void* in, VwInstance* instance);
using VwStreamReadRecord = SHORT (*)(WORD a, WORD b, WORD c, WORD d, VwInstance* instance);
using VwDoSpecial = SHORT (*)(HFILE file, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5,
                              VwInstance* instance);

// Filled by VWGETRTNS, in this order.
struct FilterRoutineTable {
    VwStreamOpen VWSTREAMOPEN;
    VwStreamSection VWSTREAMSECTION;
    VwStreamRead VWSTREAMREAD;
    VwStreamTell VWSTREAMTELL;
    VwStreamSeek VWSTREAMSEEK;
    VwGetInfo VWGETINFO;
    VwGetData VWGETDATA;
    VwSetData VWSETDATA;
    VwLocalUp VWLOCALUP;
    VwLocalDown VWLOCALDOWN;
    VwAllocProc VWALLOCPROC;
    VwFreeProc VWFREEPROC;
    VwSetUser VWSETUSER;
    VwSetSoRtn VWSETSORTN;
    VwStreamClose VWSTREAMCLOSE;
    VwGetSectionData VWGETSECTIONDATA;
    VwSetSectionData VWSETSECTIONDATA;
    VwStreamReadRecord VWSTREAMREADRECORD;
    VwDoSpecial VWDOSPECIAL;
};

// Export ordinal 80 of every filter module.
using VwGetRtns = WORD (*)(FilterRoutineTable* table, WORD version);

// Export ordinals of a filter module.
enum FilterOrdinal : WORD {
    kOrdinalBlockOpen = 1,
    kOrdinalGetRtns = 80,
    kOrdinalStreamOpen = 81,
    kOrdinalStreamSeek = 82,
    kOrdinalStreamTell = 83,
    kOrdinalStreamRead = 84,
    kOrdinalAllocProc = 91,
    kOrdinalFreeProc = 92,
    kOrdinalGetInfo = 93,
    kOrdinalGetData = 94,
    kOrdinalSetData = 95,
    kOrdinalLocalUp = 96,
    kOrdinalLocalDown = 97,
    kOrdinalSetSoRtn = 98,
    kOrdinalSetUser = 99,
    kOrdinalStreamSection = 100,
    kOrdinalStreamClose = 101,
    kOrdinalGetSectionData = 102,
    kOrdinalSetSectionData = 103,
    kOrdinalStreamReadRecord = 104,
    kOrdinalDoSpecial = 105,
};

}  // namespace vistrel
