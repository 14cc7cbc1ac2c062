// The account tabs of the main window against a real vexor-server in this process, driven as a
// dealer would: "Cari Ekstre" with its running balance and the documents behind its rows,
// "Önceki Siparişler" with its menu, "Bakiyeler" with its embedded window, and the loads that
// come too late (another account, a newer load) or fail (the server stops while it answers).
#include "guimain.h"
#include "demoserver.h"
#include "guidriver.h"
#include "loggedinwindow.h"

#include "admin.h"
#include "app/bakiyesekmesi.h"
#include "app/ekstrehesap.h"
#include "app/ekstresekmesi.h"
#include "app/hesapgridleri.h"
#include "app/oncekisekmesi.h"
#include "app/tabcontext.h"
#include "app/tform1.h"
#include "common/errorreport.h"
#include "common/sysinfo.h"
#include "dialogs/ordering/ayrintifatura.h"
#include "dialogs/ordering/ayrintisiparis.h"
#include "dialogs/ordering/ayrintitahsilat.h"
#include "dialogs/ordering/bakiyesiparisler.h"
#include "dialogs/ordering/tumsiparisler.h"
#include "platform/gifresim.h"
#include "platform/grid/gridview.h"
#include "server/baglantiac.h"
#include "server/jsonwriter.h"
#include "server/tablecodec.h"

#include <QAction>
#include <QLabel>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <atomic>
#include <cmath>
#include <thread>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

// Upper bound in milliseconds for every wait on a load's signal or a polled condition. The waits
// return as soon as what they wait for happens, so this only limits how long a stuck load can hold
// up a test.
constexpr int kWaitMs = 60000;

// The real server methods; a statement can be held until released, and the balances count
// how often they were asked for.
class BekletenSunucu final : public TServerMethods1
{
public:
    using TServerMethods1::TServerMethods1;

    // When bekletSonraki is set, exchange(false) clears it in the same step, so only this one call
    // is held and a later load passes straight through. While blocked, the call counts itself in
    // bekleyen; tests poll that count to know the call has reached the server, and cleanup uses it
    // to decide how many releases it owes. The test thread later releases the semaphore, so this
    // call runs on a thread other than the test's, which is why the flags are atomics.
    EncodedTable CariEkstreVer(qint32 carino) override
    {
        if (bekletSonraki.exchange(false)) {
            ++bekleyen;
            // QSemaphore starts with no permits, so this blocks until birak() adds one.
            m_kapi.acquire();
            --bekleyen;
        }
        // Read after the hold, so a test can set or clear the flag while the call is still
        // waiting.
        if (kurusEkstresi)
            return onKurusEkstresi(carino);
        return TServerMethods1::CariEkstreVer(carino);
    }
    // Counts every request before delegating, so a test can compare the count before and after one
    // action and show that the action fetched exactly once.
    EncodedTable BakiyelerVer2(qint32 carino) override
    {
        ++bakiyeCagrisi;
        return TServerMethods1::BakiyelerVer2(carino);
    }
    // Adds one permit. A permit given while no call waits stays in the semaphore, and the next
    // held call would pass without blocking.
    void birak() { m_kapi.release(); }

    // Answers the statement with ten debits of 0,10 and one credit of 1,00 whose balance
    // columns say something else, so only the tab's own running balance can show 0 and " ".
    std::atomic<bool> kurusEkstresi = false;
    std::atomic<bool> bekletSonraki = false;
    std::atomic<int> bekleyen = 0;
    std::atomic<int> bakiyeCagrisi = 0;

private:
    // Rows 0 to 9 each debit 0.10; row 10 credits 1.00. Every BAKIYE is -7.77 and every D is "?",
    // so a correct balance can only come from the tab's own recomputation. Summing 0.10 ten times
    // in double gives 0.9999999999999999, not 1.0, so a naive running balance at row 10 ends near
    // -1.1e-16 instead of exactly 0.
    static EncodedTable onKurusEkstresi(qint32 carino)
    {
        JsonWriter w;
        TableEncoder t(w, {{u"CARINO"_s, FieldType::Int32, {}},
                           {u"TURADI"_s, FieldType::String, {}},
                           {u"BORC"_s, FieldType::Double, {}},
                           {u"ALACAK"_s, FieldType::Double, {}},
                           {u"BAKIYE"_s, FieldType::Double, {}},
                           {u"D"_s, FieldType::String, {}},
                           {u"IDNO"_s, FieldType::Int32, {}}});
        // `<= 10` yields 11 rows: ten debits and the final credit.
        for (int i = 0; i <= 10; ++i) {
            t.beginRow();
            t.addInt(carino);
            t.addString(i < 10 ? u"Satış Faturası" : u"Tahsilat");
            t.addDouble(i < 10 ? 0.10 : 0.0);
            t.addDouble(i < 10 ? 0.0 : 1.00);
            t.addDouble(-7.77);
            t.addString(u"?");
            t.addInt(0);
            t.endRow();
        }
        t.finish();
        return {w.take()};
    }

    QSemaphore m_kapi;
};

} // namespace

// All tests share one logged-in window and one server. QtTest runs the slots in declaration order,
// so the test that stops the server has to stay last.
class TstHesapSekmeleri : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void ekstreSonBakiyesiHesabinBakiyesidir();
    void ekstreBakiyesiniSekmeYazar();
    void ekstredenBelgeAcilir_data();
    void ekstredenBelgeAcilir();
    void oncekiSiparislerVeMenusu();
    void bakiyelerHerGosterildigindeYenidir();
    void gecKalanYuklemeBirakilir_data();
    void gecKalanYuklemeBirakilir();
    // Stops the server: the last one.
    void sunucuDurursaSatirlarKalir();

private:
    void sekmeyiGoster(QWidget *sayfa);
    void ekstreyiYukle();
    int ekstreSatiri(const QString &turadi) const;

    DemoServer m_server;
    // The methods object the server was started with, kept so tests can hold statements and count
    // balance requests.
    std::shared_ptr<BekletenSunucu> m_sunucu;
    std::shared_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<ExitRecorder> m_exits;
    std::unique_ptr<TForm1> m_form;
    // Texts passed to the unhandled-exception handler during the current test; cleanup fails the
    // test if any arrived.
    QStringList m_reports;
};

void TstHesapSekmeleri::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    // Set before start. A short grace time lets the final test's stop give up on the held
    // statement quickly.
    m_server.stopGraceSeconds = 1;
    // The server is started with the holding methods before the window logs in, so every call the
    // window makes goes through BekletenSunucu.
    m_sunucu = m_server.startWith<BekletenSunucu>();
    setClientVersion(*m_server.db, 1);
    m_presenter = std::make_shared<RecordingPresenter>();
    // Installed before login so that every message the window shows is recorded rather than
    // displayed.
    setMessagePresenter(m_presenter);
    m_exits = std::make_unique<ExitRecorder>();
    const std::optional<DemoServer::User> bayi = m_server.user(3);
    QVERIFY(bayi);
    m_form = loggedInWindow(m_server, *bayi);
    QVERIFY(m_form);
    // Tests use this account number in their database queries to get the figures the tabs must
    // match.
    QVERIFY(m_form->sbilgi.CARINO() > 0);
}

void TstHesapSekmeleri::cleanupTestCase()
{
    // The window is destroyed while the server object still exists.
    m_form.reset();
    m_exits.reset();
    setMessagePresenter(nullptr);
    m_server.stop();
}

void TstHesapSekmeleri::init()
{
    // Each test checks only the messages and reports it caused itself.
    m_presenter->requests.clear();
    m_reports.clear();
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
}

void TstHesapSekmeleri::cleanup()
{
    // Releases any statement still held so no server call is left blocked. The 20 ms wait gives
    // the released call time to decrement bekleyen before the count is checked again.
    while (m_sunucu->bekleyen > 0) {
        m_sunucu->birak();
        QTest::qWait(20);
    }
    // A hold set but never consumed would otherwise catch the next test's first load.
    m_sunucu->bekletSonraki = false;
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    setUnhandledExceptionHandler({});
    QVERIFY(m_exits->codes.isEmpty());
    // Returning to the stock list means the next test's sekmeyiGoster starts from a different tab.
    m_form->sPageControl1->setCurrentWidget(m_form->sstoklistesi);
}

// For a QTabWidget, setting the current widget to the page already shown does not emit
// currentChanged. Switching away first forces a real show of the page, and with it a fresh load.
void TstHesapSekmeleri::sekmeyiGoster(QWidget *sayfa)
{
    if (m_form->sPageControl1->currentWidget() == sayfa)
        m_form->sPageControl1->setCurrentWidget(m_form->sstoklistesi);
    m_form->sPageControl1->setCurrentWidget(sayfa);
}

void TstHesapSekmeleri::ekstreyiYukle()
{
    // The spy is attached before the tab is shown, so the finished signal cannot slip past it.
    QSignalSpy bitti(m_form->ekstreSekmesi, &TEkstreSekmesi::yuklemeBitti);
    sekmeyiGoster(m_form->sccariekstre);
    QVERIFY(bitti.wait(kWaitMs));
}

// Scans from the last row backwards, so it returns the latest movement of that kind. It returns -1
// when there is none, and callers fail the test on -1.
int TstHesapSekmeleri::ekstreSatiri(const QString &turadi) const
{
    const MemTable &e = m_form->ekstreSekmesi->EKSTRE;
    const int c = e.fieldIndex(u"TURADI");
    for (int row = e.rowCount() - 1; row >= 0; --row) {
        if (e.asString(row, c) == turadi)
            return row;
    }
    return -1;
}

void TstHesapSekmeleri::ekstreSonBakiyesiHesabinBakiyesidir()
{
    ekstreyiYukle();
    TEkstreSekmesi &s = *m_form->ekstreSekmesi;
    const MemTable &e = s.EKSTRE;
    QVERIFY(e.rowCount() > 1);
    QCOMPARE(s.cxGridDBTableView4->table(), &e);
    QVERIFY(s.cxGridDBTableView4->isEnabled());
    QVERIFY(m_form->gifekstre->isHidden());
    QVERIFY(!s.cxGridDBTableView4->isSortingEnabled());
    // No badge on this tab.
    QCOMPARE(m_form->sekmeBasligi(m_form->sccariekstre), u"Cari Ekstre"_s);

    // The account's balance as the books hold it: every debit less every credit.
    const std::optional<QVariant> borc = m_server.db->scalar(
        u"SELECT ROUND(SUM(debit) - SUM(credit), 2) FROM account_movements WHERE account_id = ?"_s,
        {m_form->sbilgi.CARINO()});
    QVERIFY(borc);
    const int bakiye = e.fieldIndex(u"BAKIYE");
    const int yon = e.fieldIndex(u"D");
    const double son = e.asDouble(e.rowCount() - 1, bakiye);
    // Both sides are compared in whole kuruş to avoid floating-point mismatch. For example, a
    // balance of 1234.5 becomes 123450 on each side.
    QCOMPARE(qRound64(son * 100), qRound64(borc->toDouble() * 100));
    // Each balance is exactly a number of kuruş and its side says which way it points.
    const int borcKolonu = e.fieldIndex(u"BORC");
    const int alacakKolonu = e.fieldIndex(u"ALACAK");
    // Recomputes the balance row by row in integer kuruş, so each row's expected value is an exact
    // kurus / 100. For example, a 0.10 debit followed by a 1.00 credit gives 10, then -90 kuruş,
    // so the expected balance is -0.9 with side "A".
    qint64 kurus = 0;
    for (int row = 0; row < e.rowCount(); ++row) {
        kurus += qRound64(e.asDouble(row, borcKolonu) * 100) - qRound64(e.asDouble(row, alacakKolonu) * 100);
        QCOMPARE(e.asDouble(row, bakiye), double(kurus) / 100.0);
        QCOMPARE(e.asString(row, yon), kurus > 0 ? u"B"_s : kurus < 0 ? u"A"_s : u" "_s);
    }
    // The footer sums the debits and the credits.
    const SummaryValue borcToplami = s.cxGridDBTableView4->footerValue(u"BORC");
    const SummaryValue alacakToplami = s.cxGridDBTableView4->footerValue(u"ALACAK");
    // The footer's debit total less its credit total must also give the books' balance. The TARIH
    // footer counts one per row.
    QCOMPARE(qRound64((borcToplami.sum - alacakToplami.sum) * 100), qRound64(borc->toDouble() * 100));
    QCOMPARE(s.cxGridDBTableView4->footerValue(u"TARIH").count, qint64(e.rowCount()));
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstHesapSekmeleri::ekstreBakiyesiniSekmeYazar()
{
    // The flag is set only around this one load, so later tests get the real statement again.
    m_sunucu->kurusEkstresi = true;
    ekstreyiYukle();
    m_sunucu->kurusEkstresi = false;
    const MemTable &e = m_form->ekstreSekmesi->EKSTRE;
    QCOMPARE(e.rowCount(), 11);
    const int bakiye = e.fieldIndex(u"BAKIYE");
    const int yon = e.fieldIndex(u"D");
    for (int row = 0; row < 10; ++row) {
        // Row r must read exactly (r+1)/10. For example, row 2 must be 0.3, whereas 0.1+0.1+0.1 in
        // double is 0.30000000000000004, so a plain running sum of doubles would fail here.
        QCOMPARE(e.asDouble(row, bakiye), (row + 1) / 10.0);
        QCOMPARE(e.asString(row, yon), u"B"_s);
    }
    // The books balance: exactly 0 and a blank side, not a remainder of floating point.
    QCOMPARE(e.asDouble(10, bakiye), 0.0);
    // QCOMPARE treats -0.0 as equal to 0.0, so the sign bit is checked separately.
    QVERIFY(!std::signbit(e.asDouble(10, bakiye)));
    QCOMPARE(e.asString(10, yon), u" "_s);
    QCOMPARE(m_form->ekstreSekmesi->cxGridDBTableView4->rowCount(), 11);
}

void TstHesapSekmeleri::ekstredenBelgeAcilir_data()
{
    QTest::addColumn<QString>("turadi");
    QTest::newRow("fatura") << u"Satış Faturası"_s;
    QTest::newRow("tahsilat") << u"Tahsilat"_s;
}

// Selects the latest movement of the given kind and opens its document twice: once through the
// menu action H1 and once through a double click. Both must show the same number of lines.
// whenShown returns the timer that drives the dialog, reading it and clicking Kapat so the modal
// call returns; surucu keeps that timer for as long as the dialog may appear.
void TstHesapSekmeleri::ekstredenBelgeAcilir()
{
    QFETCH(QString, turadi);
    ekstreyiYukle();
    TEkstreSekmesi &s = *m_form->ekstreSekmesi;
    const int row = ekstreSatiri(turadi);
    QVERIFY2(row >= 0, "the demo account has no such movement");
    const qint32 idno = qint32(s.EKSTRE.asInt(row, s.EKSTRE.fieldIndex(u"IDNO")));
    QVERIFY(s.cxGridDBTableView4->setCurrentRow(row));

    int satirlar = -1;
    bool pdfAl = false;
    qint32 sirano = -1;
    std::shared_ptr<QTimer> surucu;
    // Kind 2 opens the invoice dialog; any other kind opens the collection dialog.
    if (HareketTuru(turadi) == 2) {
        surucu = whenShown<Tayrinti_fatura>([&](Tayrinti_fatura *w) {
            satirlar = w->fatura.rowCount();
            w->Kapat->click();
        });
    } else {
        surucu = whenShown<Tayrinti_tahsilat>([&](Tayrinti_tahsilat *w) {
            satirlar = w->TAH.rowCount();
            pdfAl = w->belgeyaz->isVisibleTo(w);
            sirano = w->sirano;
            w->Kapat->click();
        });
    }
    // The menu item, then the double click: both open the same document.
    s.H1->trigger();
    // The driver runs while trigger() is still inside the modal dialog, so a positive count shows
    // the dialog appeared and loaded lines before trigger returned.
    QVERIFY(satirlar > 0);
    const int menudenSatirlar = satirlar;
    satirlar = -1;
    surucu = HareketTuru(turadi) == 2
                 ? whenShown<Tayrinti_fatura>([&](Tayrinti_fatura *w) { satirlar = w->fatura.rowCount(); w->Kapat->click(); })
                 : whenShown<Tayrinti_tahsilat>([&](Tayrinti_tahsilat *w) { satirlar = w->TAH.rowCount(); w->Kapat->click(); });
    emit s.cxGridDBTableView4->rowDoubleClicked(row, u"TURADI"_s);
    QCOMPARE(satirlar, menudenSatirlar);

    // COALESCE maps a collection with no web payment to 0. sirano must equal that value, and "PDF
    // Al" is visible only when it is above 0.
    if (HareketTuru(turadi) == 1) {
        // "PDF Al" exactly when a web payment is behind the collection.
        const std::optional<QVariant> odeme =
            m_server.db->scalar(u"SELECT COALESCE(web_payment_id, 0) FROM collections WHERE id = ?"_s, {idno});
        QVERIFY(odeme);
        QCOMPARE(sirano, odeme->toInt());
        QCOMPARE(pdfAl, odeme->toInt() > 0);
    }
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstHesapSekmeleri::oncekiSiparislerVeMenusu()
{
    TOncekiSekmesi &s = *m_form->oncekiSekmesi;
    QSignalSpy bitti(&s, &TOncekiSekmesi::yuklemeBitti);
    sekmeyiGoster(m_form->sonceki);
    QVERIFY(bitti.wait(kWaitMs));
    const std::optional<QVariant> siparisler =
        m_server.db->scalar(u"SELECT COUNT(*) FROM orders WHERE account_id = ?"_s, {m_form->sbilgi.CARINO()});
    QVERIFY(siparisler && siparisler->toInt() > 0);
    // The tab must list exactly the account's orders as the database holds them.
    QCOMPARE(s.ONCEKILER.rowCount(), siparisler->toInt());
    QCOMPARE(s.cxGridDBTableView2->table(), &s.ONCEKILER);
    QCOMPARE(s.cxGridDBTableView2->columnWidth(u"VERENINNOTU"), kNotKolonuGenisligi);
    QCOMPARE(s.cxGridDBTableView2->columnWidth(u"ALANNOTU"), kNotKolonuGenisligi);
    QCOMPARE(m_form->sekmeBasligi(m_form->sonceki), u"Önceki Siparişler"_s);

    // "Siparişi İncele" on the last row: the order's lines and its footer record.
    const int row = s.ONCEKILER.rowCount() - 1;
    QVERIFY(s.cxGridDBTableView2->setCurrentRow(row));
    const qint32 idno = qint32(s.ONCEKILER.asInt(row, s.ONCEKILER.fieldIndex(u"IDNO")));
    const std::optional<QVariant> satirSayisi =
        m_server.db->scalar(u"SELECT COUNT(*) FROM order_lines WHERE order_id = ?"_s, {idno});
    QVERIFY(satirSayisi);
    int satirlar = -1;
    QString veren;
    auto surucu = whenShown<Tayrinti_siparis>([&](Tayrinti_siparis *w) {
        satirlar = w->sepet.rowCount();
        veren = w->_veren->text();
        w->Button1->click();
    });
    s.S1->trigger();
    QCOMPARE(satirlar, satirSayisi->toInt());
    QVERIFY(!veren.isEmpty());

    // "Sipariş Bakiyeleriniz": modal, loaded, a dealer of kind 3 sees no "Durum".
    int bakiyeler = -1;
    bool durum = true, ilkFiyat = true;
    surucu = whenShown<Tbakiyesiparisler>([&](Tbakiyesiparisler *w) {
        // An inactive table is recorded as -1, so a dialog that never loaded fails the check
        // below.
        bakiyeler = w->bakiyesepet.isActive() ? w->bakiyesepet.rowCount() : -1;
        durum = w->grid()->isColumnShown(u"DURUM");
        ilkFiyat = w->grid()->isColumnShown(u"ILKFIYAT");
        w->Button1->click();
    });
    const int once = m_sunucu->bakiyeCagrisi;
    s.SipariBakiyeleriniz1->trigger();
    // Opening the dialog must cause exactly one balance request.
    QCOMPARE(m_sunucu->bakiyeCagrisi.load(), once + 1);
    QVERIFY(bakiyeler >= 0);
    // DURUM is shown exactly when the customer type is not 3. ILKFIYAT is never shown.
    QCOMPARE(durum, m_form->sbilgi.MusteriTipi() != 3);
    QVERIFY(!ilkFiyat);

    // "Tüm Siparişler": every stock.
    qint32 stokno = -1;
    int tumu = -1;
    surucu = whenShown<Ttumsiparisler>([&](Ttumsiparisler *w) {
        stokno = w->stokno;
        tumu = w->bakiyesepet.rowCount();
        w->Button1->click();
    });
    s.T1->trigger();
    QCOMPARE(stokno, 0);
    QVERIFY(tumu > 0);
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstHesapSekmeleri::bakiyelerHerGosterildigindeYenidir()
{
    TBakiyeSekmesi &s = *m_form->bakiyeSekmesi;
    // Depends on no earlier test having shown the balances tab. The modal dialog opened in
    // oncekiSiparislerVeMenusu does not set this pointer.
    QVERIFY(!s.benimbakiyesiparisler);
    const int once = m_sunucu->bakiyeCagrisi;
    sekmeyiGoster(m_form->sTabbakiyeler);
    QPointer<Tbakiyesiparisler> ilk = s.benimbakiyesiparisler;
    QVERIFY(ilk);
    QCOMPARE(m_sunucu->bakiyeCagrisi.load(), once + 1);
    QCOMPARE(ilk->parentWidget(), m_form->sTabbakiyeler);
    QVERIFY(!ilk->isWindow());
    QVERIFY(ilk->isVisible());
    QVERIFY(ilk->Button1->isHidden());
    // The embedded window is a child of the tab page, fills it, and hides its own close button.
    QCOMPARE(ilk->size(), m_form->sTabbakiyeler->size());
    QVERIFY(ilk->bakiyesepet.isActive());

    // Leaving frees it; coming back builds and loads another.
    m_form->sPageControl1->setCurrentWidget(m_form->sonceki);
    // The tab drops its pointer at once. The QPointer goes null only when the object is actually
    // deleted, which may happen later in the event loop, hence the polling wait.
    QVERIFY(!s.benimbakiyesiparisler);
    QTRY_VERIFY_WITH_TIMEOUT(!ilk, kWaitMs);
    m_form->sPageControl1->setCurrentWidget(m_form->sTabbakiyeler);
    QVERIFY(s.benimbakiyesiparisler);
    // Coming back builds a second window and fetches the balances again.
    QCOMPARE(m_sunucu->bakiyeCagrisi.load(), once + 2);
    QVERIFY(s.benimbakiyesiparisler->isVisible());
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstHesapSekmeleri::gecKalanYuklemeBirakilir_data()
{
    QTest::addColumn<bool>("cariDegisir");
    QTest::newRow("başka cari") << true;
    QTest::newRow("daha yeni yükleme") << false;
}

// Holds the statement call of a second load on the server, then makes it late. In one case the
// account changes, which empties the rows at once. In the other case, a newer unheld load finishes
// first, so the count is 1 and the row count is unchanged. After the release, the late answer
// still ends its load, bringing the count to 1 or 2 respectively, but it must leave the rows
// exactly as they were.
void TstHesapSekmeleri::gecKalanYuklemeBirakilir()
{
    QFETCH(bool, cariDegisir);
    ekstreyiYukle();
    TEkstreSekmesi &s = *m_form->ekstreSekmesi;
    const int satirlar = s.EKSTRE.rowCount();
    QVERIFY(satirlar > 0);

    QSignalSpy bitti(&s, &TEkstreSekmesi::yuklemeBitti);
    m_sunucu->bekletSonraki = true;
    // Called directly because the statement tab is already current after ekstreyiYukle.
    s.sccariekstreShow();
    QTRY_COMPARE_WITH_TIMEOUT(m_sunucu->bekleyen.load(), 1, kWaitMs);
    QVERIFY(s.loading());
    if (cariDegisir) {
        // The account changes while the statement is on its way: its rows are the old account's.
        m_form->sekmeBaglami().accountHasChanged();
        QCOMPARE(s.EKSTRE.rowCount(), 0);
    } else {
        // A newer load answers first.
        s.sccariekstreShow();
        QTRY_COMPARE_WITH_TIMEOUT(bitti.count(), 1, kWaitMs);
        QCOMPARE(s.EKSTRE.rowCount(), satirlar);
    }
    m_sunucu->birak();
    QTRY_COMPARE_WITH_TIMEOUT(bitti.count(), cariDegisir ? 1 : 2, kWaitMs);
    // The late answer changed nothing: an emptied statement stays empty, the newer one stays.
    QCOMPARE(s.EKSTRE.rowCount(), cariDegisir ? 0 : satirlar);
    QVERIFY(!s.loading());
    QCOMPARE(s.cxGridDBTableView4->table(), &s.EKSTRE);
    QVERIFY(s.cxGridDBTableView4->isEnabled());
    QVERIFY(m_presenter->requests.isEmpty());
}

// Holds a statement on the server, then stops the server from another thread, so the test thread
// stays free to run the event loop until the tab ends its load. The tab must show the connection
// message exactly once and keep its earlier rows, with the grid still bound, enabled and not
// showing the loading image.
void TstHesapSekmeleri::sunucuDurursaSatirlarKalir()
{
    ekstreyiYukle();
    TEkstreSekmesi &s = *m_form->ekstreSekmesi;
    const int satirlar = s.EKSTRE.rowCount();
    QVERIFY(satirlar > 0);

    QSignalSpy bitti(&s, &TEkstreSekmesi::yuklemeBitti);
    m_sunucu->bekletSonraki = true;
    sekmeyiGoster(m_form->sccariekstre);
    QTRY_COMPARE_WITH_TIMEOUT(m_sunucu->bekleyen.load(), 1, kWaitMs);
    // The server stops while it prepares the answer, and the answer takes longer than the
    // stop's grace time: the network side goes, so the answer never leaves.
    std::thread durdur([this] { m_server.stop(); });
    QVERIFY(bitti.wait(kWaitMs));
    // Released before the join, so the server thread is not left blocked on the semaphore.
    m_sunucu->birak();
    durdur.join();
    QCOMPARE(m_presenter->texts(), QStringList{kBaglantiKurulamiyor});
    QCOMPARE(s.EKSTRE.rowCount(), satirlar);
    QCOMPARE(s.cxGridDBTableView4->table(), &s.EKSTRE);
    QCOMPARE(s.cxGridDBTableView4->rowCount(), satirlar);
    QVERIFY(s.cxGridDBTableView4->isEnabled());
    QVERIFY(m_form->gifekstre->isHidden());
}

VEXOR_GUI_TEST_MAIN(TstHesapSekmeleri)
#include "tst_hesapsekmeleri.moc"
