#pragma once
// The harnesses the replay program holds: one unit made by fuzz/CMakeLists.txt
// gives each harness's entry points names of their own.
#include <cstddef>
#include <cstdint>

namespace replay {

struct Harness {
    const char* name;
    int (*initialize)(int* argc, char*** argv); // null when the harness has none
    int (*testOneInput)(const uint8_t* data, size_t size);
};

extern const Harness harnesses[];
extern const size_t harnessCount;

} // namespace replay
