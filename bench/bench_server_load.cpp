// Load on a vexor-server process as the desktop clients make it: keep-alive clients (1, 8 and
// 32 by default), each with its own connection, signed in as the demo dealer, mixing stock
// searches (60 %), cart reloads (25 %) and previous orders (15 %) for a bounded number of
// calls. Beside each run, nginx sends the same reply bytes to the same clients, as the
// reference of what the machine can do; without nginx that line says it was skipped. Prints
// calls/s, the server's CPU time per call (the figure that holds on a busy machine), p50/p99
// per method, and the server's memory. Loopback only.
//
//   bench_server_load [--db FILE] [--stocks N] [--server PROGRAM] [--clients 1,8,32] [--calls N]
//
// --db keeps the seeded file for the next run (VEXOR_BENCH_DB); --server measures another build
// of vexor-server on the same file (VEXOR_BENCH_SERVER).
#include "benchutil.h"

#include <QCommandLineParser>
#include <QSqlDatabase>
#include <QSqlQuery>

using namespace vexor;
using namespace vexor::bench;

namespace {

enum Kind { Search, Cart, PreviousOrders, KindCount };
const char *const kKindNames[KindCount] = {"StokAraGetir", "SepetVer2", "OncekiSiparisler"};

// What people type: the leading letters of stock codes and the first word of stock names, from
// stocks spread over the whole catalogue.
std::vector<QString> searchTexts(const QString &database)
{
    std::vector<QString> texts;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("texts"));
        db.setDatabaseName(database);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (db.open()) {
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT code, name FROM stocks WHERE active = 1 AND id % ((SELECT COUNT(*) FROM stocks) / 60 + 1) = 0 "
                                  "ORDER BY id LIMIT 60"));
            while (q.next()) {
                texts.push_back(q.value(0).toString().left(4));
                const QStringList words = q.value(1).toString().split(QLatin1Char(' '), Qt::SkipEmptyParts);
                if (!words.isEmpty() && words.front().size() >= 3)
                    texts.push_back(words.front());
            }
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("texts"));
    return texts;
}

// cpuMs: the CPU time the server used during the run; negative for the reference.
void printRun(const char *who, int clients, const LoadResult &r, double cpuMs)
{
    std::printf("%-8s %7d %8zu %9.0f", who, clients, r.calls, r.callsPerSecond());
    if (cpuMs >= 0)
        std::printf(" %7.2f", r.calls ? cpuMs / double(r.calls) : 0.0);
    else
        std::printf(" %7s", "-");
    const Figures all = figuresOf(r.all);
    std::printf(" %8.2f %8.2f", all.p50, all.p99);
    for (const auto &v : r.latencies) {
        const Figures f = figuresOf(v);
        std::printf(" %8.2f %8.2f", f.p50, f.p99);
    }
    std::printf("%s\n", r.failures ? qPrintable(QStringLiteral("  (%1 failed)").arg(r.failures)) : "");
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const ServerBenchOptions common;
    const QCommandLineOption clientsOption(QStringLiteral("clients"), QStringLiteral("Client counts, comma separated."),
                                           QStringLiteral("list"), QStringLiteral("1,8,32"));
    const QCommandLineOption callsOption(QStringLiteral("calls"), QStringLiteral("Calls per run (all clients together)."),
                                         QStringLiteral("n"), QStringLiteral("2000"));
    parser.addOptions(common.all());
    parser.addOptions({clientsOption, callsOption});
    parser.addHelpOption();
    parser.process(app);
    const int stocks = std::max(100, parser.value(common.stocks).toInt());
    const int calls = std::clamp(parser.value(callsOption).toInt(), 1, 1000000);
    std::vector<int> clientCounts;
    for (const QString &n : parser.value(clientsOption).split(QLatin1Char(','), Qt::SkipEmptyParts))
        clientCounts.push_back(std::clamp(n.toInt(), 1, 256));

    QTemporaryDir scratch;
    if (!scratch.isValid())
        return 1;
    const std::unique_ptr<MeasuredServer> measured = startMeasuredServer(parser, common, stocks, scratch);
    if (!measured)
        return 1;
    const QString &database = measured->database;
    const ServerProcess &server = *measured->process;
    const Dealer *dealer = &measured->dealer;

    // The calls, each fetched once (which also warms the server up) and written out for nginx.
    std::vector<PreparedCall> prepared;
    for (const QString &text : searchTexts(database))
        prepared.push_back({Search, callBody(QStringLiteral("StokAraGetir"), {text, dealer->session}), {}});
    prepared.push_back({Cart, callBody(QStringLiteral("SepetVer2"), {dealer->account}), {}});
    prepared.push_back({PreviousOrders, callBody(QStringLiteral("OncekiSiparisler"), {dealer->account}), {}});
    const QString root = scratch.filePath(QStringLiteral("replies"));
    QDir().mkpath(root);
    std::vector<std::vector<size_t>> byKind(KindCount);
    double replyBytes[KindCount] = {};
    {
        HttpClient client(server.port());
        for (size_t i = 0; i < prepared.size(); ++i) {
            const auto reply = client.send("/datasnap/call", prepared[i].body, dealer->authorization);
            if (!reply) {
                std::fprintf(stderr, "%s refused\n", kKindNames[prepared[i].kind]);
                return 1;
            }
            prepared[i].referencePath = "/r" + std::to_string(i);
            QFile file(root + QStringLiteral("/r%1").arg(i));
            if (file.open(QIODevice::WriteOnly))
                file.write(reply->data(), qint64(reply->size()));
            byKind[size_t(prepared[i].kind)].push_back(i);
            replyBytes[prepared[i].kind] += double(reply->size());
        }
    }
    std::printf("%zu search texts; reply sizes: search %.0f KB, cart %.0f KB, previous orders %.0f KB on average\n",
                byKind[Search].size(), replyBytes[Search] / double(byKind[Search].size()) / 1024, replyBytes[Cart] / 1024,
                replyBytes[PreviousOrders] / 1024);
    auto pick = [&byKind](std::mt19937 &rng) {
        const int roll = int(rng() % 20);
        const auto &list = byKind[size_t(roll < 12 ? Search : roll < 17 ? Cart : PreviousOrders)];
        return list[rng() % list.size()];
    };

    NginxReference nginx(root, scratch);
    if (!nginx.running())
        std::printf("nginx: not installed or not started, reference skipped (apt-get install nginx-light)\n");

    std::printf("\n%-8s %7s %8s %9s %7s %8s %8s", "who", "clients", "calls", "calls/s", "CPU/call", "p50 ms", "p99 ms");
    for (const char *name : kKindNames)
        std::printf(" %17s", name);
    std::printf("\n");
    Memory loaded;
    for (int clients : clientCounts) {
        const double cpuBefore = cpuMsOf(server.pid());
        const LoadResult run = runLoad(server.port(), clients, calls, KindCount, prepared, pick, dealer->authorization, false);
        printRun("server", clients, run, cpuMsOf(server.pid()) - cpuBefore);
        loaded = memoryOf(server.pid());
        if (nginx.running())
            printRun("nginx", clients, runLoad(nginx.port(), clients, calls, KindCount, prepared, pick, {}, true), -1);
    }
    printMemory("after the runs", loaded);
    return 0;
}
