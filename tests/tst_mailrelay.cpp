// The mail relay against a real SMTP conversation: a small mail server of the test's own on a
// loopback port (the distributor's mail server cannot run here) records what the relay says and
// sends, and answers as told, refusals included. The relay's step is driven directly with the
// moment it should take for "now", so retries and give-ups need no waiting.
#include "admin.h"
#include "mailmessage.h"
#include "mailrelay.h"
#include "notices.h"
#include "servermethods.h"
#include "settings.h"

#include "storage/database.h"
#include "storage/schema.h"

#include <QFile>
#include <QRegularExpression>
#include <QSemaphore>
#include <QSqlRecord>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>
#include <QtTest>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

using namespace vexor;

namespace {

const QString kSender = QStringLiteral("Vexor B2B <b2b@vexor.example>");
const QString kOffice = QStringLiteral("istek@vexor.example");

// One mail the sink took: the envelope as the commands said it and the message as it arrived
// (dot-stuffing undone).
struct Received
{
    QByteArray mailFrom;
    QList<QByteArray> recipients;
    QByteArray data;
};

// An SMTP server of just enough to take mail, on its own thread. Every reply can be replaced:
// "CONNECT" (the greeting), "MAIL", "RCPT", "DATA" (the go-ahead) and "END" (the answer to the
// data). "HANG" makes it greet nobody, like a server that stopped answering.
class SmtpSink : public QThread
{
public:
    SmtpSink()
    {
        start();
        m_ready.acquire();
    }
    ~SmtpSink() override
    {
        quit();
        wait();
    }

    quint16 port() const { return m_port; }

    void setReply(const QByteArray &step, const QByteArray &reply)
    {
        std::lock_guard guard(m_lock);
        m_replies[step] = reply;
    }
    void setCapabilities(const QList<QByteArray> &capabilities)
    {
        std::lock_guard guard(m_lock);
        m_capabilities = capabilities;
    }
    std::vector<Received> received()
    {
        std::lock_guard guard(m_lock);
        return m_received;
    }
    QList<QByteArray> commands()
    {
        std::lock_guard guard(m_lock);
        return m_commands;
    }
    // The commands that start with `verb`.
    qsizetype count(const QByteArray &verb)
    {
        std::lock_guard guard(m_lock);
        return std::count_if(m_commands.cbegin(), m_commands.cend(), [&](const QByteArray &c) { return c.startsWith(verb); });
    }
    int connections()
    {
        std::lock_guard guard(m_lock);
        return m_connections;
    }
    // Released when a client connects.
    QSemaphore connected;

protected:
    void run() override
    {
        QTcpServer server;
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("the test mail server cannot listen");
        m_port = server.serverPort();
        QObject::connect(&server, &QTcpServer::newConnection, &server, [this, &server] {
            while (QTcpSocket *socket = server.nextPendingConnection())
                serve(socket);
        });
        m_ready.release();
        exec();
    }

private:
    struct Conversation
    {
        QByteArray buffer;
        bool inData = false;
        bool awaitingAuth = false;
        Received current;
    };

    QByteArray replyFor(const QByteArray &step, const QByteArray &fallback)
    {
        std::lock_guard guard(m_lock);
        const auto it = m_replies.find(step);
        return it == m_replies.end() ? fallback : it->second;
    }

    void serve(QTcpSocket *socket)
    {
        {
            std::lock_guard guard(m_lock);
            ++m_connections;
        }
        connected.release();
        QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
        const QByteArray greeting = replyFor("CONNECT", "220 sink.test ESMTP");
        if (greeting == "HANG")
            return;
        auto talk = std::make_shared<Conversation>();
        socket->write(greeting + "\r\n");
        if (!greeting.startsWith('2')) {
            socket->disconnectFromHost();
            return;
        }
        QObject::connect(socket, &QTcpSocket::readyRead, socket, [this, socket, talk] {
            talk->buffer += socket->readAll();
            qsizetype end;
            while ((end = talk->buffer.indexOf("\r\n")) >= 0) {
                QByteArray line = talk->buffer.left(end);
                talk->buffer.remove(0, end + 2);
                if (talk->inData) {
                    if (line == ".") {
                        talk->inData = false;
                        const QByteArray reply = replyFor("END", "250 2.0.0 queued");
                        if (reply.startsWith('2')) {
                            std::lock_guard guard(m_lock);
                            m_received.push_back(talk->current);
                        }
                        socket->write(reply + "\r\n");
                    } else {
                        if (line.startsWith('.'))
                            line.remove(0, 1);
                        talk->current.data += line + "\r\n";
                    }
                    continue;
                }
                {
                    std::lock_guard guard(m_lock);
                    m_commands.push_back(line);
                }
                if (talk->awaitingAuth) {
                    talk->awaitingAuth = false;
                    socket->write("235 2.7.0 accepted\r\n");
                    continue;
                }
                const QByteArray verb = line.left(4).toUpper();
                if (verb == "EHLO" || verb == "HELO") {
                    QList<QByteArray> caps;
                    {
                        std::lock_guard guard(m_lock);
                        caps = m_capabilities;
                    }
                    QByteArray reply = "250";
                    reply += caps.isEmpty() ? " " : "-";
                    reply += "sink.test\r\n";
                    for (qsizetype i = 0; i < caps.size(); ++i)
                        reply += "250" + QByteArray(i + 1 == caps.size() ? " " : "-") + caps.at(i) + "\r\n";
                    socket->write(reply);
                } else if (verb == "AUTH") {
                    if (line.count(' ') >= 2) {
                        socket->write("235 2.7.0 accepted\r\n");
                    } else {
                        talk->awaitingAuth = true;
                        socket->write("334 \r\n");
                    }
                } else if (verb == "MAIL") {
                    talk->current = Received();
                    talk->current.mailFrom = line;
                    socket->write(replyFor("MAIL", "250 2.1.0 ok") + "\r\n");
                } else if (verb == "RCPT") {
                    talk->current.recipients.push_back(line);
                    socket->write(replyFor("RCPT", "250 2.1.5 ok") + "\r\n");
                } else if (verb == "DATA") {
                    const QByteArray reply = replyFor("DATA", "354 go ahead");
                    talk->inData = reply.startsWith('3');
                    socket->write(reply + "\r\n");
                } else if (verb == "RSET" || verb == "NOOP") {
                    talk->current = Received();
                    socket->write("250 2.0.0 ok\r\n");
                } else if (verb == "QUIT") {
                    socket->write("221 2.0.0 bye\r\n");
                    socket->disconnectFromHost();
                } else {
                    socket->write("502 5.5.2 not understood\r\n");
                }
            }
        });
    }

    QSemaphore m_ready;
    quint16 m_port = 0;
    std::mutex m_lock;
    std::map<QByteArray, QByteArray> m_replies;
    QList<QByteArray> m_capabilities;
    std::vector<Received> m_received;
    QList<QByteArray> m_commands;
    int m_connections = 0;
};

// A message read back the way a mail program reads it.
struct Parsed
{
    QList<QPair<QByteArray, QByteArray>> headers; // unfolded
    QList<QByteArray> headerLines;                // as they came
    QByteArray rawBody;

    QList<QByteArray> values(const QByteArray &name) const
    {
        QList<QByteArray> found;
        for (const auto &h : headers) {
            if (h.first.compare(name, Qt::CaseInsensitive) == 0)
                found.push_back(h.second);
        }
        return found;
    }
    QByteArray value(const QByteArray &name) const { return values(name).value(0); }
};

Parsed parse(const QByteArray &data)
{
    Parsed p;
    const qsizetype split = data.indexOf("\r\n\r\n");
    const QByteArray head = split < 0 ? data : data.left(split);
    p.rawBody = split < 0 ? QByteArray() : data.mid(split + 4);
    p.headerLines = head.split('\n');
    for (QByteArray line : p.headerLines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if ((line.startsWith(' ') || line.startsWith('\t')) && !p.headers.isEmpty()) {
            p.headers.last().second += line;
            continue;
        }
        const qsizetype colon = line.indexOf(':');
        p.headers.push_back({line.left(colon), line.mid(colon + 1).trimmed()});
    }
    return p;
}

// RFC 2047: encoded words in UTF-8 with B or Q encoding; blanks between two words go.
QString decodeWords(const QByteArray &value)
{
    static const QRegularExpression word(QStringLiteral(R"(=\?([^?]+)\?([BbQq])\?([^?]*)\?=)"));
    const QString text = QString::fromLatin1(value);
    QByteArray out;
    qsizetype at = 0;
    bool lastWasWord = false;
    auto it = word.globalMatch(text);
    while (it.hasNext()) {
        const auto m = it.next();
        const QString between = text.mid(at, m.capturedStart() - at);
        if (!(lastWasWord && between.trimmed().isEmpty()))
            out += between.toUtf8();
        if (m.captured(1).compare(QLatin1String("UTF-8"), Qt::CaseInsensitive) != 0)
            return QStringLiteral("<charset %1>").arg(m.captured(1));
        const QByteArray payload = m.captured(3).toLatin1();
        if (m.captured(2).toUpper() == QLatin1String("B")) {
            out += QByteArray::fromBase64(payload);
        } else {
            QByteArray q = payload;
            q.replace('_', ' ');
            out += QByteArray::fromPercentEncoding(q, '=');
        }
        at = m.capturedEnd();
        lastWasWord = true;
    }
    out += text.mid(at).toUtf8();
    return QString::fromUtf8(out);
}

QByteArray decodeQuotedPrintable(const QByteArray &body)
{
    QByteArray joined = body;
    joined.replace("=\r\n", "");
    return QByteArray::fromPercentEncoding(joined, '=');
}

MailSettings relayTo(quint16 port)
{
    MailSettings m;
    m.relay = QStringLiteral("smtp://127.0.0.1:%1").arg(port);
    m.from = kSender;
    m.startTls = MailSettings::StartTls::Never; // the test server speaks no TLS
    m.timeoutSeconds = 30;
    return m;
}

} // namespace

class TestMailRelay : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void addresses_data();
    void addresses();
    void queuedMailArrives_data();
    void queuedMailArrives();
    void refusedMailWaitsAndIsTriedAgain_data();
    void refusedMailWaitsAndIsTriedAgain();
    void retryLimitGivesUp();
    void headerValuesCannotAddHeaders_data();
    void headerValuesCannotAddHeaders();
    void nothingLeaves_data();
    void nothingLeaves();
    void twoRelaysSendEachMailOnce();
    void stopBreaksOffATransfer();
    void givenUpRequestCanBeAskedAgain();
    void version1DatabaseGetsTheRelayColumns();
    void settingsFile_data();
    void settingsFile();
    void mailCommandSendsNow();

private:
    qint64 queueRaw(const QString &recipient, const QString &replyTo, const QString &subject, const QString &body,
                    const QDateTime &createdAt = QDateTime::currentDateTime().addSecs(-5));
    QVariantList row(qint64 id, const QString &columns);

    QTemporaryDir m_dir;
    std::shared_ptr<Database> m_db;
    std::unique_ptr<SmtpSink> m_sink;
    QDateTime m_now;
};

void TestMailRelay::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_db = Database::create(m_dir.filePath(QStringLiteral("outbox.db")));
}

void TestMailRelay::init()
{
    // A fresh mail server and an empty outbox for every case; the clock is whole seconds, as
    // the outbox keeps it.
    m_sink = std::make_unique<SmtpSink>();
    m_db->exec(QStringLiteral("DELETE FROM mail_outbox"));
    m_now = QDateTime::currentDateTime();
    m_now.setTime(QTime(m_now.time().hour(), m_now.time().minute(), m_now.time().second()));
}

qint64 TestMailRelay::queueRaw(const QString &recipient, const QString &replyTo, const QString &subject, const QString &body,
                               const QDateTime &createdAt)
{
    // Straight into the table, as any writer of the outbox could, without the cleaning that
    // the request methods do.
    return m_db->insert(QStringLiteral("INSERT INTO mail_outbox (created_at, machine_id, reply_to, recipient, subject, body) "
                                       "VALUES (?, 'M-TEST', ?, ?, ?, ?)"),
                        {isoDateTime(createdAt), replyTo, recipient, subject, body});
}

QVariantList TestMailRelay::row(qint64 id, const QString &columns)
{
    QSqlQuery q = m_db->exec(QStringLiteral("SELECT %1 FROM mail_outbox WHERE id = ?").arg(columns), {id});
    QVariantList values;
    if (q.next()) {
        for (int i = 0; i < q.record().count(); ++i)
            values.push_back(q.value(i));
    }
    return values;
}

void TestMailRelay::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QByteArray>("address"); // empty: refused

    QTest::newRow("plain") << QStringLiteral("istek@vexor.example") << QByteArray("istek@vexor.example");
    QTest::newRow("blanks around") << QStringLiteral("  istek@vexor.example ") << QByteArray("istek@vexor.example");
    QTest::newRow("Turkish domain in ASCII form") << QStringLiteral("satis@örnek.com.tr") << QByteArray("satis@xn--rnek-4qa.com.tr");
    QTest::newRow("symbols of a local part") << QStringLiteral("a.b+c_d-e@x.example") << QByteArray("a.b+c_d-e@x.example");
    QTest::newRow("Turkish local part") << QStringLiteral("ayşe@x.example") << QByteArray();
    QTest::newRow("line break inside") << QStringLiteral("a@x.example\r\nBcc: evil@y.example") << QByteArray();
    QTest::newRow("closing bracket and command") << QStringLiteral("a@x.example>\r\nRCPT TO:<evil@y.example") << QByteArray();
    QTest::newRow("blank inside") << QStringLiteral("a b@x.example") << QByteArray();
    QTest::newRow("two at signs") << QStringLiteral("a@b@x.example") << QByteArray();
    QTest::newRow("no dot in the domain") << QStringLiteral("a@localhost") << QByteArray();
    QTest::newRow("double dot") << QStringLiteral("a..b@x.example") << QByteArray();
    QTest::newRow("quoted local part") << QStringLiteral("\"a b\"@x.example") << QByteArray();
    QTest::newRow("label starting with a hyphen") << QStringLiteral("a@-x.example") << QByteArray();
    QTest::newRow("empty") << QString() << QByteArray();
}

void TestMailRelay::addresses()
{
    QFETCH(QString, text);
    QFETCH(QByteArray, address);
    QCOMPARE(mail::bareAddress(text).value_or(QByteArray()), address);
}

void TestMailRelay::queuedMailArrives_data()
{
    QTest::addColumn<QString>("subject");
    QTest::addColumn<QString>("body");
    QTest::addColumn<QString>("replyTo");
    QTest::addColumn<QString>("expectedBody"); // CRLF line ends as it must arrive
    QTest::addColumn<QByteArray>("expectedReplyTo");

    const QString form = QStringLiteral("Şifre Değiştirme İsteği\n\nFirma Adı: ÇAĞRI OTOMOTİV LTD. ŞTİ.\nİlçe/Şehir: Kadıköy / İstanbul\n"
                                        "Şifre: YENİ-ŞİFRE\n");
    QString expected = form;
    expected.replace(QLatin1Char('\n'), QStringLiteral("\r\n"));
    QTest::newRow("Turkish request form") << QStringLiteral("Şifre Değiştirme İsteği") << form
                                          << QStringLiteral("ayse@cagri.example") << expected << QByteArray("ayse@cagri.example");

    const QString longLine = QString(QStringLiteral("Güneş ışığı çok güzel = ")).repeated(12) + QStringLiteral("son ");
    QTest::newRow("long line, equals signs and a blank at its end")
        << QStringLiteral("Uzun satır") << longLine << QString() << QString(longLine + QStringLiteral("\r\n")) << QByteArray();

    QTest::newRow("lines of dots stay whole")
        << QStringLiteral("Noktalar") << QStringLiteral(".\n..\nson\n.") << QStringLiteral("not an address")
        << QStringLiteral(".\r\n..\r\nson\r\n.\r\n") << QByteArray();

    QTest::newRow("long ASCII subject, old Mac line ends")
        << QStringLiteral("Order question about the missing parts of the last order that were promised for Monday")
        << QStringLiteral("a\rb\r\nc") << QStringLiteral("bayi@x.example") << QStringLiteral("a\r\nb\r\nc\r\n") << QByteArray("bayi@x.example");

    QTest::newRow("subject that looks encoded")
        << QStringLiteral("=?UTF-8?B?SGFjaw==?= soru") << QStringLiteral("x") << QString() << QStringLiteral("x\r\n") << QByteArray();
}

void TestMailRelay::queuedMailArrives()
{
    QFETCH(QString, subject);
    QFETCH(QString, body);
    QFETCH(QString, replyTo);
    QFETCH(QString, expectedBody);
    QFETCH(QByteArray, expectedReplyTo);

    // Queued the way the request methods queue a mail.
    notices::OutgoingMail m;
    m.machineId = QStringLiteral("M-%1").arg(QString::fromLatin1(QTest::currentDataTag()).left(20));
    m.replyTo = replyTo;
    m.recipient = kOffice;
    m.subject = subject;
    m.body = body;
    const qint64 id = notices::queueMail(*m_db, m);
    const QDateTime created = QDateTime::fromString(row(id, QStringLiteral("created_at")).value(0).toString(), Qt::ISODate);

    MailRelay relay(m_db, relayTo(m_sink->port()));
    const RelayPass pass = relay.relayOnce(m_now.addSecs(1));
    QCOMPARE(pass.sent, 1);
    QCOMPARE(pass.deferred + pass.givenUp, 0);

    const std::vector<Received> got = m_sink->received();
    QCOMPARE(got.size(), size_t(1));
    QCOMPARE(got[0].mailFrom, QByteArray("MAIL FROM:<b2b@vexor.example>"));
    QCOMPARE(got[0].recipients, QList<QByteArray>{QByteArray("RCPT TO:<istek@vexor.example>")});

    const QByteArray &data = got[0].data;
    QVERIFY2(!data.contains("\r\r") && data.count('\n') == data.count("\r\n"), "every line ends in CRLF");
    const Parsed p = parse(data);
    for (const QByteArray &line : p.headerLines)
        QVERIFY2(line.size() <= 79, line.constData()); // 78 and the CR
    for (const QByteArray &line : p.rawBody.split('\n'))
        QVERIFY2(line.size() <= 77, line.constData()); // 76 and the CR
    for (const QByteArray &name : {QByteArray("Date"), QByteArray("From"), QByteArray("To"), QByteArray("Subject"),
                                   QByteArray("Message-ID"), QByteArray("MIME-Version"), QByteArray("Content-Type"),
                                   QByteArray("Content-Transfer-Encoding")})
        QCOMPARE(p.values(name).size(), 1);
    QCOMPARE(QDateTime::fromString(QString::fromLatin1(p.value("Date")), Qt::RFC2822Date), created);
    QCOMPARE(p.value("From"), QByteArray("\"Vexor B2B\" <b2b@vexor.example>"));
    QCOMPARE(p.value("To"), QByteArray("istek@vexor.example"));
    QCOMPARE(p.value("Reply-To"), expectedReplyTo);
    QCOMPARE(p.values("Reply-To").size(), expectedReplyTo.isEmpty() ? 0 : 1);
    QVERIFY2(QRegularExpression(QStringLiteral(R"(^<[^<>@\s]+@vexor\.example>$)")).match(QString::fromLatin1(p.value("Message-ID"))).hasMatch(),
             p.value("Message-ID").constData());
    QCOMPARE(decodeWords(p.value("Subject")), subject);
    QCOMPARE(p.value("MIME-Version"), QByteArray("1.0"));
    QCOMPARE(p.value("Content-Type"), QByteArray("text/plain; charset=UTF-8"));
    QCOMPARE(p.value("Content-Transfer-Encoding"), QByteArray("quoted-printable"));
    QCOMPARE(QString::fromUtf8(decodeQuotedPrintable(p.rawBody)), expectedBody);

    const QVariantList r = row(id, QStringLiteral("sent_at, attempts, last_error, failed_at, claimed_by"));
    QVERIFY(!r.value(0).isNull());
    QCOMPARE(r.value(1).toInt(), 1);
    QCOMPARE(r.value(2).toString(), QString());
    QVERIFY(r.value(3).isNull());
    QVERIFY(r.value(4).isNull());

    // Sent is sent: a second look takes nothing.
    QCOMPARE(relay.relayOnce(m_now.addSecs(2)).sent, 0);
    QCOMPARE(m_sink->received().size(), size_t(1));
}

void TestMailRelay::refusedMailWaitsAndIsTriedAgain_data()
{
    QTest::addColumn<QByteArray>("step");
    QTest::addColumn<QByteArray>("reply");

    QTest::newRow("greeting: service not available") << QByteArray("CONNECT") << QByteArray("421 4.3.2 busy, later");
    QTest::newRow("sender: try later") << QByteArray("MAIL") << QByteArray("451 4.7.1 greylisted, later");
    QTest::newRow("recipient unknown") << QByteArray("RCPT") << QByteArray("550 5.1.1 no such user");
    QTest::newRow("no data now") << QByteArray("DATA") << QByteArray("554 5.3.0 no data today");
    QTest::newRow("message refused after its data") << QByteArray("END") << QByteArray("452 4.3.1 mailbox full");
}

void TestMailRelay::refusedMailWaitsAndIsTriedAgain()
{
    QFETCH(QByteArray, step);
    QFETCH(QByteArray, reply);
    m_sink->setReply(step, reply);
    const qint64 id = queueRaw(kOffice, QString(), QStringLiteral("Fatura sorusu"), QStringLiteral("Eksik kalem var."));

    MailRelay relay(m_db, relayTo(m_sink->port()));
    const RelayPass first = relay.relayOnce(m_now);
    QCOMPARE(first.sent, 0);
    QCOMPARE(first.deferred, 1);
    QVERIFY(m_sink->received().empty());
    QVariantList r = row(id, QStringLiteral("sent_at, attempts, last_error, next_attempt_at, failed_at, claimed_by"));
    QVERIFY(r.value(0).isNull());
    QCOMPARE(r.value(1).toInt(), 1);
    const QString error = r.value(2).toString();
    QVERIFY2(error.contains(QString::fromLatin1(reply)), qPrintable(error)); // the server's own words, for the operator
    const QDateTime next = QDateTime::fromString(r.value(3).toString(), Qt::ISODate);
    QVERIFY2(next >= m_now.addSecs(60) && next <= m_now.addSecs(120), qPrintable(r.value(3).toString()));
    QVERIFY(r.value(4).isNull());
    QVERIFY(r.value(5).isNull()); // not held by the relay any more

    // Not again before its time...
    const int before = m_sink->connections();
    QCOMPARE(relay.relayOnce(m_now.addSecs(30)).deferred, 0);
    QCOMPARE(m_sink->connections(), before);

    // ...and sent once the server takes it.
    m_sink->setReply(step, step == "CONNECT" ? QByteArray("220 sink.test") : step == "DATA" ? QByteArray("354 go") : QByteArray("250 ok"));
    QCOMPARE(relay.relayOnce(next).sent, 1);
    r = row(id, QStringLiteral("sent_at, attempts, last_error"));
    QVERIFY(!r.value(0).isNull());
    QCOMPARE(r.value(1).toInt(), 2);
    QCOMPARE(r.value(2).toString(), QString());
    QCOMPARE(m_sink->received().size(), size_t(1));
}

void TestMailRelay::retryLimitGivesUp()
{
    m_sink->setReply("RCPT", "550 5.1.1 no such user");
    const qint64 id = queueRaw(kOffice, QString(), QStringLiteral("Sipariş hakkında"), QStringLiteral("Ne zaman?"));
    const qint64 other = queueRaw(QStringLiteral("ofis@vexor.example"), QString(), QStringLiteral("Başka"), QStringLiteral("x"));
    m_db->exec(QStringLiteral("UPDATE mail_outbox SET next_attempt_at = ? WHERE id = ?"), {isoDateTime(m_now.addDays(1)), other});

    MailSettings settings = relayTo(m_sink->port());
    settings.maxAttempts = 3;
    MailRelay relay(m_db, settings);
    QDateTime at = m_now;
    QStringList waits;
    for (int attempt = 1; attempt <= 3; ++attempt) {
        const RelayPass pass = relay.relayOnce(at);
        QCOMPARE(pass.deferred + pass.givenUp, 1);
        QCOMPARE(pass.givenUp, attempt == 3 ? 1 : 0);
        const QVariantList r = row(id, QStringLiteral("attempts, next_attempt_at, failed_at"));
        QCOMPARE(r.value(0).toInt(), attempt);
        if (attempt < 3) {
            const QDateTime next = QDateTime::fromString(r.value(1).toString(), Qt::ISODate);
            waits << QString::number(at.secsTo(next));
            at = next;
        } else {
            QVERIFY(!r.value(2).isNull());
        }
    }
    // The wait doubles from a minute.
    QCOMPARE(waits, (QStringList{QStringLiteral("60"), QStringLiteral("120")}));
    const qsizetype recipientsTried = m_sink->count("RCPT");
    QCOMPARE(recipientsTried, 3);

    // Given up is given up; the mail that waits for tomorrow is not due either.
    const RelayPass later = relay.relayOnce(at.addSecs(3600 * 12));
    QCOMPARE(later.sent + later.deferred + later.givenUp, 0);
    QCOMPARE(m_sink->count("RCPT"), recipientsTried);
    const OutboxCounts counts = outboxCounts(*m_db);
    QCOMPARE(counts.failed, 1);
    QCOMPARE(counts.waiting, 1);
    QCOMPARE(counts.sent, 0);

    // Told to send now, the relay takes the waiting mail early, and still not the given-up one.
    m_sink->setReply("RCPT", "250 ok");
    const RelayPass forced = relay.relayOnce(at, true);
    QCOMPARE(forced.sent, 1);
    QVERIFY(!row(other, QStringLiteral("sent_at")).value(0).isNull());
    QVERIFY(row(id, QStringLiteral("sent_at")).value(0).isNull());
}

void TestMailRelay::headerValuesCannotAddHeaders_data()
{
    QTest::addColumn<QString>("recipient");
    QTest::addColumn<QString>("replyTo");
    QTest::addColumn<QString>("subject");
    QTest::addColumn<bool>("sent");

    const QString evil = QStringLiteral("Bcc: evil@attacker.example");
    QTest::newRow("subject with CRLF") << kOffice << QString() << QString(QStringLiteral("Konu\r\n") + evil) << true;
    QTest::newRow("subject with a bare LF") << kOffice << QString() << QString(QStringLiteral("Konu\n") + evil) << true;
    QTest::newRow("Turkish subject with CRLF") << kOffice << QString() << QString(QStringLiteral("Şifre isteği\r\n") + evil) << true;
    QTest::newRow("subject ending the headers") << kOffice << QString() << QString(QStringLiteral("Konu\r\n\r\n") + evil) << true;
    QTest::newRow("reply address with CRLF") << kOffice << QString(QStringLiteral("ayse@cagri.example\r\n") + evil)
                                             << QStringLiteral("Konu") << true;
    QTest::newRow("recipient with CRLF") << QString(kOffice + QStringLiteral("\r\n") + evil) << QString() << QStringLiteral("Konu")
                                         << false;
    QTest::newRow("recipient with an SMTP command")
        << QString(kOffice + QStringLiteral(">\r\nRCPT TO:<evil@attacker.example")) << QString() << QStringLiteral("Konu") << false;
}

void TestMailRelay::headerValuesCannotAddHeaders()
{
    QFETCH(QString, recipient);
    QFETCH(QString, replyTo);
    QFETCH(QString, subject);
    QFETCH(bool, sent);

    const qint64 id = queueRaw(recipient, replyTo, subject, QStringLiteral("gövde"));
    MailRelay relay(m_db, relayTo(m_sink->port()));
    const RelayPass pass = relay.relayOnce(m_now);
    QCOMPARE(pass.sent, sent ? 1 : 0);
    QCOMPARE(pass.givenUp, sent ? 0 : 1); // an address that cannot be sent to is not tried again

    for (const QByteArray &command : m_sink->commands())
        QVERIFY2(!command.contains("attacker"), command.constData());
    const std::vector<Received> got = m_sink->received();
    QCOMPARE(got.size(), size_t(sent ? 1 : 0));
    if (sent) {
        QCOMPARE(got[0].recipients, QList<QByteArray>{QByteArray("RCPT TO:<istek@vexor.example>")});
        const Parsed p = parse(got[0].data);
        for (const auto &h : p.headers)
            QVERIFY2(h.first.compare("Bcc", Qt::CaseInsensitive) != 0, h.second.constData());
        QCOMPARE(p.values("Subject").size(), 1);
        QCOMPARE(p.values("Reply-To").size(), 0); // a reply address with a line break is no address
        QCOMPARE(QString::fromUtf8(decodeQuotedPrintable(p.rawBody)), QStringLiteral("gövde\r\n"));
    } else {
        const QVariantList r = row(id, QStringLiteral("sent_at, failed_at, attempts, last_error"));
        QVERIFY(r.value(0).isNull());
        QVERIFY(!r.value(1).isNull());
        QCOMPARE(r.value(2).toInt(), 1);
        QVERIFY2(r.value(3).toString().contains(QLatin1String("recipient")), qPrintable(r.value(3).toString()));
        QVERIFY2(!r.value(3).toString().contains(QLatin1Char('\n')), qPrintable(r.value(3).toString()));
    }
}

void TestMailRelay::nothingLeaves_data()
{
    QTest::addColumn<bool>("relayOn");
    QTest::addColumn<int>("startTls"); // MailSettings::StartTls
    QTest::addColumn<int>("attempts");

    QTest::newRow("relay off") << false << int(MailSettings::StartTls::Never) << 0;
    QTest::newRow("STARTTLS required, server offers none") << true << int(MailSettings::StartTls::Required) << 1;
}

void TestMailRelay::nothingLeaves()
{
    QFETCH(bool, relayOn);
    QFETCH(int, startTls);
    QFETCH(int, attempts);

    const qint64 id = queueRaw(kOffice, QString(), QStringLiteral("Şifre Değiştirme İsteği"), QStringLiteral("Şifre: GİZLİ"));
    MailSettings settings = relayTo(m_sink->port());
    if (!relayOn)
        settings.relay.clear();
    settings.startTls = MailSettings::StartTls(startTls);
    MailRelay relay(m_db, settings);
    relay.relayOnce(m_now);

    // Nothing of the mail went over the wire: no envelope, no data.
    QCOMPARE(m_sink->count("MAIL"), 0);
    QVERIFY(m_sink->received().empty());
    if (!relayOn)
        QCOMPARE(m_sink->connections(), 0);
    const QVariantList r = row(id, QStringLiteral("sent_at, attempts, last_error"));
    QVERIFY(r.value(0).isNull());
    QCOMPARE(r.value(1).toInt(), attempts);
    QCOMPARE(r.value(2).toString().isEmpty(), attempts == 0);
}

void TestMailRelay::twoRelaysSendEachMailOnce()
{
    // Two servers on one database file: each has its own connection to it.
    constexpr int kMails = 40;
    for (int i = 0; i < kMails; ++i)
        queueRaw(kOffice, QString(), QStringLiteral("İstek %1").arg(i), QStringLiteral("gövde %1").arg(i),
                 m_now.addSecs(-100 + i));
    auto second = Database::open(m_db->path());
    MailSettings settings = relayTo(m_sink->port());
    settings.batch = 3;
    MailRelay a(m_db, settings);
    MailRelay b(second, settings);
    int sentA = 0;
    int sentB = 0;
    auto drain = [&](MailRelay &relay, int &sent) {
        for (;;) {
            const RelayPass p = relay.relayOnce(m_now);
            if (p.sent + p.deferred + p.givenUp == 0)
                break;
            sent += p.sent;
        }
    };
    std::thread other([&] { drain(b, sentB); });
    drain(a, sentA);
    other.join();

    QCOMPARE(sentA + sentB, kMails);
    const std::vector<Received> got = m_sink->received();
    QCOMPARE(got.size(), size_t(kMails));
    QSet<QString> subjects;
    for (const Received &r : got)
        subjects.insert(decodeWords(parse(r.data).value("Subject")));
    QCOMPARE(subjects.size(), kMails);
    const OutboxCounts counts = outboxCounts(*m_db);
    QCOMPARE(counts.sent, kMails);
    QCOMPARE(counts.waiting, 0);
}

void TestMailRelay::stopBreaksOffATransfer()
{
    // A server that takes the connection and never answers: the relay's thread is stuck in the
    // transfer when the server shuts down.
    m_sink->setReply("CONNECT", "HANG");
    const qint64 id = queueRaw(kOffice, QString(), QStringLiteral("Konu"), QStringLiteral("x"));
    MailSettings settings = relayTo(m_sink->port());
    settings.timeoutSeconds = 3600;
    MailRelay relay(m_db, settings);
    relay.start();
    QVERIFY(m_sink->connected.tryAcquire(1, 60000));
    relay.stop(); // returns: the transfer is broken off

    // The mail was not tried in earnest: it waits, unclaimed, for the next start.
    const QVariantList r = row(id, QStringLiteral("sent_at, attempts, claimed_by, failed_at"));
    QVERIFY(r.value(0).isNull());
    QCOMPARE(r.value(1).toInt(), 0);
    QVERIFY(r.value(2).isNull());
    QVERIFY(r.value(3).isNull());
}

void TestMailRelay::givenUpRequestCanBeAskedAgain()
{
    // A forgotten-password request is queued once while it waits; one the relay gave up on must
    // not keep the user from asking again.
    m_db->exec(QStringLiteral("INSERT OR IGNORE INTO representatives (id, code, name, email) VALUES (1, 'T1', 'Temsilci', '')"));
    m_db->exec(QStringLiteral("INSERT OR IGNORE INTO users (id, name, password, email, kind, rep_id, created_at) "
                              "VALUES (1, 'TEMSILCI', 'X', 'temsilci@vexor.example', 1, 1, '2026-01-01T00:00:00')"));
    m_db->exec(QStringLiteral("INSERT OR IGNORE INTO machines (machine_id, user_id, enrolled_at) VALUES ('M-UNUTTUM', 1, '2026-01-01T00:00:00')"));
    writeSetting(*m_db, kSettingMailTo, kOffice);
    TServerMethods1 methods(ServerSettings(), m_db);
    const auto requests = [&] {
        return m_db->scalar(QStringLiteral("SELECT COUNT(*) FROM mail_outbox WHERE machine_id = 'M-UNUTTUM'")).value_or(0).toInt();
    };
    qint32 hasMail = 0;
    QVERIFY(methods.SifremiUnuttum(QStringLiteral("M-UNUTTUM"), hasMail));
    QVERIFY(methods.SifremiUnuttum(QStringLiteral("M-UNUTTUM"), hasMail));
    QCOMPARE(requests(), 1);

    m_sink->setReply("RCPT", "550 5.1.1 no such user");
    MailSettings settings = relayTo(m_sink->port());
    settings.maxAttempts = 1;
    MailRelay relay(m_db, settings);
    QCOMPARE(relay.relayOnce(m_now).givenUp, 1);

    QVERIFY(methods.SifremiUnuttum(QStringLiteral("M-UNUTTUM"), hasMail));
    QCOMPARE(requests(), 2);
    m_sink->setReply("RCPT", "250 ok");
    QCOMPARE(relay.relayOnce(m_now).sent, 1);
    QCOMPARE(decodeWords(parse(m_sink->received().at(0).data).value("Subject")), QStringLiteral("Şifre Hatırlatma İsteği"));
}

void TestMailRelay::version1DatabaseGetsTheRelayColumns()
{
    const QString path = m_dir.filePath(QStringLiteral("v1.db"));
    {
        auto db = Database::create(path);
        for (const char *column : {"next_attempt_at", "failed_at", "claimed_by", "claimed_until"})
            db->exec(QStringLiteral("ALTER TABLE mail_outbox DROP COLUMN %1").arg(QLatin1String(column)));
        writeSetting(*db, kSettingSchemaVersion, QStringLiteral("1"));
        db->exec(QStringLiteral("INSERT INTO mail_outbox (created_at, recipient, subject, body) VALUES (?, ?, 'Eski', 'eski istek')"),
                 {isoDateTime(m_now.addDays(-1)), kOffice});
    }
    auto db = Database::open(path);
    QCOMPARE(readSetting(*db, kSettingSchemaVersion), QString::number(kSchemaVersion));
    MailRelay relay(db, relayTo(m_sink->port()));
    QCOMPARE(relay.relayOnce(m_now).sent, 1);
    QCOMPARE(m_sink->received().size(), size_t(1));
    // Opened again, it is already up to date.
    db.reset();
    db = Database::open(path);
    QCOMPARE(outboxCounts(*db).sent, 1);
}

void TestMailRelay::settingsFile_data()
{
    QTest::addColumn<QString>("ini");
    QTest::addColumn<QString>("error"); // part of the message; empty: read
    QTest::addColumn<QString>("relay");
    QTest::addColumn<QString>("from");
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("startTls");
    QTest::addColumn<int>("interval");
    QTest::addColumn<int>("batch");
    QTest::addColumn<int>("attempts");

    const int required = int(MailSettings::StartTls::Required);
    QTest::newRow("no section: off, defaults") << QStringLiteral("[server]\nport=9090\n") << QString() << QString() << QString()
                                               << QString() << required << 60 << 20 << 8;
    QTest::newRow("empty relay: off") << QStringLiteral("[mail]\nrelay=\nfrom=\n") << QString() << QString() << QString() << QString()
                                      << required << 60 << 20 << 8;
    QTest::newRow("everything")
        << QStringLiteral("[mail]\nrelay=smtps://mail.vexor.example:465\nfrom=b2b@vexor.example\nuser=b2b\npassword=\"p;a,ss\"\n"
                          "starttls=Optional\ninterval=30\nbatch=5\nattempts=3\ntimeout=20\n")
        << QString() << QStringLiteral("smtps://mail.vexor.example:465") << QStringLiteral("b2b@vexor.example")
        << QStringLiteral("p;a,ss") << int(MailSettings::StartTls::Optional) << 30 << 5 << 3;
    QTest::newRow("other scheme") << QStringLiteral("[mail]\nrelay=http://mail.vexor.example\nfrom=b2b@vexor.example\n")
                                  << QStringLiteral("'relay'") << QString() << QString() << QString() << required << 0 << 0 << 0;
    QTest::newRow("log-in in the address") << QStringLiteral("[mail]\nrelay=smtp://b2b:gizli@mail.vexor.example\nfrom=b2b@vexor.example\n")
                                           << QStringLiteral("'relay'") << QString() << QString() << QString() << required << 0 << 0 << 0;
    QTest::newRow("relay without sender") << QStringLiteral("[mail]\nrelay=smtp://mail.vexor.example\n") << QStringLiteral("'from'")
                                          << QString() << QString() << QString() << required << 0 << 0 << 0;
    QTest::newRow("sender is no address") << QStringLiteral("[mail]\nfrom=Vexor B2B\n") << QStringLiteral("'from'") << QString()
                                          << QString() << QString() << required << 0 << 0 << 0;
    QTest::newRow("unknown STARTTLS mode") << QStringLiteral("[mail]\nstarttls=sometimes\n") << QStringLiteral("'starttls'") << QString()
                                           << QString() << QString() << required << 0 << 0 << 0;
    QTest::newRow("interval of zero") << QStringLiteral("[mail]\ninterval=0\n") << QStringLiteral("'interval'") << QString() << QString()
                                      << QString() << required << 0 << 0 << 0;
    QTest::newRow("batch is no number") << QStringLiteral("[mail]\nbatch=many\n") << QStringLiteral("'batch'") << QString() << QString()
                                        << QString() << required << 0 << 0 << 0;
    QTest::newRow("no tries at all") << QStringLiteral("[mail]\nattempts=0\n") << QStringLiteral("'attempts'") << QString() << QString()
                                     << QString() << required << 0 << 0 << 0;
}

void TestMailRelay::settingsFile()
{
    QFETCH(QString, ini);
    QFETCH(QString, error);
    const QString path = m_dir.filePath(QStringLiteral("settings-%1.ini").arg(QString::fromLatin1(QTest::currentDataTag())).replace(QLatin1Char(' '), QLatin1Char('-')));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(ini.toUtf8());
    file.close();
    if (!error.isEmpty()) {
        try {
            ServerSettings::fromFile(path);
            QFAIL("a bad [mail] section was read");
        } catch (const std::runtime_error &e) {
            const QString message = QString::fromUtf8(e.what());
            QVERIFY2(message.contains(error) && message.contains(QLatin1String("[mail]")), e.what());
        }
        return;
    }
    QFETCH(QString, relay);
    QFETCH(QString, from);
    QFETCH(QString, password);
    QFETCH(int, startTls);
    QFETCH(int, interval);
    QFETCH(int, batch);
    QFETCH(int, attempts);
    const MailSettings m = ServerSettings::fromFile(path).mail;
    QCOMPARE(m.enabled(), !relay.isEmpty());
    QCOMPARE(m.relay, relay);
    QCOMPARE(m.from, from);
    QCOMPARE(m.password, password);
    QCOMPARE(int(m.startTls), startTls);
    QCOMPARE(m.intervalSeconds, interval);
    QCOMPARE(m.batch, batch);
    QCOMPARE(m.maxAttempts, attempts);
}

void TestMailRelay::mailCommandSendsNow()
{
    // What an operator runs: the settings file names the relay, the command relays and reports.
    const qint64 id = queueRaw(kOffice, QString(), QStringLiteral("Fatura sorusu"), QStringLiteral("x"));
    m_db->exec(QStringLiteral("UPDATE mail_outbox SET attempts = 2, next_attempt_at = ? WHERE id = ?"),
               {isoDateTime(m_now.addSecs(3000)), id});
    const QString ini = m_dir.filePath(QStringLiteral("command.ini"));
    QFile file(ini);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QStringLiteral("[mail]\nrelay=smtp://127.0.0.1:%1\nfrom=b2b@vexor.example\nstarttls=never\n")
                   .arg(m_sink->port()).toUtf8());
    file.close();

    const QStringList base = {QStringLiteral("vexor-server"), QStringLiteral("mail"), QStringLiteral("--config"), ini,
                              QStringLiteral("--db"), m_db->path()};
    QCOMPARE(runAdminCommand(base), 0);
    QVERIFY(m_sink->received().empty()); // looking changes nothing
    QCOMPARE(runAdminCommand(base + QStringList{QStringLiteral("--send-now")}), 0);
    QCOMPARE(m_sink->received().size(), size_t(1));
    QVERIFY(!row(id, QStringLiteral("sent_at")).value(0).isNull());

    // Without a relay there is nothing to send with.
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("[mail]\nrelay=\n");
    file.close();
    QVERIFY(runAdminCommand(base + QStringList{QStringLiteral("--send-now")}) != 0);
}

QTEST_GUILESS_MAIN(TestMailRelay)
#include "tst_mailrelay.moc"
