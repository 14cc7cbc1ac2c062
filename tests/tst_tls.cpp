// vexor-server over TLS with a certificate made for the test (openssl CLI): the client's
// connection, trusting that certificate, logs in, searches, fills the cart, orders and gets a
// broadcast on the channel; a connection that does not trust the certificate fails before
// anything is sent; plain HTTP on another address than loopback is refused without a setting.
#include "appserver.h"
#include "servermethods.h"
#include "signin.h"

#include "seed/demodata.h"
#include "storage/database.h"

#include "common/memtable.h"
#include "server/baglantiu.h"
#include "server/channelmanager.h"
#include "recordingcallback.h"
#include "server/command.h"
#include "server/connection.h"
#include "server/errors.h"
#include "proxim.h"

#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

using namespace vexor;

namespace {

// A self-signed certificate for localhost and 127.0.0.1, as scripts/run.sh makes one.
bool makeCertificate(const QString &dir, const QString &name)
{
    // findExecutable returns an empty string when openssl is not on the search path, and qFatal
    // then stops the whole run, since every test case needs the certificate.
    const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
    if (openssl.isEmpty())
        qFatal("the openssl program is needed to make a test certificate; scripts/install-deps.sh installs it");
    QProcess p;
    p.start(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                      QStringLiteral("-nodes"), QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                      QStringLiteral("/CN=localhost"), QStringLiteral("-addext"),
                      QStringLiteral("subjectAltName=DNS:localhost,IP:127.0.0.1"), QStringLiteral("-keyout"),
                      dir + u'/' + name + QStringLiteral(".key"), QStringLiteral("-out"), dir + u'/' + name + QStringLiteral(".pem")});
    // A run longer than 60 seconds and a nonzero exit code both give false, and initTestCase's
    // QVERIFY then fails.
    return p.waitForFinished(60000) && p.exitCode() == 0;
}

} // namespace

class TestTls : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void clientWorksEndToEnd();
    void untrustedCertificateSendsNothing_data();
    void untrustedCertificateSendsNothing();
    void plainHttpOnlyOnLoopback();
    void broadcastCommandReachesTheTlsServer();

private:
    std::unique_ptr<Connection> connection(const QString &caFile);

    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    std::unique_ptr<AppServer> m_server;
};

void TestTls::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(makeCertificate(m_dir.path(), QStringLiteral("server")));
    // A second, unrelated self-signed certificate that untrustedCertificateSendsNothing uses as a
    // CA that did not sign the server's certificate.
    QVERIFY(makeCertificate(m_dir.path(), QStringLiteral("stranger")));
    m_db = Database::create(m_dir.filePath(QStringLiteral("tls.db")));
    DemoOptions options;
    // clientWorksEndToEnd relies on the seed holding a stock matching "FREN", the DEMO-BAYI
    // machine with user BAYI, and a cargo firm of kind 1.
    options.stocks = 300;
    options.accounts = 8;
    seedDemoData(*m_db, options);
    ServerSettings settings;
    // Port 0 lets the system choose a free port, and the tests read the real one through
    // m_server->port().
    settings.port = 0;
    settings.tlsCertificate = m_dir.filePath(QStringLiteral("server.pem"));
    // With both a certificate and its key set, the server's transport is TLS, as
    // plainHttpOnlyOnLoopback checks on transport().
    settings.tlsKey = m_dir.filePath(QStringLiteral("server.key"));
    m_server = std::make_unique<AppServer>(settings, std::make_shared<TServerMethods1>(settings, m_db));
    m_server->start();
}

void TestTls::cleanupTestCase()
{
    // The server is destroyed before the test drops its own database handle.
    m_server.reset();
    m_db.reset();
}

std::unique_ptr<Connection> TestTls::connection(const QString &caFile)
{
    // Each call builds a fresh, unopened connection, so a caller can watch open() itself throw.
    auto c = std::make_unique<Connection>();
    c->HostName = QStringLiteral("127.0.0.1");
    c->Port = m_server->port();
    c->Tls = true;
    // An empty CaFile leaves verification to the system's authorities, which did not sign this
    // self-signed certificate.
    c->CaFile = caFile;
    c->ConnectTimeoutMs = 5000;
    test::signIn(*c, QStringLiteral("BAYI"));
    return c;
}

void TestTls::clientWorksEndToEnd()
{
    // The server's certificate is self-signed, so it serves as its own CA.
    auto con = connection(m_dir.filePath(QStringLiteral("server.pem")));
    con->open();
    // Clones keep TLS and the credentials: a worker's connection works the same.
    auto clone = con->clone();
    clone->open();
    TServerMethods1Client proxy(clone.get());
    TSonucBilgisi bilgi;
    // A record the proxy returns belongs to the proxy and stays valid only until that method runs
    // again, so bilgi keeps its own copy.
    bilgi.Kopyala(*proxy.BuyukGetir(QStringLiteral("DEMO-BAYI")));
    QCOMPARE(bilgi.ADI(), QStringLiteral("BAYI"));
    QCOMPARE(bilgi.SIFRE(), test::kDemoPassword);
    // The proxy consumes and frees each record passed in, so every call needs a fresh copy of
    // bilgi.
    auto copy = [&] {
        auto r = std::make_unique<TSonucBilgisi>();
        r->Kopyala(bilgi);
        return r;
    };
    const MemTable found = proxy.StokAraGetir(QStringLiteral("FREN"), copy());
    QVERIFY(found.rowCount() > 0);
    // The stock number is read as a double from the first row and truncated to qint32.
    const qint32 stock = qint32(found.asDouble(0, found.fieldIndex(u"STOK_STOKNO")));
    // Emptying the cart first makes SepetVer2 return exactly the one line added below, whatever
    // earlier runs left.
    proxy.SepetHepsiniSil(copy());
    QCOMPARE(proxy.SepetEkle2(copy(), bilgi.CARINO(), stock, QString(), QString(), 2, 18, 0, 0, bilgi.Sirano(), 0, 0, 0, 0), 1);
    QCOMPARE(proxy.SepetVer2(bilgi.CARINO()).rowCount(), 1);
    // Counting orders before and after shows that SiparisKaydet stored exactly one row through the
    // TLS connection.
    const qint64 orders = m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders"))->toLongLong();
    // The lowest firm_id of kind 1 is taken, so the choice is the same on every run.
    const int firm = m_db->scalar(QStringLiteral("SELECT MIN(firm_id) FROM cargo_firm_kinds WHERE kind_id = 1"))->toInt();
    QVERIFY(proxy.SiparisKaydet(copy(), bilgi.CARINO(), 1, 1, QStringLiteral("TLS"), bilgi.Sirano(), firm));
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM orders"))->toLongLong(), orders + 1);

    // The notification channel over the same TLS port.
    ChannelManager channel;
    // The channel copies host, port, credentials and CA from the connection, so it signs in as the
    // same user on the same TLS port.
    channel.HostName = con->HostName;
    channel.Port = con->Port;
    channel.UserName = con->UserName;
    channel.Password = con->Password;
    channel.Tls = true;
    channel.CaFile = con->CaFile;
    auto callback = std::make_shared<RecordingCallback>();
    channel.registerCallback(callback);
    // Channel registration finishes asynchronously, so the broadcast is repeated until one is
    // delivered. Repeats can reach the callback more than once, which is why only the first
    // argument is checked.
    QTRY_VERIFY_WITH_TIMEOUT(m_server->channel().broadcast(QJsonObject{{QStringLiteral("yenile"), true}}).deliveries > 0, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!callback->arguments().isEmpty(), 10000);
    QCOMPARE(callback->arguments().first().toObject().value(QStringLiteral("yenile")).toBool(), true);
    channel.stop();
}

void TestTls::untrustedCertificateSendsNothing_data()
{
    QTest::addColumn<QString>("caFile");
    QTest::newRow("the system's authorities") << QString();
    QTest::newRow("another certificate") << QStringLiteral("stranger.pem");
}

void TestTls::untrustedCertificateSendsNothing()
{
    QFETCH(QString, caFile);
    // COALESCE gives '' for a machine that has never logged in, so the comparison holds in that
    // case too.
    const QString lastLogin = m_db->scalar(QStringLiteral("SELECT COALESCE(last_login_at, '') FROM machines WHERE machine_id = 'DEMO-BAYI'"))
                                  ->toString();
    auto con = connection(caFile.isEmpty() ? QString() : m_dir.filePath(caFile));
    QVERIFY_THROWS_EXCEPTION(ConnectionError, con->open());
    QVERIFY(!con->isOpen());
    // Not a byte of a request went out: the log-in the server would have noted never came.
    QVERIFY_THROWS_EXCEPTION(InvalidOperation, con->post("call", R"({"command":"TServerMethods1.BuyukGetir","params":["DEMO-BAYI"]})"));
    QCOMPARE(m_db->scalar(QStringLiteral("SELECT COALESCE(last_login_at, '') FROM machines WHERE machine_id = 'DEMO-BAYI'"))->toString(),
             lastLogin);
}

void TestTls::plainHttpOnlyOnLoopback()
{
    ServerSettings settings;
    settings.host = QStringLiteral("0.0.0.0");
    settings.port = 0;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, settings.transport());
    settings.allowPlainHttp = true;
    // An empty result from transport() means plain HTTP.
    QVERIFY(!settings.transport());
    settings.host = QStringLiteral("127.0.0.1");
    settings.allowPlainHttp = false;
    // Loopback accepts plain HTTP with no setting.
    QVERIFY(!settings.transport());
    settings.tlsCertificate = m_dir.filePath(QStringLiteral("server.pem"));
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, settings.transport()); // a certificate without its key
    settings.tlsKey = m_dir.filePath(QStringLiteral("server.key"));
    QVERIFY(settings.transport());
    // A plain client on the TLS port gets no answer it could take for the server's.
    Connection plain;
    plain.HostName = QStringLiteral("127.0.0.1");
    plain.Port = m_server->port();
    plain.ConnectTimeoutMs = 3000;
    // Only the thrown exception is checked; the TLS listener gives this client nothing it accepts
    // as a reply.
    QVERIFY_THROWS_EXCEPTION(VexorError, plain.open());
}

// The administrator's broadcast goes through the server's own loopback listener, so the
// command works although the remote-method port speaks only TLS.
void TestTls::broadcastCommandReachesTheTlsServer()
{
    // The test never creates yok.ini; --port names the running server, and the message is JSON
    // text.
    const QStringList arguments{QStringLiteral("vexor-server"), QStringLiteral("broadcast"), QStringLiteral("--config"),
                                m_dir.filePath(QStringLiteral("yok.ini")), QStringLiteral("--port"),
                                QString::number(m_server->port()), QStringLiteral("--message"), QStringLiteral(R"({"tls":true})")};
    QCOMPARE(runBroadcastCommand(arguments), 0);
    // The newest notification is last, and its argument must equal the parsed --message object.
    const auto notes = m_server->channel().recentNotifications();
    QVERIFY(!notes.empty());
    QCOMPARE(notes.back().argument, QJsonValue(QJsonObject{{QStringLiteral("tls"), true}}));
}

// QTEST_GUILESS_MAIN runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestTls)
#include "tst_tls.moc"
