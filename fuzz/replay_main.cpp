// Replays kept inputs through a fuzz target's entry point, one file after another, so that what fuzzing found
// once stays found. An input that takes more than kMostSeconds of processor time fails, as a slow input is a find
// for the fuzzer too. Prints the plain closing line that test runners read.
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// What the fuzzer allows one input.
constexpr double kMostSeconds = 5;

double processorSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

}  // namespace

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    std::size_t passed = 0, failed = 0;
    for (int i = 1; i < argc; ++i) {
        if (!fs::is_directory(argv[i])) continue;
        for (const auto& entry : fs::recursive_directory_iterator(argv[i])) {
            if (!entry.is_regular_file()) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            const std::vector<std::uint8_t> bytes(std::istreambuf_iterator<char>(in), {});
            const double started = processorSeconds();
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            const double took = processorSeconds() - started;
            if (took > kMostSeconds) {
                std::printf("%s: %.1f s of processor time, more than %.0f\n", entry.path().c_str(), took, kMostSeconds);
                ++failed;
            } else {
                ++passed;
            }
        }
    }
    std::printf("replay: %zu passed, %zu failed\n", passed, failed);
    return failed == 0 ? 0 : 1;
}
