#pragma once

// A notification callback that records every argument it is called with (and on which
// threads), answering `answer`, or throwing when told to fail.

#include "server/command.h"

#include <QJsonArray>
#include <QJsonValue>

#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>

class RecordingCallback : public vexor::RemoteCallback
{
public:
    explicit RecordingCallback(QString id = QStringLiteral("Morvane"), QJsonValue answer = QJsonValue(true), bool fails = false)
        : m_id(std::move(id))
        , m_answer(std::move(answer))
        , m_fails(fails)
    {
    }
    QString callbackId() const override { return m_id; }
    QJsonValue Execute(const QJsonValue &argument) override
    {
        std::lock_guard guard(m_lock);
        m_arguments.append(argument);
        m_threads.insert(std::this_thread::get_id());
        if (m_fails)
            throw std::runtime_error("yenileme kuyruğa alınamadı");
        return m_answer;
    }
    QJsonArray arguments() const
    {
        std::lock_guard guard(m_lock);
        return m_arguments;
    }
    std::set<std::thread::id> threads() const
    {
        std::lock_guard guard(m_lock);
        return m_threads;
    }

private:
    QString m_id;
    QJsonValue m_answer;
    bool m_fails;
    mutable std::mutex m_lock;
    QJsonArray m_arguments;
    std::set<std::thread::id> m_threads;
};
