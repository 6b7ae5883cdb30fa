#pragma once

#include <algorithm>
#include <cstddef>
#include <vector>

namespace mdx::bench {

// The value below which fraction of the samples lie (1: the largest).
inline double percentile(std::vector<double> samples, double fraction) {
    if (samples.empty()) {
        return 0;
    }
    std::sort(samples.begin(), samples.end());
    const auto index =
        static_cast<std::size_t>(fraction * static_cast<double>(samples.size() - 1) + 0.5);
    return samples[std::min(index, samples.size() - 1)];
}

}  // namespace mdx::bench
