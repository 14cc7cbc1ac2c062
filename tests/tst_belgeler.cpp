// The document windows and the balances window opened the way their callers open them, against
// a real vexor-server in this process: the order, invoice and collection details, "PDF Al",
// all orders, the balances with their three changes, and the two change dialogs. The server is
// the real one with a thin layer that notes what some calls carried.
#include "guimain.h"
#include "demoserver.h"
#include "guidriver.h"
#include "remotetable.h"

#include "common/errorreport.h"
#include "common/formats.h"
#include "dialogs/ordering/ayrintifatura.h"
#include "dialogs/ordering/ayrintisiparis.h"
#include "dialogs/ordering/ayrintitahsilat.h"
#include "dialogs/ordering/bakiyedegistir.h"
#include "dialogs/ordering/bakiyesiparisler.h"
#include "dialogs/ordering/belgeacici.h"
#include "dialogs/ordering/fiyatdegistir.h"
#include "dialogs/ordering/tumsiparisler.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "platform/grid/widthrule.h"
#include "proxim.h"
#include "server/remotecall.h"

#include <QAction>
#include <QDesktopServices>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardPaths>
#include <QtTest>

#include <mutex>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

// The real server methods; the balance changes, the all-orders list and the receipt note what
// they were given, and the receipt can be cut short by a byte.
class KayitliSunucu : public TServerMethods1
{
public:
    using TServerMethods1::TServerMethods1;

    // One noted call: the method's name and its arguments. fiyat and ind stay 0 for the two
    // balance calls that do not carry them.
    struct Degisiklik
    {
        QString yontem;
        qint32 stokno;
        qint32 sepetsirano;
        qint32 siparissirano;
        double adet;
        double bakiye;
        QString barkod;
        double fiyat;
        double ind;
    };

    // Each override notes its call before passing it on, so a call is noted even when the server
    // then refuses it; bayiBaskaCariyiDegistiremez counts on this.
    qint32 BakiyeDuzenle(std::unique_ptr<TSonucBilgisi> k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano,
                         double Adet, double Bakiye, const QString &barkod) override
    {
        not_({u"BakiyeDuzenle"_s, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod, 0, 0});
        return TServerMethods1::BakiyeDuzenle(std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
    }
    qint32 BakiyeDegistir(std::unique_ptr<TSonucBilgisi> k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano,
                          double Adet, double Bakiye, const QString &barkod) override
    {
        not_({u"BakiyeDegistir"_s, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod, 0, 0});
        return TServerMethods1::BakiyeDegistir(std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod);
    }
    qint32 BakiyeFiyatDegistir(std::unique_ptr<TSonucBilgisi> k, qint32 stokno, qint32 sepetsirano,
                               qint32 siparissirano, double Adet, double Bakiye, const QString &barkod, double fiyat,
                               double ind) override
    {
        not_({u"BakiyeFiyatDegistir"_s, stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod, fiyat, ind});
        return TServerMethods1::BakiyeFiyatDegistir(std::move(k), stokno, sepetsirano, siparissirano, Adet, Bakiye,
                                                    barkod, fiyat, ind);
    }
    // Notes the account and the stock of each all-orders request; stokno 0 asks for every stock.
    EncodedTable TumSiparislerVer(qint32 carino, qint32 stokno) override
    {
        {
            std::lock_guard kilit(m_kilit);
            m_tumSiparisler.push_back({carino, stokno});
        }
        return TServerMethods1::TumSiparislerVer(carino, stokno);
    }
    // boy keeps what the server announced, while kisaKes chops one byte off the body, so the body
    // falls a byte short of its announced size. An empty body is left alone.
    QByteArray SAnalPosPdfVer(qint32 sirano, qint64 &boy) override
    {
        QByteArray pdf = TServerMethods1::SAnalPosPdfVer(sirano, boy);
        if (kisaKes && !pdf.isEmpty())
            pdf.chop(1);
        return pdf;
    }

    // Copied under the lock, so the test reads a snapshot while server calls may still append.
    std::vector<Degisiklik> degisiklikler() const
    {
        std::lock_guard kilit(m_kilit);
        return m_degisiklikler;
    }
    std::vector<std::pair<qint32, qint32>> tumSiparisler() const
    {
        std::lock_guard kilit(m_kilit);
        return m_tumSiparisler;
    }
    // Called from init and before a window's own call, so calls made earlier do not mix in.
    void unut()
    {
        std::lock_guard kilit(m_kilit);
        m_degisiklikler.clear();
        m_tumSiparisler.clear();
    }

    // Atomic because the test sets it while SAnalPosPdfVer reads it.
    std::atomic<bool> kisaKes = false;

private:
    void not_(const Degisiklik &d)
    {
        std::lock_guard kilit(m_kilit);
        m_degisiklikler.push_back(d);
    }

    // Mutable so the const readers can lock it; it guards both lists.
    mutable std::mutex m_kilit;
    std::vector<Degisiklik> m_degisiklikler;
    std::vector<std::pair<qint32, qint32>> m_tumSiparisler;
};

// Records what the desktop would open instead of starting a PDF viewer.
class MasaustuKaydi : public QObject
{
    Q_OBJECT

public:
    // Every URL the desktop was asked to open, in order.
    QList<QUrl> acilanlar;

public slots:
    // The slot must keep the name "open", because setUrlHandler is given it by that name.
    void open(const QUrl &url) { acilanlar << url; }
};

// Column index by name; qFatal stops the run instead of letting an index of -1 reach the table.
int kolon(const MemTable &t, const char *alan)
{
    const int c = t.fieldIndex(QString::fromLatin1(alan));
    if (c < 0)
        qFatal("the table has no column %s", alan);
    return c;
}

// The first row whose field equals deger, or -1. It is used to find a line again after a reload
// may have reordered the rows.
int satiri(const MemTable &t, const char *alan, qint64 deger)
{
    const int c = kolon(t, alan);
    for (int r = 0; r < t.rowCount(); ++r) {
        if (t.asInt(r, c) == deger)
            return r;
    }
    return -1;
}

// An amount written the way the windows write it, in the default locale that initTestCase sets.
QString tutar(double v)
{
    return formatNumber(v, kTutarBicimi);
}

} // namespace

class TstBelgeler : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void siparisToplamlariSunucununki();
    void satirsizSiparis();
    void sabitKdvVeSaticiNotu_data();
    void sabitKdvVeSaticiNotu();
    void siparisPenceresiGosterilir();
    void faturaBasligiVeToplamlari();
    void tahsilatPdfAl();
    void pdfYazilmaz_data();
    void pdfYazilmaz();
    void pdfBaglantiYok();
    void tahsilatSanalPossuz();
    void baglantiYokPencereBos();
    void baglantiYokTekMesaj_data();
    void baglantiYokTekMesaj();
    void tumSiparisler_data();
    void tumSiparisler();
    void bakiyeListesi();
    void bakiyeDegistir();
    void bakiyeYuklenemez();
    void bakiyeSilHayir();
    void bakiyeSilEvet();
    void fiyatDegistir();
    void bayiBaskaCariyiDegistiremez();
    void genislikKurali_data();
    void genislikKurali();
    void sekmeyeGomulur();
    void kolonKurallari_data();
    void kolonKurallari();
    void bakiyeDegistirPenceresi_data();
    void bakiyeDegistirPenceresi();
    void fiyatDegistirPenceresi();
    void excelKaydet();

private:
    // A session record for kullanici, with its account replaced when carino is 0 or above; nullptr
    // when the call fails.
    std::unique_ptr<TSonucBilgisi> oturum(const QString &kullanici, qint32 carino = -1);
    // Makes one server call as the dealer and reads its table; a failed call ends the run.
    remotetest::Table sunucuTablosu(const std::function<TableReader *(TServerMethods1Client &)> &cagri);
    // An order of account `carino` copied from an existing one, with the notes given and the
    // lines given (unit prices, VAT rates).
    qint32 siparisEkle(qint32 carino, const QString &saticiNotu, const QList<std::pair<double, double>> &satirlar);
    // An account of the representative `kullanici` with open balances, and one of its lines.
    qint32 bakiyeliCari(const QString &kullanici);
    // The balances window wired to the shared connection and to bilgi, which must outlive it, with
    // the main-window column rules applied.
    std::unique_ptr<Tbakiyesiparisler> bakiyePenceresi(const TSonucBilgisi &bilgi);

    // The server in this process; m_kayit is its method object, which is how the test reads what
    // the calls carried.
    DemoServer m_sunucu;
    std::shared_ptr<KayitliSunucu> m_kayit;
    // The one connection that every window and helper uses; init signs it back in as the dealer.
    Connection m_bagc;
    std::unique_ptr<TSonucBilgisi> m_bayi;
    std::shared_ptr<RecordingPresenter> m_presenter;
    // Texts that reached the general error report during the current test.
    QStringList m_hatalar;
    // The handler that was in place before this test's own, put back in cleanupTestCase.
    UnhandledExceptionHandler m_oncekiHata;
};

void TstBelgeler::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // The server starts with KayitliSunucu as its methods before the connection is aimed at it.
    m_kayit = m_sunucu.startWith<KayitliSunucu>();
    m_sunucu.aim(m_bagc);
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    // From here on, an unhandled error's text lands in m_hatalar instead of reaching the previous
    // handler.
    m_oncekiHata = setUnhandledExceptionHandler([this](const QString &text) { m_hatalar << text; });
    // m_bayi must be set before sunucuTablosu runs, because that helper calls as the dealer.
    m_bayi = oturum(u"BAYI"_s);
    QVERIFY(m_bayi);
    QVERIFY(m_bayi->CARINO() > 0);
    // The server moves orders on (deliveries, balances) at its first order read; have that
    // happen now, not between a window's list and the test's own.
    sunucuTablosu([&](TServerMethods1Client &p) { return p.OncekiSiparisler(m_bayi->CARINO()); });
}

void TstBelgeler::cleanupTestCase()
{
    // Undone in the reverse order of the setup, and the server stops last.
    setUnhandledExceptionHandler(std::move(m_oncekiHata));
    setMessagePresenter(nullptr);
    m_sunucu.stop();
}

void TstBelgeler::init()
{
    // Clears what the last test left in the presenter: its record, its set answer (so the default
    // button is taken), and its hook.
    m_presenter->requests.clear();
    m_presenter->answer.reset();
    m_presenter->whilePresenting = nullptr;
    m_hatalar.clear();
    m_kayit->unut();
    // Receipts come whole unless a test asks for a short one.
    m_kayit->kisaKes = false;
    // A test that took another user's record gives the connection back to the dealer.
    test::signIn(m_bagc, u"BAYI"_s);
}

std::unique_ptr<TSonucBilgisi> TstBelgeler::oturum(const QString &kullanici, qint32 carino)
{
    std::unique_ptr<TSonucBilgisi> bilgi;
    const TSonucBilgisi bos;
    // The connection speaks for the user whose record it now carries, as after a log-in.
    test::signIn(m_bagc, kullanici);
    // The call is made as the user just signed in, with an empty record as the caller's.
    const RemoteOutcome r = callRemote(m_bagc, bos, 0, [&](RemoteCall &call) {
        // BuyukGetir looks the user up by "DEMO-" plus the name, and only an answer that is not
        // null is copied.
        if (const TSonucBilgisi *k = call.proxy().BuyukGetir(u"DEMO-"_s + kullanici))
            bilgi = sessionCopy(*k);
    });
    if (!r.ok() || !bilgi)
        return nullptr;
    // A negative carino keeps the account the server gave.
    if (carino >= 0)
        bilgi->setCARINO(carino);
    return bilgi;
}

remotetest::Table TstBelgeler::sunucuTablosu(const std::function<TableReader *(TServerMethods1Client &)> &cagri)
{
    remotetest::Table t;
    // This always calls as the dealer, whatever session the test is checking.
    const RemoteOutcome r = callRemote(m_bagc, *m_bayi, 0, [&](RemoteCall &call) { t = remotetest::readTable(cagri(call.proxy())); });
    if (!r.ok())
        qFatal("the server did not answer: %s", qPrintable(r.message()));
    return t;
}

qint32 TstBelgeler::siparisEkle(qint32 carino, const QString &saticiNotu, const QList<std::pair<double, double>> &satirlar)
{
    // Writes straight into the server's database, past its methods.
    Database &db = *m_sunucu.db;
    // A completed order stays as it is: the server moves only orders in progress on.
    const qint64 id = db.insert(
        u"INSERT INTO orders (account_id, user_id, rep_id, ordered_at, status_id, status_changed_at, delivery_kind_id, "
        "cargo_kind_id, cargo_firm_id, customer_note, staff_note, rep_note) "
        "SELECT account_id, user_id, rep_id, ordered_at, (SELECT id FROM order_statuses WHERE name = 'Tamamlandı'), "
        "status_changed_at, delivery_kind_id, cargo_kind_id, cargo_firm_id, 'Acele lütfen', 'Hazırlandı', ? "
        "FROM orders WHERE account_id = ? ORDER BY id LIMIT 1"_s,
        {saticiNotu, carino});
    // Line numbers start at 1, and OFFSET no gives line n the stock n places after the first by
    // id, so the lines of one order all get different stocks.
    int no = 0;
    for (const auto &[fiyat, kdv] : satirlar) {
        ++no;
        // Each line has quantity 1 and delivered 1, unit_price and first_price both fiyat, and
        // vat_rate kdv.
        db.insert(u"INSERT INTO order_lines (order_id, line_no, stock_id, quantity, delivered, unit_price, first_price, "
                  "vat_rate) SELECT ?, ?, id, 1, 1, ?, ?, ? FROM stocks ORDER BY id LIMIT 1 OFFSET ?"_s,
                  {id, no, fiyat, fiyat, kdv, no});
    }
    // The new order's id, narrowed to qint32 as the windows take it.
    return qint32(id);
}

qint32 TstBelgeler::bakiyeliCari(const QString &kullanici)
{
    // The first account by id of a representative whom the user kullanici is tied to, having a
    // line still open (delivered plus cancelled below quantity); 0 when there is none.
    const std::optional<QVariant> cari = m_sunucu.db->scalar(
        u"SELECT o.account_id FROM order_lines l JOIN orders o ON o.id = l.order_id "
        "JOIN accounts a ON a.id = o.account_id JOIN users u ON u.rep_id = a.rep_id "
        "WHERE u.name = ? AND l.delivered + l.cancelled < l.quantity ORDER BY o.account_id LIMIT 1"_s,
        {kullanici});
    return cari ? cari->toInt() : 0;
}

std::unique_ptr<Tbakiyesiparisler> TstBelgeler::bakiyePenceresi(const TSonucBilgisi &bilgi)
{
    auto w = std::make_unique<Tbakiyesiparisler>();
    w->bagim = &m_bagc;
    w->bilgi = &bilgi;
    // The column rules depend on the session's customer kind and on the window being opened from
    // the main window.
    bakiyeKolonKurallari(*w, bilgi.MusteriTipi(), BakiyeCagirani::AnaPencere);
    return w;
}

void TstBelgeler::siparisToplamlariSunucununki()
{
    // The dealer's orders as the server lists them, with the totals that the detail window must
    // repeat.
    const remotetest::Table siparisler = sunucuTablosu([&](TServerMethods1Client &p) { return p.OncekiSiparisler(m_bayi->CARINO()); });
    QVERIFY(siparisler.rows.size() >= 3);
    // The three orders with the most lines.
    QList<int> sirali;
    for (int r = 0; r < siparisler.rows.size(); ++r)
        sirali << r;
    // Sorted by SATIRSAYISI, largest first, so the orders checked are the ones with the most
    // lines.
    std::sort(sirali.begin(), sirali.end(), [&](int a, int b) {
        return siparisler.at(a, u"SATIRSAYISI"_s).toInt() > siparisler.at(b, u"SATIRSAYISI"_s).toInt();
    });
    for (int r : sirali.mid(0, 3)) {
        const qint32 idno = siparisler.at(r, u"IDNO"_s).toInt();
        // Prepared without being shown, so its labels and grid can be read directly.
        std::unique_ptr<Tayrinti_siparis> w = SiparisAyrintisiHazirla(nullptr, m_bagc, *m_bayi, idno);
        QCOMPARE(w->sepet.rowCount(), siparisler.at(r, u"SATIRSAYISI"_s).toInt());
        QCOMPARE(w->grid()->rowCount(), w->sepet.rowCount());
        QCOMPARE(w->aratoplaml->text(), tutar(siparisler.at(r, u"TUTAR"_s).toDouble()));
        QCOMPARE(w->indiriml->text(), tutar(siparisler.at(r, u"INDIRIMTUTAR"_s).toDouble()));
        QCOMPARE(w->nettutarl->text(), tutar(siparisler.at(r, u"NETTUTAR"_s).toDouble()));
        const double net = siparisler.at(r, u"NETTUTAR"_s).toDouble();
        // The window's VAT uses the fixed 1.18 factor on the listed net, the same as
        // siparisToplamlari.
        const double vergi = Yuvarla(net * 1.18) - net;
        QCOMPARE(w->vergil->text(), tutar(vergi));
        // Only the grand total uses kToplamBicimi; the other labels use kTutarBicimi.
        QCOMPARE(w->geneltoplaml->text(), formatNumber(Yuvarla(net + vergi), kToplamBicimi));
        QCOMPARE(w->_sipdurun->text(), siparisler.at(r, u"DURUM"_s).toString());
        QCOMPARE(w->_veren->text(), siparisler.at(r, u"VEREN"_s).toString());
        // _sizin shows the order's VERENINNOTU as listed.
        QCOMPARE(w->_sizin->toPlainText(), siparisler.at(r, u"VERENINNOTU"_s).toString());
        // The footer: the count of lines and the sums of the quantities and the balances.
        QCOMPARE(w->grid()->footerText(u"VERILISTARIHI"), QString::number(w->sepet.rowCount()));
        // The MIKTAR footer is only checked to be non-empty.
        QVERIFY(!w->grid()->footerText(u"MIKTAR").isEmpty());
    }
    // None of these loads raised an error or a message.
    QVERIFY(m_hatalar.isEmpty());
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstBelgeler::satirsizSiparis()
{
    // An order with no lines at all.
    const qint32 idno = siparisEkle(m_bayi->CARINO(), QString(), {});
    std::unique_ptr<Tayrinti_siparis> w = SiparisAyrintisiHazirla(nullptr, m_bagc, *m_bayi, idno);
    QCOMPARE(w->sepet.rowCount(), 0);
    for (QLabel *l : {w->aratoplaml, w->indiriml, w->nettutarl, w->vergil})
        QCOMPARE(l->text(), u"0,00"_s);
    // The grand total is padded to two integer digits even when it is zero.
    QCOMPARE(w->geneltoplaml->text(), u"00,00"_s);
    // The customer_note and the status that siparisEkle set.
    QCOMPARE(w->_sizin->toPlainText(), u"Acele lütfen"_s);
    QCOMPARE(w->_sipdurun->text(), u"Tamamlandı"_s);
    QVERIFY(m_hatalar.isEmpty());
}

void TstBelgeler::sabitKdvVeSaticiNotu_data()
{
    QTest::addColumn<QString>("saticiNotu");
    QTest::addColumn<QString>("bizim");
    QTest::addColumn<double>("kdv");

    // Each row stores both lines at its own rate, yet the window's VAT stays 18 % of the net. The
    // staff note 'Hazırlandı' takes the seller note as alaninNotu joins them, and a blank seller
    // note adds nothing.
    QTest::newRow("8 %, no seller note") << QString() << u"Hazırlandı"_s << 8.0;
    QTest::newRow("1 %, blank seller note") << u"    "_s << u"Hazırlandı"_s << 1.0;
    QTest::newRow("18 %, seller note") << u" Fatura ayrı "_s
                                       << u"Hazırlandı\n----------------------\nSatıcı Notu:\n Fatura ayrı "_s << 18.0;
}

void TstBelgeler::sabitKdvVeSaticiNotu()
{
    QFETCH(QString, saticiNotu);
    QFETCH(QString, bizim);
    QFETCH(double, kdv);
    // Two lines, 60 and 40: net 100.00 whatever rate the lines carry.
    const qint32 idno = siparisEkle(m_bayi->CARINO(), saticiNotu, {{60.0, kdv}, {40.0, kdv}});
    std::unique_ptr<Tayrinti_siparis> w = SiparisAyrintisiHazirla(nullptr, m_bagc, *m_bayi, idno);
    QCOMPARE(w->sepet.rowCount(), 2);
    QCOMPARE(w->nettutarl->text(), u"100,00"_s);
    QCOMPARE(w->vergil->text(), u"18,00"_s);
    QCOMPARE(w->geneltoplaml->text(), u"118,00"_s);
    // _bizim shows the staff_note joined with the seller note by alaninNotu.
    QCOMPARE(w->_bizim->toPlainText(), bizim);
}

void TstBelgeler::siparisPenceresiGosterilir()
{
    // One line, so the grid shows one row.
    const qint32 idno = siparisEkle(m_bayi->CARINO(), QString(), {{10.0, 18.0}});
    QString baslik;
    int satir = -1;
    // whenShown runs this once the window is shown; clicking Button1 closes the window so that
    // SiparisAyrintisiGoster can return.
    auto surucu = whenShown<Tayrinti_siparis>([&](Tayrinti_siparis *w) {
        baslik = w->windowTitle();
        satir = w->grid()->rowCount();
        // Screen width less 100, from 50 pixels in.
        QCOMPARE(w->geometry().left(), w->screen()->geometry().left() + 50);
        // (A window cannot be narrower than its contents need: the test screen is small.)
        QCOMPARE(w->width(), qMax(w->screen()->geometry().width() - 100, w->minimumSizeHint().width()));
        w->Button1->click();
    });
    // Opened the way callers open it, through the show function.
    SiparisAyrintisiGoster(nullptr, m_bagc, *m_bayi, idno);
    QCOMPARE(baslik, u"Sipariş Ayrıntısı"_s);
    QCOMPARE(satir, 1);
}

void TstBelgeler::faturaBasligiVeToplamlari()
{
    // The dealer's newest invoice.
    const std::optional<QVariant> fatura = m_sunucu.db->scalar(
        u"SELECT id FROM invoices WHERE account_id = ? ORDER BY id DESC LIMIT 1"_s, {m_bayi->CARINO()});
    QVERIFY(fatura);
    const qint32 idno = fatura->toInt();
    std::unique_ptr<Tayrinti_fatura> w = FaturaAyrintisiHazirla(nullptr, m_bagc, *m_bayi, idno);
    // The footer and the lines are read straight from the server, to compare with what the window
    // shows.
    const remotetest::Table alt = sunucuTablosu([&](TServerMethods1Client &p) { return p.FaturaAltGetir(idno); });
    const remotetest::Table satirlar = sunucuTablosu([&](TServerMethods1Client &p) { return p.FaturaGetir(m_bayi->CARINO(), idno); });
    QCOMPARE(alt.rows.size(), 1);
    QVERIFY(!satirlar.rows.isEmpty());
    QCOMPARE(w->fatura.rowCount(), satirlar.rows.size());
    QCOMPARE(w->aratoplaml->text(), tutar(alt.at(0, u"TOPLAM"_s).toDouble()));
    QCOMPARE(w->indiriml->text(), tutar(alt.at(0, u"TOPLAMINDIRIM"_s).toDouble()));
    QCOMPARE(w->nettutarl->text(), tutar(alt.at(0, u"MATRAH"_s).toDouble()));
    QCOMPARE(w->vergil->text(), tutar(alt.at(0, u"KDVTUTAR"_s).toDouble()));
    QCOMPARE(w->geneltoplaml->text(), tutar(alt.at(0, u"KDVDAHIL"_s).toDouble()));
    // The header fields come from the first invoice line.
    QCOMPARE(w->_evrakno->text(), satirlar.at(0, u"EVRAKNO"_s).toString());
    QCOMPARE(w->_evrakcinsi->text(), satirlar.at(0, u"STOKHAR_HAREKETTIPI2"_s).toString());
    QCOMPARE(w->_saticiadi->text(), satirlar.at(0, u"SATICIADI"_s).toString());
    QVERIFY(!w->_tarih->text().isEmpty());
    // The due days read as the window's own table displays its STOKHAR_VADE.
    QCOMPARE(w->_vadegun->text(), w->fatura.displayText(0, kolon(w->fatura, "STOKHAR_VADE")));
    QCOMPARE(w->windowTitle(), u"Evrak Ayrıntısı"_s);
    // Another account's invoice shows nothing of it.
    const std::optional<QVariant> baska = m_sunucu.db->scalar(
        u"SELECT id FROM invoices WHERE account_id <> ? ORDER BY id LIMIT 1"_s, {m_bayi->CARINO()});
    QVERIFY(baska);
    // The server gives no lines for an invoice outside the dealer's account.
    QCOMPARE(FaturaAyrintisiHazirla(nullptr, m_bagc, *m_bayi, baska->toInt())->fatura.rowCount(), 0);
}

void TstBelgeler::tahsilatPdfAl()
{
    // A collection paid by web payment, the kind that has a receipt.
    const std::optional<QVariant> tahsilat = m_sunucu.db->scalar(
        u"SELECT id FROM collections WHERE web_payment_id IS NOT NULL ORDER BY id LIMIT 1"_s);
    QVERIFY(tahsilat);
    std::unique_ptr<Tayrinti_tahsilat> w = TahsilatAyrintisiHazirla(nullptr, m_bagc, *m_bayi, tahsilat->toInt());
    // sirano is set and "PDF Al" is shown only for such collections; compare tahsilatSanalPossuz.
    QVERIFY(w->sirano > 0);
    QVERIFY(!w->belgeyaz->isHidden());
    QVERIFY(w->TAH.rowCount() > 0);
    // con is the connection that "PDF Al" uses; pdfBaglantiYok swaps it for a dead one.
    QCOMPARE(w->con, &m_bagc);

    // The receipt path is in the documents folder and named sanalposodeme plus the sequence
    // number.
    const QString yol = w->makbuzYolu();
    QCOMPARE(QFileInfo(yol).fileName(), u"sanalposodeme"_s + QString::number(w->sirano) + u".pdf"_s);
    QCOMPARE(QFileInfo(yol).absolutePath(), QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation));
    // An earlier receipt of the same payment is replaced.
    QDir().mkpath(QFileInfo(yol).absolutePath());
    {
        QFile eski(yol);
        QVERIFY(eski.open(QIODevice::WriteOnly));
        eski.write("an earlier, damaged download");
    }
    // The handler catches the file URL so that no viewer starts; it is unset right after the
    // click.
    MasaustuKaydi masaustu;
    QDesktopServices::setUrlHandler(u"file"_s, &masaustu, "open");
    w->belgeyaz->click();
    QDesktopServices::unsetUrlHandler(u"file"_s);

    QFile f(yol);
    QVERIFY(f.open(QIODevice::ReadOnly));
    QVERIFY(f.read(4) == "%PDF");
    QCOMPARE(masaustu.acilanlar, QList<QUrl>{QUrl::fromLocalFile(yol)});
    // pdftotext must be on the PATH; text pulled from the receipt shows that the body arrived
    // readable.
    QProcess pdftotext;
    pdftotext.start(u"pdftotext"_s, {yol, u"-"_s});
    QVERIFY(pdftotext.waitForFinished(30000));
    QCOMPARE(pdftotext.exitCode(), 0);
    QVERIFY(!pdftotext.readAllStandardOutput().trimmed().isEmpty());
    QVERIFY(m_hatalar.isEmpty());
    QVERIFY(m_presenter->requests.isEmpty());
    // Nothing else is left in the folder from the download.
    QCOMPARE(QDir(QFileInfo(yol).absolutePath()).entryList({u"sanalposodeme*"_s}, QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(yol).fileName()});
    // Removed so that later tests start without it in the shared documents folder.
    QFile::remove(yol);
}

void TstBelgeler::pdfYazilmaz_data()
{
    // Rows: an unknown sequence number, which the server announces as 0 bytes, and a body one byte
    // short of its announced size.
    QTest::addColumn<bool>("bilinmeyen");
    QTest::addColumn<bool>("kisa");
    QTest::newRow("announced as 0 bytes") << true << false;
    QTest::newRow("one byte short") << false << true;
}

void TstBelgeler::pdfYazilmaz()
{
    QFETCH(bool, bilinmeyen);
    QFETCH(bool, kisa);
    const std::optional<QVariant> tahsilat = m_sunucu.db->scalar(
        u"SELECT id FROM collections WHERE web_payment_id IS NOT NULL ORDER BY id LIMIT 1"_s);
    QVERIFY(tahsilat);
    std::unique_ptr<Tayrinti_tahsilat> w = TahsilatAyrintisiHazirla(nullptr, m_bagc, *m_bayi, tahsilat->toInt());
    // 999999 matches no collection.
    if (bilinmeyen)
        w->sirano = 999999;
    m_kayit->kisaKes = kisa;
    const QString yol = w->makbuzYolu();
    // The earlier file starts like a PDF, so only its removal shows that it was not kept as the
    // new receipt.
    QDir().mkpath(QFileInfo(yol).absolutePath());
    {
        QFile eski(yol);
        QVERIFY(eski.open(QIODevice::WriteOnly));
        eski.write("%PDF an earlier receipt");
    }
    MasaustuKaydi masaustu;
    QDesktopServices::setUrlHandler(u"file"_s, &masaustu, "open");
    w->belgeyaz->click();
    QDesktopServices::unsetUrlHandler(u"file"_s);
    // No file at all: neither half a download nor the earlier one passing for it.
    QVERIFY(!QFileInfo::exists(yol));
    QVERIFY(masaustu.acilanlar.isEmpty());
    QVERIFY(m_presenter->requests.isEmpty());
    QVERIFY(m_hatalar.isEmpty());
    // No temporary file is left beside it either.
    QVERIFY(QDir(QFileInfo(yol).absolutePath()).entryList({u"sanalposodeme*"_s}, QDir::Files | QDir::Hidden).isEmpty());
}

void TstBelgeler::pdfBaglantiYok()
{
    // "PDF Al" opens its connection once, not through the opener (which would show its
    // message): a server that is gone reaches the general error report, and no file is written.
    const std::optional<QVariant> tahsilat = m_sunucu.db->scalar(
        u"SELECT id FROM collections WHERE web_payment_id IS NOT NULL ORDER BY id LIMIT 1"_s);
    QVERIFY(tahsilat);
    std::unique_ptr<Tayrinti_tahsilat> w = TahsilatAyrintisiHazirla(nullptr, m_bagc, *m_bayi, tahsilat->toInt());
    QVERIFY(w->sirano > 0);
    // Nothing listens on this loopback port.
    Connection kapali;
    kapali.HostName = u"127.0.0.1"_s;
    kapali.Port = closedLoopbackPort();
    // Only "PDF Al" uses the dead connection; the window itself was loaded through the live one.
    w->con = &kapali;
    const QString yol = w->makbuzYolu();
    MasaustuKaydi masaustu;
    QDesktopServices::setUrlHandler(u"file"_s, &masaustu, "open");
    w->belgeyaz->click();
    QDesktopServices::unsetUrlHandler(u"file"_s);
    // Exactly one report, from a single attempt.
    QCOMPARE(m_hatalar.size(), 1);
    QVERIFY(m_presenter->requests.isEmpty());
    QVERIFY(!QFileInfo::exists(yol));
    QVERIFY(masaustu.acilanlar.isEmpty());
}

void TstBelgeler::tahsilatSanalPossuz()
{
    const std::optional<QVariant> tahsilat = m_sunucu.db->scalar(
        u"SELECT id FROM collections WHERE web_payment_id IS NULL ORDER BY id LIMIT 1"_s);
    QVERIFY(tahsilat);
    std::unique_ptr<Tayrinti_tahsilat> w = TahsilatAyrintisiHazirla(nullptr, m_bagc, *m_bayi, tahsilat->toInt());
    // With no web payment, sirano stays 0 and "PDF Al" stays hidden.
    QCOMPARE(w->sirano, 0);
    QVERIFY(w->belgeyaz->isHidden());
    QVERIFY(w->TAH.rowCount() > 0);
    QCOMPARE(w->windowTitle(), u"Evrak Ayrıntı"_s);
    // Collects which of these columns the grid shows; EvrakNo and Ref are among the fields but
    // stay hidden.
    const QStringList gorunen = [&] {
        QStringList s;
        for (const char16_t *f : {u"Tarih", u"Türü", u"Cins", u"Vade", u"Tutar", u"Açıklama", u"EvrakNo", u"Ref"}) {
            if (w->grid()->isColumnShown(QString::fromUtf16(f)))
                s << QString::fromUtf16(f);
        }
        return s;
    }();
    QCOMPARE(gorunen, (QStringList{u"Tarih"_s, u"Türü"_s, u"Cins"_s, u"Vade"_s, u"Tutar"_s, u"Açıklama"_s}));
}

void TstBelgeler::baglantiYokPencereBos()
{
    Connection kapali;
    kapali.HostName = u"127.0.0.1"_s;
    kapali.Port = closedLoopbackPort();
    // Bounds the wait for a connection that will not be made.
    kapali.ConnectTimeoutMs = 500;
    // Any id will do here, since nothing can be read.
    std::unique_ptr<Tayrinti_tahsilat> w = TahsilatAyrintisiHazirla(nullptr, kapali, *m_bayi, 1);
    QCOMPARE(w->TAH.rowCount(), 0);
    QVERIFY(w->belgeyaz->isHidden());
    QCOMPARE(w->sirano, 0);
    // The opener shows the connection message once, and the window stays empty.
    QCOMPARE(m_presenter->texts(), QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s});
}

void TstBelgeler::baglantiYokTekMesaj_data()
{
    QTest::addColumn<bool>("fatura");
    QTest::newRow("order detail") << false;
    QTest::newRow("invoice detail") << true;
}

void TstBelgeler::baglantiYokTekMesaj()
{
    // Two loads fill these windows; with the server gone, opening one says so once, and the
    // window comes up empty.
    QFETCH(bool, fatura);
    Connection kapali;
    kapali.HostName = u"127.0.0.1"_s;
    kapali.Port = closedLoopbackPort();
    kapali.ConnectTimeoutMs = 500;
    // true opens the invoice window, whose lines and footer both stay empty; false opens the order
    // window.
    if (fatura) {
        std::unique_ptr<Tayrinti_fatura> w = FaturaAyrintisiHazirla(nullptr, kapali, *m_bayi, 1);
        QCOMPARE(w->fatura.rowCount(), 0);
        QCOMPARE(w->alt.rowCount(), 0);
    } else {
        std::unique_ptr<Tayrinti_siparis> w = SiparisAyrintisiHazirla(nullptr, kapali, *m_bayi, 1);
        QCOMPARE(w->sepet.rowCount(), 0);
    }
    QCOMPARE(m_presenter->texts(), QStringList{u"Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!"_s});
    QVERIFY(m_hatalar.isEmpty());
}

void TstBelgeler::tumSiparisler_data()
{
    QTest::addColumn<bool>("tekStok");
    QTest::newRow("every stock") << false;
    QTest::newRow("one stock") << true;
}

void TstBelgeler::tumSiparisler()
{
    QFETCH(bool, tekStok);
    // The full list, read directly from the server, gives the row count and a stock to filter by.
    const remotetest::Table hepsi = sunucuTablosu([&](TServerMethods1Client &p) { return p.TumSiparislerVer(m_bayi->CARINO(), 0); });
    QVERIFY(hepsi.rows.size() > 1);
    // The first row's stock is used for the one-stock row, and 0 asks for every stock.
    const qint32 stokno = tekStok ? hepsi.at(0, u"STOK_STOKNO"_s).toInt() : 0;
    // Forgets the direct call so that only the window's request is compared.
    m_kayit->unut();

    int satir = -1;
    QList<qint64> stoklar;
    QRect alan;
    auto surucu = whenShown<Ttumsiparisler>([&](Ttumsiparisler *w) {
        satir = w->grid()->rowCount();
        const int c = kolon(w->bakiyesepet, "STOK_STOKNO");
        for (int r = 0; r < w->bakiyesepet.rowCount(); ++r)
            stoklar << w->bakiyesepet.asInt(r, c);
        alan = w->geometry();
        w->Button1->click();
    });
    TumSiparisleriGoster(nullptr, m_bagc, *m_bayi, stokno);
    // The window asked once, with the dealer's account and the stock given.
    QCOMPARE(m_kayit->tumSiparisler(), (std::vector<std::pair<qint32, qint32>>{{m_bayi->CARINO(), stokno}}));
    if (tekStok) {
        QVERIFY(satir >= 1);
        // A single stock gives fewer rows than the full list, and each of them is of that stock.
        QVERIFY(satir < hepsi.rows.size());
        for (qint64 s : stoklar)
            QCOMPARE(s, qint64(stokno));
    } else {
        QCOMPARE(satir, hepsi.rows.size());
    }
    const QRect ekran = QGuiApplication::primaryScreen()->geometry();
    // Placed on the primary screen 50 in from the left and the top, 100 narrower and 150 shorter
    // than the screen.
    QCOMPARE(alan, QRect(ekran.left() + 50, ekran.top() + 50, ekran.width() - 100, ekran.height() - 150));
}

void TstBelgeler::bakiyeListesi()
{
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*m_bayi);
    // BakiyeAlalim loads the list and returns true on success.
    QVERIFY(w->BakiyeAlalim());
    const remotetest::Table liste = sunucuTablosu([&](TServerMethods1Client &p) { return p.BakiyelerVer2(m_bayi->CARINO()); });
    QVERIFY(!liste.rows.isEmpty());
    QCOMPARE(w->bakiyesepet.rowCount(), liste.rows.size());
    // The totals are the sums of TUTAR and INDIRIMTUTAR; the net is rounded, VAT is 1.18 applied
    // to it, and the grand total is padded.
    QCOMPARE(w->aratoplaml->text(), tutar(liste.sum(u"TUTAR"_s)));
    QCOMPARE(w->indiriml->text(), tutar(liste.sum(u"INDIRIMTUTAR"_s)));
    const double net = Yuvarla(liste.sum(u"TUTAR"_s) - liste.sum(u"INDIRIMTUTAR"_s));
    QCOMPARE(w->nettutarl->text(), tutar(net));
    QCOMPARE(w->geneltoplaml->text(), formatNumber(Yuvarla(net + Yuvarla(net * 1.18) - net), kToplamBicimi));
    // The focused line's order details follow the focus; the seller's note never shows here.
    QCOMPARE(w->grid()->currentRow(), 0);
    const qint32 ilk = liste.at(0, u"IDNO"_s).toInt();
    // The notes are changed in the database after the load, so only a fresh read of the details
    // can show them.
    m_sunucu.db->change(u"UPDATE orders SET rep_note = 'Satıcıdan', staff_note = 'Alandan' WHERE id = ?"_s, {ilk});
    // Only the staff note shows; the rep_note just set does not, unlike in the order detail
    // window.
    w->SiparisDetayiAl(0);
    QCOMPARE(w->_bizim->toPlainText(), u"Alandan"_s);
    // A row of a different order, so following the focus has to change the details.
    const int baska = [&] {
        for (int r = 1; r < liste.rows.size(); ++r) {
            if (liste.at(r, u"IDNO"_s).toInt() != ilk)
                return r;
        }
        return -1;
    }();
    QVERIFY(baska > 0);
    const remotetest::Table siparisler =
        sunucuTablosu([&](TServerMethods1Client &p) { return p.OncekiSiparisler(m_bayi->CARINO()); });
    const int s = siparisler.rowWhere(u"IDNO"_s, liste.at(baska, u"IDNO"_s));
    QVERIFY(s >= 0);
    // Moving the focus fetches that row's order details.
    QVERIFY(w->grid()->setCurrentRow(baska));
    QCOMPARE(w->_sipdurun->text(), siparisler.at(s, u"DURUM"_s).toString());
    QCOMPARE(w->_bizim->toPlainText(), siparisler.at(s, u"ALANNOTU"_s).toString());
    QCOMPARE(w->windowTitle(), u"Bakiye Siparişler"_s);
    // The dealer gets no "Fiyat Değiştir".
    QVERIFY(w->F1->isVisible() == false);
    QVERIFY(m_hatalar.isEmpty());
}

void TstBelgeler::bakiyeDegistir()
{
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*m_bayi);
    QVERIFY(w->BakiyeAlalim());
    QVERIFY(w->bakiyesepet.rowCount() > 0);
    // The last row is used, so the check does not hang on the first.
    const int row = w->bakiyesepet.rowCount() - 1;
    QVERIFY(w->grid()->setCurrentRow(row));
    const qint64 sirano = w->bakiyesepet.asInt(row, kolon(w->bakiyesepet, "SIRANO"));
    const QString barkod = w->bakiyesepet.asString(row, kolon(w->bakiyesepet, "BARKOD"));
    const double miktar = w->bakiyesepet.asDouble(row, kolon(w->bakiyesepet, "MIKTAR"));

    // Yes to the confirmation question.
    m_presenter->answer = ButtonYes;
    QString eski;
    bool elimizdeGorunur = false;
    auto surucu = whenShown<Tbakiyedegistir>([&](Tbakiyedegistir *d) {
        eski = d->eskibakiye->text();
        elimizdeGorunur = !d->elimizde->isHidden();
        QCOMPARE(d->adet->value(), 1);
        QCOMPARE(d->barkod->text(), barkod);
        // The dialog starts at 1 and shows the line's barcode and its ordered quantity as a short
        // number.
        QCOMPARE(d->alinansiparis->text(), kisaSayi(miktar));
        d->adet->setFocus();
        // The spin box's text is selected so the typing replaces it, and Return then confirms.
        d->adet->findChild<QLineEdit *>()->selectAll();
        QTest::keyClicks(d->adet, u"7"_s);
        QTest::keyClick(d->adet, Qt::Key_Return);
    });
    w->B2->trigger();
    QVERIFY(!eski.isEmpty());
    QVERIFY(elimizdeGorunur);  // a dealer of kind 3
    const std::vector<KayitliSunucu::Degisiklik> d = m_kayit->degisiklikler();
    QCOMPARE(d.size(), size_t(1));
    QCOMPARE(d[0].yontem, u"BakiyeDegistir"_s);
    // The typed balance goes as both adet and bakiye, and the line's SIRANO goes as both sequence
    // numbers.
    QCOMPARE(d[0].adet, 7.0);
    QCOMPARE(d[0].bakiye, 7.0);
    QCOMPARE(d[0].sepetsirano, qint32(sirano));
    QCOMPARE(d[0].siparissirano, qint32(sirano));
    QCOMPARE(d[0].barkod, barkod);
    // Found again by SIRANO, because the list is reloaded after the change.
    const int yeni = satiri(w->bakiyesepet, "SIRANO", sirano);
    QVERIFY(yeni >= 0);
    QCOMPARE(w->bakiyesepet.asDouble(yeni, kolon(w->bakiyesepet, "KALAN")), 7.0);
    QCOMPARE(m_presenter->texts(),
             (QStringList{u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s, u"Bakiye Değiştirildi !"_s}));
    // The question defaults to Yes, and an information message follows it.
    QCOMPARE(m_presenter->requests.at(0).defaultButton, int(ButtonYes));
    QCOMPARE(m_presenter->requests.at(1).kind, int(MessageInformation));
    QVERIFY(m_hatalar.isEmpty());
}

void TstBelgeler::bakiyeYuklenemez()
{
    // The guarded load: a server that is gone leaves the rows, the totals and the grid as they
    // were; the one attempt's error goes to the general error report, with no retries and no
    // connection message.
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*m_bayi);
    QVERIFY(w->BakiyeAlalim());
    const int satirlar = w->bakiyesepet.rowCount();
    QVERIFY(satirlar > 0);
    const QString toplam = w->geneltoplaml->text();
    Connection kapali;
    kapali.HostName = u"127.0.0.1"_s;
    kapali.Port = closedLoopbackPort();
    kapali.ConnectTimeoutMs = 500;
    // Only the connection pointer changes; the rows loaded before stay.
    w->bagim = &kapali;
    QVERIFY(!w->BakiyeAlalim());
    QCOMPARE(w->bakiyesepet.rowCount(), satirlar);
    QCOMPARE(w->grid()->rowCount(), satirlar);
    // The grid still shows the same table object, not a new empty one.
    QCOMPARE(w->grid()->table(), &w->bakiyesepet);
    QCOMPARE(w->geneltoplaml->text(), toplam);
    QVERIFY(m_presenter->texts().isEmpty());
    QCOMPARE(m_hatalar.size(), 1);
}

void TstBelgeler::bakiyeSilHayir()
{
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*m_bayi);
    QVERIFY(w->BakiyeAlalim());
    const int once = w->bakiyesepet.rowCount();
    QVERIFY(once > 0);
    QVERIFY(w->grid()->setCurrentRow(0));
    w->B1->trigger();  // the presenter takes the default button
    QCOMPARE(m_presenter->texts(), QStringList{u"Sipariş Bakiyesini Silmek İstiyor musunuz ?"_s});
    // The delete question defaults to No, so without an answer nothing is deleted.
    QCOMPARE(m_presenter->requests.at(0).defaultButton, int(ButtonNo));
    QVERIFY(m_kayit->degisiklikler().empty());
    QCOMPARE(w->bakiyesepet.rowCount(), once);

    // Without a focused row nothing is asked.
    m_presenter->requests.clear();
    // A filter that matches no barcode empties the grid and drops the focus.
    w->grid()->setHeaderFilter(u"BARKOD", HeaderFilter{.text = u"yok-boyle-bir-barkod"_s});
    QCOMPARE(w->grid()->rowCount(), 0);
    QCOMPARE(w->grid()->currentRow(), -1);
    w->B1->trigger();
    // Without a focused row, neither delete nor change asks anything.
    w->B2->trigger();
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstBelgeler::bakiyeSilEvet()
{
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*m_bayi);
    QVERIFY(w->BakiyeAlalim());
    const int once = w->bakiyesepet.rowCount();
    QVERIFY(once > 0);
    QVERIFY(w->grid()->setCurrentRow(0));
    const qint64 sirano = w->bakiyesepet.asInt(0, kolon(w->bakiyesepet, "SIRANO"));
    const double miktar = w->bakiyesepet.asDouble(0, kolon(w->bakiyesepet, "MIKTAR"));
    const double kalan = w->bakiyesepet.asDouble(0, kolon(w->bakiyesepet, "KALAN"));
    const qint64 stokno = w->bakiyesepet.asInt(0, kolon(w->bakiyesepet, "STOK_STOKNO"));
    m_presenter->answer = ButtonYes;
    w->B1->trigger();
    const std::vector<KayitliSunucu::Degisiklik> d = m_kayit->degisiklikler();
    QCOMPARE(d.size(), size_t(1));
    // Deleting sends BakiyeDuzenle with the line's stock, its ordered quantity and its remaining
    // balance.
    QCOMPARE(d[0].yontem, u"BakiyeDuzenle"_s);
    QCOMPARE(d[0].stokno, qint32(stokno));
    QCOMPARE(d[0].adet, miktar);
    QCOMPARE(d[0].bakiye, kalan);
    QCOMPARE(w->bakiyesepet.rowCount(), once - 1);
    // Only that line is gone from the reloaded list.
    QCOMPARE(satiri(w->bakiyesepet, "SIRANO", sirano), -1);
    // No message follows the question.
    QCOMPARE(m_presenter->requests.size(), 1);
}

void TstBelgeler::fiyatDegistir()
{
    // MUDUR, a representative, on an account that has open lines.
    const qint32 cari = bakiyeliCari(u"MUDUR"_s);
    QVERIFY(cari > 0);
    std::unique_ptr<TSonucBilgisi> mudur = oturum(u"MUDUR"_s, cari);
    QVERIFY(mudur);
    // Kind 2 is the one that gets "Fiyat Değiştir" and ILKFIYAT; see kolonKurallari.
    QCOMPARE(mudur->MusteriTipi(), 2);
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*mudur);
    QVERIFY(w->F1->isVisible());
    QVERIFY(w->grid()->isColumnShown(u"ILKFIYAT"));
    QVERIFY(w->BakiyeAlalim());
    QVERIFY(w->bakiyesepet.rowCount() > 0);
    QVERIFY(w->grid()->setCurrentRow(0));
    const qint64 sirano = w->bakiyesepet.asInt(0, kolon(w->bakiyesepet, "SIRANO"));
    const double miktar = w->bakiyesepet.asDouble(0, kolon(w->bakiyesepet, "MIKTAR"));
    const double fiyat = w->bakiyesepet.asDouble(0, kolon(w->bakiyesepet, "BIRIMFIYAT"));

    double gosterilen = -1;
    auto surucu = whenShown<Tfiyatdegistir>([&](Tfiyatdegistir *d) {
        // The dialog opens on the line's unit price.
        gosterilen = d->_fiyat->value();
        // Each box is focused, its text selected, and the text replaced by typing.
        for (auto [kutu, yazi] : {std::pair{d->_fiyat, u"100"_s}, std::pair{d->_iskonto, u"10"_s}}) {
            kutu->setFocus();
            kutu->selectAll();
            QTest::keyClicks(kutu, yazi);
        }
        // 100 less 10 % = 90.00, and 90 x 1.18 = 106.20.
        QCOMPARE(d->LBLNET->text(), u"90,00"_s);
        QCOMPARE(d->LABELKDV->text(), u"106,20"_s);
        d->Degistir->click();
    });
    w->F1->trigger();
    QCOMPARE(gosterilen, fiyat);
    const std::vector<KayitliSunucu::Degisiklik> d = m_kayit->degisiklikler();
    QCOMPARE(d.size(), size_t(1));
    QCOMPARE(d[0].yontem, u"BakiyeFiyatDegistir"_s);
    // The price change carries stokno 0, with the line's quantity as both adet and bakiye.
    QCOMPARE(d[0].stokno, 0);
    QCOMPARE(d[0].adet, miktar);
    QCOMPARE(d[0].bakiye, miktar);
    QCOMPARE(d[0].fiyat, 100.0);
    QCOMPARE(d[0].ind, 10.0);
    QCOMPARE(d[0].sepetsirano, qint32(sirano));
    // No question before, the information after; the list shows the new price.
    QCOMPARE(m_presenter->texts(), QStringList{u"Fiyat Değiştirildi !"_s});
    // The information message is titled "Bilgi".
    QCOMPARE(m_presenter->requests.at(0).title, u"Bilgi"_s);
    bool bulundu = false;
    // The list is reloaded, so the new price is looked for in any row.
    for (int r = 0; r < w->bakiyesepet.rowCount(); ++r) {
        if (w->bakiyesepet.asDouble(r, kolon(w->bakiyesepet, "BIRIMFIYAT")) == 100.0)
            bulundu = true;
    }
    QVERIFY(bulundu);
    QVERIFY(m_hatalar.isEmpty());
}

void TstBelgeler::bayiBaskaCariyiDegistiremez()
{
    // The dealer's record pointed at another account: the server refuses the dealer that
    // account's list, and refuses the change of a line of it the window holds all the same.
    const std::optional<QVariant> baska = m_sunucu.db->scalar(
        u"SELECT o.account_id FROM order_lines l JOIN orders o ON o.id = l.order_id "
        "WHERE o.account_id <> ? AND l.delivered + l.cancelled < l.quantity ORDER BY o.account_id LIMIT 1"_s,
        {m_bayi->CARINO()});
    QVERIFY(baska);
    // A copy of the dealer's record, pointed at the other account.
    std::unique_ptr<TSonucBilgisi> bilgi = sessionCopy(*m_bayi);
    bilgi->setCARINO(baska->toInt());
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*bilgi);
    // Refused: the load returns false, no rows are shown and there is one error report.
    QVERIFY(!w->BakiyeAlalim());
    QCOMPARE(w->bakiyesepet.rowCount(), 0);
    QCOMPARE(m_hatalar.size(), 1);
    m_hatalar.clear();
    // The lines reach the window through one who may read them (a representative of the
    // account); the change is then the dealer's again.
    signInForAccount(m_bagc, *m_sunucu.db, baska->toInt());
    // Loaded as a representative of that account; the connection is the dealer's again before the
    // change is made.
    QVERIFY(w->BakiyeAlalim());
    signIn(m_bagc, u"BAYI"_s);
    QVERIFY(w->bakiyesepet.rowCount() > 0);
    QVERIFY(w->grid()->setCurrentRow(0));
    const qint64 sirano = w->bakiyesepet.asInt(0, kolon(w->bakiyesepet, "SIRANO"));
    const double kalan = w->bakiyesepet.asDouble(0, kolon(w->bakiyesepet, "KALAN"));
    const int satirlar = w->bakiyesepet.rowCount();
    m_presenter->answer = ButtonYes;
    // The new balance is set directly and confirmed, without any typing.
    auto surucu = whenShown<Tbakiyedegistir>([](Tbakiyedegistir *d) {
        d->adet->setValue(7);
        d->Degistir->click();
    });
    w->B2->trigger();
    // The call went out and was noted, and the server refused it: one report, the line unchanged
    // in the window and in the database.
    QCOMPARE(m_kayit->degisiklikler().size(), size_t(1));
    QCOMPARE(m_hatalar.size(), 1);
    QCOMPARE(w->bakiyesepet.rowCount(), satirlar);
    QCOMPARE(w->bakiyesepet.asDouble(satiri(w->bakiyesepet, "SIRANO", sirano), kolon(w->bakiyesepet, "KALAN")), kalan);
    // The test reads the line's SIRANO as its id in order_lines.
    const std::optional<QVariant> dbKalan = m_sunucu.db->scalar(
        u"SELECT quantity - delivered - cancelled FROM order_lines WHERE id = ?"_s, {sirano});
    QVERIFY(dbKalan);
    QCOMPARE(dbKalan->toDouble(), kalan);
    // Only the question: no word of success.
    QCOMPARE(m_presenter->texts(), QStringList{u"Sipariş Bakiyesini Değiştirmek İstiyor musunuz ?"_s});
}

void TstBelgeler::genislikKurali_data()
{
    QTest::addColumn<int>("ekran");
    QTest::addColumn<bool>("orantili");
    // The switch lies between 1152 and 1153: up to 1152 the columns fit their contents, and above
    // that each shown column is its weight times one unit of the grid's width.
    QTest::newRow("1152: fitted to contents") << 1152 << false;
    QTest::newRow("1153: by weights") << 1153 << true;
}

void TstBelgeler::genislikKurali()
{
    QFETCH(int, ekran);
    QFETCH(bool, orantili);
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*m_bayi);
    QVERIFY(w->BakiyeAlalim());
    // Shown and exposed, so the widths come from a grid that has been laid out.
    w->resize(1400, 800);
    w->show();
    QVERIFY(QTest::qWaitForWindowExposed(w.get()));
    // The screen width is passed in rather than read from the screen.
    w->kolonGenislikleri(ekran);

    GridView *g = w->grid();
    int toplam = 0;
    std::vector<std::pair<QString, int>> gorunen;
    for (const GridColumn &c : g->columns()) {
        if (g->isColumnShown(c.field)) {
            gorunen.push_back({c.field, c.weight});
            toplam += c.weight;
        }
    }
    // The width of one weight unit, for this grid width and the sum of the shown weights.
    const int birim = widthUnit(g->width(), toplam);
    QVERIFY(birim > 0);
    bool hepsiOrantili = true;
    for (const auto &[alan, agirlik] : gorunen)
        hepsiOrantili = hepsiOrantili && g->columnWidth(alan) == agirlik * birim;
    QCOMPARE(hepsiOrantili, orantili);
    if (!orantili) {
        // Each column as wide as its content: fitting again changes nothing.
        std::vector<int> once;
        for (const auto &[alan, agirlik] : gorunen)
            once.push_back(g->columnWidth(alan));
        // bestFit on columns that are already fitted leaves their widths as they were.
        g->bestFit();
        for (size_t i = 0; i < gorunen.size(); ++i)
            QCOMPARE(g->columnWidth(gorunen[i].first), once[i]);
    }
}

void TstBelgeler::sekmeyeGomulur()
{
    QWidget sekme;
    sekme.resize(1000, 600);
    sekme.show();
    QVERIFY(QTest::qWaitForWindowExposed(&sekme));
    // Released because the tab widget, its parent from the next line on, deletes it.
    auto *w = bakiyePenceresi(*m_bayi).release();
    w->setParent(&sekme);
    QVERIFY(w->BakiyeAlalim());
    // Once embedded it is no longer a window: Button1 is hidden, Button2 is kept, and it fills the
    // tab.
    w->sekmeyeYerlestir(&sekme);
    QVERIFY(!w->isWindow());
    QCOMPARE(w->parentWidget(), &sekme);
    QVERIFY(w->isVisible());
    QVERIFY(w->Button1->isHidden());
    QVERIFY(!w->Button2->isHidden());
    QCOMPARE(w->geometry(), sekme.rect());
    sekme.resize(1100, 700);
    // QTRY_COMPARE waits for the resize to reach the embedded window.
    QTRY_COMPARE(w->geometry(), sekme.rect());
    QVERIFY(w->bakiyesepet.rowCount() > 0);
}

void TstBelgeler::kolonKurallari_data()
{
    QTest::addColumn<int>("tip");
    QTest::addColumn<int>("cagirani");
    // ILKFIYAT, ELDEKI, ALINANSIPARIS, VERILENSIPARIS, DURUM, then "Fiyat Değiştir".
    QTest::addColumn<QList<bool>>("gorunen");

    using C = BakiyeCagirani;
    // Kind 3 shows none of these, not even DURUM. Only kind 2 gets ILKFIYAT and "Fiyat Değiştir",
    // and ELDEKI is for kinds 1 and 2. ALINANSIPARIS and VERILENSIPARIS appear only in a tab or in
    // the account selection, for kinds 1 and 2.
    QTest::newRow("window, kind 0") << 0 << int(C::AnaPencere) << QList<bool>{false, false, false, false, true, false};
    QTest::newRow("window, kind 1") << 1 << int(C::AnaPencere) << QList<bool>{false, true, false, false, true, false};
    QTest::newRow("window, kind 2") << 2 << int(C::AnaPencere) << QList<bool>{true, true, false, false, true, true};
    QTest::newRow("window, kind 3") << 3 << int(C::AnaPencere) << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("window, kind 4") << 4 << int(C::AnaPencere) << QList<bool>{false, false, false, false, true, false};
    QTest::newRow("tab, kind 1") << 1 << int(C::Sekme) << QList<bool>{false, true, true, true, true, false};
    QTest::newRow("tab, kind 2") << 2 << int(C::Sekme) << QList<bool>{true, true, true, true, true, true};
    QTest::newRow("tab, kind 3") << 3 << int(C::Sekme) << QList<bool>{false, false, false, false, false, false};
    QTest::newRow("selection, kind 1") << 1 << int(C::CariSecimi) << QList<bool>{false, true, true, true, true, false};
    QTest::newRow("selection, kind 2") << 2 << int(C::CariSecimi) << QList<bool>{true, true, true, true, true, true};
}

void TstBelgeler::kolonKurallari()
{
    QFETCH(int, tip);
    QFETCH(int, cagirani);
    QFETCH(QList<bool>, gorunen);
    // A window that is never loaded: the rules work on the columns alone.
    Tbakiyesiparisler w;
    bakiyeKolonKurallari(w, tip, BakiyeCagirani(cagirani));
    const QStringList alanlar{u"ILKFIYAT"_s, u"ELDEKI"_s, u"ALINANSIPARIS"_s, u"VERILENSIPARIS"_s, u"DURUM"_s};
    QStringList sunulan;
    // The columns offered for customisation, by field.
    for (const CustomisationEntry &e : w.grid()->customisationEntries())
        sunulan << w.grid()->columns()[size_t(e.column)].field;
    for (int i = 0; i < alanlar.size(); ++i) {
        QCOMPARE(w.grid()->isColumnShown(alanlar[i]), gorunen[i]);
        // Shown means offered in the customisation too, hidden by a rule means withdrawn.
        QCOMPARE(sunulan.contains(alanlar[i]), gorunen[i]);
    }
    // The sixth entry is the "Fiyat Değiştir" action.
    QCOMPARE(w.F1->isVisible(), gorunen[5]);

    // The all-orders window: "Eldeki" for representatives, no "Durum" for kind 3.
    Ttumsiparisler t;
    tumSiparisKolonKurallari(t, tip);
    QCOMPARE(t.grid()->isColumnShown(u"ELDEKI"), tip == 1 || tip == 2);
    QCOMPARE(t.grid()->isColumnShown(u"DURUM"), tip != 3);
}

void TstBelgeler::bakiyeDegistirPenceresi_data()
{
    QTest::addColumn<QString>("kullanici");
    QTest::addColumn<bool>("elimizde");
    // Kind 0 hides the elimizde field, while kinds 3 and 4 show it.
    QTest::newRow("kind 0") << u"BAYI0"_s << false;
    QTest::newRow("kind 3") << u"BAYI"_s << true;
    QTest::newRow("kind 4") << u"BAYI4"_s << true;
}

void TstBelgeler::bakiyeDegistirPenceresi()
{
    QFETCH(QString, kullanici);
    QFETCH(bool, elimizde);
    std::unique_ptr<TSonucBilgisi> bilgi = oturum(kullanici);
    QVERIFY(bilgi);
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*bilgi);
    QVERIFY(w->BakiyeAlalim());
    // Skipped rather than failed when the demo account has nothing open.
    if (w->bakiyesepet.rowCount() == 0)
        QSKIP("this account has no open balance in the demo data");
    QVERIFY(w->grid()->setCurrentRow(0));
    m_presenter->answer = ButtonYes;
    // Starts opposite to the expectation, so a dialog that never shows cannot pass the check.
    bool gorunur = !elimizde;
    int sonuc = 0;
    QString baslik;
    auto surucu = whenShown<Tbakiyedegistir>([&](Tbakiyedegistir *d) {
        gorunur = !d->elimizde->isHidden();
        baslik = d->windowTitle();
        // The new balance runs from 1 to 1000 and has the focus when the dialog opens.
        QCOMPARE(d->adet->minimum(), 1);
        QCOMPARE(d->adet->maximum(), 1000);
        QCOMPARE(QApplication::focusWidget(), d->adet);
        // Vazgec ends the dialog with result 2, and nothing goes to the server.
        d->Vazgec->click();
        sonuc = d->result();
    });
    w->B2->trigger();
    QCOMPARE(gorunur, elimizde);
    QCOMPARE(baslik, u"Bakiye Değiştir"_s);
    QCOMPARE(sonuc, 2);
    QVERIFY(m_kayit->degisiklikler().empty());

    // Enter in the new balance confirms with what was typed.
    Tbakiyedegistir d;
    // A bare dialog, shown on its own.
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    d.adet->findChild<QLineEdit *>()->selectAll();
    QTest::keyClicks(d.adet, u"250"_s);
    QTest::keyClick(d.adet, Qt::Key_Return);
    // Return accepts with result 1 and the typed value.
    QCOMPARE(d.result(), 1);
    QCOMPARE(d.adet->value(), 250);
}

void TstBelgeler::fiyatDegistirPenceresi()
{
    Tfiyatdegistir d;
    d._fiyat->setValue(100);
    d._iskonto->setValue(10);
    d.show();
    QVERIFY(QTest::qWaitForWindowExposed(&d));
    QCOMPARE(d.windowTitle(), u"Fiyat Değiştir"_s);
    // Nothing is computed before a key is released.
    QCOMPARE(d.LBLNET->text(), u"Net Fiyat:"_s);
    QCOMPARE(d.LABELKDV->text(), u"Net Fiyat:"_s);
    QCOMPARE(d._fiyat->text(), u"100,00 TL"_s);
    d._iskonto->setFocus();
    // The release of Key_End is what triggers the computation.
    QTest::keyClick(d._iskonto, Qt::Key_End);
    QCOMPARE(d.LBLNET->text(), u"90,00"_s);
    QCOMPARE(d.LABELKDV->text(), u"106,20"_s);

    // Rate 0: the price itself.
    d._iskonto->selectAll();
    QTest::keyClicks(d._iskonto, u"0"_s);
    QCOMPARE(d.LBLNET->text(), u"100,00"_s);
    QCOMPARE(d.LABELKDV->text(), u"118,00"_s);
    // A rate above 100 counts as 100.
    d._iskonto->selectAll();
    QTest::keyClicks(d._iskonto, u"150"_s);
    // Clamped to 100, so the net reads 00,00.
    QCOMPARE(d._iskonto->value(), 100.0);
    QCOMPARE(d.LBLNET->text(), u"00,00"_s);
    // Typed with its unit.
    d._fiyat->setFocus();
    d._fiyat->selectAll();
    QTest::keyClicks(d._fiyat, u"5,5 TL"_s);
    // The " TL" suffix is shown, and it is accepted back when typed.
    QCOMPARE(d._fiyat->value(), 5.5);

    QTest::keyClick(&d, Qt::Key_Escape);
    // Escape closes the dialog with result 2.
    QCOMPARE(d.result(), 2);
}

void TstBelgeler::excelKaydet()
{
    std::unique_ptr<Tbakiyesiparisler> w = bakiyePenceresi(*m_bayi);
    QVERIFY(w->BakiyeAlalim());
    QTemporaryDir dir;
    const QString yol = dir.filePath(u"bakiye.xlsx"_s);
    QStringList filtreler;
    // Records the dialog's name filters and chooses the path in it.
    auto surucu = whenShown<QFileDialog>([&](QFileDialog *d) {
        filtreler = d->nameFilters();
        saveAs(d, yol);
    });
    w->Button2->click();
    // Waits until the file has content, since it may be written after the click returns.
    QTRY_VERIFY(QFileInfo(yol).size() > 0);
    QVERIFY(!filtreler.isEmpty());
    QVERIFY(m_hatalar.isEmpty());
}

VEXOR_GUI_TEST_MAIN(TstBelgeler)
#include "tst_belgeler.moc"
