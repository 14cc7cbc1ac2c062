// What the server's safety costs and what it keeps, on a seeded database over loopback:
//
//  1. Order sends with the database's commits synced to disk (synchronous = FULL, what the
//     server uses) against NORMAL, in one run: orders/s and p50/p99 per SiparisKaydet.
//  2. Short calls (a stock search that matches nothing, one of 500 rows) on an idle server and
//     while four long reports run, in rounds that take turns: p50/p99 of both and their ratio.
//     The reports are RaporAlinanSiparisler over every order (a table), or with --report pdf
//     RaporGetir's receivables of every account (a PDF laid out by Qt).
//
//   bench_robustness [--stocks N] [--orders N] [--searches N] [--report table|pdf] [--server PROGRAM]
#include "appserver.h"
#include "servermethods.h"

#include "seed/demodata.h"
#include "storage/database.h"

#include "common/memtable.h"
#include "server/baglantiu.h"
#include "server/connection.h"
#include "server/streamrule.h"
#include "server/tablecodec.h"
#include "proxim.h"

#include "../tests/signin.h"
#include "benchutil.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <unistd.h>
#include <cstdio>
#include <thread>
#include <vector>

using namespace vexor;
using bench::Clock;
using bench::msSince;

namespace {

// The server's methods with the commits of each worker's connection only handed to the OS
// (synchronous = NORMAL), for the comparison.
class NormalSyncMethods : public TServerMethods1
{
public:
    NormalSyncMethods(const ServerSettings &settings, std::shared_ptr<Database> db)
        : TServerMethods1(settings, db)
        , m_db(std::move(db))
    {
    }
    CallContext admit(const MethodSpec &method, const QJsonArray &params, const Caller &caller) override
    {
        m_db->exec(QStringLiteral("PRAGMA synchronous = NORMAL"));
        return TServerMethods1::admit(method, params, caller);
    }

private:
    std::shared_ptr<Database> m_db;
};

struct Client
{
    std::unique_ptr<Connection> connection;
    TSonucBilgisi session;
};

Client logIn(quint16 port, Database &db, const QString &machine)
{
    Client c;
    c.connection = std::make_unique<Connection>();
    c.connection->HostName = QStringLiteral("127.0.0.1");
    c.connection->Port = port;
    test::signInFor(*c.connection, db, machine);
    c.connection->open();
    TServerMethods1Client proxy(c.connection.get());
    c.session.Kopyala(*proxy.BuyukGetir(machine));
    return c;
}

std::unique_ptr<TSonucBilgisi> copyOf(const TSonucBilgisi &s)
{
    auto copy = std::make_unique<TSonucBilgisi>();
    copy->Kopyala(s);
    return copy;
}

// Four dealers, each adding a line and sending it as an order, `orders` times.
void orderSends(const char *label, const std::shared_ptr<TServerMethods1> &methods, Database &db,
                const std::vector<QString> &dealers, int orders)
{
    ServerSettings settings;
    settings.port = 0;
    AppServer server(settings, methods);
    server.start();
    const int stock = db.scalar(QStringLiteral("SELECT MIN(id) FROM stocks WHERE active = 1"))->toInt();
    const int firm = db.scalar(QStringLiteral("SELECT MIN(firm_id) FROM cargo_firm_kinds WHERE kind_id = 1"))->toInt();
    std::vector<Client> clients;
    for (const QString &machine : dealers)
        clients.push_back(logIn(server.port(), db, machine));
    std::vector<std::vector<double>> latencies(clients.size());
    std::atomic<int> failures{0};
    const auto start = Clock::now();
    std::vector<std::thread> threads;
    for (size_t c = 0; c < clients.size(); ++c) {
        threads.emplace_back([&, c] {
            const TSonucBilgisi &s = clients[c].session;
            for (int i = 0; i < orders; ++i) {
                try {
                    TServerMethods1Client p(clients[c].connection.get());
                    p.SepetEkle2(copyOf(s), s.CARINO(), stock, QString(), QString(), 1, 18, 0, 0, s.Sirano(), 0, 0, 0, 0);
                    const auto t = Clock::now();
                    if (!p.SiparisKaydet(copyOf(s), s.CARINO(), 1, 1, QString(), s.Sirano(), firm))
                        ++failures;
                    latencies[c].push_back(msSince(t));
                } catch (const std::exception &e) {
                    if (failures++ < 3)
                        std::fprintf(stderr, "%s: %s\n", label, e.what());
                }
            }
        });
    }
    for (auto &t : threads)
        t.join();
    const double seconds = msSince(start) / 1000;
    std::vector<double> all;
    for (const auto &l : latencies)
        all.insert(all.end(), l.begin(), l.end());
    const bench::Figures f = bench::figuresOf(all);
    std::printf("  %-22s %6zu orders  %7.1f orders/s  p50 %6.2f ms  p99 %6.2f ms  (%d failed)\n", label, all.size(),
                double(all.size()) / seconds, f.p50, f.p99, failures.load());
    server.stop();
}

// The short calls measured: a search that matches nothing (the least a call costs) and one that
// fills the list (500 rows, what a counter's search costs).
struct ShortCalls
{
    std::vector<double> none, full;
};

// `count` searches of each kind, taking turns.
ShortCalls shortCalls(Client &client, int count)
{
    ShortCalls latencies;
    for (int i = 0; i < count; ++i) {
        TServerMethods1Client p(client.connection.get());
        auto t = Clock::now();
        p.StokAraGetir(QStringLiteral("qqzzxq%1").arg(i), copyOf(client.session));
        latencies.none.push_back(msSince(t));
        t = Clock::now();
        p.StokAraGetir(QStringLiteral("FREN"), copyOf(client.session));
        latencies.full.push_back(msSince(t));
    }
    return latencies;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption stocksOption(QStringLiteral("stocks"), QStringLiteral("Stocks in the database."), QStringLiteral("n"),
                                          QStringLiteral("50000"));
    const QCommandLineOption ordersOption(QStringLiteral("orders"), QStringLiteral("Orders per dealer and mode."),
                                          QStringLiteral("n"), QStringLiteral("100"));
    const QCommandLineOption searchesOption(QStringLiteral("searches"), QStringLiteral("Short calls per measurement."),
                                            QStringLiteral("n"), QStringLiteral("600"));
    const QCommandLineOption reportOption(QStringLiteral("report"), QStringLiteral("The long report: table or pdf."),
                                          QStringLiteral("kind"), QStringLiteral("table"));
    const bench::ServerBenchOptions serverBench; // only its --server: the file is seeded here
    parser.addOptions({stocksOption, ordersOption, searchesOption, reportOption, serverBench.server});
    parser.addHelpOption();
    parser.process(app);

    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/bench-XXXXXX"));
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    QElapsedTimer seedTimer;
    seedTimer.start();
    auto db = Database::create(dir.filePath(QStringLiteral("robust.db")));
    DemoOptions options;
    options.stocks = std::max(100, parser.value(stocksOption).toInt());
    const DemoSummary summary = seedDemoData(*db, options);
    std::printf("seeded %d stocks, %d accounts, %d orders in %.1f s (database in %s)\n", summary.stocks, summary.accounts,
                summary.orders, double(seedTimer.elapsed()) / 1000, qPrintable(dir.path()));

    std::vector<QString> dealers;
    QString manager;
    for (const DemoUser &u : summary.users) {
        const bool active = db->scalar(QStringLiteral("SELECT active FROM users WHERE name = ?"), {u.name}).value_or(0).toInt() == 1;
        if (!active)
            continue;
        if (u.kind == 2 && manager.isEmpty())
            manager = u.machineId;
        else if (u.kind != 1 && u.kind != 2 && dealers.size() < 4)
            dealers.push_back(u.machineId);
    }
    if (dealers.empty() || manager.isEmpty()) {
        std::fprintf(stderr, "the demo data lacks a dealer or the sales manager\n");
        return 1;
    }

    ServerSettings settings;
    settings.port = 0;
    const int orders = std::max(1, parser.value(ordersOption).toInt());
    std::printf("\norder sends, %zu dealers at once (SepetEkle2 + SiparisKaydet; the order's latency):\n", dealers.size());
    orderSends("synchronous = NORMAL", std::make_shared<NormalSyncMethods>(settings, db), *db, dealers, orders);
    orderSends("synchronous = FULL", std::make_shared<TServerMethods1>(settings, db), *db, dealers, orders);

    // The server in a process of its own, as the clients meet it: in this one, the clients'
    // own work (reading the reports' rows) would share its memory map and its threads' turns.
    const bench::ServerProcess server(bench::serverProgram(parser.value(serverBench.server)), db->path(), dir);
    if (server.port() == 0)
        return 1;
    const bool pdfReports = parser.value(reportOption) == QStringLiteral("pdf");
    const int managerUser = db->scalar(QStringLiteral("SELECT user_id FROM machines WHERE machine_id = ?"),
                                       {normalizeMachineId(manager)})
                                ->toInt();
    std::printf("\nshort calls (StokAraGetir) with %d workers for short calls, %d for long ones, four %s running:\n",
                settings.workerThreads, settings.longWorkerThreads,
                pdfReports ? "RaporGetir (receivables PDF)" : "RaporAlinanSiparisler (every order)");
    Client searcher = logIn(server.port(), *db, dealers.front());
    const int searches = std::max(10, parser.value(searchesOption).toInt());
    shortCalls(searcher, 20); // warm the statement cache

    std::vector<Client> reporters;
    for (int i = 0; i < 4; ++i)
        reporters.push_back(logIn(server.port(), *db, manager));
    // The reports run only while `reporting` is set; `running` counts those under way, so an
    // idle round starts once the last has ended.
    std::atomic<bool> reporting{false}, done{false};
    std::atomic<int> reports{0}, running{0};
    std::vector<double> reportMs;
    std::mutex reportLock;
    std::vector<std::thread> threads;
    const double from = double(QDate(1899, 12, 30).daysTo(QDate(2000, 1, 1)));
    const double to = double(QDate(1899, 12, 30).daysTo(QDate::currentDate().addYears(1)));
    for (Client &r : reporters) {
        threads.emplace_back([&] {
            // These stand for other machines: reading a report's rows here must not take the
            // processor from the server, or the figure would be this program's. A nice of 19
            // is not enough: the scheduler still lets such a thread end its turn of a few
            // milliseconds before a server thread that woke on its core.
            sched_param idleClass{};
            if (pthread_setschedparam(pthread_self(), SCHED_IDLE, &idleClass) != 0)
                setpriority(PRIO_PROCESS, id_t(gettid()), 19);
            while (!done) {
                // Counted before the check, so an idle round that saw no report running sees
                // none start either.
                ++running;
                if (!reporting) {
                    --running;
                    std::this_thread::sleep_for(std::chrono::milliseconds(2));
                    continue;
                }
                try {
                    const auto t = Clock::now();
                    TServerMethods1Client p(r.connection.get());
                    if (pdfReports) {
                        qint64 size = 0;
                        QIODevice *pdf = p.RaporGetir(6, 6, managerUser, 0, QStringLiteral("."), to, to, size);
                        if (!readAnnouncedStream(pdf, size))
                            throw std::runtime_error("the PDF came short");
                    } else {
                        TableReader *rows = p.RaporAlinanSiparisler(copyOf(r.session), from, to);
                        while (rows && rows->next()) {
                        }
                    }
                    std::lock_guard guard(reportLock);
                    reportMs.push_back(msSince(t));
                    ++reports;
                } catch (const std::exception &e) {
                    std::fprintf(stderr, "report: %s\n", e.what());
                    --running;
                    return;
                }
                --running;
            }
        });
    }
    // Idle and busy rounds take turns, so the machine's own stalls (other programs on a shared
    // machine) fall on both sides alike instead of on whichever ran in a noisy second.
    constexpr int kRounds = 6;
    ShortCalls idle, busy;
    auto append = [](ShortCalls &to, const ShortCalls &from) {
        to.none.insert(to.none.end(), from.none.begin(), from.none.end());
        to.full.insert(to.full.end(), from.full.begin(), from.full.end());
    };
    for (int round = 0; round < kRounds; ++round) {
        const int count = searches / kRounds + (round < searches % kRounds ? 1 : 0);
        reporting = false;
        while (running > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        append(idle, shortCalls(searcher, count));
        reporting = true;
        std::this_thread::sleep_for(std::chrono::milliseconds(300)); // the reports under way
        append(busy, shortCalls(searcher, count));
    }
    reporting = false;
    done = true;
    for (auto &t : threads)
        t.join();
    std::printf("  %d reports ran, p50 %.0f ms each\n", reports.load(), bench::median(reportMs));
    auto line = [](const char *what, const std::vector<double> &idle, const std::vector<double> &busy) {
        const bench::Figures i = bench::figuresOf(idle), b = bench::figuresOf(busy);
        std::printf("  %-26s idle p50 %6.2f ms  p99 %6.2f ms | reports running p50 %6.2f ms  p99 %6.2f ms | p99 busy / idle %5.2f\n", what,
                    i.p50, i.p99, b.p50, b.p99, b.p99 / std::max(0.001, i.p99));
    };
    line("search matching nothing", idle.none, busy.none);
    line("search of 500 rows (FREN)", idle.full, busy.full);
    return 0;
}
