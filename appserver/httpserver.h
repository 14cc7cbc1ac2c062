#pragma once

#include <QString>

#include <chrono>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boost::asio::ssl {
class context;
}

namespace vexor {

struct HttpRequest
{
    std::string method; // "GET", "POST", ...
    std::string target; // path and query as sent
    std::string body;
    std::string remoteAddress;
    std::string authorization; // the Authorization header, or empty
};

struct HttpResponse
{
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
};

// Answers a request exactly once, from any thread, now or later (a long poll answers later).
using HttpResponder = std::function<void(HttpResponse)>;
using HttpHandler = std::function<void(HttpRequest &&, HttpResponder)>;

// An asynchronous HTTP/1.1 server: a few threads run one io_context, so idle keep-alive and
// waiting long-poll connections cost no thread. Handlers must not block; slow work belongs on
// a worker pool that answers through the responder.
class HttpServer
{
public:
    struct Options
    {
        QString host = QStringLiteral("127.0.0.1");
        std::uint16_t port = 0; // 0: the system picks one
        int threads = 2;
        std::size_t maxBodyBytes = 8u * 1024 * 1024;
        // Request bodies held in memory at once, all connections together; a request whose
        // body does not fit gets 503 before its body is read.
        std::size_t maxBodyBytesInFlight = 64u * 1024 * 1024;
        // Between two requests of a keep-alive connection.
        int idleTimeoutSeconds = 300;
        // For a new connection to deliver its TLS handshake and first request header.
        int headerTimeoutSeconds = 10;
        // Open connections, all together and from one address; one more is answered 503 and
        // closed at once.
        int maxConnections = 4096;
        int maxConnectionsPerAddress = 256;
        // With a context every connection speaks TLS (the handshake first); without, plain HTTP.
        std::shared_ptr<boost::asio::ssl::context> tls;
    };

    // A server-side TLS context of a PEM certificate chain and its private key; throws
    // std::runtime_error naming the file that cannot be used.
    static std::shared_ptr<boost::asio::ssl::context> tlsContext(const QString &certificateFile, const QString &keyFile);

    HttpServer(Options options, HttpHandler handler);
    ~HttpServer();
    HttpServer(const HttpServer &) = delete;
    HttpServer &operator=(const HttpServer &) = delete;

    // Binds and starts serving; throws std::runtime_error when the address cannot be bound.
    void start();
    // Closes the listening socket; connections already open are served on.
    void stopAccepting();
    // Waits up to `grace` for every request handed to the handler to have its answer written,
    // then closes all connections and joins the threads.
    void stop(std::chrono::milliseconds grace = std::chrono::seconds(1));
    // Requests handed to the handler whose answer is not yet written, and open connections.
    int requestsInProgress() const;
    int openConnections() const;
    std::uint16_t port() const;

private:
    struct Impl;
    std::shared_ptr<Impl> d;
};

} // namespace vexor
