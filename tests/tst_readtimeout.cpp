// How long the client waits for a reply: a call's allowance is silence, not the whole reply;
// the methods the catalogue marks long get the long allowance; and a call made on the UI
// thread keeps that thread turning while it waits. The server is a scripted loopback one that
// greets and then answers each call late, slowly or half-way.
#include "silentserver.h"
#include "stallmeter.h"

#include "proxim.h"
#include "server/connection.h"
#include "server/errors.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QtTest>

using namespace vexor;
using namespace vexor::test;

namespace {

constexpr int kReadMs = 400;
constexpr int kLongReadMs = 3000;

// The text every call's reply carries, long enough to arrive in pieces.
QString replyText()
{
    return QString(600, u'R');
}

} // namespace

class TstReadTimeout : public QObject
{
    Q_OBJECT

private slots:
    void allowance_data();
    void allowance();
    void useWhileWaitingIsRefused();
};

void TstReadTimeout::allowance_data()
{
    QTest::addColumn<bool>("longCall");
    QTest::addColumn<int>("firstByteMs");
    QTest::addColumn<int>("parts");
    QTest::addColumn<int>("gapMs");
    QTest::addColumn<int>("stopAfter");
    QTest::addColumn<bool>("answered");

    QTest::newRow("short call, prompt") << false << 0 << 1 << 0 << -1 << true;
    QTest::newRow("short call, silent past its allowance") << false << 2 * kReadMs << 1 << 0 << -1 << false;
    QTest::newRow("long call, silent past the short allowance") << true << 2 * kReadMs << 1 << 0 << -1 << true;
    QTest::newRow("long call, silent past its own") << true << kLongReadMs + 500 << 1 << 0 << -1 << false;
    // Pieces a little apart: the whole reply takes longer than the allowance, no gap does.
    QTest::newRow("short call, trickling in") << false << 0 << 6 << kReadMs / 4 << -1 << true;
    QTest::newRow("short call, stops half-way") << false << 0 << 6 << kReadMs / 4 << 3 << false;
}

void TstReadTimeout::allowance()
{
    QFETCH(bool, longCall);
    QFETCH(int, firstByteMs);
    QFETCH(int, parts);
    QFETCH(int, gapMs);
    QFETCH(int, stopAfter);
    QFETCH(bool, answered);

    // CariVadeGunGecmismiBul(carino) -> string is a short call; BuyukResimVer(stokno, out boy)
    // -> string a long one.
    const QByteArray text = replyText().toUtf8();
    SilentServer::Reply reply;
    reply.body = longCall ? QByteArray("{\"result\":[null,600,\"" + text + "\"]}")
                          : QByteArray("{\"result\":[null,\"" + text + "\"]}");
    reply.firstByteMs = firstByteMs;
    reply.parts = parts;
    reply.gapMs = gapMs;
    reply.stopAfter = stopAfter;
    SilentServer server(SilentServer::Mode::Slow, reply);

    Connection connection;
    connection.HostName = QStringLiteral("127.0.0.1");
    connection.Port = server.port();
    connection.ReadTimeoutMs = kReadMs;
    connection.LongReadTimeoutMs = kLongReadMs;
    connection.open();
    TServerMethods1Client proxy(&connection);

    // Called on the UI thread, as the cart and the order do.
    StallMeter meter;
    QElapsedTimer took;
    took.start();
    QString got;
    bool timedOut = false;
    try {
        if (longCall) {
            qint32 boy = 0;
            got = proxy.BuyukResimVer(1, boy);
            QCOMPARE(boy, 600);
        } else {
            got = proxy.CariVadeGunGecmismiBul(1);
        }
    } catch (const ConnectionError &e) {
        timedOut = true;
        QCOMPARE(e.message(), QStringLiteral("Sunucu zamanında yanıt vermedi"));
    }
    const qint64 elapsed = took.elapsed();
    QVERIFY2(meter.longestMs() < 100, qPrintable(QString::number(meter.longestMs())));
    QCOMPARE(!timedOut, answered);
    if (answered) {
        QCOMPARE(got, replyText());
        return;
    }
    QVERIFY(!connection.isOpen());
    // Given up once the silence outlasted the allowance, not before, and not much after.
    const int allowance = longCall ? kLongReadMs : kReadMs;
    const int lastPiece = stopAfter > 0 ? firstByteMs + (stopAfter - 1) * gapMs : 0;
    QVERIFY2(elapsed >= lastPiece + allowance - 20, qPrintable(QString::number(elapsed)));
    QVERIFY2(elapsed < lastPiece + allowance + 2000, qPrintable(QString::number(elapsed)));
}

void TstReadTimeout::useWhileWaitingIsRefused()
{
    // While a call on the UI thread waits, events run; one of them reaching for the same
    // connection must neither close nor reuse it under the waiting call.
    SilentServer::Reply reply;
    reply.body = QByteArray("{\"result\":[null,\"" + replyText().toUtf8() + "\"]}");
    reply.firstByteMs = 300;
    SilentServer server(SilentServer::Mode::Slow, reply);
    Connection connection;
    connection.HostName = QStringLiteral("127.0.0.1");
    connection.Port = server.port();
    connection.open();
    TServerMethods1Client proxy(&connection);

    int refused = 0;
    bool ran = false;
    QTimer::singleShot(50, [&] {
        ran = true;
        connection.close();
        try {
            connection.post("call", "{}");
        } catch (const InvalidOperation &) {
            ++refused;
        }
    });
    QCOMPARE(proxy.CariVadeGunGecmismiBul(1), replyText());
    QVERIFY(ran);
    QCOMPARE(refused, 1);
    QVERIFY(connection.isOpen());
}

QTEST_MAIN(TstReadTimeout)
#include "tst_readtimeout.moc"
