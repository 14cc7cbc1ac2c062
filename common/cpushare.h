#pragma once

#include <chrono>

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

} // namespace vexor
