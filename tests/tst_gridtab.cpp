// The grid-tab base against a real vexor-server: a load shows its rows with the badge; a load
// that fails (the server is gone, or the call raises) keeps the rows the grid had, gives the
// grid back enabled and says so once; a load that is out of date (a newer load, a change of
// account) changes no row and says nothing; a caller that waits has the rows when load()
// returns.
#include "demoserver.h"
#include "guidriver.h"
#include "notingserver.h"
#include "tablefields.h"

#include "app/gridtab.h"
#include "app/tabcontext.h"
#include "common/errorreport.h"
#include "common/mesaj.h"
#include "common/sysinfo.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/baglantiac.h"
#include "server/connection.h"
#include "server/remotecall.h"
#include "storage/search.h"

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 60000;

// The smallest tab on the base: a stock search into `rows`.
class SearchTab final : public GridTab
{
public:
    SearchTab(TabContext &context, QWidget *page, QWidget *busy)
        : GridTab(context, page,
                  {{.field = u"STOK_STOKNO"_s, .caption = u"No"_s}, {.field = u"ADI"_s, .caption = u"Adı"_s, .weight = 3}},
                  std::nullopt)
        , m_busy(busy)
    {
        page->layout()->addWidget(grid());
        grid()->setTable(&rows);
    }

    void search(const QString &code, bool wait)
    {
        Load job;
        job.fetch = [code](TServerMethods1Client &proxy, const TSonucBilgisi &session) {
            auto copy = std::make_unique<TSonucBilgisi>();
            copy->Kopyala(session);
            return proxy.StokAraGetir(code, std::move(copy));
        };
        job.table = &rows;
        job.title = u"Deneme"_s;
        job.busy = m_busy;
        job.wait = wait;
        job.done = [this](LoadOutcome o) { outcomes << o; };
        load(std::move(job));
    }

    MemTable rows;
    QList<LoadOutcome> outcomes;

private:
    QWidget *m_busy;
};

} // namespace

class TstGridTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void loadShowsRows();
    void failureKeepsRows_data();
    void failureKeepsRows();
    void outOfDateChangesNothing_data();
    void outOfDateChangesNothing();

private:
    void waitForLoad(int count = 1);

    DemoServer m_server;
    std::shared_ptr<NotingServer> m_methods;
    std::shared_ptr<RecordingPresenter> m_presenter;
    QStringList m_reports;

    Connection m_connection;
    QString m_dealer;  // whom m_session and m_connection speak for
    TSonucBilgisi m_session;
    KurulumAyarlari m_settings;
    std::unique_ptr<QWidget> m_window;
    QTabWidget *m_tabs = nullptr;
    QWidget *m_page = nullptr;
    QLabel *m_busy = nullptr;
    TabContext *m_context = nullptr;
    SearchTab *m_tab = nullptr;
};

void TstGridTab::initTestCase()
{
    m_methods = m_server.startWith<NotingServer>();
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    m_settings = m_server.ayarlar();
    // The dealer's session record, as the log-in gets it for this machine.
    const std::optional<DemoServer::User> dealer = m_server.user(3);
    QVERIFY(dealer);
    m_server.enroll(dealer->name);
    m_dealer = dealer->name;
    Connection c;
    m_server.aim(c, m_dealer);
    const RemoteOutcome got = callRemote(c, m_session, 0, [this](RemoteCall &call) {
        if (const TSonucBilgisi *r = call.proxy().BuyukGetir(BilgisayarIdVer()))
            m_session.Kopyala(*r);
    });
    QVERIFY(got.ok());
    QVERIFY(m_session.CARINO() > 0);
}

void TstGridTab::cleanupTestCase()
{
    m_server.stop();
}

void TstGridTab::init()
{
    m_server.aim(m_connection, m_dealer);
    m_window = std::make_unique<QWidget>();
    auto *layout = new QVBoxLayout(m_window.get());
    m_tabs = new QTabWidget(m_window.get());
    m_page = new QWidget;
    new QVBoxLayout(m_page);
    m_tabs->addTab(m_page, u"Deneme"_s);
    m_busy = new QLabel(u"..."_s, m_window.get());
    m_busy->hide();
    layout->addWidget(m_tabs);
    layout->addWidget(m_busy);
    m_context = new TabContext(m_connection, m_session, m_settings, m_tabs, m_window.get());
    m_tab = new SearchTab(*m_context, m_page, m_busy);
    m_window->resize(900, 600);
    m_window->show();
    m_methods->forget();
    m_presenter->requests.clear();
    m_reports.clear();
}

void TstGridTab::cleanup()
{
    m_methods->holdSearches = false;
    while (m_methods->heldSearches > 0) {
        m_methods->releaseSearch();
        QTest::qWait(20);
    }
    m_window.reset();
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
}

void TstGridTab::waitForLoad(int count)
{
    QTRY_COMPARE_WITH_TIMEOUT(int(m_tab->outcomes.size()), count, kWaitMs);
}

void TstGridTab::loadShowsRows()
{
    // In the background: the grid is detached, disabled and the busy sign shows until the end.
    m_methods->holdSearches = true;
    m_tab->search(u"FREN"_s, false);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_methods->heldSearches), 1, kWaitMs);
    QVERIFY(m_tab->loading());
    QCOMPARE(m_tab->grid()->table(), nullptr);
    QVERIFY(!m_tab->grid()->isEnabled());
    QVERIFY(m_busy->isVisible());
    m_methods->holdSearches = false;
    m_methods->releaseSearch();
    waitForLoad();
    QCOMPARE(m_tab->outcomes.first(), GridTab::LoadOutcome::Loaded);
    QVERIFY(m_tab->rows.rowCount() > 0);
    QCOMPARE(m_tab->grid()->table(), &m_tab->rows);
    QCOMPARE(m_tab->grid()->rowCount(), m_tab->rows.rowCount());
    QVERIFY(m_tab->grid()->isEnabled());
    QVERIFY(m_busy->isHidden());
    QCOMPARE(m_context->badge(m_page), QString::number(m_tab->rows.rowCount()) + u"=Deneme"_s);
    QVERIFY(m_presenter->requests.isEmpty());

    // Waiting: the rows are there when load() returns.
    m_tab->search(u"DISK"_s, true);
    QCOMPARE(m_tab->outcomes.size(), 2);
    QCOMPARE(m_tab->outcomes.last(), GridTab::LoadOutcome::Loaded);
    QCOMPARE(m_methods->searches(), (QStringList{u"FREN"_s, u"DISK"_s}));
    QCOMPARE(m_tab->grid()->table(), &m_tab->rows);
    QVERIFY(m_tab->grid()->isEnabled());
}

void TstGridTab::failureKeepsRows_data()
{
    QTest::addColumn<bool>("serverDown");
    QTest::newRow("server down") << true;
    QTest::newRow("call raises") << false;
}

void TstGridTab::failureKeepsRows()
{
    QFETCH(bool, serverDown);
    m_tab->search(u"FREN"_s, true);
    const int rows = m_tab->rows.rowCount();
    QVERIFY(rows > 0);
    const QString badge = m_context->badge(m_page);

    if (serverDown)
        m_connection.Port = closedLoopbackPort();
    else
        m_methods->failSearches = true;
    m_tab->search(u"DISK"_s, false);
    waitForLoad(2);
    QCOMPARE(m_tab->outcomes.last(), GridTab::LoadOutcome::Failed);
    // The rows it had, attached and usable again, and the connection message exactly once.
    QCOMPARE(m_tab->rows.rowCount(), rows);
    QCOMPARE(m_tab->grid()->table(), &m_tab->rows);
    QCOMPARE(m_tab->grid()->rowCount(), rows);
    QVERIFY(m_tab->grid()->isEnabled());
    QVERIFY(!m_tab->loading());
    QVERIFY(m_busy->isHidden());
    QCOMPARE(m_presenter->texts(), QStringList{kBaglantiKurulamiyor});
    QCOMPARE(m_presenter->requests.first().kind, int(MessageError));
    QCOMPARE(m_context->badge(m_page), badge);
    QVERIFY(!m_connection.isOpen());
}

// What happens while a load runs.
enum class Meanwhile { NewerLoad, AccountChanged };

void TstGridTab::outOfDateChangesNothing_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::newRow("newer load") << Meanwhile::NewerLoad;
    QTest::newRow("account changed") << Meanwhile::AccountChanged;
}

void TstGridTab::outOfDateChangesNothing()
{
    QFETCH(Meanwhile, meanwhile);
    const int disk = int(findStocks(*m_server.db, u"DISK").size());
    const int fren = int(findStocks(*m_server.db, u"FREN").size());
    QVERIFY2(disk > 0 && fren > 0 && disk != fren, "the demo data tells the two searches apart");
    m_tab->search(u"AMORT"_s, true);
    const QList<qint64> before = integers(m_tab->rows, "STOK_STOKNO");

    m_methods->holdSearches = true;
    m_tab->search(u"DISK"_s, false);
    QTRY_COMPARE_WITH_TIMEOUT(int(m_methods->heldSearches), 1, kWaitMs);
    if (meanwhile == Meanwhile::NewerLoad) {
        m_tab->search(u"FREN"_s, false);
        QTRY_COMPARE_WITH_TIMEOUT(int(m_methods->heldSearches), 2, kWaitMs);
    } else {
        m_context->accountHasChanged();
    }
    m_methods->holdSearches = false;
    m_methods->releaseSearch();
    m_methods->releaseSearch();
    waitForLoad(meanwhile == Meanwhile::NewerLoad ? 3 : 2);

    // The out-of-date load said nothing and showed nothing; the grid is back in use.
    QCOMPARE(m_tab->outcomes.count(GridTab::LoadOutcome::Dropped), 1);
    QVERIFY(m_presenter->requests.isEmpty());
    QVERIFY(m_tab->grid()->isEnabled());
    QVERIFY(!m_tab->loading());
    QVERIFY(m_busy->isHidden());
    QCOMPARE(m_tab->grid()->table(), &m_tab->rows);
    if (meanwhile == Meanwhile::NewerLoad) {
        // Whichever ended first, the rows are the newer search's.
        QCOMPARE(m_tab->rows.rowCount(), fren);
    } else {
        // The old account's rows never arrive: the grid shows what it had.
        QCOMPARE(integers(m_tab->rows, "STOK_STOKNO"), before);
    }
    QCOMPARE(m_tab->grid()->rowCount(), m_tab->rows.rowCount());
}

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    TstGridTab t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_gridtab.moc"
