// The "Cari Ekstre" tab against a real vexor-server in this process on loopback, on the full
// demo data: the time from showing the tab to its rows painted (the worker's call, the running
// balance on the UI thread, the grid attached and painted), for the demo account with the
// longest statement and for an account given a statement of 50,000 rows. The running balance
// alone is timed as well.
#include "guibench.h"

#include "admin.h"
#include "appserver.h"
#include "seed/demodata.h"
#include "servermethods.h"
#include "storage/database.h"
#include "storage/schema.h"

#include "../tests/guidriver.h"
#include "../tests/signin.h"

#include "app/ekstrehesap.h"
#include "app/ekstresekmesi.h"
#include "app/tabcontext.h"
#include "platform/grid/gridview.h"
#include "server/baglantiu.h"
#include "server/connection.h"

#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace vexor;
using namespace vexor::test;

namespace {

constexpr int kTur = 5;
constexpr int kUzunEkstre = 50000;

void yaz(const QString &ad, const std::vector<double> &ms)
{
    const QByteArray baslik = ad.leftJustified(48).toUtf8();
    std::printf("%s median %9.2f ms   min %9.2f ms\n", baslik.constData(), bench::median(ms),
                *std::min_element(ms.begin(), ms.end()));
}

// Shows the statement tab of `carino` kTur times (another tab in between) and times each
// showing until the rows are painted. Returns false when a load did not show rows.
bool olc(const char *ad, int carino, Connection &bagc, const KurulumAyarlari &ayarlar)
{
    TSonucBilgisi bilgi;
    bilgi.setCARINO(carino);
    bilgi.setMusteriTipi(3);
    QWidget pencere;
    auto *duzen = new QVBoxLayout(&pencere);
    auto *sekmeler = new QTabWidget(&pencere);
    auto *bos = new QWidget;
    auto *sayfa = new QWidget;
    new QVBoxLayout(sayfa);
    sekmeler->addTab(bos, QStringLiteral("Stok Listesi"));
    sekmeler->addTab(sayfa, QStringLiteral("Cari Ekstre"));
    duzen->addWidget(sekmeler);
    TabContext baglam(bagc, bilgi, ayarlar, sekmeler, &pencere);
    TEkstreSekmesi sekme(baglam, sayfa, nullptr);
    pencere.resize(1350, 710);
    pencere.show();
    QApplication::processEvents();

    std::vector<double> sure;
    for (int i = 0; i < kTur; ++i) {
        sekmeler->setCurrentWidget(bos);
        QApplication::processEvents();
        QEventLoop bekle;
        QObject::connect(&sekme, &TEkstreSekmesi::yuklemeBitti, &bekle, &QEventLoop::quit);
        QElapsedTimer t;
        t.start();
        sekmeler->setCurrentWidget(sayfa);
        bekle.exec();
        sekme.cxGridDBTableView4->repaint();
        QApplication::processEvents();
        sure.push_back(double(t.nsecsElapsed()) / 1e6);
        if (sekme.EKSTRE.rowCount() == 0 || sekme.cxGridDBTableView4->table() != &sekme.EKSTRE)
            return false;
    }
    std::printf("%s: account %d, %d statement rows, %d runs\n", ad, carino, sekme.EKSTRE.rowCount(), kTur);
    yaz(QStringLiteral("  show \"Cari Ekstre\" to rows painted"), sure);

    std::vector<double> hesap;
    for (int i = 0; i < kTur; ++i) {
        QElapsedTimer t;
        t.start();
        EkstreBakiyeHesapla(sekme.EKSTRE);
        hesap.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    yaz(QStringLiteral("  running balance alone"), hesap);
    return true;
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
    seedDemoData(*db, DemoOptions{});
    std::printf("demo data seeded in %.1f s\n", double(tohum.elapsed()) / 1000);

    QSqlQuery enUzun = db->exec(QStringLiteral(
        "SELECT account_id, COUNT(*) FROM account_movements GROUP BY account_id ORDER BY 2 DESC, 1 LIMIT 1"));
    if (!enUzun.next()) {
        std::fprintf(stderr, "bench_ekstre: the demo data has no statement\n");
        return 1;
    }
    const int enUzunCari = enUzun.value(0).toInt();
    enUzun.finish();

    // Another account gets a statement of 50,000 movements, debits and credits of odd cents.
    QSqlQuery baska = db->exec(QStringLiteral("SELECT id FROM accounts WHERE id <> ? ORDER BY id LIMIT 1"), {enUzunCari});
    if (!baska.next()) {
        std::fprintf(stderr, "bench_ekstre: the demo data has a single account\n");
        return 1;
    }
    const int uzunCari = baska.value(0).toInt();
    baska.finish();
    {
        Transaction tx(*db);
        db->change(QStringLiteral("DELETE FROM account_movements WHERE account_id = ?"), {uzunCari});
        BatchInsert ekle(*db,
                         QStringLiteral("INSERT INTO account_movements (account_id, moved_at, kind, document_no, debit, "
                                        "credit, description)"),
                         7);
        const QDateTime baslangic(QDate(2020, 1, 1), QTime(9, 0));
        for (int i = 0; i < kUzunEkstre; ++i) {
            const bool borc = i % 3 != 2;
            const double tutar = double(1 + (i * 7919) % 250000) / 100.0;
            ekle.add({uzunCari, isoDateTime(baslangic.addSecs(qint64(i) * 1800)),
                      borc ? QStringLiteral("Satış Faturası") : QStringLiteral("Tahsilat"),
                      QStringLiteral("EVR%1").arg(i, 6, 10, QLatin1Char('0')), borc ? tutar : 0.0,
                      borc ? 0.0 : tutar * 2, QStringLiteral("deneme hareketi")});
        }
        ekle.flush();
        tx.commit();
    }

    ServerSettings settings;
    settings.port = 0;
    settings.webPort = 0;
    settings.databasePath = db->path();
    AppServer server(settings, std::make_shared<TServerMethods1>(settings, db));
    server.start();

    Connection bagc;
    bagc.HostName = QStringLiteral("127.0.0.1");
    bagc.Port = server.port();
    KurulumAyarlari ayarlar;
    ayarlar.saticiSunucusu = bagc.HostName;
    ayarlar.port = server.port();

    // Each statement is read by a representative of its account, who may read it.
    const auto hesabin = [&](const char *ad, int carino) {
        test::signInForAccount(bagc, *db, carino);
        return olc(ad, carino, bagc, ayarlar);
    };
    const bool ok = hesabin("longest demo statement", enUzunCari) && hesabin("statement of 50,000 rows", uzunCari);
    server.stop();
    if (!ok) {
        std::fprintf(stderr, "bench_ekstre: a statement did not load\n");
        return 1;
    }
    return 0;
}
