// Drives the text reader module through its exports, as a host does: it is loaded at run time, the file is read
// block by block, and what the process holds is counted before and after.
#pragma once

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

#include "platform/kernel/file.h"
#include "platform/kernel/memory.h"
#include "platform/kernel/module.h"
#include "tests/support/bytes.h"
#include "vistrel/textreader.h"

namespace vistrel::test {

class TextReaderModule {
public:
    using Open = int16_t (*)(const char*, uint16_t*);
    using Close = void (*)(uint16_t);
    using Read = int16_t (*)(uint16_t, char*, uint32_t, uint32_t*);

    explicit TextReaderModule(const std::string& path) : module_(LoadLibrary(path)) {
        open = ProcAs<Open>(GetProcAddress(module_, "TEVOPENFILEFORTEXT"));
        close = ProcAs<Close>(GetProcAddress(module_, "TEVCLOSEFILEFORTEXT"));
        first = ProcAs<Read>(GetProcAddress(module_, "TEVREADFIRSTBLOCK"));
        next = ProcAs<Read>(GetProcAddress(module_, "TEVREADNEXTBLOCK"));
    }
    bool loaded() const { return open && close && first && next; }

    Open open = nullptr;
    Close close = nullptr;
    Read first = nullptr;
    Read next = nullptr;

private:
    HINSTANCE module_;
};

struct Block {
    std::string text;
    int16_t result;
    bool operator==(const Block&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Block& block) {
    std::string shown;
    for (const char c : block.text) shown += c == '\r' ? std::string("\\r") : std::string(1, c);
    return out << "{\"" << shown << "\", " << block.result << "}";
}

inline Block readBlock(const TextReaderModule& reader, uint16_t handle, uint32_t size, bool first = false) {
    std::string buffer(size, '\0');
    uint32_t count = 0xFFFF;
    const int16_t result = (first ? reader.first : reader.next)(handle, buffer.data(), size, &count);
    return {buffer.substr(0, count), result};
}

// Every block of the file's text in blocks of one size, until one that is not 0; the open's result alone when
// it fails.
inline std::vector<Block> readBlocks(const TextReaderModule& reader, const std::string& path, uint32_t size) {
    uint16_t handle = 0;
    if (const int16_t opened = reader.open(path.c_str(), &handle); opened != VISTREL_TEXT_OK) return {{"open", opened}};
    std::vector<Block> all{readBlock(reader, handle, size, true)};
    while (all.back().result == VISTREL_TEXT_OK && all.size() < 100000) all.push_back(readBlock(reader, handle, size));
    if (all.back().result != VISTREL_TEXT_ABANDONED) reader.close(handle);
    return all;
}

// What the process holds that a reader could leave behind.
struct Holdings {
    std::size_t blocks = GlobalBlockCount();
    std::size_t files = OpenFileCount();
    std::size_t modules = LoadedModuleCount();
    bool operator==(const Holdings&) const = default;
};

inline std::ostream& operator<<(std::ostream& out, const Holdings& h) {
    return out << h.blocks << " blocks, " << h.files << " files, " << h.modules << " modules";
}

// A test after which the process holds what it held before; the first open (which builds the module's lists)
// is made before counting.
class NothingLeftBehind : public ::testing::Test {
protected:
    virtual const TextReaderModule& reader() const = 0;
    void SetUp() override {
        ASSERT_TRUE(reader().loaded()) << "the text reader did not load";
        readBlocks(reader(), TempFile("warm").path(), 100);
        before_ = Holdings();
    }
    void TearDown() override { EXPECT_EQ(Holdings(), before_); }

private:
    Holdings before_;
};

}  // namespace vistrel::test
