// vexor-server stopping under load: dealers keep adding to their carts and sending orders
// while the server is told to stop. What the database holds afterwards must be exactly what
// the senders were told succeeded, and a poll held at that moment hears 503.
#include "signin.h"

#include "appserver.h"
#include "seed/demodata.h"
#include "servermethods.h"
#include "storage/database.h"

#include "server/baglantiu.h"
#include "server/connection.h"
#include "proxim.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <thread>

using namespace vexor;
using namespace std::chrono_literals;

namespace {

// Each dealer machine signs in its own connections, and record() maps it to an account. The first
// two machines also sign in the two held polls, and all three drive the load.
const QStringList kDealers = {QStringLiteral("DEMO-BAYI"), QStringLiteral("DEMO-BAYI0"), QStringLiteral("DEMO-BAYI4")};

// What one dealer was told.
struct Told
{
    // Counts calls the server answered as succeeded. Each dealer thread writes only its own entry,
    // and the main thread reads it after the join.
    std::atomic<int> adds{0};
    std::atomic<int> orders{0};
};

} // namespace

// Runs one server per data row against a shared database, seeded once. The end state is checked
// against the per-dealer counts of successful answers, which makes it independent of where the
// stop landed.
class TestShutdown : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void stopUnderLoad_data();
    void stopUnderLoad();

private:
    // Opens a signed-in connection for the machine and copies the BuyukGetir answer. When the call
    // returns null, the caller gets a default TSonucBilgisi.
    std::unique_ptr<TSonucBilgisi> record(AppServer &server, const QString &machine);
    // Returns the first column of the first row as a double, or 0 when the query yields no row.
    double sum(const QString &sql, const QVariantList &params);

    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    ServerSettings m_settings;
};

// The database outlives every row, so orders and cart lines from earlier rows stay in it.
// stopUnderLoad works around this with a baseline and by emptying the carts.
void TestShutdown::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = Database::create(m_dir.filePath(QStringLiteral("shutdown.db")));
    DemoOptions options;
    options.stocks = 300;
    options.accounts = 6;
    seedDemoData(*m_db, options);
    // The test never uses a fixed port; it reads the one in use from server->port().
    m_settings.port = 0;
    m_settings.workerThreads = 4;
}

std::unique_ptr<TSonucBilgisi> TestShutdown::record(AppServer &server, const QString &machine)
{
    Connection con;
    con.HostName = QStringLiteral("127.0.0.1");
    con.Port = server.port();
    test::signInFor(con, *m_db, machine);
    con.open();
    TServerMethods1Client p(&con);
    auto s = std::make_unique<TSonucBilgisi>();
    if (const TSonucBilgisi *r = p.BuyukGetir(machine))
        s->Kopyala(*r);
    return s;
}

double TestShutdown::sum(const QString &sql, const QVariantList &params)
{
    // exec takes a std::vector, so the QVariantList is copied element by element.
    QSqlQuery q = m_db->exec(sql, std::vector<QVariant>(params.cbegin(), params.cend()));
    return q.next() ? q.value(0).toDouble() : 0;
}

void TestShutdown::stopUnderLoad_data()
{
    QTest::addColumn<int>("loadMs");
    // The stop meets the load at different points: just started, and well under way.
    for (int ms : {0, 40, 150, 400, 900})
        QTest::newRow(qPrintable(QStringLiteral("after %1 ms").arg(ms))) << ms;
}

void TestShutdown::stopUnderLoad()
{
    QFETCH(int, loadMs);
    // A new server for every row, because the previous row stopped its own. It shares m_db, so the
    // counts below must exclude older rows.
    auto server = std::make_unique<AppServer>(m_settings, std::make_shared<TServerMethods1>(m_settings, m_db));
    server->start();
    const quint16 port = server->port();

    std::vector<std::unique_ptr<TSonucBilgisi>> records;
    std::vector<int> accounts;
    for (const QString &machine : kDealers) {
        records.push_back(record(*server, machine));
        accounts.push_back(records.back()->CARINO());
        // Empties the account's cart so that inCart later holds only what this row added.
        m_db->change(QStringLiteral("DELETE FROM cart_lines WHERE account_id = ?"), {accounts.back()});
    }
    // Orders with ids above this baseline belong to this row; with an empty table the baseline is
    // 0.
    const qint64 lastOrder = qint64(sum(QStringLiteral("SELECT COALESCE(MAX(id), 0) FROM orders"), {}));
    const int stock = m_db->scalar(QStringLiteral("SELECT MIN(id) FROM stocks WHERE active = 1"))->toInt();
    const int firm = m_db->scalar(QStringLiteral("SELECT MIN(firm_id) FROM cargo_firm_kinds WHERE kind_id = 1"))->toInt();

    // Two polls held by the channel when the stop comes.
    std::vector<int> pollStatus(2, 0);
    std::vector<std::thread> pollers;
    for (int i = 0; i < 2; ++i) {
        pollers.emplace_back([&, i] {
            try {
                Connection con;
                con.HostName = QStringLiteral("127.0.0.1");
                con.Port = port;
                test::signInFor(con, *m_db, kDealers[i]);
                con.open();
                const QJsonObject body{{QStringLiteral("channel"), QStringLiteral("Morvane")},
                                       {QStringLiteral("client"), QStringLiteral("held-%1").arg(i)},
                                       {QStringLiteral("callbacks"), QJsonArray{QStringLiteral("cb")}}};
                // The post blocks while the channel holds the poll, and returns only once the
                // server answers, which the test expects to be at the stop.
                pollStatus[size_t(i)] = con.post("channel/poll", QJsonDocument(body).toJson(QJsonDocument::Compact).toStdString()).status;
            } catch (const std::exception &e) {
                qWarning("poller %d: %s", i, e.what());
                pollStatus[size_t(i)] = -1;
            }
        });
    }
    // Counts channel clients flagged as waiting. The QTRY below retries until both polls are held,
    // so the stop is sure to meet them.
    auto waiting = [&] {
        const auto clients = server->channel().clients();
        return int(std::count_if(clients.begin(), clients.end(), [](const auto &c) { return c.waiting; }));
    };
    QTRY_COMPARE(waiting(), 2);

    std::vector<Told> told(kDealers.size());
    std::atomic<int> callsMade{0};
    std::vector<std::thread> dealers;
    for (qsizetype d = 0; d < kDealers.size(); ++d) {
        dealers.emplace_back([&, d] {
            const TSonucBilgisi &s = *records[size_t(d)];
            try {
                Connection con;
                con.HostName = QStringLiteral("127.0.0.1");
                con.Port = port;
                test::signInFor(con, *m_db, kDealers[d]);
                con.open();
                // No exit condition: a dealer leaves the loop only when a call throws, which the
                // test expects once the server is gone.
                for (int i = 0;; ++i) {
                    TServerMethods1Client p(&con);
                    // Each call consumes its own copy of the dealer's record, moved into the call.
                    auto copy = std::make_unique<TSonucBilgisi>();
                    copy->Kopyala(s);
                    // Every third call sends an order and the others add to the cart. For example,
                    // i = 0 and 1 add, i = 2 orders, i = 3 and 4 add.
                    if (i % 3 == 2) {
                        if (p.SiparisKaydet(std::move(copy), s.CARINO(), 1, 1, QString(), s.Sirano(), firm))
                            ++told[size_t(d)].orders;
                    } else if (p.SepetEkle2(std::move(copy), s.CARINO(), stock, QString(), QString(), 1, 18, 0, 0, s.Sirano(), 0, 0, 0, 0)
                               == 1) {
                        ++told[size_t(d)].adds;
                    }
                    // Counts every completed call whatever its result; it only tells the main
                    // thread that the load is running.
                    ++callsMade;
                }
            } catch (const std::exception &) {
                // The server went; whatever this call did must not have happened.
            }
        });
    }
    // Waits for at least three completed calls in total, from any dealers, so the stop never comes
    // before the load.
    QTRY_VERIFY(callsMade >= 3);
    // loadMs sets how far into the load the stop lands, from 0 to 900 ms.
    std::this_thread::sleep_for(std::chrono::milliseconds(loadMs));
    server->stop();
    // The dealers end only through an exception, so these joins return only if the stop breaks
    // their connections.
    for (auto &t : dealers)
        t.join();
    for (auto &t : pollers)
        t.join();

    for (size_t d = 0; d < accounts.size(); ++d) {
        const int account = accounts[d];
        const auto orders = qint64(sum(QStringLiteral("SELECT COUNT(*) FROM orders WHERE id > ? AND account_id = ?"),
                                       {lastOrder, account}));
        QCOMPARE(orders, qint64(told[d].orders.load()));
        const double inCart = sum(QStringLiteral("SELECT COALESCE(SUM(quantity), 0) FROM cart_lines WHERE account_id = ?"), {account});
        const double ordered = sum(QStringLiteral("SELECT COALESCE(SUM(l.quantity), 0) FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                                  "WHERE o.id > ? AND o.account_id = ?"),
                                   {lastOrder, account});
        // Each counted add put one unit into the cart, and an order moves the cart into order
        // lines. So cart plus ordered quantity must equal the adds. For example, 5 adds with an
        // order after the first 2 gives 3 in the cart and 2 ordered.
        QCOMPARE(inCart + ordered, double(told[d].adds.load()));
    }
    // Both polls must have been answered 503, not left hanging (0) or broken (-1).
    QCOMPARE(pollStatus, std::vector<int>(2, 503));
}

QTEST_GUILESS_MAIN(TestShutdown)
#include "tst_shutdown.moc"
