// The "Stok Listesi" tab driven offscreen in the real main window against a real vexor-server
// (demo database, remote methods and web endpoints in this process). The server is the
// program's own, with a thin layer in front of three methods that notes what the client sent
// and can hold a search until the test lets it go.
#include "demoserver.h"
#include "dispatch.h"
#include "guidriver.h"
#include "loggedinwindow.h"
#include "notingserver.h"
#include "tablefields.h"
#include "turkcetus.h"

#include "app/sepetsekmesi.h"
#include "app/stokgridi.h"
#include "app/stoksekmesi.h"
#include "app/tform1.h"
#include "dialogs/ordering/tumsiparisler.h"
#include "common/errorreport.h"
#include "common/sysinfo.h"
#include "dialogs/ordering/stokayarinti.h"
#include "dialogs/ordering/stokayarintiadmin.h"
#include "platform/gifresim.h"
#include "platform/grid/gridview.h"
#include "platform/picturebox.h"
#include "server/baglantiac.h"
#include "storage/search.h"

#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPushButton>
#include <QSemaphore>
#include <QSignalSpy>
#include <QSpinBox>
#include <QTabWidget>
#include <QTcpServer>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <atomic>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

// Drives the stock tab of the logged-in main window through its widgets and checks what the grid,
// tab caption, search box, busy indicator, message presenter and the noting server layer show
// afterwards. Each test logs a user in with girisYap, searches with ara, and then adds to the
// cart, opens menus, resizes or asks for pictures. initTestCase starts one server for the whole
// run. init gives every test a fresh RecordingPresenter and exception handler and clears what the
// server noted. cleanup releases held searches and fails the test if an unhandled exception was
// reported. This constant is the ceiling, in milliseconds, for waits on search completion and on
// held requests.
constexpr int kWaitMs = 60000;

// Rows of the grid's table by their stock numbers, in the order of the table.
QList<qint32> stokNumaralari(const MemTable &t)
{
    QList<qint32> n;
    // When the table has no STOK_STOKNO field, c is negative and the loop stops at once, so the
    // result is an empty list rather than a read of a bad column.
    const int c = t.fieldIndex(u"STOK_STOKNO");
    for (int r = 0; c >= 0 && r < t.rowCount(); ++r)
        n << qint32(t.asInt(r, c));
    return n;
}

} // namespace

// Each test builds its own main window and drops it on return. Only the server, the noting layer
// and the two chosen users live across tests.
class TstStokSekmesi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    // Each *_data slot fills the rows that Qt Test feeds to the slot of the same name without the
    // suffix, one run per row.
    void search_data();
    void search();
    void tooShort_data();
    void tooShort();
    void nothingStartsTwice();
    void failure_data();
    void failure();
    void clearButton();
    void accountChangeDuringSearch();
    void userKindColumns_data();
    void userKindColumns();
    void widthRuleOnTheWindow_data();
    void widthRuleOnTheWindow();
    void contextMenu();
    void dealerAdd_data();
    void dealerAdd();
    void dealerCancels();
    void representativeAdd();
    void alreadyInCart();
    void picture_data();
    void picture();

private:
    // A logged-in main window of the user, shown at the given size.
    std::unique_ptr<TForm1> girisYap(const DemoServer::User &user, int width = 1350);
    // Types `text` into the search box and starts the search with Enter or "Ara"; waits for
    // the completion unless told not to.
    void ara(TForm1 &form, const QString &text, bool enter = true, bool wait = true);
    // The row of `stok` whose stock is `stokno`, focused and double-clicked.
    void cift(TForm1 &form, qint32 stokno);
    // A stock's code, by the condition given (SQL over stocks).
    QString stokKodu(const QString &where);
    // Gives 0 when no stock has the code, because the missing scalar falls back to 0.
    qint32 stokNo(const QString &code);
    // Deletes the account's cart lines straight in the server database, so the client is not told
    // and the cart tab is not reloaded.
    void sepetiBosalt(int account);

    // The demo server, with its database reachable as m_server.db, for preparing rows and reading
    // them back.
    DemoServer m_server;
    // The layer in front of the search, add and update methods. The tests read what it noted and
    // use holdSearches, heldSearches, releaseSearch and failSearches to control the search.
    std::shared_ptr<NotingServer> m_sunucu;
    std::shared_ptr<RecordingPresenter> m_presenter;
    // Texts passed to the unhandled-exception handler during one test. cleanup fails the test if
    // there are any.
    QStringList m_reports;
    // User 3 acts as the dealer and user 1 as the representative, matching the kinds named in
    // userKindColumns_data.
    std::optional<DemoServer::User> m_dealer;
    std::optional<DemoServer::User> m_rep;
};

void TstStokSekmesi::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    // Sets Turkish as the default locale for every test. The amounts typed later with decimal
    // commas, such as "12,5", are written for that locale.
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    // Enrolment needs this machine's identity, so an empty one stops the whole run here instead of
    // failing each login.
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    // Starts the demo server with the noting layer in front and keeps that layer for the tests to
    // read and steer.
    m_sunucu = m_server.startWith<NotingServer>();

    m_dealer = m_server.user(3);
    m_rep = m_server.user(1);
    // Every test needs both users, and representativeAdd and accountChangeDuringSearch need the
    // representative to have an account.
    QVERIFY(m_dealer && m_rep);
    QVERIFY(m_rep->accountId > 0);
}

void TstStokSekmesi::cleanupTestCase()
{
    // Holding is turned off first, so that no new search gets held while the held ones are being
    // let go.
    m_sunucu->holdSearches = false;
    // Releases each still-held search before the server stops, so that no request is left parked
    // in it.
    while (m_sunucu->heldSearches > 0)
        m_sunucu->releaseSearch();
    m_server.stop();
}

void TstStokSekmesi::init()
{
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_reports.clear();
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    // Clears the searches, adds and updates noted earlier, so each test's comparisons see only its
    // own calls.
    m_sunucu->forget();
}

void TstStokSekmesi::cleanup()
{
    m_sunucu->holdSearches = false;
    while (m_sunucu->heldSearches > 0) {
        m_sunucu->releaseSearch();
        // The short wait lets the released answer be delivered and the counter drop before the
        // loop checks it again.
        QTest::qWait(20);
    }
    // The failure message carries every reported text, one per line.
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    // Both hooks are reset so that nothing installed here refers to this test's objects once it
    // ends.
    setUnhandledExceptionHandler({});
    setMessagePresenter(nullptr);
}

std::unique_ptr<TForm1> TstStokSekmesi::girisYap(const DemoServer::User &user, int width)
{
    // The window is 800 pixels high. The width decides the narrow or wide layout that
    // widthRuleOnTheWindow checks.
    std::unique_ptr<TForm1> form = loggedInWindow(m_server, user, QSize(width, 800));
    // The start-up sequence may have said something (banners, counts); that is not ours.
    m_presenter->requests.clear();
    return form;
}

void TstStokSekmesi::ara(TForm1 &form, const QString &text, bool enter, bool wait)
{
    // The spy exists before the key press, so a completion emitted during the press itself is
    // still counted by the check below.
    QSignalSpy done(form.stokSekmesi, &TStokSekmesi::aramaTamamlandi);
    // Clearing first makes the typed text replace the previous search instead of extending it.
    form.araedit->clear();
    harfleriBas(form.araedit, text);
    // With enter the search starts from the box's Return key, otherwise from SpeedButton2, the
    // "Ara" button.
    if (enter)
        QTest::keyClick(form.araedit, Qt::Key_Return);
    else
        form.SpeedButton2->click();
    // Callers pass wait = false when no completion is expected, as with a too-short text, or when
    // it will come later, as with a held search.
    if (wait)
        QVERIFY(done.count() > 0 || done.wait(kWaitMs));
}

void TstStokSekmesi::cift(TForm1 &form, qint32 stokno)
{
    GridView *grid = form.stokSekmesi->cxGrid1DBTableView1;
    // The row is looked up in the table's order, and setCurrentRow is given that same index.
    const int row = stokNumaralari(form.stokSekmesi->stok).indexOf(stokno);
    QVERIFY(row >= 0);
    QVERIFY(grid->setCurrentRow(row));
    QTreeView *tree = grid->treeView();
    const QRect rect = tree->visualRect(tree->currentIndex());
    // An invalid rect means there is no cell to click, so the test stops here instead of
    // double-clicking elsewhere in the viewport.
    QVERIFY(rect.isValid());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

QString TstStokSekmesi::stokKodu(const QString &where)
{
    // `where` is pasted into the SQL as it is. Only active stocks count, and the lowest id wins,
    // so the same condition always picks the same stock.
    const std::optional<QVariant> code =
        m_server.db->scalar(u"SELECT code FROM stocks WHERE active = 1 AND "_s + where + u" ORDER BY id LIMIT 1"_s);
    // Empty when no active stock matches. Callers check that with QVERIFY before using the code.
    return code ? code->toString() : QString();
}

qint32 TstStokSekmesi::stokNo(const QString &code)
{
    return m_server.db->scalar(u"SELECT id FROM stocks WHERE code = ?"_s, {code}).value_or(0).toInt();
}

void TstStokSekmesi::sepetiBosalt(int account)
{
    m_server.db->change(u"DELETE FROM cart_lines WHERE account_id = ?"_s, {account});
}

void TstStokSekmesi::search_data()
{
    // typed is what the keys enter. sent is the folded text expected both in the box and at the
    // server. enter picks Return or "Ara". rows says whether the demo data has matches.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("enter");
    QTest::addColumn<bool>("rows");
    QTest::newRow("lower case, Enter") << u"fren"_s << u"FREN"_s << true << true;
    QTest::newRow("three lower-case letters, Ara") << u"fre"_s << u"FRE"_s << false << true;
    QTest::newRow("Turkish letters") << u"balatası ön"_s << u"BALATASI ON"_s << true << true;
    // Leading and trailing blanks are not trimmed: "  yağ  " goes out as "  YAG  ".
    QTest::newRow("blanks kept") << u"  yağ  "_s << u"  YAG  "_s << true << true;
    QTest::newRow("nothing found") << u"zzqxw"_s << u"ZZQXW"_s << true << false;
}

void TstStokSekmesi::search()
{
    QFETCH(QString, typed);
    QFETCH(QString, sent);
    QFETCH(bool, enter);
    QFETCH(bool, rows);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    // Another tab is made current first, so the later check proves that a search brings the stock
    // list to the front.
    form->sPageControl1->setCurrentWidget(form->sonceki);
    TStokSekmesi &s = *form->stokSekmesi;

    ara(*form, typed, enter);
    // The box shows what was sent: folded capitals.
    QCOMPARE(form->araedit->text(), sent);
    // Exactly one search reached the server, carrying the folded text.
    QCOMPARE(m_sunucu->searches(), QStringList{sent});
    QVERIFY2(m_presenter->requests.isEmpty(), qPrintable(m_presenter->texts().join(u'\n')));

    // The grid shows the server's rows in the server's order, the caption their number.
    const std::vector<int> expected = findStocks(*m_server.db, sent);
    QCOMPARE(expected.empty(), !rows);
    QCOMPARE(stokNumaralari(s.stok), QList<qint32>(expected.begin(), expected.end()));
    // The caption is the count, "=" and the tab's name. For example, 12 rows give "12=Stok
    // Listesi".
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), QString::number(expected.size()) + u"=Stok Listesi"_s);
    QCOMPARE(form->sPageControl1->currentWidget(), form->sstoklistesi);
    QVERIFY(s.stok.isActive());
    QCOMPARE(s.cxGrid1DBTableView1->table(), &s.stok);
    QCOMPARE(s.cxGrid1DBTableView1->rowCount(), int(expected.size()));
    // The footer under the ADI column shows the number of rows.
    QCOMPARE(s.cxGrid1DBTableView1->footerText(u"ADI"), QString::number(expected.size()));
    QCOMPARE(s.stok.field(s.stok.fieldIndex(u"NETFIYAT")).displayFormat, u"#,###,##0.00"_s);

    // Idle again: box enabled, its text selected and focused, busy indicator gone.
    QVERIFY(form->araedit->isEnabled());
    // The whole sent text is selected, so the next typing replaces it.
    QCOMPARE(form->araedit->selectedText(), sent);
    QCOMPARE(QApplication::focusWidget(), form->araedit);
    QVERIFY(form->gifstokara->isHidden());
    QVERIFY(!s.aramaSuruyor());
}

void TstStokSekmesi::tooShort_data()
{
    // Each row stays under three letters once the blanks are trimmed. For example, "   ab   "
    // leaves "ab", two letters.
    QTest::addColumn<QString>("typed");
    QTest::newRow("two letters inside blanks") << u"   ab   "_s;
    QTest::newRow("two Turkish letters") << u"şü"_s;
    QTest::newRow("blanks only") << u"     "_s;
    QTest::newRow("empty") << QString();
}

void TstStokSekmesi::tooShort()
{
    QFETCH(QString, typed);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    // A first, valid search fills the list, so the test can show that a refused search leaves it
    // untouched.
    ara(*form, u"fren"_s);
    const QList<qint32> before = stokNumaralari(form->stokSekmesi->stok);
    QVERIFY(!before.isEmpty());
    // Switches to the cart tab, so the later check proves the refusal still brings the stock tab
    // forward.
    form->sPageControl1->setCurrentWidget(form->ssepet);
    // Forgets the valid search, so the check below sees only what the short text caused.
    m_sunucu->forget();

    ara(*form, typed, true, false);
    QCOMPARE(m_presenter->texts(), QStringList{kAzHarfUyarisi});
    // The refusal is shown as a warning, not as an error.
    QCOMPARE(m_presenter->requests.first().kind, int(MessageWarning));
    // Nothing was asked and nothing else changed; the stock tab came to the front.
    QTest::qWait(100);
    QVERIFY(m_sunucu->searches().isEmpty());
    QCOMPARE(stokNumaralari(form->stokSekmesi->stok), before);
    // The caption keeps the earlier count, so the refusal did not reset it.
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), QString::number(before.size()) + u"=Stok Listesi"_s);
    QCOMPARE(form->sPageControl1->currentWidget(), form->sstoklistesi);
    QVERIFY(form->araedit->isEnabled());
    QVERIFY(form->gifstokara->isHidden());
}

void TstStokSekmesi::nothingStartsTwice()
{
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    TStokSekmesi &s = *form->stokSekmesi;
    ara(*form, u"fren"_s);
    const int found = s.stok.rowCount();
    QVERIFY(found > 0);

    // From now on the layer parks each incoming search until releaseSearch is called.
    m_sunucu->holdSearches = true;
    QSignalSpy done(&s, &TStokSekmesi::aramaTamamlandi);
    ara(*form, u"disk"_s, true, false);
    // Waits until the DISK search is actually parked, so the checks below see the tab mid-search
    // and not before it starts.
    QTRY_COMPARE_WITH_TIMEOUT(int(m_sunucu->heldSearches), 1, kWaitMs);

    // Searching: the box is disabled, the busy indicator shows, the grid is detached.
    QVERIFY(s.aramaSuruyor());
    QVERIFY(!form->araedit->isEnabled());
    QVERIFY(form->gifstokara->isVisible());
    QCOMPARE(s.cxGrid1DBTableView1->table(), nullptr);

    // Enter, "Ara", "Temizle" and a resize do nothing now.
    s.Ara();
    form->SpeedButton2->click();
    form->SpeedButton1->click();
    s.SpeedButton1Click();
    // A width of 1100 is at or below 1152, which widthRuleOnTheWindow shows is the narrow layout.
    form->resize(1100, 800);
    QTest::qWait(200);
    // The server saw only the two searches, FREN before and the held DISK, so none of the presses
    // started a third.
    QCOMPARE(m_sunucu->searches(), (QStringList{u"FREN"_s, u"DISK"_s}));
    QCOMPARE(form->araedit->text(), u"DISK"_s);
    QVERIFY(m_presenter->requests.isEmpty());
    QCOMPARE(done.count(), 0);
    // The narrow layout's price column has not appeared yet, so the resize was not applied while
    // the grid was detached.
    QVERIFY(!s.cxGrid1DBTableView1->isColumnShown(kFiyatBilgisiAlani));

    m_sunucu->holdSearches = false;
    m_sunucu->releaseSearch();
    QVERIFY(done.wait(kWaitMs));
    // Exactly one completion, for the search that was held.
    QCOMPARE(done.count(), 1);
    const std::vector<int> expected = findStocks(*m_server.db, u"DISK");
    QCOMPARE(stokNumaralari(s.stok), QList<qint32>(expected.begin(), expected.end()));
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), QString::number(expected.size()) + u"=Stok Listesi"_s);
    QVERIFY(form->araedit->isEnabled());
    QVERIFY(form->gifstokara->isHidden());
    // The resize that came while searching is caught up once the grid is back.
    QVERIFY(s.cxGrid1DBTableView1->isColumnShown(kFiyatBilgisiAlani));
    // KDVDAHIL is one of the columns the narrow layout hides, so the caught-up layout is the
    // narrow one.
    QVERIFY(!s.cxGrid1DBTableView1->isColumnShown(u"KDVDAHIL"));
}

void TstStokSekmesi::failure_data()
{
    QTest::addColumn<bool>("serverDown");
    // "server down" points the client at a port with nothing listening. "call fails" keeps the
    // connection and makes the layer fail the search.
    QTest::newRow("server down") << true;
    QTest::newRow("call fails") << false;
}

void TstStokSekmesi::failure()
{
    QFETCH(bool, serverDown);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    TStokSekmesi &s = *form->stokSekmesi;
    ara(*form, u"fren"_s);
    QVERIFY(s.stok.rowCount() > 0);

    // The port is saved so the second half can point the client back at the real server.
    const int port = form->bagc.Port;
    if (serverDown)
        form->bagc.Port = closedLoopbackPort();
    else
        m_sunucu->failSearches = true;
    ara(*form, u"disk"_s);
    // Both kinds of failure show the same connection message, as an error.
    QCOMPARE(m_presenter->texts(), QStringList{kBaglantiKurulamiyor});
    QCOMPARE(m_presenter->requests.first().kind, int(MessageError));
    QVERIFY(s.stok.isActive());
    // The table stays active but empty, so the rows of the earlier FREN search are not left on
    // show.
    QCOMPARE(s.stok.rowCount(), 0);
    QCOMPARE(s.cxGrid1DBTableView1->rowCount(), 0);
    // After a failure the caption loses its count and is the bare name.
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), u"Stok Listesi"_s);
    QVERIFY(form->araedit->isEnabled());
    QVERIFY(form->gifstokara->isHidden());

    // The box works again once the server answers.
    form->bagc.Port = port;
    m_sunucu->failSearches = false;
    m_presenter->requests.clear();
    // The same text as the failed search, now answered.
    ara(*form, u"disk"_s);
    QVERIFY(m_presenter->requests.isEmpty());
    QCOMPARE(s.stok.rowCount(), int(findStocks(*m_server.db, u"DISK").size()));
    QVERIFY(s.stok.rowCount() > 0);
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), QString::number(s.stok.rowCount()) + u"=Stok Listesi"_s);
}

void TstStokSekmesi::clearButton()
{
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    TStokSekmesi &s = *form->stokSekmesi;
    ara(*form, u"fren"_s);
    QVERIFY(s.stok.rowCount() > 1);
    // Picks the first value of the MARKA header filter. The check that there is more than one
    // brand makes sure the filter must hide some rows.
    const std::vector<FilterValue> brands = s.cxGrid1DBTableView1->headerFilterValues(u"MARKA");
    QVERIFY(brands.size() > 1);
    HeaderFilter filter;
    filter.values = {brands.front().key};
    s.cxGrid1DBTableView1->setHeaderFilter(u"MARKA", filter);
    // The filter is in effect: the grid shows fewer rows than the table holds.
    QVERIFY(s.cxGrid1DBTableView1->rowCount() < s.stok.rowCount());
    form->sPageControl1->setCurrentWidget(form->ssepet);

    // SpeedButton1 is the clear button. It empties the list, the caption, the text and the filter
    // without asking the server.
    form->SpeedButton1->click();
    QVERIFY(s.stok.isActive());
    QCOMPARE(s.stok.rowCount(), 0);
    QCOMPARE(s.cxGrid1DBTableView1->rowCount(), 0);
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), u"Stok Listesi"_s);
    QCOMPARE(form->sPageControl1->currentWidget(), form->sstoklistesi);
    QVERIFY(form->araedit->text().isEmpty());
    QCOMPARE(QApplication::focusWidget(), form->araedit);
    // Clearing also drops the header filter, so the next result is not shown half hidden.
    QVERIFY(!s.cxGrid1DBTableView1->headerFilter(u"MARKA").isActive());
    // The only search noted is the earlier FREN, so clearing sent nothing.
    QCOMPARE(m_sunucu->searches().size(), 1);
}

void TstStokSekmesi::accountChangeDuringSearch()
{
    // A representative changes the account while a search of the old one runs: its rows, with
    // the old account's prices, must not appear.
    std::unique_ptr<TForm1> form = girisYap(*m_rep);
    QVERIFY(form);
    TStokSekmesi &s = *form->stokSekmesi;
    ara(*form, u"fren"_s);
    QVERIFY(s.stok.rowCount() > 0);

    m_sunucu->holdSearches = true;
    QSignalSpy done(&s, &TStokSekmesi::aramaTamamlandi);
    ara(*form, u"disk"_s, true, false);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_sunucu->heldSearches), 1, kWaitMs);
    // Changes the account while the DISK search of the old account is still parked at the server.
    form->CariDegistir();
    QCOMPARE(s.stok.rowCount(), 0);
    // The change empties the list at once and writes the caption with a 0 count, unlike the bare
    // name after a failure or a clear.
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), u"0=Stok Listesi"_s);

    m_sunucu->holdSearches = false;
    m_sunucu->releaseSearch();
    QVERIFY(done.wait(kWaitMs));
    // The late answer for the old account is dropped: the table stays empty.
    QCOMPARE(s.stok.rowCount(), 0);
    QCOMPARE(s.cxGrid1DBTableView1->rowCount(), 0);
    // The grid is attached to the table again, so the tab is back to idle despite dropping the
    // rows.
    QCOMPARE(s.cxGrid1DBTableView1->table(), &s.stok);
    QCOMPARE(form->sekmeBasligi(form->sstoklistesi), u"0=Stok Listesi"_s);
    QVERIFY(form->araedit->isEnabled());
    QVERIFY(m_presenter->requests.isEmpty());

    // Without a search running the change empties the list at once.
    ara(*form, u"disk"_s);
    QVERIFY(s.stok.rowCount() > 0);
    form->CariDegistir();
    QCOMPARE(s.stok.rowCount(), 0);
    QCOMPARE(s.cxGrid1DBTableView1->rowCount(), 0);
}

void TstStokSekmesi::userKindColumns_data()
{
    // kind is the demo user's number. orders says whether the order columns show. campaign says
    // whether the campaign price columns show.
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("orders");
    QTest::addColumn<bool>("campaign");
    QTest::newRow("representative") << 1 << true << true;
    QTest::newRow("representative who changes prices") << 2 << true << true;
    QTest::newRow("dealer") << 3 << false << true;
    QTest::newRow("dealer without campaigns") << 4 << false << false;
}

void TstStokSekmesi::userKindColumns()
{
    QFETCH(int, kind);
    QFETCH(bool, orders);
    QFETCH(bool, campaign);
    const std::optional<DemoServer::User> user = m_server.user(kind);
    QVERIFY(user);
    // 1400 is above the 1152 limit, so the window starts in the wide layout.
    std::unique_ptr<TForm1> form = girisYap(*user, 1400);
    QVERIFY(form);
    GridView *grid = form->stokSekmesi->cxGrid1DBTableView1;
    ara(*form, u"fren"_s);
    // A wide window shows the price columns, the campaign price only for those who get it;
    // also after the window was narrow once.
    form->resize(1000, 800);
    QTRY_VERIFY(grid->isColumnShown(kFiyatBilgisiAlani));
    form->resize(1400, 800);
    // The "Fiyat Bilgisi" column belongs to the narrow layout only, so its absence shows the wide
    // one is back.
    QTRY_VERIFY(!grid->isColumnShown(kFiyatBilgisiAlani));
    // KALAN, ALINANSIPARIS and VERILENSIPARIS are shown only to the kinds that have the order
    // columns. The failure message names the column.
    for (const char16_t *f : {u"KALAN", u"ALINANSIPARIS", u"VERILENSIPARIS"})
        QVERIFY2(grid->isColumnShown(f) == orders, qPrintable(QString::fromUtf16(f)));
    QCOMPARE(grid->isColumnShown(u"KAMPFIYAT"), campaign);
    QCOMPARE(grid->isColumnShown(u"K"), campaign);
    QVERIFY(grid->isColumnShown(u"KDVDAHIL"));
    // The columns the grid offers for customisation: those hidden for this kind are not offered,
    // and STOK_STOKNO never is.
    QStringList offered;
    for (const CustomisationEntry &e : grid->customisationEntries())
        offered << grid->columns()[size_t(e.column)].field;
    QCOMPARE(offered.contains(u"KALAN"_s), orders);
    QCOMPARE(offered.contains(u"KAMPFIYAT"_s), campaign);
    QVERIFY(!offered.contains(u"STOK_STOKNO"_s));
}

void TstStokSekmesi::widthRuleOnTheWindow_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<bool>("narrow");
    // 1152 is the widest narrow window and 1153 the narrowest wide one, so these rows pin the
    // limit on both sides.
    QTest::newRow("1152 is narrow") << 1152 << true;
    QTest::newRow("1153 is wide") << 1153 << false;
    QTest::newRow("1024") << 1024 << true;
}

void TstStokSekmesi::widthRuleOnTheWindow()
{
    QFETCH(int, width);
    QFETCH(bool, narrow);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer, 1300);
    QVERIFY(form);
    GridView *grid = form->stokSekmesi->cxGrid1DBTableView1;
    ara(*form, u"fren"_s);
    form->resize(width, 800);
    // The resize may take effect later offscreen, so the check retries until the width is the one
    // asked for.
    QTRY_COMPARE(form->width(), width);
    QTRY_COMPARE(grid->isColumnShown(kFiyatBilgisiAlani), narrow);
    QCOMPARE(grid->isColumnShown(u"KDVDAHIL"), !narrow);
    QCOMPARE(grid->isColumnShown(u"NETFIYAT"), !narrow);
    // Narrow rows are 100 pixels high and wide rows 60.
    QCOMPARE(grid->rowHeight(), narrow ? 100 : 60);
    if (!narrow) {
        // The unit of the visible weights fills the grid.
        const int unit = grid->columnWidth(u"DURUM");
        QVERIFY(unit > 0);
        QCOMPARE(grid->columnWidth(u"ADI"), 3 * unit);
        QCOMPARE(grid->columnWidth(kFiyatBilgisiAlani), 0);
        // Together with the next line this makes the unit the floor of (grid width - 30) / 26. For
        // example, a 1330 grid gives 1300 / 26 = 50, so ADI is 150.
        QVERIFY(unit * 26 <= grid->width() - 30);
        QVERIFY((unit + 1) * 26 > grid->width() - 30);
        return;
    }
    // Narrow, with rows: "Fiyat Bilgisi" at least 150 and wide enough for its amounts, every
    // caption in full, every barcode whole, no other column wider than the plain unit gives it,
    // everything inside the grid.
    const int plainUnit = (grid->width() - 30) / 19;
    const int fb = grid->columnWidth(kFiyatBilgisiAlani);
    QVERIFY(fb >= 150);
    // "Fiyat Bilgisi" must be wide enough for the widest amounts the rows give it in the tree's
    // font.
    QVERIFY(fb >= fiyatBilgisiGenisligi(form->stokSekmesi->stok, grid->treeView()->font()));
    int total = 0;
    bool atLeast = true;
    for (const GridColumn &c : grid->columns()) {
        if (!grid->isColumnShown(c.field))
            continue;
        const int w = grid->columnWidth(c.field);
        QVERIFY2(w >= grid->captionWidth(c.field), qPrintable(c.field));
        // The barcode column holds its widest barcode whole, even past the plain unit.
        const int content = c.field == u"BARKOD"_s ? enGenisYazi(form->stokSekmesi->stok, c.field, grid->treeView()->font()) : 0;
        if (c.field == u"BARKOD"_s)
            QVERIFY2(w >= content, qPrintable(c.field));
        if (c.field != kFiyatBilgisiAlani)
            QVERIFY2(w <= std::max({c.weight * plainUnit, grid->captionWidth(c.field), content}), qPrintable(c.field));
        // "Fiyat Bilgisi" and the OEM columns are left out of the at-least check, which covers the
        // columns sized from their weights.
        const bool fixed = c.field == kFiyatBilgisiAlani || c.field.startsWith(u"OEM"_s);
        // atLeast stays true only while every checked column is exactly at its least: the larger
        // of its caption and content widths.
        atLeast = atLeast && (fixed || w == std::max(grid->captionWidth(c.field), content));
        total += w;
    }
    // Everything inside the grid, unless every column is already at its least (a whole barcode
    // on the narrowest screens): then the grid scrolls rather than cut a number.
    QVERIFY2(total <= grid->width() - 30 || atLeast, qPrintable(u"%1 of %2"_s.arg(total).arg(grid->width() - 30)));
}

void TstStokSekmesi::contextMenu()
{
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    TStokSekmesi &s = *form->stokSekmesi;
    QStringList items;
    for (QAction *a : s.stokMenu->actions())
        items << (a->isSeparator() ? u"-"_s : a->text());
    // The menu holds its items in this order, with "-" standing for a separator.
    QCOMPARE(items, (QStringList{u"Sepete Ekle"_s, u"-"_s, u"Sipariş Bakiyeleriniz"_s, u"-"_s, u"Siparişleri Göster"_s}));

    ara(*form, u"fren"_s);
    QVERIFY(s.stok.rowCount() > 2);
    // The main window's item opens the all-orders window for the focused stock, with the
    // columns of a dealer of kind 3 (no "Durum", no "Eldeki").
    emit s.stokMenu->aboutToShow();
    QVERIFY(s.SiparisleriGoster->isEnabled());
    QVERIFY(s.cxGrid1DBTableView1->setCurrentRow(1));
    qint32 pencereStokno = -1;
    QList<qint64> satirStoklari;
    bool durum = true, eldeki = true;
    // The handler runs when the all-orders window appears. It records the stock, the stock of each
    // balance row and two column states, then closes the window with Button1 so the trigger
    // returns.
    auto surucu = whenShown<Ttumsiparisler>([&](Ttumsiparisler *w) {
        pencereStokno = w->stokno;
        const int c = w->bakiyesepet.fieldIndex(u"STOK_STOKNO");
        for (int r = 0; c >= 0 && r < w->bakiyesepet.rowCount(); ++r)
            satirStoklari << w->bakiyesepet.asInt(r, c);
        durum = w->grid()->isColumnShown(u"DURUM");
        eldeki = w->grid()->isColumnShown(u"ELDEKI");
        w->Button1->click();
    });
    // Row 1 was made current above, so the window should open for that row's stock.
    s.SiparisleriGoster->trigger();
    QCOMPARE(pencereStokno, stokNumaralari(s.stok).at(1));
    // Every balance row in the window belongs to the stock it was opened for.
    for (qint64 stokno : satirStoklari)
        QCOMPARE(stokno, qint64(pencereStokno));
    QVERIFY(!durum);
    QVERIFY(!eldeki);

    // Without the all-orders window the item is offered disabled and does nothing.
    s.tumSiparisleriGoster = {};
    emit s.stokMenu->aboutToShow();
    QVERIFY(!s.SiparisleriGoster->isEnabled());
    QList<qint32> shown;
    s.tumSiparisleriGoster = [&](qint32 stokno) { shown << stokno; };
    emit s.stokMenu->aboutToShow();
    QVERIFY(s.SiparisleriGoster->isEnabled());
    QVERIFY(s.cxGrid1DBTableView1->setCurrentRow(2));
    s.SiparisleriGoster->trigger();
    QCOMPARE(shown, QList<qint32>{stokNumaralari(s.stok).at(2)});
    // "Sipariş Bakiyeleriniz" does not go through the all-orders callback: the recorded list still
    // has one entry.
    s.SiparisBakiyeleriniz->trigger();
    QCOMPARE(shown.size(), 1);
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstStokSekmesi::dealerAdd_data()
{
    // campaignStock picks a campaign stock or an ordinary one with a list price. byMenu adds
    // through "Sepete Ekle" instead of a double click.
    QTest::addColumn<bool>("campaignStock");
    QTest::addColumn<bool>("byMenu");
    QTest::newRow("stock, double click") << false << false;
    QTest::newRow("campaign stock, double click") << true << false;
    QTest::newRow("stock, Sepete Ekle") << false << true;
}

void TstStokSekmesi::dealerAdd()
{
    QFETCH(bool, campaignStock);
    QFETCH(bool, byMenu);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    const int account = form->sbilgi.CARINO();
    // An empty cart makes the add a new line, not a change of an existing one.
    sepetiBosalt(account);
    // Rates for the account, so that the row carries some, and campaigns for it.
    m_server.db->change(u"DELETE FROM account_discounts WHERE account_id = ?"_s, {account});
    // Gives the account one discount row, with no brand and rates 10, 5, 0 and 2.5. The check
    // below expects ordinary stocks to carry these rates.
    m_server.db->change(u"INSERT INTO account_discounts (account_id, brand_id, ind1, ind2, ind3, ind4) VALUES (?, NULL, 10, 5, 0, 2.5)"_s,
                        {account});
    // Turns campaigns on for the account, so a campaign stock shows its campaign flag.
    m_server.db->change(u"UPDATE accounts SET campaigns = 1 WHERE id = ?"_s, {account});
    const QString code = stokKodu(campaignStock ? u"campaign = 1"_s : u"campaign = 0 AND list_price > 0"_s);
    QVERIFY(!code.isEmpty());
    const qint32 stokno = stokNo(code);

    TStokSekmesi &s = *form->stokSekmesi;
    ara(*form, code);
    const int row = stokNumaralari(s.stok).indexOf(stokno);
    QVERIFY(row >= 0);
    const MemTable &t = s.stok;
    // The row's K field is 1 for a campaign stock and 0 otherwise.
    QCOMPARE(qint64(number(t, row, u"K"_s)), qint64(campaignStock ? 1 : 0));
    const std::array<double, 4> rowRates = {number(t, row, u"IND1"_s), number(t, row, u"IND2"_s), number(t, row, u"IND3"_s),
                                            number(t, row, u"IND4"_s)};
    // Only an ordinary stock's rates are compared with the account's row. A campaign stock's rates
    // are kept from the row as they are.
    if (!campaignStock)
        QCOMPARE(rowRates, (std::array<double, 4>{10, 5, 0, 2.5}));

    bool seen = false;
    auto driver = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        seen = true;
        QCOMPARE(d->windowTitle(), u"Sepete Ekle"_s);
        QCOMPARE(d->_stokno, stokno);
        QCOMPARE(d->barkod->text(), text(t, row, u"BARKOD"_s));
        QCOMPARE(d->adi->text(), text(t, row, u"ADI"_s));
        QCOMPARE(d->finishkod->text(), code);
        QCOMPARE(d->marka->text(), text(t, row, u"MARKA"_s));
        QCOMPARE(d->model->text(), text(t, row, u"MODEL"_s));
        QCOMPARE(d->kdvoran, number(t, row, u"KDV"_s));
        QCOMPARE(d->birimfiyat->value(), number(t, row, u"FIYAT"_s));
        QVERIFY(d->birimfiyat->isReadOnly());
        QCOMPARE((std::array<double, 4>{d->ind1, d->ind2, d->ind3, d->ind4}), rowRates);
        const QString discount = text(t, row, u"INDIRIMYAZI"_s);
        if (campaignStock) {
            QCOMPARE(d->Label2->text(), u"Kampanyalı Fiyat:"_s);
            QCOMPARE(d->indirimoran->text(), u"Kampanyalı "_s + discount);
        } else {
            QCOMPARE(d->indirimoran->text(), u"İndirim: %"_s + discount);
        }
        // Whatever the dialog comes to show, the line takes the row's price and rates.
        d->birimfiyat->setValue(1.5);
        d->ind1 = 50;
        d->ind4 = 0;
        // Selecting first makes the typed "3" replace the quantity, and Return confirms the
        // dialog.
        d->adet->selectAll();
        QTest::keyClicks(d->adet, u"3"_s);
        QTest::keyClick(d->adet, Qt::Key_Return);
    });
    // The spy is made before the add, so a reload of the cart tab during it is counted.
    QSignalSpy reloaded(form->sepetSekmesi, &TSepetSekmesi::sepetYuklendi);
    if (byMenu) {
        QVERIFY(s.cxGrid1DBTableView1->setCurrentRow(row));
        s.SepeteEkle->trigger();
    } else {
        cift(*form, stokno);
    }
    QVERIFY(seen);

    const QList<NotingServer::Ekleme> sent = m_sunucu->adds();
    QCOMPARE(sent.size(), 1);
    const NotingServer::Ekleme &e = sent.first();
    QCOMPARE(e.carino, account);
    QCOMPARE(e.stokno, stokno);
    QCOMPARE(e.verenid, form->sbilgi.Sirano());
    QCOMPARE(e.barkod, text(t, row, u"BARKOD"_s));
    QCOMPARE(e.stokadi, text(t, row, u"ADI"_s));
    QCOMPARE(e.miktar, 3.0);
    // The VAT rate is sent as a whole number, the row's KDV rounded.
    QCOMPARE(e.kdv, double(qRound(number(t, row, u"KDV"_s))));
    QCOMPARE(e.fiyat, number(t, row, u"FIYAT"_s));
    // The rates sent are the row's, not the 50 and 0 set inside the dialog.
    QCOMPARE(e.oranlar, rowRates);
    QCOMPARE(e.k, campaignStock ? 1 : 0);

    // The server holds the line and the cart tab shows it.
    QSqlQuery q = m_server.db->exec(u"SELECT quantity FROM cart_lines WHERE account_id = ? AND stock_id = ?"_s, {account, stokno});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 3.0);
    // The cart tab reloaded at least once and now shows the one new line.
    QVERIFY(reloaded.count() >= 1);
    const MemTable &sepet = form->sepetSekmesi->sepet;
    QCOMPARE(sepet.rowCount(), 1);
    QCOMPARE(qint32(sepet.asInt(0, sepet.fieldIndex(u"STOKNO"))), stokno);
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstStokSekmesi::dealerCancels()
{
    // "Vazgeç" adds nothing.
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    sepetiBosalt(form->sbilgi.CARINO());
    const QString code = stokKodu(u"campaign = 0"_s);
    ara(*form, code);
    bool seen = false;
    auto cancel = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        seen = true;
        // ParcaliTus2 is the dialog's "Vazgeç" button.
        d->ParcaliTus2->click();
    });
    cift(*form, stokNo(code));
    QVERIFY(seen);
    QVERIFY(m_sunucu->adds().isEmpty());
    // The cart holds no line for the account, since the scalar finds no row.
    QVERIFY(!m_server.db->scalar(u"SELECT id FROM cart_lines WHERE account_id = ?"_s, {form->sbilgi.CARINO()}));
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstStokSekmesi::representativeAdd()
{
    std::unique_ptr<TForm1> form = girisYap(*m_rep);
    QVERIFY(form);
    const int account = form->sbilgi.CARINO();
    QCOMPARE(account, m_rep->accountId);
    sepetiBosalt(account);
    const QString code = stokKodu(u"campaign = 0 AND list_price > 0"_s);
    const qint32 stokno = stokNo(code);
    TStokSekmesi &s = *form->stokSekmesi;
    ara(*form, code);
    const int row = stokNumaralari(s.stok).indexOf(stokno);
    QVERIFY(row >= 0);

    bool seen = false;
    auto driver = whenShown<TstokayarintiAdmin>([&](TstokayarintiAdmin *d) {
        seen = true;
        QCOMPARE(d->stokNo(), stokno);
        QCOMPARE(d->birimfiyat->value(), number(s.stok, row, u"FIYAT"_s));
        QCOMPARE(d->edindirim1->value(), number(s.stok, row, u"IND1"_s));
        QVERIFY(!d->birimfiyat->isReadOnly());
        // The representative's dialog shows GridPanel2 and lets the price be edited, unlike the
        // dealer's.
        QVERIFY(d->GridPanel2->isVisible());
        QCOMPARE(d->indirimoran->text(), u"İndirim: %"_s + text(s.stok, row, u"INDIRIMYAZI"_s));
        // The amounts use decimal commas: "12,5" is expected at the server as 12.5 and "3,5" as
        // 3.5.
        const std::pair<TutarKutusu *, QString> typed[] = {
            {d->birimfiyat, u"12,5"_s}, {d->edindirim1, u"7"_s}, {d->edindirim2, u"3,5"_s},
            {d->edindirim3, u"0"_s},    {d->edindirim4, u"1"_s}};
        for (const auto &[box, text] : typed) {
            QVERIFY(!box->isReadOnly());
            // Focusing and selecting each box makes the typed text replace its value instead of
            // adding to it.
            box->setFocus();
            box->selectAll();
            QTest::keyClicks(box, text);
        }
        d->adet->setFocus();
        d->adet->selectAll();
        QTest::keyClicks(d->adet, u"2"_s);
        QTest::keyClick(d->adet, Qt::Key_Return);
    });
    cift(*form, stokno);
    QVERIFY(seen);

    const QList<NotingServer::Ekleme> sent = m_sunucu->adds();
    QCOMPARE(sent.size(), 1);
    // Unlike the dealer's add, the representative's own price and rates are the ones sent.
    QCOMPARE(sent.first().fiyat, 12.5);
    QCOMPARE(sent.first().oranlar, (std::array<double, 4>{7, 3.5, 0, 1}));
    QCOMPARE(sent.first().miktar, 2.0);
    QCOMPARE(sent.first().carino, account);
    QCOMPARE(sent.first().verenid, form->sbilgi.Sirano());
    // The server keeps a representative's price and rates.
    QSqlQuery q = m_server.db->exec(
        u"SELECT quantity, unit_price, ind1, ind2, ind3, ind4 FROM cart_lines WHERE account_id = ? AND stock_id = ?"_s,
        {account, stokno});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 2.0);
    QCOMPARE(q.value(1).toDouble(), 12.5);
    QCOMPARE(q.value(2).toDouble(), 7.0);
    QCOMPARE(q.value(3).toDouble(), 3.5);
    QCOMPARE(q.value(4).toDouble(), 0.0);
    QCOMPARE(q.value(5).toDouble(), 1.0);
    QCOMPARE(form->sepetSekmesi->sepet.rowCount(), 1);
}

void TstStokSekmesi::alreadyInCart()
{
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    const int account = form->sbilgi.CARINO();
    sepetiBosalt(account);
    const QString code = stokKodu(u"campaign = 0"_s);
    const qint32 stokno = stokNo(code);
    // The line is there on the server; the cart tab has never been loaded.
    m_server.db->change(u"INSERT INTO cart_lines (account_id, stock_id, user_id, quantity, unit_price, vat_rate, added_at) "
                        u"VALUES (?, ?, ?, 5, 10, 20, '2024-01-01T10:00:00')"_s,
                        {account, stokno, form->sbilgi.Sirano()});
    // The cart tab has not been loaded, so the dialog can learn of the line only by asking the
    // server.
    QVERIFY(!form->sepetSekmesi->sepetAcik());
    ara(*form, code);

    int shownQuantity = 0;
    auto driver = whenShown<Tstokayarinti>([&](Tstokayarinti *d) {
        shownQuantity = d->adet->value();
        d->adet->selectAll();
        QTest::keyClicks(d->adet, u"7"_s);
        // ParcaliTus1 confirms the dialog with the new quantity, 7.
        d->ParcaliTus1->click();
    });
    cift(*form, stokno);
    // The line's change: its quantity in the dialog, SepetGuncelle2, still one line.
    QCOMPARE(shownQuantity, 5);
    QVERIFY(m_sunucu->adds().isEmpty());
    // An existing line is changed through an update, never added again.
    QCOMPARE(int(m_sunucu->updates().size()), 1);
    QSqlQuery q = m_server.db->exec(u"SELECT quantity FROM cart_lines WHERE account_id = ?"_s, {account});
    QVERIFY(q.next());
    QCOMPARE(q.value(0).toDouble(), 7.0);
    // Still exactly one line for the account, now with quantity 7.
    QVERIFY(!q.next());
}

void TstStokSekmesi::picture_data()
{
    // which picks the case: a stock with a picture, one without, one with undecodable bytes, or an
    // unreachable server. message is the start of the one expected message, empty when none is
    // expected.
    QTest::addColumn<QString>("which");
    QTest::addColumn<bool>("replaced");
    QTest::addColumn<QString>("message");
    QTest::newRow("stock with a picture") << u"picture"_s << true << QString();
    QTest::newRow("stock without a picture") << u"none"_s << false << QString();
    // Undecodable bytes give a message that begins with "EJPEG: ".
    QTest::newRow("bytes that are no JPEG") << u"broken"_s << false << u"EJPEG: "_s;
    QTest::newRow("server down") << u"down"_s << false << kBaglantiKurulamiyor;
}

void TstStokSekmesi::picture()
{
    QFETCH(QString, which);
    QFETCH(bool, replaced);
    QFETCH(QString, message);
    std::unique_ptr<TForm1> form = girisYap(*m_dealer);
    QVERIFY(form);
    qint32 stokno = 0;
    if (which == u"none") {
        stokno = m_server.db->scalar(u"SELECT id FROM stocks WHERE picture_id IS NULL LIMIT 1"_s).value_or(0).toInt();
    } else {
        stokno = m_server.db->scalar(u"SELECT id FROM stocks WHERE picture_id IS NOT NULL LIMIT 1"_s).value_or(0).toInt();
    }
    QVERIFY(stokno > 0);
    std::optional<QVariant> picture;
    if (which == u"broken") {
        // A picture of its own for the stock, with bytes that no decoder takes.
        picture = m_server.db->scalar(u"SELECT picture_id FROM stocks WHERE id = ?"_s, {stokno});
        // Copies the thumbnail and size of the stock's own picture into a new row whose JPEG is
        // 5000 'x' bytes. The stock then points at that row, which has the highest id.
        m_server.db->change(u"INSERT INTO pictures (jpeg, thumbnail, width, height) SELECT ?, thumbnail, width, height "
                            u"FROM pictures WHERE id = ?"_s,
                            {QByteArray(5000, 'x'), *picture});
        const QVariant id = m_server.db->scalar(u"SELECT MAX(id) FROM pictures"_s).value();
        m_server.db->change(u"UPDATE stocks SET picture_id = ? WHERE id = ?"_s, {id, stokno});
    }
    const int port = form->bagc.Port;
    if (which == u"down")
        form->bagc.Port = closedLoopbackPort();

    PictureBox box;
    QPixmap placeholder(4, 3);
    placeholder.fill(Qt::red);
    // A 4 by 3 red picture goes in first, so a changed size below shows that StokResmiAl replaced
    // it.
    box.setPicture(placeholder);
    const bool result = form->stokSekmesi->StokResmiAl(stokno, &box);
    // The port and the stock's picture are restored before the checks, so a failing check does not
    // leave them changed for later tests.
    form->bagc.Port = port;
    if (picture)
        m_server.db->change(u"UPDATE stocks SET picture_id = ? WHERE id = ?"_s, {*picture, stokno});

    QCOMPARE(result, replaced);
    // The picture is replaced exactly when the call reports success.
    QCOMPARE(box.pictureSize() != QSize(4, 3), replaced);
    if (replaced)
        QVERIFY(box.pictureSize().width() > 100);
    if (message.isEmpty()) {
        QVERIFY2(m_presenter->requests.isEmpty(), qPrintable(m_presenter->texts().join(u'\n')));
    } else {
        QCOMPARE(m_presenter->requests.size(), 1);
        // The one message must start with the expected text. The failure message shows the full
        // text.
        QVERIFY2(m_presenter->requests.first().text.startsWith(message), qPrintable(m_presenter->requests.first().text));
    }
    // The shared connection is closed afterwards, whatever happened.
    QVERIFY(!form->bagc.isOpen());
}

// Creates the application and runs every private slot of the class as a test.
QTEST_MAIN(TstStokSekmesi)
#include "tst_stoksekmesi.moc"
