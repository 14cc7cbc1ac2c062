// "Hızlı Sipariş" driven offscreen against a real vexor-server in this process: a long pasted
// list with found, missing, ambiguous and invalid codes, the preview it gives, the cart it
// leaves on the server, and a server that goes away half-way through adding.
#include "guimain.h"
#include "demoserver.h"
#include "guidriver.h"
#include "loggedinwindow.h"
#include "notingserver.h"

#include "app/quickorder.h"
#include "app/quickorderwindow.h"
#include "app/tabcontext.h"
#include "app/tform1.h"
#include "app/stoksekmesi.h"
#include "app/cartservice.h"
#include "dialogs/ordering/stockitem.h"
#include "dialogs/ordering/stokayarinti.h"
#include "common/errorreport.h"
#include "common/sysinfo.h"
#include "platform/grid/gridview.h"
#include "server/baglantiac.h"
#include "storage/search.h"

#include <QClipboard>
#include <QFile>
#include <QTemporaryDir>
#include <QComboBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSignalSpy>
#include <QSpinBox>
#include <QToolButton>
#include <QtTest>

#include <map>
#include <set>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 120000;

// What a list is made of, and what it must end as.
struct ListPlan
{
    QString text;
    std::map<qint32, double> cart;          // stock -> quantity the server's cart must hold
    int found = 0, missing = 0, ambiguous = 0, invalid = 0;
    QList<int> ambiguousLines;              // indexes into the window's lines
};

} // namespace

class TstQuickOrderWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void openedFromTheSearchBar();
    void longListPreviewAndCart();
    void serverStoppedHalfWay();
    void listFile();
    void cancelledLookup();
    void scanToCart_data();
    void scanToCart();

private:
    // Stocks whose barcode no other stock carries as any code: one match each.
    QList<QPair<qint32, QString>> uniqueBarcodes(int count, int skip);
    // Ten pairs of stocks sharing a made-up OEM number "ORTAK-<n>".
    void makeAmbiguousCodes();
    ListPlan plan(int skipStocks);
    std::map<qint32, double> serverCart(int account) const;
    void emptyCart(int account);
    QuickOrderWindow *openWindow(TForm1 &form);
    void runLookup(QuickOrderWindow *w, const QString &text);

    DemoServer m_server;
    std::shared_ptr<NotingServer> m_methods;
    std::shared_ptr<RecordingPresenter> m_presenter;
    QStringList m_reports;
    std::optional<DemoServer::User> m_dealer;
};

void TstQuickOrderWindow::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    m_methods = m_server.startWith<NotingServer>();
    m_dealer = m_server.user(3);
    QVERIFY(m_dealer);
    makeAmbiguousCodes();
}

void TstQuickOrderWindow::cleanupTestCase()
{
    m_server.stop();
}

void TstQuickOrderWindow::init()
{
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_reports.clear();
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    m_methods->forget();
}

void TstQuickOrderWindow::cleanup()
{
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    setUnhandledExceptionHandler({});
    setMessagePresenter(nullptr);
}

QList<QPair<qint32, QString>> TstQuickOrderWindow::uniqueBarcodes(int count, int skip)
{
    std::map<QString, std::set<qint32>> stocksOfKey;
    QList<QPair<qint32, QString>> stocks;
    QSqlQuery q = m_server.db->exec(u"SELECT id, barcode, code, maker_code, oem_no, oem1, oem2, oem3, oem4 FROM stocks "
                                    u"WHERE active = 1 ORDER BY id"_s);
    while (q.next()) {
        for (int c = 1; c <= 8; ++c)
            stocksOfKey[codeKey(q.value(c).toString())].insert(q.value(0).toInt());
        stocks << qMakePair(q.value(0).toInt(), q.value(1).toString());
    }
    QList<QPair<qint32, QString>> unique;
    for (const auto &s : stocks) {
        if (stocksOfKey[codeKey(s.second)].size() == 1 && skip-- <= 0)
            unique << s;
        if (unique.size() == count)
            break;
    }
    return unique;
}

void TstQuickOrderWindow::makeAmbiguousCodes()
{
    QSqlQuery q = m_server.db->exec(u"SELECT id FROM stocks WHERE active = 1 ORDER BY id DESC LIMIT 20"_s);
    QList<int> ids;
    while (q.next())
        ids << q.value(0).toInt();
    QCOMPARE(ids.size(), 20);
    for (int i = 0; i < 10; ++i) {
        for (const int id : {ids[2 * i], ids[2 * i + 1]}) {
            m_server.db->change(u"UPDATE stocks SET oem4 = ? WHERE id = ?"_s, {u"ORTAK-%1"_s.arg(i + 1), id});
            indexStock(*m_server.db, id);
        }
    }
}

ListPlan TstQuickOrderWindow::plan(int skipStocks)
{
    // 300 lines: 200 found (barcodes, some in small letters, one named twice), 40 missing,
    // 20 ambiguous, 40 with a quantity that cannot be ordered.
    ListPlan p;
    QStringList lines{u"Stok Kodu\tMiktar"_s};
    const QList<QPair<qint32, QString>> stocks = uniqueBarcodes(199, skipStocks);
    if (stocks.size() != 199)
        return p;
    const QStringList badQuantities{u"2,5"_s, u"0"_s, u"-1"_s, u"beş"_s, u"1.5"_s};
    int invalidStock = 0;
    for (int i = 0; i < 300; ++i) {
        if (i % 15 == 7) {
            // Ambiguous: the made-up OEM number two stocks share.
            p.ambiguousLines << int(i);
            lines << u"ortak-%1\t%2"_s.arg(p.ambiguous % 10 + 1).arg(3);
            ++p.ambiguous;
        } else if (i % 15 == 3 || i % 15 == 11) {
            lines << u"YOKBOYLE-%1\t1"_s.arg(i);
            ++p.missing;
        } else if ((i % 15 == 5 || i % 15 == 13) && invalidStock < 40) {
            lines << stocks[invalidStock % stocks.size()].second + u'\t' + badQuantities[invalidStock % badQuantities.size()];
            ++invalidStock;
            ++p.invalid;
        } else if (p.found < 199) {
            const auto &s = stocks[p.found];
            const double quantity = 1 + p.found % 7 + (p.found % 3 == 0 ? 1000 : 0);
            const QString quantityText = quantity >= 1000 ? QLocale(QLocale::Turkish).toString(qint64(quantity))
                                                           : QString::number(qint64(quantity));
            // Barcodes in small letters or with blanks are the same code.
            lines << (p.found % 4 == 0 ? s.second.left(6) + u' ' + s.second.mid(6) : s.second) + u'\t' + quantityText;
            p.cart[s.first] += quantity;
            ++p.found;
        } else {
            // The last found line names a stock already in the list: one cart line takes both.
            const auto &s = stocks[0];
            lines << s.second + u"\t2"_s;
            p.cart[s.first] += 2;
            ++p.found;
        }
    }
    p.text = lines.join(u'\n');
    return p;
}

std::map<qint32, double> TstQuickOrderWindow::serverCart(int account) const
{
    std::map<qint32, double> cart;
    QSqlQuery q = m_server.db->exec(u"SELECT stock_id, quantity FROM cart_lines WHERE account_id = ?"_s, {account});
    while (q.next())
        cart[q.value(0).toInt()] += q.value(1).toDouble();
    return cart;
}

void TstQuickOrderWindow::emptyCart(int account)
{
    m_server.db->change(u"DELETE FROM cart_lines WHERE account_id = ?"_s, {account});
}

QuickOrderWindow *TstQuickOrderWindow::openWindow(TForm1 &form)
{
    form.hizliSiparis->click();
    auto *w = form.findChild<QuickOrderWindow *>();
    return w && w->isVisible() ? w : nullptr;
}

void TstQuickOrderWindow::runLookup(QuickOrderWindow *w, const QString &text)
{
    QSignalSpy ended(w, &QuickOrderWindow::workEnded);
    w->liste->setPlainText(text);
    w->stoklariBul->click();
    QVERIFY(ended.count() > 0 || ended.wait(kWaitMs));
}

void TstQuickOrderWindow::openedFromTheSearchBar()
{
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, *m_dealer);
    QVERIFY(form);
    // Ctrl+Shift+V in the search box opens the window with the clipboard's list looked up.
    const QString code = uniqueBarcodes(1, 0).value(0).second;
    QGuiApplication::clipboard()->setText(code + u";4"_s);
    form->araedit->setFocus();
    QTest::keyClick(form->araedit, Qt::Key_V, Qt::ControlModifier | Qt::ShiftModifier);
    auto *w = form->findChild<QuickOrderWindow *>();
    QVERIFY(w);
    QVERIFY(w->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!w->busy() && w->lines().size() == 1, kWaitMs);
    QVERIFY(w->lines().first().valid());
    QCOMPARE(*w->lines().first().typed.quantity, 4.0);
    QCOMPARE(m_methods->searches(), QStringList{code});
    // The button beside "Temizle" brings the same window back rather than a second one.
    QCOMPARE(openWindow(*form), w);
    QCOMPARE(form->findChildren<QuickOrderWindow *>().size(), 1);
}

void TstQuickOrderWindow::longListPreviewAndCart()
{
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, *m_dealer);
    QVERIFY(form);
    const int account = form->sekmeBaglami().session().CARINO();
    emptyCart(account);
    ListPlan p = plan(0);
    QVERIFY(!p.text.isEmpty());
    // One of the stocks is in the cart already with another quantity: its line is changed to
    // the quantity typed, not added to.
    const qint32 inCart = p.cart.begin()->first;
    StockItem stock;
    stock.stokno = inCart;
    QCOMPARE(form->sekmeBaglami().cart().add(stock, 55, 1, {}), 1);
    QCOMPARE(serverCart(account)[inCart], 55.0);
    m_methods->forget();

    QuickOrderWindow *w = openWindow(*form);
    QVERIFY(w);
    runLookup(w, p.text);
    QVERIFY(m_presenter->requests.isEmpty());

    // One search per distinct code, never one per line.
    QStringList searches = m_methods->searches();
    QCOMPARE(searches.size(), QSet<QString>(searches.begin(), searches.end()).size());
    QCOMPARE(searches.size(), 199 + p.missing + 10);

    const MemTable &preview = w->preview();
    QCOMPARE(preview.rowCount(), 300);
    const int status = preview.fieldIndex(u"SONUC");
    QMap<QString, int> counts;
    for (int r = 0; r < preview.rowCount(); ++r)
        ++counts[preview.asString(r, status)];
    QCOMPARE(counts.value(u"Bulunamadı"_s), p.missing);
    QCOMPARE(counts.value(u"Birden fazla stok"_s), p.ambiguous);
    QCOMPARE(counts.value(u"Geçersiz miktar"_s), p.invalid);
    QCOMPARE(counts.value(QString()), p.found);
    // Every valid line shows its stock, its status and its prices.
    for (int r = 0; r < preview.rowCount(); ++r) {
        if (!preview.asString(r, status).isEmpty())
            continue;
        QVERIFY(!preview.isNull(r, preview.fieldIndex(u"DURUM")));
        QVERIFY(!preview.asString(r, preview.fieldIndex(u"ADI")).isEmpty());
        QVERIFY(preview.asDouble(r, preview.fieldIndex(u"TUTAR")) > 0);
    }
    const QuickOrderTotals before = quickOrderTotals(w->lines());
    QCOMPARE(before.lines, p.found);

    // The first ambiguous line gets its stock from the drop-down; the others stay out.
    const int pick = p.ambiguousLines.first();
    QVERIFY(w->onizleme->setCurrentRow(pick));
    QVERIFY(w->stokSecimi->isEnabled());
    QCOMPARE(w->stokSecimi->count(), 3);
    w->stokSecimi->setCurrentIndex(2);
    emit w->stokSecimi->activated(2);
    QVERIFY(w->lines()[pick].valid());
    const qint32 picked = qint32(w->lines()[pick].found.asInt(1, w->lines()[pick].found.fieldIndex(u"STOK_STOKNO")));
    p.cart[picked] += 3;
    QCOMPARE(quickOrderTotals(w->lines()).lines, p.found + 1);
    QVERIFY(w->toplamlar->text().contains(QString::number(p.found + 1)));

    QSignalSpy ended(w, &QuickOrderWindow::workEnded);
    QSignalSpy reloaded(&form->sekmeBaglami().cart(), &CartService::changed);
    QVERIFY(w->sepeteEkle->isEnabled());
    w->sepeteEkle->click();
    QVERIFY(ended.wait(kWaitMs));
    QVERIFY2(m_presenter->requests.isEmpty(), qPrintable(m_presenter->texts().join(u'\n')));

    // Exactly the valid lines, with the quantities typed; the line that was there is changed.
    QCOMPARE(serverCart(account), p.cart);
    QCOMPARE(m_methods->updates().size(), 1);
    QCOMPARE(m_methods->updates().first().miktar, p.cart[inCart]);
    QCOMPARE(m_methods->adds().size(), int(p.cart.size()) - 1);
    QCOMPARE(reloaded.count(), 1);
    QCOMPARE(form->sekmeBaglami().cart().lines().rowCount(), int(p.cart.size()));
    QVERIFY(!w->sepeteEkle->isEnabled());

    // Pressing again sends nothing: every valid line is in.
    m_methods->forget();
    w->addToCart();
    QTest::qWait(200);
    QVERIFY(m_methods->adds().isEmpty());
    QVERIFY(m_methods->updates().isEmpty());
    emptyCart(account);
}

void TstQuickOrderWindow::serverStoppedHalfWay()
{
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, *m_dealer);
    QVERIFY(form);
    const int account = form->sekmeBaglami().session().CARINO();
    emptyCart(account);
    const ListPlan p = plan(0);
    QVERIFY(!p.text.isEmpty());

    QuickOrderWindow *w = openWindow(*form);
    QVERIFY(w);
    runLookup(w, p.text);
    m_methods->forget();

    QSignalSpy ended(w, &QuickOrderWindow::workEnded);
    w->sepeteEkle->click();
    QVERIFY(w->ilerleme->isVisible());
    QVERIFY(w->iptal->isVisible());
    // The server goes away after some lines went in.
    QVERIFY(waitUntil([&] { return m_methods->adds().size() >= 60 || ended.count() > 0; }, kWaitMs));
    QCOMPARE(ended.count(), 0);
    m_server.stopRemoteMethods();
    QVERIFY(ended.wait(kWaitMs));

    // A clear message says how far it got; the lines say which went in.
    int added = 0;
    int notAdded = 0;
    for (const QuickOrderLine &l : w->lines()) {
        if (l.valid())
            (l.added ? added : notAdded) += 1;
    }
    QVERIFY(added >= 60);
    QVERIFY(notAdded > 0);
    const QStringList texts = m_presenter->texts();
    const QString expected = u"Sepete ekleme yarıda kaldı: %1 satır eklendi, %2 satır eklenmedi."_s.arg(added).arg(notAdded);
    QVERIFY2(std::any_of(texts.begin(), texts.end(), [&](const QString &t) { return t.startsWith(expected); }),
             qPrintable(texts.join(u'\n')));
    const MemTable &preview = w->preview();
    int shownNotAdded = 0;
    for (int r = 0; r < preview.rowCount(); ++r)
        shownNotAdded += preview.asString(r, preview.fieldIndex(u"SONUC")) == u"Eklenmedi"_s;
    QCOMPARE(shownNotAdded, notAdded);
    QVERIFY(w->sepeteEkle->isEnabled());

    // Back again: a retry sends only the rest, and the cart ends exactly as typed.
    m_server.startRemoteMethodsAgain();
    const QList<NotingServer::Ekleme> firstRun = m_methods->adds();
    m_methods->forget();
    m_presenter->requests.clear();
    w->sepeteEkle->click();
    QVERIFY(ended.wait(kWaitMs));
    QVERIFY2(m_presenter->requests.isEmpty(), qPrintable(m_presenter->texts().join(u'\n')));
    std::set<qint32> sentBefore;
    for (const auto &a : firstRun)
        sentBefore.insert(a.stokno);
    // A stock whose add reached the server as it stopped is set, never added again.
    for (const auto &a : m_methods->adds())
        QVERIFY2(!sentBefore.count(a.stokno), qPrintable(QString::number(a.stokno)));
    QVERIFY(m_methods->adds().size() + m_methods->updates().size() <= notAdded);
    QCOMPARE(serverCart(account), p.cart);
    for (const QuickOrderLine &l : w->lines())
        QVERIFY(!l.valid() || l.added);
    emptyCart(account);
}

void TstQuickOrderWindow::listFile()
{
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, *m_dealer);
    QVERIFY(form);
    QuickOrderWindow *w = openWindow(*form);
    QVERIFY(w);
    // What Turkish Excel saves: Windows-1254, semicolons, a header with Turkish capitals.
    const auto stocks = uniqueBarcodes(2, 10);
    QTemporaryDir dir;
    QFile file(dir.filePath(u"liste.csv"_s));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("STOK KODU;M\xDDKTAR\r\n");
    file.write((stocks[0].second + u";\"1.000\"\r\n"_s + stocks[1].second + u";2\r\n"_s).toLatin1());
    file.close();

    QSignalSpy ended(w, &QuickOrderWindow::workEnded);
    QVERIFY(w->loadFile(file.fileName()));
    QVERIFY(ended.count() > 0 || ended.wait(kWaitMs));
    QCOMPARE(w->liste->toPlainText().section(u'\n', 0, 0).trimmed(), u"STOK KODU;MİKTAR"_s);
    QCOMPARE(w->lines().size(), 2);
    QVERIFY(w->lines()[0].valid() && w->lines()[1].valid());
    QCOMPARE(*w->lines()[0].typed.quantity, 1000.0);
    QCOMPARE(*w->lines()[1].typed.quantity, 2.0);

    // A file that cannot be read says so and leaves the list alone.
    QVERIFY(!w->loadFile(dir.filePath(u"yok.csv"_s)));
    QCOMPARE(m_presenter->requests.size(), 1);
    QCOMPARE(w->lines().size(), 2);
}

void TstQuickOrderWindow::cancelledLookup()
{
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, *m_dealer);
    QVERIFY(form);
    QuickOrderWindow *w = openWindow(*form);
    QVERIFY(w);
    QStringList lines;
    for (const auto &s : uniqueBarcodes(30, 0))
        lines << s.second + u";1"_s;
    m_methods->holdSearches = true;
    w->liste->setPlainText(lines.join(u'\n'));
    w->stoklariBul->click();
    // Several lookups are in flight at once, each held by the server.
    QVERIFY(waitUntil([&] { return m_methods->heldSearches >= 4; }, kWaitMs));
    QTest::qWait(100);
    QCOMPARE(m_methods->heldSearches.load(), 4);
    QVERIFY(w->ilerleme->isVisible());
    QVERIFY(!w->sepeteEkle->isEnabled());
    w->iptal->click();
    QVERIFY(!w->busy());
    QVERIFY(!w->ilerleme->isVisible());
    QVERIFY(w->stoklariBul->isEnabled());
    m_methods->holdSearches = false;
    for (int i = 0; i < 4; ++i)
        m_methods->releaseSearch();
    // The workers stop after the call they were in; nothing of theirs reaches the window.
    QTest::qWait(500);
    QCOMPARE(m_methods->searches().size(), 4);
    QCOMPARE(w->preview().rowCount(), 0);
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstQuickOrderWindow::scanToCart_data()
{
    QTest::addColumn<bool>("barcode");
    QTest::newRow("a scanned barcode opens the dialog") << true;
    QTest::newRow("a finish code only lists") << false;
}

void TstQuickOrderWindow::scanToCart()
{
    QFETCH(bool, barcode);
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, *m_dealer);
    QVERIFY(form);
    const int account = form->sekmeBaglami().session().CARINO();
    emptyCart(account);
    const auto stock = uniqueBarcodes(1, 5).value(0);
    QVERIFY(stock.first > 0);
    const QString code = m_server.db->scalar(u"SELECT code FROM stocks WHERE id = ?"_s, {stock.first})->toString();

    int shownStock = 0;
    int shownQuantity = 0;
    bool quantityFocused = false;
    auto driver = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        shownStock = d->_stokno;
        shownQuantity = d->adet->value();
        quantityFocused = d->focusWidget() == d->adet || (d->focusWidget() && d->focusWidget()->parent() == d->adet);
        // The scanner's next Enter lands in the quantity box.
        QTest::keyClick(d->adet, Qt::Key_Return);
    });
    QSignalSpy searched(form->stokSekmesi, &TStokSekmesi::aramaTamamlandi);
    form->araedit->setFocus();
    // A scanner types the code and Enter.
    QTest::keyClicks(form->araedit, barcode ? stock.second : code);
    QTest::keyClick(form->araedit, Qt::Key_Return);
    QVERIFY(searched.wait(kWaitMs));
    if (barcode) {
        QVERIFY(waitUntil([&] { return serverCart(account).count(stock.first) > 0; }, kWaitMs));
        QCOMPARE(shownStock, stock.first);
        QCOMPARE(shownQuantity, 1);
        QVERIFY(quantityFocused);
        QCOMPARE(serverCart(account), (std::map<qint32, double>{{stock.first, 1.0}}));
    } else {
        QTest::qWait(300);
        QCOMPARE(shownStock, 0);
        QVERIFY(serverCart(account).empty());
        QVERIFY(form->stokSekmesi->stok.rowCount() >= 1);
    }
    QVERIFY(m_presenter->requests.isEmpty());
    emptyCart(account);
}

VEXOR_GUI_TEST_MAIN(TstQuickOrderWindow)
#include "tst_quickorderwindow.moc"
