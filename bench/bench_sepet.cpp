// The cart tab on a 200-line cart: "Hepsini Seç" (one stored mark per line, each on a fresh
// connection, totals once at the end) and a reload of the whole cart, against a real
// vexor-server in this process, through the real main window (offscreen).
#include "guibench.h"

#include "../tests/demoserver.h"
#include "../tests/guidriver.h"
#include "../tests/loggedinwindow.h"

#include "app/sepetsekmesi.h"
#include "app/tform1.h"
#include "common/sysinfo.h"
#include "proxim.h"
#include "server/connection.h"
#include "server/remotecall.h"

#include <QApplication>
#include <QCheckBox>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexor;
using namespace vexor::test;

namespace {

// Lines put into the cart; yaz divides each median by it to give the per-line figure.
constexpr int kSatir = 200;
constexpr int kTur = 5;

// Runs the action tur times, passing it the run's index, and returns each run's wall time in
// milliseconds, taken with QElapsedTimer from just before the call to just after it.
template <class F>
std::vector<double> olc(int tur, F &&islem)
{
    std::vector<double> sureler;
    for (int i = 0; i < tur; ++i) {
        QElapsedTimer t;
        t.start();
        islem(i);
        sureler.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return sureler;
}

// Prints the median and the minimum of ms, and the median divided by adet, so adet must not be
// zero; with 200 lines and a 400 ms median, the per-line figure reads 2.000 ms.
void yaz(const char *ad, const std::vector<double> &ms, int adet)
{
    // Padded by characters, not bytes: the captions are Turkish.
    const QByteArray baslik = QString::fromUtf8(ad).leftJustified(34).toUtf8();
    std::printf("%s median %9.2f ms   min %9.2f ms   per line %7.3f ms\n", baslik.constData(), bench::median(ms),
                *std::min_element(ms.begin(), ms.end()), bench::median(ms) / adet);
}

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::prepareWindowBenchmark();

    DemoServer server;
    server.start();
    setClientVersion(*server.db, 1);
    const std::optional<DemoServer::User> bayi = server.user(3);
    if (!bayi) {
        std::fprintf(stderr, "bench_sepet: the demo data has no dealer\n");
        return 1;
    }
    const std::unique_ptr<TForm1> pencere = loggedInWindow(server, *bayi, QSize(1350, 710));
    if (!pencere) {
        std::fprintf(stderr, "bench_sepet: log-in failed\n");
        return 1;
    }
    TForm1 &form = *pencere;

    // A cart of 200 lines, added as the stock tab adds them.
    const int carino = form.sbilgi.CARINO();
    // Emptying this account's cart first keeps the count checks below exact, since lines left from
    // an earlier run would add to the 200.
    server.db->change(QStringLiteral("DELETE FROM cart_lines WHERE account_id = ?"), {carino});
    {
        // Takes the first kSatir active, priced stocks by id, so each run fills the same cart;
        // with fewer such stocks the check on eklenen stops the run.
        QSqlQuery q = server.db->exec(QStringLiteral("SELECT id, barcode, name, vat_rate, list_price FROM stocks "
                                                     "WHERE active = 1 AND list_price > 0 ORDER BY id LIMIT ?"),
                                      {kSatir});
        int eklenen = 0;
        // All lines go through one remote-call scope on a clone of the window's connection;
        // SepetEkle2's results are summed, so each added line must count as 1 for the total to
        // reach kSatir.
        callRemoteOnClone(form.bagc, form.sbilgi, 0, [&](RemoteCall &call) {
            while (q.next()) {
                eklenen += call.proxy().SepetEkle2(call.bilgi(), carino, q.value(0).toInt(), q.value(1).toString(),
                                                   q.value(2).toString(), 1, q.value(3).toDouble(),
                                                   q.value(4).toDouble(), 0, form.sbilgi.Sirano(), 0, 0, 0, 0);
            }
        });
        if (eklenen != kSatir) {
            std::fprintf(stderr, "bench_sepet: only %d lines went into the cart\n", eklenen);
            return 1;
        }
    }

    TSepetSekmesi &sepet = *form.sepetSekmesi;
    form.sPageControl1->setCurrentWidget(form.ssepet);
    // Once the cart tab is current it must show every added line; otherwise the timings would be
    // for a different cart.
    if (sepet.sepet.rowCount() != kSatir) {
        std::fprintf(stderr, "bench_sepet: the cart shows %d lines\n", sepet.sepet.rowCount());
        return 1;
    }

    std::printf("cart of %d lines, %d runs each\n", kSatir, kTur);
    std::vector<double> sec, kaldir;
    // Each round clears the marks (Button5) before marking all (Button4), so every "Hepsini Seç"
    // starts from an unmarked cart; the two timings go into separate lists.
    for (int i = 0; i < kTur; ++i) {
        kaldir.push_back(olc(1, [&](int) { sepet.Button5->click(); }).front());
        sec.push_back(olc(1, [&](int) { sepet.Button4->click(); }).front());
    }
    yaz("\"Hepsini Seç\"", sec, kSatir);
    yaz("\"Seçimleri Kaldır\"", kaldir, kSatir);
    const std::vector<double> yukle = olc(kTur, [&](int) { sepet.SepetYukle(); });
    yaz("cart reload (SepetVer2)", yukle, kSatir);
    // A ratio of medians: 900 ms for marking against a 60 ms reload prints 15.0.
    std::printf("\"Hepsini Seç\" / reload: %.1f\n", bench::median(sec) / bench::median(yukle));

    // Leaves the dealer's cart empty again after the measurements.
    server.db->change(QStringLiteral("DELETE FROM cart_lines WHERE account_id = ?"), {carino});
    server.stop();
    return 0;
}
