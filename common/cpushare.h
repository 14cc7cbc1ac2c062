#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <vector>

namespace vexor {

// Long work (a report stepping through many rows, writing them out) gives other threads the
// processor now and then: a thread that runs without pause keeps its core for its whole
// scheduler turn (about 3 ms), whatever its priority, while a short call that woke on that core
// waits. Per thread; zero (the default) turns it off.
void setYieldIntervalOfThisThread(std::chrono::microseconds interval);

// Yields the processor when this thread has run for its interval since it last did. Called at
// points long work passes often (every few hundred steps of a statement, every table row); a
// thread without an interval pays one thread-local test.
void yieldIfDue();

// While it lives, the thread that made it is interrupted every `every` and yields there when
// due (yieldIfDue from a signal handler): a backstop for stretches of long work that pass no
// point calling yieldIfDue themselves, such as Qt laying out a PDF of hundreds of pages in
// one call. Uses a timer of the monotonic clock aimed at this thread and a real-time signal
// whose handler restarts interrupted system calls; only for threads that run long calls, for
// the length of one. Does nothing where that is not available (outside Linux).
class GiveWayTimer
{
public:
    explicit GiveWayTimer(std::chrono::microseconds every);
    ~GiveWayTimer();
    GiveWayTimer(const GiveWayTimer &) = delete;
    GiveWayTimer &operator=(const GiveWayTimer &) = delete;

private:
    void *m_timer = nullptr;
};

// Empties a container of many separately allocated elements (a hash map of tens of thousands
// of rows), giving way every 256 elements instead of freeing them all in one go.
template <class Container>
void clearGivingWay(Container &c)
{
    std::size_t n = 0;
    for (auto it = c.begin(); it != c.end(); it = c.erase(it)) {
        if (++n % 256 == 0)
            yieldIfDue();
    }
}

// Sorts `v` as std::stable_sort would, for long work that must keep giving way: a sort of
// tens of thousands of rows in one go (what SQLite's ORDER BY and GROUP BY do inside a single
// step) holds the core for tens of milliseconds with no point to yield at. Runs of 512 are
// sorted, then merged pairwise, with yieldIfDue() between runs and every 256 rows merged.
inline constexpr std::size_t kSortGivingWayRun = 512;

template <class T, class Less>
void sortGivingWay(std::vector<T> &v, Less less)
{
    constexpr std::size_t kRun = kSortGivingWayRun;
    const std::size_t n = v.size();
    for (std::size_t i = 0; i < n; i += kRun) {
        std::stable_sort(v.begin() + std::ptrdiff_t(i), v.begin() + std::ptrdiff_t(std::min(n, i + kRun)), less);
        yieldIfDue();
    }
    std::vector<T> merged;
    for (std::size_t width = kRun; width < n; width *= 2) {
        merged.clear();
        merged.reserve(n);
        for (std::size_t low = 0; low < n; low += 2 * width) {
            const std::size_t middle = std::min(n, low + width), high = std::min(n, low + 2 * width);
            std::size_t a = low, b = middle;
            while (a < middle || b < high) {
                // Equal rows keep their order: the left run's goes first.
                if (b == high || (a < middle && !less(v[b], v[a])))
                    merged.push_back(std::move(v[a++]));
                else
                    merged.push_back(std::move(v[b++]));
                if (merged.size() % 256 == 0)
                    yieldIfDue();
            }
        }
        v.swap(merged);
    }
}

} // namespace vexor
