// The entries of an archive section as the archive engine reads them from its chunks, and what it makes of
// one: the texts it shows, copies and prints, its place in each sort order, and where it is saved.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::archive {

struct Entry {
    std::string name;       // without its directory; bytes as stored (OEM)
    std::string directory;  // parts separated by '/', empty when the entry is in none
    std::string comment;
    std::string method;
    std::string sizeText;  // "1234 bytes"
    std::string packedSize;
    std::string crc;
    std::string host;
    std::string status;  // four 'T' or 'F': cannot be extracted, unknown method, unsupported method, encrypted
    WORD dosDate = 0;
    WORD dosTime = 0;

    bool flag(std::size_t bit) const { return bit < status.size() && status[bit] == 'T'; }
};

enum class SortOrder : WORD { Archive = 1, Name = 2, DateTime = 4, Size = 8 };

// The entries of one chunk, numbered first to last: each entry's runs of {id, count, bytes} begin where the
// WORD at 4094 - 2k points and end at the next entry's start, or at the WORD 0xFFFF for the chunk's last. An
// offset or count that leads outside the chunk ends the entry there.
std::vector<Entry> entriesOfChunk(const BYTE* chunk, std::size_t bytes, WORD first, WORD last);

std::string dateText(WORD dosDate);  // mm-dd-yy
std::string timeText(WORD dosTime);  // hh:mm:ss am
// The leading number of a size text: characters below '0' skipped, then digits up to the first other one.
unsigned long long sizeValue(const std::string& text);
std::string oemToAnsi(const std::string& oem);

// Negative when entry a (number na) comes before entry b (number nb) in the order.
int compareEntries(SortOrder order, const Entry& a, std::size_t na, const Entry& b, std::size_t nb);

// One line of the copied listing, ANSI, ended by CR LF.
std::string listingLine(const Entry& e);

// A name used as one path component inside a chosen folder: empty, "." and ".." give nothing; '\', ':' and
// NUL are replaced. The bytes that build the path are exactly the ones tested.
std::optional<std::string> safeComponent(const std::string& part);

// The path that saving the entry writes: the folder (ending in '/'), each safe part of its directory (made
// by makeDirectory as it goes; a part it cannot make gives nullopt with the failing path in failedPath) and
// its safe name.
std::optional<std::string> savePath(const std::string& folder, const Entry& e,
                                    const std::function<bool(const std::string&)>& makeDirectory,
                                    std::string& failedPath);

// The extension of the entry's name that a file for viewing it takes (".doc"), or empty.
std::string viewExtension(const std::string& name);

}  // namespace vistrel::archive
