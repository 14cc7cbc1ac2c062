// The customer selection "Cari Seçimi" and the reports window "Raporlar", driven offscreen
// against a real vexor-server (demo database, remote methods and web endpoints in this
// process) logged in as a sales representative. A thin layer in front of the server's own
// methods notes what the client sent; a loopback relay in front of the server can cut a reply
// half way, as a server that fails mid-download does.
#include "demoserver.h"
#include "dispatch.h"
#include "guidriver.h"
#include "turkcetus.h"

#include "app/sepetsekmesi.h"
#include "app/stoksekmesi.h"
#include "app/tform1.h"
#include "common/errorreport.h"
#include "common/sysinfo.h"
#include "common/turkish.h"
#include "dialogs/login/tarihsec.h"
#include "dialogs/ordering/bakiyesiparisler.h"
#include "dialogs/ordering/raporform.h"
#include "dialogs/ordering/seccari.h"
#include "platform/application.h"
#include "platform/grid/gridview.h"
#include "platform/grid/groupmodel.h"
#include "platform/vexorstyle.h"
#include "server/errors.h"
#include "server/remotecall.h"
#include "server/tablecodec.h"
#include "proxim.h"
#include "storage/schema.h"

#include <QAction>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMutex>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTabWidget>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QToolButton>
#include <QTreeView>
#include <QtTest>

#include <atomic>

using namespace vexor;
using namespace vexor::test;
using namespace Qt::StringLiterals;

namespace {

// Upper bound in milliseconds for each QSignalSpy::wait on the main window's start-up and
// cart-load signals. Callers check count() first, so a signal that fired before the wait began
// still counts.
constexpr int kWaitMs = 60000;

// What RaporGetir was called with.
struct RaporCagrisi
{
    // The fields follow RaporGetir's parameters in order, so the tests can compare each one with
    // what the window should have sent. The dates hold whatever day numbers the client passed,
    // which the tests build with dateToDayNumber.
    qint32 raporno = 0, bolum = 0, idno = 0, carino = 0;
    QString saticiadi;
    double tarih1 = 0, tarih2 = 0;
};

// The server's own methods; CariAra, RaporGetir and the two report lists note their arguments
// first. RaporGetir can be made to fail (`raporHatasi`).
class KayitliSunucu final : public TServerMethods1
{
public:
    using TServerMethods1::TServerMethods1;

    // The search text is recorded under the lock in an inner scope, so the server's own search
    // runs without holding the mutex. search() expects exactly one entry per Enter or button
    // press.
    EncodedTable CariAra(std::unique_ptr<TSonucBilgisi> bil, const QString &aranan) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_aramalar << aranan;
        }
        return TServerMethods1::CariAra(std::move(bil), aranan);
    }

    // The call is recorded before the failure check, so a refused report still shows in
    // raporlar(). failedDownloadWritesNothing relies on this and expects one call both when the
    // reply is cut and when the server throws.
    QByteArray RaporGetir(qint32 raporno, qint32 bolum, qint32 idno, qint32 carino, const QString &saticiadi, double tarih1,
                          double tarih2, qint64 &size) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_raporlar.append({raporno, bolum, idno, carino, saticiadi, tarih1, tarih2});
        }
        // The flag is atomic because the test thread sets it while the server may read it on
        // another thread.
        if (raporHatasi)
            throw CallError(u"EVexorTestError"_s, u"rapor hazırlanamadı"_s);
        return TServerMethods1::RaporGetir(raporno, bolum, idno, carino, saticiadi, tarih1, tarih2, size);
    }

    // Each list call appends a tag and its date pair. The order of listeler() is therefore the
    // order of the calls, e.g. {"siparis", "stok"} after loading orders and then stocks.
    EncodedTable RaporAlinanSiparisler(std::unique_ptr<TSonucBilgisi> bilgi, double tarih1, double tarih2) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_listeler << u"siparis"_s;
            m_tarihler << std::pair{tarih1, tarih2};
        }
        return TServerMethods1::RaporAlinanSiparisler(std::move(bilgi), tarih1, tarih2);
    }

    EncodedTable RaporEnCokSatilanStoklar(std::unique_ptr<TSonucBilgisi> bilgi, double tarih1, double tarih2) override
    {
        {
            QMutexLocker lock(&m_mutex);
            m_listeler << u"stok"_s;
            m_tarihler << std::pair{tarih1, tarih2};
        }
        return TServerMethods1::RaporEnCokSatilanStoklar(std::move(bilgi), tarih1, tarih2);
    }

    // Each accessor returns a copy taken under the lock, so the test can inspect it while server
    // threads keep appending.
    QStringList aramalar()
    {
        QMutexLocker lock(&m_mutex);
        return m_aramalar;
    }
    QList<RaporCagrisi> raporlar()
    {
        QMutexLocker lock(&m_mutex);
        return m_raporlar;
    }
    QStringList listeler()
    {
        QMutexLocker lock(&m_mutex);
        return m_listeler;
    }
    QList<std::pair<double, double>> tarihler()
    {
        QMutexLocker lock(&m_mutex);
        return m_tarihler;
    }
    // init() calls this before every test. It also clears raporHatasi, so a test that makes
    // reports fail cannot leak that into the next one.
    void sifirla()
    {
        QMutexLocker lock(&m_mutex);
        m_aramalar.clear();
        m_raporlar.clear();
        m_listeler.clear();
        m_tarihler.clear();
        raporHatasi = false;
    }

    // Public so a test can switch failure on directly; sifirla() turns it off again.
    std::atomic<bool> raporHatasi{false};

private:
    // Guards the four lists, which server threads write and the test thread reads.
    QMutex m_mutex;
    QStringList m_aramalar;
    QList<RaporCagrisi> m_raporlar;
    QStringList m_listeler;
    QList<std::pair<double, double>> m_tarihler;
};

// A loopback relay in front of the server, on a thread of its own (the client blocks the test's
// thread while it calls). It passes everything through, except the reply to a request that
// contains `marker`: of that it passes the first bytes only and then drops both connections.
class KesenAraci
{
public:
    // The worker is created without a parent so it can move to the relay thread. The listening
    // server is set up on that thread through a blocking queued call, so port() is already valid
    // when the constructor returns.
    KesenAraci(quint16 upstream, QByteArray marker)
    {
        // The worker has no parent; its deletion is tied to the thread's finished signal, and the
        // server and sockets go with it as its children.
        m_worker = new QObject;
        m_worker->moveToThread(&m_thread);
        // The relay and its sockets go with the thread.
        QObject::connect(&m_thread, &QThread::finished, m_worker, &QObject::deleteLater);
        m_thread.start();
        QMetaObject::invokeMethod(
            m_worker,
            [this, upstream, marker] {
                // This runs on the relay thread, so the QTcpServer and every socket it hands out
                // live there. That lets them keep working while the client blocks the test thread.
                auto *server = new QTcpServer(m_worker);
                QObject::connect(server, &QTcpServer::newConnection, m_worker, [this, server, upstream, marker] {
                    while (QTcpSocket *client = server->nextPendingConnection())
                        relay(client, upstream, marker);
                });
                // Port 0 lets the system pick a free loopback port. m_port is atomic because it is
                // written here and read by the test thread.
                server->listen(QHostAddress::LocalHost, 0);
                m_port = server->serverPort();
            },
            Qt::BlockingQueuedConnection);
    }
    // Quitting the loop emits finished, which schedules the worker and its children for deletion.
    // wait() blocks until the thread has ended, before the members are destroyed.
    ~KesenAraci()
    {
        m_thread.quit();
        m_thread.wait();
    }

    // The loopback port the client should connect to instead of the server's own.
    quint16 port() const { return m_port; }
    // How many replies have been cut. The test expects 1 when the marker was sent and 0 otherwise.
    int kesilen() const { return m_cut; }

private:
    // Pairs an accepted client socket with a new upstream socket to the real server. Data flows
    // both ways through the handlers below until either side disconnects.
    void relay(QTcpSocket *clientSocket, quint16 upstream, const QByteArray &marker)
    {
        // Either side may go first; each lambda checks that the other is still there.
        QPointer<QTcpSocket> client(clientSocket);
        QPointer<QTcpSocket> server(new QTcpSocket(m_worker));
        // Bytes the client sends before the upstream connection is up. The pointer is shared by
        // value among the lambdas, so all of them see the same buffer.
        auto pending = std::make_shared<QByteArray>();
        // Set by a client request that carries the marker. It applies to the next data read from
        // upstream, i.e. that request's reply.
        auto cut = std::make_shared<bool>(false);
        QObject::connect(client, &QTcpSocket::readyRead, m_worker, [=] {
            if (!client)
                return;
            const QByteArray data = client->readAll();
            if (data.contains(marker))
                *cut = true;
            // Writing to a socket that is not yet connected is avoided: the data waits in pending
            // until connected fires.
            if (server && server->state() == QAbstractSocket::ConnectedState)
                server->write(data);
            else
                pending->append(data);
        });
        // Flushes what the client sent while the upstream connection was still being made.
        QObject::connect(server, &QTcpSocket::connected, m_worker, [=] {
            if (!server)
                return;
            server->write(*pending);
            pending->clear();
        });
        // Captures this so the cut can be counted in m_cut, which the test thread reads.
        QObject::connect(server, &QTcpSocket::readyRead, m_worker, [this, client, server, cut] {
            if (!server || !client)
                return;
            const QByteArray data = server->readAll();
            if (!*cut) {
                client->write(data);
                return;
            }
            // The head of the reply and a little of the document, then nothing more.
            *cut = false;
            ++m_cut;
            // Only the first 400 bytes of this chunk reach the client. disconnectFromHost lets
            // those bytes be written before closing, while abort drops the upstream side at once;
            // the client sees a reply that ends part way.
            client->write(data.left(400));
            client->disconnectFromHost();
            server->abort();
        });
        // Closes and frees both sockets when either side disconnects. The QPointers skip a socket
        // that is already gone; the lambda can run once for each side.
        auto drop = [client, server] {
            if (client) {
                client->disconnectFromHost();
                client->deleteLater();
            }
            if (server) {
                server->abort();
                server->deleteLater();
            }
        };
        QObject::connect(client, &QTcpSocket::disconnected, m_worker, drop);
        QObject::connect(server, &QTcpSocket::disconnected, m_worker, drop);
        // The connect is asynchronous and starts only after every handler is in place; client
        // bytes that arrive before it completes wait in pending.
        server->connectToHost(QHostAddress::LocalHost, upstream);
    }

    // The destructor body stops the thread before any member is destroyed, so the worker and its
    // sockets are never torn down while the loop still runs.
    QThread m_thread;
    QObject *m_worker = nullptr;
    // Written on the relay thread, read on the test thread.
    std::atomic<quint16> m_port{0};
    std::atomic<int> m_cut{0};
};

// Text of a PDF as poppler reads it, blanks collapsed.
QString pdfMetni(const QString &path)
{
    // Runs pdftotext with "-" as the output, so the text comes back on stdout in UTF-8.
    // simplified() joins words broken across lines, and callers compare against simplified names.
    const QString tool = QStandardPaths::findExecutable(u"pdftotext"_s);
    // qFatal stops the whole run, not just one test, because without the tool no report test can
    // check its PDF.
    if (tool.isEmpty())
        qFatal("pdftotext (poppler-utils) is needed to read the reports back; scripts/install-deps.sh installs it");
    QProcess p;
    p.start(tool, {u"-enc"_s, u"UTF-8"_s, path, u"-"_s});
    // On a 30-second timeout or a non-zero exit, a placeholder comes back that no contains() check
    // will match. The failing QVERIFY2 then prints it.
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return u"<pdftotext failed>"_s;
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// The fields of a record as its JSON form carries them.
QJsonObject alanlar(const TSonucBilgisi &r)
{
    // Serialises the record and keeps its "fields" object. Comparing two of these shows whether
    // any field changed, as picking() and balancesItem() do.
    return QJsonDocument::fromJson(QByteArray::fromStdString(r.toJson())).object().value(u"fields").toObject();
}

// Takes the list by value and returns a sorted copy, for order-free comparisons.
QStringList sirali(QStringList l)
{
    l.sort();
    return l;
}

// Returns a column's values as strings in row order. An unknown field name gives an empty list,
// because c < 0 ends the loop before the first row.
QStringList sutun(const MemTable &t, const char *field)
{
    QStringList values;
    const int c = t.fieldIndex(QString::fromLatin1(field));
    for (int r = 0; c >= 0 && r < t.rowCount(); ++r)
        values << t.asString(r, c);
    return values;
}

// The status column that counts what a status button lists (n 2..7), and the stored status.
const char *durumSutunu(int n)
{
    // Indexed by n - 1 for n from 1 to 7: n = 1 gives "SEPET" and n = 2 gives "ALINDI".
    // statusButtons_data uses these as row tags, and statusButtons sums the column of that name.
    static const char *const sutunlar[] = {"SEPET", "ALINDI", "ONAYLANDI", "GORULDU", "PARCALIHAZIRLANDI", "HAZIRLANDI",
                                           "SEVKEDILDI"};
    return sutunlar[n - 1];
}
int durumNo(int n)
{
    // Maps a button position to the stored status_id. Most map straight across, but n = 3 gives 3
    // and n = 4 gives 2, so the button order differs from the stored order there. Valid only for n
    // from 1 to 7.
    static const int durumlar[] = {0, 1, 3, 2, 4, 5, 6};
    return durumlar[n - 1];
}

} // namespace

// The test object owns one demo server for the whole run and drives a fresh window in each test.
// Anything the code under test opens, reports or exits with is recorded in the members below.
class TstSecCari : public QObject
{
    Q_OBJECT

public slots:
    // The desktop's handler for files, in case anything reached it: no viewer ever opens.
    void acildi(const QUrl &url) { m_acilan << url.toLocalFile(); }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void preparationCounts_data();
    void preparationCounts();
    void search_data();
    void search();
    void statusButtons_data();
    void statusButtons();
    void accountDetailsFollowTheFocusedRow();
    void picking_data();
    void picking();
    void vazgecEndsTheProgram();
    void workArea();
    void reports_data();
    void reports();
    void failedDownloadWritesNothing_data();
    void failedDownloadWritesNothing();
    void reportWithoutConnectionIsReported();
    void balancesItem_data();
    void balancesItem();

    void mainWindowFollowsThePick();
    void reportsMenuItem_data();
    void reportsMenuItem();

    void reportsWindowAsksForToday();
    void ordersGroupedByRepresentative();
    void stocksLeaveTheOrdersAlone();
    void reportsWindowWithoutConnection();

private:
    // Builds a chooser on the given record and connection and fills its button counts before
    // showing it. Returns null if the window never became exposed.
    std::unique_ptr<Tseccari> pencere(TSonucBilgisi &bilgi, Connection &bag);
    // Enrolls and signs in the user, then returns the record the server gives this machine.
    TSonucBilgisi oturum(const QString &userName);
    void satiraGit(Tseccari &s, int carino);
    void cift(GridView *grid);
    QStringList temsilcininCarileri(const QString &where = {}, const QVariantList &params = {});
    std::unique_ptr<Traporform> raporPenceresi(TSonucBilgisi &bilgi);

    // Started once in initTestCase and stopped in cleanupTestCase.
    DemoServer m_server;
    // The recording server instance that m_server started; every test reads its call log.
    std::shared_ptr<KayitliSunucu> m_sunucu;
    std::shared_ptr<RecordingPresenter> m_presenter;
    std::unique_ptr<ExitRecorder> m_exits;
    // Texts that reached the unhandled-exception handler. cleanup() fails the test if any arrived.
    QStringList m_reports;
    // Demo users 1 and 2, kind 1 and kind 2 in the tests that pick a user by kind.
    std::optional<DemoServer::User> m_temsilci;
    std::optional<DemoServer::User> m_mudur;
    // The representative's rep_id. temsilcininCarileri and most queries filter accounts by it.
    int m_repId = 0;
    // The connection shared by most tests, aimed at the demo server in initTestCase.
    Connection m_bag;
    // File paths handed to the opener, whether through the window's belgeAcici or the desktop file
    // handler.
    QStringList m_acilan;
    // Fixture accounts of the representative: a name with the dotless i, and one numbered 0.
    const int kIsik = 9801;
    const QString kIsikAdi = u"IŞIK OTOMOTİV TİC."_s;
};

// Sets up everything the tests share: the locale, the server with the recording methods, the two
// users, and the fixture accounts and lines.
void TstSecCari::initTestCase()
{
    // Test mode moves the standard writable locations to test directories, so reports and settings
    // do not touch the user's own.
    QStandardPaths::setTestModeEnabled(true);
    // The Turkish locale makes amounts format with Turkish separators;
    // accountDetailsFollowTheFocusedRow expects "1.234,50".
    QLocale::setDefault(QLocale(QLocale::Turkish, QLocale::Turkey));
    QVERIFY2(!BilgisayarIdVer().isEmpty(), "this machine has no identity to enroll");
    // Starting with KayitliSunucu puts the recording layer in front of the server's own methods.
    m_sunucu = m_server.startWith<KayitliSunucu>();
    m_temsilci = m_server.user(1);
    m_mudur = m_server.user(2);
    QVERIFY(m_temsilci && m_mudur);
    // value_or(0) turns a missing user into 0, which the check below rejects.
    m_repId = m_server.db->scalar(u"SELECT rep_id FROM users WHERE name = ?"_s, {m_temsilci->name}).value_or(0).toInt();
    QVERIFY(m_repId > 0);
    // Two accounts of our own beside the demo's: a name that only matches a search for "ışık"
    // once its dotless i is folded, and the account numbered 0, which no one may pick.
    for (const auto &[id, code, name] : {std::tuple{kIsik, u"980.01"_s, kIsikAdi}, std::tuple{0, u"980.00"_s, u"SIFIR NUMARALI CARİ"_s}})
        m_server.db->change(u"INSERT INTO accounts (id, code, name, search_key, rep_id, contact, district, city, tax_office, tax_number, "
                            "address1, phone1, due_days, active) VALUES (?, ?, ?, ?, ?, 'Işıl Kara', 'Çankaya', 'ANKARA', 'Çankaya V.D.', "
                            "'9876543210', 'Sanayi Cd. 5', '0 (312) 444 55 66', 30, 1)"_s,
                            {id, code, name, foldTurkish(QString(code + u' ' + name)), m_repId});
    // One invoice of 1234.5 debit three days ago. accountDetailsFollowTheFocusedRow sees it as the
    // balance "1.234,50 B".
    m_server.db->change(u"INSERT INTO account_movements (account_id, moved_at, kind, debit, credit) VALUES (?, ?, 'Fatura', 1234.5, 0)"_s,
                        {kIsik, isoDateTime(QDateTime::currentDateTime().addDays(-3))});
    // The representative's first account has a cart line, so the cart button has a number.
    if (m_server.db->scalar(u"SELECT COUNT(*) FROM cart_lines WHERE account_id = ?"_s, {m_temsilci->accountId})->toInt() == 0)
        m_server.db->change(u"INSERT INTO cart_lines (account_id, stock_id, user_id, quantity, unit_price, vat_rate, added_at) "
                            "VALUES (?, (SELECT MIN(id) FROM stocks), (SELECT id FROM users WHERE name = ?), 1, 10, 20, ?)"_s,
                            {m_temsilci->accountId, m_temsilci->name, isoDateTime(QDateTime::currentDateTime())});
    // Points the shared connection at the running server as the representative.
    m_server.aim(m_bag, m_temsilci->name);
    // Any file URL opened through QDesktopServices goes to the acildi slot instead of a real
    // viewer.
    QDesktopServices::setUrlHandler(u"file"_s, this, "acildi");
}

// The URL handler is removed before the server stops, so no call reaches this object once it is
// gone.
void TstSecCari::cleanupTestCase()
{
    QDesktopServices::unsetUrlHandler(u"file"_s);
    m_server.stop();
}

// Every test starts with a fresh presenter and exit recorder, an empty call log and an empty
// documents folder. That is why report tests can say which files exist afterwards.
void TstSecCari::init()
{
    m_presenter = std::make_shared<RecordingPresenter>();
    setMessagePresenter(m_presenter);
    m_exits = std::make_unique<ExitRecorder>();
    m_reports.clear();
    setUnhandledExceptionHandler([this](const QString &text) { m_reports << text; });
    m_sunucu->sifirla();
    m_acilan.clear();
    // Enrolls the representative again, so a test that enrolled another user does not carry that
    // over.
    m_server.enroll(m_temsilci->name);
    QDir(BelgelerKlasoruVer()).removeRecursively();
}

// A test that raised an unhandled exception fails here even if all its own checks passed.
void TstSecCari::cleanup()
{
    QVERIFY2(m_reports.isEmpty(), qPrintable(m_reports.join(u'\n')));
    m_exits.reset();
    setUnhandledExceptionHandler({});
    setMessagePresenter(nullptr);
}

// A fresh record per call, so changes one test makes to it never reach the next test.
TSonucBilgisi TstSecCari::oturum(const QString &userName)
{
    // The record the log-in leaves: the server's, with this machine's identity.
    m_server.enroll(userName);
    // The connection speaks for the same user, as the log-in dialog leaves it.
    test::signIn(m_bag, userName);
    TSonucBilgisi b;
    // BuyukGetir is called once with this machine's identity, and its record is copied into b.
    callRemoteOnce(m_bag, b, [&](RemoteCall &call) { b.Kopyala(*call.proxy().BuyukGetir(BilgisayarIdVer())); });
    // The identity and address are set after the copy, so the copy cannot overwrite them.
    b.setBILGISAYARID(BilgisayarIdVer());
    b.setDisip(u"127.0.0.1"_s);
    return b;
}

std::unique_ptr<Tseccari> TstSecCari::pencere(TSonucBilgisi &bilgi, Connection &bag)
{
    // The window uses the given connection and record by pointer, so both must outlive it; callers
    // keep them on their own stack.
    auto s = std::make_unique<Tseccari>();
    s->bag = &bag;
    s->bilgim = &bilgi;
    // Documents go to m_acilan instead of being opened, so the report tests can check which file
    // was handed over.
    s->belgeAcici = [this](const QString &path) { m_acilan << path; };
    // The counts are fetched before show(), so the buttons already carry numbers when the tests
    // read them.
    s->SepetSayisiYaz();
    s->TusSonuclari();
    s->show();
    // A null return lets callers fail with QVERIFY(s) instead of driving a window that never
    // appeared.
    if (!QTest::qWaitForWindowExposed(s.get()))
        return nullptr;
    return s;
}

// Makes the row of the given CARINO current in whatever the list now holds. The account must be
// listed, so callers list all accounts first.
void TstSecCari::satiraGit(Tseccari &s, int carino)
{
    // Rows are looked up by the CARINO column's text; e.g. carino 9801 matches the row whose
    // CARINO reads "9801".
    const int row = sutun(s.CARILER, "CARINO").indexOf(QString::number(carino));
    QVERIFY2(row >= 0, qPrintable(QString::number(carino)));
    QVERIFY(s.cxGrid1DBTableView1->setCurrentRow(row));
}

// Double-clicks the middle of the current cell in the grid's tree, the same gesture a user makes
// to pick a row.
void TstSecCari::cift(GridView *grid)
{
    // The current index must be on screen; an invalid rectangle fails before any click is sent.
    QTreeView *tree = grid->treeView();
    const QRect rect = tree->visualRect(tree->currentIndex());
    QVERIFY(rect.isValid());
    QTest::mouseDClick(tree->viewport(), Qt::LeftButton, {}, rect.center());
}

// The sorted codes of the representative's active accounts, optionally narrowed by an extra SQL
// condition. The rep id binds to the first ?, and the extra params follow in the order of their ?.
QStringList TstSecCari::temsilcininCarileri(const QString &where, const QVariantList &params)
{
    QVariantList p{m_repId};
    p << params;
    // With an empty condition this is every active account of the representative; e.g. with
    // "EXISTS (...)" it becomes "... AND rep_id = ? AND EXISTS (...)".
    QSqlQuery q = m_server.db->exec(u"SELECT a.code FROM accounts a WHERE a.active = 1 AND a.rep_id = ?"_s
                                        + (where.isEmpty() ? QString() : u" AND "_s + where),
                                    std::vector<QVariant>(p.begin(), p.end()));
    QStringList codes;
    while (q.next())
        codes << q.value(0).toString();
    return sirali(codes);
}

// ---------------------------------------------------------------------------------------------

void TstSecCari::preparationCounts_data()
{
    // Whether the representative's cart lines are moved out of the way for the row.
    QTest::addColumn<bool>("cartsEmptied");
    QTest::newRow("carts as seeded") << false;
    QTest::newRow("no account with a cart") << true;
}

// Checks the numbers on the cart and status buttons against counts taken straight from the
// database. It then checks the window's starting state: empty list, hidden details, focused search
// box.
void TstSecCari::preparationCounts()
{
    QFETCH(bool, cartsEmptied);
    // Cart lines of the representative's accounts are parked in a table of their own meanwhile.
    if (cartsEmptied) {
        // The lines are copied aside and deleted by id, so the exact rows can be put back
        // afterwards.
        m_server.db->change(u"CREATE TABLE parked_cart AS SELECT * FROM cart_lines WHERE account_id IN "
                            "(SELECT id FROM accounts WHERE rep_id = ?)"_s, {m_repId});
        m_server.db->change(u"DELETE FROM cart_lines WHERE id IN (SELECT id FROM parked_cart)"_s);
    }
    // The guard puts the lines back even when a check fails and the test returns early.
    auto geriAl = qScopeGuard([&] {
        if (cartsEmptied) {
            m_server.db->change(u"INSERT INTO cart_lines SELECT * FROM parked_cart"_s);
            m_server.db->change(u"DROP TABLE parked_cart"_s);
        }
    });

    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    QCOMPARE(s->windowTitle(), u"Cari Seçimi"_s);
    // This counts accounts that have cart lines, not lines; the cart button shows that number.
    const int sepetli = temsilcininCarileri(u"EXISTS (SELECT 1 FROM cart_lines c WHERE c.account_id = a.id)"_s).size();
    QCOMPARE(sepetli == 0, cartsEmptied);  // the fixture gives the representative a cart
    // The cart button is blank when no account has a cart, e.g. "" for 0 and "3" for three
    // accounts.
    QCOMPARE(s->sepettus->text(), sepetli < 1 ? QString() : QString::number(sepetli));
    // Each status button is paired with its position n, which durumNo maps to the stored status.
    const std::pair<QToolButton *, int> tuslar[] = {{s->alinditus, 2}, {s->onaylanditus, 3}, {s->goruldutus, 4},
                                                   {s->parcalihazirlandi, 5}, {s->hazirlanditus, 6}, {s->sevktus, 7}};
    for (const auto &[tus, n] : tuslar) {
        const int siparis = m_server.db->scalar(u"SELECT COUNT(*) FROM orders o JOIN accounts a ON a.id = o.account_id "
                                                "WHERE a.active = 1 AND a.rep_id = ? AND o.status_id = ?"_s,
                                                {m_repId, durumNo(n)}).value_or(-1).toInt();
        // Unlike the cart button, a status button shows "0" when it has nothing.
        QCOMPARE(tus->text(), QString::number(siparis));  // 0 included
    }
    // The list starts empty, the details hidden, the search box focused.
    QCOMPARE(s->CARILER.rowCount(), 0);
    QVERIFY(!s->cariBilgileri->isVisible());
    QCOMPARE(QApplication::focusWidget(), s->NEdit1);
}

void TstSecCari::search_data()
{
    // text is what goes into the box and typed says whether it is typed key by key. sent is the
    // one search text the server must receive, and all says whether the whole list is expected.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("typed");
    QTest::addColumn<QString>("sent");
    QTest::addColumn<bool>("all");
    // The box turns typed letters into capitals ("ı" into "I"); the first row gets its text past
    // that, so that the rule for "ı" itself is seen.
    QTest::newRow("dotless i, blanks around") << u"  ışık "_s << false << u"işik"_s << false;
    // Typing goes through the box's validator, so the server receives the capitalised, trimmed
    // "IŞIK".
    QTest::newRow("typed with Turkish letters, blanks around") << u" ışık  "_s << true << u"IŞIK"_s << false;
    // An empty box searches with an empty text and lists every account.
    QTest::newRow("empty box") << QString() << false << QString() << true;
    // The list-all button sends an empty search whatever the box holds.
    QTest::newRow("Tüm Carileri Listeler") << u"ışık"_s << true << QString() << true;
}

// Searches through the box or the list-all button and checks both the text the server received and
// the accounts listed.
void TstSecCari::search()
{
    QFETCH(QString, text);
    QFETCH(bool, typed);
    QFETCH(QString, sent);
    QFETCH(bool, all);
    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    // Typed rows go key by key. The other rows drop the validator and set the text directly, so it
    // reaches the search as written.
    if (typed) {
        harfleriBas(s->NEdit1, text);
    } else {
        s->NEdit1->setValidator(nullptr);
        s->NEdit1->setText(text);
    }
    // Only the list-all row presses the button; every other row presses Enter in the box.
    if (QTest::currentDataTag() == QByteArrayLiteral("Tüm Carileri Listeler"))
        s->sBitBtn2->click();
    else
        QTest::keyClick(s->NEdit1, Qt::Key_Return);

    // Exactly one search per action, with exactly the expected text.
    QCOMPARE(m_sunucu->aramalar(), QStringList{sent});
    const QStringList listed = sutun(s->CARILER, "CARIKOD");
    if (all) {
        // The first comparison checks which accounts are listed. The second checks the order,
        // since temsilcininCarileri returns them sorted by code.
        QCOMPARE(sirali(listed), temsilcininCarileri());
        // Ordered by code, as the server gives them.
        QCOMPARE(listed, temsilcininCarileri());
    } else {
        QVERIFY(listed.contains(u"980.01"_s));
        // Every listed name must contain "ISIK" once folded; e.g. "IŞIK OTOMOTİV TİC." folds to a
        // text containing it.
        for (const QString &name : sutun(s->CARILER, "CARIADI"))
            QVERIFY2(foldTurkish(name).contains(u"ISIK"_s), qPrintable(name));
    }
    // The first row is focused, the box selected and focused again for the next search.
    QCOMPARE(s->cxGrid1DBTableView1->currentRow(), 0);
    QVERIFY(s->cariBilgileri->isVisible());
    QCOMPARE(s->NEdit1->selectedText(), s->NEdit1->text());
    QCOMPARE(QApplication::focusWidget(), s->NEdit1);
    // Float columns show as amounts; the footer counts the accounts under CARIKOD.
    QCOMPARE(s->CARILER.field(s->CARILER.fieldIndex(u"TLBAKIYE")).displayFormat, u"#,###,##0.00"_s);
    // The CARIKOD footer shows the row count, e.g. "12" for twelve accounts.
    QCOMPARE(s->cxGrid1DBTableView1->footerText(u"CARIKOD"), QString::number(listed.size()));
}

void TstSecCari::statusButtons_data()
{
    QTest::addColumn<int>("n");
    // One row per button, tagged by its status column name; n = 1 is the cart.
    for (int n = 1; n <= 7; ++n)
        QTest::addRow("%s", durumSutunu(n)) << n;
}

// Presses one status button and checks that the listed accounts and their counts agree with the
// stored data and with the number the button showed.
void TstSecCari::statusButtons()
{
    QFETCH(int, n);
    // Make sure every list has something of the representative's to show.
    const int account = m_temsilci->accountId;
    // The representative's own account gets one order with the button's status, so every status
    // list has at least one account. The cart row stores status 1 rather than durumNo(1).
    const qint64 order = m_server.db->insert(u"INSERT INTO orders (account_id, user_id, rep_id, ordered_at, status_id, status_changed_at) "
                                             "VALUES (?, (SELECT id FROM users WHERE name = ?), ?, ?, ?, ?)"_s,
                                             {account, m_temsilci->name, m_repId, isoDateTime(QDateTime::currentDateTime()),
                                              n == 1 ? 1 : durumNo(n), isoDateTime(QDateTime::currentDateTime())});
    // The order is deleted when the test ends, pass or fail.
    auto geriAl = qScopeGuard([&] { m_server.db->change(u"DELETE FROM orders WHERE id = ?"_s, {order}); });

    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    // Listed in the same order as durumSutunu, so index n - 1 picks the button for n.
    QToolButton *tuslar[] = {s->sepettus, s->alinditus, s->onaylanditus, s->goruldutus, s->parcalihazirlandi, s->hazirlanditus,
                             s->sevktus};
    QToolButton *tus = tuslar[n - 1];
    // The number shown before the click, for comparison with what the list sums to.
    const QString claimed = tus->text();
    // A text is set and deselected, so a selection afterwards can only have come from the click.
    s->NEdit1->setText(u"x"_s);
    s->NEdit1->deselect();
    tus->click();

    // Exactly the accounts the stored data puts in the list, and their counts add up to the
    // number on the button (for the cart: the number of accounts).
    const QString where = n == 1 ? u"EXISTS (SELECT 1 FROM cart_lines c WHERE c.account_id = a.id)"_s
                                 : u"EXISTS (SELECT 1 FROM orders o WHERE o.account_id = a.id AND o.status_id = %1)"_s.arg(durumNo(n));
    const QStringList expected = temsilcininCarileri(where);
    // The order inserted above guarantees a non-empty list for every status button, but not for
    // the cart.
    QVERIFY(!expected.isEmpty() || n == 1);
    QCOMPARE(sirali(sutun(s->CARILER, "CARIKOD")), expected);
    if (n == 1) {
        QCOMPARE(claimed, expected.isEmpty() ? QString() : QString::number(expected.size()));
    } else {
        qint64 sum = 0;
        // Each account's count in the button's column must be positive, and the sum must equal the
        // number the button showed; e.g. counts 2 and 1 must match "3".
        for (const QString &v : sutun(s->CARILER, durumSutunu(n))) {
            QVERIFY(v.toInt() > 0);
            sum += v.toInt();
        }
        QCOMPARE(QString::number(sum), claimed);
    }
    // Only the cart button gives the box back its selection and focus.
    QCOMPARE(s->NEdit1->hasSelectedText(), n == 1);
    // No CariAra call: the status buttons list accounts without going through the search.
    QVERIFY(m_sunucu->aramalar().isEmpty());
}

// Lists all accounts, then moves the current row and checks that the details box shows the fields
// of the account under it.
void TstSecCari::accountDetailsFollowTheFocusedRow()
{
    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    s->sBitBtn2->click();
    satiraGit(*s, kIsik);
    QVERIFY(s->cariBilgileri->isVisible());
    QCOMPARE(s->cariBilgileri->title(), u"Cari Bilgileri"_s);
    QCOMPARE(s->carikod->text(), u"980.01"_s);
    QCOMPARE(s->cariadi->text(), kIsikAdi);
    QCOMPARE(s->yetkili->text(), u"Işıl Kara"_s);
    // District and city, and tax office and number, are joined with "/" into one label.
    QCOMPARE(s->ilce->text(), u"Çankaya/ANKARA"_s);
    QCOMPARE(s->vergi->text(), u"Çankaya V.D./9876543210"_s);
    QCOMPARE(s->telefon1->text(), u"0 (312) 444 55 66"_s);
    QCOMPARE(s->telefon2->text(), QString());  // an empty value gives empty text
    QCOMPARE(s->vade->text(), u"30"_s);
    // The 1234.5 debit seeded in initTestCase, formatted in the Turkish locale.
    QCOMPARE(s->bakiye->text(), u"1.234,50 B"_s);

    // Another row, another account; no rows at all, no group.
    satiraGit(*s, m_temsilci->accountId);
    // The code shown must be the one in the current row's CARIKOD cell.
    QCOMPARE(s->carikod->text(), s->CARILER.asString(s->cxGrid1DBTableView1->currentRow(), s->CARILER.fieldIndex(u"CARIKOD")));
    // A search that matches nothing empties the list, and the details box hides with it.
    s->NEdit1->setText(u"YOKBOYLEBIRCARI"_s);
    QTest::keyClick(s->NEdit1, Qt::Key_Return);
    QCOMPARE(s->CARILER.rowCount(), 0);
    QVERIFY(!s->cariBilgileri->isVisible());
}

void TstSecCari::picking_data()
{
    // zeroRow picks the account numbered 0 instead of the fixture account. how is the gesture, and
    // result is the dialog result expected.
    QTest::addColumn<bool>("zeroRow");
    QTest::addColumn<QString>("how");
    QTest::addColumn<int>("result");
    QTest::newRow("Seç") << false << u"button"_s << 1;
    QTest::newRow("double click") << false << u"double"_s << 1;
    QTest::newRow("Seç on CARINO 0") << true << u"button"_s << 2;
    QTest::newRow("double click on CARINO 0") << true << u"double"_s << 2;
    // "frame" makes no gesture here; the close() below shuts the window as the frame's close
    // button would.
    QTest::newRow("closed by the frame") << false << u"frame"_s << 2;
}

// Picks a row by button, by double click or not at all, and checks the dialog result and which
// fields of the shared record changed.
void TstSecCari::picking()
{
    QFETCH(bool, zeroRow);
    QFETCH(QString, how);
    QFETCH(int, result);
    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    const QJsonObject before = alanlar(bilgi);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    s->sBitBtn2->click();
    satiraGit(*s, zeroRow ? 0 : kIsik);
    if (how == u"button")
        s->Button1->click();
    else if (how == u"double")
        cift(s->cxGrid1DBTableView1);
    // Picking the account numbered 0 must leave the window open.
    if (zeroRow) {
        // Nothing happened: the window waits for another choice.
        QVERIFY(s->isVisible());
    }
    // Any window still open is closed, which ends it with result 2.
    if (s->isVisible())
        QVERIFY(s->close());
    QCOMPARE(s->result(), result);

    QJsonObject after = alanlar(bilgi);
    if (result == 1) {
        QCOMPARE(bilgi.CARINO(), kIsik);
        QCOMPARE(bilgi.carikod(), u"980.01"_s);
        QCOMPARE(bilgi.CariAdi(), kIsikAdi);
        // Nothing else of the record changed.
        QJsonObject expected = before;
        for (const char *f : {"FCARINO", "Fcarikod", "FCariAdi"})
            expected.insert(QString::fromLatin1(f), after.value(QString::fromLatin1(f)));
        QCOMPARE(after, expected);
    } else {
        QCOMPARE(after, before);
    }
    // Picking or closing never ends the program.
    QVERIFY(m_exits->codes.isEmpty());
}

// Vazgeç ends the program with exit code 0 and leaves the record exactly as it was.
void TstSecCari::vazgecEndsTheProgram()
{
    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    const QJsonObject before = alanlar(bilgi);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    s->sBitBtn2->click();
    satiraGit(*s, kIsik);
    s->Button2->click();
    QCOMPARE(m_exits->codes, QList<int>{0});
    QCOMPARE(alanlar(bilgi), before);
}

// The window fills the screen's available area less 50 pixels on each side; e.g. a 1920x1040 area
// at 0,0 gives QRect(50, 50, 1820, 940).
void TstSecCari::workArea()
{
    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    const QRect alan = s->screen()->availableGeometry();
    QCOMPARE(s->geometry(), QRect(alan.x() + 50, alan.y() + 50, alan.width() - 100, alan.height() - 100));
}

void TstSecCari::reports_data()
{
    // item is the menu text, and kind the user type, 1 for the representative and 2 for the
    // manager. twoDates says whether the date dialog shows its second picker, and raporno the
    // report number expected. account says whether the picked account is sent, and cancel whether
    // the dialog is cancelled.
    QTest::addColumn<QString>("item");
    QTest::addColumn<int>("kind");
    QTest::addColumn<bool>("twoDates");
    QTest::addColumn<int>("raporno");
    QTest::addColumn<bool>("account");
    QTest::addColumn<bool>("cancel");
    QTest::newRow("Cari Özeti Göster") << u"Cari Özeti Göster"_s << 1 << false << 6 << true << false;
    QTest::newRow("Cari Alış Satış Tablosu") << u"Cari Alış Satış Tablosu (Satıcılı)"_s << 1 << true << 7 << true << false;
    QTest::newRow("Cari Toplu Alacak Vadeleri, kind 1") << u"Cari Toplu Alacak Vadeleri"_s << 1 << false << 6 << false << false;
    QTest::newRow("Cari Toplu Alacak Vadeleri, kind 2") << u"Cari Toplu Alacak Vadeleri"_s << 2 << false << 6 << false << false;
    QTest::newRow("date dialog cancelled") << u"Cari Özeti Göster"_s << 1 << false << 6 << true << true;
}

// Runs one report from the list's menu through the date dialog. It checks the arguments the server
// received and the PDF that ends up in the documents folder.
void TstSecCari::reports()
{
    QFETCH(QString, item);
    QFETCH(int, kind);
    QFETCH(bool, twoDates);
    QFETCH(int, raporno);
    QFETCH(bool, account);
    QFETCH(bool, cancel);
    // The user type decides which demo user signs in; MusteriTipi must then match kind.
    TSonucBilgisi bilgi = oturum(kind == 1 ? m_temsilci->name : m_mudur->name);
    QCOMPARE(bilgi.MusteriTipi(), kind);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    s->sBitBtn2->click();
    const int carino = kind == 1 ? m_temsilci->accountId : m_mudur->accountId;
    satiraGit(*s, carino);
    const int row = s->cxGrid1DBTableView1->currentRow();
    const QString name = s->CARILER.asString(row, s->CARILER.fieldIndex(u"CARIADI"));
    const QString satici = s->CARILER.asString(row, s->CARILER.fieldIndex(u"SATICISI"));

    // Six months back and yesterday, so each date in the PDF can be told apart from today.
    const QDate d1 = QDate::currentDate().addMonths(-6);
    const QDate d2 = QDate::currentDate().addDays(-1);
    bool secondHidden = false;
    // The driver answers the date dialog when it shows. It records whether the second date is
    // hidden before setting both pickers.
    auto driver = whenShown<Ttarihsec>([&](Ttarihsec *t) {
        secondHidden = t->DateTimePicker2->isHidden() && t->Label2->isHidden();
        t->DateTimePicker1->setDate(d1);
        t->DateTimePicker2->setDate(d2);
        // Closing without Button1 cancels, and nothing may then be requested or written.
        if (cancel)
            t->close();
        else
            t->Button1->click();
    });
    QAction *action = nullptr;
    // The action is found by its visible text; if two match, the last one wins.
    for (QAction *a : s->PopupMenu1->actions())
        if (a->text() == item)
            action = a;
    QVERIFY(action);
    action->trigger();
    QCOMPARE(secondHidden, !twoDates);

    // The file name adds the account number to the report number when the account is sent; e.g.
    // report 6 for account 120 is "rapor126.pdf", and without an account it is "rapor6.pdf".
    const QString file = BelgelerKlasoruVer() + u"/rapor"_s + QString::number(raporno + (account ? carino : 0)) + u".pdf"_s;
    if (cancel) {
        QVERIFY(m_sunucu->raporlar().isEmpty());
        QVERIFY(!QFile::exists(file));
        QVERIFY(m_acilan.isEmpty());
        return;
    }
    QCOMPARE(m_sunucu->raporlar().size(), 1);
    const RaporCagrisi c = m_sunucu->raporlar().first();
    QCOMPARE(c.raporno, raporno);
    // The section argument carries the same value as the report number.
    QCOMPARE(c.bolum, raporno);
    QCOMPARE(c.idno, bilgi.Sirano());
    QCOMPARE(c.carino, account ? carino : 0);
    // With an account, the account's SATICISI column is sent. Without one, the representative's
    // own name is sent, and the manager sends ".".
    QCOMPARE(c.saticiadi, account ? satici : kind == 1 ? bilgi.ADI() : u"."_s);
    QCOMPARE(c.tarih1, dateToDayNumber(d1));
    // With one date shown, both date arguments carry the first date.
    QCOMPARE(c.tarih2, dateToDayNumber(twoDates ? d2 : d1));

    // A real PDF in the documents folder, handed to the opener.
    QCOMPARE(m_acilan, QStringList{file});
    QFile pdf(file);
    QVERIFY(pdf.open(QIODevice::ReadOnly));
    // The file starts with the PDF signature, and its text must show the chosen dates and, for an
    // account report, the account's name.
    QVERIFY(pdf.read(5) == "%PDF-");
    const QString text = pdfMetni(file);
    QVERIFY2(text.contains(d1.toString(u"dd.MM.yyyy")), qPrintable(text));
    if (twoDates)
        QVERIFY2(text.contains(d2.toString(u"dd.MM.yyyy")), qPrintable(text));
    if (account)
        QVERIFY2(text.contains(name.simplified()), qPrintable(text));
    // No temporary file is left beside it.
    QCOMPARE(QDir(BelgelerKlasoruVer()).entryList(QDir::Files), QStringList{QFileInfo(file).fileName()});
}

void TstSecCari::failedDownloadWritesNothing_data()
{
    // cut selects whether the relay cuts the reply or the server refuses the call.
    QTest::addColumn<bool>("cut");
    QTest::newRow("connection cut mid-download") << true;
    QTest::newRow("server error") << false;
}

// A report download that fails, by a cut connection or a server error, must leave no file, not
// even an older one of the same name. It must also open nothing and show no message.
void TstSecCari::failedDownloadWritesNothing()
{
    QFETCH(bool, cut);
    // The relay cuts the report's reply only in the first case; in the second the server refuses.
    KesenAraci araci(m_server.app->port(), cut ? QByteArrayLiteral("TServerMethods1.RaporGetir") : QByteArrayLiteral("(no request has this)"));
    // A connection of its own, through the relay instead of straight to the server.
    Connection bag;
    bag.HostName = u"127.0.0.1"_s;
    bag.Port = araci.port();
    test::signIn(bag, m_temsilci->name);
    // The server refuses the report only in the case where the relay does not cut it.
    m_sunucu->raporHatasi = !cut;

    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Tseccari> s = pencere(bilgi, bag);
    QVERIFY(s);
    s->sBitBtn2->click();
    satiraGit(*s, m_temsilci->accountId);
    // An older report of the same name is not shown as if it were the new one.
    const QString file = Tseccari::raporDosyasi(6, m_temsilci->accountId);
    QVERIFY(QDir().mkpath(BelgelerKlasoruVer()));
    QFile old(file);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("%PDF-1.4 old report");
    old.close();

    // The report is asked for directly with today's date, skipping the menu and date dialog.
    s->CariOzetiAl(QDate::currentDate());
    QCOMPARE(m_sunucu->raporlar().size(), 1);
    // Exactly one cut in the cut case and none in the other.
    QCOMPARE(araci.kesilen(), cut ? 1 : 0);
    QVERIFY(!QFile::exists(file));
    QVERIFY(QDir(BelgelerKlasoruVer()).entryList(QDir::Files).isEmpty());
    QVERIFY(m_acilan.isEmpty());
    // Silent: no message, no error report.
    QVERIFY(m_presenter->requests.isEmpty());
    // The connection is left closed after the failure.
    QVERIFY(!bag.isOpen());
}

// With the connection pointed at a closed port, both the report and the list-all action throw
// ConnectionError to their caller. Neither one reaches the server or changes the list.
void TstSecCari::reportWithoutConnectionIsReported()
{
    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    s->sBitBtn2->click();
    satiraGit(*s, m_temsilci->accountId);
    Connection kapali;
    kapali.HostName = u"127.0.0.1"_s;
    // A loopback port with nothing listening, so the call fails at connect.
    kapali.Port = closedLoopbackPort();
    s->bag = &kapali;
    // The connection's failure reaches the caller (the general error report); no retries.
    QVERIFY_THROWS_EXCEPTION(ConnectionError, s->CariOzetiAl(QDate::currentDate()));
    QVERIFY(m_sunucu->raporlar().isEmpty());
    QVERIFY(m_acilan.isEmpty());
    // The same for a search: the list stays as it was.
    const int rows = s->CARILER.rowCount();
    // The list is filled first, so an unchanged row count shows the failed list-all kept it.
    QVERIFY(rows > 0);
    QVERIFY_THROWS_EXCEPTION(ConnectionError, s->TumCarileriListele());
    QCOMPARE(s->CARILER.rowCount(), rows);
}

void TstSecCari::balancesItem_data()
{
    QTest::addColumn<int>("kind");
    QTest::newRow("representative") << 1;
    QTest::newRow("sales manager") << 2;
}

// Opens the balances window for the account with the most open balance lines. It checks that the
// window gets a copy of the record and the columns the user type allows.
void TstSecCari::balancesItem()
{
    QFETCH(int, kind);
    TSonucBilgisi bilgi = oturum(kind == 1 ? m_temsilci->name : m_mudur->name);
    const QJsonObject before = alanlar(bilgi);
    std::unique_ptr<Tseccari> s = pencere(bilgi, m_bag);
    QVERIFY(s);
    s->sBitBtn2->click();
    // The account of the representative's with the most open balance lines.
    const int carino = m_server.db->scalar(u"SELECT o.account_id FROM orders o JOIN order_lines l ON l.order_id = o.id "
                                           "JOIN accounts a ON a.id = o.account_id WHERE a.rep_id = ? AND a.active = 1 "
                                           "AND o.status_id NOT IN (7, 8) AND l.delivered + l.cancelled < l.quantity "
                                           "GROUP BY o.account_id ORDER BY COUNT(*) DESC LIMIT 1"_s,
                                           {m_server.db->scalar(u"SELECT rep_id FROM users WHERE name = ?"_s, {bilgi.ADI()})->toInt()})
                             .value_or(0)
                             .toInt();
    QVERIFY2(carino > 0, "the demo data has open balances");
    satiraGit(*s, carino);
    MemTable server;
    // The server's own balance rows for the account, to compare with what the window shows.
    callRemoteOnce(m_bag, bilgi, [&](RemoteCall &call) { copyReaderToTable(*call.proxy().BakiyelerVer2(carino), server); });
    QVERIFY(server.rowCount() > 0);

    // Emitting aboutToShow runs the menu's update without opening the menu, so the item's enabled
    // state can be read.
    emit s->PopupMenu1->aboutToShow();
    QVERIFY(s->bakiyeleriniGoster->isEnabled());
    bool seen = false;
    auto driver = whenShown<Tbakiyesiparisler>([&](Tbakiyesiparisler *b) {
        seen = true;
        QVERIFY(b->isMaximized());
        QCOMPARE(b->bagim, &m_bag);
        // The window gets its own record: not the chooser's, yet with the picked CARINO and the
        // same ADI.
        QVERIFY(b->bilgi && b->bilgi != &bilgi);
        QCOMPARE(b->bilgi->CARINO(), carino);
        QCOMPARE(b->bilgi->ADI(), bilgi.ADI());
        QCOMPARE(sutun(b->bakiyesepet, "IDNO"), sutun(server, "IDNO"));
        for (const char *f : {"ELDEKI", "ALINANSIPARIS", "VERILENSIPARIS"})
            QVERIFY2(b->grid()->isColumnShown(QString::fromLatin1(f)), f);
        // The ILKFIYAT column and F1 are shown only to the manager.
        QCOMPARE(b->grid()->isColumnShown(u"ILKFIYAT"), kind == 2);
        QCOMPARE(b->F1->isVisible(), kind == 2);
        b->close();
    });
    s->bakiyeleriniGoster->trigger();
    QVERIFY(seen);
    // A copy named the account, not the shared record.
    QCOMPARE(alanlar(bilgi), before);
    QVERIFY(s->isVisible());

    // Without a balances window the item is there but disabled.
    s->bakiyePenceresi = {};
    emit s->PopupMenu1->aboutToShow();
    QVERIFY(!s->bakiyeleriniGoster->isEnabled());
}

// ---------------------------------------------------------------------------------------------

void TstSecCari::mainWindowFollowsThePick()
{
    // The account with the most cart lines among the representative's, so the cart shows it.
    const int sepetli = m_server.db->scalar(u"SELECT a.id FROM accounts a JOIN cart_lines c ON c.account_id = a.id "
                                            "WHERE a.rep_id = ? AND a.active = 1 GROUP BY a.id ORDER BY COUNT(*) DESC, a.id LIMIT 1"_s,
                                            {m_repId}).value_or(0).toInt();
    QVERIFY(sepetli > 0);
    m_server.enroll(m_temsilci->name);
    // The window's default chooser must be set; the test drives that real chooser.
    TForm1 form(m_server.ayarlar());
    QVERIFY(form.cariSecimi);
    QSignalSpy started(&form, &TForm1::acilisBitti);
    QString ownerClass;
    // Each driver lists all accounts, picks carino and records the class of the chooser's parent.
    // Documents go to m_acilan as in pencere().
    auto secici = [&](int carino) {
        return whenShown<Tseccari>([&, carino](Tseccari *s) {
            ownerClass = QString::fromLatin1(s->parentWidget()->metaObject()->className());
            s->belgeAcici = [this](const QString &p) { m_acilan << p; };
            s->sBitBtn2->click();
            satiraGit(*s, carino);
            s->Button1->click();
        });
    };
    // Answers the log-in dialog with the representative's name and password.
    auto login = whenShown<Tgirisform>([&](Tgirisform *g) {
        g->adi->setText(m_temsilci->name);
        g->sifre->setText(m_temsilci->password);
        g->Button1->click();
    });
    {
        // The chooser's driver lives only for start-up, so it cannot answer the later choice.
        auto driver = secici(kIsik);
        QVERIFY(form.FormCreate());
    }
    // At start-up the chooser is parented to the log-in dialog; later, to the main window.
    QCOMPARE(ownerClass, u"vexor::Tgirisform"_s);
    QCOMPARE(form.sbilgi.CARINO(), kIsik);
    QCOMPARE(form.sbilgi.CariAdi(), kIsikAdi);
    // count() first covers the case where the signal fired before the wait began.
    QVERIFY(started.count() > 0 || started.wait(kWaitMs));
    QCOMPARE(form.cariadilbl->text(), kIsikAdi);
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QVERIFY(form.R1->isVisible() && form.R1->isEnabled());

    // "Başka Cari Seç": header, cart and stock list follow the new account.
    form.stokSekmesi->stok.setFields({{u"STOK_STOKNO"_s, FieldType::Int32, {}}});
    form.stokSekmesi->stok.appendRow();
    // Set up before the click, so the cart load that follows cannot be missed.
    QSignalSpy cartLoaded(form.sepetSekmesi, &TSepetSekmesi::sepetYuklendi);
    const QString sepetliAdi = m_server.db->scalar(u"SELECT name FROM accounts WHERE id = ?"_s, {sepetli})->toString();
    {
        // This driver answers the chooser that "Başka Cari Seç" opens.
        auto driver = secici(sepetli);
        form.musteritus->click();
    }
    QCOMPARE(ownerClass, u"vexor::TForm1"_s);
    QCOMPARE(form.sbilgi.CARINO(), sepetli);
    QCOMPARE(form.cariadilbl->text(), sepetliAdi);
    QVERIFY(cartLoaded.count() > 0 || cartLoaded.wait(kWaitMs));
    const int lines = m_server.db->scalar(u"SELECT COUNT(*) FROM cart_lines WHERE account_id = ?"_s, {sepetli})->toInt();
    QCOMPARE(form.sepetSekmesi->sepet.rowCount(), lines);
    // Every cart row carries the new account's number; e.g. 3 lines give three copies of its
    // CARINO.
    QCOMPARE(sirali(sutun(form.sepetSekmesi->sepet, "CARINO")), QStringList(lines, QString::number(sepetli)));
    QCOMPARE(form.stokSekmesi->stok.rowCount(), 0);
    // The stock tab's title shows the count of its emptied list.
    QCOMPARE(form.sekmeBasligi(form.sstoklistesi), u"0=Stok Listesi"_s);
}

void TstSecCari::reportsMenuItem_data()
{
    QTest::addColumn<int>("kind");
    // shown is whether the reports item is visible for that user type; the dealer gets none.
    QTest::addColumn<bool>("shown");
    QTest::newRow("representative") << 1 << true;
    QTest::newRow("sales manager") << 2 << true;
    QTest::newRow("dealer") << 3 << false;
}

// Signs in as each user type with the chooser replaced, then checks whether the reports item
// shows. When it does, the reports window must get its own clone of the connection and the shared
// record.
void TstSecCari::reportsMenuItem()
{
    QFETCH(int, kind);
    QFETCH(bool, shown);
    const std::optional<DemoServer::User> user = m_server.user(kind);
    QVERIFY(user);
    m_server.enroll(user->name);
    TForm1 form(m_server.ayarlar());
    // The chooser is replaced by one that just sets the user's account and returns 1, so no
    // chooser window shows.
    form.cariSecimi = [user](QWidget *, Connection &, TSonucBilgisi &bilgim) {
        bilgim.setCARINO(user->accountId);
        return 1;
    };
    QSignalSpy started(&form, &TForm1::acilisBitti);
    auto login = whenShown<Tgirisform>([&](Tgirisform *g) {
        g->adi->setText(user->name);
        g->sifre->setText(user->password);
        g->Button1->click();
    });
    QVERIFY(form.FormCreate());
    QVERIFY(started.count() > 0 || started.wait(kWaitMs));
    QCOMPARE(form.R1->isVisible(), shown);

    bool opened = false;
    bool ownClone = false;
    auto driver = whenShown<Traporform>([&](Traporform *r) {
        opened = true;
        // The clone has its own object but the same port and credentials, while the record is the
        // form's own, not a copy.
        ownClone = r->bag && r->bag.get() != &form.bagc && r->bag->Port == form.bagc.Port
                   && r->bag->UserName == user->name && r->bag->Password == user->password && r->sbilgi == &form.sbilgi;
        QCOMPARE(r->windowTitle(), u"Raporlar"_s);
        QVERIFY(r->isMaximized());
        r->close();
    });
    // The action is triggered even when hidden; for the dealer nothing may open.
    form.R1->trigger();
    QCOMPARE(opened, shown);
    QCOMPARE(ownClone, shown);
}

// ---------------------------------------------------------------------------------------------

std::unique_ptr<Traporform> TstSecCari::raporPenceresi(TSonucBilgisi &bilgi)
{
    // The window gets a clone of the shared connection, so its open state can be checked on its
    // own.
    auto r = std::make_unique<Traporform>();
    r->bag = m_bag.clone();
    r->sbilgi = &bilgi;
    r->show();
    if (!QTest::qWaitForWindowExposed(r.get()))
        return nullptr;
    return r;
}

// The reports window opens maximised on the orders tab with an empty list. Loading without
// changing the dates asks for today as both dates.
void TstSecCari::reportsWindowAsksForToday()
{
    TSonucBilgisi bilgi = oturum(m_temsilci->name);
    std::unique_ptr<Traporform> r = raporPenceresi(bilgi);
    QVERIFY(r);
    QVERIFY(r->isMaximized());
    QCOMPARE(r->sayfalar->currentWidget(), r->tabsiparis);
    QCOMPARE(r->siparis.rowCount(), 0);
    r->Button1->click();
    // Today's day number, the value both date arguments must carry.
    const double today = dateToDayNumber(QDate::currentDate());
    QCOMPARE(m_sunucu->listeler(), QStringList{u"siparis"_s});
    QCOMPARE(m_sunucu->tarihler().first(), (std::pair{today, today}));
    QVERIFY(m_presenter->requests.isEmpty());
    // The window's connection is closed again after the load.
    QVERIFY(!r->bag->isOpen());
}

// Loads a year of orders as the manager. It checks the grid's groups, their sums and counts, and
// its footers against totals built from the server's own rows.
void TstSecCari::ordersGroupedByRepresentative()
{
    // The sales manager sees the orders of every representative.
    TSonucBilgisi bilgi = oturum(m_mudur->name);
    std::unique_ptr<Traporform> r = raporPenceresi(bilgi);
    QVERIFY(r);
    const QDate from = QDate::currentDate().addYears(-1);
    r->tarih1->setDate(from);
    r->Button1->click();

    // The server's own rows for the same days.
    MemTable server;
    // The same call the window makes, from one year back to today, made directly on the shared
    // connection.
    callRemoteOnce(m_bag, bilgi, [&](RemoteCall &call) {
        copyReaderToTable(*call.proxy().RaporAlinanSiparisler(call.bilgi(), dateToDayNumber(from),
                                                              dateToDayNumber(QDate::currentDate())),
                          server);
    });
    QVERIFY(server.rowCount() > 0);
    // Per representative name, the sum of TUTAR and the number of rows, built from the server's
    // rows.
    QMap<QString, std::pair<double, int>> perName;
    const int nameCol = server.fieldIndex(u"SATICIADI");
    const int amountCol = server.fieldIndex(u"TUTAR");
    for (int row = 0; row < server.rowCount(); ++row) {
        auto &[sum, count] = perName[server.asString(row, nameCol)];
        sum += server.asDouble(row, amountCol);
        ++count;
    }
    QVERIFY2(perName.size() >= 2, "the demo data has orders of several representatives");

    // Fixed columns only, matched by name: the server's extra columns are dropped.
    QCOMPARE(r->siparis.fieldCount(), 17);
    QCOMPARE(r->siparis.fieldIndex(u"GENELTOPLAM"), -1);
    QCOMPARE(r->siparis.rowCount(), server.rowCount());
    // The same orders in the same order as the server sent them.
    QCOMPARE(sutun(r->siparis, "IDNO"), sutun(server, "IDNO"));
    QCOMPARE(r->siparis.field(r->siparis.fieldIndex(u"TUTAR")).displayFormat, u"#,###,##0.00"_s);

    GridView *grid = r->siparisGrid;
    GroupModel *groups = grid->groupModel();
    // One group per representative name, each collapsed at first.
    QCOMPARE(grid->groupCount(), perName.size());
    QStringList names;
    for (int g = 0; g < grid->groupCount(); ++g) {
        QVERIFY(!grid->isGroupExpanded(g));
        const QString name = groups->groupValueText(g);
        names << name;
        // Each group's TUTAR summary holds its sum and the TARIH summary its row count. Both must
        // match the totals built from the server rows, sums within 0.005.
        const SummaryValue sum = groups->groupSummary(g, grid->columnIndex(u"TUTAR"));
        const SummaryValue count = groups->groupSummary(g, grid->columnIndex(u"TARIH"));
        QVERIFY2(qAbs(sum.sum - perName.value(name).first) < 0.005, qPrintable(name));
        QCOMPARE(count.count, qint64(perName.value(name).second));
        QVERIFY(!groups->groupFooterText(g, grid->columnIndex(u"TUTAR")).isEmpty());
    }
    QStringList ascending = names;
    // Groups must come in locale-aware ascending order of name.
    std::sort(ascending.begin(), ascending.end(), [](const QString &a, const QString &b) {
        return QString::localeAwareCompare(a, b) < 0;
    });
    QCOMPARE(names, ascending);
    // The grouping column itself is hidden.
    QVERIFY(!grid->isColumnShown(u"SATICIADI"));
    // The grid footer: the same two over all rows.
    QCOMPARE(grid->footerValue(u"TARIH").count, qint64(server.rowCount()));
    double total = 0;
    for (const auto &[sum, count] : perName)
        total += sum;
    QVERIFY(qAbs(grid->footerValue(u"TUTAR").sum - total) < 0.005);
}

// Switching to the stock tab loads nothing. Loading there asks only for stocks, leaves the orders
// as they were, and puts the cursor on the first row. The footer sums must equal the column sums.
void TstSecCari::stocksLeaveTheOrdersAlone()
{
    TSonucBilgisi bilgi = oturum(m_mudur->name);
    std::unique_ptr<Traporform> r = raporPenceresi(bilgi);
    QVERIFY(r);
    r->tarih1->setDate(QDate::currentDate().addYears(-1));
    r->Button1->click();
    const QStringList orders = sutun(r->siparis, "IDNO");
    QVERIFY(!orders.isEmpty());

    r->sayfalar->setCurrentWidget(r->tabstok);
    // Switching tabs alone leaves the call log unchanged.
    QCOMPARE(m_sunucu->listeler(), QStringList{u"siparis"_s});  // switching loads nothing
    r->tarih1->setDate(QDate::currentDate().addDays(-7));
    r->Button1->click();
    QCOMPARE(m_sunucu->listeler(), (QStringList{u"siparis"_s, u"stok"_s}));
    QCOMPARE(sutun(r->siparis, "IDNO"), orders);
    QVERIFY(r->stok.rowCount() > 0);
    QCOMPARE(r->stokGrid->currentRow(), 0);
    // Each of these columns' footer sum must equal the plain sum of its rows, within 0.005.
    for (const char *f : {"MIKTAR", "NETTUTAR", "TLVERGI", "TUTAR"}) {
        double sum = 0;
        const int c = r->stok.fieldIndex(QString::fromLatin1(f));
        for (int row = 0; row < r->stok.rowCount(); ++row)
            sum += r->stok.asDouble(row, c);
        QVERIFY2(qAbs(r->stokGrid->footerValue(QString::fromLatin1(f)).sum - sum) < 0.005, f);
    }
}

// Once the window's connection points at a closed port, a load fails without a message and keeps
// the orders already shown.
void TstSecCari::reportsWindowWithoutConnection()
{
    TSonucBilgisi bilgi = oturum(m_mudur->name);
    std::unique_ptr<Traporform> r = raporPenceresi(bilgi);
    QVERIFY(r);
    r->tarih1->setDate(QDate::currentDate().addYears(-1));
    r->Button1->click();
    const QStringList orders = sutun(r->siparis, "IDNO");
    QVERIFY(!orders.isEmpty());
    // Only the window's cloned connection changes; the shared one stays pointed at the server.
    r->bag->Port = closedLoopbackPort();
    r->Button1->click();
    // Silent: the list as it was, no message, no report.
    QCOMPARE(sutun(r->siparis, "IDNO"), orders);
    QVERIFY(m_presenter->requests.isEmpty());
    // The failed load never reached the server; only the first load is recorded.
    QCOMPARE(m_sunucu->listeler().size(), 1);
}

int main(int argc, char **argv)
{
    // Turns off the web engine's sandbox for this process.
    qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
    // Context sharing must be set before the application object is created.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    VexorApplication app(argc, argv);
    applyVexorStyle(app);
    TstSecCari test;
    // Lets QtTest find test data relative to this source file.
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_seccari.moc"
