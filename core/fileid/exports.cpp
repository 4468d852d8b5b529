// KX70FI: a file's format id from its content, and the display names of all format ids. Every rule and
// recogniser reads the file through KX70IO; a few rules also test the name's extension.
#include <new>

#include "core/fileid/identify.h"
#include "core/fileid/names.h"
#include "core/fileid/probe.h"
#include "platform/kernel/file.h"
#include "platform/kernel/module.h"
#include "vistrel/fileid.h"

using vistrel::FormatId;

extern "C" VISTREL_EXPORT int FIIDHANDLE(uint16_t file, const char* path, uint16_t* formatId) {
    if (!formatId) return 0;
    *formatId = 0;
    try {
        *formatId = static_cast<uint16_t>(
            vistrel::fileid::identify(vistrel::HFILE{file}, vistrel::fileid::Extension::of(path)));
        return 0;
    } catch (const std::bad_alloc&) {
    } catch (const vistrel::fileid::ReadFailed&) {
    }
    // Answering "unknown" here would have the file read as plain text.
    vistrel::IORawSeek(vistrel::HFILE{file}, 0, vistrel::SEEK_FROM_START);
    return -1;
}

extern "C" VISTREL_EXPORT int FIIDFILE(const char* path, uint16_t* formatId) {
    if (formatId) *formatId = 0;
    if (!path) return -1;
    const vistrel::HFILE file = vistrel::IOOpen(path, vistrel::OF_READ);
    if (!file) return -1;
    const int result = FIIDHANDLE(file.value(), path, formatId);
    vistrel::IOClose(file);
    return result;
}

extern "C" VISTREL_EXPORT void FIGETFIRSTID(VistrelFormatEnum* state, VistrelFormatName* record) {
    vistrel::fileid::firstName(state, record);
}

extern "C" VISTREL_EXPORT void FIGETNEXTID(VistrelFormatEnum* state, VistrelFormatName* record) {
    vistrel::fileid::nextName(state, record);
}

extern "C" VISTREL_EXPORT const vistrel::OrdinalEntry vistrel_ordinals[] = {
    {1, reinterpret_cast<vistrel::FARPROC>(&FIIDFILE)},
    {2, reinterpret_cast<vistrel::FARPROC>(&FIIDHANDLE)},
    {3, reinterpret_cast<vistrel::FARPROC>(&FIGETFIRSTID)},
    {4, reinterpret_cast<vistrel::FARPROC>(&FIGETNEXTID)},
    {0, nullptr}};
