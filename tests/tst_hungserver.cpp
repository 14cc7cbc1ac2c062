// A server that has stopped answering (stopped, not dead) must never freeze the window: with
// the client aimed at one, a search, a cart reload and an order send each end in their message
// within the connection's time-outs while the UI thread keeps turning, and once the real server
// is back everything works as before. The time-outs are set short here; docs/client.md gives
// the real ones.
#include "demoserver.h"
#include "guidriver.h"
#include "loggedinwindow.h"
#include "silentserver.h"
#include "stallmeter.h"
#include "tablefields.h"

#include "app/sepetsekmesi.h"
#include "app/stoksekmesi.h"
#include "app/tform1.h"
#include "common/errorreport.h"
#include "common/sysinfo.h"
#include "dialogs/login/onaysip.h"
#include "platform/grid/gridview.h"
#include "proxim.h"
#include "server/baglantiac.h"
#include "server/connection.h"
#include "server/remotecall.h"

#include <QComboBox>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <algorithm>

using namespace vexor;
using namespace vexor::test;

namespace {

constexpr int kWaitMs = 60000;

// The time-outs of this test: short, so that the opener's eleven attempts end in seconds.
constexpr int kConnectMs = 500;
constexpr int kHandshakeMs = 400;
constexpr int kReadMs = 400;
constexpr int kLongReadMs = 700;

// The longest the UI thread may go without handling its events while waiting: below the
// shortest time-out above, which is how long a UI thread blocked on the network would stall,
// and above the stalls of the shared build machine itself (100-120 ms seen under load).
constexpr qint64 kLongestStallMs = 250;
static_assert(kLongestStallMs < std::min({kConnectMs, kHandshakeMs, kReadMs, kLongReadMs}));

// The opener's worst case against a server that accepts and never greets: every attempt waits
// for the handshake, and a pause follows each.
constexpr qint64 kOpenerGivesUpMs = qint64(kBaglantiDenemeSayisi) * (kHandshakeMs + kBaglantiBeklemeMs);

const QString kKayip = QStringLiteral("Bağlantı Kurulamıyor Lütfen Tekrar Deneyin ...!");

} // namespace

class TstHungServer : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void windowKeepsTurning_data();
    void windowKeepsTurning();

private:
    void fillCart(int lines);
    void openCartTab();
    void prepareOrder();
    void search(const QString &text);
    void sendOrder();

    DemoServer m_server;
    std::shared_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<ExitRecorder> m_exits;
    QStringList m_reports;
    std::unique_ptr<TForm1> m_form;
    QString m_user;
};

void TstHungServer::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    m_server.start();
    setClientVersion(*m_server.db, 1);
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_exits = std::make_unique<ExitRecorder>();
    const std::optional<DemoServer::User> dealer = m_server.user(3);
    QVERIFY(dealer);
    m_user = dealer->name;
    m_form = loggedInWindow(m_server, *dealer, QSize(1350, 710));
    QVERIFY(m_form);
    Connection &bagc = m_form->bagc;
    bagc.ConnectTimeoutMs = kConnectMs;
    bagc.HandshakeTimeoutMs = kHandshakeMs;
    bagc.ReadTimeoutMs = kReadMs;
    bagc.LongReadTimeoutMs = kLongReadMs;
}

void TstHungServer::cleanupTestCase()
{
    m_form.reset();
    m_exits.reset();
    setMessagePresenter(nullptr);
    m_server.stop();
}

void TstHungServer::init()
{
    m_presenter->requests.clear();
    m_reports.clear();
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    m_server.db->change(QStringLiteral("DELETE FROM cart_lines WHERE account_id = ?"), {m_form->sbilgi.CARINO()});
}

void TstHungServer::cleanup()
{
    setUnhandledExceptionHandler({});
    m_server.aim(m_form->bagc, m_user);
    QVERIFY(m_exits->codes.isEmpty());
}

void TstHungServer::fillCart(int lines)
{
    QSqlQuery q = m_server.db->exec(QStringLiteral("SELECT id, barcode, name, vat_rate, list_price FROM stocks "
                                                   "WHERE active = 1 AND list_price > 0 ORDER BY id LIMIT ?"),
                                    {lines});
    while (q.next()) {
        qint32 answer = 0;
        callRemoteOnClone(m_form->bagc, m_form->sbilgi, 0, [&](RemoteCall &call) {
            answer = call.proxy().SepetEkle2(call.bilgi(), m_form->sbilgi.CARINO(), q.value(0).toInt(),
                                             q.value(1).toString(), q.value(2).toString(), 2, q.value(3).toDouble(),
                                             q.value(4).toDouble(), 0, m_form->sbilgi.Sirano(), 0, 0, 0, 0);
        }).rethrow();
        QCOMPARE(answer, 1);
    }
}

void TstHungServer::openCartTab()
{
    if (m_form->sPageControl1->currentWidget() == m_form->ssepet)
        m_form->sPageControl1->setCurrentWidget(m_form->sstoklistesi);
    m_form->sPageControl1->setCurrentWidget(m_form->ssepet);
}

void TstHungServer::prepareOrder()
{
    TSepetSekmesi &t = *m_form->sepetSekmesi;
    fillCart(2);
    QSignalSpy warning(&t, &TSepetSekmesi::bakiyeUyarisiBitti);
    openCartTab();
    // It may come in while the cart loads.
    if (warning.isEmpty())
        QVERIFY(warning.wait(kWaitMs));
    QCOMPARE(t.sepet.rowCount(), 2);
    t.Button4->click();
    t.boxkargo->click(0);
    QVERIFY(t.kargocombo->count() > 1);
    t.kargocombo->setCurrentIndex(1);
    t.aciklamagir->setPlainText(QStringLiteral("askıda"));
    m_presenter->requests.clear();
}

void TstHungServer::search(const QString &text)
{
    QSignalSpy done(m_form->stokSekmesi, &TStokSekmesi::aramaTamamlandi);
    m_form->araedit->setText(text);
    QTest::keyClick(m_form->araedit, Qt::Key_Return);
    if (done.isEmpty())
        QVERIFY(done.wait(kWaitMs));
}

void TstHungServer::sendOrder()
{
    auto confirm = whenShown<TONAYSIP>([](TONAYSIP *d) { d->Button1->click(); });
    m_form->sepetSekmesi->Button1->click();
}

void TstHungServer::windowKeepsTurning_data()
{
    QTest::addColumn<int>("mode");
    // How long each action may take before its message, beyond the time-outs themselves.
    QTest::addColumn<qint64>("searchMs");
    QTest::addColumn<qint64>("cartMs");
    QTest::addColumn<qint64>("orderMs");
    QTest::addColumn<QStringList>("orderMessages");
    QTest::addColumn<bool>("orderReported");

    // Not even the greeting: every action is the opener giving up, and says so once.
    QTest::newRow("silent") << int(SilentServer::Mode::Silent) << kOpenerGivesUpMs << kOpenerGivesUpMs
                            << kOpenerGivesUpMs << QStringList{kKayip, QStringLiteral("Sipariş Göndermede Hata")}
                            << false;
    // Greets, then keeps silent: every call gives up after its read time-out; the order call's
    // failure goes to the general error report, as any call of the tab that raises.
    QTest::newRow("greets, then silent") << int(SilentServer::Mode::GreetsOnly) << qint64(kLongReadMs)
                                         << qint64(kReadMs) << qint64(kReadMs) << QStringList{} << true;
}

void TstHungServer::windowKeepsTurning()
{
    QFETCH(int, mode);
    QFETCH(qint64, searchMs);
    QFETCH(qint64, cartMs);
    QFETCH(qint64, orderMs);
    QFETCH(QStringList, orderMessages);
    QFETCH(bool, orderReported);
    // Scheduling on a shared machine; the time-outs themselves are what is measured.
    constexpr qint64 slackMs = 3000;

    prepareOrder();
    TSepetSekmesi &cart = *m_form->sepetSekmesi;
    const QList<qint64> lines = integers(cart.sepet, "SIRANO");
    const int delivery = cart.teslimbox->count();

    SilentServer hung(static_cast<SilentServer::Mode>(mode));
    m_form->bagc.Port = hung.port();

    // The search: a worker waits, the window turns; the list is emptied and says so once.
    {
        StallMeter meter;
        QElapsedTimer took;
        took.start();
        search(QStringLiteral("FREN"));
        QVERIFY2(took.elapsed() < searchMs + slackMs, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(meter.longestMs() < kLongestStallMs, qPrintable(QString::number(meter.longestMs())));
        QCOMPARE(m_presenter->texts(), QStringList{kKayip});
        QCOMPARE(m_form->stokSekmesi->stok.rowCount(), 0);
        QVERIFY(m_form->araedit->isEnabled());
    }

    // The cart tab shown: one message for the one action; the lines and lists stay as they were.
    m_presenter->requests.clear();
    {
        StallMeter meter;
        QElapsedTimer took;
        took.start();
        openCartTab();
        QVERIFY2(took.elapsed() < cartMs + slackMs, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(meter.longestMs() < kLongestStallMs, qPrintable(QString::number(meter.longestMs())));
        QCOMPARE(m_presenter->texts(), QStringList{kKayip});
        QCOMPARE(integers(cart.sepet, "SIRANO"), lines);
        QCOMPARE(cart.teslimbox->count(), delivery);
        QVERIFY(cart.cxGridDBTableView1->isEnabled());
    }

    // Sending: the window keeps painting through the opener's attempts or the call's wait.
    m_presenter->requests.clear();
    {
        StallMeter meter;
        QElapsedTimer took;
        took.start();
        sendOrder();
        QVERIFY2(took.elapsed() < orderMs + slackMs, qPrintable(QString::number(took.elapsed())));
        QVERIFY2(meter.longestMs() < kLongestStallMs, qPrintable(QString::number(meter.longestMs())));
        QCOMPARE(m_presenter->texts(), orderMessages);
        QCOMPARE(m_reports.size(), orderReported ? 1 : 0);
        QCOMPARE(cart.aciklamagir->toPlainText(), QStringLiteral("askıda"));
        QVERIFY(!m_form->bagc.isOpen());
    }
    m_reports.clear();
    QVERIFY(hung.connections() > 0);

    // The real server back: the same window searches, loads its cart and sends the order.
    m_server.aim(m_form->bagc, m_user);
    m_presenter->requests.clear();
    search(QStringLiteral("FREN"));
    QVERIFY(m_form->stokSekmesi->stok.rowCount() > 0);
    openCartTab();
    QCOMPARE(integers(cart.sepet, "SIRANO"), lines);
    QVERIFY(cart.teslimbox->count() > 0);
    QVERIFY(m_presenter->texts().isEmpty());
    cart.boxkargo->click(0);
    cart.kargocombo->setCurrentIndex(1);
    const int orders = m_server.db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE account_id = ?"),
                                           {m_form->sbilgi.CARINO()})->toInt();
    sendOrder();
    QCOMPARE(m_presenter->texts(), QStringList{QStringLiteral("Siparişiniz Gönderildi !")});
    QCOMPARE(m_server.db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders WHERE account_id = ?"),
                                 {m_form->sbilgi.CARINO()})->toInt(),
             orders + 1);
    QVERIFY(cart.aciklamagir->toPlainText().isEmpty());
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
}

QTEST_MAIN(TstHungServer)
#include "tst_hungserver.moc"
