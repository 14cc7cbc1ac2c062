#include "connection.h"

#include "catalogue.h"
#include "errors.h"

#include "common/uiwait.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include <QJsonDocument>
#include <QJsonObject>

#include <optional>

namespace vexor {

namespace beast = boost::beast;
namespace http = beast::http;
namespace asio = boost::asio;
using tcp = asio::ip::tcp;

namespace {
// Largest reply accepted: a whole catalogue page of stock rows stays far below this.
constexpr std::uint64_t kMaxReplyBytes = 512ull * 1024 * 1024;
// Room left after a reply body so simdjson can parse it in place.
constexpr std::size_t kParserPadding = 64;
} // namespace

// Beast's time-outs apply to asynchronous operations only, so every step is started
// asynchronously on a private io_context and run to completion on the calling thread. On the UI
// thread the context runs in short slices between which the windows are painted.
struct Connection::Impl
{
    asio::io_context ioc;
    // One of the two is set while connected: the plain stream, or the TLS stream over one.
    std::optional<beast::tcp_stream> stream;
    std::optional<asio::ssl::context> tlsContext;
    std::optional<beast::ssl_stream<beast::tcp_stream>> tls;
    beast::flat_buffer buffer;

    beast::tcp_stream &lowest() { return tls ? beast::get_lowest_layer(*tls) : *stream; }

    // Runs `step(stream)` on whichever stream is in use.
    template<class Step>
    void onStream(Step &&step)
    {
        if (tls)
            step(*tls);
        else
            step(*stream);
    }
    bool open = false;
    // The server ended a keep-alive exchange cleanly; the next call may connect again.
    bool reopen = false;

    template<class Start>
    beast::error_code run(Start &&start)
    {
        beast::error_code result = asio::error::would_block;
        start([&result](beast::error_code ec, auto &&...) { result = ec; });
        ioc.restart();
        if (!UiWait::applies()) {
            ioc.run();
            return result;
        }
        std::optional<UiWait> own;
        UiWait *wait = exchangeWait ? exchangeWait : &own.emplace();
        // A slice well under a frame: the window never waits on the network longer than that.
        while (ioc.run_for(std::chrono::milliseconds(10)), !ioc.stopped())
            wait->pump();
        return result;
    }

    // An open or a call is under way. While the UI thread waits for it, events run, and one of
    // them may reach for this same connection: that use is refused instead of tearing down the
    // stream the waiting exchange still reads.
    bool busy = false;
    // On the UI thread, the wait of the whole open or call, so that its busy indicator does not
    // start over with every step.
    UiWait *exchangeWait = nullptr;
    struct Exchange
    {
        explicit Exchange(Impl &impl)
            : d(impl)
        {
            d.busy = true;
            if (UiWait::applies())
                d.exchangeWait = &wait.emplace();
        }
        ~Exchange()
        {
            d.busy = false;
            d.exchangeWait = nullptr;
        }
        Impl &d;
        std::optional<UiWait> wait;
    };
    void refuseWhileBusy() const
    {
        if (busy)
            throw InvalidOperation(QStringLiteral("Bağlantı başka bir işlemi bekliyor"));
    }

    void drop() noexcept
    {
        if (stream || tls) {
            beast::error_code ignored;
            lowest().socket().shutdown(tcp::socket::shutdown_both, ignored);
            lowest().socket().close(ignored);
        }
        tls.reset();
        stream.reset();
        buffer.clear();
        open = false;
        reopen = false;
    }
};

Connection::Connection()
    : d(std::make_unique<Impl>())
{
}

Connection::~Connection()
{
    close();
}

template<class Request>
static void setAuthorization(Request &req, const QString &user, const QString &password)
{
    if (user.isEmpty())
        return;
    const QByteArray token = QByteArray(user.toUtf8() + ':' + password.toUtf8()).toBase64();
    req.set(http::field::authorization, "Basic " + token.toStdString());
}

std::unique_ptr<Connection> Connection::clone() const
{
    auto copy = std::make_unique<Connection>();
    copy->HostName = HostName;
    copy->Port = Port;
    copy->ContextPath = ContextPath;
    copy->ConnectTimeoutMs = ConnectTimeoutMs;
    copy->HandshakeTimeoutMs = HandshakeTimeoutMs;
    copy->ReadTimeoutMs = ReadTimeoutMs;
    copy->LongReadTimeoutMs = LongReadTimeoutMs;
    copy->UserName = UserName;
    copy->Password = Password;
    copy->Tls = Tls;
    copy->CaFile = CaFile;
    return copy;
}

bool Connection::isOpen() const noexcept
{
    return d->open;
}

void Connection::close() noexcept
{
    // The exchange under way closes it itself when it fails; see Impl::busy.
    if (!d->busy)
        d->drop();
}

static QString describe(const QString &host, int port, const beast::error_code &ec)
{
    QString reason = ec == beast::error::timeout
        ? QStringLiteral("zaman aşımı")
        : QString::fromStdString(ec.message());
    return QStringLiteral("%1:%2 sunucusuna bağlanılamadı (%3)").arg(host).arg(port).arg(reason);
}

static std::string targetFor(const QString &contextPath, std::string_view path)
{
    std::string target = "/";
    target += contextPath.toStdString();
    if (!target.empty() && target.back() != '/')
        target += '/';
    target += path;
    return target;
}

void Connection::open()
{
    if (d->open)
        return;
    d->refuseWhileBusy();
    d->drop();
    const Impl::Exchange exchange(*d);
    const std::string host = HostName.toStdString();
    const std::string port = std::to_string(Port);

    tcp::resolver resolver(d->ioc);
    tcp::resolver::results_type endpoints;
    beast::error_code ec = d->run([&](auto handler) {
        resolver.async_resolve(host, port, [&, handler](beast::error_code e, tcp::resolver::results_type r) {
            endpoints = std::move(r);
            handler(e);
        });
    });
    if (ec)
        throw ConnectionError(describe(HostName, Port, ec));

    if (Tls) {
        d->tlsContext.emplace(asio::ssl::context::tls_client);
        d->tlsContext->set_verify_mode(asio::ssl::verify_peer);
        if (CaFile.isEmpty())
            d->tlsContext->set_default_verify_paths(ec);
        else
            d->tlsContext->load_verify_file(CaFile.toStdString(), ec);
        if (ec)
            throw ConnectionError(QStringLiteral("%1 okunamadı (%2)").arg(CaFile, QString::fromStdString(ec.message())));
        // The certificate must name the host we meant to reach.
        d->tlsContext->set_verify_callback(asio::ssl::host_name_verification(host));
        d->tls.emplace(d->ioc, *d->tlsContext);
        SSL_set_tlsext_host_name(d->tls->native_handle(), host.c_str());
    } else {
        d->stream.emplace(d->ioc);
    }
    d->lowest().expires_after(std::chrono::milliseconds(ConnectTimeoutMs));
    ec = d->run([&](auto handler) { d->lowest().async_connect(endpoints, handler); });
    if (!ec && d->tls) {
        // Nothing is sent before the server has proved who it is.
        d->lowest().expires_after(std::chrono::milliseconds(ConnectTimeoutMs));
        ec = d->run([&](auto handler) { d->tls->async_handshake(asio::ssl::stream_base::client, handler); });
    }
    if (ec) {
        d->drop();
        throw ConnectionError(describe(HostName, Port, ec));
    }
    d->lowest().socket().set_option(tcp::no_delay(true), ec);

    // The greeting proves that a server of our protocol answers, not just any listener.
    http::request<http::empty_body> req{http::verb::get, targetFor(ContextPath, "hello"), 11};
    req.set(http::field::host, host);
    setAuthorization(req, UserName, Password);
    req.keep_alive(true);
    http::response<http::string_body> res;
    d->lowest().expires_after(std::chrono::milliseconds(HandshakeTimeoutMs));
    ec = d->run([&](auto handler) { d->onStream([&](auto &s) { http::async_write(s, req, handler); }); });
    if (!ec) {
        d->lowest().expires_after(std::chrono::milliseconds(HandshakeTimeoutMs));
        ec = d->run([&](auto handler) { d->onStream([&](auto &s) { http::async_read(s, d->buffer, res, handler); }); });
    }
    if (ec) {
        d->drop();
        throw ConnectionError(describe(HostName, Port, ec));
    }
    const QJsonObject hello = QJsonDocument::fromJson(QByteArray::fromStdString(res.body())).object();
    if (res.result() != http::status::ok || hello.value(QStringLiteral("protocol")).toInt(-1) != kProtocolVersion) {
        d->drop();
        throw ProtocolError(QStringLiteral("%1:%2 adresindeki sunucu bu programın protokolünü konuşmuyor")
                                .arg(HostName).arg(Port));
    }
    d->open = res.keep_alive();
    if (!d->open) {
        d->drop();
        throw ProtocolError(QStringLiteral("Sunucu bağlantıyı açık tutmuyor"));
    }
}

Connection::Reply Connection::post(std::string_view path, std::string_view body, Wait wait)
{
    d->refuseWhileBusy();
    if (!d->open && d->reopen)
        open();
    if (!d->open)
        throw InvalidOperation(QStringLiteral("Bağlantı açık değil"));
    const Impl::Exchange exchange(*d);

    http::request<http::string_body> req{http::verb::post, targetFor(ContextPath, path), 11};
    req.set(http::field::host, HostName.toStdString());
    setAuthorization(req, UserName, Password);
    req.set(http::field::content_type, "application/json; charset=utf-8");
    req.keep_alive(true);
    req.body().assign(body.data(), body.size());
    req.prepare_payload();

    const auto silence = std::chrono::milliseconds(wait == Wait::Long ? LongReadTimeoutMs : ReadTimeoutMs);
    d->lowest().expires_after(silence);
    beast::error_code ec = d->run([&](auto handler) { d->onStream([&](auto &s) { http::async_write(s, req, handler); }); });
    http::response_parser<http::string_body> parser;
    parser.body_limit(kMaxReplyBytes);
    // Part by part, each with the whole allowance: a large reply that keeps coming is never cut
    // off, a server that stops sending is given up on after the allowance.
    while (!ec && !parser.is_done()) {
        d->lowest().expires_after(silence);
        ec = d->run([&](auto handler) { d->onStream([&](auto &s) { http::async_read_some(s, d->buffer, parser, handler); }); });
    }
    if (ec) {
        d->drop();
        throw ConnectionError(ec == beast::error::timeout
                                  ? QStringLiteral("Sunucu zamanında yanıt vermedi")
                                  : QStringLiteral("Sunucu bağlantısı koptu (%1)").arg(QString::fromStdString(ec.message())));
    }
    auto res = parser.release();
    Reply reply;
    reply.status = res.result_int();
    reply.body = std::move(res.body());
    reply.body.reserve(reply.body.size() + kParserPadding);
    if (!res.keep_alive()) {
        d->drop();
        d->reopen = true;
    }
    return reply;
}

} // namespace vexor
