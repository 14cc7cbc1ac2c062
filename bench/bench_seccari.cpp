// The sales representative's two lists on the full demo account base (220 accounts and a
// year of business): "Tüm Carileri Listeler" in the customer selection (CariAra with an empty
// text) for the representative with the most accounts, and "Göster" in the reports window for
// the orders taken in a year, against a real vexor-server in this process, through the real
// windows (offscreen).
#include "../tests/demoserver.h"
#include "../tests/guidriver.h"

#include "common/sysinfo.h"
#include "dialogs/ordering/raporform.h"
#include "dialogs/ordering/seccari.h"
#include "server/remotecall.h"
#include "server/tablecodec.h"
#include "proxim.h"

#include <QApplication>
#include <QDateEdit>
#include <QElapsedTimer>
#include <QStandardPaths>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kTur = 7;

double ortanca(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

template <class F>
std::vector<double> olc(F &&islem)
{
    std::vector<double> sureler;
    for (int i = 0; i < kTur; ++i) {
        QElapsedTimer t;
        t.start();
        islem();
        sureler.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    return sureler;
}

void yaz(const char *ad, const std::vector<double> &ms, int satir)
{
    const QByteArray baslik = QString::fromUtf8(ad).leftJustified(44).toUtf8();
    std::printf("%s median %8.2f ms   min %8.2f ms   max %8.2f ms   (%d rows)\n", baslik.constData(), ortanca(ms),
                *std::min_element(ms.begin(), ms.end()), *std::max_element(ms.begin(), ms.end()), satir);
}

// The record the log-in leaves for a user: the server's, on this machine.
TSonucBilgisi oturum(DemoServer &server, Connection &bag, const QString &user)
{
    server.enroll(user);
    signIn(bag, user);
    TSonucBilgisi b;
    callRemoteOnce(bag, b, [&](RemoteCall &call) { b.Kopyala(*call.proxy().BuyukGetir(BilgisayarIdVer())); });
    b.setBILGISAYARID(BilgisayarIdVer());
    return b;
}

} // namespace

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    setMessagePresenter(std::make_shared<RecordingPresenter>());

    // The demo's whole account base; the stock catalogue is small, it plays no part here.
    DemoServer server;
    server.db = Database::create(server.dir.filePath(u"demo.db"_s));
    DemoOptions options;
    options.stocks = 3000;
    QElapsedTimer seeding;
    seeding.start();
    server.demo = seedDemoData(*server.db, options);
    std::printf("seeded %d accounts, %d orders in %.1f s\n", server.demo.accounts, server.demo.orders,
                double(seeding.elapsed()) / 1000);
    ServerSettings settings;
    settings.port = 0;
    settings.webPort = 0;
    settings.databasePath = server.db->path();
    server.app = std::make_unique<AppServer>(settings, std::make_shared<TServerMethods1>(settings, server.db));
    server.app->start();

    Connection bag;
    bag.HostName = u"127.0.0.1"_s;
    bag.Port = server.app->port();

    // The representative with the most active accounts, and the sales manager (every order).
    QSqlQuery q = server.db->exec(u"SELECT u.name, COUNT(*) FROM users u JOIN accounts a ON a.rep_id = u.rep_id "
                                  "WHERE u.kind = 1 AND u.active = 1 AND a.active = 1 GROUP BY u.id ORDER BY COUNT(*) DESC LIMIT 1"_s);
    if (!q.next()) {
        std::fprintf(stderr, "bench_seccari: the demo data has no representative\n");
        return 1;
    }
    const QString temsilci = q.value(0).toString();
    // An open read would keep its snapshot and block the log-in's write below.
    q.finish();
    const std::optional<DemoServer::User> mudur = server.user(2);
    if (!mudur) {
        std::fprintf(stderr, "bench_seccari: the demo data has no sales manager\n");
        return 1;
    }

    std::printf("%d runs each\n", kTur);
    {
        TSonucBilgisi bilgi = oturum(server, bag, temsilci);
        Tseccari secim;
        secim.bag = &bag;
        secim.bilgim = &bilgi;
        secim.SepetSayisiYaz();
        secim.TusSonuclari();
        secim.show();
        const std::vector<double> ms = olc([&] { secim.TumCarileriListele(); });
        const QByteArray ad = (u"\"Tüm Carileri Listeler\" ("_s + temsilci + u')').toUtf8();
        yaz(ad.constData(), ms, secim.CARILER.rowCount());
        // The remote call alone, without the grid.
        int satir = 0;
        const std::vector<double> cagri = olc([&] {
            callRemoteOnce(bag, bilgi, [&](RemoteCall &call) {
                MemTable t;
                copyReaderToTable(*call.proxy().CariAra(call.bilgi(), QString()), t);
                satir = t.rowCount();
            });
        });
        yaz("CariAra(\"\") call only", cagri, satir);
    }
    for (const QString &user : {temsilci, mudur->name}) {
        TSonucBilgisi bilgi = oturum(server, bag, user);
        Traporform rapor;
        rapor.bag = bag.clone();
        rapor.sbilgi = &bilgi;
        rapor.tarih1->setDate(QDate::currentDate().addYears(-1));
        rapor.show();
        const std::vector<double> ms = olc([&] { rapor.Button1Click(); });
        const QByteArray ad = (u"\"Alınan Siparişler\", a year ("_s + user + u')').toUtf8();
        yaz(ad.constData(), ms, rapor.siparis.rowCount());
    }
    server.stop();
    return 0;
}
