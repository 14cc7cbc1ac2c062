#pragma once

#include <QElapsedTimer>

#include <functional>

namespace vexor {

// Waiting on the UI thread for something that ends elsewhere (a server's reply, the next
// attempt of the connection opener). While it lasts the windows keep painting and timers and
// queued completions run, but user input stays queued until the wait is over, so nothing the
// user clicks starts in the middle of the operation. A wait that goes on longer than a moment
// shows the busy indicator. Waits nest; the indicator goes when the outermost one ends.
class UiWait
{
public:
    // Whether the calling thread is the UI thread with a running event dispatcher: only then
    // does waiting need to keep the windows alive.
    static bool applies();

    UiWait();
    ~UiWait();
    UiWait(const UiWait &) = delete;
    UiWait &operator=(const UiWait &) = delete;

    // Handles what is pending (paint, timers, queued calls; no user input) and shows the
    // indicator once the wait has lasted long enough.
    void pump();
    // Shows the indicator now rather than after a moment: the wait is known to be long (the
    // connection opener after a failed attempt).
    void showBusy();

private:
    QElapsedTimer m_started;
    bool m_busy = false;
};

// How the busy indicator is shown: called with true when the first wait that lasts becomes
// busy and with false when the last one ends. The widget layer installs a busy cursor; without
// one nothing is shown.
using BusyIndicator = std::function<void(bool busy)>;
void setBusyIndicator(BusyIndicator indicator);

} // namespace vexor
