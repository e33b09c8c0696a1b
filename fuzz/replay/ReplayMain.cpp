// Runs a harness without libFuzzer: every file named, or found below a folder
// named, goes through the harness's LLVMFuzzerTestOneInput once, in name
// order. A broken promise of the reader aborts, as under the fuzzer; a path
// that cannot be read fails the run.
//
//   fuzz_replay NAME PATH...
#include "fuzz/replay/Harnesses.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <system_error>
#include <vector>

namespace {

bool readFile(const std::filesystem::path& path, std::vector<uint8_t>& bytes)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

} // namespace

int main(int argc, char** argv)
{
    namespace fs = std::filesystem;
    const replay::Harness* harness = nullptr;
    for (size_t i = 0; argc > 1 && i < replay::harnessCount; ++i) {
        if (std::string(argv[1]) == replay::harnesses[i].name)
            harness = &replay::harnesses[i];
    }
    if (!harness) {
        std::fprintf(stderr, "replay: usage: fuzz_replay NAME PATH... (NAME:");
        for (size_t i = 0; i < replay::harnessCount; ++i)
            std::fprintf(stderr, " %s", replay::harnesses[i].name);
        std::fprintf(stderr, ")\n");
        return 2;
    }
    // The harness sees the paths as its arguments, as under the fuzzer.
    argv[1] = argv[0];
    --argc;
    ++argv;
    if (harness->initialize)
        harness->initialize(&argc, &argv);
    std::vector<fs::path> inputs;
    for (int i = 1; i < argc; ++i) {
        std::error_code error;
        const fs::path path(argv[i]);
        if (fs::is_regular_file(path, error)) {
            inputs.push_back(path);
            continue;
        }
        if (!fs::is_directory(path, error)) {
            std::fprintf(stderr, "replay: %s: no such file or folder\n", argv[i]);
            return 2;
        }
        for (fs::recursive_directory_iterator it(path, error), end; !error && it != end; it.increment(error)) {
            // Notes beside the inputs are not inputs.
            if (it->is_regular_file() && it->path().extension() != ".md")
                inputs.push_back(it->path());
        }
        if (error) {
            std::fprintf(stderr, "replay: %s: %s\n", argv[i], error.message().c_str());
            return 2;
        }
    }
    std::sort(inputs.begin(), inputs.end());
    std::vector<uint8_t> bytes;
    for (const fs::path& input : inputs) {
        if (!readFile(input, bytes)) {
            std::fprintf(stderr, "replay: %s cannot be read\n", input.c_str());
            return 2;
        }
        std::fprintf(stderr, "replay: %s\n", input.c_str());
        // A copy of exactly its size, as libFuzzer gives, so that a read past
        // the end is one the sanitisers can see.
        const std::vector<uint8_t> exact(bytes);
        harness->testOneInput(exact.data(), exact.size());
    }
    std::fprintf(stderr, "replay: %zu inputs\n", inputs.size());
    return 0;
}
