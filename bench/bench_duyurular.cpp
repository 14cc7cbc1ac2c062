// "Duyurular" on the demo announcements: the time from showing the tab to its pictures painted,
// and the longest stall of the UI thread meanwhile, against a real vexor-server in this process,
// through the real main window (offscreen).
#include "guibench.h"

#include "../tests/demoserver.h"
#include "../tests/guidriver.h"
#include "../tests/loggedinwindow.h"

#include "app/duyurusekmesi.h"
#include "app/tform1.h"
#include "platform/grid/rowgrid.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexor;
using namespace vexor::test;

namespace {

constexpr int kTur = 10;

} // namespace

int main(int argc, char **argv)
{
    bench::offscreenUnlessNamed();
    QApplication app(argc, argv);
    bench::prepareWindowBenchmark();

    DemoServer server;
    server.start();
    const std::optional<DemoServer::User> bayi = server.user(3);
    if (!bayi) {
        std::fprintf(stderr, "bench_duyurular: the demo data has no dealer\n");
        return 1;
    }
    const std::unique_ptr<TForm1> pencere = loggedInWindow(server, *bayi, QSize(1350, 900));
    if (!pencere) {
        std::fprintf(stderr, "bench_duyurular: log-in failed\n");
        return 1;
    }
    TForm1 &form = *pencere;
    RowGrid *grid = form.duyuruSekmesi->cxGridduyuruBandedDuyuru;

    // The UI thread's pulse: the longest gap between two ticks is its longest stall.
    QElapsedTimer nabiz;
    qint64 sonVurus = 0;
    qint64 enUzun = 0;
    QTimer timer;
    timer.setInterval(1);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        const qint64 now = nabiz.nsecsElapsed();
        enUzun = std::max(enUzun, now - sonVurus);
        sonVurus = now;
    });

    std::vector<double> sureler, duraklamalar;
    int satir = 0;
    for (int i = 0; i < kTur; ++i) {
        form.sPageControl1->setCurrentWidget(form.sstoklistesi);
        bool bitti = false;
        const auto baglanti = QObject::connect(form.duyuruSekmesi, &TDuyuruSekmesi::yuklendi, [&] { bitti = true; });
        nabiz.start();
        sonVurus = 0;
        enUzun = 0;
        timer.start();
        QElapsedTimer t;
        t.start();
        form.sPageControl1->setCurrentWidget(form.sTabSheetduyuru);
        if (!waitUntil([&] { return bitti; })) {
            std::fprintf(stderr, "bench_duyurular: the announcements did not load\n");
            return 1;
        }
        // Painted: the visible rows decode their pictures here, on the UI thread.
        grid->treeView()->viewport()->repaint();
        sureler.push_back(double(t.nsecsElapsed()) / 1e6);
        QCoreApplication::processEvents();
        timer.stop();
        duraklamalar.push_back(double(enUzun) / 1e6);
        QObject::disconnect(baglanti);
        satir = grid->rows().rowCount();
    }
    std::printf("\"Duyurular\": %d announcements, %d runs\n", satir, kTur);
    std::printf("shown to pictures painted   median %8.2f ms   max %8.2f ms\n", bench::median(sureler),
                *std::max_element(sureler.begin(), sureler.end()));
    std::printf("longest UI stall            median %8.2f ms   max %8.2f ms\n", bench::median(duraklamalar),
                *std::max_element(duraklamalar.begin(), duraklamalar.end()));
    server.stop();
    return 0;
}
