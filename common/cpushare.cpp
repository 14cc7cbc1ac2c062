/*
 * Lets long work on a thread give up the processor at intervals. Each thread keeps its own
 * interval and the time it last yielded in thread-local variables. yieldIfDue reads them, yields
 * once the interval has passed and then restarts the count. On Linux, GiveWayTimer adds a periodic
 * timer that sends a real-time signal to the thread that made it. The signal handler is installed
 * once for the whole process and calls yieldIfDue, so these nudges only yield on a thread whose
 * interval was set with setYieldIntervalOfThisThread.
 */
#include "cpushare.h"

#include <thread>

#ifdef __linux__
#include <cerrno>
#include <csignal>
#include <ctime>
#include <mutex>
#include <sys/syscall.h>
#include <unistd.h>
#endif

namespace vexor {

namespace {

thread_local std::chrono::microseconds yieldInterval{0};
thread_local std::chrono::steady_clock::time_point lastYield;

#ifdef __linux__
// One of the real-time signals, which nothing else in the server uses.
int giveWaySignal()
{
    return SIGRTMIN + 3;
}

void onGiveWaySignal(int)
{
    // errno is saved and restored so that the interrupted code never sees an errno changed by the
    // handler's own calls.
    const int savedErrno = errno;
    yieldIfDue(); // clock_gettime and sched_yield: both safe in a signal handler
    errno = savedErrno;
}

bool installGiveWayHandler()
{
    static std::once_flag once;
    static bool installed = false;
    std::call_once(once, [] {
        struct sigaction action = {};
        action.sa_handler = onGiveWaySignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = SA_RESTART;
        installed = sigaction(giveWaySignal(), &action, nullptr) == 0;
    });
    return installed;
}
#endif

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

GiveWayTimer::GiveWayTimer(std::chrono::microseconds every)
{
#ifdef __linux__
    if (every.count() <= 0 || !installGiveWayHandler())
        return;
    sigevent event = {};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = giveWaySignal();
    // SIGEV_THREAD_ID with this kernel thread id sends the signal to this thread alone, not to
    // whichever thread of the process the kernel picks.
    event._sigev_un._tid = pid_t(syscall(SYS_gettid));
    timer_t timer = nullptr;
    if (timer_create(CLOCK_MONOTONIC, &event, &timer) != 0)
        return;
    m_timer = timer;
    itimerspec period = {};
    // The interval is split into seconds and nanoseconds: 2500 µs becomes 0 s and 500000 ns.
    period.it_interval.tv_sec = time_t(every.count() / 1000000);
    period.it_interval.tv_nsec = long(every.count() % 1000000) * 1000;
    period.it_value = period.it_interval;
    timer_settime(timer, 0, &period, nullptr); // unarmed, the thread only goes without the nudges
#else
    (void)every;
#endif
}

GiveWayTimer::~GiveWayTimer()
{
#ifdef __linux__
    if (m_timer)
        timer_delete(static_cast<timer_t>(m_timer)); // a signal still pending only yields once more
#endif
}

} // namespace vexor
