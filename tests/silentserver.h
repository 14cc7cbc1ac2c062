#pragma once

// A server that has stopped answering, as a stopped (not dead) server process looks to a
// client: connections are accepted by the system, what is sent is read, and nothing comes
// back. Or one that answers the greeting and then its calls slowly, as told by a Reply. It
// runs on a thread of its own, so the UI thread of the test sees only the client.

#include "server/catalogue.h"

#include <QByteArray>
#include <QHostAddress>
#include <QObject>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>

#include <atomic>
#include <memory>

namespace vexor::test {

class SilentServer
{
public:
    enum class Mode {
        Silent,      // not even the greeting is answered
        GreetsOnly,  // the greeting is answered, then every call waits for ever
        Slow,        // the greeting is answered, every call as the Reply says
    };

    // How a call is answered in Mode::Slow: after `firstByteMs` of silence the body goes out in
    // `parts` pieces `gapMs` apart; `stopAfter` pieces (when less than `parts`) and no more.
    struct Reply
    {
        QByteArray body;
        int firstByteMs = 0;
        int parts = 1;
        int gapMs = 0;
        int stopAfter = -1;
    };

    explicit SilentServer(Mode mode)
        : SilentServer(mode, Reply())
    {
    }

    SilentServer(Mode mode, Reply reply)
        : m_mode(mode)
        , m_reply(std::move(reply))
    {
        m_context = new QObject;
        m_context->moveToThread(&m_thread);
        m_thread.start();
        QMetaObject::invokeMethod(m_context, [this] { listen(); }, Qt::BlockingQueuedConnection);
    }

    ~SilentServer()
    {
        QMetaObject::invokeMethod(m_context, [this] { delete m_context; }, Qt::BlockingQueuedConnection);
        m_thread.quit();
        m_thread.wait();
    }

    SilentServer(const SilentServer &) = delete;
    SilentServer &operator=(const SilentServer &) = delete;

    quint16 port() const { return m_port; }
    // Connections accepted so far.
    int connections() const { return m_connections; }

private:
    Mode m_mode;
    Reply m_reply;
    QThread m_thread;
    QObject *m_context = nullptr;
    std::atomic<quint16> m_port = 0;
    std::atomic<int> m_connections = 0;

    void listen()
    {
        auto *server = new QTcpServer(m_context);
        server->listen(QHostAddress::LocalHost, 0);
        m_port = server->serverPort();
        QObject::connect(server, &QTcpServer::newConnection, server, [this, server] {
            while (QTcpSocket *socket = server->nextPendingConnection()) {
                ++m_connections;
                auto received = std::make_shared<QByteArray>();
                QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, received] {
                    received->append(socket->readAll());
                    if (m_mode == Mode::Silent)
                        return;
                    // One request at a time: the client waits for each answer.
                    const qsizetype end = received->indexOf("\r\n\r\n");
                    if (end < 0)
                        return;
                    const bool greeting = received->startsWith("GET ");
                    const qsizetype length = contentLength(received->left(end));
                    if (received->size() < end + 4 + length)
                        return;
                    received->remove(0, end + 4 + length);
                    if (greeting)
                        answer(socket, "{\"protocol\":" + QByteArray::number(kProtocolVersion) + "}");
                    else if (m_mode == Mode::Slow)
                        answerSlowly(socket);
                });
            }
        });
    }

    static qsizetype contentLength(const QByteArray &head)
    {
        for (const QByteArray &line : head.split('\n')) {
            if (line.toLower().startsWith("content-length:"))
                return line.mid(15).trimmed().toLongLong();
        }
        return 0;
    }

    static QByteArray header(qsizetype length)
    {
        return "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nConnection: keep-alive\r\nContent-Length: "
               + QByteArray::number(length) + "\r\n\r\n";
    }

    static void answer(QTcpSocket *socket, const QByteArray &body) { socket->write(header(body.size()) + body); }

    void answerSlowly(QTcpSocket *socket)
    {
        const Reply r = m_reply;
        const int parts = std::max(1, r.parts);
        const qsizetype size = (r.body.size() + parts - 1) / parts;
        QPointer<QTcpSocket> alive(socket);
        for (int i = 0; i < parts && (r.stopAfter < 0 || i < r.stopAfter); ++i) {
            QByteArray piece = r.body.mid(i * size, size);
            if (i == 0)
                piece.prepend(header(r.body.size()));
            QTimer::singleShot(r.firstByteMs + i * r.gapMs, socket, [alive, piece] {
                if (alive)
                    alive->write(piece);
            });
        }
    }
};

} // namespace vexor::test
