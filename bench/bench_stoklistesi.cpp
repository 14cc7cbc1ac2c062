// The stock search as the user sees it: from Enter in the search box to the rows painted in
// the grid, for a result of 500 rows (the server's cap) on catalogues of 50,000 and 500,000
// stocks, and the longest time the UI thread did not get round to a 2 ms heartbeat timer
// during each search (how long the window stood still).
//
// One process: a real vexor-server (seeded demo database, remote methods, web endpoints) and
// the real main window, logged in as the demo dealer, offscreen unless QT_QPA_PLATFORM says
// otherwise. Stock counts can be given as arguments instead of the two defaults.
#include "guibench.h"

#include "../tests/loggedinwindow.h"

#include "app/stoksekmesi.h"
#include "app/tform1.h"
#include "platform/application.h"
#include "platform/grid/gridview.h"
#include "platform/vexorstyle.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexor;
using namespace vexor::test;

namespace {

constexpr int kWarmUp = 3;
constexpr int kRuns = 15;

double maximum(const std::vector<double> &v)
{
    return *std::max_element(v.begin(), v.end());
}

// Notes when the grid's rows are painted.
class BoyaGozcusu : public QObject
{
public:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && bekliyor) {
            bekliyor = false;
            boyandi = saat->nsecsElapsed() / 1e6;
        }
        return QObject::eventFilter(watched, event);
    }
    const QElapsedTimer *saat = nullptr;
    bool bekliyor = false;
    double boyandi = -1;
};

struct Olcum
{
    double tamam = 0;    // Enter -> completion ran
    double boyandi = 0;  // Enter -> rows painted
    double durgun = 0;   // longest heartbeat gap
    int satir = 0;
};

Olcum ara(TForm1 &form, const QString &text)
{
    form.araedit->setText(text);
    QElapsedTimer saat;
    BoyaGozcusu goz;
    goz.saat = &saat;
    QWidget *viewport = form.stokSekmesi->cxGrid1DBTableView1->treeView()->viewport();
    viewport->installEventFilter(&goz);

    double son = 0, durgun = 0;
    QTimer kalp;
    kalp.setTimerType(Qt::PreciseTimer);
    kalp.setInterval(2);
    QObject::connect(&kalp, &QTimer::timeout, [&] {
        const double simdi = saat.nsecsElapsed() / 1e6;
        durgun = std::max(durgun, simdi - son);
        son = simdi;
    });

    Olcum o;
    QEventLoop bekle;
    QObject::connect(form.stokSekmesi, &TStokSekmesi::aramaTamamlandi, &bekle, [&] {
        o.tamam = saat.nsecsElapsed() / 1e6;
        // The rows are shown by the grid's next paint after the completion.
        goz.bekliyor = true;
    });
    QTimer kontrol;
    kontrol.setInterval(1);
    QObject::connect(&kontrol, &QTimer::timeout, &bekle, [&] {
        if ((o.tamam > 0 && !goz.bekliyor) || saat.elapsed() > 60000)
            bekle.quit();
    });
    kontrol.start();

    kalp.start();
    saat.start();
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"));
    QCoreApplication::sendEvent(form.araedit, &enter);
    bekle.exec();
    // One more heartbeat after the paint: the gap that ends there belongs to this search.
    QEventLoop son2;
    QTimer::singleShot(5, &son2, &QEventLoop::quit);
    son2.exec();
    kalp.stop();
    viewport->removeEventFilter(&goz);
    QObject::disconnect(form.stokSekmesi, &TStokSekmesi::aramaTamamlandi, &bekle, nullptr);

    o.boyandi = goz.boyandi;
    o.durgun = durgun;
    o.satir = form.stokSekmesi->stok.rowCount();
    return o;
}

int olc(int stocks, const QString &text)
{
    DemoServer server;
    server.options = DemoOptions{};
    server.options.stocks = stocks;
    QElapsedTimer seedTimer;
    seedTimer.start();
    server.start();
    std::printf("\n%d stocks (seeded in %.1f s)\n", stocks, seedTimer.elapsed() / 1000.0);
    std::fflush(stdout);
    const std::optional<DemoServer::User> dealer = server.user(3);
    if (!dealer) {
        std::fprintf(stderr, "bench_stoklistesi: the demo data has no dealer\n");
        return 1;
    }
    // Logged in, its start-up sequence run, shown.
    const std::unique_ptr<TForm1> window = loggedInWindow(server, *dealer);
    if (!window) {
        std::fprintf(stderr, "bench_stoklistesi: the log-in did not succeed\n");
        return 1;
    }
    TForm1 &form = *window;

    std::vector<double> tamam, boyandi, durgun;
    int satir = -1;
    for (int i = 0; i < kWarmUp + kRuns; ++i) {
        const Olcum o = ara(form, text);
        if (satir >= 0 && o.satir != satir) {
            std::fprintf(stderr, "bench_stoklistesi: the result changed from %d to %d rows\n", satir, o.satir);
            return 1;
        }
        satir = o.satir;
        if (i < kWarmUp)
            continue;
        tamam.push_back(o.tamam);
        boyandi.push_back(o.boyandi);
        durgun.push_back(o.durgun);
    }
    std::printf("  \"%s\": %d rows, %d searches\n", qPrintable(text), satir, kRuns);
    std::printf("  Enter -> completion    median %7.1f ms   max %7.1f ms\n", bench::median(tamam), maximum(tamam));
    std::printf("  Enter -> rows painted  median %7.1f ms   max %7.1f ms\n", bench::median(boyandi), maximum(boyandi));
    std::printf("  longest UI stall       median %7.1f ms   max %7.1f ms   (heartbeat every 2 ms)\n", bench::median(durgun),
                maximum(durgun));
    std::fflush(stdout);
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

    std::vector<int> sizes;
    for (int i = 1; i < argc; ++i)
        sizes.push_back(std::max(1000, QByteArray(argv[i]).toInt()));
    if (sizes.empty())
        sizes = {50000, 500000};
    std::printf("Stock list: Enter in the search box to 500 rows in the grid, in the real main window\n");
    for (int stocks : sizes) {
        // "FREN" is in the name of about a tenth of the demo stocks: always the full 500.
        if (olc(stocks, QStringLiteral("FREN")) != 0)
            return 1;
    }
    return 0;
}
