#include "httpserver.h"

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <QDebug>

#include <algorithm>
#include <array>
#include <functional>
#include <atomic>
#include <mutex>
#include <unordered_map>
#include <thread>

namespace vexor {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {

std::string errorBody(const char *className, const char *message)
{
    return std::string("{\"error\":{\"class\":\"") + className + "\",\"message\":\"" + message + "\"}}";
}

constexpr const char *kBusyMessage = "Sunucu şu anda çok yoğun; lütfen biraz sonra tekrar deneyiniz";

// What every connection of one server shares: the options, the handler and the counts that
// bound what strangers can make the server hold.
struct ServerState
{
    HttpServer::Options options;
    HttpHandler handler;
    // Requests handed to the handler whose answer is not yet written; stop() waits for them.
    std::atomic<int> busy{0};
    std::atomic<int> connections{0};
    std::atomic<std::size_t> bodyBytes{0};
    std::atomic<int> refusing{0}; // connections refused and being drained
    // How to close each open connection, for a stop whose grace time ran out.
    std::mutex closersLock;
    std::unordered_map<const void *, std::function<void()>> closers;
    std::mutex addressLock;
    std::unordered_map<std::string, int> perAddress;

    bool admitConnection(const std::string &address)
    {
        std::lock_guard lock(addressLock);
        int &mine = perAddress[address];
        if (connections.load() >= options.maxConnections || mine >= options.maxConnectionsPerAddress) {
            if (mine == 0)
                perAddress.erase(address);
            return false;
        }
        ++mine;
        ++connections;
        return true;
    }

    void releaseConnection(const std::string &address)
    {
        std::lock_guard lock(addressLock);
        const auto it = perAddress.find(address);
        if (it != perAddress.end() && --it->second <= 0)
            perAddress.erase(it);
        --connections;
    }

    bool reserveBody(std::size_t bytes)
    {
        if (bytes == 0)
            return true;
        std::size_t held = bodyBytes.load();
        do {
            if (held + bytes > options.maxBodyBytesInFlight)
                return false;
        } while (!bodyBytes.compare_exchange_weak(held, held + bytes));
        return true;
    }

    void releaseBody(std::size_t bytes) { bodyBytes -= bytes; }
};

// One connection; `Stream` is beast::tcp_stream for plain HTTP or an ssl_stream over one.
template<class Stream>
class Session : public std::enable_shared_from_this<Session<Stream>>
{
public:
    template<class... Tls>
    Session(tcp::socket socket, ServerState &state, std::string remote, Tls &...tls)
        : m_stream(std::move(socket), tls...)
        , m_state(state)
        , m_remote(std::move(remote))
    {
        beast::error_code ec;
        socket_().set_option(tcp::no_delay(true), ec);
    }

    ~Session()
    {
        {
            std::lock_guard lock(m_state.closersLock);
            m_state.closers.erase(this);
        }
        if (m_busy)
            --m_state.busy;
        releaseBody();
        m_state.releaseConnection(m_remote);
    }

    void start()
    {
        {
            std::lock_guard lock(m_state.closersLock);
            m_state.closers.emplace(this, [weak = this->weak_from_this()] {
                if (const auto self = weak.lock())
                    self->close();
            });
        }
        asio::dispatch(m_stream.get_executor(), [self = this->shared_from_this()] {
            if constexpr (std::is_same_v<Stream, beast::tcp_stream>) {
                self->read();
            } else {
                // The handshake first; a client that does not finish it in time is dropped.
                self->lowest().expires_after(std::chrono::seconds(self->m_state.options.headerTimeoutSeconds));
                self->m_stream.async_handshake(asio::ssl::stream_base::server, [self](beast::error_code ec) {
                    if (ec) {
                        self->close();
                        return;
                    }
                    self->read();
                });
            }
        });
    }

private:
    beast::tcp_stream &lowest() { return beast::get_lowest_layer(m_stream); }
    tcp::socket &socket_() { return lowest().socket(); }
    const HttpServer::Options &options() const { return m_state.options; }

    void read()
    {
        m_parser.emplace();
        m_parser->body_limit(options().maxBodyBytes);
        // A new connection must say what it wants soon; a keep-alive one may rest between calls.
        lowest().expires_after(std::chrono::seconds(m_requests == 0 ? options().headerTimeoutSeconds
                                                                    : options().idleTimeoutSeconds));
        http::async_read_header(m_stream, m_buffer, *m_parser,
                                [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onHeader(ec); });
    }

    void onHeader(beast::error_code ec)
    {
        if (ec) {
            onReadError(ec);
            return;
        }
        const auto &header = m_parser->get();
        std::size_t wanted = 0;
        if (const auto length = m_parser->content_length())
            wanted = std::size_t(*length);
        else if (header.chunked())
            wanted = options().maxBodyBytes;
        if (wanted > options().maxBodyBytes) {
            onReadError(http::error::body_limit);
            return;
        }
        // The body is read only when the server can afford to hold it; otherwise the client
        // hears so and tries again later.
        if (!m_state.reserveBody(wanted)) {
            HttpResponse res;
            res.status = 503;
            res.body = errorBody("EVexorServerBusy", kBusyMessage);
            res.headers.emplace_back("Retry-After", "1");
            write(std::move(res), false);
            return;
        }
        m_reservedBody = wanted;
        lowest().expires_after(std::chrono::seconds(options().idleTimeoutSeconds));
        http::async_read(m_stream, m_buffer, *m_parser,
                         [self = this->shared_from_this()](beast::error_code ec, std::size_t) { self->onRead(ec); });
    }

    void onReadError(beast::error_code ec)
    {
        if (ec == http::error::body_limit) {
            HttpResponse res;
            res.status = 413;
            res.body = errorBody("EVexorProtocolError", "İstek gövdesi çok büyük");
            write(std::move(res), false);
            return;
        }
        if (ec != http::error::end_of_stream && ec != beast::error::timeout && ec != asio::error::eof
            && ec != asio::error::connection_reset && ec != asio::error::operation_aborted
            && ec.category() != asio::error::get_ssl_category() && ec != asio::ssl::error::stream_truncated) {
            // A malformed request gets a plain answer before the connection is dropped.
            HttpResponse res;
            res.status = 400;
            res.body = errorBody("EVexorProtocolError", "Geçersiz HTTP isteği");
            write(std::move(res), false);
            return;
        }
        close();
    }

    void onRead(beast::error_code ec)
    {
        if (ec) {
            onReadError(ec);
            return;
        }
        ++m_requests;
        auto req = m_parser->release();
        m_keepAlive = req.keep_alive();
        HttpRequest request;
        request.method = std::string(req.method_string());
        request.target = std::string(req.target());
        request.body = std::move(req.body());
        request.remoteAddress = m_remote;
        request.authorization = std::string(req[http::field::authorization]);
        // No time-out while the handler works: a long poll may wait for minutes.
        lowest().expires_never();
        m_busy = true;
        ++m_state.busy;
        auto responded = std::make_shared<std::atomic_bool>(false);
        HttpResponder responder = [self = this->shared_from_this(), responded](HttpResponse res) {
            if (responded->exchange(true))
                return;
            asio::post(self->m_stream.get_executor(), [self, res = std::move(res)]() mutable {
                self->write(std::move(res), self->m_keepAlive);
            });
        };
        try {
            m_state.handler(std::move(request), responder);
        } catch (const std::exception &e) {
            qWarning("vexor-server: request handler failed: %s", e.what());
            HttpResponse res;
            res.status = 500;
            res.body = errorBody("EVexorServerError", "Sunucu iç hatası");
            responder(std::move(res));
        }
    }

    void write(HttpResponse res, bool keepAlive)
    {
        auto msg = std::make_shared<http::response<http::string_body>>(http::status(res.status), 11);
        msg->set(http::field::server, "vexor-server");
        msg->set(http::field::content_type, res.contentType);
        for (auto &[name, value] : res.headers)
            msg->set(name, value);
        msg->keep_alive(keepAlive);
        msg->body() = std::move(res.body);
        msg->prepare_payload();
        lowest().expires_after(std::chrono::seconds(options().idleTimeoutSeconds));
        http::async_write(m_stream, *msg, [self = this->shared_from_this(), msg](beast::error_code ec, std::size_t) {
            self->releaseBody();
            if (self->m_busy) {
                self->m_busy = false;
                --self->m_state.busy;
            }
            if (ec || !msg->keep_alive()) {
                self->close();
                return;
            }
            self->read();
        });
    }

    void releaseBody()
    {
        m_state.releaseBody(std::exchange(m_reservedBody, 0));
    }

    void close()
    {
        beast::error_code ec;
        socket_().shutdown(tcp::socket::shutdown_send, ec);
        socket_().close(ec);
    }

    Stream m_stream;
    beast::flat_buffer m_buffer;
    std::optional<http::request_parser<http::string_body>> m_parser;
    ServerState &m_state;
    std::string m_remote;
    std::size_t m_reservedBody = 0;
    int m_requests = 0;
    bool m_keepAlive = true;
    bool m_busy = false;
};

} // namespace

struct HttpServer::Impl
{
    ServerState state;
    asio::io_context ioc;
    // Keeps the threads running while no operation is pending: after the listening socket has
    // closed, a call's answer may still come from a worker.
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> keepRunning;
    std::optional<tcp::acceptor> acceptor;
    std::optional<asio::steady_timer> acceptPause;
    std::chrono::milliseconds acceptBackoff{0};
    std::vector<std::thread> threads;
    std::atomic<std::uint16_t> port{0};
    bool running = false;

    // Handlers run only on the threads that stop() joins, so they may refer to this object
    // plainly; holding it shared would keep it, its port and its sessions alive forever.
    void accept()
    {
        acceptor->async_accept(asio::make_strand(ioc), [this](beast::error_code ec, tcp::socket socket) {
            if (ec == asio::error::operation_aborted || !acceptor->is_open())
                return;
            if (ec) {
                // Out of file handles (or memory): accepting again at once would only spin.
                // Waiting clients stay in the backlog until a handle frees.
                using namespace std::chrono_literals;
                if (acceptBackoff == 0ms)
                    qWarning("vexor-server: cannot accept connections: %s", ec.message().c_str());
                acceptBackoff = std::clamp(acceptBackoff * 2, 10ms, 1000ms);
                acceptPause->expires_after(acceptBackoff);
                acceptPause->async_wait([this](beast::error_code waitError) {
                    if (!waitError && acceptor->is_open())
                        accept();
                });
                return;
            }
            acceptBackoff = std::chrono::milliseconds(0);
            serve(std::move(socket));
            accept();
        });
    }

    void serve(tcp::socket socket)
    {
        beast::error_code ec;
        const auto remote = socket.remote_endpoint(ec);
        if (ec)
            return;
        std::string address = remote.address().to_string();
        if (!state.admitConnection(address)) {
            refuse(socket);
            return;
        }
        if (state.options.tls)
            std::make_shared<Session<beast::ssl_stream<beast::tcp_stream>>>(std::move(socket), state, std::move(address),
                                                                            *state.options.tls)
                ->start();
        else
            std::make_shared<Session<beast::tcp_stream>>(std::move(socket), state, std::move(address))->start();
    }

    // One connection too many: a plain client reads why; a TLS one, before its handshake,
    // can only be closed. The answer goes out at once; what the client sends meanwhile is read
    // and dropped for a moment, so that closing does not reset the connection under the answer.
    void refuse(tcp::socket &socket)
    {
        beast::error_code ec;
        if (!state.options.tls && state.refusing < kMaxRefusing) {
            static const std::string reply = [] {
                const std::string body = errorBody("EVexorServerBusy", kBusyMessage);
                return "HTTP/1.1 503 Service Unavailable\r\nServer: vexor-server\r\nConnection: close\r\nRetry-After: 1\r\n"
                       "Content-Type: application/json; charset=utf-8\r\nContent-Length: "
                    + std::to_string(body.size()) + "\r\n\r\n" + body;
            }();
            socket.non_blocking(true, ec);
            socket.write_some(asio::buffer(reply), ec);
            socket.shutdown(tcp::socket::shutdown_send, ec);
            auto drain = std::make_shared<Drain>(std::move(socket), state.refusing);
            drain->timer.expires_after(std::chrono::seconds(1));
            drain->timer.async_wait([drain](beast::error_code) {
                beast::error_code ignored;
                drain->socket.close(ignored);
            });
            Drain::read(drain);
            return;
        }
        socket.shutdown(tcp::socket::shutdown_send, ec);
        socket.close(ec);
    }

    // A refused connection read to its end (or for a second) and then closed.
    struct Drain
    {
        Drain(tcp::socket s, std::atomic<int> &count)
            : socket(std::move(s))
            , timer(socket.get_executor())
            , count(count)
        {
            ++count;
        }
        ~Drain() { --count; }

        static void read(const std::shared_ptr<Drain> &self)
        {
            self->socket.async_read_some(asio::buffer(self->scratch), [self](beast::error_code error, std::size_t) {
                if (error)
                    self->timer.cancel();
                else
                    read(self);
            });
        }

        tcp::socket socket;
        asio::steady_timer timer;
        std::atomic<int> &count;
        std::array<char, 1024> scratch{};
    };

    // Refused connections being drained; more are closed at once.
    static constexpr int kMaxRefusing = 64;
};

HttpServer::HttpServer(Options options, HttpHandler handler)
    : d(std::make_shared<Impl>())
{
    d->state.options = std::move(options);
    d->state.handler = std::move(handler);
}

HttpServer::~HttpServer()
{
    stop();
}

void HttpServer::start()
{
    if (d->running)
        return;
    beast::error_code ec;
    const auto address = asio::ip::make_address(d->state.options.host.toStdString(), ec);
    if (ec)
        throw std::runtime_error("invalid listen address " + d->state.options.host.toStdString());
    const tcp::endpoint endpoint(address, d->state.options.port);
    d->acceptor.emplace(d->ioc);
    d->acceptPause.emplace(d->ioc);
    d->acceptor->open(endpoint.protocol(), ec);
    if (!ec)
        d->acceptor->set_option(asio::socket_base::reuse_address(true), ec);
    if (!ec)
        d->acceptor->bind(endpoint, ec);
    if (!ec)
        d->acceptor->listen(asio::socket_base::max_listen_connections, ec);
    if (ec)
        throw std::runtime_error("cannot listen on " + d->state.options.host.toStdString() + ":"
                                 + std::to_string(d->state.options.port) + ": " + ec.message());
    d->port = d->acceptor->local_endpoint().port();
    d->running = true;
    d->keepRunning.emplace(d->ioc.get_executor());
    d->accept();
    for (int i = 0; i < std::max(1, d->state.options.threads); ++i)
        d->threads.emplace_back([impl = d.get()] { impl->ioc.run(); });
}

void HttpServer::stopAccepting()
{
    if (!d->running)
        return;
    asio::post(d->ioc, [impl = d.get()] {
        beast::error_code ec;
        impl->acceptor->close(ec);
        impl->acceptPause->cancel();
    });
}

void HttpServer::stop(std::chrono::milliseconds grace)
{
    if (!d->running)
        return;
    stopAccepting();
    d->running = false;
    // Answers of requests already taken (a call that ran, a held poll answered on shutdown)
    // get the grace time to leave; then every connection goes.
    const auto until = std::chrono::steady_clock::now() + grace;
    while (d->state.busy > 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    d->keepRunning.reset();
    d->ioc.stop();
    for (auto &t : d->threads)
        t.join();
    d->threads.clear();
    // Connections still waiting for an answer are closed now (the network threads are gone,
    // so nothing else touches them): their clients hear at once instead of after a time-out.
    std::vector<std::function<void()>> closers;
    {
        std::lock_guard lock(d->state.closersLock);
        for (auto &[session, closeIt] : d->state.closers)
            closers.push_back(closeIt);
    }
    for (auto &closeIt : closers)
        closeIt();
    beast::error_code ec;
    d->acceptor->close(ec);
}

int HttpServer::requestsInProgress() const
{
    return d->state.busy;
}

int HttpServer::openConnections() const
{
    return d->state.connections;
}

std::shared_ptr<asio::ssl::context> HttpServer::tlsContext(const QString &certificateFile, const QString &keyFile)
{
    auto context = std::make_shared<asio::ssl::context>(asio::ssl::context::tls_server);
    context->set_options(asio::ssl::context::default_workarounds | asio::ssl::context::no_sslv2
                         | asio::ssl::context::no_sslv3 | asio::ssl::context::no_tlsv1 | asio::ssl::context::no_tlsv1_1);
    beast::error_code ec;
    context->use_certificate_chain_file(certificateFile.toStdString(), ec);
    if (ec)
        throw std::runtime_error("cannot use the certificate " + certificateFile.toStdString() + ": " + ec.message());
    context->use_private_key_file(keyFile.toStdString(), asio::ssl::context::pem, ec);
    if (ec)
        throw std::runtime_error("cannot use the key " + keyFile.toStdString() + ": " + ec.message());
    return context;
}

std::uint16_t HttpServer::port() const
{
    return d->port;
}

} // namespace vexor
