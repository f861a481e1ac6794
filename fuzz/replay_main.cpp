// Runs each file named, or each file of each folder named, once through the fuzz entry
// point. A folder that does not exist is skipped: a target may have no regressions yet.
#include "fuzz/fuzz_entry.h"

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

namespace {

int Run(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<char> bytes{std::istreambuf_iterator<char>(in),
                                  std::istreambuf_iterator<char>()};
    LLVMFuzzerTestOneInput(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
    return 1;
}

} // namespace

int main(int argc, char** argv) {
    int runs = 0;
    for (int i = 1; i < argc; ++i) {
        const std::filesystem::path path(argv[i]);
        std::error_code error;
        if (std::filesystem::is_directory(path, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
                if (entry.is_regular_file() && entry.path().filename().string()[0] != '.') {
                    runs += Run(entry.path());
                }
            }
        } else if (std::filesystem::is_regular_file(path, error)) {
            runs += Run(path);
        }
    }
    std::printf("%d inputs replayed\n", runs);
    // Every target has seeds: none found is a wrong path, not a pass.
    return runs > 0 ? 0 : 1;
}
