// INI files: the private profiles (TEV.INI) and WIN.INI, in the Windows directory.
#pragma once

#include <string>

#include "platform/kernel/types.h"

namespace vistrel {

// $XDG_CONFIG_HOME/vistrel/ (or ~/.config/vistrel/), ending in '/'. Not created here.
VISTREL_EXPORT std::string GetWindowsDirectory();

// The value of key in [section] of the file (a bare name is looked up in the Windows directory), or fallback.
VISTREL_EXPORT std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                                   const std::string& fallback, const std::string& file);
// The keys of [section] in the order the file gives them, each ended by a NUL, as the classic call without a key
// name answers; empty when the file or the section is missing.
VISTREL_EXPORT std::string GetPrivateProfileKeys(const std::string& section, const std::string& file);
VISTREL_EXPORT int GetPrivateProfileInt(const std::string& section, const std::string& key, int fallback,
                                        const std::string& file);
// Writes the value, replacing the file atomically; false when it cannot be written.
VISTREL_EXPORT bool WritePrivateProfileString(const std::string& section, const std::string& key,
                                              const std::string& value, const std::string& file);

// WIN.INI.
VISTREL_EXPORT std::string GetProfileString(const std::string& section, const std::string& key,
                                            const std::string& fallback);
VISTREL_EXPORT std::string GetProfileKeys(const std::string& section);
VISTREL_EXPORT bool WriteProfileString(const std::string& section, const std::string& key, const std::string& value);

}  // namespace vistrel
