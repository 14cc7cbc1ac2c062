#pragma once

// Timings as every benchmark takes and reports them: milliseconds since a moment, and the
// median, p99 and mean of a set.

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace vexor::bench {

using Clock = std::chrono::steady_clock;

inline double msSince(Clock::time_point start)
{
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

struct Figures
{
    size_t count = 0;
    double p50 = 0, p99 = 0, mean = 0;
};

inline Figures figuresOf(std::vector<double> times)
{
    Figures f;
    f.count = times.size();
    if (times.empty())
        return f;
    std::sort(times.begin(), times.end());
    f.p50 = times[times.size() / 2];
    f.p99 = times[std::min(times.size() - 1, size_t(double(times.size()) * 0.99))];
    for (double t : times)
        f.mean += t;
    f.mean /= double(times.size());
    return f;
}

// The middle timing (the upper of the two middle ones for an even count).
inline double median(std::vector<double> times)
{
    return figuresOf(std::move(times)).p50;
}

} // namespace vexor::bench
