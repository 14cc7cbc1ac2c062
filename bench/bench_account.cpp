// Account follow-up on the demo data of 220 accounts: the statement and the balances of the
// busiest account, the two report tables over a year, and the PDF receipt and reports, each
// timed as the method itself runs (query, arithmetic, table encoding or PDF layout).
#include "reports.h"
#include "servermethods.h"

#include "seed/demodata.h"
#include "storage/database.h"

#include "common/memtable.h"
#include "server/baglantiu.h"
#include "server/catalogue.h"
#include "server/jsonwriter.h"

#include "../tests/signin.h"

#include <QGuiApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

using namespace vexor;
using Clock = std::chrono::steady_clock;

namespace {

// Median and slowest of `runs` calls, in milliseconds, and the size of one answer.
void measure(const char *what, int runs, const std::function<size_t()> &call)
{
    std::vector<double> times;
    size_t bytes = 0;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        // Only the size of the last answer is kept. runs must be at least 1, since the median and
        // the maximum read times without an empty check.
        bytes = call();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    // times[size / 2] is the upper median for even counts: with 10 runs it is the sixth fastest.
    std::printf("%-52s median %8.2f ms  max %8.2f ms  %9zu bytes\n", what, times[times.size() / 2], times.back(), bytes);
}

// A fresh session record that names a machine, in the form report methods take. The caller owns
// it.
std::unique_ptr<TSonucBilgisi> session(const char *machine)
{
    auto s = std::make_unique<TSonucBilgisi>();
    s->setBILGISAYARID(QString::fromLatin1(machine));
    return s;
}

// A record as a client sends it among a call's parameters.
QJsonValue jsonOf(const Record &record)
{
    JsonWriter w;
    w.beginArray();
    int nextId = 1;
    // marshal writes the record into the array and numbers its objects from nextId, starting at 1
    // as in a fresh call. The single element is then parsed back out.
    record.marshal(w, nextId);
    w.endArray();
    return QJsonDocument::fromJson(QByteArray::fromStdString(w.take())).array().at(0);
}

// `measure`, run in the context the server gives a remote call of `command` with `params` from
// `user`: methods read their caller from it. Admitted once, outside the timing.
void measureAs(TServerMethods1 &methods, const char *command, const QString &user, const QJsonArray &params,
               const char *what, int runs, const std::function<size_t()> &call)
{
    // An unknown command name stops the benchmark rather than timing a call that was never
    // admitted.
    const MethodSpec *method = findCommand(command);
    if (!method)
        throw std::logic_error(std::string("no method ") + command);
    // Admission sees the same params the timed call uses, and the user named in the Basic header,
    // so any checks on the account or the role run as for a real client.
    const CallContext context = methods.admit(*method, params, Caller{"127.0.0.1", test::basicAuthorization(user)});
    // Scope keeps the context current until measureAs returns, so every run of call reads the same
    // caller.
    const CallContext::Scope scope(context);
    measure(what, runs, call);
}

} // namespace

int main(int argc, char **argv)
{
    // The offscreen platform lets QGuiApplication start without a display. It has to be set before
    // the application object is created.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    auto db = Database::create(dir.filePath(QStringLiteral("bench.db")));
    DemoOptions options;
    options.stocks = 20000;
    options.accounts = 220;
    // A fixed day anchors the seeded data and the report periods below, so runs on different days
    // compare.
    options.today = QDate(2026, 3, 16);
    const auto seedStart = Clock::now();
    const DemoSummary summary = seedDemoData(*db, options);
    std::printf("demo data: %d stocks, %d accounts, %d orders, %d invoices, %d collections in %.1f s\n", summary.stocks,
                summary.accounts, summary.orders, summary.invoices, summary.collections,
                std::chrono::duration<double>(Clock::now() - seedStart).count());

    // The account with the most movements, so the statement calls return the most rows.
    const int busiest = db->scalar(QStringLiteral("SELECT account_id FROM account_movements GROUP BY account_id "
                                                  "ORDER BY COUNT(*) DESC LIMIT 1"))->toInt();
    // The account with the most order lines not yet fully delivered or cancelled, for the balances
    // call.
    const int mostOpen = db->scalar(QStringLiteral("SELECT o.account_id FROM order_lines l JOIN orders o ON o.id = l.order_id "
                                                   "WHERE l.delivered + l.cancelled < l.quantity GROUP BY o.account_id "
                                                   "ORDER BY COUNT(*) DESC LIMIT 1"))->toInt();
    const int movements = db->scalar(QStringLiteral("SELECT COUNT(*) FROM account_movements WHERE account_id = ?"), {busiest})->toInt();
    // The latest web payment is used for the receipt, and its payer's representative signs in to
    // ask for it.
    const int payment = db->scalar(QStringLiteral("SELECT MAX(id) FROM web_payments"))->toInt();
    const int manager = db->scalar(QStringLiteral("SELECT id FROM users WHERE kind = 2 LIMIT 1"))->toInt();
    std::printf("busiest account %d: %d statement rows\n", busiest, movements);

    ServerSettings settings;
    TServerMethods1 methods(settings, db);
    // Periods are day numbers: yearStart is 365 days before the fixed today, and the quarter is
    // today - 90.
    const double yearStart = dateToDayNumber(options.today.addDays(-365));
    const double today = dateToDayNumber(options.today);
    qint64 size = 0;

    // Reports are asked by the sales manager, an account's papers by its representative.
    const QString managerName = db->scalar(QStringLiteral("SELECT name FROM users WHERE id = ?"), {manager})->toString();
    // An account's papers are asked for as that account's representative, found through the test
    // helper.
    auto repOf = [&](int account) { return test::representativeOf(*db, account); };
    const int payer = db->scalar(QStringLiteral("SELECT account_id FROM web_payments WHERE id = ?"), {payment})->toInt();
    measureAs(methods, "TServerMethods1.CariEkstreVer", repOf(busiest), {busiest},
              "CariEkstreVer (busiest account)", 50, [&] { return methods.CariEkstreVer(busiest).json.size(); });
    measureAs(methods, "TServerMethods1.CariEkstreVer2", repOf(busiest), {busiest, today - 90, today},
              "CariEkstreVer2 (busiest account, last quarter)", 50,
              [&] { return methods.CariEkstreVer2(busiest, today - 90, today).json.size(); });
    measureAs(methods, "TServerMethods1.BakiyelerVer2", repOf(mostOpen), {mostOpen},
              "BakiyelerVer2 (account with most open lines)", 50, [&] { return methods.BakiyelerVer2(mostOpen).json.size(); });
    // Each call builds its own session record, so the timing includes making it, as a decoded
    // client parameter would.
    measureAs(methods, "TServerMethods1.RaporAlinanSiparisler", managerName, {jsonOf(*session("DEMO-MUDUR")), yearStart, today},
              "RaporAlinanSiparisler (manager, a year)", 10,
              [&] { return methods.RaporAlinanSiparisler(session("DEMO-MUDUR"), yearStart, today).json.size(); });
    measureAs(methods, "TServerMethods1.RaporEnCokSatilanStoklar", managerName, {jsonOf(*session("DEMO-MUDUR")), yearStart, today},
              "RaporEnCokSatilanStoklar (manager, a year)", 10,
              [&] { return methods.RaporEnCokSatilanStoklar(session("DEMO-MUDUR"), yearStart, today).json.size(); });
    measureAs(methods, "TServerMethods1.SAnalPosPdfVer", repOf(payer), {payment, 0},
              "SAnalPosPdfVer (receipt)", 20, [&] { return size_t(methods.SAnalPosPdfVer(payment, size).size()); });
    // Called directly on the database with no admission or call context, so only the query and the
    // PDF layout are timed.
    measure("RaporGetir 6 (busiest account summary)", 10,
            [&] { return size_t(accountSummaryPdf(*db, busiest, options.today).size()); });
    measureAs(methods, "TServerMethods1.RaporGetir", managerName, {6, 6, manager, 0, QStringLiteral("."), today, today, 0},
              "RaporGetir 6 (receivables of 220 accounts)", 5,
              [&] { return size_t(methods.RaporGetir(6, 6, manager, 0, QStringLiteral("."), today, today, size).size()); });
    measure("RaporGetir 7 (busiest account, a year by month)", 10, [&] {
        return size_t(accountSalesPdf(*db, busiest, options.today.addDays(-365), options.today).size());
    });
    return 0;
}
