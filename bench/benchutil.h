#pragma once

// What the server benchmarks share: a seeded database file kept between runs, a vexor-server
// process started on it (any build of the program, so two builds can be compared on the same
// file), signing in, keep-alive HTTP clients that replay prepared calls, percentiles, and an
// nginx that sends the same reply bytes as a reference. Loopback only; every loop is bounded.

#include "figures.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <QByteArray>
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vexor::bench {

// Ends a process the benchmark started: asked to stop, killed when it has not within `graceMs`.
inline void stopProcess(QProcess &process, int graceMs)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(graceMs))
        process.kill();
    process.waitForFinished(5000);
}

// The options of every benchmark of a vexor-server process: the database file, the stocks to
// seed it with, the program.
struct ServerBenchOptions
{
    QCommandLineOption db{QStringLiteral("db"), QStringLiteral("Database file, seeded when missing and kept."), QStringLiteral("file")};
    QCommandLineOption stocks{QStringLiteral("stocks"), QStringLiteral("Stocks to seed a new database with."), QStringLiteral("n"),
                              QStringLiteral("20000")};
    QCommandLineOption server{QStringLiteral("server"), QStringLiteral("The vexor-server program to measure."), QStringLiteral("program")};

    QList<QCommandLineOption> all() const { return {db, stocks, server}; }
};

// The vexor-server program to measure: --server, else VEXOR_BENCH_SERVER, else the one built
// beside the benchmarks.
inline QString serverProgram(const QString &given)
{
    if (!given.isEmpty())
        return QFileInfo(given).absoluteFilePath();
    const QString fromEnvironment = qEnvironmentVariable("VEXOR_BENCH_SERVER");
    if (!fromEnvironment.isEmpty())
        return QFileInfo(fromEnvironment).absoluteFilePath();
    return QDir(QCoreApplication::applicationDirPath()).absoluteFilePath(QStringLiteral("../appserver/vexor-server"));
}

// The database file to measure on: `given` (--db, else VEXOR_BENCH_DB) is kept and reused; it is
// seeded with `stocks` stocks by `program` when it does not exist yet. Without a name, a file in
// `scratch` is seeded for this run. Returns an empty string when seeding fails.
inline QString benchDatabase(const QString &given, int stocks, const QString &program, const QTemporaryDir &scratch)
{
    QString path = given.isEmpty() ? qEnvironmentVariable("VEXOR_BENCH_DB") : given;
    if (path.isEmpty())
        path = scratch.filePath(QStringLiteral("bench.db"));
    path = QFileInfo(path).absoluteFilePath();
    if (QFileInfo::exists(path)) {
        std::printf("database %s (reused)\n", qPrintable(path));
        return path;
    }
    QProcess seed;
    seed.setProcessChannelMode(QProcess::MergedChannels);
    const auto start = Clock::now();
    seed.start(program, {QStringLiteral("seed"), QStringLiteral("--db"), path, QStringLiteral("--stocks"), QString::number(stocks)});
    // Half a million stocks take a minute or two on a quiet machine.
    if (!seed.waitForFinished(30 * 60 * 1000) || seed.exitCode() != 0) {
        std::fprintf(stderr, "seeding failed: %s\n", seed.readAll().constData());
        return {};
    }
    std::printf("database %s: seeded %d stocks in %.1f s, file %.0f MB\n", qPrintable(path), stocks, msSince(start) / 1000,
                double(QFileInfo(path).size()) / 1e6);
    return path;
}

// A port nobody listens on now (for a program that cannot report the one it took).
inline quint16 freePort()
{
    QTcpServer probe;
    probe.listen(QHostAddress::LocalHost, 0);
    return probe.serverPort();
}

// Resident memory of a process, in MB: now and at its peak, and what it is made of. Pages of
// a file mapped several times (SQLite maps the database once per connection) count once in
// the proportional figures, as they are once in memory; they belong to the system's file cache.
struct Memory
{
    double residentMb = 0;
    double peakMb = 0;
    double ownMb = 0;        // heap, stacks: the process's own pages
    double mappedFileMb = 0; // files mapped, each page once
};

inline Memory memoryOf(qint64 pid)
{
    Memory m;
    auto read = [&](const QString &path, const std::function<void(const QByteArray &, double)> &take) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            return;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2)
                take(parts[0], parts[1].toDouble() / 1024);
        }
    };
    read(QStringLiteral("/proc/%1/status").arg(pid), [&](const QByteArray &key, double mb) {
        if (key == "VmRSS:")
            m.residentMb = mb;
        else if (key == "VmHWM:")
            m.peakMb = mb;
    });
    read(QStringLiteral("/proc/%1/smaps_rollup").arg(pid), [&](const QByteArray &key, double mb) {
        if (key == "Pss_Anon:")
            m.ownMb = mb;
        else if (key == "Pss_File:")
            m.mappedFileMb = mb;
    });
    return m;
}

inline void printMemory(const char *when, const Memory &m)
{
    std::printf("\nserver memory %s: resident %.0f MB (peak %.0f MB): its own %.0f MB, the database file mapped %.0f MB\n", when,
                m.residentMb, m.peakMb, m.ownMb, m.mappedFileMb);
}

// CPU time a process has used so far (user and system), in milliseconds.
inline double cpuMsOf(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray line = stat.readAll();
    // The fields after the command name, which may hold blanks, start after its ')'.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    if (fields.size() < 15)
        return 0;
    return double(fields[11].toLongLong() + fields[12].toLongLong()) * 1000.0 / double(sysconf(_SC_CLK_TCK));
}

// A vexor-server process on `database`, listening on a free loopback port.
class ServerProcess
{
public:
    ServerProcess(const QString &program, const QString &database, const QTemporaryDir &scratch)
    {
        const QString config = scratch.filePath(QStringLiteral("bench-server.ini"));
        QFile ini(config);
        if (ini.open(QIODevice::WriteOnly))
            ini.write("[server]\nhost=127.0.0.1\nport=0\nwebport=0\n");
        ini.close();
        m_process.setProcessChannelMode(QProcess::SeparateChannels);
        const auto start = Clock::now();
        m_process.start(program, {QStringLiteral("serve"), QStringLiteral("--config"), config, QStringLiteral("--db"), database});
        // Opening an older database may rebuild its search index first: allow for that.
        QByteArray out;
        while (m_process.waitForReadyRead(15 * 60 * 1000) || m_process.state() == QProcess::Running) {
            out += m_process.readAllStandardOutput();
            const qsizetype at = out.indexOf("listening on 127.0.0.1:");
            if (at >= 0 && out.indexOf(',', at) > at) {
                const qsizetype from = at + qsizetype(qstrlen("listening on 127.0.0.1:"));
                m_port = quint16(out.mid(from, out.indexOf(',', at) - from).toUInt());
                break;
            }
            if (msSince(start) > 15 * 60 * 1000)
                break;
        }
        m_startMs = msSince(start);
        if (m_port == 0)
            std::fprintf(stderr, "%s did not start: %s %s\n", qPrintable(program), out.constData(),
                         m_process.readAllStandardError().constData());
    }
    ~ServerProcess()
    {
        stopProcess(m_process, 30000);
    }
    ServerProcess(const ServerProcess &) = delete;
    ServerProcess &operator=(const ServerProcess &) = delete;

    quint16 port() const { return m_port; }
    qint64 pid() const { return m_process.processId(); }
    double startMs() const { return m_startMs; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    double m_startMs = 0;
};

// One keep-alive HTTP/1.1 connection on loopback.
class HttpClient
{
public:
    explicit HttpClient(quint16 port)
        : m_stream(m_io)
    {
        namespace asio = boost::asio;
        m_stream.connect(asio::ip::tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
        m_stream.socket().set_option(asio::ip::tcp::no_delay(true));
    }

    // Sends one request and reads the whole answer; returns its body, or nothing when the
    // status is not 200.
    std::optional<std::string> send(const std::string &target, const std::string &body, const std::string &authorization)
    {
        namespace http = boost::beast::http;
        http::request<http::string_body> request(body.empty() ? http::verb::get : http::verb::post, target, 11);
        request.set(http::field::host, "127.0.0.1");
        request.keep_alive(true);
        if (!authorization.empty())
            request.set(http::field::authorization, authorization);
        if (!body.empty()) {
            request.set(http::field::content_type, "application/json");
            request.body() = body;
        }
        request.prepare_payload();
        http::write(m_stream, request);
        http::response<http::string_body> response;
        http::read(m_stream, m_buffer, response);
        if (response.result_int() != 200)
            return std::nullopt;
        return std::move(response.body());
    }

private:
    boost::asio::io_context m_io;
    boost::beast::tcp_stream m_stream;
    boost::beast::flat_buffer m_buffer;
};

// A remote call as it goes over the wire.
inline std::string callBody(const QString &method, const QJsonArray &params)
{
    QJsonObject call;
    call.insert(QStringLiteral("command"), QString(QStringLiteral("TServerMethods1.") + method));
    call.insert(QStringLiteral("params"), params);
    return QJsonDocument(call).toJson(QJsonDocument::Compact).toStdString();
}

inline std::string basicAuthorization(const QString &user, const QString &password)
{
    return "Basic " + QByteArray(user.toUtf8() + ':' + password.toUtf8()).toBase64().toStdString();
}

// The demo dealer every benchmark calls as (the seed gives the demo users this password).
struct Dealer
{
    std::string authorization = basicAuthorization(QStringLiteral("BAYI"), QStringLiteral("1234"));
    QJsonValue session; // the session record BuyukGetir gives its machine
    int account = 0;    // its CARINO
};

// Signs in as the demo dealer and fetches its session record; nullopt when the server refuses.
inline std::optional<Dealer> signInDealer(quint16 port)
{
    Dealer d;
    HttpClient client(port);
    const auto reply = client.send("/datasnap/call", callBody(QStringLiteral("BuyukGetir"), {QStringLiteral("DEMO-BAYI")}),
                                   d.authorization);
    if (!reply)
        return std::nullopt;
    const QJsonArray result = QJsonDocument::fromJson(QByteArray::fromStdString(*reply)).object().value(QStringLiteral("result")).toArray();
    d.session = result.at(1);
    d.account = d.session.toObject().value(QStringLiteral("fields")).toObject().value(QStringLiteral("FCARINO")).toInt();
    if (d.account <= 0)
        return std::nullopt;
    return d;
}

// The vexor-server a benchmark measures, as its options name it: the database file (seeded
// when missing), the program running on it, the demo dealer signed in.
struct MeasuredServer
{
    QString program;
    QString database;
    std::unique_ptr<ServerProcess> process;
    Dealer dealer;
};

// Null, after saying why, when a step fails. `scratch` outlives the result.
inline std::unique_ptr<MeasuredServer> startMeasuredServer(const QCommandLineParser &parser, const ServerBenchOptions &options,
                                                           int stocks, const QTemporaryDir &scratch)
{
    auto m = std::make_unique<MeasuredServer>();
    m->program = serverProgram(parser.value(options.server));
    m->database = benchDatabase(parser.value(options.db), stocks, m->program, scratch);
    if (m->database.isEmpty())
        return nullptr;
    m->process = std::make_unique<ServerProcess>(m->program, m->database, scratch);
    if (m->process->port() == 0)
        return nullptr;
    std::printf("server %s: accepting calls %.1f s after its start (an upgrade of an older file included)\n",
                qPrintable(m->program), m->process->startMs() / 1000);
    const std::optional<Dealer> dealer = signInDealer(m->process->port());
    if (!dealer) {
        std::fprintf(stderr, "the demo dealer cannot sign in\n");
        return nullptr;
    }
    m->dealer = *dealer;
    return m;
}

// One call a load client may make: the request for vexor-server and, for the reference, the
// path under which nginx keeps the same reply bytes.
struct PreparedCall
{
    int kind = 0;
    std::string body;
    std::string referencePath;
};

struct LoadResult
{
    double seconds = 0;
    size_t calls = 0;
    int failures = 0;
    std::vector<std::vector<double>> latencies; // by kind
    std::vector<double> all;

    double callsPerSecond() const { return seconds > 0 ? double(calls) / seconds : 0; }
};

// `clients` threads, each with its own keep-alive connection, make `totalCalls` calls between
// them, each picking the next call with `pick`. `reference` sends the reference paths (GET)
// instead of the calls.
inline LoadResult runLoad(quint16 port, int clients, int totalCalls, int kinds, const std::vector<PreparedCall> &calls,
                          const std::function<size_t(std::mt19937 &)> &pick, const std::string &authorization, bool reference)
{
    LoadResult result;
    result.latencies.resize(size_t(kinds));
    std::mutex lock;
    std::atomic<int> ready{0};
    std::atomic<bool> go{false};
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    const int each = std::max(1, totalCalls / clients);
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            std::mt19937 rng(quint32(1000 + c));
            auto mine = std::vector<std::vector<double>>(size_t(kinds));
            std::unique_ptr<HttpClient> client;
            try {
                client = std::make_unique<HttpClient>(port);
            } catch (const std::exception &e) {
                std::fprintf(stderr, "connecting: %s\n", e.what());
            }
            ++ready;
            while (!go)
                std::this_thread::yield();
            for (int i = 0; client && i < each; ++i) {
                const PreparedCall &call = calls[pick(rng)];
                const auto start = Clock::now();
                try {
                    const auto reply = reference ? client->send(call.referencePath, {}, {})
                                                 : client->send("/datasnap/call", call.body, authorization);
                    if (!reply) {
                        ++failures;
                        continue;
                    }
                } catch (const std::exception &e) {
                    if (failures++ < 3)
                        std::fprintf(stderr, "call: %s\n", e.what());
                    client.reset();
                    break;
                }
                mine[size_t(call.kind)].push_back(msSince(start));
            }
            std::lock_guard guard(lock);
            for (int k = 0; k < kinds; ++k) {
                auto &all = result.latencies[size_t(k)];
                all.insert(all.end(), mine[size_t(k)].begin(), mine[size_t(k)].end());
            }
        });
    }
    while (ready < clients)
        std::this_thread::yield();
    const auto start = Clock::now();
    go = true;
    for (std::thread &t : threads)
        t.join();
    result.seconds = msSince(start) / 1000;
    for (const auto &v : result.latencies) {
        result.all.insert(result.all.end(), v.begin(), v.end());
        result.calls += v.size();
    }
    result.failures = failures;
    return result;
}

// nginx serving files of a folder on a free loopback port, as the reference for the bytes a
// server can send at best. Not started (running() false) when nginx is not installed.
class NginxReference
{
public:
    NginxReference(const QString &root, const QTemporaryDir &scratch)
    {
        const QString program = QStandardPaths::findExecutable(QStringLiteral("nginx"), {QStringLiteral("/usr/sbin"), QStringLiteral("/usr/bin"),
                                                                                          QStringLiteral("/usr/local/sbin")});
        if (program.isEmpty())
            return;
        m_port = freePort();
        const QString prefix = scratch.filePath(QStringLiteral("nginx"));
        QDir().mkpath(prefix + QStringLiteral("/logs"));
        const QString config = prefix + QStringLiteral("/nginx.conf");
        QFile file(config);
        if (!file.open(QIODevice::WriteOnly))
            return;
        // As many workers as the server has I/O threads; keep-alive without a limit on requests.
        // Run as root, nginx would hand its workers to a user who cannot read the scratch folder.
        file.write(QStringLiteral("%4worker_processes 2;\nerror_log %1/logs/error.log;\npid %1/nginx.pid;\n"
                                  "events { worker_connections 1024; }\n"
                                  "http { access_log off; keepalive_requests 1000000; keepalive_timeout 60s; default_type application/json;\n"
                                  "  server { listen 127.0.0.1:%2; root %3; } }\n")
                       .arg(prefix)
                       .arg(m_port)
                       .arg(root)
                       .arg(geteuid() == 0 ? QStringLiteral("user root;\n") : QString())
                       .toUtf8());
        file.close();
        m_process.start(program, {QStringLiteral("-p"), prefix, QStringLiteral("-c"), config, QStringLiteral("-g"), QStringLiteral("daemon off;")});
        if (!m_process.waitForStarted(5000))
            return;
        // Ready once it accepts a connection.
        for (int i = 0; i < 100; ++i) {
            try {
                HttpClient probe(m_port);
                m_running = true;
                return;
            } catch (const std::exception &) {
                QThread::msleep(50);
            }
        }
    }
    ~NginxReference()
    {
        stopProcess(m_process, 10000);
    }
    NginxReference(const NginxReference &) = delete;
    NginxReference &operator=(const NginxReference &) = delete;

    bool running() const { return m_running; }
    quint16 port() const { return m_port; }

private:
    QProcess m_process;
    quint16 m_port = 0;
    bool m_running = false;
};

} // namespace vexor::bench
