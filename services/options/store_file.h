// The options store's file: its lists encoded as one checked run of bytes, read whole and written whole.
#pragma once

#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <vector>

#include "platform/kernel/types.h"

namespace vistrel::options {

struct StoredList {
    WORD blockSize = 0;
    std::vector<BYTE> header;
    std::vector<std::vector<BYTE>> blocks;  // each of blockSize bytes
    bool operator==(const StoredList&) const = default;
};

using StoredLists = std::map<std::string, StoredList>;

// Limits that a valid file keeps; anything beyond them is damage.
inline constexpr std::size_t kMaxListName = 64;
inline constexpr std::size_t kMaxHeaderSize = 1024;
inline constexpr std::size_t kMaxStoreFile = std::size_t{64} << 20;

std::vector<BYTE> encodeLists(const StoredLists& lists);
// Nothing when the bytes are not a whole, undamaged store.
std::optional<StoredLists> decodeLists(std::span<const BYTE> bytes);

enum class FileState { Absent, Damaged, Read };

// The lists in the file, with whether it was there and sound.
FileState readStoreFile(const std::string& path, StoredLists& lists);

// Writes the lists named in changed over those in the file as it now stands, keeping the file's other lists,
// under a lock that other writers of the same directory honour. False when the file cannot be written.
bool writeStoreFile(const std::string& path, const StoredLists& lists, const std::set<std::string>& changed);

}  // namespace vistrel::options
