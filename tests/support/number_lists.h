#pragma once

// Lists of area or role numbers written as the layouts number them: runs and single numbers.

#include <initializer_list>
#include <vector>

namespace mdx::test {

// first, first + 1, ..., last.
inline std::vector<int> range(int first, int last) {
    std::vector<int> numbers;
    for (int n = first; n <= last; ++n) {
        numbers.push_back(n);
    }
    return numbers;
}

// The parts one after the other.
inline std::vector<int> join(std::initializer_list<std::vector<int>> parts) {
    std::vector<int> all;
    for (const auto& part : parts) {
        all.insert(all.end(), part.begin(), part.end());
    }
    return all;
}

}  // namespace mdx::test
