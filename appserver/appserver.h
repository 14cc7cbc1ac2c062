#pragma once

#include "access.h"
#include "channel.h"
#include "httpserver.h"
#include "settings.h"

#include <QThreadPool>

#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace vexor {

class TServerMethods1Skeleton;

// How administrative commands on this machine reach a running server: its admin listener
// (loopback only, plain HTTP whatever the remote methods speak) and the key it wants, kept in
// a file of the server's data folder that only the server's own system user can read.
struct AdminAccess
{
    std::uint16_t port = 0;
    QString token;

    // The user name that goes with the key in an HTTP Basic Authorization header.
    static inline const QString kUser = QStringLiteral("vexor-admin");
    // The file of the server whose remote methods listen on `serverPort`.
    static QString fileFor(std::uint16_t serverPort);
    static std::optional<AdminAccess> read(std::uint16_t serverPort);
};

// vexor-server's protocol endpoint: the greeting and the remote-method calls under the context
// path. Calls run on a worker pool so the network threads never wait on a method.
class AppServer
{
public:
    AppServer(ServerSettings settings, std::shared_ptr<TServerMethods1Skeleton> methods,
              ChannelOptions channelOptions = {});
    ~AppServer();

    void start();
    // Stops without losing an answer: no new connections, calls on open ones refused (503),
    // running calls finish and their replies are written, held polls hear 503, then the
    // network threads go. Calls still running after the grace time lose their connection;
    // stop() returns when they have finished.
    void stop();
    std::uint16_t port() const;
    // The admin listener's port (broadcast and channel overview); 0 before start().
    std::uint16_t adminPort() const;

    // The notification channel on the same port; the data layer broadcasts through it after
    // an administrative change.
    NotificationChannel &channel() { return *m_channel; }

    // One call from its request body to its reply body: the command is found, the access step
    // admits the caller, the method runs; every failure becomes an error reply.
    static std::string processCall(TServerMethods1Skeleton &methods, std::string_view body, int &httpStatus,
                                   const Caller &caller = {});

    static constexpr std::string_view kContextPath = "/datasnap/";

private:
    void handle(HttpRequest &&request, HttpResponder respond);
    enum class ChannelRequest { Poll, Leave };
    void handleChannel(HttpRequest &&request, HttpResponder respond, ChannelRequest kind);
    void handleAdmin(HttpRequest &&request, HttpResponder respond);
    void publishAdminAccess();

    ServerSettings m_settings;
    std::shared_ptr<TServerMethods1Skeleton> m_methods;
    // Short calls, and calls marked @long apart, so that reports never delay a search.
    QThreadPool m_workers;
    QThreadPool m_longWorkers;
    std::atomic_bool m_stopping{false};
    std::unique_ptr<NotificationChannel> m_channel;
    std::unique_ptr<HttpServer> m_http;
    std::unique_ptr<HttpServer> m_admin;
    QString m_adminToken;
    QString m_adminFile;
};

} // namespace vexor
