// What the access step and TLS cost: an in-process vexor-server on a small seeded database,
// once over plain HTTP and once over TLS (a certificate made with the openssl program), each
// called by 32 client threads with their own keep-alive connection, signed in as the demo
// dealer. Prints round trip (p50/p99) and calls per second of a cheap checked call
// (SepetVer2 of the dealer's account), and the time of the access step alone: with the
// credentials already verified, and the first verification (the slow hash). Loopback only.
//
//   bench_access [--clients N] [--calls N]
#include "appserver.h"
#include "servermethods.h"

#include "seed/demodata.h"
#include "storage/database.h"
#include "storage/passwords.h"

#include "server/catalogue.h"
#include "server/connection.h"
#include "proxim.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vexor;
using Clock = std::chrono::steady_clock;

namespace {

double percentile(std::vector<double> values, double p)
{
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, size_t(p * double(values.size() - 1) + 0.5))];
}

// Each client thread opens its own connection with the demo dealer credentials and times
// back-to-back SepetVer2(1) calls. A client whose open or call throws is counted as a failure and
// stops, and the summary line then says so.
void load(const char *label, quint16 port, bool tls, const QString &caFile, int clients, int calls)
{
    // One vector per client lets the threads record without locking; the vectors are merged only
    // after every thread has joined.
    std::vector<std::vector<double>> times(static_cast<size_t>(clients));
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (int c = 0; c < clients; ++c) {
        threads.emplace_back([&, c] {
            try {
                Connection con;
                con.HostName = QStringLiteral("127.0.0.1");
                con.Port = port;
                con.Tls = tls;
                con.CaFile = caFile;
                con.UserName = QStringLiteral("BAYI");
                con.Password = QStringLiteral("1234");
                con.open();
                TServerMethods1Client proxy(&con);
                for (int i = 0; i < calls; ++i) {
                    const auto t0 = Clock::now();
                    proxy.SepetVer2(1);
                    times[size_t(c)].push_back(std::chrono::duration<double, std::milli>(Clock::now() - t0).count());
                }
            } catch (const std::exception &e) {
                std::fprintf(stderr, "client %d: %s\n", c, e.what());
                ++failures;
            }
        });
    }
    for (auto &t : threads)
        t.join();
    // Calls per second divide all recorded calls by wall time, which includes opening connections
    // and TLS handshakes.
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    std::vector<double> all;
    for (const auto &t : times)
        all.insert(all.end(), t.begin(), t.end());
    std::printf("%-6s %2d clients x %d calls: %8.0f calls/s, round trip p50 %.2f ms, p99 %.2f ms%s\n", label, clients, calls,
                double(all.size()) / seconds, percentile(all, 0.5), percentile(all, 0.99),
                failures ? " (with failures)" : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Client threads."), QStringLiteral("n"), QStringLiteral("32"));
    const QCommandLineOption callsOption(QStringLiteral("calls"), QStringLiteral("Calls per client."), QStringLiteral("n"), QStringLiteral("200"));
    parser.addOptions({clientsOption, callsOption});
    parser.process(app);
    // Counts are clamped to 1..256 clients and 1..100000 calls. A non-numeric value gives 0 from
    // toInt and becomes 1.
    const int clients = std::clamp(parser.value(clientsOption).toInt(), 1, 256);
    const int calls = std::clamp(parser.value(callsOption).toInt(), 1, 100000);

    QTemporaryDir dir;
    auto db = Database::create(dir.filePath(QStringLiteral("bench.db")));
    DemoOptions options;
    options.stocks = 300;
    options.accounts = 12;
    seedDemoData(*db, options);
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"),
                  {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                   QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("1"), QStringLiteral("-subj"),
                   QStringLiteral("/CN=localhost"), QStringLiteral("-addext"), QStringLiteral("subjectAltName=IP:127.0.0.1"),
                   QStringLiteral("-keyout"), dir.filePath(QStringLiteral("key.pem")), QStringLiteral("-out"),
                   dir.filePath(QStringLiteral("cert.pem"))});
    if (!openssl.waitForFinished(60000) || openssl.exitCode() != 0) {
        std::fprintf(stderr, "bench_access: the openssl program could not make a certificate\n");
        return 1;
    }

    ServerSettings plainSettings;
    // Port 0 lets each server take a free port, which is read back with port() after start.
    plainSettings.port = 0;
    AppServer plain(plainSettings, std::make_shared<TServerMethods1>(plainSettings, db));
    plain.start();
    ServerSettings tlsSettings = plainSettings;
    tlsSettings.tlsCertificate = dir.filePath(QStringLiteral("cert.pem"));
    tlsSettings.tlsKey = dir.filePath(QStringLiteral("key.pem"));
    // Both servers share the same database; the TLS one differs only by its certificate and key.
    AppServer tls(tlsSettings, std::make_shared<TServerMethods1>(tlsSettings, db));
    tls.start();

    load("plain", plain.port(), false, QString(), clients, calls);
    load("TLS", tls.port(), true, tlsSettings.tlsCertificate, clients, calls);

    // The access step alone, in process: a session method and one that names an account.
    AccessControl access(db);
    const Caller caller{"127.0.0.1", "Basic " + QByteArray("BAYI:1234").toBase64().toStdString()};
    // Timed once on its own, because only the first admit of these credentials pays for the
    // password hash.
    const auto firstStart = Clock::now();
    access.admit(*findMethod("KayanYaziGetir"), QJsonArray(), caller);
    const double first = std::chrono::duration<double, std::milli>(Clock::now() - firstStart).count();
    for (const char *name : {"KayanYaziGetir", "SepetVer2"}) {
        const MethodSpec &m = *findMethod(name);
        // Methods with a parameter get account 1, the same account the load calls use.
        const QJsonArray params = m.params.empty() ? QJsonArray() : QJsonArray{1};
        constexpr int kRounds = 20000;
        const auto t0 = Clock::now();
        // The mean over 20000 rounds is printed in microseconds, after the credentials were
        // verified by the first admit.
        for (int i = 0; i < kRounds; ++i)
            access.admit(m, params, caller);
        std::printf("access step for %-14s %6.1f us per call (credentials verified before)\n", name,
                    std::chrono::duration<double, std::micro>(Clock::now() - t0).count() / kRounds);
    }
    std::printf("first verification of a password (yescrypt): %.1f ms\n", first);
    // Servers are stopped in the reverse order of starting.
    tls.stop();
    plain.stop();
    return 0;
}
