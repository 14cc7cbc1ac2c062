#pragma once

// How long the UI thread went without turning: the largest gap between two ticks of a timer
// that wants to run every 5 ms, from construction to the question.

#include <QElapsedTimer>
#include <QTimer>

#include <algorithm>

namespace vexor::test {

class StallMeter
{
public:
    StallMeter()
    {
        m_timer.setInterval(5);
        QObject::connect(&m_timer, &QTimer::timeout, &m_timer, [this] {
            m_longest = std::max(m_longest, m_sinceLast.restart());
        });
        m_sinceLast.start();
        m_timer.start();
    }
    qint64 longestMs()
    {
        m_longest = std::max(m_longest, m_sinceLast.elapsed());
        return m_longest;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_sinceLast;
    qint64 m_longest = 0;
};

} // namespace vexor::test
