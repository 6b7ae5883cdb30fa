#pragma once

// How often this process parsed an INI file and replaced a file, so tests can check that a
// command reads and writes as little as it should.

#include <atomic>
#include <cstdint>

namespace mdx {

struct FileCounters {
    std::atomic<std::uint64_t> iniParses{0};
    std::atomic<std::uint64_t> replacements{0};
};

FileCounters& fileCounters();

}  // namespace mdx
