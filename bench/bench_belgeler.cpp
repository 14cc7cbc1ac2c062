// The all-orders window and the balances window against a real vexor-server in this process
// on loopback, on the full demo data: the time from creating the all-orders window of the
// account with the most order lines to its first painting, and the cost of moving the focus
// through 200 balance lines (each move asks the server for that line's order details).
#include "guibench.h"

#include "admin.h"
#include "appserver.h"
#include "seed/demodata.h"
#include "servermethods.h"
#include "storage/database.h"

#include "../tests/guidriver.h"
#include "../tests/signin.h"

#include "dialogs/ordering/bakiyesiparisler.h"
#include "dialogs/ordering/tumsiparisler.h"
#include "server/baglantiu.h"
#include "server/connection.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexor;
using namespace vexor::test;

namespace {

constexpr int kTur = 5;
constexpr int kBakiye = 200;

void yaz(const char *ad, const std::vector<double> &ms)
{
    const QByteArray baslik = QString::fromUtf8(ad).leftJustified(44).toUtf8();
    std::printf("%s median %9.2f ms   min %9.2f ms\n", baslik.constData(), bench::median(ms),
                *std::min_element(ms.begin(), ms.end()));
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::prepareWindowBenchmark();

    QTemporaryDir dir;
    auto db = Database::create(dir.filePath(QStringLiteral("demo.db")));
    QElapsedTimer tohum;
    tohum.start();
    const DemoSummary demo = seedDemoData(*db, DemoOptions{});
    std::printf("demo data seeded in %.1f s: %d accounts, %d order lines\n", double(tohum.elapsed()) / 1000,
                demo.accounts, demo.orderLines);
    // The account with the most order lines.
    QSqlQuery enBuyuk = db->exec(QStringLiteral(
        "SELECT o.account_id, COUNT(*) FROM order_lines l JOIN orders o ON o.id = l.order_id "
        "GROUP BY o.account_id ORDER BY 2 DESC LIMIT 1"));
    if (!enBuyuk.next()) {
        std::fprintf(stderr, "bench_belgeler: the demo data has no orders\n");
        return 1;
    }
    const int carino = enBuyuk.value(0).toInt();
    enBuyuk.finish();
    // 200 open balances on the account: its oldest lines made open again (before the server
    // runs, which moves orders on as it reads them).
    db->change(QStringLiteral("UPDATE order_lines SET delivered = 0, cancelled = 0 WHERE id IN ("
                              "SELECT l.id FROM order_lines l JOIN orders o ON o.id = l.order_id "
                              "WHERE o.account_id = ? ORDER BY l.id LIMIT ?)"),
               {carino, kBakiye});

    ServerSettings settings;
    settings.port = 0;
    settings.webPort = 0;
    settings.databasePath = db->path();
    AppServer server(settings, std::make_shared<TServerMethods1>(settings, db));
    server.start();

    Connection bagc;
    bagc.HostName = QStringLiteral("127.0.0.1");
    bagc.Port = server.port();
    // A representative of the account: one who may read its documents.
    test::signInForAccount(bagc, *db, carino);

    TSonucBilgisi bilgi;
    bilgi.setCARINO(carino);
    bilgi.setMusteriTipi(3);

    std::vector<double> ac;
    int satir = 0;
    for (int i = 0; i < kTur; ++i) {
        QElapsedTimer t;
        t.start();
        Ttumsiparisler w;
        w.bilgi = &bilgi;
        w.bagim = bagc.clone();
        if (!w.Getir()) {
            std::fprintf(stderr, "bench_belgeler: the all-orders window did not load\n");
            return 1;
        }
        w.Goster();
        w.show();
        w.grid()->repaint();
        QApplication::processEvents();
        ac.push_back(double(t.nsecsElapsed()) / 1e6);
        satir = w.bakiyesepet.rowCount();
    }
    std::printf("all orders of account %d: %d lines, %d runs\n", carino, satir, kTur);
    yaz("open \"Sipariş Hareketleri\" (load and paint)", ac);

    Tbakiyesiparisler b;
    b.bagim = &bagc;
    b.bilgi = &bilgi;
    if (!b.BakiyeAlalim() || b.bakiyesepet.rowCount() < kBakiye) {
        std::fprintf(stderr, "bench_belgeler: only %d balance lines\n", b.bakiyesepet.rowCount());
        return 1;
    }
    b.show();
    QApplication::processEvents();
    std::vector<double> gez;
    for (int i = 0; i < kTur; ++i) {
        QElapsedTimer t;
        t.start();
        for (int r = 0; r < kBakiye; ++r) {
            b.grid()->setCurrentRow((i % 2 ? kBakiye - 1 - r : r));
            QApplication::processEvents();
        }
        gez.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    std::printf("balances of account %d: %d lines, focus moved through %d, %d runs\n", carino,
                b.bakiyesepet.rowCount(), kBakiye, kTur);
    yaz("focus through 200 balance lines", gez);
    std::printf("%-44s median %9.3f ms\n", "  per line (one detail call)", bench::median(gez) / kBakiye);
    server.stop();
    return 0;
}
