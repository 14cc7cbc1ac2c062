#include "uiwait.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QThread>

namespace vexor {

namespace {

// Quick calls end before anyone would notice; only then does the cursor change.
constexpr qint64 kBusyAfterMs = 150;

BusyIndicator &indicator()
{
    static BusyIndicator i;
    return i;
}

// Waits that have shown the indicator and not ended yet (UI thread only).
int g_busyWaits = 0;

} // namespace

bool UiWait::applies()
{
    const QCoreApplication *app = QCoreApplication::instance();
    return app && QThread::currentThread() == app->thread() && QAbstractEventDispatcher::instance();
}

UiWait::UiWait()
{
    m_started.start();
}

UiWait::~UiWait()
{
    if (m_busy && --g_busyWaits == 0 && indicator())
        indicator()(false);
}

void UiWait::pump()
{
    if (!m_busy && m_started.elapsed() >= kBusyAfterMs)
        showBusy();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void UiWait::showBusy()
{
    if (m_busy)
        return;
    m_busy = true;
    if (g_busyWaits++ == 0 && indicator())
        indicator()(true);
}

void setBusyIndicator(BusyIndicator i)
{
    indicator() = std::move(i);
}

} // namespace vexor
