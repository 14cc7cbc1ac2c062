// The remote-call helper against a real vexor-server: the synchronous form opens, calls and
// closes; the background form hands a current result to its window and drops a stale one.

#include "demoserver.h"
#include "guidriver.h"

#include "common/errorreport.h"
#include "common/mesaj.h"
#include "server/baglantiac.h"
#include "server/errors.h"
#include "server/remotecall.h"
#include "proxim.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QtTest>

#include <atomic>
#include <memory>

using namespace vexor;
using namespace Qt::StringLiterals;

namespace {

constexpr int kWaitMs = 30000;

// Set when destroyed. The background task frees its work closure on the UI thread after the
// completion has run or been dropped, so this tells a test that the completion's turn is over.
struct Finished
{
    explicit Finished(std::shared_ptr<std::atomic<bool>> flag) : flag(std::move(flag)) {}
    ~Finished() { flag->store(true); }
    std::shared_ptr<std::atomic<bool>> flag;
};

} // namespace

class TstRemoteCall : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void syncCallsAndCloses();
    void syncWorkThatRaisesIsKeptAndClosed();
    void syncWithoutServerRunsNoWork();
    void cloneLeavesGivenConnectionAlone();
    void onceCallsAndCloses();
    void onceWithoutServerRaisesAtOnce();

    void backgroundCompletion_data();
    void backgroundCompletion();
    void backgroundWorkerHasItsOwnRecordCopy();
    void backgroundNoConnection();

private:
    // Aims `c` at `port`, signed in as a representative of m_bilgi's account.
    void aim(Connection &c, quint16 port) const;
    void waitFor(const std::shared_ptr<std::atomic<bool>> &flag);

    test::DemoServer m_server;
    TSonucBilgisi m_bilgi;
    std::shared_ptr<test::RecordingPresenter> m_presenter;
    QStringList m_reports;
};

void TstRemoteCall::initTestCase()
{
    m_server.start();
    m_presenter = std::make_shared<test::RecordingPresenter>();
    setMessagePresenter(m_presenter);
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    m_bilgi.setCARINO(m_server.db->scalar(u"SELECT id FROM accounts ORDER BY id LIMIT 1"_s, {})->toInt());
    m_bilgi.setCariAdi(u"DENEME"_s);
}

void TstRemoteCall::cleanupTestCase()
{
    m_server.stop();
}

void TstRemoteCall::init()
{
    m_presenter->requests.clear();
    m_reports.clear();
}

void TstRemoteCall::aim(Connection &c, quint16 port) const
{
    c.HostName = u"127.0.0.1"_s;
    c.Port = port;
    test::signInForAccount(c, *m_server.db, m_bilgi.CARINO());
}

void TstRemoteCall::waitFor(const std::shared_ptr<std::atomic<bool>> &flag)
{
    QTRY_VERIFY_WITH_TIMEOUT(flag->load(), kWaitMs);
}

void TstRemoteCall::syncCallsAndCloses()
{
    Connection bagc;
    aim(bagc, m_server.app->port());
    QString answer = u"unset"_s;
    bool wasOpen = false;
    const RemoteOutcome outcome = callRemote(bagc, m_bilgi, 1, [&](RemoteCall &call) {
        wasOpen = call.connection().isOpen();
        QCOMPARE(&call.connection(), &bagc);
        answer = call.proxy().CariVadeGunGecmismiBul(call.session().CARINO());
    });
    QVERIFY(outcome.ok());
    QVERIFY(wasOpen);
    QVERIFY(answer != u"unset"_s);
    QVERIFY(!bagc.isOpen());
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstRemoteCall::syncWorkThatRaisesIsKeptAndClosed()
{
    Connection bagc;
    aim(bagc, m_server.app->port());
    const RemoteOutcome outcome = callRemote(bagc, m_bilgi, 1, [](RemoteCall &) {
        throw RemoteError(u"EDemoError"_s, u"Sunucu reddetti"_s);
    });
    QCOMPARE(outcome.failure, RemoteFailure::Raised);
    QCOMPARE(outcome.className(), u"EDemoError"_s);
    QCOMPARE(outcome.message(), u"Sunucu reddetti"_s);
    QVERIFY(!bagc.isOpen());
    // Raised again, it is the error the work raised.
    try {
        outcome.rethrow();
        QFAIL("rethrow() raised nothing");
    } catch (const RemoteError &e) {
        QCOMPARE(e.message(), u"Sunucu reddetti"_s);
    }
    // Nothing is reported until the caller says so, and then exactly once.
    QVERIFY(m_reports.isEmpty());
    outcome.report();
    QCOMPARE(m_reports.size(), 1);
    QVERIFY(m_reports.first().contains(u"Sunucu reddetti"_s));
}

void TstRemoteCall::syncWithoutServerRunsNoWork()
{
    Connection bagc;
    aim(bagc, test::closedLoopbackPort());
    bool ran = false;
    const RemoteOutcome outcome = callRemote(bagc, m_bilgi, 1, [&](RemoteCall &) { ran = true; });
    QCOMPARE(outcome.failure, RemoteFailure::NoConnection);
    QVERIFY(!ran);
    // The opener's one message, not one per attempt; and no general error report.
    QCOMPARE(m_presenter->texts(), QStringList{kBaglantiKurulamiyor});
    QVERIFY(m_reports.isEmpty());
}

void TstRemoteCall::cloneLeavesGivenConnectionAlone()
{
    Connection bagc;
    aim(bagc, m_server.app->port());
    Connection *used = nullptr;
    const RemoteOutcome outcome = callRemoteOnClone(bagc, m_bilgi, 0, [&](RemoteCall &call) {
        used = &call.connection();
        QCOMPARE(call.connection().Port, bagc.Port);
        // A record copy per call: what the proxy frees is never the caller's record.
        std::unique_ptr<TSonucBilgisi> kopya = call.bilgi();
        QVERIFY(kopya.get() != &m_bilgi);
        QCOMPARE(kopya->CARINO(), m_bilgi.CARINO());
    });
    QVERIFY(outcome.ok());
    QVERIFY(used && used != &bagc);
    QVERIFY(!bagc.isOpen());
}

void TstRemoteCall::onceCallsAndCloses()
{
    Connection bagc;
    aim(bagc, m_server.app->port());
    QString news = u"unset"_s;
    bool wasOpen = false;
    callRemoteOnce(bagc, m_bilgi, [&](RemoteCall &call) {
        wasOpen = call.connection().isOpen();
        news = call.proxy().KayanYaziGetir();
    });
    QVERIFY(wasOpen);
    QVERIFY(news != u"unset"_s);
    QVERIFY(!bagc.isOpen());

    // What the work raises reaches the caller, with the connection closed behind it.
    QVERIFY_THROWS_EXCEPTION(RemoteError, callRemoteOnce(bagc, m_bilgi, [](RemoteCall &call) {
        call.proxy().CariSepetVer(call.bilgi(), 99);
    }));
    QVERIFY(!bagc.isOpen());
    QVERIFY(m_presenter->requests.isEmpty());
}

void TstRemoteCall::onceWithoutServerRaisesAtOnce()
{
    Connection bagc;
    aim(bagc, test::closedLoopbackPort());
    bool ran = false;
    QElapsedTimer clock;
    clock.start();
    QVERIFY_THROWS_EXCEPTION(ConnectionError, callRemoteOnce(bagc, m_bilgi, [&](RemoteCall &) { ran = true; }));
    QVERIFY(!ran);
    // One attempt: the opener's eleven would take five seconds and more.
    QVERIFY2(clock.elapsed() < 4000, qPrintable(QString::number(clock.elapsed())));
    QVERIFY(m_presenter->requests.isEmpty());
    QVERIFY(!bagc.isOpen());
}

// What happens between starting a load and its completion.
enum class Meanwhile { Nothing, WindowClosed, NewerLoad, AccountChanged };

void TstRemoteCall::backgroundCompletion_data()
{
    QTest::addColumn<Meanwhile>("meanwhile");
    QTest::addColumn<bool>("delivered");
    QTest::addColumn<bool>("toldDropped");  // the window, still there, learns its load is over
    QTest::newRow("current") << Meanwhile::Nothing << true << false;
    QTest::newRow("window closed") << Meanwhile::WindowClosed << false << false;
    QTest::newRow("newer load") << Meanwhile::NewerLoad << false << true;
    QTest::newRow("account changed") << Meanwhile::AccountChanged << false << true;
}

void TstRemoteCall::backgroundCompletion()
{
    QFETCH(Meanwhile, meanwhile);
    QFETCH(bool, delivered);
    QFETCH(bool, toldDropped);

    auto window = std::make_unique<QObject>();
    LoadGuard guard;
    Connection bagc;
    aim(bagc, m_server.app->port());
    QString shown;   // what the window shows: only a current completion may change it
    int completions = 0;
    int drops = 0;
    auto finished = std::make_shared<std::atomic<bool>>(false);
    // The worker waits until the test has done its "meanwhile", so the order is fixed.
    auto go = std::make_shared<std::atomic<bool>>(false);

    auto task = loadInBackground(
        window.get(), guard.newLoad(), bagc, m_bilgi,
        [go, marker = std::make_shared<Finished>(finished)](RemoteCall &call) -> QString {
            while (!go->load())
                QThread::msleep(5);
            return call.proxy().CariVadeGunGecmismiBul(call.session().CARINO()) + u"|loaded"_s;
        },
        [&](const RemoteOutcome &outcome, QString &result) {
            ++completions;
            QVERIFY(outcome.ok());
            shown = result;
        },
        [&] { ++drops; });
    QVERIFY(task);

    switch (meanwhile) {
    case Meanwhile::Nothing:
        break;
    case Meanwhile::WindowClosed:
        window.reset();
        break;
    case Meanwhile::NewerLoad:
        guard.newLoad();
        break;
    case Meanwhile::AccountChanged:
        guard.invalidate();
        break;
    }
    go->store(true);
    waitFor(finished);

    QCOMPARE(completions, delivered ? 1 : 0);
    QCOMPARE(drops, toldDropped ? 1 : 0);
    QCOMPARE(shown.endsWith(u"|loaded"_s), delivered);
    QVERIFY(!bagc.isOpen());
    QVERIFY(m_presenter->requests.isEmpty());
    QVERIFY(m_reports.isEmpty());
}

void TstRemoteCall::backgroundWorkerHasItsOwnRecordCopy()
{
    QObject window;
    LoadGuard guard;
    Connection bagc;
    aim(bagc, m_server.app->port());
    auto finished = std::make_shared<std::atomic<bool>>(false);
    auto go = std::make_shared<std::atomic<bool>>(false);
    qint32 seen = 0;
    const qint32 before = m_bilgi.CARINO();

    loadInBackground(
        &window, guard.newLoad(), bagc, m_bilgi,
        [go, marker = std::make_shared<Finished>(finished)](RemoteCall &call) {
            while (!go->load())
                QThread::msleep(5);
            return call.session().CARINO();
        },
        [&](const RemoteOutcome &, qint32 &carino) { seen = carino; });
    // The UI thread changes its record while the worker runs: the worker keeps its copy.
    m_bilgi.setCARINO(before + 1000);
    go->store(true);
    waitFor(finished);
    m_bilgi.setCARINO(before);
    QCOMPARE(seen, before);
}

void TstRemoteCall::backgroundNoConnection()
{
    QObject window;
    LoadGuard guard;
    Connection bagc;
    aim(bagc, test::closedLoopbackPort());
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::optional<RemoteFailure> failure;
    bool ran = false;

    loadInBackground(
        &window, guard.newLoad(), bagc, m_bilgi,
        [&ran, marker = std::make_shared<Finished>(finished)](RemoteCall &) {
            ran = true;
            return 0;
        },
        [&](const RemoteOutcome &outcome, int &) { failure = outcome.failure; });
    waitFor(finished);
    QCOMPARE(failure, std::optional(RemoteFailure::NoConnection));
    QVERIFY(!ran);
    // A background load is silent: its window decides what to show.
    QVERIFY(m_presenter->requests.isEmpty());
}

QTEST_MAIN(TstRemoteCall)
#include "tst_remotecall.moc"
