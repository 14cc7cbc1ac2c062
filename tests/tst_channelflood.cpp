// The notification channel under a flood of polls with made-up client ids, each dropped right
// after it is sent: by strangers without credentials and by a logged-in dealer. A real client
// logged in as someone else must still register and receive a broadcast, and neither the
// strangers nor the dealer can take its id over or make it leave.
#include "signin.h"

#include "appserver.h"
#include "channel.h"
#include "seed/demodata.h"
#include "servermethods.h"
#include "storage/database.h"

#include "server/channelmanager.h"
#include "recordingcallback.h"
#include "server/command.h"
#include "server/connection.h"

#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <mutex>

using namespace vexor;
using namespace std::chrono_literals;

namespace {

QByteArray channelRequest(const char *path, const QString &client, const std::string &authorization)
{
    const QByteArray body = QJsonDocument(QJsonObject{{QStringLiteral("channel"), QStringLiteral("Morvane")},
                                                      {QStringLiteral("client"), client},
                                                      {QStringLiteral("callbacks"), QJsonArray{QStringLiteral("Morvane")}}})
                                .toJson(QJsonDocument::Compact);
    QByteArray request = QByteArray("POST /datasnap/channel/") + path + " HTTP/1.1\r\nHost: vexor\r\nContent-Type: application/json\r\n";
    if (!authorization.empty())
        request += "Authorization: " + QByteArray::fromStdString(authorization) + "\r\n";
    return request + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body;
}

QByteArray pollRequest(const QString &client, const std::string &authorization)
{
    return channelRequest("poll", client, authorization);
}

// Sends one request on a connection of its own and returns the answer's first bytes.
QByteArray exchange(quint16 port, const QByteArray &request)
{
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {};
    socket.write(request);
    if (!socket.waitForReadyRead(10000))
        return {};
    return socket.readAll();
}

} // namespace

class TestChannelFlood : public QObject
{
    Q_OBJECT

private slots:
    void floodLeavesRoomForLoggedInClients_data();
    void floodLeavesRoomForLoggedInClients();
};

void TestChannelFlood::floodLeavesRoomForLoggedInClients_data()
{
    QTest::addColumn<bool>("floodSignedIn");
    QTest::newRow("strangers") << false;
    QTest::newRow("a logged-in dealer") << true;
}

void TestChannelFlood::floodLeavesRoomForLoggedInClients()
{
    QFETCH(bool, floodSignedIn);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    auto db = Database::create(dir.filePath(QStringLiteral("flood.db")));
    DemoOptions demo;
    demo.stocks = 50;
    demo.accounts = 4;
    seedDemoData(*db, demo);
    QSqlQuery q = db->exec(QStringLiteral("SELECT name FROM users WHERE kind IN (0, 3, 4) AND active = 1 ORDER BY id LIMIT 2"));
    QStringList dealers;
    while (q.next())
        dealers << q.value(0).toString();
    QCOMPARE(dealers.size(), 2);

    ServerSettings settings;
    settings.port = 0;
    ChannelOptions options;
    options.holdTime = 2s;
    // A table small enough that the flood below would fill it many times over.
    options.maxClients = 200;
    AppServer server(settings, std::make_shared<TServerMethods1>(settings, db), options);
    server.start();

    const std::string flooder = floodSignedIn ? test::basicAuthorization(dealers[0]) : std::string();
    for (int i = 0; i < 1500; ++i) {
        QTcpSocket socket;
        socket.connectToHost(QStringLiteral("127.0.0.1"), server.port());
        QVERIFY(socket.waitForConnected(5000));
        socket.write(pollRequest(QStringLiteral("uydurma-%1").arg(i), flooder));
        QVERIFY(socket.waitForBytesWritten(5000));
        socket.abort();
    }
    // Every poll of the flood has been dealt with once a poll behind it is answered. Until the
    // server has noticed the dropped connections, the per-address cap may still turn it away
    // with 503; it is asked again then.
    {
        QByteArray answer;
        QElapsedTimer waited;
        waited.start();
        do {
            QTcpSocket last;
            last.connectToHost(QStringLiteral("127.0.0.1"), server.port());
            QVERIFY(last.waitForConnected(5000));
            last.write(pollRequest(QStringLiteral("uydurma-son"), flooder));
            QVERIFY(last.waitForReadyRead(10000));
            answer = last.readAll();
            if (answer.startsWith("HTTP/1.1 503"))
                QTest::qWait(100);
        } while (answer.startsWith("HTTP/1.1 503") && waited.elapsed() < 10000);
        QVERIFY2(answer.startsWith(floodSignedIn ? "HTTP/1.1 200" : "HTTP/1.1 401"), answer.constData());
    }
    QVERIFY2(server.channel().clients().size() <= options.maxClientsPerUser,
             qPrintable(QString::number(server.channel().clients().size())));

    ChannelManager manager;
    manager.HostName = QStringLiteral("127.0.0.1");
    manager.Port = server.port();
    manager.UserName = dealers[1];
    manager.Password = test::kDemoPassword;
    auto callback = std::make_shared<RecordingCallback>();
    manager.registerCallback(callback);
    const QString id = manager.clientId();
    QTRY_VERIFY_WITH_TIMEOUT(([&] {
                                 for (const auto &c : server.channel().clients())
                                     if (c.client == id && c.waiting)
                                         return true;
                                 return false;
                             }()),
                             10000);

    // Another user cannot take the real client's id over, nor make it leave: a dealer is
    // refused as not the owner, a stranger as not logged in.
    const QByteArray refused = floodSignedIn ? "HTTP/1.1 403" : "HTTP/1.1 401";
    if (floodSignedIn) {
        const QByteArray answer = exchange(server.port(), pollRequest(id, flooder));
        QVERIFY2(answer.startsWith(refused), answer.constData());
    }
    {
        const QByteArray answer = exchange(server.port(), channelRequest("leave", id, flooder));
        QVERIFY2(answer.startsWith(refused), answer.constData());
    }
    // Still waiting, with the poll it had.
    bool waiting = false;
    for (const auto &c : server.channel().clients())
        waiting = waiting || (c.client == id && c.waiting);
    QVERIFY2(waiting, "a foreign leave dropped the client");

    const QJsonObject argument{{QStringLiteral("yenile"), true}};
    const auto sent = server.channel().broadcast(argument);
    QVERIFY(sent.deliveries >= 1);
    QTRY_COMPARE_WITH_TIMEOUT(callback->arguments().size(), 1, 10000);
    QCOMPARE(callback->arguments().at(0), QJsonValue(argument));
    manager.stop();
    server.stop();
}

QTEST_GUILESS_MAIN(TestChannelFlood)
#include "tst_channelflood.moc"
