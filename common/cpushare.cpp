#include "cpushare.h"

#include <thread>

namespace vexor {

namespace {

thread_local std::chrono::microseconds yieldInterval{0};
thread_local std::chrono::steady_clock::time_point lastYield;

} // namespace

void setYieldIntervalOfThisThread(std::chrono::microseconds interval)
{
    yieldInterval = interval;
    lastYield = std::chrono::steady_clock::now();
}

void yieldIfDue()
{
    if (yieldInterval.count() <= 0)
        return;
    const auto now = std::chrono::steady_clock::now();
    if (now - lastYield >= yieldInterval) {
        std::this_thread::yield(); // sched_yield() on Linux
        lastYield = std::chrono::steady_clock::now();
    }
}

} // namespace vexor
