// Runs a fuzz target over files and folders of inputs, without libFuzzer:
// the seed corpus and every crasher found so far replay in each build.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace fs = std::filesystem;

int main(int argc, char** argv) {
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        const fs::path p = argv[i];
        if (!fs::is_directory(p)) {
            inputs.push_back(p);
            continue;
        }
        for (const auto& e : fs::recursive_directory_iterator(p)) {
            const std::string name = e.path().filename().string();
            // Notes beside the crashers are for people, not the target.
            if (e.is_regular_file() && name[0] != '.' && e.path().extension() != ".md")
                inputs.push_back(e.path());
        }
    }
    std::sort(inputs.begin(), inputs.end());
    for (const fs::path& p : inputs) {
        std::ifstream f(p, std::ios::binary);
        if (!f) {
            std::fprintf(stderr, "cannot read %s\n", p.c_str());
            return 1;
        }
        const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(f), {}};
        std::fprintf(stderr, "%s\n", p.c_str());  // the last line names a crashing input
        LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    }
    std::printf("replayed %zu inputs\n", inputs.size());
    return inputs.empty() ? 1 : 0;
}
