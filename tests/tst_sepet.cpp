// The "Sepet" tab driven offscreen against a real vexor-server in this process: loading the
// tab, marks and totals, changing and deleting lines, the checks before sending, sending an
// order and what a failed one leaves behind. The server is the real one with a thin layer that
// notes what some calls carried, so that a test can tell what reached the server.
#include "demoserver.h"
#include "guidriver.h"
#include "loggedinwindow.h"
#include "notingserver.h"
#include "tablefields.h"

#include "app/sepethesap.h"
#include "app/sepetsekmesi.h"
#include "app/tform1.h"
#include "common/errorreport.h"
#include "common/formats.h"
#include "common/sysinfo.h"
#include "dialogs/login/onaysip.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "platform/grid/gridview.h"
#include "platform/tabbadge.h"
#include "proxim.h"
#include "server/connection.h"
#include "server/remotecall.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QTreeView>
#include <QtTest>

#include <mutex>

using namespace vexor;
using namespace vexor::test;

namespace {

// Upper bound in milliseconds for every signal wait and QTRY loop here; those return as soon as
// their condition holds, so this much time is spent only when the condition never comes.
constexpr int kWaitMs = 60000;

struct Stok
{
    // The stocks table id; tests compare it with the cart's STOKNO column and with
    // order_lines.stock_id.
    qint32 no;
    QString barkod;
    QString adi;
    // VAT rate and list price as stored; sepeteEkle passes both to the server unchanged.
    double kdv;
    double fiyat;
};


// Double-clicks a cell of the grid the way a user does.
void hucreyeCiftTikla(GridView *grid, int tabloSatiri, const QString &alan)
{
    // A false result fails the test, but QVERIFY in a void helper returns only from this helper,
    // so the calling test keeps running after it.
    QVERIFY(grid->setCurrentRow(tabloSatiri));
    grid->setCurrentField(alan);
    // The tree view's current index follows the row and field set on the grid just above.
    QTreeView *tv = grid->treeView();
    const QModelIndex idx = tv->currentIndex();
    QVERIFY(idx.isValid());
    // Scrolling first keeps visualRect from coming back empty for a cell outside the visible area.
    tv->scrollTo(idx);
    const QRect r = tv->visualRect(idx);
    QVERIFY(!r.isEmpty());
    // Item views take mouse input on their viewport, so the double click goes there, at the middle
    // of the cell.
    QTest::mouseDClick(tv->viewport(), Qt::LeftButton, {}, r.center());
}

// NETTUTAR of every line, marked or not.
double sepetToplamiHepsi(const MemTable &t)
{
    double toplam = 0;
    // fieldOf turns the column name into the index that asDouble needs.
    const int c = fieldOf(t, "NETTUTAR");
    for (int r = 0; r < t.rowCount(); ++r)
        toplam += t.asDouble(r, c);
    return toplam;
}

} // namespace

// One dealer window, m_form, is shared by every test: init empties its cart on the server and
// clears the notes and messages, and cleanup releases held warnings and checks that no report or
// exit was recorded.
class TstSepet : public QObject
{
    Q_OBJECT

private slots:
    // QtTest calls initTestCase once before all tests and cleanupTestCase once after them; init
    // and cleanup run around each test function, once per data row.
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void sekmeAcilir();
    void siparisGonderilir();
    // Each _data function adds rows, and its test runs once per row with init and cleanup around
    // each run.
    void gonderReddedilir_data();
    void gonderReddedilir();
    void hepsiniSecKaldir();
    void hepsiniSecSilinmisSatir_data();
    void hepsiniSecSilinmisSatir();
    void seciliHucreIsaretler_data();
    void seciliHucreIsaretler();
    void satirDegisir_data();
    void satirDegisir();
    void temsilciFiyatDegistirir();
    void satirSilinir_data();
    void satirSilinir();
    void hepsiSilinir_data();
    void hepsiSilinir();
    void kargoFirmalari();
    void basarisizSiparis_data();
    void basarisizSiparis();
    void baglantiYok();
    void cariDegisir();
    void eskiCarininUyarisiGosterilmez();
    void excelKaydet();

private:
    // tip is the user kind given to DemoServer::user: 3 gives the dealer behind m_form, 1 a
    // representative. The result is null when the demo has no such user.
    std::unique_ptr<TForm1> girisYap(int tip);
    // Dereferences m_form, so it is valid only after initTestCase has logged in.
    TSepetSekmesi &sepet() { return *m_form->sepetSekmesi; }
    // The first adet active stocks with a positive list price, ordered by id, so repeated calls
    // give the same stocks in the same order; fewer come back when fewer exist.
    std::vector<Stok> stoklar(int adet) const;
    // Writes to the database directly, without going through the client.
    void sepetiBosalt(int carino);
    // Returns SepetEkle2's result; every caller expects 1.
    qint32 sepeteEkle(TForm1 &form, const Stok &s, double miktar);
    // The tab shown again: cart, lists and the overdue warning all in.
    void sekmeyiAc(TForm1 &form);
    // Three lines, the first and the third marked, delivery and cargo chosen, ready to send.
    void gondermeyeHazirla(const QString &not_);
    // Read directly from the database. Orders from earlier tests remain, so callers compare a
    // count before and after rather than an absolute number.
    int siparisSayisi(int carino) const;
    // The stored selected flag of each cart line, in id order; tests compare it line by line with
    // the table's SEC column.
    QList<qint64> sunucudakiSecimler(int carino) const;

    // The real server running in this process; the other members depend on it.
    DemoServer m_server;
    // The layer started on m_server that notes marks, updates and deletions and can hold back
    // overdue warnings.
    std::shared_ptr<NotingServer> m_sunucu;
    // Records each message request and gives the answer set in its answer field; init replaces it
    // for every test.
    std::shared_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<ExitRecorder> m_exits;
    // Texts that reach the unhandled exception handler; cleanup requires it to be empty.
    QStringList m_reports;
    std::unique_ptr<TForm1> m_form;
    // Account of the kind-3 dealer in m_form, read once after login.
    int m_carino = 0;
};

void TstSepet::initTestCase()
{
    // Sends QStandardPaths to its test locations, so the run keeps clear of the user's real
    // settings.
    QStandardPaths::setTestModeEnabled(true);
    // Turkish locale: numbers are formatted with a decimal comma, hence the "0,00" expected in the
    // totals.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    // startWith returns the noting layer that the tests later read.
    m_sunucu = m_server.startWith<NotingServer>();
    setClientVersion(*m_server.db, 1);

    // Installed before the login, so messages raised while the window is built are recorded too.
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_exits = std::make_unique<ExitRecorder>();
    // Kind 3 is the dealer; every test that uses m_form runs as this dealer.
    m_form = girisYap(3);
    QVERIFY(m_form);
    m_carino = m_form->sbilgi.CARINO();
    // Every cart operation on m_form uses this account, so a missing one stops the whole run here.
    QVERIFY(m_carino > 0);
}

void TstSepet::cleanupTestCase()
{
    // The window is destroyed first, while the presenter and the server still exist; the server
    // stops last.
    m_form.reset();
    m_exits.reset();
    setMessagePresenter(nullptr);
    m_server.stop();
}

void TstSepet::init()
{
    // A fresh presenter, so requests and an answer set by an earlier test do not leak into this
    // one.
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_reports.clear();
    // basarisizSiparis expects one report here; cleanup requires none in every other case.
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    // The dealer's cart is emptied before each test; carts of other accounts are left as they are.
    sepetiBosalt(m_carino);
    // Forgets notes after the emptying, so only calls the test itself causes are seen.
    m_sunucu->forget();
}

void TstSepet::cleanup()
{
    // Stops new warnings from being held, then releases the held ones one by one and lets the
    // event loop run 20 ms between them. A test that fails while warnings are held therefore
    // leaves none blocked for the next test.
    m_sunucu->holdWarnings = false;
    while (m_sunucu->heldWarnings > 0) {
        m_sunucu->releaseWarning();
        QTest::qWait(20);
    }
    // Nothing the tab did may have ended up in the general error report.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    // Removes the handler, whose lambda captures this.
    setUnhandledExceptionHandler({});
    // No code path during the test may have asked the application to exit.
    QVERIFY(m_exits->codes.isEmpty());
}

std::unique_ptr<TForm1> TstSepet::girisYap(int tip)
{
    const std::optional<DemoServer::User> user = m_server.user(tip);
    // The window is created at 1350x710 so the grid cells used in the tests have a size to click.
    return user ? loggedInWindow(m_server, *user, QSize(1350, 710)) : nullptr;
}

std::vector<Stok> TstSepet::stoklar(int adet) const
{
    std::vector<Stok> v;
    // The ? is bound to adet, the row limit.
    QSqlQuery q = m_server.db->exec(QStringLiteral("SELECT id, barcode, name, vat_rate, list_price FROM stocks "
                                                   "WHERE active = 1 AND list_price > 0 ORDER BY id LIMIT ?"),
                                    {adet});
    while (q.next())
        v.push_back({q.value(0).toInt(), q.value(1).toString(), q.value(2).toString(), q.value(3).toDouble(),
                     q.value(4).toDouble()});
    return v;
}

void TstSepet::sepetiBosalt(int carino)
{
    m_server.db->change(QStringLiteral("DELETE FROM cart_lines WHERE account_id = ?"), {carino});
}

qint32 TstSepet::sepeteEkle(TForm1 &form, const Stok &s, double miktar)
{
    // What the stock tab sends for a dealer: the stock, the quantity, the account and user.
    qint32 sonuc = 0;
    // The call runs on a clone of the window's connection with its session; rethrow lets a failed
    // call surface as an exception from this helper.
    callRemoteOnClone(form.bagc, form.sbilgi, 0, [&](RemoteCall &call) {
        sonuc = call.proxy().SepetEkle2(call.bilgi(), form.sbilgi.CARINO(), s.no, s.barkod, s.adi, miktar, s.kdv,
                                        s.fiyat, 0, form.sbilgi.Sirano(), 0, 0, 0, 0);
    }).rethrow();
    return sonuc;
}

void TstSepet::sekmeyiAc(TForm1 &form)
{
    TSepetSekmesi &s = *form.sepetSekmesi;
    // The spy exists before the page switch, so a warning signal emitted during the switch is
    // still counted.
    QSignalSpy uyari(&s, &TSepetSekmesi::bakiyeUyarisiBitti);
    // When the cart page is already current, setting it again would change nothing, so the stock
    // list is shown first and the cart tab loads afresh.
    if (form.sPageControl1->currentWidget() == form.ssepet)
        form.sPageControl1->setCurrentWidget(form.sstoklistesi);
    form.sPageControl1->setCurrentWidget(form.ssepet);
    // The warning may come in while the cart loads (waits for the connection run the loop).
    if (uyari.isEmpty())
        QVERIFY(uyari.wait(kWaitMs));
}

void TstSepet::gondermeyeHazirla(const QString &not_)
{
    // Three stocks at quantity 2 each; the test checks that each addition returns 1.
    const std::vector<Stok> s = stoklar(3);
    for (const Stok &k : s)
        QCOMPARE(sepeteEkle(*m_form, k, 2), 1);
    sekmeyiAc(*m_form);
    TSepetSekmesi &t = sepet();
    t.Button5->click();
    hucreyeCiftTikla(t.cxGridDBTableView1, 0, QStringLiteral("SEC"));
    hucreyeCiftTikla(t.cxGridDBTableView1, 2, QStringLiteral("SEC"));
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{1, 0, 1}));
    // The first cargo type. Index 0 of kargocombo is the blank item, so count > 2 makes sure index
    // 2, the second firm, exists.
    t.boxkargo->click(0);
    QVERIFY(t.kargocombo->count() > 2);
    t.kargocombo->setCurrentIndex(2);
    t.aciklamagir->setPlainText(not_);
    // Clears the messages from preparation, so callers see only what the send produces.
    m_presenter->requests.clear();
}

int TstSepet::siparisSayisi(int carino) const
{
    // COUNT(*) always yields one row, so the optional from scalar is dereferenced directly.
    return m_server.db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE account_id = ?"), {carino})->toInt();
}

QList<qint64> TstSepet::sunucudakiSecimler(int carino) const
{
    QList<qint64> v;
    // Rows come back in id order; the table lists lines in the order they were added.
    QSqlQuery q = m_server.db->exec(QStringLiteral("SELECT selected FROM cart_lines WHERE account_id = ? ORDER BY id"), {carino});
    while (q.next())
        v << q.value(0).toLongLong();
    return v;
}

void TstSepet::sekmeAcilir()
{
    TSepetSekmesi &t = sepet();
    // A stale text, so the assertion below proves the label was set from the server.
    t.lbluyarbakiye->setText(QStringLiteral("eski uyarı"));
    sekmeyiAc(*m_form);
    // Opening the tab must raise no message at all; the failure output lists any that came.
    QVERIFY2(m_presenter->requests.isEmpty(), qPrintable(m_presenter->texts().join(u'\n')));

    // An empty cart: no badge, zero totals with the locale's separator, no discount or tax rows.
    QVERIFY(t.sepetAcik());
    QCOMPARE(t.sepet.rowCount(), 0);
    // The badge reads count, '=', then the tab name: 0 lines give "0=Sepet".
    QCOMPARE(m_form->sekmeBasligi(m_form->ssepet), QStringLiteral("0=Sepet"));
    for (QLabel *l : {t.aratoplaml, t.indiriml, t.nettutarl, t.vergil, t.geneltoplaml})
        QCOMPARE(l->text(), QStringLiteral("0,00"));
    for (QLabel *l : {t.indirimBaslik, t.indiriml, t.vergiBaslik, t.vergil})
        QVERIFY(l->isHidden());

    // The overdue warning is what the server says for the account (empty included).
    QString uyari;
    // The same question the tab asks is put to the server here, so the label can be compared with
    // the real answer.
    QVERIFY(callRemoteOnClone(m_form->bagc, m_form->sbilgi, 0, [&](RemoteCall &call) {
                uyari = call.proxy().CariVadeGunGecmismiBul(m_carino);
            }).ok());
    QCOMPARE(t.lbluyarbakiye->text(), uyari);

    // Delivery options with the second one chosen; cargo types with none chosen.
    QStringList teslimler, turler;
    for (int i = 0; i < t.teslimbox->count(); ++i)
        teslimler << t.teslimbox->itemText(i);
    for (int i = 0; i < t.boxkargo->count(); ++i)
        turler << t.boxkargo->itemText(i);
    QCOMPARE(teslimler, (QStringList{QStringLiteral("Kargo ile"), QStringLiteral("Servisimizle teslim"),
                                     QStringLiteral("Depodan teslim alınacak"), QStringLiteral("Ambar ile")}));
    // The second item, "Servisimizle teslim", is chosen and carries number 2; siparisGonderilir
    // later finds delivery_kind_id 2 on the stored order.
    QCOMPARE(t.teslimbox->itemIndex(), 1);
    QCOMPARE(t.teslimbox->itemNumber(1), 2);
    QCOMPARE(turler, (QStringList{QStringLiteral("Alıcı ödemeli"), QStringLiteral("Gönderici ödemeli"),
                                  QStringLiteral("Anlaşmalı kargo")}));
    QCOMPARE(t.boxkargo->itemIndex(), -1);

    // A dealer of kind 3 has no status column, and no remainder column.
    QVERIFY(!t.cxGridDBTableView1->isColumnShown(u"DURUM"));
    QVERIFY(!t.cxGridDBTableView1->isColumnShown(u"KALAN"));
    QVERIFY(t.cxGridDBTableView1->isColumnShown(u"SEC"));

    // Shown again after the user moved the selection: the lists start over.
    t.teslimbox->click(3);
    t.boxkargo->click(1);
    sekmeyiAc(*m_form);
    QCOMPARE(t.teslimbox->itemIndex(), 1);
    QCOMPARE(t.boxkargo->itemIndex(), -1);
    QCOMPARE(t.teslimbox->count(), 4);
}

void TstSepet::siparisGonderilir()
{
    TSepetSekmesi &t = sepet();
    sekmeyiAc(*m_form);
    QCOMPARE(t.sepet.rowCount(), 0);

    // Three stocks into the cart, as the stock tab adds them, then the cart reloads.
    const std::vector<Stok> s = stoklar(3);
    QCOMPARE(int(s.size()), 3);
    // The quantities 2, 5 and 3 add up to the footer sum of 10 checked below, although only two
    // lines get marked.
    const double miktarlar[] = {2, 5, 3};
    for (size_t i = 0; i < s.size(); ++i)
        QCOMPARE(sepeteEkle(*m_form, s[i], miktarlar[i]), 1);
    // Lines added through sepeteEkle bypass the tab, so the tab loads the cart again explicitly.
    t.SepetYukle();
    QCOMPARE(t.sepet.rowCount(), 3);
    QCOMPARE(m_form->sekmeBasligi(m_form->ssepet), QStringLiteral("3=Sepet"));
    // Lines appear in the order they were added.
    QCOMPARE(integers(t.sepet, "STOKNO"), (QList<qint64>{s[0].no, s[1].no, s[2].no}));
    // New lines arrive marked, so the totals are those of all three.
    QCOMPARE(t.geneltoplaml->text(), formatNumber(sepetToplami(t.sepet).genelToplam, kTutarBicimi));

    // Nothing marked yet: the first check speaks.
    t.Button5->click();
    // After Button5 every stored flag is 0, so the first send check finds no part to send.
    QCOMPARE(sunucudakiSecimler(m_carino), (QList<qint64>{0, 0, 0}));
    t.Button1->click();
    // The warning text ends with a space, and it is the only message.
    QCOMPARE(m_presenter->texts(), QStringList{QStringLiteral("Gönderilecek Parça Yok ")});
    QCOMPARE(m_presenter->requests.last().kind, int(MessageWarning));

    // Mark the first and the third line with a double click on "Seç".
    hucreyeCiftTikla(t.cxGridDBTableView1, 0, QStringLiteral("SEC"));
    hucreyeCiftTikla(t.cxGridDBTableView1, 2, QStringLiteral("SEC"));
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{1, 0, 1}));
    QCOMPARE(sunucudakiSecimler(m_carino), (QList<qint64>{1, 0, 1}));
    const int tutar = fieldOf(t.sepet, "TUTAR"), net = fieldOf(t.sepet, "NETTUTAR"), vergi = fieldOf(t.sepet, "VERGITUTARI");
    const double a = Yuvarla(t.sepet.asDouble(0, tutar) + t.sepet.asDouble(2, tutar));
    const double g = Yuvarla(t.sepet.asDouble(0, net) + t.sepet.asDouble(2, net) + t.sepet.asDouble(0, vergi)
                             + t.sepet.asDouble(2, vergi));
    QCOMPARE(t.aratoplaml->text(), formatNumber(a, kTutarBicimi));
    QCOMPARE(t.geneltoplaml->text(), formatNumber(g, kTutarBicimi));
    // The footer sums every line, marked or not.
    QCOMPARE(t.cxGridDBTableView1->footerValue(u"MIKTAR").sum, 10.0);
    QCOMPARE(t.cxGridDBTableView1->footerValue(u"NETTUTAR").sum, sepetToplamiHepsi(t.sepet));
    // A count footer counts lines rather than values: three lines, marked or not.
    QCOMPARE(t.cxGridDBTableView1->footerValue(u"BARKOD").count, qint64(3));
    QCOMPARE(t.cxGridDBTableView1->footerValue(u"VERILISTARIHI").count, qint64(3));

    // The delivery option is preselected; the cargo type is not.
    t.Button1->click();
    QCOMPARE(m_presenter->texts().last(), QStringLiteral("Lütfen Kargo Türünü Seçiniz !"));

    // A cargo type brings its firms after a blank item; the blank one is no choice.
    t.boxkargo->click(0);
    QCOMPARE(t.kargocombo->itemText(0), QStringLiteral(" "));
    QCOMPARE(t.kargocombo->currentIndex(), 0);
    t.Button1->click();
    // The text has two spaces between its words, and the check also moves focus to the firm list.
    QCOMPARE(m_presenter->texts().last(), QStringLiteral("Lütfen Kargo  Seçiniz !"));
    QCOMPARE(m_form->focusWidget(), t.kargocombo);

    const int firma = t.kargocombo->findText(QStringLiteral("YILDIRIM LOJİSTİK"));
    // Index 0 is the blank item, so a real firm must sit at index 1 or later.
    QVERIFY(firma > 0);
    t.kargocombo->setCurrentIndex(firma);
    // Choosing the firm shows its own warning line.
    QCOMPARE(t.uyarikargo->text(), QStringLiteral("30 kg üzeri gönderiler ambar ile gönderilir."));
    // Typed as one key event: keyClicks takes only Latin-1 letters.
    t.aciklamagir->setFocus();
    QTest::sendKeyEvent(QTest::Click, t.aciklamagir, Qt::Key_unknown, QStringLiteral("Öğleden önce lütfen"), Qt::NoModifier);

    const int onceki = siparisSayisi(m_carino);
    // Messages recorded before the send, so only those raised by sending are compared afterwards.
    const int gecenNot = m_presenter->requests.size();
    QString ozet;
    // The handler runs when the confirmation dialog appears: it keeps the summary text and
    // confirms with Button1 (Button2 declines, as basarisizSiparis shows).
    auto onay = whenShown<TONAYSIP>([&](TONAYSIP *d) {
        ozet = d->Label2->text();
        d->Button1->click();
    });
    t.Button1->click();
    // The summary joins padded label lines with "\r\n": user, account, delivery item 1, cargo type
    // 0, the grand total g formatted like the label, the firm and the typed note.
    QCOMPARE(ozet, QStringLiteral("Kullanıcı: ") + m_form->sbilgi.ADI() + QStringLiteral("\r\nCari     : ")
                       + m_form->sbilgi.CariAdi() + QStringLiteral("\r\nTeslim   : Servisimizle teslim\r\nKargo    : Alıcı ödemeli"
                                                                   "\r\nTutar    : ")
                       + formatNumber(g, kTutarBicimi)
                       + QStringLiteral("\r\nKargo    : YILDIRIM LOJİSTİK\r\nAçıklama : Öğleden önce lütfen"));
    // Exactly one message after the confirmation: the information that the order was sent.
    QCOMPARE(m_presenter->texts().mid(gecenNot), QStringList{QStringLiteral("Siparişiniz Gönderildi !")});
    QCOMPARE(m_presenter->requests.last().kind, int(MessageInformation));

    // One new order on the server with exactly the two marked lines and the choices made.
    QCOMPARE(siparisSayisi(m_carino), onceki + 1);
    // The newest order of the account, highest id first.
    QSqlQuery o = m_server.db->exec(QStringLiteral("SELECT o.id, o.delivery_kind_id, o.cargo_kind_id, f.name, o.customer_note "
                                                   "FROM orders o JOIN cargo_firms f ON f.id = o.cargo_firm_id "
                                                   "WHERE o.account_id = ? ORDER BY o.id DESC LIMIT 1"),
                                    {m_carino});
    QVERIFY(o.next());
    QCOMPARE(o.value(1).toInt(), 2);
    QCOMPARE(o.value(2).toInt(), 1);
    QCOMPARE(o.value(3).toString(), QStringLiteral("YILDIRIM LOJİSTİK"));
    QCOMPARE(o.value(4).toString(), QStringLiteral("Öğleden önce lütfen"));
    QList<qint64> siparisStoklari;
    QList<double> siparisMiktarlari;
    // Order lines in line_no order; only stocks 0 and 2 with quantities 2 and 3 appear, and the
    // unmarked line with quantity 5 does not.
    QSqlQuery l = m_server.db->exec(QStringLiteral("SELECT stock_id, quantity FROM order_lines WHERE order_id = ? ORDER BY line_no"),
                                    {o.value(0)});
    while (l.next()) {
        siparisStoklari << l.value(0).toLongLong();
        siparisMiktarlari << l.value(1).toDouble();
    }
    QCOMPARE(siparisStoklari, (QList<qint64>{s[0].no, s[2].no}));
    QCOMPARE(siparisMiktarlari, (QList<double>{2, 3}));

    // The unmarked line stays in the cart; the note box is empty again.
    QCOMPARE(t.sepet.rowCount(), 1);
    QCOMPARE(integers(t.sepet, "STOKNO"), QList<qint64>{s[1].no});
    QCOMPARE(m_form->sekmeBasligi(m_form->ssepet), QStringLiteral("1=Sepet"));
    QVERIFY(t.aciklamagir->toPlainText().isEmpty());
    QCOMPARE(t.aratoplaml->text(), QStringLiteral("0,00"));
}

void TstSepet::gonderReddedilir_data()
{
    QTest::addColumn<bool>("isaretli");
    QTest::addColumn<int>("teslim");
    // With -1 the test clicks no cargo type and leaves firma unused.
    QTest::addColumn<int>("kargoTuru");   // -1: none clicked
    QTest::addColumn<int>("firma");       // combo index; 0 is the blank item
    QTest::addColumn<QString>("mesaj");

    // isaretli false makes the test click Button5, unmarking the only line; everything else is
    // chosen, so the parts check is what fails.
    QTest::newRow("no marked line, all else chosen") << false << 1 << 0 << 1 << QStringLiteral("Gönderilecek Parça Yok ");
    QTest::newRow("no delivery option") << true << -1 << 0 << 1 << QStringLiteral("Lütfen Teslim Durumu Seçiniz !");
    QTest::newRow("no cargo type") << true << 1 << -1 << -1 << QStringLiteral("Lütfen Kargo Türünü Seçiniz !");
    // Cargo type 2 with firm index 0, the blank item, passes the type check and fails the firm
    // check.
    QTest::newRow("blank first firm") << true << 1 << 2 << 0 << QStringLiteral("Lütfen Kargo  Seçiniz !");
}

void TstSepet::gonderReddedilir()
{
    QFETCH(bool, isaretli);
    QFETCH(int, teslim);
    QFETCH(int, kargoTuru);
    QFETCH(int, firma);
    QFETCH(QString, mesaj);

    TSepetSekmesi &t = sepet();
    // One line; new lines arrive marked, so a marked case needs no click.
    QCOMPARE(sepeteEkle(*m_form, stoklar(1).front(), 1), 1);
    sekmeyiAc(*m_form);
    // Button5 unmarks every line; with a single line that leaves nothing to send.
    if (!isaretli)
        t.Button5->click();
    if (kargoTuru >= 0) {
        t.boxkargo->click(kargoTuru);
        t.kargocombo->setCurrentIndex(firma);
    }
    // As before the options have come: nothing chosen.
    t.teslimbox->setItemIndex(teslim);
    t.aciklamagir->setPlainText(QStringLiteral("not"));
    m_presenter->requests.clear();
    const int onceki = siparisSayisi(m_carino);

    // Should the dialog appear anyway, the handler declines it, and onaySoruldu shows that it did.
    bool onaySoruldu = false;
    auto onay = whenShown<TONAYSIP>([&](TONAYSIP *d) {
        onaySoruldu = true;
        d->Button2->click();
    });
    t.Button1->click();
    // Each failed check raises one warning with a single button and nothing else; no order, and
    // the note and the line stay.
    QCOMPARE(m_presenter->texts(), QStringList{mesaj});
    QCOMPARE(m_presenter->requests.first().kind, int(MessageWarning));
    QCOMPARE(m_presenter->requests.first().buttons.size(), 1);
    QVERIFY(!onaySoruldu);
    QCOMPARE(siparisSayisi(m_carino), onceki);
    QCOMPARE(t.aciklamagir->toPlainText(), QStringLiteral("not"));
    QCOMPARE(t.sepet.rowCount(), 1);
}

void TstSepet::hepsiniSecKaldir()
{
    TSepetSekmesi &t = sepet();
    for (const Stok &s : stoklar(4))
        QCOMPARE(sepeteEkle(*m_form, s, 1), 1);
    sekmeyiAc(*m_form);
    // All lines unmarked and the notes forgotten, so only Button4's calls are noted below.
    t.Button5->click();
    m_sunucu->forget();

    // Text in the search box and focus elsewhere, to see where Button4 leaves the focus.
    m_form->araedit->setText(QStringLiteral("FREN"));
    m_form->sPageControl1->setFocus();
    t.Button4->click();
    // One stored mark per line, in table order.
    std::vector<qint32> gonderilen;
    // Button4 stores one mark per line: each noted mark has secim 1, and their sirano values match
    // the table's SIRANO column in order.
    for (const NotingServer::Secim &s : m_sunucu->marks()) {
        QCOMPARE(s.secim, 1);
        gonderilen.push_back(s.sirano);
    }
    std::vector<qint32> siralar;
    for (qint64 v : integers(t.sepet, "SIRANO"))
        siralar.push_back(qint32(v));
    QCOMPARE(gonderilen, siralar);
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{1, 1, 1, 1}));
    QCOMPARE(sunucudakiSecimler(m_carino), (QList<qint64>{1, 1, 1, 1}));
    const SepetToplami hepsi = sepetToplami(t.sepet);
    QVERIFY(hepsi.genelToplam > 0);
    QCOMPARE(t.geneltoplaml->text(), formatNumber(hepsi.genelToplam, kTutarBicimi));
    // The discount row is shown only when the discount is above 1: 0.5 keeps it hidden, 1.5 shows
    // it.
    QCOMPARE(t.indiriml->isHidden(), !(hepsi.indirim > 1));
    // The search box takes over with its text selected.
    QCOMPARE(m_form->focusWidget(), m_form->araedit);
    QCOMPARE(m_form->araedit->selectedText(), QStringLiteral("FREN"));

    m_sunucu->forget();
    // Button5 likewise sends four marks, one per line, and the empty totals hide the discount and
    // tax rows.
    t.Button5->click();
    QCOMPARE(int(m_sunucu->marks().size()), 4);
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{0, 0, 0, 0}));
    QCOMPARE(sunucudakiSecimler(m_carino), (QList<qint64>{0, 0, 0, 0}));
    QCOMPARE(t.geneltoplaml->text(), QStringLiteral("0,00"));
    QVERIFY(t.indiriml->isHidden());
    QVERIFY(t.vergil->isHidden());

    // A disabled search box is left alone.
    m_form->araedit->setEnabled(false);
    t.aciklamagir->setFocus();
    t.Button4->click();
    m_form->araedit->setEnabled(true);
    QCOMPARE(m_form->focusWidget(), t.aciklamagir);
}

void TstSepet::hepsiniSecSilinmisSatir_data()
{
    QTest::addColumn<int>("secim");
    QTest::newRow("Hepsini Seç") << 1;
    QTest::newRow("Seçimleri Kaldır") << 0;
}

void TstSepet::hepsiniSecSilinmisSatir()
{
    QFETCH(int, secim);
    TSepetSekmesi &t = sepet();
    for (const Stok &s : stoklar(4))
        QCOMPARE(sepeteEkle(*m_form, s, 1), 1);
    sekmeyiAc(*m_form);
    // tus is the button under test; the other button is clicked first to put every line in the
    // opposite state.
    QPushButton *tus = secim ? t.Button4 : t.Button5;
    (secim ? t.Button5 : t.Button4)->click();
    // eski is that opposite state: for secim 1 the lines start at 0, for secim 0 at 1.
    const int eski = 1 - secim;
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{eski, eski, eski, eski}));

    // The second line went from the cart elsewhere (another workstation) after the load.
    const QList<qint64> siralar = integers(t.sepet, "SIRANO");
    m_server.db->change(QStringLiteral("DELETE FROM cart_lines WHERE id = ?"), {siralar.at(1)});
    m_sunucu->forget();
    m_presenter->requests.clear();
    tus->click();

    // The line the server refused keeps its mark; every other line still gets its own.
    QCOMPARE(int(m_sunucu->marks().size()), 4);
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{secim, eski, secim, secim}));
    // The server holds three lines, each with the new flag, while the table keeps eski on the
    // deleted line.
    QCOMPARE(sunucudakiSecimler(m_carino), (QList<qint64>{secim, secim, secim}));
    QCOMPARE(t.geneltoplaml->text(), formatNumber(sepetToplami(t.sepet).genelToplam, kTutarBicimi));
    // The refused line raises no message.
    QVERIFY2(m_presenter->requests.isEmpty(), qPrintable(m_presenter->texts().join(u'\n')));
}

void TstSepet::seciliHucreIsaretler_data()
{
    QTest::addColumn<int>("baslangic");
    QTest::addColumn<int>("sonra");
    QTest::newRow("unmarked becomes marked") << 0 << 1;
    QTest::newRow("marked becomes unmarked") << 1 << 0;
}

void TstSepet::seciliHucreIsaretler()
{
    QFETCH(int, baslangic);
    QFETCH(int, sonra);
    TSepetSekmesi &t = sepet();
    for (const Stok &s : stoklar(2))
        QCOMPARE(sepeteEkle(*m_form, s, 3), 1);
    sekmeyiAc(*m_form);
    (baslangic ? t.Button4 : t.Button5)->click();
    const QString onceki = t.geneltoplaml->text();
    m_sunucu->forget();

    hucreyeCiftTikla(t.cxGridDBTableView1, 1, QStringLiteral("SEC"));
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{baslangic, sonra}));
    QCOMPARE(sunucudakiSecimler(m_carino), (QList<qint64>{baslangic, sonra}));
    QCOMPARE(int(m_sunucu->marks().size()), 1);
    QVERIFY(t.geneltoplaml->text() != onceki);
    QCOMPARE(t.geneltoplaml->text(), formatNumber(sepetToplami(t.sepet).genelToplam, kTutarBicimi));

    // "Satır Değiştir" on the "Seç" cell does the same as the double click.
    QVERIFY(t.cxGridDBTableView1->setCurrentRow(1));
    t.cxGridDBTableView1->setCurrentField(u"SEC");
    t.SatirDegistir->trigger();
    QCOMPARE(integers(t.sepet, "SEC"), (QList<qint64>{baslangic, baslangic}));
    QCOMPARE(sunucudakiSecimler(m_carino), (QList<qint64>{baslangic, baslangic}));

    // A line the server no longer has keeps its mark in the table: it was never stored.
    const qint32 sirano = qint32(integers(t.sepet, "SIRANO").at(0));
    m_server.db->change(QStringLiteral("DELETE FROM cart_lines WHERE id = ?"), {sirano});
    hucreyeCiftTikla(t.cxGridDBTableView1, 0, QStringLiteral("SEC"));
    QCOMPARE(integers(t.sepet, "SEC").at(0), qint64(baslangic));
}

void TstSepet::satirDegisir_data()
{
    QTest::addColumn<bool>("onay");
    QTest::addColumn<int>("yeniMiktar");
    QTest::newRow("quantity changed") << true << 7;
    QTest::newRow("cancelled") << false << 7;
}

void TstSepet::satirDegisir()
{
    QFETCH(bool, onay);
    QFETCH(int, yeniMiktar);
    TSepetSekmesi &t = sepet();
    const std::vector<Stok> s = stoklar(2);
    for (const Stok &k : s)
        QCOMPARE(sepeteEkle(*m_form, k, 2), 1);
    sekmeyiAc(*m_form);
    // A copy of the table before the change; the lambdas read from it, so expected values are
    // those the dialog started with.
    const MemTable once = t.sepet;
    // The second line is changed; the first serves to show that other lines are untouched.
    const int r = 1;
    const auto metin = [&](const char *alan) { return once.asString(r, fieldOf(once, alan)); };
    const auto sayi = [&](const char *alan) { return once.asDouble(r, fieldOf(once, alan)); };
    const qint32 sirano = qint32(once.asInt(r, fieldOf(once, "SIRANO")));
    // A positive first rate makes the check that rates survive the reload meaningful.
    QVERIFY2(sayi("INDIRIMORANI1") > 0, "the demo dealer has general discounts");

    // Proves the tab reloaded the cart after a confirmed change.
    QSignalSpy yuklendi(&t, &TSepetSekmesi::sepetYuklendi);
    bool goruldu = false;
    auto surucu = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        goruldu = true;
        // The line's own values fill the dialog.
        QCOMPARE(d->barkod->text(), metin("BARKOD"));
        QCOMPARE(d->adi->text(), metin("STOKADI"));
        QCOMPARE(d->marka->text(), metin("MARKA"));
        QCOMPARE(d->finishkod->text(), metin("FINISHKOD"));
        QCOMPARE(d->model->text(), metin("MODEL"));
        QCOMPARE(d->indirimoran->text(), QStringLiteral("İndirim: %") + metin("INDIRIMYAZI"));
        // 2 is the quantity sepeteEkle added.
        QCOMPARE(d->adet->value(), 2);
        QCOMPARE(d->birimfiyat->value(), sayi("BIRIMFIYAT"));
        // The dealer may not change the price; for a representative the field is editable, as
        // temsilciFiyatDegistirir shows.
        QVERIFY(d->birimfiyat->isReadOnly());
        QCOMPARE(d->kdvoran, sayi("KDV"));
        QCOMPARE(d->ind1, sayi("INDIRIMORANI1"));
        QCOMPARE(d->ind2, sayi("INDIRIMORANI2"));
        QCOMPARE(d->_stokno, qint32(sayi("STOKNO")));
        if (!onay) {
            // ParcaliTus2 closes the dialog without a change.
            d->ParcaliTus2->click();
            return;
        }
        // Selecting first makes the typed digits replace the old quantity: 7 rather than 27.
        d->adet->selectAll();
        QTest::keyClicks(d->adet, QString::number(yeniMiktar));
        d->ParcaliTus1->click();
    });
    // A cell other than "Seç" opens the change of the line.
    hucreyeCiftTikla(t.cxGridDBTableView1, r, QStringLiteral("STOKADI"));
    QVERIFY(goruldu);
    // The line just changed (or left) keeps the focus, in the column it had, reload or not.
    QCOMPARE(t.cxGridDBTableView1->currentRow(), r);
    QCOMPARE(t.cxGridDBTableView1->currentField(), QStringLiteral("STOKADI"));
    QCOMPARE(integers(t.sepet, "SEC"), integers(once, "SEC"));

    // Updates noted by the server layer; a cancelled dialog must have sent none.
    const QList<NotingServer::Guncelleme> g = m_sunucu->updates();
    if (!onay) {
        QVERIFY(g.empty());
        QCOMPARE(t.sepet.asDouble(r, fieldOf(t.sepet, "MIKTAR")), 2.0);
        return;
    }
    QCOMPARE(int(g.size()), 1);
    QCOMPARE(g[0].sepetsirano, sirano);
    // The update carries stokno 0 and names the line by sepetsirano and barcode.
    QCOMPARE(g[0].stokno, 0);
    QCOMPARE(g[0].barkod, metin("BARKOD"));
    QCOMPARE(g[0].miktar, double(yeniMiktar));
    // KDV is sent rounded to a whole number: 18.0 stays 18, 17.6 would become 18.
    QCOMPARE(g[0].kdv, double(qRound(sayi("KDV"))));
    QCOMPARE(g[0].fiyat, sayi("BIRIMFIYAT"));
    QCOMPARE(g[0].oranlar[0], sayi("INDIRIMORANI1"));
    QCOMPARE(g[0].oranlar[1], sayi("INDIRIMORANI2"));
    QCOMPARE(g[0].oranlar[2], sayi("INDIRIMORANI3"));
    QCOMPARE(g[0].oranlar[3], sayi("INDIRIMORANI4"));
    // Reloaded: the new quantity, the same rates.
    QVERIFY(!yuklendi.isEmpty());
    QCOMPARE(t.sepet.asDouble(r, fieldOf(t.sepet, "MIKTAR")), double(yeniMiktar));
    QCOMPARE(t.sepet.asDouble(r, fieldOf(t.sepet, "INDIRIMORANI1")), sayi("INDIRIMORANI1"));
    QCOMPARE(t.sepet.asString(r, fieldOf(t.sepet, "INDIRIMYAZI")), metin("INDIRIMYAZI"));
    // The other line keeps quantity 2.
    QCOMPARE(t.sepet.asDouble(0, fieldOf(t.sepet, "MIKTAR")), 2.0);
}

void TstSepet::temsilciFiyatDegistirir()
{
    // A representative may change the price; the grid shows the remainder and the status.
    std::unique_ptr<TForm1> form = girisYap(1);
    QVERIFY(form);
    const int carino = form->sbilgi.CARINO();
    QVERIFY(carino > 0);
    // init emptied only the dealer's cart, so this account's cart is emptied here.
    sepetiBosalt(carino);
    QCOMPARE(sepeteEkle(*form, stoklar(1).front(), 4), 1);
    sekmeyiAc(*form);
    TSepetSekmesi &t = *form->sepetSekmesi;
    QCOMPARE(t.sepet.rowCount(), 1);
    QVERIFY(t.cxGridDBTableView1->isColumnShown(u"KALAN"));
    QVERIFY(t.cxGridDBTableView1->isColumnShown(u"DURUM"));
    // The KALAN column carries the header "Kalan".
    QCOMPARE(t.cxGridDBTableView1->columns()[size_t(t.cxGridDBTableView1->columnIndex(u"KALAN"))].headerText(),
             QStringLiteral("Kalan"));

    auto surucu = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        QVERIFY(!d->birimfiyat->isReadOnly());
        // The new price, confirmed with ParcaliTus1.
        d->birimfiyat->setValue(123.45);
        d->ParcaliTus1->click();
    });
    // The double click on a non-"Seç" cell opens the change dialog; after the reload the line
    // shows the new price and the same quantity 4.
    hucreyeCiftTikla(t.cxGridDBTableView1, 0, QStringLiteral("BARKOD"));
    QCOMPARE(t.sepet.asDouble(0, fieldOf(t.sepet, "BIRIMFIYAT")), 123.45);
    QCOMPARE(t.sepet.asDouble(0, fieldOf(t.sepet, "MIKTAR")), 4.0);
    sepetiBosalt(carino);
    // The kind-3 user, the one m_form logged in as, is enrolled again before the next test.
    m_server.enroll(m_server.user(3)->name);
}

void TstSepet::satirSilinir_data()
{
    QTest::addColumn<bool>("evet");
    QTest::newRow("yes") << true;
    QTest::newRow("no") << false;
}

void TstSepet::satirSilinir()
{
    QFETCH(bool, evet);
    TSepetSekmesi &t = sepet();
    for (const Stok &s : stoklar(2))
        QCOMPARE(sepeteEkle(*m_form, s, 1), 1);
    sekmeyiAc(*m_form);
    const qint32 sirano = qint32(integers(t.sepet, "SIRANO").at(1));
    // The deletion is expected to carry the line's barcode and name joined by a dash.
    const QString beklenen = t.sepet.asString(1, fieldOf(t.sepet, "BARKOD")) + QStringLiteral("-")
                             + t.sepet.asString(1, fieldOf(t.sepet, "STOKADI"));

    // The presenter's answer to the delete question.
    m_presenter->answer = evet ? ButtonYes : ButtonNo;
    QVERIFY(t.cxGridDBTableView1->setCurrentRow(1));
    t.SatirSil->trigger();
    // The question ends with a space and defaults to No.
    QCOMPARE(m_presenter->requests.first().text, QStringLiteral("Satırı silmek istiyor musunuz "));
    QCOMPARE(m_presenter->requests.first().kind, int(MessageQuestion));
    QCOMPARE(m_presenter->requests.first().defaultButton, int(ButtonNo));
    const QList<NotingServer::Silme> silinen = m_sunucu->deletions();
    if (!evet) {
        // After No only the question was asked and no deletion reached the server.
        QCOMPARE(m_presenter->requests.size(), 1);
        QVERIFY(silinen.empty());
        QCOMPARE(t.sepet.rowCount(), 2);
        return;
    }
    // The server got the line number and barcode-dash-name.
    QCOMPARE(int(silinen.size()), 1);
    QCOMPARE(silinen[0].satirno, sirano);
    QCOMPARE(silinen[0].aciklamam, beklenen);
    QCOMPARE(m_presenter->texts().last(), QStringLiteral("Satır silindi !"));
    QCOMPARE(m_presenter->requests.last().kind, int(MessageInformation));
    QCOMPARE(t.sepet.rowCount(), 1);
    QVERIFY(!integers(t.sepet, "SIRANO").contains(sirano));
    // One line left both in the table and on the server.
    QCOMPARE(sunucudakiSecimler(m_carino).size(), 1);
    QCOMPARE(m_form->sekmeBasligi(m_form->ssepet), QStringLiteral("1=Sepet"));
}

void TstSepet::hepsiSilinir_data()
{
    QTest::addColumn<int>("satir");
    QTest::addColumn<bool>("evet");
    QTest::addColumn<QStringList>("mesajlar");
    const QString soru = QStringLiteral("Tüm Sepeti Silmek İstiyor musunuz ");
    QTest::newRow("yes") << 3 << true << QStringList{soru, QStringLiteral("Sepet Silindi !")};
    QTest::newRow("no") << 3 << false << QStringList{soru};
    // An empty cart asks nothing and says nothing; the expected count is 0 either way.
    QTest::newRow("empty cart asks nothing") << 0 << true << QStringList{};
}

void TstSepet::hepsiSilinir()
{
    QFETCH(int, satir);
    QFETCH(bool, evet);
    QFETCH(QStringList, mesajlar);
    TSepetSekmesi &t = sepet();
    for (const Stok &s : stoklar(satir))
        QCOMPARE(sepeteEkle(*m_form, s, 1), 1);
    sekmeyiAc(*m_form);
    m_presenter->answer = evet ? ButtonYes : ButtonNo;
    t.HepsiniSil->trigger();
    QCOMPARE(m_presenter->texts(), mesajlar);
    if (!mesajlar.isEmpty())
        QCOMPARE(m_presenter->requests.first().defaultButton, int(ButtonNo));
    // Yes empties the cart; No keeps every line; the badge follows the count.
    const int kalan = evet ? 0 : satir;
    QCOMPARE(t.sepet.rowCount(), kalan);
    QCOMPARE(sunucudakiSecimler(m_carino).size(), kalan);
    QCOMPARE(m_form->sekmeBasligi(m_form->ssepet), QString::number(kalan) + QStringLiteral("=Sepet"));
}

void TstSepet::kargoFirmalari()
{
    TSepetSekmesi &t = sepet();
    sekmeyiAc(*m_form);

    const auto firmalar = [&] {
        QStringList v;
        for (int i = 0; i < t.kargocombo->count(); ++i)
            v << t.kargocombo->itemText(i);
        return v;
    };
    // The first cargo type lists a blank item and then six firms.
    t.boxkargo->click(0);
    QCOMPARE(firmalar(), (QStringList{QStringLiteral(" "), QStringLiteral("ANADOLU EKSPRES"), QStringLiteral("DOĞU KARGO"),
                                      QStringLiteral("EGE AMBARI"), QStringLiteral("HIZLI KARGO"),
                                      QStringLiteral("KARTAL NAKLİYAT"), QStringLiteral("YILDIRIM LOJİSTİK")}));
    // "EGE AMBARI" has a warning of its own.
    t.kargocombo->setCurrentIndex(t.kargocombo->findText(QStringLiteral("EGE AMBARI")));
    QCOMPARE(t.uyarikargo->text(), QStringLiteral("Ambar teslim: alıcı şubeden teslim alır."));
    // A firm without a warning, and the blank item, empty the label.
    t.kargocombo->setCurrentIndex(t.kargocombo->findText(QStringLiteral("HIZLI KARGO")));
    QCOMPARE(t.uyarikargo->text(), QString());
    t.kargocombo->setCurrentIndex(t.kargocombo->findText(QStringLiteral("ANADOLU EKSPRES")));
    QCOMPARE(t.uyarikargo->text(), QStringLiteral("Cumartesi teslimat yapılmaz."));
    t.kargocombo->setCurrentIndex(0);
    QCOMPARE(t.uyarikargo->text(), QString());

    // Clicking the chosen type again chooses nothing new: the firm and its warning stay.
    t.kargocombo->setCurrentIndex(t.kargocombo->findText(QStringLiteral("EGE AMBARI")));
    t.boxkargo->click(0);
    QCOMPARE(t.kargocombo->currentText(), QStringLiteral("EGE AMBARI"));
    QCOMPARE(t.kargocombo->count(), 7);
    QCOMPARE(t.uyarikargo->text(), QStringLiteral("Ambar teslim: alıcı şubeden teslim alır."));

    // Another type: its own firms, the warning emptied.
    t.kargocombo->setCurrentIndex(1);
    QVERIFY(!t.uyarikargo->text().isEmpty());
    // The third type offers four firms after the blank item; t.kargo holds those four, without the
    // blank one.
    t.boxkargo->click(2);
    QCOMPARE(firmalar(), (QStringList{QStringLiteral(" "), QStringLiteral("DOĞU KARGO"), QStringLiteral("HIZLI KARGO"),
                                      QStringLiteral("MARMARA KURYE"), QStringLiteral("YILDIRIM LOJİSTİK")}));
    QCOMPARE(t.uyarikargo->text(), QString());
    QCOMPARE(t.kargo.rowCount(), 4);

    // Showing the tab again keeps the firm list as it was.
    sekmeyiAc(*m_form);
    QCOMPARE(firmalar().size(), 5);
    QCOMPARE(t.boxkargo->itemIndex(), -1);
}

void TstSepet::basarisizSiparis_data()
{
    QTest::addColumn<QString>("durum");
    QTest::addColumn<QStringList>("mesajlar");
    QTest::addColumn<bool>("raporlu");
    QTest::newRow("marks gone on the server") << QStringLiteral("isaretsiz")
                                              << QStringList{QStringLiteral("Sipariş Göndermede Hata")} << false;
    // A declined confirmation raises no message.
    QTest::newRow("confirmation declined") << QStringLiteral("hayir") << QStringList{} << false;
    // The server refuses a note beyond its limit; its reason goes to the general error report.
    QTest::newRow("server refuses") << QStringLiteral("uzun") << QStringList{} << true;
}

void TstSepet::basarisizSiparis()
{
    QFETCH(QString, durum);
    QFETCH(QStringList, mesajlar);
    QFETCH(bool, raporlu);
    TSepetSekmesi &t = sepet();
    // 2001 characters, one over the 2000 the report must mention.
    const QString not_ = durum == u"uzun" ? QString(2001, u'x') : QStringLiteral("Kapıda ödeme");
    gondermeyeHazirla(not_);
    const int onceki = siparisSayisi(m_carino);
    // Marks before the send, to show a failed send does not change them.
    const QList<qint64> secimler = integers(t.sepet, "SEC");
    if (durum == u"isaretsiz") {
        // Someone else unmarked the lines meanwhile: the server has nothing to order.
        m_server.db->change(QStringLiteral("UPDATE cart_lines SET selected = 0 WHERE account_id = ?"), {m_carino});
    }
    // Declines with Button2 in the "hayir" case and confirms with Button1 in the others.
    auto onay = whenShown<TONAYSIP>([&](TONAYSIP *d) { (durum == u"hayir" ? d->Button2 : d->Button1)->click(); });
    t.Button1->click();

    QCOMPARE(m_presenter->texts(), mesajlar);
    if (!mesajlar.isEmpty())
        QCOMPARE(m_presenter->requests.first().kind, int(MessageError));
    // Only the refused long note produces one report, and it mentions the limit 2000.
    QCOMPARE(m_reports.size(), raporlu ? 1 : 0);
    if (raporlu)
        QVERIFY2(m_reports.first().contains(QStringLiteral("2000")), qPrintable(m_reports.first()));
    // Cleared so that cleanup's check for an empty report list passes.
    m_reports.clear();
    // No order; the cart and the note as they were.
    QCOMPARE(siparisSayisi(m_carino), onceki);
    QCOMPARE(t.sepet.rowCount(), 3);
    QCOMPARE(integers(t.sepet, "SEC"), secimler);
    QCOMPARE(t.aciklamagir->toPlainText(), not_);
    // The window's connection is closed after each failed attempt.
    QVERIFY(!m_form->bagc.isOpen());
}

void TstSepet::baglantiYok()
{
    TSepetSekmesi &t = sepet();
    gondermeyeHazirla(QStringLiteral("Bağlantısız"));
    // Snapshots taken before the port changes, to show later that nothing was lost.
    const QString kargoYazisi = t.kargocombo->currentText();
    const QList<qint64> satirlar = integers(t.sepet, "SIRANO");
    const int onceki = siparisSayisi(m_carino);
    t.lbluyarbakiye->setText(QStringLiteral("eski uyarı"));

    const int port = m_form->bagc.Port;
    // A closed loopback port, so every connection attempt from the window fails.
    m_form->bagc.Port = closedLoopbackPort();
    const QString kayip = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");
    // The tab shown: one action, one message (the cart's; the lists are not tried after it);
    // the warning stays as it was.
    sekmeyiAc(*m_form);
    // One message, the connection one, and the overdue warning label keeps its stale text.
    QCOMPARE(m_presenter->texts(), (QStringList{kayip}));
    QCOMPARE(t.lbluyarbakiye->text(), QStringLiteral("eski uyarı"));
    QCOMPARE(integers(t.sepet, "SIRANO"), satirlar);
    // The delivery list still has its four items and the firm stays chosen.
    QCOMPARE(t.teslimbox->count(), 4);
    QCOMPARE(t.kargocombo->currentText(), kargoYazisi);

    // Sending: the opener's message, then the order's.
    m_presenter->requests.clear();
    auto onay = whenShown<TONAYSIP>([](TONAYSIP *d) { d->Button1->click(); });
    t.Button1->click();
    // Sending raises the connection message first and then the order error; the note and the lines
    // stay.
    QCOMPARE(m_presenter->texts(), (QStringList{kayip, QStringLiteral("Sipariş Göndermede Hata")}));
    QCOMPARE(t.aciklamagir->toPlainText(), QStringLiteral("Bağlantısız"));
    QCOMPARE(integers(t.sepet, "SIRANO"), satirlar);

    // The port is restored before the order count, which is read from the database and not through
    // the window.
    m_form->bagc.Port = port;
    QCOMPARE(siparisSayisi(m_carino), onceki);
}

void TstSepet::cariDegisir()
{
    // A representative changes the account (a dealer has only their own): the tab follows.
    std::unique_ptr<TForm1> form = girisYap(1);
    QVERIFY(form);
    const int own = form->sbilgi.CARINO();
    QVERIFY(own > 0);
    // Another of their accounts with a cart of its own. Which demo accounts have carts depends
    // on the day the demo was seeded; when none of theirs has one, one is filled here.
    const QString temsilci = m_server.user(1)->name;
    // The first other account of the representative that already has cart lines.
    std::optional<QVariant> baska = m_server.db->scalar(
        QStringLiteral("SELECT c.account_id FROM cart_lines c JOIN accounts a ON a.id = c.account_id "
                       "JOIN users u ON u.rep_id = a.rep_id WHERE u.name = ? AND c.account_id <> ? "
                       "GROUP BY c.account_id ORDER BY c.account_id LIMIT 1"),
        {temsilci, own});
    if (!baska) {
        // No such cart: the first other account of theirs is chosen, and sepeteEkle, which reads
        // CARINO from sbilgi, adds two lines to it while CARINO points there; CARINO then goes
        // back to the own account.
        baska = m_server.db->scalar(QStringLiteral("SELECT a.id FROM accounts a JOIN users u ON u.rep_id = a.rep_id "
                                                   "WHERE u.name = ? AND a.id <> ? ORDER BY a.id LIMIT 1"),
                                    {temsilci, own});
        QVERIFY(baska);
        form->sbilgi.setCARINO(baska->toInt());
        for (const Stok &k : stoklar(2))
            QCOMPARE(sepeteEkle(*form, k, 1), 1);
        form->sbilgi.setCARINO(own);
    }
    QVERIFY(baska);
    const int carino = baska->toInt();
    // Lines of the other account as stored, to compare with what the tab loads.
    const int adet = m_server.db->scalar(QStringLiteral("SELECT COUNT(*) FROM cart_lines WHERE account_id = ?"), {carino})->toInt();
    QVERIFY(adet > 0);
    // The own cart is emptied, so the first load shows zero lines.
    sepetiBosalt(own);
    TSepetSekmesi &t = *form->sepetSekmesi;
    sekmeyiAc(*form);
    QCOMPARE(t.sepet.rowCount(), 0);

    // The tab loads during the emit, while CARINO names the other account; right after it, the
    // table holds that account's lines.
    form->sbilgi.setCARINO(carino);
    emit form->cariDegisti();
    form->sbilgi.setCARINO(own);
    QCOMPARE(t.sepet.rowCount(), adet);
    for (qint64 c : integers(t.sepet, "CARINO"))
        QCOMPARE(c, qint64(carino));
    QCOMPARE(form->sekmeBasligi(form->ssepet), QString::number(adet) + QStringLiteral("=Sepet"));
    // Loading now reads CARINO again, which is back to the own, empty account.
    t.SepetYukle();
    QCOMPARE(t.sepet.rowCount(), 0);
    // The kind-3 user is enrolled again, as in temsilciFiyatDegistirir.
    m_server.enroll(m_server.user(3)->name);
}

void TstSepet::eskiCarininUyarisiGosterilmez()
{
    // The overdue warning asked for when the tab was shown arrives after a change of account:
    // it is the old account's, so it is not shown.
    TSepetSekmesi &t = sepet();
    t.lbluyarbakiye->setText(QStringLiteral("eski uyarı"));
    QSignalSpy uyari(&t, &TSepetSekmesi::bakiyeUyarisiBitti);
    // The server holds back overdue warning answers until released.
    m_sunucu->holdWarnings = true;
    // Same page switch as sekmeyiAc, but without waiting for the warning signal.
    if (m_form->sPageControl1->currentWidget() == m_form->ssepet)
        m_form->sPageControl1->setCurrentWidget(m_form->sstoklistesi);
    m_form->sPageControl1->setCurrentWidget(m_form->ssepet);
    // Waits until the tab's warning request is held on the server.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_sunucu->heldWarnings), 1, kWaitMs);

    // The account changes while that answer is still held.
    emit m_form->cariDegisti();
    m_sunucu->holdWarnings = false;
    // Releasing the held answer lets it reach the tab after the account change.
    m_sunucu->releaseWarning();
    QTRY_COMPARE_WITH_TIMEOUT(int(m_sunucu->heldWarnings), 0, kWaitMs);
    // Time for the answer to come back and its completion to be handled (or dropped).
    QTest::qWait(500);
    // No warning signal and the stale label text: the late answer was dropped.
    QCOMPARE(uyari.count(), 0);
    QCOMPARE(t.lbluyarbakiye->text(), QStringLiteral("eski uyarı"));

    // Shown again, the warning of the account now chosen comes in as before.
    m_form->sPageControl1->setCurrentWidget(m_form->sstoklistesi);
    m_form->sPageControl1->setCurrentWidget(m_form->ssepet);
    // (It may come in while the cart loads.)
    if (uyari.isEmpty())
        QVERIFY(uyari.wait(kWaitMs));
    // Exactly one signal since the spy was made, and the label now holds the answer for the
    // current account.
    QCOMPARE(uyari.count(), 1);
    QVERIFY(t.lbluyarbakiye->text() != QStringLiteral("eski uyarı"));
}

void TstSepet::excelKaydet()
{
    TSepetSekmesi &t = sepet();
    for (const Stok &s : stoklar(2))
        QCOMPARE(sepeteEkle(*m_form, s, 1), 1);
    sekmeyiAc(*m_form);
    // The temporary directory and the exported file are removed when it goes out of scope.
    QTemporaryDir dir;
    const QString yol = dir.filePath(QStringLiteral("sepet.xlsx"));
    // The save dialog is answered with the path inside the temporary directory.
    auto surucu = whenShown<QFileDialog>([&](QFileDialog *d) {
        saveAs(d, yol);
    });
    t.Button2->click();
    // The file may be written after the click returns, so its size is polled until it is above
    // zero.
    QTRY_VERIFY_WITH_TIMEOUT(QFileInfo(yol).size() > 0, kWaitMs);
}

// QTEST_MAIN supplies main with an application object; the moc include is needed because a
// Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(TstSepet)
#include "tst_sepet.moc"
