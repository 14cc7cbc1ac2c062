// The quick order on a large catalogue: the time to look up 1,000 codes (one StokAraGetir per
// code, several at once) until the preview is shown, and the time to add 200 lines to the cart
// until the cart has reloaded. One process: a real vexor-server on a seeded demo database and
// the real main window logged in as the demo dealer, offscreen unless QT_QPA_PLATFORM says
// otherwise. The stock count can be given as an argument (default 500,000).
#include "guibench.h"

#include "../tests/loggedinwindow.h"

#include "app/quickorderwindow.h"
#include "app/tabcontext.h"
#include "app/tform1.h"
#include "platform/application.h"
#include "platform/vexorstyle.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexor;
using namespace vexor::test;

namespace {

constexpr int kRuns = 3;
constexpr int kCodes = 1000;
constexpr int kAddLines = 200;

// Runs `start` and the event loop until the window's work has ended; milliseconds.
template <class Start>
double timed(QuickOrderWindow &w, Start start)
{
    QEventLoop loop;
    QObject::connect(&w, &QuickOrderWindow::workEnded, &loop, &QEventLoop::quit);
    QElapsedTimer clock;
    clock.start();
    start();
    if (w.busy())
        loop.exec();
    QObject::disconnect(&w, &QuickOrderWindow::workEnded, &loop, nullptr);
    return clock.nsecsElapsed() / 1e6;
}

int run(int stocks)
{
    DemoServer server;
    server.options = DemoOptions{};
    server.options.stocks = stocks;
    QElapsedTimer seedTimer;
    seedTimer.start();
    server.start();
    std::printf("%d stocks (seeded in %.1f s)\n", stocks, seedTimer.elapsed() / 1000.0);
    std::fflush(stdout);
    const std::optional<DemoServer::User> dealer = server.user(3);
    if (!dealer) {
        std::fprintf(stderr, "bench_quickorder: the demo data has no dealer\n");
        return 1;
    }
    const std::shared_ptr<Database> db = server.db;

    // Codes spread over the whole catalogue: barcodes and finish codes, each with a quantity.
    QStringList lines;
    QSqlQuery q = db->exec(QStringLiteral("SELECT barcode, code FROM stocks WHERE active = 1 AND id % ? = 0 ORDER BY id LIMIT ?"),
                           {std::max(1, stocks / kCodes - 1), kCodes});
    while (q.next())
        lines << (lines.size() % 2 ? q.value(1) : q.value(0)).toString() + QStringLiteral("\t") + QString::number(1 + lines.size() % 5);
    if (lines.size() < kCodes) {
        std::fprintf(stderr, "bench_quickorder: only %lld codes\n", qlonglong(lines.size()));
        return 1;
    }

    const std::unique_ptr<TForm1> window = loggedInWindow(server, *dealer);
    if (!window) {
        std::fprintf(stderr, "bench_quickorder: the log-in did not succeed\n");
        return 1;
    }
    TForm1 &form = *window;
    const int account = form.sekmeBaglami().session().CARINO();
    QuickOrderWindow *w = QuickOrderWindow::open(form.sekmeBaglami(), &form);

    std::vector<double> lookups, adds;
    int found = 0;
    for (int i = 0; i < kRuns; ++i) {
        w->liste->setPlainText(lines.join(QLatin1Char('\n')));
        lookups.push_back(timed(*w, [w] { w->lookUp(); }));
        found = 0;
        for (const QuickOrderLine &l : w->lines())
            found += l.valid();

        db->change(QStringLiteral("DELETE FROM cart_lines WHERE account_id = ?"), {account});
        w->liste->setPlainText(lines.mid(0, kAddLines).join(QLatin1Char('\n')));
        timed(*w, [w] { w->lookUp(); });
        int valid = 0;
        for (const QuickOrderLine &l : w->lines())
            valid += l.valid();
        adds.push_back(timed(*w, [w] { w->addToCart(); }));
        const int inCart = db->scalar(QStringLiteral("SELECT COUNT(*) FROM cart_lines WHERE account_id = ?"), {account})->toInt();
        if (inCart != valid) {
            std::fprintf(stderr, "bench_quickorder: %d lines in the cart, not %d\n", inCart, valid);
            return 1;
        }
    }
    std::printf("  look up %d codes (%d found exactly)   median %8.1f ms   (%d runs)\n", kCodes, found, bench::median(lookups), kRuns);
    std::printf("  add %d lines, cart reloaded          median %8.1f ms   (%d runs)\n", kAddLines, bench::median(adds), kRuns);
    std::fflush(stdout);
    delete w;
    form.hide();
    server.stop();
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessNamed();
    const QTemporaryDir profile;
    bench::useProfileOfThisRun(profile);
    VexorApplication app(argc, argv);
    applyVexorStyle(app);
    const int stocks = argc > 1 ? std::max(2000, QByteArray(argv[1]).toInt()) : 500000;
    std::printf("Quick order: looking up a list and adding it to the cart, in the real main window\n");
    return run(stocks);
}
