// The commands of the vistrel program. Each loads the module it needs and calls its exports.
#pragma once

#include <string>
#include <vector>

namespace vistrel::host {

// Exit statuses.
inline constexpr int kSuccess = 0;
inline constexpr int kFileFailed = 1;
inline constexpr int kUsage = 2;

using Arguments = std::vector<std::string>;

int runId(const Arguments& files);
int runText(const Arguments& files);
int runView(const Arguments& files);
int runPrint(const Arguments& arguments);
int runRtf(const Arguments& arguments);

// "vistrel: FILE: reason" on standard error.
void reportFailure(const std::string& file, const std::string& reason);
// Why a path cannot be read as a file, or empty when it can be tried: refuses directories, pipes and devices
// without opening them.
std::string whyNotAFile(const std::string& path);
class Module;
// The name that file identification gives the format id, or empty; the module is file identification or one
// that links it.
std::string formatName(const Module& module, unsigned id);
// Writes all of the bytes to standard output; false on a failed write.
bool writeOut(const std::string& bytes);

}  // namespace vistrel::host
