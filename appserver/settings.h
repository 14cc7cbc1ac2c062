#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <memory>

namespace boost::asio::ssl {
class context;
}

namespace vexor {

// How the server relays its mail outbox (section [mail]). With an empty relay address mails
// stay in the outbox.
struct MailSettings
{
    enum class StartTls { Required, Optional, Never };

    QString relay;     // smtp://host[:port] or smtps://host[:port]; empty: no relaying
    QString from;      // the sender, "address" or "Name <address>"; needed with a relay
    QString user;      // log-in at the relay; empty: none
    QString password;
    StartTls startTls = StartTls::Required; // for smtp://; smtps:// is encrypted from the start
    int intervalSeconds = 60; // between two looks into the outbox
    int batch = 20;           // mails taken at one look
    int maxAttempts = 8;      // a mail is given up after this many failed tries
    int timeoutSeconds = 60;  // for one mail, connecting included

    bool enabled() const { return !relay.isEmpty(); }
};

// The server's own settings: an INI file (section [server], [rates], [mail]) overridden by
// command-line options. It listens on loopback unless told otherwise.
struct ServerSettings
{
    QString host = QStringLiteral("127.0.0.1");
    std::uint16_t port = 9090;    // remote methods and notification channel
    std::uint16_t webPort = 9091; // pictures, request form, ip.php, setup program
    std::uint16_t adminPort = 0;  // admin listener on 127.0.0.1; 0: any free port
    QString databasePath;         // empty: vexor.db in the server's data folder
    QString setupFile;            // served as exe/VexorSetup.exe; empty: none (404)
    int ioThreads = 2;
    int workerThreads = 4;     // short calls
    int longWorkerThreads = 2; // calls marked @long in the catalogue, at a lower CPU priority
    // Limits on what clients, known or not, can make the server hold (section [server]).
    int maxConnections = 4096;
    int maxConnectionsPerAddress = 256;
    int headerTimeoutSeconds = 10;   // a new connection's first request header
    int idleTimeoutSeconds = 300;    // a keep-alive connection between requests
    int bodyMemoryMegabytes = 64;    // request bodies held at once
    int stopGraceSeconds = 10;       // for running calls to finish on a stop
    double usdRate = 0;
    double eurRate = 0;
    MailSettings mail;
    // TLS for remote methods, channel and web pages: a PEM certificate chain and its key
    // (relative paths beside the settings file). Without them the server speaks plain HTTP,
    // which it refuses on an address other than loopback unless allowplain=1.
    QString tlsCertificate;
    QString tlsKey;
    bool allowPlainHttp = false;
    // webtls=0 keeps the web pages in plain HTTP on loopback while methods and channel use TLS
    // (the client's web pages trust only the system's authorities, not cafile=).
    bool webTls = true;

    // The TLS context of the settings, or null for plain HTTP; throws std::runtime_error for a
    // certificate or key that cannot be used, only one of the two, or plain HTTP where it is
    // not allowed.
    std::shared_ptr<boost::asio::ssl::context> transport() const;

    // Reads the file; a missing file leaves the defaults, an unreadable one throws
    // std::runtime_error with a clear message.
    static ServerSettings fromFile(const QString &path);
};

} // namespace vexor
