#pragma once

#include <QString>

#include <memory>
#include <string>
#include <string_view>

namespace vexor {

// One connection to the application server: one keep-alive TCP connection carrying HTTP/1.1
// requests under the context path. It is opened for an operation and closed after it; a clone
// copies the settings only, so a worker can open its own.
//
// Calls block the calling thread; time-outs bound every step. On the UI thread the windows keep
// painting meanwhile (user input waits, see UiWait). Not thread-safe: one connection belongs to
// one thread at a time.
class Connection
{
public:
    Connection();
    ~Connection();
    Connection(const Connection &) = delete;
    Connection &operator=(const Connection &) = delete;

    QString HostName = QStringLiteral("localhost");
    int Port = 9090;
    QString ContextPath = QStringLiteral("datasnap/");
    // Reaching the server: the TCP connect, and the TLS handshake when there is one.
    int ConnectTimeoutMs = 5000;
    // The greeting's answer. A server that accepts connections but has stopped answering fails
    // an attempt of the opener after this, not after a call's allowance.
    int HandshakeTimeoutMs = 3000;
    // How long a call's reply may keep silent (before it starts, and between its parts) ...
    int ReadTimeoutMs = 15000;
    // ... and the same for the calls the method catalogue marks long: searches, long lists,
    // reports and downloads.
    int LongReadTimeoutMs = 120000;
    // The user's name and password as typed at log-in; every request carries them (HTTP Basic
    // authorization), so the server knows who calls. Empty: the request goes without.
    QString UserName;
    QString Password;
    // TLS: the server's certificate must be valid for HostName and signed by a trusted
    // authority (the system's, or the one in CaFile, a PEM file); otherwise open() fails before
    // anything is sent.
    bool Tls = false;
    QString CaFile;

    // A new, closed connection with the same settings, credentials included.
    std::unique_ptr<Connection> clone() const;

    // Connects and greets the server (GET <context>hello); throws ConnectionError or
    // ProtocolError. Opening an open connection does nothing.
    //
    // While an open or a call waits on the UI thread, events run; one that uses this same
    // connection meanwhile is refused (open and post throw InvalidOperation, close does
    // nothing), and the exchange under way goes on undisturbed.
    void open();
    void close() noexcept;
    bool isOpen() const noexcept;

    struct Reply
    {
        int status = 0;
        std::string body;
    };
    enum class Wait { Short, Long };
    // POST of a JSON body to <context><path>; throws ConnectionError when the exchange fails or
    // the reply keeps silent longer than ReadTimeoutMs (LongReadTimeoutMs for Wait::Long). The
    // body comes back with room for a JSON parser's padding after its end.
    Reply post(std::string_view path, std::string_view body, Wait wait = Wait::Short);

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace vexor
