// vexor-server when clients take more than it can give: file handles run out, too many
// connections, connections that never finish their header, bodies that would not fit in
// memory. The server must stay calm, answer clearly and let clients in again afterwards.
#include "appserver.h"
#include "seed/demodata.h"
#include "servermethods_skeleton.h"
#include "storage/database.h"

#include "server/connection.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/resource.h>
#include <unistd.h>

using namespace vexor;

namespace {

const QByteArray kHello = "GET /datasnap/hello HTTP/1.1\r\nHost: vexor\r\n\r\n";

// Sends a request on a fresh connection and returns the status line's code; 0 when the
// connection closed without an answer.
int statusOf(QTcpSocket &socket, const QByteArray &request, int waitMs = 5000)
{
    socket.write(request);
    socket.waitForBytesWritten(waitMs);
    QByteArray reply;
    QDeadlineTimer deadline(waitMs);
    // An answer that came with the server's close is already in the socket's buffer.
    reply += socket.readAll();
    while (!reply.contains("\r\n") && !deadline.hasExpired()) {
        if (!socket.waitForReadyRead(int(std::max<qint64>(1, deadline.remainingTime()))))
            break;
        reply += socket.readAll();
    }
    reply += socket.readAll();
    static const QRegularExpression statusLine(QStringLiteral("^HTTP/1\\.1 (\\d{3})"));
    const auto m = statusLine.match(QString::fromLatin1(reply));
    return m.hasMatch() ? m.captured(1).toInt() : 0;
}

std::unique_ptr<QTcpSocket> connectTo(quint16 port)
{
    auto socket = std::make_unique<QTcpSocket>();
    socket->connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket->waitForConnected(5000))
        return nullptr;
    return socket;
}

// Tries `attempt` until it succeeds once, for a few seconds; each try has side effects (a
// connection), so it is not repeated after success.
bool eventually(const std::function<bool()> &attempt, int ms = 5000)
{
    QDeadlineTimer deadline(ms);
    while (!deadline.hasExpired()) {
        if (attempt())
            return true;
        QTest::qWait(50);
    }
    return false;
}

// Processor time a process has used so far, in seconds.
double cpuSeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray text = stat.readAll();
    // Fields after the command name (which may hold blanks) start at its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    const double ticks = double(sysconf(_SC_CLK_TCK));
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / ticks;
}

// Reports that run until the test lets them go, and an echo that answers at once.
class SlowReports : public TServerMethods1Skeleton
{
public:
    std::atomic<int> running{0};
    std::mutex lock;
    std::condition_variable released;
    bool go = false;

    EncodedTable RaporAlinanSiparisler(std::unique_ptr<TSonucBilgisi>, double, double) override
    {
        ++running;
        std::unique_lock guard(lock);
        released.wait(guard, [this] { return go; });
        return EncodedTable{R"({"columns":[],"rows":[]})"};
    }
    QString EchoString(const QString &value) override { return value; }

    void release()
    {
        std::lock_guard guard(lock);
        go = true;
        released.notify_all();
    }
};

Connection::Reply post(quint16 port, const QByteArray &body)
{
    Connection con;
    con.HostName = QStringLiteral("127.0.0.1");
    con.Port = port;
    con.ReadTimeoutMs = 10000;
    con.open();
    return con.post("call", std::string_view(body.constData(), size_t(body.size())));
}

} // namespace

class TestLimits : public QObject
{
    Q_OBJECT

private slots:
    void fileHandlesRunOut();
    void connectionCaps_data();
    void connectionCaps();
    void unfinishedHeaderIsDropped();
    void bodiesBeyondTheBudgetAreRefused();
    void shortCallsPassLongOnes();

private:
    std::unique_ptr<AppServer> startServer(const std::function<void(ServerSettings &)> &adjust);
};

std::unique_ptr<AppServer> TestLimits::startServer(const std::function<void(ServerSettings &)> &adjust)
{
    ServerSettings settings;
    settings.port = 0;
    adjust(settings);
    auto server = std::make_unique<AppServer>(settings, std::make_shared<TServerMethods1Skeleton>());
    server->start();
    return server;
}

// The server started with 64 file handles and more idle connections than that: it must not
// spin while it cannot accept, and a new client gets in once the idle ones are dropped.
void TestLimits::fileHandlesRunOut()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        auto db = Database::create(dir.filePath(QStringLiteral("limits.db")));
        DemoOptions options;
        options.stocks = 50;
        options.accounts = 4;
        seedDemoData(*db, options);
    }
    QFile ini(dir.filePath(QStringLiteral("vexor-server.ini")));
    QVERIFY(ini.open(QIODevice::WriteOnly));
    ini.write("[server]\nheadertimeout=2\n");
    ini.close();

    QProcess server;
    server.setProgram(QStringLiteral(VEXOR_SERVER_PROGRAM));
    server.setArguments({QStringLiteral("--config"), ini.fileName(), QStringLiteral("--port"), QStringLiteral("0"),
                         QStringLiteral("--web-port"), QStringLiteral("0"), QStringLiteral("--db"),
                         dir.filePath(QStringLiteral("limits.db"))});
    server.setChildProcessModifier([] {
        const rlimit limit{64, 64};
        setrlimit(RLIMIT_NOFILE, &limit);
    });
    server.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    server.start();
    QVERIFY(server.waitForStarted());
    auto stopServer = qScopeGuard([&] {
        server.terminate();
        if (!server.waitForFinished(15000))
            server.kill();
    });
    QByteArray out;
    static const QRegularExpression listening(QStringLiteral("listening on [^:]+:(\\d+)"));
    QRegularExpressionMatch m;
    QDeadlineTimer started(30000);
    while (!(m = listening.match(QString::fromUtf8(out))).hasMatch() && !started.hasExpired()) {
        server.waitForReadyRead(1000);
        out += server.readAllStandardOutput();
    }
    QVERIFY2(m.hasMatch(), out.constData());
    const auto port = quint16(m.captured(1).toUInt());

    std::vector<std::unique_ptr<QTcpSocket>> idle;
    for (int i = 0; i < 100; ++i) {
        auto socket = connectTo(port); // the backlog takes them even when the server cannot
        QVERIFY(socket);
        idle.push_back(std::move(socket));
    }
    const double before = cpuSeconds(server.processId());
    QTest::qWait(1500);
    const double used = cpuSeconds(server.processId()) - before;
    QVERIFY2(used < 0.075, qPrintable(QStringLiteral("%1 s of processor time in 1.5 s").arg(used)));

    // Behind the idle ones a real client waits; it is answered once their time is up.
    auto client = connectTo(port);
    QVERIFY(client);
    QCOMPARE(statusOf(*client, kHello, 20000), 200);
}

void TestLimits::connectionCaps_data()
{
    QTest::addColumn<int>("total");
    QTest::addColumn<int>("perAddress");
    QTest::newRow("all connections") << 6 << 1000;
    QTest::newRow("one address") << 1000 << 6;
}

void TestLimits::connectionCaps()
{
    QFETCH(int, total);
    QFETCH(int, perAddress);
    auto server = startServer([&](ServerSettings &s) {
        s.maxConnections = total;
        s.maxConnectionsPerAddress = perAddress;
    });
    std::vector<std::unique_ptr<QTcpSocket>> open;
    for (int i = 0; i < 6; ++i) {
        open.push_back(connectTo(server->port()));
        QVERIFY(open.back());
        QCOMPARE(statusOf(*open.back(), kHello), 200);
    }
    auto extra = connectTo(server->port());
    QVERIFY(extra);
    QCOMPARE(statusOf(*extra, kHello), 503);
    QVERIFY(extra->waitForDisconnected(5000) || extra->state() == QAbstractSocket::UnconnectedState);

    // One leaves, one more gets in.
    open.front()->disconnectFromHost();
    open.erase(open.begin());
    QVERIFY(eventually([&] {
        auto again = connectTo(server->port());
        return again && statusOf(*again, kHello) == 200;
    }));
    // The connections that were in are still served.
    QCOMPARE(statusOf(*open.back(), kHello), 200);
}

void TestLimits::unfinishedHeaderIsDropped()
{
    auto server = startServer([](ServerSettings &s) { s.headerTimeoutSeconds = 1; });
    auto slow = connectTo(server->port());
    QVERIFY(slow);
    slow->write("POST /datasnap/call HTTP/1.1\r\nHost: vexor\r\n");
    QVERIFY(slow->waitForBytesWritten(1000));
    // A connection that has asked once may rest longer than a new one may take for its header.
    auto resting = connectTo(server->port());
    QVERIFY(resting);
    QCOMPARE(statusOf(*resting, kHello), 200);

    QVERIFY(slow->waitForDisconnected(5000));
    QCOMPARE(resting->state(), QAbstractSocket::ConnectedState);
    QCOMPARE(statusOf(*resting, kHello), 200);
}

// Bodies held at once are bounded: with room for one large body, a second large one is
// refused before it is read, while a small call still goes through.
void TestLimits::bodiesBeyondTheBudgetAreRefused()
{
    auto server = startServer([](ServerSettings &s) { s.bodyMemoryMegabytes = 8; });
    const QByteArray large = "POST /datasnap/call HTTP/1.1\r\nHost: vexor\r\nContent-Type: application/json\r\n"
                             "Content-Length: 8000000\r\n\r\n";
    auto first = connectTo(server->port());
    QVERIFY(first);
    first->write(large);
    first->write(QByteArray(1000, ' '));
    QVERIFY(first->waitForBytesWritten(1000));
    QTest::qWait(200);

    auto second = connectTo(server->port());
    QVERIFY(second);
    QCOMPARE(statusOf(*second, large), 503);

    const QByteArray call = R"({"command":"TServerMethods1.EchoString","params":["x"]})";
    auto small = connectTo(server->port());
    QVERIFY(small);
    QCOMPARE(statusOf(*small, "POST /datasnap/call HTTP/1.1\r\nHost: vexor\r\nContent-Length: " + QByteArray::number(call.size())
                                  + "\r\n\r\n" + call),
             501); // the bare skeleton answers "not available": the call itself was taken

    // The first one gives up; its room is free again.
    first->disconnectFromHost();
    QVERIFY(eventually([&] {
        auto again = connectTo(server->port());
        return again && statusOf(*again, large, 1000) != 503;
    }));
}

// More long calls than there are workers of any kind: a short call still runs at once, since
// calls marked @long never take the short calls' workers.
void TestLimits::shortCallsPassLongOnes()
{
    ServerSettings settings;
    settings.port = 0;
    settings.workerThreads = 1;
    settings.longWorkerThreads = 1;
    auto methods = std::make_shared<SlowReports>();
    AppServer server(settings, methods);
    server.start();
    auto letGo = qScopeGuard([&] { methods->release(); });
    const quint16 port = server.port();
    std::vector<int> reportStatus(3, 0);
    std::vector<std::thread> reports;
    for (size_t i = 0; i < reportStatus.size(); ++i) {
        reports.emplace_back([&, i] {
            try {
                reportStatus[i] = post(port, R"({"command":"TServerMethods1.RaporAlinanSiparisler","params":[null,0,0]})").status;
            } catch (const std::exception &) {
                reportStatus[i] = -1;
            }
        });
    }
    QTRY_COMPARE(methods->running.load(), 1); // one runs, the others wait for the long worker

    const Connection::Reply echo = post(port, R"({"command":"TServerMethods1.EchoString","params":["kisa"]})");
    QCOMPARE(echo.status, 200);
    QVERIFY(QByteArray::fromStdString(echo.body).contains("kisa"));
    QCOMPARE(methods->running.load(), 1);

    methods->release();
    for (auto &t : reports)
        t.join();
    QCOMPARE(reportStatus, std::vector<int>(3, 200));
    server.stop();
}

QTEST_GUILESS_MAIN(TestLimits)
#include "tst_limits.moc"
