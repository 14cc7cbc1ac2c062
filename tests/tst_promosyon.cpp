// The promotion tabs ("Yeni Stoklar", "Kampanyalı Stoklar", "Duyurular") and the opening
// advertisements, driven offscreen in the real main window against a real vexor-server (demo
// database, remote methods and web endpoints in this process). The server is the program's
// own; a thin layer in front of the two picture methods can hand out a broken picture text.
#include "guimain.h"
#include "demoserver.h"
#include "guidriver.h"
#include "loggedinwindow.h"

#include "app/duyurusekmesi.h"
#include "app/promosyongridleri.h"
#include "app/promosyonsekmeleri.h"
#include "app/stoksekmesi.h"
#include "app/tform1.h"
#include "common/errorreport.h"
#include "common/sysinfo.h"
#include "dialogs/login/acilisreklam.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/tutarkutusu.h"
#include "platform/gifresim.h"
#include "platform/grid/rowgrid.h"
#include "platform/marquee.h"
#include "platform/picturebox.h"

#include <QBuffer>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTreeView>
#include <QtTest>

#include <atomic>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 60000;

// The real methods; the announcement and advertisement pictures can be replaced by a text
// that is not hexadecimal.
class PromosyonSunucu final : public TServerMethods1
{
public:
    using TServerMethods1::TServerMethods1;

    // Calls the real method first, then rewrites the pictures only when bozukResim is non-zero.
    // With 1, every screen's picture becomes the non-hexadecimal text. Any other non-zero value
    // writes each picture back unchanged through e->Resim(), so the screens go out as stored.
    std::unique_ptr<TAcilisEkranlariki> AcilisEkranlarVer2() override
    {
        auto r = TServerMethods1::AcilisEkranlarVer2();
        if (bozukResim) {
            for (auto &e : r->Ekranlar())
                e->setResim(bozukResim.load() == 1 ? u"FFD8FFZZ"_s : e->Resim());
        }
        return r;
    }

    // Unlike AcilisEkranlarVer2, only the value 1 matters here. It replaces the single
    // advertisement's picture, whatever `sira` was asked for.
    std::unique_ptr<TAcilisEkran> AcilisREklamVer(qint32 sira) override
    {
        auto e = TServerMethods1::AcilisREklamVer(sira);
        if (bozukResim == 1)
            e->setResim(u"FFD8FFZZ"_s);
        return e;
    }

    // 0: the pictures as stored; 1: a text that is not hexadecimal.
    std::atomic<int> bozukResim{0};
};

// Encodes an image to JPEG bytes in memory through a QBuffer over the returned array. quality
// follows QImage::save's 0–100 scale, so the 95 used for the huge picture keeps more detail and
// gives a bigger file than the default 85.
QByteArray jpeg(const QImage &image, int quality = 85)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", quality);
    return bytes;
}

// A solid single-colour picture in RGB32, so it has no alpha. It gives the small, valid JPEG used
// as the added advertisement.
QImage renkli(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// Double-clicks the visible part of row `row` of a grid.
bool ciftTikla(GridView *grid, int row)
{
    // setCurrentRow refuses a row it cannot select, and the caller's QVERIFY then fails instead of
    // clicking at a random place.
    if (!grid->setCurrentRow(row))
        return false;
    QTreeView *tree = grid->treeView();
    // Scrolls first, because visualRect of a row outside the viewport is off screen and the
    // intersection would be empty.
    tree->scrollTo(tree->currentIndex());
    // Clipping to the viewport keeps the click point inside the visible part of a row that is only
    // partly shown.
    const QRect rect = tree->visualRect(tree->currentIndex()).intersected(tree->viewport()->rect());
    if (!rect.isValid())
        return false;
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
    return true;
}

// Reads the counter of a tab caption of the form "N=Title", taking the text before the first '='.
// For example, "12=Yeni Stoklar" gives 12. A caption without a number before '=' gives 0 through
// toInt.
int sayac(const QString &caption)
{
    return caption.section(u'=', 0, 0).toInt();
}

} // namespace

// QtTest runs the private slots in declaration order, calling init before and cleanup after each
// one. Each xxx_data slot supplies the rows that the slot of the same name runs once for.
class TstPromosyon : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void aramaHedefleri_data();
    void aramaHedefleri();

    void stockTabs_data();
    void stockTabs();
    void campaignTabOfKind4();
    void addByDoubleClick_data();
    void addByDoubleClick();
    void representativeTypesPrice();

    void announcements();
    void announcementChosen_data();
    void announcementChosen();
    void badAnnouncementPicture_data();
    void badAnnouncementPicture();
    void hugeAnnouncementPicture();

    void advertisementPaging();
    void advertisementClosingKeys_data();
    void advertisementClosingKeys();
    void advertisementFollowed_data();
    void advertisementFollowed();
    void advertisementCountChanges();
    void badAdvertisementPicture();
    void advertisementStep_data();
    void advertisementStep();
    void broadcastRefreshes();

private:
    // Logs in through the shared helper, then drops the messages the login itself produced, so
    // each test sees only the requests its own steps caused.
    std::unique_ptr<TForm1> girisYap(const DemoServer::User &user);
    // Shows a tab and waits for its load.
    void yukle(TForm1 &form, QWidget *page);
    // Deletes the account's cart lines straight in the database, so a test starts from, and
    // leaves, an empty cart.
    void sepetiBosalt(int account);
    // The account number comes from the logged-in window's session info. Every cart query keys on
    // it.
    int hesap(const TForm1 &form) const { return form.sbilgi.CARINO(); }
    // Five advertisements: the two of the demo and three announcements turned into ones.
    void besReklam();
    // An advertisement window of the logged-in window, loaded on its first advertisement.
    std::unique_ptr<Tacilisreklam> reklamAc(TForm1 &form);

    // One server serves the whole run: it is started in initTestCase and stopped in
    // cleanupTestCase, so database changes made by one test stay visible to later ones unless that
    // test undoes them.
    DemoServer m_server;
    // The same methods object the server calls. Tests set its bozukResim to break the pictures of
    // the next calls.
    std::shared_ptr<PromosyonSunucu> m_sunucu;
    // Replaced in init for every test, so the requests list only holds messages from the current
    // test.
    std::shared_ptr<RecordingPresenter> m_presenter;
    // Texts handed to the unhandled-exception handler set in init. The tests expect exactly one,
    // or none, depending on the case.
    QStringList m_reports;
    // Filled once in initTestCase from the demo's users 3, 1 and 4. The QVERIFY there stops the
    // run if any is missing.
    std::optional<DemoServer::User> m_dealer;
    std::optional<DemoServer::User> m_rep;
    std::optional<DemoServer::User> m_kind4;
};

// Test-mode standard paths keep the windows' settings out of the real user locations. The Turkish
// locale fixes the number and text formats the captions and dialogs are compared against. A
// machine identity is required before any login can be enrolled.
void TstPromosyon::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    m_sunucu = m_server.startWith<PromosyonSunucu>();
    m_dealer = m_server.user(3);
    m_rep = m_server.user(1);
    m_kind4 = m_server.user(4);
    QVERIFY(m_dealer && m_rep && m_kind4);
}

void TstPromosyon::cleanupTestCase()
{
    m_server.stop();
}

// bozukResim is reset here because the server outlives each test, and a broken-picture setting
// from one test would otherwise corrupt the next one's pictures.
void TstPromosyon::init()
{
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_reports.clear();
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    m_sunucu->bozukResim = 0;
}

// Removes the handler before the test object moves on, since that handler captures `this` and
// appends to m_reports.
void TstPromosyon::cleanup()
{
    setUnhandledExceptionHandler({});
    setMessagePresenter(nullptr);
}

std::unique_ptr<TForm1> TstPromosyon::girisYap(const DemoServer::User &user)
{
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, user);
    m_presenter->requests.clear();
    return form;
}

// The announcement tab reports its load through its own yuklendi signal, while the stock tabs
// share GridTab::loadFinished. In both branches the spy is made before the tab is switched,
// because showing the page starts the load and a signal sent before the spy exists would be lost.
void TstPromosyon::yukle(TForm1 &form, QWidget *page)
{
    if (page == form.sTabSheetduyuru) {
        QSignalSpy done(form.duyuruSekmesi, &TDuyuruSekmesi::yuklendi);
        form.sPageControl1->setCurrentWidget(page);
        QVERIFY(done.wait(kWaitMs));
        return;
    }
    // Any page other than syeniler is taken to be the campaign tab.
    GridTab *tab = page == form.syeniler ? static_cast<GridTab *>(form.yenilerSekmesi)
                                         : static_cast<GridTab *>(form.kampanyaSekmesi);
    QSignalSpy done(tab, &GridTab::loadFinished);
    form.sPageControl1->setCurrentWidget(page);
    QVERIFY(done.wait(kWaitMs));
}

void TstPromosyon::sepetiBosalt(int account)
{
    m_server.db->change(u"DELETE FROM cart_lines WHERE account_id = ?"_s, {account});
}

// Turns every opening screen that has a search text into an advertisement, then checks that
// exactly five are active, which the paging captions "n / 5" depend on. Running it again changes
// nothing further.
void TstPromosyon::besReklam()
{
    m_server.db->change(u"UPDATE opening_screens SET advertisement = 1 WHERE search <> ''"_s);
    QCOMPARE(m_server.db->scalar(u"SELECT COUNT(*) FROM opening_screens WHERE advertisement = 1 AND active = 1"_s)->toInt(), 5);
}

// The spy is attached before Ac, so the first advertisement's yuklendi cannot slip past. A timeout
// returns nullptr, which the caller's QVERIFY(d) turns into a failure.
std::unique_ptr<Tacilisreklam> TstPromosyon::reklamAc(TForm1 &form)
{
    auto d = std::make_unique<Tacilisreklam>(&form);
    QSignalSpy loaded(d.get(), &Tacilisreklam::yuklendi);
    d->Ac(&form, form.bagc, form.sbilgi);
    d->show();
    if (!loaded.wait(kWaitMs))
        return nullptr;
    return d;
}

// ---- the rule of `arama` ----

void TstPromosyon::aramaHedefleri_data()
{
    // The tags match only as exact strings. A leading blank, or "YENI" written without the dotted
    // capital İ, makes the text an ordinary search.
    QTest::addColumn<QString>("arama");
    QTest::addColumn<int>("hedef");
    QTest::newRow("empty") << QString() << int(AramaHedefi::Hicbiri);
    QTest::newRow("blanks") << u"   "_s << int(AramaHedefi::Hicbiri);
    QTest::newRow("campaign tag") << u"#KAMPANYA#"_s << int(AramaHedefi::Kampanya);
    QTest::newRow("new tag") << u"#YENİ#"_s << int(AramaHedefi::Yeni);
    // The tags count as they stand: anything else is a search text.
    QTest::newRow("campaign tag with a blank") << u" #KAMPANYA#"_s << int(AramaHedefi::Arama);
    QTest::newRow("new tag without the dotted I") << u"#YENI#"_s << int(AramaHedefi::Arama);
    QTest::newRow("stock code") << u"FREN BALATASI"_s << int(AramaHedefi::Arama);
}

void TstPromosyon::aramaHedefleri()
{
    QFETCH(QString, arama);
    QFETCH(int, hedef);
    // The enum is carried through the data table as an int, so both sides are compared as ints.
    QCOMPARE(int(aramaHedefi(arama)), hedef);
}

// ---- new and campaign stocks ----

void TstPromosyon::stockTabs_data()
{
    // The kind picks the user in stockTabs: 3 the dealer, 1 the representative, 4 the fourth user.
    // Kind 4 has no campaign row because its campaign tab is hidden.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("campaign");
    QTest::newRow("dealer, new stocks") << 3 << false;
    QTest::newRow("dealer, campaign stocks") << 3 << true;
    QTest::newRow("representative, new stocks") << 1 << false;
    QTest::newRow("representative, campaign stocks") << 1 << true;
    QTest::newRow("kind 4, new stocks") << 4 << false;
}

// The rows and the badge equal the server's count (the start-up badge of BalonGetir), and the
// columns follow the kind of user.
void TstPromosyon::stockTabs()
{
    QFETCH(int, kind);
    QFETCH(bool, campaign);
    const DemoServer::User &user = kind == 3 ? *m_dealer : kind == 1 ? *m_rep : *m_kind4;
    std::unique_ptr<TForm1> form = girisYap(user);
    QVERIFY(form);
    QWidget *page = campaign ? form->skampanyali : form->syeniler;
    PromotedStockTab *tab = campaign ? static_cast<PromotedStockTab *>(form->kampanyaSekmesi)
                                     : static_cast<PromotedStockTab *>(form->yenilerSekmesi);
    const QString title = campaign ? u"Kampanyalı"_s : u"Yeni Stoklar"_s;
    // The caption is read before the tab is ever shown, so its counter comes from the start-up
    // badge and not from the loaded rows.
    const QString atStart = form->sekmeBasligi(page);
    QVERIFY2(atStart.endsWith(u'=' + title), qPrintable(atStart));
    const int serverCount = sayac(atStart);

    yukle(*form, page);
    // Requiring rows first keeps the next comparison from passing with an empty tab and a zero
    // counter.
    QVERIFY(tab->rows().rowCount() > 0);
    QCOMPARE(tab->rows().rowCount(), serverCount);
    // After the load the caption is rewritten from the row count, in the same "N=Title" form.
    QCOMPARE(form->sekmeBasligi(page), QString::number(serverCount) + u'=' + title);
    QVERIFY(tab->grid()->isEnabled());
    QVERIFY(!(campaign ? form->gifkampanyali : form->gifyeniler)->isVisible());
    // The grid must be bound to the tab's own row table, not to a copy.
    QCOMPARE(tab->grid()->table(), &tab->rows());
    QVERIFY(m_presenter->requests.isEmpty());

    GridView *grid = tab->grid();
    // The representative flag covers kinds 1 and 2. The three order columns below are shown for
    // those kinds and hidden for every other.
    const bool rep = kind == 1 || kind == 2;
    for (const char16_t *field : {u"KALAN", u"ALINANSIPARIS", u"VERILENSIPARIS"})
        QCOMPARE(grid->isColumnShown(QStringView(field)), rep);
    // K and KAMPFIYAT are checked on the new-stock tab only, where they are hidden for kind 4 and
    // shown for the rest.
    if (!campaign) {
        QCOMPARE(grid->isColumnShown(u"K"), kind != 4);
        QCOMPARE(grid->isColumnShown(u"KAMPFIYAT"), kind != 4);
    }
    QVERIFY(grid->isColumnShown(u"NETFIYAT"));
    // The stock number stays in the rows for the double click, but it is never shown as a column.
    QVERIFY(!grid->isColumnShown(u"STOK_STOKNO"));
}

// For kind 4 the campaign tab is hidden, yet its counter is still written. A search with the
// campaign tag leaves the stock list in front instead of switching to the hidden tab.
void TstPromosyon::campaignTabOfKind4()
{
    std::unique_ptr<TForm1> form = girisYap(*m_kind4);
    QVERIFY(form);
    QTabWidget *tabs = form->sPageControl1;
    QVERIFY(!tabs->isTabVisible(tabs->indexOf(form->skampanyali)));
    // The counters still write its badge.
    QVERIFY2(form->sekmeBasligi(form->skampanyali).endsWith(u"=Kampanyalı"), qPrintable(form->sekmeBasligi(form->skampanyali)));
    // The campaign tag leads nowhere for this kind of user.
    form->sPageControl1->setCurrentWidget(form->sstoklistesi);
    form->aramaIzle(u"#KAMPANYA#"_s);
    QCOMPARE(tabs->currentWidget(), form->sstoklistesi);
}

void TstPromosyon::addByDoubleClick_data()
{
    QTest::addColumn<bool>("campaign");
    QTest::addColumn<bool>("campaignRow");  // new stocks: a row with a campaign price
    QTest::newRow("new stock") << false << false;
    QTest::newRow("new stock with a campaign price") << false << true;
    QTest::newRow("campaign stock") << true << true;
}

// A dealer's double click adds a line with the row's price and campaign flag through the
// dialog's form for the tab; a second one on the same stock changes that line instead.
void TstPromosyon::addByDoubleClick()
{
    QFETCH(bool, campaign);
    QFETCH(bool, campaignRow);
    // The demo's new stocks have no campaign price: one gets one for this test.
    struct KampanyaGeriAl
    {
        // The destructor restores the stock's campaign fields even when a QVERIFY leaves the test
        // early. A stock of 0 means nothing was changed, so nothing is restored.
        Database &db;
        int stock = 0;
        ~KampanyaGeriAl()
        {
            if (stock)
                db.change(u"UPDATE stocks SET campaign = 0, campaign_price = 0 WHERE id = ?"_s, {stock});
        }
    } geriAl{*m_server.db};
    if (!campaign && campaignRow) {
        // Takes the first active new stock without a campaign whose list price is above 10. The
        // price set below is 80% of the list price, rounded to cents; for example, a list price of
        // 25 gives a campaign price of 20.00. If no stock qualifies, value_or(0) leaves 0 and the
        // QVERIFY fails.
        geriAl.stock = m_server.db->scalar(u"SELECT id FROM stocks WHERE is_new = 1 AND active = 1 AND campaign = 0 "
                                           "AND list_price > 10 ORDER BY id LIMIT 1"_s).value_or(0).toInt();
        QVERIFY(geriAl.stock > 0);
        m_server.db->change(u"UPDATE stocks SET campaign = 1, campaign_price = ROUND(list_price * 0.8, 2) WHERE id = ?"_s,
                            {geriAl.stock});
    }
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    // Emptying the cart first makes the later checks that exactly one line exists meaningful.
    sepetiBosalt(hesap(*form));
    QWidget *page = campaign ? form->skampanyali : form->syeniler;
    PromotedStockTab *tab = campaign ? static_cast<PromotedStockTab *>(form->kampanyaSekmesi)
                                     : static_cast<PromotedStockTab *>(form->yenilerSekmesi);
    yukle(*form, page);
    const MemTable &rows = tab->rows();
    // A K value above zero marks a row with a campaign price. The loop stops at the first row
    // whose flag matches the case.
    const int k = rows.fieldIndex(u"K");
    int row = -1;
    for (int r = 0; r < rows.rowCount() && row < 0; ++r) {
        if ((rows.asInt(r, k) > 0) == campaignRow)
            row = r;
    }
    QVERIFY(row >= 0);
    const qint32 stokno = qint32(rows.asInt(row, rows.fieldIndex(u"STOK_STOKNO")));
    const double fiyat = rows.asDouble(row, rows.fieldIndex(u"FIYAT"));
    const QString yazi = rows.asString(row, rows.fieldIndex(u"INDIRIMYAZI"));

    QString label2, indirim;
    bool readOnly = false;
    double shownPrice = -1;
    // The handler is registered before the double click opens the dialog. It records what the
    // dialog shows, then sets quantity 3 and confirms with ParcaliTus1.
    auto dialog = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        label2 = d->Label2->text();
        indirim = d->indirimoran->text();
        readOnly = d->birimfiyat->isReadOnly();
        shownPrice = d->birimfiyat->value();
        d->adet->setValue(3);
        d->ParcaliTus1->click();
    });
    QVERIFY(ciftTikla(tab->grid(), row));
    // label2 is filled only inside the handler, so a non-empty label2 means the dialog was shown
    // and handled.
    QTRY_VERIFY_WITH_TIMEOUT(!label2.isEmpty(), kWaitMs);
    QCOMPARE(label2, campaignRow ? u"Kampanyalı Fiyat:"_s : u"Fiyat:"_s);
    // Campaign rows show "Kampanyalı " before the row's INDIRIMYAZI. Other rows show "İndirim:  %
    // " before it.
    QCOMPARE(indirim, (campaignRow ? u"Kampanyalı "_s : u"İndirim:  % "_s) + yazi);
    // For a dealer the unit price is read-only and taken from the row's FIYAT.
    QVERIFY(readOnly);
    QCOMPARE(shownPrice, fiyat);

    // Exactly one cart line must exist for this stock, with quantity 3, the row's price and the
    // row's campaign flag. Its id is kept to follow the same line after the second click.
    QSqlQuery line = m_server.db->exec(u"SELECT id, quantity, unit_price, campaign FROM cart_lines WHERE account_id = ? AND stock_id = ?"_s,
                                       {hesap(*form), stokno});
    QVERIFY(line.next());
    const int sirano = line.value(0).toInt();
    QCOMPARE(line.value(1).toDouble(), 3.0);
    QCOMPARE(line.value(2).toDouble(), fiyat);
    QCOMPARE(line.value(3).toInt(), campaignRow ? 1 : 0);
    QVERIFY(!line.next());
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));

    // Again: the change of that line, opened on its quantity.
    int changeShownWith = 0;
    auto change = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        changeShownWith = d->adet->value();
        d->adet->setValue(5);
        d->ParcaliTus1->click();
    });
    QVERIFY(ciftTikla(tab->grid(), row));
    QTRY_COMPARE_WITH_TIMEOUT(changeShownWith, 3, kWaitMs);
    QTRY_COMPARE_WITH_TIMEOUT(
        m_server.db->scalar(u"SELECT quantity FROM cart_lines WHERE id = ?"_s, {sirano}).value_or(0).toDouble(), 5.0, kWaitMs);
    QCOMPARE(m_server.db->scalar(u"SELECT COUNT(*) FROM cart_lines WHERE account_id = ?"_s, {hesap(*form)})->toInt(), 1);
    sepetiBosalt(hesap(*form));
}

// The new-stock form lets a representative type the price, and the line carries it.
void TstPromosyon::representativeTypesPrice()
{
    // A representative's dialog leaves the unit price editable. The typed 12.34 must become the
    // line's unit price.
    std::unique_ptr<TForm1> form = girisYap(*m_rep);
    QVERIFY(form);
    sepetiBosalt(hesap(*form));
    yukle(*form, form->syeniler);
    const MemTable &rows = form->yenilerSekmesi->YENILER;
    QVERIFY(rows.rowCount() > 0);
    const qint32 stokno = qint32(rows.asInt(0, rows.fieldIndex(u"STOK_STOKNO")));
    bool editable = false;
    auto dialog = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        editable = !d->birimfiyat->isReadOnly();
        d->birimfiyat->setValue(12.34);
        d->ParcaliTus1->click();
    });
    QVERIFY(ciftTikla(form->yenilerSekmesi->cxGridDBTableView5, 0));
    // The line is written by a server round trip after the dialog closes, so the test polls until
    // it appears.
    QTRY_VERIFY_WITH_TIMEOUT(
        m_server.db->scalar(u"SELECT unit_price FROM cart_lines WHERE account_id = ? AND stock_id = ?"_s, {hesap(*form), stokno})
            .has_value(),
        kWaitMs);
    QVERIFY(editable);
    QCOMPARE(m_server.db->scalar(u"SELECT unit_price FROM cart_lines WHERE account_id = ? AND stock_id = ?"_s,
                                 {hesap(*form), stokno})->toDouble(), 12.34);
    sepetiBosalt(hesap(*form));
}

// ---- announcements ----

void TstPromosyon::announcements()
{
    // The grid's rows must follow the active screens in sort_order then id order, with the same
    // titles and searches. Each picture cell must decode and fit within kDuyuruResimGenisligi by
    // kDuyuruSatirYuksekligi. The arama and baslik values are present in the rows but not shown as
    // columns.
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    yukle(*form, form->sTabSheetduyuru);
    RowGrid *grid = form->duyuruSekmesi->cxGridduyuruBandedDuyuru;
    QSqlQuery q = m_server.db->exec(u"SELECT title, search FROM opening_screens WHERE active = 1 ORDER BY sort_order, id"_s);
    int row = 0;
    while (q.next()) {
        QCOMPARE(grid->value(row, u"baslik").toString(), q.value(0).toString());
        QCOMPARE(grid->value(row, u"arama").toString(), q.value(1).toString());
        QImage picture;
        QVERIFY(picture.loadFromData(grid->value(row, u"duyuru").toByteArray()));
        QVERIFY(picture.width() <= kDuyuruResimGenisligi && picture.height() <= kDuyuruSatirYuksekligi);
        ++row;
    }
    QVERIFY(row > 0);
    QCOMPARE(grid->rows().rowCount(), row);
    QVERIFY(grid->isEnabled());
    QVERIFY(!form->gifduyuru->isVisible());
    QVERIFY(!grid->isColumnShown(u"arama"));
    QVERIFY(!grid->isColumnShown(u"baslik"));
    QVERIFY(m_presenter->requests.isEmpty());
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
}

void TstPromosyon::announcementChosen_data()
{
    // A blank search keeps the announcements tab in front, the two tags switch to their tabs, and
    // any other text runs a stock search.
    QTest::addColumn<QString>("arama");
    QTest::addColumn<QString>("page");  // the tab in front afterwards
    QTest::newRow("blank") << QString() << u"sTabSheetduyuru"_s;
    QTest::newRow("campaign tag") << u"#KAMPANYA#"_s << u"skampanyali"_s;
    QTest::newRow("new tag") << u"#YENİ#"_s << u"syeniler"_s;
    QTest::newRow("stock search") << u"FREN BALATASI"_s << u"sstoklistesi"_s;
}

void TstPromosyon::announcementChosen()
{
    QFETCH(QString, arama);
    QFETCH(QString, page);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    yukle(*form, form->sTabSheetduyuru);
    RowGrid *grid = form->duyuruSekmesi->cxGridduyuruBandedDuyuru;
    // Uses the first announcement whose search equals the case's text. The demo must hold one for
    // each case, or the QVERIFY fails.
    int row = -1;
    for (int r = 0; r < grid->rows().rowCount() && row < 0; ++r) {
        if (grid->value(r, u"arama").toString() == arama)
            row = r;
    }
    QVERIFY(row >= 0);
    // The spy is made before the click, so a search that finishes during it is still counted.
    QSignalSpy searched(form->stokSekmesi, &TStokSekmesi::aramaTamamlandi);
    // A known text in the search box shows afterwards whether the choice overwrote it.
    form->araedit->setText(u"ONCEKI"_s);
    QVERIFY(ciftTikla(grid, row));
    if (page == u"sstoklistesi") {
        // The count check covers a search that completed during the double click itself. wait
        // would miss a signal that has already been sent.
        QVERIFY(searched.count() > 0 || searched.wait(kWaitMs));
        QCOMPARE(form->araedit->text(), arama);
        QVERIFY(form->stokSekmesi->stok.rowCount() > 0);
    } else {
        // A short wait lets any queued search start. None may, and the search box must still hold
        // the earlier text.
        QTest::qWait(50);
        QCOMPARE(searched.count(), 0);
        QCOMPARE(form->araedit->text(), u"ONCEKI"_s);
    }
    QCOMPARE(form->sPageControl1->currentWidget()->objectName(), page);
}

void TstPromosyon::badAnnouncementPicture_data()
{
    // With 0, the server's pictures are left intact and a stored row whose bytes are no picture is
    // added instead.
    QTest::addColumn<int>("broken");      // 1: not hexadecimal; 0: a picture row that is no picture
    QTest::addColumn<QString>("message");
    QTest::newRow("not hexadecimal") << 1 << u"onaltılık"_s;
    QTest::newRow("not a picture") << 0 << u"bir resim değil"_s;
}

// A broken picture gives a Turkish message through the general error report; the window
// goes on and the grid comes back.
void TstPromosyon::badAnnouncementPicture()
{
    QFETCH(int, broken);
    QFETCH(QString, message);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    m_sunucu->bozukResim = broken;
    // Id 900 with sort_order 999 adds the broken row after the demo's screens. The delete right
    // after the load removes it before any check can leave the test early; in the non-hexadecimal
    // case the delete matches no row.
    const int id = 900;
    if (broken == 0) {
        m_server.db->change(u"INSERT INTO opening_screens (id, title, search, picture, sort_order, advertisement, created_at) "
                            "VALUES (?, 'Bozuk', '', ?, 999, 0, CURRENT_TIMESTAMP)"_s,
                            {id, QByteArray("bu bir resim degil")});
    }
    yukle(*form, form->sTabSheetduyuru);
    m_server.db->change(u"DELETE FROM opening_screens WHERE id = ?"_s, {id});
    // Exactly one report is expected, starting with "Duyuru resmi" and carrying the case's Turkish
    // wording. The grid must be enabled again with the loading animation hidden.
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.first().contains(message), qPrintable(m_reports.first()));
    QVERIFY(m_reports.first().startsWith(u"Duyuru resmi"));
    QVERIFY(form->duyuruSekmesi->cxGridduyuruBandedDuyuru->isEnabled());
    QVERIFY(!form->gifduyuru->isVisible());
    m_reports.clear();
}

// A 20 MB picture is decoded on the worker into the cell's size: the window keeps answering
// while it is decoded, and what reaches the grid is a picture of at most one cell.
void TstPromosyon::hugeAnnouncementPicture()
{
    // Noise does not compress: the picture grows until its file is 20 MB.
    QImage big;
    QByteArray bytes;
    // Starts at 2000×1500 and grows each side by 1.25 per pass (2500×1875, then 3125×2344, and so
    // on) until the JPEG reaches 20,000,000 bytes. The width limit of 12000 ends the loop
    // otherwise, and the QVERIFY below then fails.
    for (QSize size(2000, 1500); bytes.size() < 20 * 1000 * 1000 && size.width() < 12000; size *= 1.25) {
        big = QImage(size, QImage::Format_RGB32);
        auto *rng = QRandomGenerator::global();
        for (int y = 0; y < big.height(); ++y) {
            auto *line = reinterpret_cast<quint32 *>(big.scanLine(y));
            for (int x = 0; x < big.width(); ++x)
                line[x] = rng->generate() | 0xff000000u;
        }
        bytes = jpeg(big, 95);
    }
    QVERIFY2(bytes.size() >= 20 * 1000 * 1000, qPrintable(QString::number(bytes.size())));
    const int id = 901;
    // sort_order 0 is what the check of row 0 below relies on to find this picture first.
    m_server.db->change(u"INSERT INTO opening_screens (id, title, search, picture, sort_order, advertisement, created_at) "
                        "VALUES (?, 'Büyük', '', ?, 0, 0, CURRENT_TIMESTAMP)"_s,
                        {id, bytes});
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    // The 5 ms timer can only tick while the event loop runs, so more than one tick during the
    // load shows the window kept processing events while the picture was decoded.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, [&] { ++ticks; });
    timer.start(5);
    yukle(*form, form->sTabSheetduyuru);
    timer.stop();
    m_server.db->change(u"DELETE FROM opening_screens WHERE id = ?"_s, {id});
    QVERIFY2(ticks > 1, "the window did not answer while the pictures were decoded");
    RowGrid *grid = form->duyuruSekmesi->cxGridduyuruBandedDuyuru;
    QCOMPARE(grid->value(0, u"baslik").toString(), u"Büyük"_s);
    QImage shown;
    QVERIFY(shown.loadFromData(grid->value(0, u"duyuru").toByteArray()));
    // The expected size is the original size fitted into one cell with its aspect ratio kept,
    // which is the size the decoded cell picture must have.
    QCOMPARE(shown.size(), QSize(big.size()).scaled(kDuyuruResimGenisligi, kDuyuruSatirYuksekligi, Qt::KeepAspectRatio));
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
}

// ---- opening advertisements ----

void TstPromosyon::advertisementPaging()
{
    // Left on the first advertisement starts no load. Each of the four steps forward, by the Right
    // key on even numbers and Button2 on odd ones, updates the counter at once, sets the loading
    // state and disables both buttons until yuklendi. A second Right during that load must not
    // move sirasi past n.
    besReklam();
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    std::unique_ptr<Tacilisreklam> d = reklamAc(*form);
    QVERIFY(d);
    QCOMPARE(d->Label2->text(), u"1 / 5"_s);
    QCOMPARE(d->Label1->text(), u"Kampanyalı ürünlerimizi inceleyin"_s);
    QCOMPARE(d->arama, u"#KAMPANYA#"_s);
    QVERIFY(d->cxImage1->hasPicture());
    QVERIFY(d->Button1->isEnabled() && d->Button2->isEnabled());

    // Left on the first: nothing is loaded, nothing changes.
    QTest::keyClick(d.get(), Qt::Key_Left);
    QVERIFY(!d->yukleniyor());
    QCOMPARE(d->Label2->text(), u"1 / 5"_s);
    QVERIFY(d->isVisible());

    QSignalSpy loaded(d.get(), &Tacilisreklam::yuklendi);
    for (int n = 2; n <= 5; ++n) {
        if (n % 2)
            d->Button2->click();
        else
            QTest::keyClick(d.get(), Qt::Key_Right);
        QCOMPARE(d->Label2->text(), QString::number(n) + u" / 5"_s);
        QVERIFY(d->yukleniyor());
        QVERIFY(!d->Button1->isEnabled() && !d->Button2->isEnabled());
        // An arrow while the load runs does not start another on top of it.
        QTest::keyClick(d.get(), Qt::Key_Right);
        QCOMPARE(d->sirasi(), n);
        QVERIFY(loaded.wait(kWaitMs));
    }
    QCOMPARE(d->arama, u"KLIMA"_s);
    // Right on the last advertisement starts no load and stays on "5 / 5". Left then goes back and
    // loads the fourth one.
    QTest::keyClick(d.get(), Qt::Key_Right);
    QVERIFY(!d->yukleniyor());
    QCOMPARE(d->Label2->text(), u"5 / 5"_s);
    QTest::keyClick(d.get(), Qt::Key_Left);
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(d->Label2->text(), u"4 / 5"_s);
    QCOMPARE(d->arama, u"TRIGER SETI"_s);
    QVERIFY(d->isVisible());
    QVERIFY(m_presenter->requests.isEmpty());
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
}

void TstPromosyon::advertisementClosingKeys_data()
{
    // Every listed key closes the window with result 2, including modifier keys pressed alone and
    // the Up arrow.
    QTest::addColumn<int>("key");
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Enter") << int(Qt::Key_Return);
    QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    QTest::newRow("a letter") << int(Qt::Key_A);
    QTest::newRow("Shift alone") << int(Qt::Key_Shift);
    QTest::newRow("Control alone") << int(Qt::Key_Control);
    QTest::newRow("Up arrow") << int(Qt::Key_Up);
}

void TstPromosyon::advertisementClosingKeys()
{
    QFETCH(int, key);
    besReklam();
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    std::unique_ptr<Tacilisreklam> d = reklamAc(*form);
    QVERIFY(d);
    QTest::keyClick(d.get(), Qt::Key(key));
    QVERIFY(!d->isVisible());
    QCOMPARE(d->result(), 2);
}

void TstPromosyon::advertisementFollowed_data()
{
    // Position 0 means the close button Button1xxx is pressed instead of a picture.
    QTest::addColumn<int>("position");   // of the advertisement clicked, from 1
    QTest::addColumn<QString>("page");   // the tab in front afterwards
    QTest::addColumn<QString>("search"); // what the search box holds afterwards
    QTest::newRow("campaign tag") << 1 << u"skampanyali"_s << QString();
    QTest::newRow("new tag") << 2 << u"syeniler"_s << QString();
    QTest::newRow("stock code") << 3 << u"sstoklistesi"_s << u"FREN BALATASI"_s;
    // "Kapat": nothing is followed.
    QTest::newRow("closed") << 0 << u"sonceki"_s << QString();
}

// The whole way: the window's opening-advertisement step shows the window; a click on the
// picture closes it with 1 and the main window follows its `arama`.
void TstPromosyon::advertisementFollowed()
{
    QFETCH(int, position);
    QFETCH(QString, page);
    QFETCH(QString, search);
    besReklam();
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    // A known starting tab and an empty search box make any change caused by following the
    // advertisement visible.
    form->sPageControl1->setCurrentWidget(form->sonceki);
    form->araedit->clear();
    // The real dialog step is installed, and a count of 5 is set so AcilisReklamGoster opens the
    // window.
    form->acilisReklamPenceresi = &TForm1::acilisReklamDialogu;
    form->_acilisadet = 5;
    int result = -1;
    bool shown = false;
    // Inside the shown window, the handler first waits for the first advertisement to load, then
    // steps with sonrakiReklam until sirasi equals the position. Clicking the picture closes the
    // window with 1; Button1xxx closes it with 2.
    auto driver = whenShown<Tacilisreklam>([&](Tacilisreklam *d) {
        shown = true;
        if (!waitUntil([&] { return !d->yukleniyor() && !d->Label2->text().isEmpty(); }, kWaitMs))
            return;
        while (d->sirasi() < position) {
            d->sonrakiReklam();
            if (!waitUntil([&] { return !d->yukleniyor(); }, kWaitMs))
                return;
        }
        if (position == 0)
            d->Button1xxx->click();
        else
            QTest::mouseClick(d->cxImage1, Qt::LeftButton, {}, d->cxImage1->rect().center());
        result = d->result();
    });
    QSignalSpy searched(form->stokSekmesi, &TStokSekmesi::aramaTamamlandi);
    form->AcilisReklamGoster();
    // shown is checked straight after AcilisReklamGoster returns, so the window must have been
    // shown and handled within that call.
    QVERIFY(shown);
    QCOMPARE(result, position == 0 ? 2 : 1);
    // Only a followed stock search runs a search, and the box must then hold its text. Tag
    // advertisements and closing leave the box empty.
    if (!search.isEmpty())
        QVERIFY(searched.count() > 0 || searched.wait(kWaitMs));
    QCOMPARE(form->sPageControl1->currentWidget()->objectName(), page);
    QCOMPARE(form->araedit->text(), search);
    // No window of the advertisements is left behind.
    QVERIFY(form->findChildren<Tacilisreklam *>().isEmpty());
}

// The count is asked at every load: an advertisement added meanwhile shows at the next one.
void TstPromosyon::advertisementCountChanges()
{
    // The count is read again at each load. Adding advertisement 902 after the first one makes the
    // next step show "2 / 6". The row is deleted at the end so later tests still count five.
    besReklam();
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    std::unique_ptr<Tacilisreklam> d = reklamAc(*form);
    QVERIFY(d);
    QCOMPARE(d->Label2->text(), u"1 / 5"_s);
    m_server.db->change(u"INSERT INTO opening_screens (id, title, search, picture, sort_order, advertisement, created_at) "
                        "VALUES (902, 'Yeni reklam', 'KLIMA', ?, 99, 1, CURRENT_TIMESTAMP)"_s,
                        {jpeg(renkli(QSize(200, 100), Qt::red))});
    QSignalSpy loaded(d.get(), &Tacilisreklam::yuklendi);
    QTest::keyClick(d.get(), Qt::Key_Right);
    QVERIFY(loaded.wait(kWaitMs));
    QCOMPARE(d->Label2->text(), u"2 / 6"_s);
    m_server.db->change(u"DELETE FROM opening_screens WHERE id = 902"_s);
}

// A picture text that is not hexadecimal: the general error report with a Turkish message,
// the buttons enabled again, the window still open.
void TstPromosyon::badAdvertisementPicture()
{
    // With bozukResim 1, the single advertisement method hands out the non-hexadecimal text for
    // the first load. One report starting "Reklam resmi okunamadı" is expected, with the buttons
    // enabled again, the loading animation hidden and the window still open.
    besReklam();
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    m_sunucu->bozukResim = 1;
    std::unique_ptr<Tacilisreklam> d = reklamAc(*form);
    QVERIFY(d);
    QCOMPARE(m_reports.size(), 1);
    QVERIFY2(m_reports.first().startsWith(u"Reklam resmi okunamadı"), qPrintable(m_reports.first()));
    QVERIFY(d->Button1->isEnabled() && d->Button2->isEnabled());
    QVERIFY(!d->gifstokara->isVisible());
    QVERIFY(d->isVisible());
    m_reports.clear();
}

void TstPromosyon::advertisementStep_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("shown");
    QTest::newRow("no advertisements: no window") << 0 << 0;
    QTest::newRow("advertisements: one window") << 2 << 1;
}

// The step shows the window only when the server counted advertisements, and a refresh that
// comes while it is up (a notification during the modal window) shows no second one.
void TstPromosyon::advertisementStep()
{
    // The installed window step counts its calls and calls AcilisReklamGoster again from inside,
    // as a refresh arriving while the window is up would. That inner call must open nothing, so a
    // count of 2 gives one window and a count of 0 gives none. A call after the window has closed
    // opens it again, doubling the count.
    QFETCH(int, count);
    QFETCH(int, shown);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    int windows = 0;
    form->acilisReklamPenceresi = [&](TForm1 &f) -> std::optional<QString> {
        ++windows;
        f.AcilisReklamGoster();
        return std::nullopt;
    };
    form->_acilisadet = count;
    form->AcilisReklamGoster();
    QCOMPARE(windows, shown);
    // Once it is closed, the next refresh shows it again.
    form->AcilisReklamGoster();
    QCOMPARE(windows, 2 * shown);
}

// A broadcast makes a running window refresh: the news line, the badges and, since the server
// has advertisements, the advertisement window.
void TstPromosyon::broadcastRefreshes()
{
    // Blank news before login leaves the news line empty. The cart line and the new news text are
    // written straight into the database after login, so only a refresh can bring them into the
    // window.
    setNews(*m_server.db, u"   "_s);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    form->acilisReklamPenceresi = &TForm1::acilisReklamDialogu;
    QCOMPARE(form->kayanyazi->itemCount(), 0);
    sepetiBosalt(hesap(*form));
    const qint32 stock = m_server.db->scalar(u"SELECT id FROM stocks WHERE active = 1 ORDER BY id LIMIT 1"_s)->toInt();
    // The line's user id is looked up by the dealer's name in the same statement, with quantity 1
    // and unit price 10.
    m_server.db->change(u"INSERT INTO cart_lines (account_id, stock_id, user_id, quantity, unit_price, vat_rate, added_at) "
                        "SELECT ?, ?, id, 1, 10, 18, CURRENT_TIMESTAMP FROM users WHERE name = ?"_s,
                        {hesap(*form), stock, m_dealer->name});
    setNews(*m_server.db, u"Yeni <b>kampanya</b> başladı"_s);

    bool adShown = false;
    // When the refresh opens the advertisement window, the handler records it and closes it with
    // Escape.
    auto driver = whenShown<Tacilisreklam>([&](Tacilisreklam *d) {
        adShown = true;
        QTest::keyClick(d, Qt::Key_Escape);
    });
    NotificationChannel &channel = m_server.app->channel();
    // The broadcast only reaches clients that have registered the "Morvane" callback, so the test
    // waits until the window's client has done so before sending.
    const auto registered = [&] {
        for (const auto &c : channel.clients())
            if (c.callbacks.contains(u"Morvane"_s))
                return true;
        return false;
    };
    QTRY_VERIFY_WITH_TIMEOUT(registered(), 10000);
    channel.broadcast(QJsonValue(true));
    QTRY_VERIFY_WITH_TIMEOUT(adShown, kWaitMs);
    // One news item and the cart badge "1=Sepet" show that the broadcast refreshed both. The news
    // and the cart are reset afterwards for the later tests.
    QCOMPARE(form->kayanyazi->itemCount(), 1);
    QCOMPARE(form->sekmeBasligi(form->ssepet), u"1=Sepet"_s);
    setNews(*m_server.db, u"   "_s);
    sepetiBosalt(hesap(*form));
}

VEXOR_GUI_TEST_MAIN(TstPromosyon)
#include "tst_promosyon.moc"
