#include "appserver.h"

#include "dispatch.h"
#include "servermethods_skeleton.h"

#include "common/cpushare.h"
#include "server/catalogue.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QStandardPaths>

#include <optional>

#include <sys/resource.h>
#include <unistd.h>

namespace vexor {

AppServer::AppServer(ServerSettings settings, std::shared_ptr<TServerMethods1Skeleton> methods,
                     ChannelOptions channelOptions)
    : m_settings(std::move(settings))
    , m_methods(std::move(methods))
    , m_channel(std::make_unique<NotificationChannel>(std::move(channelOptions)))
{
    m_workers.setMaxThreadCount(std::max(1, m_settings.workerThreads));
    m_workers.setExpiryTimeout(-1);
    m_longWorkers.setMaxThreadCount(std::max(1, m_settings.longWorkerThreads));
    m_longWorkers.setExpiryTimeout(-1);
}

AppServer::~AppServer()
{
    stop();
}

void AppServer::start()
{
    HttpServer::Options options;
    options.host = m_settings.host;
    options.port = m_settings.port;
    options.threads = m_settings.ioThreads;
    options.tls = m_settings.transport();
    options.maxConnections = std::max(1, m_settings.maxConnections);
    options.maxConnectionsPerAddress = std::max(1, m_settings.maxConnectionsPerAddress);
    options.headerTimeoutSeconds = std::max(1, m_settings.headerTimeoutSeconds);
    options.idleTimeoutSeconds = std::max(1, m_settings.idleTimeoutSeconds);
    options.maxBodyBytesInFlight = std::max<std::size_t>(options.maxBodyBytes, std::size_t(std::max(0, m_settings.bodyMemoryMegabytes)) << 20);
    m_stopping = false;
    m_http = std::make_unique<HttpServer>(options, [this](HttpRequest &&req, HttpResponder respond) {
        handle(std::move(req), std::move(respond));
    });
    m_channel->start();
    m_http->start();

    HttpServer::Options admin;
    admin.host = QStringLiteral("127.0.0.1");
    admin.port = m_settings.adminPort;
    admin.threads = 1;
    admin.maxConnections = 16;
    admin.maxConnectionsPerAddress = 16;
    admin.maxBodyBytes = 1024 * 1024;
    admin.maxBodyBytesInFlight = 4 * admin.maxBodyBytes;
    m_admin = std::make_unique<HttpServer>(admin, [this](HttpRequest &&req, HttpResponder respond) {
        handleAdmin(std::move(req), std::move(respond));
    });
    m_admin->start();
    publishAdminAccess();
}

QString AdminAccess::fileFor(std::uint16_t serverPort)
{
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppDataLocation))
        .filePath(QStringLiteral("admin-%1.json").arg(serverPort));
}

std::optional<AdminAccess> AdminAccess::read(std::uint16_t serverPort)
{
    QFile file(fileFor(serverPort));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QJsonObject o = QJsonDocument::fromJson(file.readAll()).object();
    const int port = o.value(QStringLiteral("port")).toInt();
    const QString token = o.value(QStringLiteral("token")).toString();
    if (port < 1 || port > 65535 || token.isEmpty())
        return std::nullopt;
    return AdminAccess{std::uint16_t(port), token};
}

// A fresh key per start, readable by this system user only; commands of other users on the
// machine, and anything reaching the remote-method port, cannot act as the administrator.
void AppServer::publishAdminAccess()
{
    QByteArray key(32, Qt::Uninitialized);
    QRandomGenerator::system()->generate(key.begin(), key.end());
    m_adminToken = QString::fromLatin1(key.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    m_adminFile = AdminAccess::fileFor(port());
    QDir().mkpath(QFileInfo(m_adminFile).absolutePath());
    QSaveFile file(m_adminFile);
    const QJsonObject o{{QStringLiteral("port"), int(m_admin->port())}, {QStringLiteral("token"), m_adminToken}};
    if (!file.open(QIODevice::WriteOnly) || !file.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)
        || file.write(QJsonDocument(o).toJson(QJsonDocument::Compact)) < 0 || !file.commit()) {
        qWarning("vexor-server: cannot write %s (%s); admin commands cannot reach this server",
                 qPrintable(m_adminFile), qPrintable(file.errorString()));
        m_adminFile.clear();
    }
}

void AppServer::stop()
{
    if (!m_http) {
        m_channel->stop();
        return;
    }
    m_stopping = true;
    m_http->stopAccepting();
    // Calls already running finish and hand their replies to the network threads, which
    // still run: a call whose work was committed is never answered with a dropped connection.
    QDeadlineTimer grace(std::chrono::seconds(std::max(0, m_settings.stopGraceSeconds)));
    m_workers.waitForDone(int(grace.remainingTime()));
    m_longWorkers.waitForDone(int(grace.remainingTime()));
    // Held polls hear 503 while the network threads can still write it.
    m_channel->stop();
    m_http->stop(std::max<std::chrono::milliseconds>(std::chrono::milliseconds(grace.remainingTime()), std::chrono::seconds(1)));
    m_workers.waitForDone();
    m_longWorkers.waitForDone();
    if (m_admin)
        m_admin->stop();
    // The file is this run's; a newer server on the same port has written its own.
    if (!m_adminFile.isEmpty()) {
        const std::optional<AdminAccess> published = AdminAccess::read(port());
        if (published && published->token == m_adminToken)
            QFile::remove(m_adminFile);
        m_adminFile.clear();
    }
    m_admin.reset();
    m_http.reset();
}

std::uint16_t AppServer::adminPort() const
{
    return m_admin ? m_admin->port() : 0;
}

std::uint16_t AppServer::port() const
{
    return m_http ? m_http->port() : 0;
}

static std::string errorReply(const QString &className, const QString &message)
{
    JsonWriter w;
    w.beginObject();
    w.key("error");
    w.beginObject();
    w.key("class");
    w.value(className);
    w.key("message");
    w.value(message);
    w.endObject();
    w.endObject();
    return w.take();
}

std::string AppServer::processCall(TServerMethods1Skeleton &methods, std::string_view body, int &httpStatus,
                                   const Caller &caller)
{
    QJsonParseError parseError;
    const QJsonDocument doc = QJsonDocument::fromJson(QByteArray(body.data(), qsizetype(body.size())), &parseError);
    const QJsonObject envelope = doc.object();
    const QJsonValue command = envelope.value(QStringLiteral("command"));
    const QJsonValue params = envelope.value(QStringLiteral("params"));
    if (parseError.error != QJsonParseError::NoError || !doc.isObject() || !command.isString() || !params.isArray()) {
        httpStatus = 400;
        return errorReply(QStringLiteral("EVexorProtocolError"),
                          QStringLiteral("Geçersiz çağrı: {\"command\": metin, \"params\": dizi} bekleniyordu"));
    }
    const QByteArray commandText = command.toString().toUtf8();
    const MethodSpec *method = findCommand(std::string_view(commandText.constData(), size_t(commandText.size())));
    if (!method) {
        httpStatus = 404;
        return errorReply(QStringLiteral("EVexorUnknownMethod"),
                          QStringLiteral("Bilinmeyen sunucu yöntemi: %1").arg(command.toString()));
    }
    try {
        const QJsonArray args = params.toArray();
        const CallContext context = methods.admit(*method, args, caller);
        const CallContext::Scope scope(context);
        JsonWriter reply;
        methods.dispatch(*method, args, reply);
        httpStatus = 200;
        return reply.take();
    } catch (const CallError &e) {
        httpStatus = e.httpStatus();
        return errorReply(e.className(), e.message());
    } catch (const VexorError &e) {
        httpStatus = 500;
        return errorReply(e.className(), e.message());
    } catch (const std::exception &e) {
        // Details stay in the server's log; the client gets no internals.
        qWarning("vexor-server: %s failed: %s", commandText.constData(), e.what());
        httpStatus = 500;
        return errorReply(QStringLiteral("EVexorServerError"),
                          QStringLiteral("%1 sırasında sunucu iç hatası").arg(command.toString()));
    }
}

namespace {

// The command of a call, read from the front of its body without parsing the whole of it (the
// client writes "command" first); empty when it is not there.
std::string_view peekCommand(std::string_view body)
{
    constexpr std::string_view key = "\"command\"";
    const std::string_view front = body.substr(0, 4096);
    const size_t at = front.find(key);
    if (at == std::string_view::npos)
        return {};
    size_t i = at + key.size();
    while (i < front.size() && (front[i] == ' ' || front[i] == ':' || front[i] == '\t' || front[i] == '\n' || front[i] == '\r'))
        ++i;
    if (i >= front.size() || front[i] != '"')
        return {};
    const size_t end = front.find('"', i + 1);
    if (end == std::string_view::npos)
        return {};
    return front.substr(i + 1, end - i - 1);
}

// Long calls share the processor with short ones at a lower priority, and give up their core
// every 100 µs (at their statements' steps, table rows, sorts and large copies, and from a
// timer where their work has no such point): a lower priority alone still lets a report finish
// its scheduler turn of about 3 ms before a search that woke on its core. Measured with
// bench_robustness (2 cores, four reports running): p99 of short calls within 0.6-1.8 times
// their idle p99 (docs/server.md).
// Where a long call's own work passes no point to yield at (Qt laying out a PDF), a timer
// interrupts it this often and it yields there.
constexpr std::chrono::microseconds kLongCallNudge{250};

void prepareLongCallThread()
{
    thread_local bool prepared = false;
    if (!prepared) {
        prepared = true;
        setpriority(PRIO_PROCESS, id_t(gettid()), 10);
        setYieldIntervalOfThisThread(std::chrono::microseconds(100));
    }
}

HttpResponse stoppingResponse()
{
    HttpResponse res;
    res.status = 503;
    res.body = errorReply(QStringLiteral("EVexorServerBusy"), QStringLiteral("Sunucu kapanıyor; lütfen biraz sonra tekrar deneyiniz"));
    res.headers.emplace_back("Retry-After", "5");
    return res;
}

} // namespace

void AppServer::handle(HttpRequest &&request, HttpResponder respond)
{
    const std::string_view target = request.target;
    if (!target.starts_with(kContextPath)) {
        HttpResponse res;
        res.status = 404;
        res.body = errorReply(QStringLiteral("EVexorProtocolError"), QStringLiteral("Bilinmeyen adres"));
        respond(std::move(res));
        return;
    }
    const std::string_view path = target.substr(kContextPath.size());
    if (path == "hello" && request.method == "GET") {
        HttpResponse res;
        res.body = "{\"protocol\":" + std::to_string(kProtocolVersion) + ",\"server\":\"vexor-server\"}";
        respond(std::move(res));
        return;
    }
    if (path == "call" && request.method == "POST") {
        if (m_stopping) {
            respond(stoppingResponse());
            return;
        }
        const MethodSpec *method = findCommand(peekCommand(request.body));
        const bool isLong = method && TServerMethods1Skeleton::isLongRunning(*method);
        auto methods = m_methods;
        Caller caller{std::move(request.remoteAddress), std::move(request.authorization)};
        auto run = [methods, isLong, caller = std::move(caller), body = std::move(request.body), respond = std::move(respond)] {
            std::optional<GiveWayTimer> giveWay;
            if (isLong) {
                prepareLongCallThread();
                giveWay.emplace(kLongCallNudge);
            }
            HttpResponse res;
            res.body = processCall(*methods, body, res.status, caller);
            respond(std::move(res));
        };
        (isLong ? m_longWorkers : m_workers).start(std::move(run));
        return;
    }
    if (path == "channel/poll" && request.method == "POST") {
        handleChannel(std::move(request), std::move(respond), ChannelRequest::Poll);
        return;
    }
    if (path == "channel/leave" && request.method == "POST") {
        handleChannel(std::move(request), std::move(respond), ChannelRequest::Leave);
        return;
    }
    HttpResponse res;
    res.status = 404;
    res.body = errorReply(QStringLiteral("EVexorProtocolError"), QStringLiteral("Bilinmeyen adres"));
    respond(std::move(res));
}

// The admin listener: the channel's broadcast and overview, for the holder of this run's key.
void AppServer::handleAdmin(HttpRequest &&request, HttpResponder respond)
{
    // The greeting, which every connection of ours asks for first, needs no key.
    if (request.target == std::string(kContextPath) + "hello" && request.method == "GET") {
        HttpResponse res;
        res.body = "{\"protocol\":" + std::to_string(kProtocolVersion) + ",\"server\":\"vexor-server\"}";
        respond(std::move(res));
        return;
    }
    const Credentials credentials = parseBasicAuthorization(request.authorization);
    const QByteArray expected = m_adminToken.toUtf8();
    const QByteArray given = credentials.password.toUtf8();
    // Compared in full whatever the first difference, so timing tells nothing about the key.
    int difference = int(given.size() != expected.size()) | int(credentials.name != AdminAccess::kUser);
    for (qsizetype i = 0; i < expected.size(); ++i)
        difference |= expected[i] ^ (i < given.size() ? given[i] : 0);
    if (difference != 0 || expected.isEmpty()) {
        HttpResponse res;
        res.status = 401;
        res.body = errorReply(QStringLiteral("EVexorAccessDenied"),
                              QStringLiteral("Yönetim işlemleri için sunucunun yönetim anahtarı gerekli"));
        respond(std::move(res));
        return;
    }
    const std::string_view target = request.target;
    const std::string_view path = target.starts_with(kContextPath) ? target.substr(kContextPath.size()) : std::string_view();
    if (path == "admin/broadcast" && request.method == "POST") {
        m_channel->handleAdminBroadcast(std::move(request), std::move(respond));
        return;
    }
    if (path == "admin/channel" && request.method == "GET") {
        m_channel->handleAdminStatus(std::move(request), std::move(respond));
        return;
    }
    HttpResponse res;
    res.status = 404;
    res.body = errorReply(QStringLiteral("EVexorProtocolError"), QStringLiteral("Bilinmeyen adres"));
    respond(std::move(res));
}

// A poll or a leave names its user like a call does: a client may be left only by its own
// user. Checking the password may take a slow hash (once per user and password, then cached),
// so it runs on a worker rather than a network thread.
void AppServer::handleChannel(HttpRequest &&request, HttpResponder respond, ChannelRequest kind)
{
    if (m_stopping && kind == ChannelRequest::Poll) {
        respond(stoppingResponse());
        return;
    }
    m_workers.start([this, kind, request = std::move(request), respond = std::move(respond)]() mutable {
        QString owner;
        try {
            const std::optional<Session> session = m_methods->authenticate(Caller{request.remoteAddress, request.authorization});
            if (session)
                owner = QStringLiteral("user:%1").arg(session->userId);
        } catch (const CallError &e) {
            HttpResponse res;
            res.status = e.httpStatus();
            res.body = errorReply(e.className(), e.message());
            respond(std::move(res));
            return;
        }
        if (kind == ChannelRequest::Poll)
            m_channel->handlePoll(std::move(request), std::move(respond), owner);
        else
            m_channel->handleLeave(std::move(request), std::move(respond), owner);
    });
}

} // namespace vexor
