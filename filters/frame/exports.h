// The exports that the frame gives every filter: VISTREL_FILTER(MyFilter) at the end of the filter's main file.
#pragma once

#include <cstring>
#include <new>

#include "filters/frame/filter.h"
#include "platform/kernel/module.h"

namespace vistrel::frame {

// Opens a companion file on behalf of a caller that has no instance: the same search as openCompanion, in the
// directory given.
HFILE blockOpen(const char* directory, const char* name, UINT mode);

// Adapts a filter class F to the table of plain functions through which the reader drives it. Each
// function that works on an instance recovers the F behind the pointer and hands the call to its
// members. What open throws becomes a result code, while section, read and seek turn damage and
// failed reads into a bail-out. State lives in the instance alone: allocProc makes it, localUp
// binds its input before streamOpen may seek, and freeProc ends it. To resume, setData restores
// the save data before streamSeek uses it.
template <class F>
struct Routines {
    // The casts retrace the path by which allocProc gave the pointer out, through FilterBase.
    // Neither is checked at run time, so the instance must be a non-null one made by the same F.
    static F& self(VwInstance* instance) { return static_cast<F&>(*static_cast<FilterBase*>(instance)); }

    // Runs a step of the filter; damage or a read past the end becomes a bail-out.
    template <class Step>
    static void guarded(F& f, Step step) {
        // Two levels are needed because an exception thrown inside a handler is not seen by the
        // other handlers of the same try. The outer one therefore catches a BailedOut raised while
        // a handler bails out, as well as one that comes straight from the step.
        try {
            try {
                step();
            } catch (const InputExhausted&) {
                f.out.bailOut(2);
            } catch (const FileDamaged&) {
                f.out.bailOut(2);
            } catch (const InputFailed&) {
                f.out.bailOut(2);
            }
        } catch (const BailedOut&) {
        }
    }

    static const FilterFormatEntry& formatEntry(WORD formatId) {
        for (const FilterFormatEntry& entry : F::kFormats) {
            if (entry.formatId == formatId) return entry;
        }
        // An id that is not listed falls back to the first entry, so kFormats must hold at least
        // one.
        return F::kFormats[0];
    }

    static SHORT streamOpen(HFILE file, WORD formatId, const char* fileName, FilterOpenInfo* info,
                            VwInstance* instance) {
        F& f = self(instance);
        // These are set before open() runs, so that it can use them. Clearing openName keeps a
        // name chosen in an earlier open from being reported for this file.
        f.file = file;
        f.formatId = formatId;
        f.fileName = fileName ? fileName : "";
        f.openName = nullptr;
        OpenResult result;
        try {
            f.in.seek(0);
            result = f.open(static_cast<FormatId>(formatId));
        } catch (const InputExhausted&) {
            result = OpenResult::BadFile;
        } catch (const FileDamaged&) {
            result = OpenResult::BadFile;
        } catch (const InputFailed&) {
            result = OpenResult::BadFile;
        } catch (const BailedOut&) {
            result = OpenResult::BadFile;
        } catch (const std::bad_alloc&) {
            result = OpenResult::NoMemory;
        }
        // A negative result, such as kNotThisFormat with its -1, leaves info untouched.
        if (static_cast<SHORT>(result) >= 0 && info) {
            const FilterFormatEntry& entry = formatEntry(formatId);
            info->formatClass = static_cast<WORD>(entry.formatClass);
            // Read only after open(), which may have changed the character set from its default.
            info->charSet = static_cast<WORD>(f.charSet);
            // Zeroing the whole field and copying at most one byte less than its size keeps the
            // name ended by a 0, even when it is cut.
            std::memset(info->name, 0, sizeof info->name);
            std::strncpy(info->name, f.openName ? f.openName : entry.name, sizeof info->name - 1);
        }
        return static_cast<SHORT>(result);
    }

    // The answer is 0 even after a bail-out; the caller learns of damage through the output, not
    // from this value. The same holds for streamRead and streamSeek.
    static SHORT streamSection(HFILE file, VwInstance* instance) {
        F& f = self(instance);
        f.file = file;
        guarded(f, [&] { f.section(); });
        return 0;
    }

    static SHORT streamRead(HFILE file, VwInstance* instance) {
        F& f = self(instance);
        f.file = file;
        guarded(f, [&] { f.read(); });
        return 0;
    }

    // The common tell writes the stream position into the save data, so a getData that is to carry
    // this position has to come after it.
    static SHORT streamTell(HFILE, VwInstance* instance) {
        self(instance).tell();
        return 0;
    }

    static SHORT streamSeek(HFILE file, VwInstance* instance) {
        F& f = self(instance);
        f.file = file;
        // The file may have been opened again under another handle since the last call. Only the
        // handle is exchanged here; the filter's seek then sets the position, in the common case
        // from saved.position.
        f.in.follow(file);
        guarded(f, [&] { f.seek(); });
        return 0;
    }

    // Writes the answer to out and returns 1, or returns 0 and writes nothing for a type it
    // doesn't know. No size is passed, so the caller must provide enough room for the type it asks
    // for.
    static WORD getInfo(void* out, WORD type, VwInstance*) {
        const auto word = [out](std::size_t value) {
            // Keeps the low 16 bits, so a size must stay below 65536: 70000 would be given as
            // 4464. The copy by bytes asks no alignment of out.
            const WORD w = static_cast<WORD>(value);
            std::memcpy(out, &w, sizeof w);
            return WORD{1};
        };
        // The closing 0 is copied too: "12:00:00" takes nine bytes.
        const auto text = [out](const char* value) {
            std::strcpy(static_cast<char*>(out), value);
            return WORD{1};
        };
        switch (static_cast<FilterInfoType>(type)) {
            case FilterInfoType::SaveDataSize:
                return word(sizeof(typename F::Save));
            case FilterInfoType::SlotTableOffset:
                return word(0);
            case FilterInfoType::ConstantTablesSize:
                return word(F::kConstantTablesSize);
            case FilterInfoType::SpecLevel:
                return word(kFilterSpecLevel);
            case FilterInfoType::FilterLevel:
                return word(kFilterLevel);
            case FilterInfoType::FormatCount:
                return word(std::size(F::kFormats));
            // The ids follow one another without an end mark, so the caller needs FormatCount to
            // size the buffer: three formats take six bytes.
            case FilterInfoType::FormatIds: {
                auto* ids = static_cast<BYTE*>(out);
                for (const FilterFormatEntry& entry : F::kFormats) {
                    std::memcpy(ids, &entry.formatId, sizeof(WORD));
                    ids += sizeof(WORD);
                }
                return 1;
            }
            case FilterInfoType::BuildDate:
                return text(F::kBuildDate);
            case FilterInfoType::BuildTime:
                return text(F::kBuildTime);
            case FilterInfoType::UserSaveDataSize:
                return word(F::kUserSaveDataSize);
            case FilterInfoType::SectionDataSize:
                return word(sectionDataSize());
            case FilterInfoType::CheckValue:
                std::memcpy(out, &kFilterCheckValue, sizeof kFilterCheckValue);
                return 1;
        }
        return 0;
    }

    // F takes part by declaring a SectionData type. A size of 0 stands for none: it empties the
    // two copy functions below and leaves their table entries null.
    static constexpr std::size_t sectionDataSize() {
        if constexpr (requires { typename F::SectionData; }) {
            return sizeof(typename F::SectionData);
        } else {
            return 0;
        }
    }

    // Copies exactly the size that getInfo reports as SaveDataSize. The bytes can be copied
    // plainly because Filter asserts that the type is trivially copyable.
    static void getData(void* out, VwInstance* instance) {
        std::memcpy(out, &self(instance).saved, sizeof(typename F::Save));
    }
    // The bytes must come from getData of the same F. Nothing moves in the file until streamSeek.
    static void setData(const void* in, VwInstance* instance) {
        std::memcpy(&self(instance).saved, in, sizeof(typename F::Save));
    }

    static void localUp(HFILE file, const char* directory, VwInstance* instance) {
        F& f = self(instance);
        f.file = file;
        // streamOpen seeks without binding, so this has to come first.
        f.in.bind(file);
        // A null directory keeps the one already held; where that is empty, openCompanion finds
        // nothing.
        if (directory) f.directory = directory;
        // Routines and user values belong to the calls after this one, since the slots are cleared
        // here.
        f.slots.clear();
    }
    static void localDown(HFILE, VwInstance*) {}

    // Lack of memory becomes a null pointer, so that the exception does not leave the module.
    static VwInstance* allocProc() {
        try {
            return static_cast<FilterBase*>(new F());
        } catch (const std::bad_alloc&) {
            return nullptr;
        }
    }
    static void freeProc(VwInstance* instance) {
        // Deletes as F, the type that was created, so the filter's own members are destroyed as
        // well.
        if (instance) delete &self(instance);
    }

    static void setUser(SOUser user1, SOUser user2, VwInstance* instance) {
        F& f = self(instance);
        f.slots.user1 = user1;
        f.slots.user2 = user2;
    }
    static void setSoRtn(WORD slot, SORoutine routine, VwInstance* instance) {
        self(instance).slots.set(slot, routine);
    }

    static void streamClose(HFILE, VwInstance* instance) { self(instance).close(); }

    static void getSectionData(void* out, VwInstance* instance) {
        if constexpr (sectionDataSize() > 0) std::memcpy(out, &self(instance).sectionData, sectionDataSize());
    }
    static void setSectionData(const void* in, VwInstance* instance) {
        if constexpr (sectionDataSize() > 0) std::memcpy(&self(instance).sectionData, in, sectionDataSize());
    }

    static SHORT streamReadRecord(WORD a, WORD b, WORD c, WORD d, VwInstance* instance) {
        // Chosen at compile time, by whether F has a readRecord that can be called with these four
        // arguments. SmartDbFilter's own readRecord takes none, so its entry answers 0.
        if constexpr (requires(F & f) { f.readRecord(a, b, c, d); }) {
            return self(instance).readRecord(a, b, c, d);
        } else {
            return 0;
        }
    }

    static SHORT doSpecial(HFILE file, DWORD_PTR a1, DWORD_PTR a2, DWORD_PTR a3, DWORD_PTR a4, DWORD_PTR a5,
                           VwInstance* instance) {
        // As with readRecord, a filter without a matching doSpecial answers 0.
        if constexpr (requires(F & f) { f.doSpecial(a1, a2, a3, a4, a5); }) {
            F& f = self(instance);
            f.file = file;
            return f.doSpecial(a1, a2, a3, a4, a5);
        } else {
            return 0;
        }
    }

    static WORD getRoutines(FilterRoutineTable* table, WORD version) {
        table->VWSTREAMOPEN = &streamOpen;
        table->VWSTREAMSECTION = &streamSection;
        table->VWSTREAMREAD = &streamRead;
        table->VWSTREAMTELL = &streamTell;
        table->VWSTREAMSEEK = &streamSeek;
        table->VWGETINFO = &getInfo;
        table->VWGETDATA = &getData;
        table->VWSETDATA = &setData;
        table->VWLOCALUP = &localUp;
        table->VWLOCALDOWN = &localDown;
        table->VWALLOCPROC = &allocProc;
        table->VWFREEPROC = &freeProc;
        table->VWSETUSER = &setUser;
        table->VWSETSORTN = &setSoRtn;
        table->VWSTREAMCLOSE = &streamClose;
        // Null tells the caller that there is no section data to keep.
        table->VWGETSECTIONDATA = sectionDataSize() > 0 ? &getSectionData : nullptr;
        table->VWSETSECTIONDATA = sectionDataSize() > 0 ? &setSectionData : nullptr;
        table->VWSTREAMREADRECORD = &streamReadRecord;
        // Written only for a caller that states at least this version; for a lower one the field
        // is not touched.
        if (version >= kRoutineTableVersion) table->VWDOSPECIAL = &doSpecial;
        return 0;
    }
};

}  // namespace vistrel::frame

// Gives the filter class F its routine table and VWBLOCKOPEN, by name; a module whose own exports take the low
// ordinals writes its ordinal table itself.
#define VISTREL_FILTER_ROUTINES(F)                                                                                     \
    extern "C" VISTREL_EXPORT vistrel::WORD VWGETRTNS(vistrel::FilterRoutineTable* table, vistrel::WORD version) {     \
        return vistrel::frame::Routines<F>::getRoutines(table, version);                                               \
    }                                                                                                                  \
    extern "C" VISTREL_EXPORT vistrel::WORD VWBLOCKOPEN(const char* directory, const char* name, vistrel::UINT mode) { \
        return vistrel::frame::blockOpen(directory, name, mode).value();                                               \
    }

// Gives the filter class F every export of a filter module.
#define VISTREL_FILTER(F)                                                               \
    VISTREL_FILTER_ROUTINES(F)                                                          \
    extern "C" VISTREL_EXPORT const vistrel::OrdinalEntry vistrel_ordinals[] = {        \
        {vistrel::kOrdinalBlockOpen, reinterpret_cast<vistrel::FARPROC>(&VWBLOCKOPEN)}, \
        {vistrel::kOrdinalGetRtns, reinterpret_cast<vistrel::FARPROC>(&VWGETRTNS)},     \
        {0, nullptr}};
