#include "engines/common/file_writer.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace vistrel {

bool writeFileSafely(const std::string& path, std::string_view contents) {
    return writeFileSafely(path, [&](const FileSink& sink) { return sink(contents); });
}

bool writeFileSafely(const std::string& path, const std::function<bool(const FileSink&)>& writer) {
    namespace fs = std::filesystem;
    const fs::path target(path);
    fs::path part = target;
    part += ".part" + std::to_string(::getpid());
    std::error_code ec;
    {
        std::ofstream out(part, std::ios::binary | std::ios::trunc);
        if (!out) return false;
        const FileSink sink = [&](std::string_view piece) {
            out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
            return static_cast<bool>(out);
        };
        bool made = false;
        try {
            made = writer(sink);
        } catch (...) {
            out.close();
            fs::remove(part, ec);
            throw;
        }
        out.flush();
        if (!made || !out) {
            out.close();
            fs::remove(part, ec);
            return false;
        }
    }
    fs::rename(part, target, ec);
    if (ec) {
        fs::remove(part, ec);
        return false;
    }
    return true;
}

}  // namespace vistrel
