// The notification channel: long polls against a real vexor-server endpoint on an OS-picked
// loopback port, the administrator's broadcast, and the client's ChannelManager.
#include "appserver.h"
#include "channel.h"

#include "server/channelmanager.h"
#include "recordingcallback.h"
#include "server/command.h"
#include "server/connection.h"
#include "server/errors.h"
#include "servermethods_skeleton.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>

using namespace vexor;
using namespace std::chrono_literals;

namespace {

// One notification as a poller parsed it from a poll answer: the id the server gave it, the
// callback name it is meant for, and the argument of the broadcast, kept as the raw JSON value so
// tests can compare it with what was sent.
struct Delivered
{
    qint64 id = 0;
    QString callback;
    QJsonValue argument;
};

// The parsed result of one poll. errorClass is taken from error.class in the body and stays empty
// when the body has no error object, so a 200 answer normally leaves it empty.
struct PollAnswer
{
    int status = 0;
    QList<Delivered> notifications;
    QString errorClass;
};

// One client of the channel speaking the wire protocol by hand, on its own connection.
class Poller
{
public:
    // Only stores the poller's identity and points its Connection at the loopback address; nothing
    // goes over the wire until the first poll().
    Poller(quint16 port, QString client, QStringList callbacks, QString channel = kDefaultChannelName)
        : m_client(std::move(client))
        , m_callbacks(std::move(callbacks))
        , m_channel(std::move(channel))
    {
        m_connection.HostName = QStringLiteral("127.0.0.1");
        m_connection.Port = port;
    }

    // Builds the compact JSON body of a poll. The manager field is always "MorvaneId", which the
    // admin page and clientInfo checks later read back. Tests that need a raw socket reuse this so
    // their body matches what poll() sends.
    static QByteArray envelope(const QString &channel, const QString &client, const QStringList &callbacks,
                               const QJsonArray &replies)
    {
        const QJsonObject o{{QStringLiteral("channel"), channel},
                            {QStringLiteral("manager"), QStringLiteral("MorvaneId")},
                            {QStringLiteral("client"), client},
                            {QStringLiteral("callbacks"), QJsonArray::fromStringList(callbacks)},
                            {QStringLiteral("replies"), replies}};
        return QJsonDocument(o).toJson(QJsonDocument::Compact);
    }

    // Opens the connection on first use and keeps it between polls, then posts the envelope with
    // any replies to earlier deliveries. A body that is not a JSON object parses to an empty
    // object, so notifications and errorClass come back empty and only status tells what happened.
    PollAnswer poll(const QJsonArray &replies = {})
    {
        if (!m_connection.isOpen())
            m_connection.open();
        const Connection::Reply r = m_connection.post("channel/poll",
                                                      envelope(m_channel, m_client, m_callbacks, replies).toStdString());
        PollAnswer a;
        a.status = r.status;
        const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object();
        a.errorClass = o.value(QStringLiteral("error")).toObject().value(QStringLiteral("class")).toString();
        for (const QJsonValue &v : o.value(QStringLiteral("notifications")).toArray()) {
            const QJsonObject n = v.toObject();
            a.notifications.append({qint64(n.value(QStringLiteral("id")).toDouble()),
                                    n.value(QStringLiteral("callback")).toString(), n.value(QStringLiteral("argument"))});
        }
        return a;
    }

    // Builds a success reply that echoes the delivery's id and callback, which is how the channel
    // matches it to a delivery. An error reply carries "error" instead of "reply" and is built by
    // hand where a test needs one.
    static QJsonObject reply(const Delivered &d, const QJsonValue &value)
    {
        return {{QStringLiteral("id"), d.id}, {QStringLiteral("callback"), d.callback}, {QStringLiteral("reply"), value}};
    }

private:
    // One Connection per Poller, so every poller, and every thread that owns one, speaks on its
    // own socket.
    Connection m_connection;
    QString m_client;
    QStringList m_callbacks;
    QString m_channel;
};

// Port 0 lets the OS pick a free port, read back through server->port(). An explicit port is only
// passed when a manager is already aiming at a known port before the server exists.
std::unique_ptr<AppServer> startServer(ChannelOptions options, quint16 port = 0)
{
    ServerSettings settings;
    settings.port = port;
    auto server = std::make_unique<AppServer>(settings, std::make_shared<TServerMethods1Skeleton>(), options);
    server->start();
    return server;
}

// A 300 ms hold keeps polls that find nothing short, so tests that only need registration or an
// empty answer do not wait long; every other option keeps its default.
ChannelOptions shortHold()
{
    ChannelOptions o;
    o.holdTime = 300ms;
    return o;
}

// Linear scan over a snapshot from channel.clients(). It returns nullopt when the name is not
// registered, which tests use both to find a client and to prove it was forgotten.
std::optional<NotificationChannel::ClientInfo> clientInfo(const NotificationChannel &channel, const QString &client)
{
    for (const auto &c : channel.clients()) {
        if (c.client == client)
            return c;
    }
    return std::nullopt;
}

// True only when the client is registered and the server is holding one of its polls right now; an
// unknown client counts as not waiting.
bool isWaiting(const NotificationChannel &channel, const QString &client)
{
    const auto c = clientInfo(channel, client);
    return c && c->waiting;
}

// A plain HTTP/1.1 exchange that closes the connection, for requests the Connection class does
// not make (GET of an admin page).
std::pair<int, QByteArray> httpExchange(quint16 port, const QByteArray &method, const QByteArray &path, const QByteArray &body = {},
                                        const QByteArray &headers = {})
{
    // Returns status 0 with an empty body when the connection is not made within 5 s, which
    // callers see as a failed comparison.
    QTcpSocket socket;
    socket.connectToHost(QStringLiteral("127.0.0.1"), port);
    if (!socket.waitForConnected(5000))
        return {0, {}};
    // Connection: close makes the server end the connection after its answer, which is what ends
    // the read loop below. Content-Length is always sent, 0 for a GET, and each extra header
    // passed in must end with its own CRLF.
    socket.write(method + ' ' + path + " HTTP/1.1\r\nHost: test\r\nConnection: close\r\nContent-Type: application/json\r\n"
                 + headers + "Content-Length: " + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QByteArray response;
    // Reads until the peer closes or 5 s pass with nothing new; the extra readAll picks up bytes
    // that arrived together with the close.
    while (socket.state() == QAbstractSocket::ConnectedState && socket.waitForReadyRead(5000))
        response += socket.readAll();
    response += socket.readAll();
    // The status is the second token of the status line, e.g. "HTTP/1.1 401 Unauthorized" gives
    // 401; an empty response gives an empty token and so 0. Without a blank line there is no body.
    const qsizetype split = response.indexOf("\r\n\r\n");
    const QList<QByteArray> statusLine = response.left(response.indexOf("\r\n")).split(' ');
    return {statusLine.value(1).toInt(), split < 0 ? QByteArray() : response.mid(split + 4)};
}

} // namespace

// QtTest runs these slots in declaration order; each _data slot feeds the rows of the test slot of
// the same name.
class TestChannel : public QObject
{
    Q_OBJECT

private slots:
    void broadcastReachesEveryPollerOnce();
    void everyCallbackGetsItsDeliveryAndReplies();
    void quietPollEndsWithEmptyList();
    void pollerThatDroppedGetsWhatItMissed();
    void stalePollIsReleasedWhenClientReturns();
    void forgottenClientRegistersAgain();
    void malformedPollIsRefused_data();
    void malformedPollIsRefused();
    void adminOnlyFromLoopback_data();
    void adminOnlyFromLoopback();
    void adminEndpointsOverHttp();
    void broadcastCommand_data();
    void broadcastCommand();
    void managerRunsCallbacksOnItsThread();
    void managerReconnectsWhenServerComesBack();
    void managerStopsWhileServerIsAway();
};

// Fifty clients poll concurrently from their own threads; one broadcast must reach each exactly
// once and collect one reply from each.
void TestChannel::broadcastReachesEveryPollerOnce()
{
    constexpr int kPollers = 50;
    auto server = startServer(shortHold());
    NotificationChannel &channel = server->channel();
    const quint16 port = server->port();
    // One slot per thread: each thread writes only received[i], and the main thread reads them
    // only after joining, so no lock is needed.
    std::vector<QList<Delivered>> received(kPollers);
    std::atomic<int> failures{0};
    // Set by the scope guard so pollers leave their loops when the test returns early after a
    // failed check.
    std::atomic<bool> abandon{false};
    std::vector<std::thread> threads;
    for (int i = 0; i < kPollers; ++i) {
        threads.emplace_back([&, i] {
            Poller poller(port, QStringLiteral("poller-%1").arg(i), {kDefaultChannelName});
            QJsonArray replies;
            // After the delivery, two more polls: the first carries the reply, both must stay empty.
            int pollsAfterDelivery = -1;
            const auto deadline = std::chrono::steady_clock::now() + 30s;
            try {
                // Trace: the poll that brings the notification moves the counter from -1 to 0, the
                // next one (carrying the reply) to 1, the one after to 2, and the loop ends. The
                // deadline bounds a poller that never gets anything.
                while (pollsAfterDelivery < 2 && !abandon && std::chrono::steady_clock::now() < deadline) {
                    // std::exchange sends the pending replies and empties the list in one step, so
                    // each reply is sent exactly once.
                    const PollAnswer a = poller.poll(std::exchange(replies, {}));
                    // Any answer other than 200 ends this poller and is counted, rather than
                    // retried.
                    if (a.status != 200) {
                        ++failures;
                        return;
                    }
                    for (const Delivered &d : a.notifications) {
                        received[i].append(d);
                        replies.append(Poller::reply(d, QStringLiteral("poller-%1").arg(i)));
                    }
                    if (!received[i].isEmpty())
                        ++pollsAfterDelivery;
                }
            } catch (const std::exception &) {
                ++failures;
            }
        });
    }
    // Joins on every way out of the test; destroying a std::thread that is still joinable calls
    // std::terminate, and the threads also refer to locals of this function.
    auto joinAll = qScopeGuard([&] {
        abandon = true;
        for (auto &t : threads)
            t.join();
    });
    // Broadcasting only after all fifty are registered; a poller that registered later would not
    // be counted in deliveries.
    QTRY_COMPARE_WITH_TIMEOUT(int(channel.clients().size()), kPollers, 20000);

    const QJsonObject argument{{QStringLiteral("konu"), QStringLiteral("banner")}, {QStringLiteral("sira"), 3}};
    const auto sent = channel.broadcast(argument);
    // Each poller has one callback, so the expected delivery count equals the number of pollers.
    QCOMPARE(sent.deliveries, kPollers);
    // On the normal path the threads are joined here and the vector cleared, so the guard finds
    // nothing left to join; joining a thread twice throws.
    for (auto &t : threads)
        t.join();
    threads.clear();

    QCOMPARE(failures.load(), 0);
    for (int i = 0; i < kPollers; ++i) {
        // Exactly one: a second copy would mean a delivery came back after its reply was sent.
        QVERIFY2(received[i].size() == 1, qPrintable(QStringLiteral("poller %1 got %2").arg(i).arg(received[i].size())));
        QCOMPARE(quint64(received[i].front().id), sent.id);
        QCOMPARE(received[i].front().callback, kDefaultChannelName);
        QCOMPARE(received[i].front().argument, QJsonValue(argument));
    }
    const auto note = channel.notification(sent.id);
    QVERIFY(note);
    // Every poller replied with its own name as a JSON string, so each stored reply must be that
    // name in quotes, e.g. "\"poller-7\"", and the set of answering clients must have fifty
    // members.
    QCOMPARE(note->replyCount, kPollers);
    QSet<QString> answeredBy;
    for (const auto &r : note->replies) {
        QCOMPARE(QString::fromStdString(r.json), QStringLiteral("\"%1\"").arg(r.client));
        answeredBy.insert(r.client);
    }
    QCOMPARE(answeredBy.size(), kPollers);
    // Once every reply is in, no client has deliveries left waiting for an answer.
    for (const auto &c : channel.clients())
        QCOMPARE(c.pending, std::size_t(0));
}

// One client with two distinct callbacks and another client on a different channel; the broadcast
// reaches only the first, once per callback, and both kinds of reply are recorded.
void TestChannel::everyCallbackGetsItsDeliveryAndReplies()
{
    auto server = startServer(shortHold());
    NotificationChannel &channel = server->channel();
    // The same name twice counts once; a client of another channel hears nothing of this one.
    Poller twoCallbacks(server->port(), QStringLiteral("iki"), {QStringLiteral("Morvane"), QStringLiteral("Ikinci"), QStringLiteral("Morvane")});
    Poller otherChannel(server->port(), QStringLiteral("baska"), {QStringLiteral("Morvane")}, QStringLiteral("Baska"));
    // With the short hold, these first polls register the clients and come back empty.
    QCOMPARE(twoCallbacks.poll().status, 200); // registers; empty after the hold
    QCOMPARE(otherChannel.poll().status, 200);

    const auto sent = channel.broadcast(QJsonValue(42));
    // 2 = "Morvane" and "Ikinci" of "iki"; the repeated "Morvane" adds nothing and "baska" is on
    // channel "Baska", so it gets no delivery.
    QCOMPARE(sent.deliveries, 2);
    PollAnswer a = twoCallbacks.poll();
    QCOMPARE(a.status, 200);
    QCOMPARE(a.notifications.size(), 2);
    QStringList callbacks;
    for (const Delivered &d : a.notifications) {
        QCOMPARE(quint64(d.id), sent.id);
        QCOMPARE(d.argument, QJsonValue(42));
        callbacks << d.callback;
    }
    // Sorted because the order of notifications in one answer is not something the test relies on.
    callbacks.sort();
    QCOMPARE(callbacks, QStringList({QStringLiteral("Ikinci"), QStringLiteral("Morvane")}));
    QVERIFY(otherChannel.poll().notifications.isEmpty());

    // One callback answers, the other failed on the client; a reply sent again (its poll's
    // answer was lost) and one for an unknown notification change nothing.
    const Delivered morvane = a.notifications[0].callback == QLatin1String("Morvane") ? a.notifications[0] : a.notifications[1];
    const Delivered ikinci = a.notifications[0].callback == QLatin1String("Morvane") ? a.notifications[1] : a.notifications[0];
    // The failure entry is written by hand because Poller::reply only builds success entries; an
    // entry with both "reply" and "error", or neither, is refused as malformed.
    const QJsonArray replies{Poller::reply(morvane, QJsonObject{{QStringLiteral("tamam"), true}}),
                             QJsonObject{{QStringLiteral("id"), ikinci.id}, {QStringLiteral("callback"), ikinci.callback},
                                         {QStringLiteral("error"), QStringLiteral("kuyruk dolu")}}};
    QVERIFY(twoCallbacks.poll(replies).notifications.isEmpty());
    // The same two replies again plus one for an id no notification has; the counts checked below
    // must not change.
    QJsonArray again = replies;
    again.append(QJsonObject{{QStringLiteral("id"), 999999}, {QStringLiteral("callback"), QStringLiteral("Morvane")},
                             {QStringLiteral("reply"), 1}});
    QVERIFY(twoCallbacks.poll(again).notifications.isEmpty());

    const auto note = channel.notification(sent.id);
    QVERIFY(note);
    QCOMPARE(note->deliveries, 2);
    QCOMPARE(note->replyCount, 2);
    for (const auto &r : note->replies) {
        QCOMPARE(r.client, QStringLiteral("iki"));
        if (r.callback == QLatin1String("Morvane")) {
            QCOMPARE(r.json, std::string("{\"tamam\":true}"));
            QVERIFY(r.error.isEmpty());
        } else {
            QCOMPARE(r.callback, QStringLiteral("Ikinci"));
            QCOMPARE(r.error, QStringLiteral("kuyruk dolu"));
        }
    }
    // Both deliveries are settled even though one ended in an error, so nothing is pending for
    // this client.
    QCOMPARE(clientInfo(channel, QStringLiteral("iki"))->pending, std::size_t(0));
}

void TestChannel::quietPollEndsWithEmptyList()
{
    auto server = startServer(shortHold());
    std::atomic<bool> done{false};
    PollAnswer answer;
    // The poll runs on its own thread so the main thread can watch the server hold it.
    std::thread poll([&] {
        Poller p(server->port(), QStringLiteral("sessiz"), {kDefaultChannelName});
        answer = p.poll();
        done = true;
    });
    // Joins the thread on every exit. answer is written before done is set and read only after
    // done is seen, so the atomic orders the two.
    auto join = qScopeGuard([&] { poll.join(); });
    // Held first, then let go with an empty list when nothing arrived.
    QTRY_VERIFY_WITH_TIMEOUT(done || isWaiting(server->channel(), QStringLiteral("sessiz")), 5000);
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
    QCOMPARE(answer.status, 200);
    QVERIFY(answer.notifications.isEmpty());
    QVERIFY(answer.errorClass.isEmpty());
}

// The client's connection dies while its poll is held, a broadcast is written into the dead
// connection, and the client comes back: it gets the notification then, and later ones too.
void TestChannel::pollerThatDroppedGetsWhatItMissed()
{
    ChannelOptions options;
    // A 10 s hold keeps the dead connection's poll held while the broadcast is made.
    options.holdTime = 10s;
    auto server = startServer(options);
    NotificationChannel &channel = server->channel();
    const QString client = QStringLiteral("kopan");
    {
        // A raw socket rather than a Poller, because the test needs to abort the connection in the
        // middle of a held poll.
        QTcpSocket dropped;
        dropped.connectToHost(QStringLiteral("127.0.0.1"), server->port());
        QVERIFY(dropped.waitForConnected(5000));
        const QByteArray body = Poller::envelope(kDefaultChannelName, client, {kDefaultChannelName}, {});
        dropped.write("POST /datasnap/channel/poll HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\n\r\n" + body);
        QVERIFY(dropped.waitForBytesWritten(5000));
        // Aborting only after the server holds the poll, so the broadcast is written into a
        // connection that is already gone.
        QTRY_VERIFY_WITH_TIMEOUT(isWaiting(channel, client), 5000);
        dropped.abort();
    }
    const auto missed = channel.broadcast(QStringLiteral("kaçırılan"));
    // The delivery counts even though its connection is dead; the test expects it to stay queued
    // for the client.
    QCOMPARE(missed.deliveries, 1);

    // The same client name on a fresh connection is the same client to the server, so the queued
    // notification comes with its first poll.
    Poller back(server->port(), client, {kDefaultChannelName});
    PollAnswer a = back.poll();
    QCOMPARE(a.status, 200);
    QCOMPARE(a.notifications.size(), 1);
    QCOMPARE(quint64(a.notifications[0].id), missed.id);
    QCOMPARE(a.notifications[0].argument, QJsonValue(QStringLiteral("kaçırılan")));

    // It keeps working: the reply arrives with the next poll, which then waits for the next one.
    std::atomic<bool> done{false};
    PollAnswer next;
    // On a thread because this poll, carrying the reply, is held until the next broadcast.
    std::thread poll([&] {
        next = back.poll({Poller::reply(a.notifications[0], true)});
        done = true;
    });
    auto join = qScopeGuard([&] { poll.join(); });
    QTRY_VERIFY_WITH_TIMEOUT(done || isWaiting(channel, client), 5000);
    // The reply is recorded when the poll arrives, before the poll is held, so the count is
    // already 1 while the poll waits.
    QCOMPARE(channel.notification(missed.id)->replyCount, 1);
    // This broadcast is what releases the held poll; next must contain only it.
    const auto later = channel.broadcast(QStringLiteral("sonraki"));
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
    QCOMPARE(next.status, 200);
    QCOMPARE(next.notifications.size(), 1);
    QCOMPARE(quint64(next.notifications[0].id), later.id);
}

// A client whose old poll the server still holds (it timed out on its side) polls again: the
// old one is answered as replaced and the new one is the one that counts.
void TestChannel::stalePollIsReleasedWhenClientReturns()
{
    ChannelOptions options;
    // A 5 s hold is long enough that the stale poll is still held when the client returns.
    options.holdTime = 5s;
    auto server = startServer(options);
    NotificationChannel &channel = server->channel();
    const QString client = QStringLiteral("donen");
    // Unlike the dropped-client test this socket stays open, so its answer can be read.
    QTcpSocket stale;
    stale.connectToHost(QStringLiteral("127.0.0.1"), server->port());
    QVERIFY(stale.waitForConnected(5000));
    const QByteArray body = Poller::envelope(kDefaultChannelName, client, {kDefaultChannelName}, {});
    stale.write("POST /datasnap/channel/poll HTTP/1.1\r\nHost: test\r\nContent-Type: application/json\r\nContent-Length: "
                + QByteArray::number(body.size()) + "\r\n\r\n" + body);
    QVERIFY(stale.waitForBytesWritten(5000));
    QTRY_VERIFY_WITH_TIMEOUT(isWaiting(channel, client), 5000);

    std::atomic<bool> done{false};
    PollAnswer answer;
    std::thread poll([&] {
        Poller back(server->port(), client, {kDefaultChannelName});
        answer = back.poll();
        done = true;
    });
    auto join = qScopeGuard([&] { poll.join(); });
    QByteArray staleAnswer;
    // The answer is gathered piece by piece inside the retry loop, which also runs the event loop,
    // until the end of its headers is seen.
    QTRY_VERIFY_WITH_TIMEOUT((staleAnswer += stale.readAll()).contains("\r\n\r\n"), 5000);
    // The old poll must be answered with 409 and the channel error class, not left hanging.
    QVERIFY2(staleAnswer.startsWith("HTTP/1.1 409"), staleAnswer.constData());
    QVERIFY(staleAnswer.contains("EVexorChannelError"));

    // Then the new poll has to be the held one: the broadcast must come out of it.
    QTRY_VERIFY_WITH_TIMEOUT(done || isWaiting(channel, client), 5000);
    const auto sent = channel.broadcast(QJsonValue(true));
    QTRY_VERIFY_WITH_TIMEOUT(done.load(), 5000);
    QCOMPARE(answer.status, 200);
    QCOMPARE(answer.notifications.size(), 1);
    QCOMPARE(quint64(answer.notifications[0].id), sent.id);
}

void TestChannel::forgottenClientRegistersAgain()
{
    ChannelOptions options;
    // A 100 ms hold and a 500 ms forget time: after the first poll returns and none follows, the
    // client is dropped soon; the 10 s wait is margin.
    options.holdTime = 100ms;
    options.forgetAfter = 500ms;
    auto server = startServer(options);
    NotificationChannel &channel = server->channel();
    const QString client = QStringLiteral("unutulan");
    Poller poller(server->port(), client, {kDefaultChannelName});
    QCOMPARE(poller.poll().status, 200);
    QVERIFY(clientInfo(channel, client));
    QTRY_VERIFY_WITH_TIMEOUT(!clientInfo(channel, client), 10000);

    // Nothing waits for a forgotten client; its next poll registers it again.
    QCOMPARE(channel.broadcast(QStringLiteral("unutulmuşken")).deliveries, 0);
    // This poll registers the client again and comes back empty, since the broadcast made while it
    // was forgotten was delivered to nobody.
    QCOMPARE(poller.poll().notifications.size(), 0);
    QVERIFY(clientInfo(channel, client));
    const auto sent = channel.broadcast(QStringLiteral("döndükten sonra"));
    // After registering again, the client counts in deliveries and its next poll brings the
    // notification.
    QCOMPARE(sent.deliveries, 1);
    const PollAnswer a = poller.poll();
    QCOMPARE(a.notifications.size(), 1);
    QCOMPARE(quint64(a.notifications[0].id), sent.id);
}

void TestChannel::malformedPollIsRefused_data()
{
    // Each row is one body that must be refused with 400 and a protocol error, without registering
    // anyone.
    QTest::addColumn<QByteArray>("body");
    // 129 characters, which the test expects to exceed the allowed client name length.
    const QByteArray tooLong(129, 'x');
    // Builds a list of 17 names, ["c0","c1",...,"c16"]: the first element gets no leading comma,
    // every later one does.
    QByteArray seventeen = "[";
    for (int i = 0; i < 17; ++i)
        seventeen += (i ? ",\"c" : "\"c") + QByteArray::number(i) + '"';
    seventeen += ']';
    QTest::newRow("not JSON") << QByteArray("merhaba");
    QTest::newRow("array") << QByteArray("[]");
    // Carries a manager but no client, so refusal cannot come from the manager field.
    QTest::newRow("no client") << QByteArray(R"({"channel":"Morvane","manager":"MorvaneId","callbacks":[]})");
    QTest::newRow("empty client") << QByteArray(R"({"channel":"Morvane","client":"","callbacks":[]})");
    QTest::newRow("client too long") << QByteArray(R"({"channel":"Morvane","client":")" + tooLong + R"(","callbacks":[]})");
    QTest::newRow("no channel") << QByteArray(R"({"client":"k","callbacks":[]})");
    QTest::newRow("manager not text") << QByteArray(R"({"channel":"Morvane","manager":7,"client":"k","callbacks":[]})");
    QTest::newRow("no callbacks") << QByteArray(R"({"channel":"Morvane","client":"k"})");
    QTest::newRow("callbacks not a list") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":"Morvane"})");
    QTest::newRow("callback name a number") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":[1]})");
    QTest::newRow("seventeen callbacks") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":)" + seventeen + "}");
    QTest::newRow("replies not a list") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":[],"replies":{}})");
    QTest::newRow("reply without id") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":[],"replies":[{"callback":"Morvane","reply":1}]})");
    QTest::newRow("reply id not integral") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":[],"replies":[{"id":1.5,"callback":"Morvane","reply":1}]})");
    QTest::newRow("reply and error") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":[],"replies":[{"id":1,"callback":"Morvane","reply":1,"error":"x"}]})");
    QTest::newRow("neither reply nor error") << QByteArray(R"({"channel":"Morvane","client":"k","callbacks":[],"replies":[{"id":1,"callback":"Morvane"}]})");
}

void TestChannel::malformedPollIsRefused()
{
    QFETCH(QByteArray, body);
    auto server = startServer(shortHold());
    // A bare Connection, since Poller always sends a well-formed envelope.
    Connection c;
    c.HostName = QStringLiteral("127.0.0.1");
    c.Port = server->port();
    c.open();
    const Connection::Reply r = c.post("channel/poll", body.toStdString());
    QCOMPARE(r.status, 400);
    const QJsonObject error = QJsonDocument::fromJson(QByteArray::fromStdString(r.body)).object().value(QStringLiteral("error")).toObject();
    QCOMPARE(error.value(QStringLiteral("class")).toString(), QStringLiteral("EVexorProtocolError"));
    QVERIFY(!error.value(QStringLiteral("message")).toString().isEmpty());
    // Refusal happens before registration: even rows that name a client leave the channel empty.
    QVERIFY(server->channel().clients().empty());
}

void TestChannel::adminOnlyFromLoopback_data()
{
    // Each row is a remote address and whether the admin handlers must accept it.
    QTest::addColumn<QString>("address");
    QTest::addColumn<bool>("admitted");
    QTest::newRow("IPv4 loopback") << QStringLiteral("127.0.0.1") << true;
    QTest::newRow("elsewhere in 127/8") << QStringLiteral("127.3.4.5") << true;
    QTest::newRow("IPv6 loopback") << QStringLiteral("::1") << true;
    QTest::newRow("mapped IPv4 loopback") << QStringLiteral("::ffff:127.0.0.1") << true;
    QTest::newRow("private network") << QStringLiteral("192.168.1.20") << false;
    QTest::newRow("10/8") << QStringLiteral("10.0.0.7") << false;
    QTest::newRow("mapped private") << QStringLiteral("::ffff:192.168.1.20") << false;
    QTest::newRow("IPv6 global") << QStringLiteral("2001:db8::1") << false;
    QTest::newRow("unspecified") << QStringLiteral("0.0.0.0") << false;
    // A host name is refused: only literal loopback addresses count, with no name lookup.
    QTest::newRow("host name") << QStringLiteral("localhost") << false;
    QTest::newRow("unknown") << QString() << false;
}

void TestChannel::adminOnlyFromLoopback()
{
    QFETCH(QString, address);
    QFETCH(bool, admitted);
    QCOMPARE(NotificationChannel::isLoopbackAddress(address.toStdString()), admitted);

    // A standalone channel with no server; the handlers are called directly with a hand-made
    // request.
    NotificationChannel channel;
    // Calls a handler through a pointer to member, sets the remote address of this row, and
    // catches the response through the callback. answer stays empty if the callback is never
    // called, which the QVERIFY after each call checks.
    auto call = [&](auto handler, const char *method, std::string body) {
        HttpRequest request;
        request.method = method;
        request.body = std::move(body);
        request.remoteAddress = address.toStdString();
        std::optional<HttpResponse> answer;
        (channel.*handler)(std::move(request), [&answer](HttpResponse r) { answer = std::move(r); });
        return answer;
    };
    const auto broadcast = call(&NotificationChannel::handleAdminBroadcast, "POST", R"({"argument":{"yenile":true}})");
    QVERIFY(broadcast);
    QCOMPARE(broadcast->status, admitted ? 200 : 403);
    // A refused broadcast must leave nothing in the channel's list of recent notifications.
    QCOMPARE(channel.recentNotifications().size(), admitted ? std::size_t(1) : std::size_t(0));
    if (!admitted)
        QVERIFY(broadcast->body.find("EVexorAccessDenied") != std::string::npos);
    const auto status = call(&NotificationChannel::handleAdminStatus, "GET", {});
    QVERIFY(status);
    QCOMPARE(status->status, admitted ? 200 : 403);
}

void TestChannel::adminEndpointsOverHttp()
{
    auto server = startServer(shortHold());
    Poller poller(server->port(), QStringLiteral("izlenen"), {kDefaultChannelName});
    QCOMPARE(poller.poll().status, 200);

    // The admin listener wants the key the server published for this machine's administrator;
    // the remote-method port has no admin paths at all.
    const std::optional<AdminAccess> admin = AdminAccess::read(server->port());
    QVERIFY(admin);
    QCOMPARE(admin->port, server->adminPort());
    // Basic authorization is the base64 of "user:token". The wrong key puts an x before the token,
    // so it differs only in the secret part.
    const QByteArray key = "Authorization: Basic " + (AdminAccess::kUser + u':' + admin->token).toUtf8().toBase64() + "\r\n";
    const QByteArray wrongKey = "Authorization: Basic " + (AdminAccess::kUser + u":x" + admin->token).toUtf8().toBase64() + "\r\n";
    const QByteArray message = R"({"argument":["banner","haber"],"channel":"Morvane"})";
    // The main port answers 404 for admin paths even with the right key: they do not exist there
    // at all.
    QCOMPARE(httpExchange(server->port(), "POST", "/datasnap/admin/broadcast", message, key).first, 404);
    QCOMPARE(httpExchange(admin->port, "POST", "/datasnap/admin/broadcast", message).first, 401);
    QCOMPARE(httpExchange(admin->port, "POST", "/datasnap/admin/broadcast", message, wrongKey).first, 401);
    // None of the three refused attempts recorded a notification.
    QVERIFY(server->channel().recentNotifications().empty());

    const auto [status, body] = httpExchange(admin->port, "POST", "/datasnap/admin/broadcast", message, key);
    QCOMPARE(status, 200);
    const QJsonObject sent = QJsonDocument::fromJson(body).object();
    QCOMPARE(sent.value(QStringLiteral("deliveries")).toInt(), 1);
    QCOMPARE(sent.value(QStringLiteral("channel")).toString(), kDefaultChannelName);
    const PollAnswer a = poller.poll();
    QCOMPARE(a.notifications.size(), 1);
    QCOMPARE(a.notifications[0].id, qint64(sent.value(QStringLiteral("id")).toDouble()));
    QCOMPARE(a.notifications[0].argument, QJsonValue(QJsonArray{QStringLiteral("banner"), QStringLiteral("haber")}));
    // Replying here is what gives the admin page below a reply to show.
    QVERIFY(poller.poll({Poller::reply(a.notifications[0], QStringLiteral("yenilendi"))}).notifications.isEmpty());

    // A body that is not JSON is refused with 400 even with the right key.
    QCOMPARE(httpExchange(admin->port, "POST", "/datasnap/admin/broadcast", "argument=1", key).first, 400);
    try {
        // A broadcast with an empty channel name must fail; the test expects a RemoteError with
        // the protocol error class and the 400 status in its message.
        requestBroadcast(server->port(), QJsonValue(1), QString());
        QFAIL("a broadcast to a channel without a name was accepted");
    } catch (const RemoteError &e) {
        QCOMPARE(e.className(), QStringLiteral("EVexorProtocolError"));
        QVERIFY(e.message().contains(QLatin1String("400")));
    }

    QCOMPARE(httpExchange(admin->port, "GET", "/datasnap/admin/channel").first, 401);
    const auto [statusCode, page] = httpExchange(admin->port, "GET", "/datasnap/admin/channel", {}, key);
    QCOMPARE(statusCode, 200);
    const QJsonObject overview = QJsonDocument::fromJson(page).object();
    const QJsonArray clients = overview.value(QStringLiteral("clients")).toArray();
    QCOMPARE(clients.size(), 1);
    QCOMPARE(clients[0].toObject().value(QStringLiteral("client")).toString(), QStringLiteral("izlenen"));
    QCOMPARE(clients[0].toObject().value(QStringLiteral("manager")).toString(), QStringLiteral("MorvaneId"));
    // at(0) is this broadcast, since every other attempt above was refused and recorded nothing.
    const QJsonObject note = overview.value(QStringLiteral("notifications")).toArray().at(0).toObject();
    QCOMPARE(note.value(QStringLiteral("replyCount")).toInt(), 1);
    const QJsonObject reply = note.value(QStringLiteral("replies")).toArray().at(0).toObject();
    QCOMPARE(reply.value(QStringLiteral("client")).toString(), QStringLiteral("izlenen"));
    QCOMPARE(reply.value(QStringLiteral("reply")).toString(), QStringLiteral("yenilendi"));
}

void TestChannel::broadcastCommand_data()
{
    // Each row gives the command's options, its expected exit code, and the argument the server
    // should then hold.
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QJsonValue>("argument"); // undefined: nothing is sent
    QTest::newRow("object") << QStringList{QStringLiteral("--message"), QStringLiteral(R"({"konu":"haber","adet":2})")} << 0
                            << QJsonValue(QJsonObject{{QStringLiteral("konu"), QStringLiteral("haber")}, {QStringLiteral("adet"), 2}});
    QTest::newRow("plain text value") << QStringList{QStringLiteral("--message"), QStringLiteral(R"("yenile")")} << 0
                                      << QJsonValue(QStringLiteral("yenile"));
    QTest::newRow("default message") << QStringList() << 0
                                     << QJsonValue(QJsonObject{{QStringLiteral("yenile"), true}});
    // Rows the command cannot parse expect exit code 2 and nothing sent.
    QTest::newRow("not JSON") << QStringList{QStringLiteral("--message"), QStringLiteral("{yenile")} << 2 << QJsonValue(QJsonValue::Undefined);
    QTest::newRow("two values") << QStringList{QStringLiteral("--message"), QStringLiteral("1,2")} << 2 << QJsonValue(QJsonValue::Undefined);
    // "closed" stands for a port where nothing listens; the test body replaces it and expects exit
    // code 1.
    QTest::newRow("nobody listening") << QStringList{QStringLiteral("--port"), QStringLiteral("closed")} << 1 << QJsonValue(QJsonValue::Undefined);
    // 70000 is above the largest TCP port, 65535, so it is refused before any connection is tried,
    // with exit code 2.
    QTest::newRow("port out of range") << QStringList{QStringLiteral("--port"), QStringLiteral("70000")} << 2 << QJsonValue(QJsonValue::Undefined);
}

void TestChannel::broadcastCommand()
{
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QJsonValue, argument);
    auto server = startServer(shortHold());
    QTemporaryDir dir;
    // The first element is the program name, as in argv. The config path is a file that the empty
    // temporary directory never contains.
    QStringList arguments{QStringLiteral("vexor-server"), QStringLiteral("broadcast"),
                          QStringLiteral("--config"), dir.filePath(QStringLiteral("yok.ini")),
                          QStringLiteral("--host"), QStringLiteral("127.0.0.1")};
    // The running server's port is added unless the row brings its own --port.
    if (!options.contains(QStringLiteral("--port")))
        arguments << QStringLiteral("--port") << QString::number(server->port());
    // Replaces the "closed" placeholder with a real port number.
    const qsizetype closed = options.indexOf(QStringLiteral("closed"));
    if (closed >= 0) {
        // The probe listens only to get a port from the OS and is destroyed at the end of this
        // block, so nothing listens there when the command runs.
        QTcpServer probe; // a port that was free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        options[closed] = QString::number(probe.serverPort());
    }
    // The argument checks follow: a refused command must leave no notification, an accepted one
    // exactly one on the default channel.
    QCOMPARE(runBroadcastCommand(arguments + options), exitCode);
    const auto notes = server->channel().recentNotifications();
    if (argument.isUndefined()) {
        QVERIFY(notes.empty());
    } else {
        QCOMPARE(notes.size(), std::size_t(1));
        QCOMPARE(notes[0].argument, argument);
        QCOMPARE(notes[0].channel, kDefaultChannelName);
    }
}

void TestChannel::managerRunsCallbacksOnItsThread()
{
    ChannelOptions options;
    // A 1 s hold keeps the manager's polls cycling while the test waits on it.
    options.holdTime = 1s;
    auto server = startServer(options);
    NotificationChannel &channel = server->channel();
    // A client-side ChannelManager that polls in the background and calls registered callbacks.
    ChannelManager manager;
    manager.HostName = QStringLiteral("127.0.0.1");
    manager.Port = server->port();
    auto geriBildirim = std::make_shared<RecordingCallback>(QStringLiteral("Morvane"), QJsonValue(true));
    // The second callback is expected to answer with an error; the reply checked below carries its
    // error text and no JSON.
    auto failing = std::make_shared<RecordingCallback>(QStringLiteral("Patlayan"), QJsonValue(), true);
    manager.registerCallback(geriBildirim);
    manager.registerCallback(failing); // announced with the next poll
    QVERIFY(manager.isRunning());
    const QString id = manager.clientId();
    QVERIFY(!id.isEmpty());
    // Waits until the server holds a poll that already announces both callbacks.
    QTRY_VERIFY_WITH_TIMEOUT(isWaiting(channel, id) && clientInfo(channel, id)->callbacks.size() == 2, 10000);
    QCOMPARE(clientInfo(channel, id)->manager, QStringLiteral("MorvaneId"));

    const QJsonObject argument{{QStringLiteral("konu"), QStringLiteral("duyuru")}};
    const auto first = channel.broadcast(argument);
    // One delivery per callback of the manager's single client.
    QCOMPARE(first.deliveries, 2);
    QTRY_COMPARE_WITH_TIMEOUT(geriBildirim->arguments().size(), 1, 10000);
    QCOMPARE(geriBildirim->arguments().at(0), QJsonValue(argument));
    // Both replies, the success and the error, come back with the manager's following polls.
    QTRY_COMPARE_WITH_TIMEOUT(channel.notification(first.id)->replyCount, 2, 10000);
    const auto firstNote = channel.notification(first.id);
    for (const auto &r : firstNote->replies) {
        QCOMPARE(r.client, id);
        if (r.callback == QLatin1String("Morvane")) {
            QCOMPARE(r.json, std::string("true"));
        } else {
            QCOMPARE(r.error, QStringLiteral("yenileme kuyruğa alınamadı"));
            QVERIFY(r.json.empty());
        }
    }

    // A null argument must be delivered as null.
    const auto second = channel.broadcast(QJsonValue());
    QTRY_COMPARE_WITH_TIMEOUT(geriBildirim->arguments().size(), 2, 10000);
    QCOMPARE(geriBildirim->arguments().at(1), QJsonValue());
    QTRY_COMPARE_WITH_TIMEOUT(channel.notification(second.id)->replyCount, 2, 10000);
    // Every call on one thread, the manager's own.
    const auto threads = geriBildirim->threads();
    QCOMPARE(threads.size(), std::size_t(1));
    QVERIFY(*threads.begin() != std::this_thread::get_id());
    // The failing callback ran on that same thread.
    QCOMPARE(failing->threads(), threads);

    // Stopping says goodbye: the server forgets the client at once.
    manager.stop();
    QVERIFY(!manager.isRunning());
    QVERIFY(!clientInfo(channel, id));
    // After stop, broadcasts reach nobody and the callback is not called again.
    QCOMPARE(channel.broadcast(QJsonValue(1)).deliveries, 0);
    QCOMPARE(geriBildirim->arguments().size(), 2);
}

// The server is away when the manager starts and comes up later on its port.
void TestChannel::managerReconnectsWhenServerComesBack()
{
    // Gets a free port from the OS and releases it, so the manager first meets a port where
    // nothing listens.
    quint16 port = 0;
    {
        QTcpServer probe; // a port that was free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ChannelManager manager;
    manager.HostName = QStringLiteral("127.0.0.1");
    manager.Port = port;
    // Short pauses between attempts, so reconnection follows soon after the server comes up.
    manager.ReconnectPauseMs = 50;
    auto callback = std::make_shared<RecordingCallback>(QStringLiteral("Morvane"), QJsonValue(true));
    manager.registerCallback(callback);
    const QString id = manager.clientId();
    // Lets a few refused attempts happen before the server exists.
    QTest::qWait(300); // a few refused attempts

    // The server is started on the very port the manager keeps trying.
    auto server = startServer(shortHold(), port);
    // Registration proves the manager reconnected on its own; 20 s leaves room for the pause and
    // retries.
    QTRY_VERIFY_WITH_TIMEOUT(clientInfo(server->channel(), id), 20000);
    const auto sent = server->channel().broadcast(QStringLiteral("yeniden"));
    QCOMPARE(sent.deliveries, 1);
    QTRY_COMPARE_WITH_TIMEOUT(callback->arguments().size(), 1, 10000);
    QCOMPARE(callback->arguments().at(0), QJsonValue(QStringLiteral("yeniden")));
    QTRY_COMPARE_WITH_TIMEOUT(server->channel().notification(sent.id)->replyCount, 1, 10000);
    manager.stop();
}

void TestChannel::managerStopsWhileServerIsAway()
{
    // Same free-port trick: the manager never reaches a server.
    quint16 port = 0;
    {
        QTcpServer probe; // a port that was free a moment ago
        QVERIFY(probe.listen(QHostAddress::LocalHost));
        port = probe.serverPort();
    }
    ChannelManager manager;
    manager.HostName = QStringLiteral("127.0.0.1");
    manager.Port = port;
    manager.ReconnectPauseMs = 60000; // it is pausing when stop() comes
    manager.registerCallback(std::make_shared<RecordingCallback>(QStringLiteral("Morvane"), QJsonValue(true)));
    QVERIFY(manager.isRunning());
    // Times stop() to show it returns without waiting out the 60 s pause.
    QElapsedTimer stopping;
    stopping.start();
    manager.stop();
    // Far below the pause: stop() must not sit it out.
    QVERIFY2(stopping.elapsed() < 30000, qPrintable(QString::number(stopping.elapsed())));
    QVERIFY(!manager.isRunning());
    // After stop, the client id is cleared along with the running state.
    QVERIFY(manager.clientId().isEmpty());
}

// Runs the tests under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(TestChannel)
#include "tst_channel.moc"
