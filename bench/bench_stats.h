#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <vector>

namespace corvanta::bench {

// The nearest-rank percentile of `v` (p in 0..1): the smallest value with at least p of the
// samples at or below it. `v` must not be empty.
inline double percentile(std::vector<double> v, double p)
{
    std::sort(v.begin(), v.end());
    const auto rank = static_cast<std::size_t>(std::ceil(p * static_cast<double>(v.size())));
    return v[std::max<std::size_t>(rank, 1) - 1];
}

} // namespace corvanta::bench
